#pragma once
// CStageDynamicModel: the pool that holds the models a stage loads after
// its start (a gimmick's model that shows up later). Their vertices and
// indices go into one shared vertex stream and one shared index stream,
// placed there by the engine's model reader through this pool's creation
// callbacks; the pool also keeps a texture context of 32 slots, a table of
// 40 texture overrides and the list of up to 32 loaded models.
//
// Offsets only grow between resets: models are never taken out one by
// one. The streams, the context and the texture slots are made under the
// graphics device's lock; the callbacks run on the loading thread, the
// pool's only writer.

#include <cstdint>

#include "engine/scene/model_data.h"

namespace hxgl {
class CDX9TexContext;
class IMemoryAllocator;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

inline constexpr uint32_t kDynamicModelBudget = 1228800;
inline constexpr uint32_t kDynamicVertexCapacity = 476160;
inline constexpr uint32_t kDynamicIndexCapacity = 65536;
inline constexpr uint32_t kDynamicTextureCount = 32;
inline constexpr uint32_t kDynamicOverrideCount = 40;
inline constexpr uint32_t kDynamicModelCapacity = 32;

struct StageDynamicOverride {
  hxgl::CDX9TexContext* texture = nullptr;  // one reference
  uint32_t word = 0;
  int16_t index = -1;
  int16_t value = 0;
};

struct StageDynamicModelList {
  hxgl::IMemoryAllocator* allocator = nullptr;
  uint32_t capacity = 0;
  uint32_t budget = 0;
  hxgl::CModelData** models = nullptr;  // capacity references
  uint32_t count = 0;
};

class CStageDynamicModel : public hxgl::ICreateModelDataCallBack {
 public:
  CStageDynamicModel() = default;
  // Runs ReleaseDynamicModelPool and releases the model list.
  ~CStageDynamicModel() override;
  CStageDynamicModel(const CStageDynamicModel&) = delete;
  CStageDynamicModel& operator=(const CStageDynamicModel&) = delete;

  // The vertex callback: count x stride bytes read into the shared stream
  // at the bytes used so far; false, the pool unchanged, when they would
  // pass the capacity or the stream runs short. Reports (stride, offset,
  // stream) with a reference of its own on the stream.
  bool CreateVertexStream(hxgl::S_MODEL_VERTEX_BUFFER* out, uint32_t* bytesRead,
                          const hxgl::S_MODEL_VERTEX_BUFFER_HEADER* header, hxgl::IInputStream* stream,
                          hxgl::CDX9GraphicsDevice* device) override;
  // The index callback: count x (bits / 8) bytes at (bits / 8) x indices
  // used; false when they would pass the capacity, for widths other than
  // 16 and 32 bits, or when the stream runs short. Reports (first index =
  // the indices used so far, stream) with a reference on the stream.
  bool CreateIndexStream(hxgl::S_MODEL_INDEX_BUFFER* out, uint32_t* bytesRead,
                         const hxgl::S_MODEL_INDEX_BUFFER_HEADER* header, hxgl::IInputStream* stream,
                         hxgl::CDX9GraphicsDevice* device) override;

  int32_t poolIndex = -1;
  uint32_t vertexBytesUsed = 0;
  uint32_t indicesUsed = 0;
  uint32_t frameWord = 0;
  uint32_t budget = 0;
  uint32_t vertexCapacity = 0;
  uint32_t indexCapacity = 0;
  uint32_t textureCount = 0;
  uint32_t overrideCount = 0;
  StageDynamicOverride* overrides = nullptr;
  hxgl::CDX9TexContext* textureContext = nullptr;
  hxgl::CDX9VertexStream* vertexStream = nullptr;
  hxgl::CDX9IndexStream* indexStream = nullptr;
  hxgl::S_DX9_GD_TEX_SLOT** textureSlots = nullptr;
  hxgl::IMemoryAllocator* allocator = nullptr;
  uint32_t (*textureWords)[2] = nullptr;
  StageDynamicModelList modelList;
  uint32_t lastWord = 0;
};

// ReleaseDynamicModelPool, then the pool made for stage index `index`
// from `allocator` (null: the engine system's): budget and capacities,
// the model list of 32, the 40 overrides (null, 0, -1, 0), under the
// device lock the 32-slot texture context with a texture slot per entry
// from the device's allocator, the table of 32 word pairs, and the two
// shared streams. False, the pool released, when anything cannot be made.
bool SetUpDynamicModelPool(CStageDynamicModel* pool, int32_t index, hxgl::IMemoryAllocator* allocator);
// Bytes and indices used 0; every override's texture released and the
// entry reset; the frame word and the last word cleared.
void ResetDynamicModelPool(CStageDynamicModel* pool);
// Nothing without an allocator (never set up); otherwise the overrides,
// streams, texture slots, context and word table released, the model
// list released, the index -1 and the counters 0.
void ReleaseDynamicModelPool(CStageDynamicModel* pool);
// Every model reference released, the array freed, the count 0.
void ReleaseModelList(StageDynamicModelList* list);
// Appends a model to the pool's list with a reference of its own; false
// when the list is full or not made.
bool AddDynamicModel(CStageDynamicModel* pool, hxgl::CModelData* model);
