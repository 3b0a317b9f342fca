#include "game/stage/stage_shader_set.h"

#include <new>

#include "engine/core/memory/program_heap.h"

namespace {

StageShaderSet* g_set = nullptr;

}  // namespace

StageShader* StageShaderSet::Rebuild() {
  Release();
  void* memory = GetProgramHeap().heap.AllocObject(static_cast<uint32_t>(sizeof(StageShader) * kStageShaderSetEntries));
  if (memory == nullptr) return nullptr;
  entries = new (memory) StageShader[kStageShaderSetEntries];
  return entries;
}

void StageShaderSet::Release() {
  if (entries == nullptr) return;
  ReleaseStageShaders(this);
  GetProgramHeap().heap.Free(entries);
  entries = nullptr;
}

StageShader* StageShaderSet::Entry(int32_t i) const {
  return entries != nullptr && i >= 0 && i < kStageShaderSetEntries ? &entries[i] : nullptr;
}

StageShaderSet* GetStageShaderSet() { return g_set; }

StageShaderSet* CreateStageShaderSet() {
  if (g_set == nullptr) g_set = NewOnProgramHeap<StageShaderSet>();
  if (g_set == nullptr || g_set->Rebuild() == nullptr) return nullptr;
  return g_set;
}

void DestroyStageShaderSet() {
  if (g_set == nullptr) return;
  g_set->Release();
  DeleteOnProgramHeap(g_set);
  g_set = nullptr;
}

void BindStageShaders(const StageShaderSet* set) {
  if (set == nullptr || set->entries == nullptr) return;
  for (int32_t i = 0; i < kStageShaderBoundEntries; ++i) RebindStageShaderRecord(&set->entries[i]);
}

void ReleaseStageShaders(StageShaderSet* set) {
  if (set == nullptr || set->entries == nullptr) return;
  for (int32_t i = 0; i < kStageShaderSetEntries; ++i) EmptyStageShader(&set->entries[i]);
}
