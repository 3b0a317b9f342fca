#pragma once
// The 2D draw list: the primitive ranges that the windows and screens queue
// during a step and that the frame runner draws after the screen's own draw,
// with the state cache the primitives consult while they draw.
// At most 1,023 entries; further ranges are dropped until the list is
// flushed or reset.
//
// Sections: entries and the list, queuing, flushing, the state cache, the
// 2D shaders, the transform stack.
//
// A range is (first primitive, end). Ranges queued as primitives (the
// CPrim overload of PushDrawEntry) are drawn by a flush; ranges of objects
// that are not primitives yet are kept in order and dropped undrawn.

#include <atomic>
#include <cstdint>

#include "game/render/frame/overlay_prim.h"

namespace hxgl {
class CDX9GraphicsDevice;
class CDX9HLPixelShader;
class CDX9HLVertexShader;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl
namespace pf::dx {
struct ConstantRecord;
}  // namespace pf::dx

class CPrim;

inline constexpr int32_t kDrawListCapacity = 1023;
// Layer value meaning "no override"; as a layer of its own, the one of
// ranges that their windows flush at once.
inline constexpr int32_t kDrawLayerAll = -1;
// The draw list's custom 2D pixel shaders (shader modes 4-9).
inline constexpr uint32_t kDrawListCustomShaders = 6;

struct DrawEntry2D {
  const void* first;
  const void* end;
  int32_t layer;
  // Queued as primitives: a flush walks and draws them.
  bool prims = false;
};

// The values a reset leaves in the cache; no primitive carries them, so
// the first primitive drawn after a reset sets every state.
inline constexpr uint32_t kResetShaderMode = 10;
inline constexpr uint32_t kResetOutputPreset = 14;
inline constexpr uint32_t kResetDepthPreset = 7;

// One entry of the transform stack: what the primitives after a pushing
// transform are drawn through. Entry 0 is the base (no transform).
struct TransformEntry2D {
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The 3D shader's "vecParam" (fade, 0, 0, 0).
  float vector[4] = {};
  float fade = 1.0f;
  float scale = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float depthOffset = 0.0f;
  float angleA = 0.0f;
  float angleB = 0.0f;
  float angleC = 0.0f;
  float eyeHeight = 170.0f;
  bool is3D = false;
};
// The base entry and up to nine pushed ones.
inline constexpr int32_t kTransformStackEntries = 10;

// One process-wide object (GetDrawList). Filled and flushed by the thread
// that steps and draws the screen; the hand-over between the main thread
// and the frame-step worker orders it. It is the render queue's overlay
// source: a frame captures its primitive entries.
struct DrawList final : public IOverlaySource {
  // The primitive entries in queue order, ended by a null first primitive
  // (rebuilt on each call; entries that are not primitives are left out).
  const OverlayEntry* Entries() override;
  // The entries, the layer override and the 3D transform byte; the state
  // cache stays.
  void Empty() override;

  // The 2D shader file's shaders; null until it is loaded. Without them a
  // transform leaves its primitives untransformed and a custom mode (4-9)
  // draws with the fixed-function stage.
  hxgl::CDX9HLVertexShader* vertexShader2D = nullptr;
  hxgl::CDX9HLPixelShader* customPixelShaders[kDrawListCustomShaders] = {};
  hxgl::CDX9HLVertexShader* vertexShader3D = nullptr;
  const pf::dx::ConstantRecord* matHandle2D = nullptr;
  const pf::dx::ConstantRecord* screenSizeHandle2D = nullptr;
  const pf::dx::ConstantRecord* matHandle3D = nullptr;
  const pf::dx::ConstantRecord* vecParamHandle3D = nullptr;
  DrawEntry2D entries[kDrawListCapacity];
  int32_t count = 0;
  // The state cache.
  uint32_t shaderMode = kResetShaderMode;
  uint32_t outputPreset = kResetOutputPreset;
  uint32_t depthPreset = kResetDepthPreset;
  const hxgl::S_DX9_GD_TEX_SLOT* texture = nullptr;
  // Cleared by the render queue's capture on the stepping thread while the
  // drawing thread reads it for its pass.
  std::atomic<bool> transform3D{false};
  int32_t layerOverride = kDrawLayerAll;
  bool created = false;
  // While set, emitted coordinates are screen pixels, not layout units.
  bool nativeCoordinates = false;
  // Target pushes of begin-scene markers not yet matched by an end marker
  // in the pass being drawn; the pass pops what is left when it ends.
  int32_t openSceneTargets = 0;
  // The transform stack, used by the thread that draws a pass.
  TransformEntry2D transforms[kTransformStackEntries];
  int32_t transformDepth = 0;
  // Pushes past the full stack, taken back by the first pops.
  int32_t transformOverflow = 0;
  OverlayEntry overlayEntries[kDrawListCapacity + 1] = {};
};

DrawList* GetDrawList();

// The list exists between these two (start-up to shutdown); while it does
// not, nothing can be queued.
bool Create2DDrawList();
void DestroyDrawList();
bool Is2DDrawListCreated();
// Start-up: the list (a second call does nothing), then its shaders from
// the 2D shader file (LoadDrawListShaders) and the base transform. A
// missing or damaged shader file is reported and leaves the list working
// without them (see DrawList); the answer is false only when there is no
// list.
bool CreateDrawList();
// Releases the shaders (the UI teardown); the list stays.
void ReleaseDrawListShaders();

// ------------------------------------------------------------------ queuing ---

// Appends a range; false (nothing stored) when the list is full or absent
// or the range is empty or ends before it starts.
bool PushDrawEntry(const void* first, const void* end, int32_t layer);
// The same for a range of primitives, which a flush draws.
bool PushDrawEntry(const CPrim* first, const void* end, int32_t layer);
// Empties `drawList` and clears its layer override, state cache, transform
// stack and native-coordinates flag.
void ResetDrawList(DrawList* drawList);
// The same on the process-wide list.
void Reset2DDrawList();

// ----------------------------------------------------------------- flushing ---

// Removes the entries of exactly `layer` in queue order; the others keep
// their order. With a draw function each removed entry is handed to it.
// Without one, the primitive entries are drawn on the process-wide device
// in one screen-space pass (base state before and after, the caller's
// depth switches restored, the state cache reset at the end); when the
// device cannot begin 2D drawing nothing is drawn. Entries that are not
// primitives are dropped undrawn. When no entry is left waiting the whole
// list is reset (Reset2DDrawList). Returns the number of entries removed.
//
// While the calling thread's flush source is the render queue (the screen
// steps on another thread that is still filling the list), the list is
// left alone: the layer is drawn from the queue's copy of the frame being
// shown, and 0 is returned. While it is the capture (the calling thread
// steps a screen drawn by another thread), nothing is drawn and the list
// is left for the render queue's capture; 0 is returned.
using DrawEntryFunction = void (*)(const DrawEntry2D& entry);
int32_t Flush2DDrawList(int32_t layer, DrawEntryFunction draw = nullptr);

// Where the flushes of the calling thread draw from. The frame runner
// decides it for the picture it draws: the render queue's copy while it
// draws a picture stepped on the worker (whose last step may still be
// editing the list), the live list otherwise; and for the worker's steps,
// the capture: the device and the queue's copies are the drawing thread's,
// and what the steps queue reaches the picture through the capture. The
// screen's own state flag cannot decide it: it changes at a hand-back
// while the worker still steps.
enum class Flush2DSource : uint8_t { kLiveList, kRenderQueue, kCapture };
// Sets the calling thread's source and answers the one it replaces.
Flush2DSource Set2DFlushSource(Flush2DSource source);
Flush2DSource Get2DFlushSource();
class Scoped2DFlushSource {
 public:
  explicit Scoped2DFlushSource(Flush2DSource source) : previous_(Set2DFlushSource(source)) {}
  ~Scoped2DFlushSource() { Set2DFlushSource(previous_); }
  Scoped2DFlushSource(const Scoped2DFlushSource&) = delete;
  Scoped2DFlushSource& operator=(const Scoped2DFlushSource&) = delete;

 private:
  Flush2DSource previous_;
};
// Draws the primitives from `first` up to `end` in memory order.
void DrawPrimRange(hxgl::CDX9GraphicsDevice* device, DrawList* drawList, CPrim* first, const void* end);

int32_t Get2DDrawListCount();
const DrawEntry2D* Get2DDrawEntry(int32_t index);
bool Is2DDrawListFull();

// The layer override: while it is not -1, ranges are queued on it.
void Set2DLayerOverride(int32_t layer);
int32_t Get2DLayerOverride();
// The same on a given list; clearing sets -1.
void SetDrawLayerOverride(DrawList* drawList, int32_t layer);
void ClearDrawLayerOverride(DrawList* drawList);
// Unless this thread's pictures pass through the render queue (its flush
// source is not the live list, see Set2DFlushSource), drops every queued
// entry of layer 8 undrawn (the edit screens rebuild that layer).
void DropDrawLayer8(DrawList* drawList);
// Only the entries, the layer override and the 3D transform byte; the
// state cache and the transform stack stay.
void ResetDrawListEntries(DrawList* drawList);
// Flushes `layer` unless the default 2D layer is suppressed
// (UiServices::default2DLayerSuppressed); then nothing is drawn or removed.
int32_t FlushDefault2DLayer(int32_t layer);

// While set, the design-space drawing helpers take coordinates as screen
// pixels (a screen that lays out for the actual back buffer).
void Set2DNativeCoordinates(bool native);
bool Is2DNativeCoordinates();

// -------------------------------------------------------------- state cache ---

// The cache values only (shader mode 10, output preset 14, depth preset 7,
// no texture).
void ResetDrawStateCache(DrawList* drawList);
// The state every 2D pass starts from: blending on, alpha test greater
// than 0, depth writing on, depth test on unless a 3D transform is active,
// stencil and scissor off, solid Gouraud fill, then output preset 0,
// shader mode 0 and depth preset 3 through the cache.
void Apply2DBaseState(hxgl::CDX9GraphicsDevice* device, DrawList* drawList);
// The device part of the base state, for screens that draw a 2D pass of
// their own without the list: blending on, alpha test greater than 0 and
// on, depth writing and testing on, stencil off, solid Gouraud fill,
// culling and scissor off, each sent only on a change. The list's cache and
// transform stack are left alone.
void Apply2DDeviceStates();
// The output preset's colour-write mask, alpha test and blend word; the
// depth preset's compare function.
void ApplyOutputPreset(hxgl::CDX9GraphicsDevice* device, uint32_t preset);
uint32_t DepthPresetCompare(uint32_t preset);

// ------------------------------------------------------------- the 2D shaders ---

// The 2D shader file: 8 entries of two 32-bit words (size, offset of a
// compiled shader from the start of the file): 0 the 2D vertex shader, 1
// the 3D vertex shader, 2-7 the custom pixel shaders of modes 4-9.
inline constexpr int32_t kUiShaderFileId = 8;
inline constexpr uint32_t kUiShaderFileEntries = 8;
struct UiShaderFileView {
  const uint8_t* shaders[kUiShaderFileEntries] = {};
  uint32_t sizes[kUiShaderFileEntries] = {};
};
// Finds the eight shaders in `data`: each offset past the entry table and
// inside the file, each shader running from its offset to the next
// shader's start (or the file's end) and at least one token long. False
// for anything else.
bool ParseUiShaderFile(const uint8_t* data, uint32_t size, UiShaderFileView* view);
// Makes the shaders from a parsed file on the process-wide device and looks
// up "mat" and "ScreenSize" in the 2D vertex shader, "mat" and "vecParam"
// in the 3D one. All or nothing: false (and no shader kept) when any
// shader or constant is missing.
bool LoadDrawListShadersFromBytes(const uint8_t* data, uint32_t size);
// Reads the 2D shader file from the archive and loads it as above; false
// for a missing or damaged file, with a line on the debugger output (the
// program keeps no log; the layer then draws untransformed).
bool LoadDrawListShaders();
bool HasDrawListShaders();

// ---------------------------------------------------------- the transform stack ---

// Pushes a 2D entry: fade and scale multiply those below, the offsets add;
// the matrix scales by the entry's scale about the layout centre (640,
// 360) after the offset and carries the fade in its last element. Binds
// the 2D vertex shader with "ScreenSize" and "mat". Without the shaders
// the entry is kept but the primitives draw untransformed. A push onto a
// full stack (nine pushed) is counted and changes nothing, so the pop that
// matches it stays balanced and the primitives keep the top transform.
void Push2DTransform(hxgl::CDX9GraphicsDevice* device, DrawList* drawList, float fade, float scale,
                     float offsetX, float offsetY);
// The perspective form (a CPrimVSTrans2D with its 3D flag).
struct Transform3DParams {
  float fade = 1.0f;
  float scale = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float depthOffset = 0.0f;
  float pivotX = 0.0f;
  float pivotY = 0.0f;
  float pivotWidth = 0.0f;
  float pivotHeight = 0.0f;
  int32_t alignX = 0;
  int32_t alignY = 0;
  float angleA = 0.0f;
  float angleB = 0.0f;
  float angleC = 0.0f;
  float eyeHeight = 170.0f;
};
void Push3DTransform(hxgl::CDX9GraphicsDevice* device, DrawList* drawList, const Transform3DParams& params);
// Drops one entry and re-applies the one now on top; at depth 0 the
// primitives draw untransformed again (depth test on, no vertex shader).
void Pop2DTransform(hxgl::CDX9GraphicsDevice* device, DrawList* drawList);
// The same, also leaving native coordinates.
void Pop3DTransform(hxgl::CDX9GraphicsDevice* device, DrawList* drawList);
// Pops whatever a pass left pushed.
void Unwind2DTransforms(hxgl::CDX9GraphicsDevice* device, DrawList* drawList);
// The tuning values of the perspective transform; other code sets them at
// run time.
struct Transform3DTuning {
  float fieldOfViewDegrees = 45.0f;
  float offset[3] = {};
  float scaleOffset[3] = {};
  float angleOffsetDegrees[3] = {};
};
Transform3DTuning* Get3DTransformTuning();
