#pragma once
// StageModel: one drawable stage model (a terrain piece, a building, a
// swappable banner) with its per-frame render state, the request words of
// its background load and what the parse of its model fills (the motions,
// the model data block, the model object and the part list). The model
// set's table (stage_model_set.h) is the one list of them: the swappable
// models a battle reloads in the background are its records.
//
// Sections: the record, the per-frame reset, the load requests, the
// lookups.
//
// The render state is written on the stepping thread while a frame block
// is filled and reset before the next one; the request words change on
// the stepping thread under the stage lock (stage_load_queue.h).

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "game/stage/stage_load_queue.h"

namespace hxgl {
class CDX9TexContext;
class CModelData;
class CMotionData2;
struct S_DX9_GD_TEX_SLOT;
}  // namespace hxgl

// ------------------------------------------------------------- the record ---
// Flag word bits. The reload's names for two of them say what the
// swappable models' refresh and the model display read them as.
inline constexpr uint32_t kStageModelEmpty = 0x2;     // no model wanted or its load is asked for
inline constexpr uint32_t kStageModelHasModel = 0x8;  // a model is bound (also: the request is locked)
inline constexpr uint32_t kSwappableQueued = 0x1;     // its reload is queued
inline constexpr uint32_t kSwappableRequest = kStageModelEmpty;  // a reload is asked for
inline constexpr uint32_t kSwappableParsed = 0x4;     // every sub-file of its model was read
inline constexpr uint32_t kSwappableLoaded = kStageModelHasModel;  // the model display's model is in

inline constexpr int32_t kSwappableMotionSlots = 9;

// The flag word is written by three threads: the stepping thread asks for
// a reload and queues it (kSwappableRequest, kSwappableQueued; a retarget
// clears kStageModelHasModel), the background reader's step resets the
// render state (clearing kStageModelHasModel) and marks its parse
// (kSwappableParsed), and the load's completion reads it. Each change is
// one atomic step on the word, so a bit one side sets is never written
// back over by the other side's read-modify-write.
struct StageModel;
uint32_t LoadStageModelFlags(const StageModel* model);
void SetStageModelFlags(StageModel* model, uint32_t bits);
void ClearStageModelFlags(StageModel* model, uint32_t bits);
// The whole word replaced (a queued reload starts from kSwappableQueued).
void StoreStageModelFlags(StageModel* model, uint32_t flags);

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

// A motion of a parsed model: the resource (the record holds the
// reference the list handed out), its index in the list and the
// resource's count word.
struct SwappableMotionEntry {
  hxgl::CMotionData2* resource = nullptr;
  uint32_t index = 0;
  uint32_t countWord = 0;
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
  // RequestModelLoad's words: the model index wanted (the reload's
  // target), the index the queued load is for (the target before the
  // reload took it), the load request's id, loading, and when the record
  // was last asked for or used (screen frames; the reloads compare its
  // low word with the screen's frame count).
  int32_t pendingIndex = -1;
  int32_t requestIndex = -1;
  uint32_t requestId = kStageJobNone;
  uint8_t loading = 0;
  uint64_t requestTime = 0;
  // What the parse of its model fills (stage_swappable_model.h): the
  // motions, then the model data block, the model object and the part
  // list (the stage model readers' own, opaque here).
  uint32_t motionCount = 0;
  void* modelDataBlock = nullptr;
  void* modelObject = nullptr;
  void* partList = nullptr;
  SwappableMotionEntry motions[kSwappableMotionSlots];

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
