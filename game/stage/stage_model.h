#pragma once
// StageModel: one drawable stage model (a terrain piece, a building, a
// swappable banner) with its per-frame render state, and the request words
// of its background load. The model set's table holds one per stage model;
// every swappable model record holds one too.
//
// Sections: the record, the per-frame reset, the load requests, the
// lookups.
//
// The render state is written on the stepping thread while a frame block
// is filled and reset before the next one; the request words change on
// the stepping thread under the stage lock (stage_job_queue.h).

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "game/stage/stage_job_queue.h"

namespace hxgl {
class CDX9TexContext;
class CModelData;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

// ------------------------------------------------------------- the record ---
// Flag word bits.
inline constexpr uint32_t kStageModelEmpty = 0x2;     // no model wanted or its load is asked for
inline constexpr uint32_t kStageModelHasModel = 0x8;  // a model is bound (also: the request is locked)

inline constexpr int32_t kStageModelDrawLists = 40;
inline constexpr int32_t kStageModelOverrides = 32;
inline constexpr int32_t kStageModelMatrices = 320;
inline constexpr int32_t kStageModelLightWords = 64;

// A texture entry of a model or of the model set: the texture, its index
// (-1 none) and a word.
struct StageTextureEntry {
  hxgl::S_DX9_GD_TEX_SLOT* texture = nullptr;
  int32_t index = -1;
  uint32_t word = 0;
};

// A texture the frame put into the model's context in place of slot
// `index`: the slot it replaced, handed back by the reset.
struct StageTextureOverride {
  hxgl::S_DX9_GD_TEX_SLOT* saved = nullptr;
  int32_t index = -1;
};

struct StageModel {
  uint32_t flags = 0;
  uint8_t ready = 0;
  hxgl::CModelData* modelData = nullptr;
  hxgl::CDX9TexContext* textureContext = nullptr;
  StageTextureEntry* textures = nullptr;
  int32_t textureCount = 0;
  // The heads of the display lists the model's parts were put on this
  // frame (the display lists own the nodes).
  void* drawListHeads[kStageModelDrawLists] = {};
  StageTextureOverride overrides[kStageModelOverrides] = {};
  int32_t overrideCount = 0;
  uint32_t lightBlockA[kStageModelLightWords] = {};
  hxgl::S_MATRIX44 matrices[kStageModelMatrices] = {};
  uint32_t lightBlockB[kStageModelLightWords] = {};
  uint32_t stateWords[2] = {};
  // RequestModelLoad's words: the model index wanted, the load request's
  // id, loading, and when the index was last changed (game clock frames).
  int32_t pendingIndex = -1;
  int32_t requestIndex = -1;
  uint32_t requestId = kStageJobNone;
  uint8_t loading = 0;
  uint64_t requestTime = 0;

  // ---- the per-frame reset
  // Clears the 40 draw-list heads; when the model is not empty, has a
  // model and is ready, hands its texture overrides back to its texture
  // context; clears the light blocks and the matrices, the has-model flag
  // and the two state words.
  void ResetRenderState();
};

// ---------------------------------------------------------- load requests ---
// Nothing while the model's request is locked (has-model flag). A queued
// load of the model is cancelled; when `index` differs from the pending
// index it becomes the pending index, the has-model flag is cleared, the
// empty flag set and the request time taken from `now` (the game clock).
// Always false.
bool RetargetModelRequest(StageModel* model, int32_t index, uint64_t now);
// The pending index becomes the request index, the model is marked
// loading and a load request for it is queued: true when the queue gave a
// request id.
bool RequestModelLoad(StageModel* model);

// -------------------------------------------------------------- lookups ---
// The model's texture context / texture entry i when it is not empty, has
// a model and is ready (and i is below its texture count); else null.
hxgl::CDX9TexContext* GetStageModelTextureContext(const StageModel* model);
StageTextureEntry* GetStageModelTextureEntry(const StageModel* model, int32_t i);
hxgl::CModelData* GetStageModelData(const StageModel* model);
bool IsStageModelShown(const StageModel* model);
