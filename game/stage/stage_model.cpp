/*
 * Keeps one stage model's flags, load request and render state. Loading takes two calls:
 * RetargetModelRequest records the wanted index and drops a job still waiting, then
 * RequestModelLoad submits that index to the stage's load queue. IsStageModelShown is the test
 * that the texture getters and ResetRenderState depend on.
 */
#include "game/stage/stage_model.h"

#include <atomic>
#include <cstring>

#include "engine/gfx/dx9_tex_context.h"

namespace {

// The const_cast lets const readers use atomic_ref, which takes a non-const object. While one of
// these references exists, all other access to the word must go through atomic_ref too.
std::atomic_ref<uint32_t> FlagWord(const StageModel* model) {
  return std::atomic_ref<uint32_t>(const_cast<StageModel*>(model)->flags);
}

}  // namespace

uint32_t LoadStageModelFlags(const StageModel* model) { return FlagWord(model).load(); }

void SetStageModelFlags(StageModel* model, uint32_t bits) { FlagWord(model).fetch_or(bits); }

void ClearStageModelFlags(StageModel* model, uint32_t bits) { FlagWord(model).fetch_and(~bits); }

void StoreStageModelFlags(StageModel* model, uint32_t flags) { FlagWord(model).store(flags); }

bool IsStageModelShown(const StageModel* model) {
  if (model == nullptr) return false;
  const uint32_t flags = LoadStageModelFlags(model);
  return (flags & kStageModelEmpty) == 0 && (flags & kStageModelHasModel) != 0 && model->ready != 0;
}

void StageModel::ResetRenderState() {
  for (void*& head : drawListHeads) head = nullptr;
  // This must run before kStageModelHasModel is cleared below: IsStageModelShown needs that flag,
  // and without it the overridden slots would never be restored.
  if (IsStageModelShown(this) && textureContext != nullptr) {
    // Newest first, so a slot overridden twice gets its original back.
    const int32_t count = overrideCount < kStageModelOverrides ? overrideCount : kStageModelOverrides;
    for (int32_t i = count - 1; i >= 0; --i) {
      if (overrides[i].index >= 0) textureContext->SetSlot(static_cast<uint32_t>(overrides[i].index), overrides[i].saved);
    }
  }
  for (StageTextureOverride& o : overrides) o = StageTextureOverride{};
  overrideCount = 0;
  std::memset(lightBlockA, 0, sizeof(lightBlockA));
  std::memset(lightBlockB, 0, sizeof(lightBlockB));
  std::memset(static_cast<void*>(matrices), 0, sizeof(matrices));
  ClearStageModelFlags(this, kStageModelHasModel);
  stateWords[0] = stateWords[1] = 0;
}

bool RetargetModelRequest(StageModel* model, int32_t index, uint64_t now) {
  if (model == nullptr || (LoadStageModelFlags(model) & kStageModelHasModel) != 0) return false;
  // The result is ignored because a job whose step has begun cannot be dropped, and one that ended
  // between the two calls is no longer found.
  if (IsStageLoadRequestQueued(model->requestId)) (void)CancelStageLoadRequest(model->requestId);
  if (index != model->pendingIndex) {
    model->pendingIndex = index;
    ClearStageModelFlags(model, kStageModelHasModel);
    SetStageModelFlags(model, kStageModelEmpty);
    model->requestTime = now;
  }
  return false;
}

bool RequestModelLoad(StageModel* model) {
  if (model == nullptr) return false;
  model->requestIndex = model->pendingIndex;
  model->loading = 1;
  model->requestId = SubmitStageLoadRequest(model->requestIndex);
  return model->requestId != kStageJobNone;
}

hxgl::CDX9TexContext* GetStageModelTextureContext(const StageModel* model) {
  return IsStageModelShown(model) ? model->textureContext : nullptr;
}

StageTextureEntry* GetStageModelTextureEntry(const StageModel* model, int32_t i) {
  if (!IsStageModelShown(model) || model->textures == nullptr || i < 0 || i >= model->textureCount) return nullptr;
  return &model->textures[i];
}

// Unlike the texture getters, this does not ask whether the model is shown.
hxgl::CModelData* GetStageModelData(const StageModel* model) { return model != nullptr ? model->modelData : nullptr; }
