#pragma once
// hxgl::CDX9EffectDisplayList: once a frame and for one view, collects the
// draw items of every visible effect object, sorts them back to front by a
// logarithmic depth and turns them into one vertex buffer and a list of
// frame draw commands that the render side replays.
//
// The stepping side fills a frame (BeginFrame, CollectEffectObject or the
// channels' Register, EndFrame); the render side draws it (Draw). A frame
// record's state word hands it over: 0 free, 1 being filled, 2 finished,
// 3 being drawn. The open count makes a frame complete only after every
// collector has called EndFrame.
//
// Sections: records, the list.

#include <atomic>
#include <cstdint>

#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/i_effect_engine.h"
#include "engine/core/memory/resource.h"
#include "pf/os/sync.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9VertexStream;
class CEffectObject;
class IEffectShader;
class IMemoryAllocator;

// ------------------------------------------------------------- records ---

// A registered draw item: the particle's own draw command (nothing is
// copied, so the particle lives until the frame is built), the tag of the
// effect object it came from, and its normalised depth 0 <= d < 1.
struct DisplayListItem {
  void* item;
  void* tag;
  DisplayListItem* next;  // in its bucket, then in the chained frame
  float depth;
};

// Frame command kinds.
inline constexpr uint8_t kFrameCommandPoints = 1;
inline constexpr uint8_t kFrameCommandLines = 2;
inline constexpr uint8_t kFrameCommandTriangles = 4;  // quads and strips
inline constexpr uint8_t kFrameCommandMeshInstances = 8;

// What the render side draws for one built command. The references are
// held at full width and the vertex count is not cut to 12 bits: a
// subdivided chain can need more vertices than that.
struct FrameDrawCommand {
  uint8_t kind;
  uint8_t blendMode;    // 0..7: the blend word's index
  uint8_t stencilMode;  // 0..3
  uint8_t zWrite;       // mesh instances: bit 15 of the shading word
  uint16_t texture;     // 12 bits
  uint16_t shaderMode;
  uint8_t alphaRef;
  uint8_t cullMode;  // mesh instances: bits 8..9 of the shading word
  uint16_t reserved;
  uint32_t vertexCount;
  uint32_t firstVertex;  // mesh instances: the first instance record, in 32-byte units
  void* texContext;      // the tag: the effect object's texture context
  const void* drawPart;  // mesh instances: the effect mesh's draw part
};

enum DISPLAY_LIST_FRAME_STATE_ID : uint32_t {
  DLF_FREE = 0,
  DLF_FILLING = 1,
  DLF_FINISHED = 2,
  DLF_DRAWING = 3,
};

struct DisplayListFrame {
  CDX9VertexStream* vertexBuffer;  // reference held
  uint32_t vertexBufferBytes;
  uint8_t* staging;  // the vertices, uploaded by Draw
  FrameDrawCommand* commands;
  // A frame-blended item or a trail appends more than one command: the
  // array's end is checked on every append, not only between items.
  uint32_t commandCapacity;
  std::atomic<uint32_t> state;
  uint32_t commandCount;
  uint32_t stencilOption;
  uint32_t stencilMask;
  uint32_t vertexCount;  // built, plus those that did not fit
  EffectCameraPart camera;
  S_CAMERA cameraBlock;
  // Colour (four floats), fog mode, start, end, nine more words. Effect
  // frames are drawn with fog mode 0; nothing sets the other words.
  uint32_t fog[16];
};

// Twelve packed blend words (nibbles from the lowest: colour and alpha
// operation, colour and alpha source, colour and alpha destination) by the
// blend mode of a draw command.
inline constexpr uint32_t kEffectBlendWordCount = 12;
extern const uint32_t kDefaultEffectBlendWords[kEffectBlendWordCount];

// Piecewise-linear base-2 logarithm, exact at powers of two; -128 for
// x <= 0 (and for a NaN).
float DepthLog2(float x);

// ------------------------------------------------------------ the list ---

class CDX9EffectDisplayList : public CResource {
 public:
  // What emitters see: registers items with the list's current tag.
  class CEffectRegister : public IEffectEngine {
   public:
    explicit CEffectRegister(CDX9EffectDisplayList* list) : list_(list) {}
    void Register(void* item, float depth) override;

   private:
    CDX9EffectDisplayList* list_;
  };

  // One zero-filled allocation holds the list, its frame record, items,
  // commands, buckets and vertex staging; the vertex buffer comes from
  // `device`. Null on a zero count, no allocator, no memory or no buffer.
  static CDX9EffectDisplayList* Create(uint32_t vertexCapacity, CDX9GraphicsDevice* device, uint32_t bucketCount,
                                       uint32_t itemCapacity, IMemoryAllocator* allocator);

  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Opens a frame for `endCount` collectors with the frame's camera. False
  // while a frame is still open.
  bool BeginFrame(uint32_t endCount, const S_CAMERA* cameraBlock);
  // Every emitter of the object's started, displayed groups registers its
  // particles, tagged with the object's texture context.
  void CollectEffectObject(CEffectObject* object);
  // The same walk through another collector (an effect work channel's
  // register, which brings its own tag).
  void CollectEffectObjectWith(CEffectObject* object, IEffectEngine* collector);
  // Any thread. Items outside [0, 1) after normalising are dropped; beyond
  // capacity the farthest are evicted first.
  void Register(void* item, float depth, void* tag);
  // The call that closes the frame chains the buckets back to front and
  // builds the frame's vertices and commands with `context`.
  void EndFrame(EffectRenderContext* context);
  // Render side: uploads and draws the current frame.
  bool Draw(EffectRenderContext* context, IEffectShader* shader, const void* argument);
  void Destroy() override;

  IEffectEngine* GetRegister() { return &register_; }
  CEffectCamera* GetCamera() { return &camera_; }
  DisplayListFrame* GetFrame(uint32_t i) { return i < ringSize_ ? &frames_[i] : nullptr; }
  DisplayListFrame* CurrentFrame() { return &frames_[ringIndex_]; }
  // Returns once the current frame is no longer being filled.
  void WaitUntilFilled();
  // The head of the chained frame after EndFrame (back to front).
  DisplayListItem* GetChain() const { return chain_; }
  uint32_t GetHighestBucket() const { return highestBucket_; }
  uint32_t GetOpenCount() const { return openCount_; }
  uint32_t* BlendWords() { return blendWords_; }

  uint32_t itemCapacity = 0;
  uint32_t peakItemDemand = 0;
  uint32_t peakVertexCount = 0;
  uint32_t stencilOption = 0;
  uint32_t stencilMask = 255;
  uint32_t itemCount = 0;
  uint32_t rejectedCount = 0;
  uint32_t vertexLockFlags = 0;
  uint8_t frameBlend = 1;

 private:
  CDX9EffectDisplayList(IMemoryAllocator* allocator, DisplayListItem* items, uint32_t itemCapacity,
                        DisplayListItem** buckets, uint32_t bucketCount);
  ~CDX9EffectDisplayList() override = default;
  DisplayListItem* Chain();

  CEffectRegister register_;
  IMemoryAllocator* allocator_;
  CDX9GraphicsDevice* device_ = nullptr;  // of the frames' vertex buffers
  DisplayListItem* items_;
  uint32_t ringSize_ = 1;
  uint32_t ringIndex_ = 0;
  DisplayListFrame* frames_ = nullptr;
  uint32_t blendWords_[kEffectBlendWordCount];
  DisplayListItem** buckets_;
  uint32_t bucketCount_;
  uint32_t highestBucket_ = 0;
  float depthScale_ = 0.0f;
  uint32_t openCount_ = 0;
  void* currentTag_ = nullptr;
  CEffectCamera camera_;
  pf::os::CCriticalSection lock_;
  DisplayListItem* chain_ = nullptr;
};

}  // namespace hxgl
