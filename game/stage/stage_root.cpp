#include "game/stage/stage_root.h"

#include <atomic>

#include "game/render/frame/render_queue.h"

namespace {

// Read by the stepping, drawing, AI and loading threads without a lock.
std::atomic<StageRoot*> g_stageRoot{nullptr};
std::atomic<StageLayout*> g_previewStageLayout{nullptr};
std::atomic<StageTerrain*> g_previewStageTerrain{nullptr};
std::atomic<StageObjectSet*> g_previewStageObjectSet{nullptr};
std::atomic<StageGimmickSet*> g_defaultStageGimmickSet{nullptr};
std::atomic<StageModelSet*> g_previewStageModelSet{nullptr};
std::atomic<StageEnvMap*> g_previewStageEnvMap{nullptr};
std::atomic<StagePatternMap*> g_previewStagePatternMap{nullptr};
std::atomic<StageSettings*> g_previewStageSettings{nullptr};

// The index of a root's set in frame block `block`: the block's entry when
// it names a set, else the default. The default is trusted as the life
// cycle wrote it.
int32_t BlockSetIndex(const StageRoot& root, uint32_t block) {
  const int32_t entry = root.activeSet[block % kStageFrameBuffers];
  return IsStageSetIndex(entry) ? entry : root.defaultSet;
}

// The active index of a root: the write block's set; the default without
// a queue.
int32_t ActiveSetIndex(const StageRoot& root) {
  if (const RenderQueue* queue = GetRenderQueue()) return BlockSetIndex(root, queue->GetWriteIndex());
  return root.defaultSet;
}

// The drawing thread's index: the read block's set, a frame or two behind
// the write block's.
int32_t DrawSetIndex(const StageRoot& root) {
  if (const RenderQueue* queue = GetRenderQueue()) return BlockSetIndex(root, queue->GetReadIndex());
  return root.defaultSet;
}

// The active stage number, -1 without a root or when the index is no set.
int32_t ActiveStageNumber() { return GetFrameStageNumber(GetStageRoot()); }

// The active set of a root; a default outside 0..3 names no set: nothing
// rather than a stray read.
StageSet* ActiveSet(StageRoot& root) {
  const int32_t index = ActiveSetIndex(root);
  return IsStageSetIndex(index) ? &root.sets[index] : nullptr;
}

// A slot of the active set; the preview record without a root.
template <typename Record>
Record* ActiveSlot(Record* StageSet::*slot, Record* preview) {
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return preview;
  const StageSet* set = ActiveSet(*root);
  return set != nullptr ? set->*slot : nullptr;
}

}  // namespace

StageRoot* GetStageRoot() { return g_stageRoot.load(std::memory_order_acquire); }

void InstallStageRoot(StageRoot* root) { g_stageRoot.store(root, std::memory_order_release); }

StageLayout* GetPreviewStageLayout() { return g_previewStageLayout.load(std::memory_order_acquire); }

void InstallPreviewStageLayout(StageLayout* layout) {
  g_previewStageLayout.store(layout, std::memory_order_release);
}

int32_t GetCurStageSetIndex() {
  const StageRoot* root = GetStageRoot();
  return root != nullptr ? ActiveSetIndex(*root) : -1;
}

StageSet* GetFrameStageSet(StageRoot* root) { return root != nullptr ? ActiveSet(*root) : nullptr; }

StageSet* GetDrawStageSet(StageRoot* root) {
  if (root == nullptr) return nullptr;
  const int32_t index = DrawSetIndex(*root);
  return IsStageSetIndex(index) ? &root->sets[index] : nullptr;
}

int32_t GetFrameStageNumber(const StageRoot* root) {
  if (root == nullptr) return -1;
  const int32_t index = ActiveSetIndex(*root);
  return IsStageSetIndex(index) ? root->stageNumber[index] : -1;
}

StageTerrain* GetPreviewStageTerrain() { return g_previewStageTerrain.load(std::memory_order_acquire); }

void InstallPreviewStageTerrain(StageTerrain* terrain) {
  g_previewStageTerrain.store(terrain, std::memory_order_release);
}

StageObjectSet* GetPreviewStageObjectSet() { return g_previewStageObjectSet.load(std::memory_order_acquire); }

void InstallPreviewStageObjectSet(StageObjectSet* objectSet) {
  g_previewStageObjectSet.store(objectSet, std::memory_order_release);
}

StageGimmickSet* GetDefaultStageGimmickSet() { return g_defaultStageGimmickSet.load(std::memory_order_acquire); }

void InstallDefaultStageGimmickSet(StageGimmickSet* gimmickSet) {
  g_defaultStageGimmickSet.store(gimmickSet, std::memory_order_release);
}

StageModelSet* GetPreviewStageModelSet() { return g_previewStageModelSet.load(std::memory_order_acquire); }

void InstallPreviewStageModelSet(StageModelSet* modelSet) {
  g_previewStageModelSet.store(modelSet, std::memory_order_release);
}

StageLayout* GetCurStageSetSlot0() { return ActiveSlot(&StageSet::layout, GetPreviewStageLayout()); }

StageTerrain* GetCurStageSetSlot1() { return ActiveSlot(&StageSet::terrain, GetPreviewStageTerrain()); }

StageEnvMap* GetPreviewStageEnvMap() { return g_previewStageEnvMap.load(std::memory_order_acquire); }

void InstallPreviewStageEnvMap(StageEnvMap* envMap) { g_previewStageEnvMap.store(envMap, std::memory_order_release); }

StagePatternMap* GetPreviewStagePatternMap() { return g_previewStagePatternMap.load(std::memory_order_acquire); }

void InstallPreviewStagePatternMap(StagePatternMap* patternMap) {
  g_previewStagePatternMap.store(patternMap, std::memory_order_release);
}

StageSettings* GetPreviewStageSettings() { return g_previewStageSettings.load(std::memory_order_acquire); }

void InstallPreviewStageSettings(StageSettings* settings) {
  g_previewStageSettings.store(settings, std::memory_order_release);
}

StageEnvMap* GetCurStageSetSlot2() { return ActiveSlot(&StageSet::envMap, GetPreviewStageEnvMap()); }

StagePatternMap* GetCurStageSetSlot3() { return ActiveSlot(&StageSet::patternMap, GetPreviewStagePatternMap()); }

namespace {

// Stages 110..139 keep their settings in set 0 while set 1 holds the
// stage's second part: once set 1 has loaded, set 0's settings answer.
// The stage number is read through the write block in both accessors.
StageSettings* SettingsOfSet(StageRoot& root, int32_t index) {
  const int32_t stage = ActiveStageNumber();
  if (stage >= 110 && stage <= 139 && root.sets[1].IsLoaded()) return root.sets[0].settings;
  return IsStageSetIndex(index) ? root.sets[index].settings : nullptr;
}

}  // namespace

StageSettings* GetCurStageSetSlot4() {
  StageRoot* root = GetStageRoot();
  return root != nullptr ? SettingsOfSet(*root, ActiveSetIndex(*root)) : GetPreviewStageSettings();
}

StageLayout* GetDrawStageSetSlot0() {
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return GetPreviewStageLayout();
  const StageSet* set = GetDrawStageSet(root);
  return set != nullptr ? set->layout : nullptr;
}

bool IsDrawStageSetLoaded() {
  const StageRoot* root = GetStageRoot();
  if (root == nullptr) return false;
  const int32_t index = DrawSetIndex(*root);
  return IsStageSetIndex(index) && root->sets[index].IsLoaded();
}

StageSettings* GetDrawStageSetSlot4() {
  StageRoot* root = GetStageRoot();
  return root != nullptr ? SettingsOfSet(*root, DrawSetIndex(*root)) : GetPreviewStageSettings();
}

StageModelSet* GetCurStageSetSlot5() { return ActiveSlot(&StageSet::modelSet, GetPreviewStageModelSet()); }

StageObjectSet* GetCurStageSetSlot6() { return ActiveSlot(&StageSet::objectSet, GetPreviewStageObjectSet()); }

StageObjectSet* GetObjectSetOrPreview() { return GetCurStageSetSlot6(); }

StageGimmickSet* GetCurStageSetSlot7() { return ActiveSlot(&StageSet::gimmickSet, GetDefaultStageGimmickSet()); }

int32_t GetCurStageId() { return ActiveStageNumber(); }

bool IsCurStageId110To139() {
  const int32_t stage = ActiveStageNumber();
  return stage >= 110 && stage <= 139;
}

bool IsCurStageIdIn0To32Or140To149() {
  const int32_t stage = ActiveStageNumber();
  return (stage >= 0 && stage <= 32) || (stage >= 140 && stage <= 149);
}
