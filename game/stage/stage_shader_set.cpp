/*
 * Keeps the process's one set of stage shaders on the program heap and fills it from a link data
 * container, pairing sub-file i with row i of kStageShaderTable. The holder comes first, then its
 * record array, and only then can shaders be loaded, because Load and LoadImage refuse a set
 * without records. Records are emptied before they are refilled or their array is freed, so
 * registered shaders leave the slot table while the records still name their slots. Binding walks
 * the same records before drawing.
 */
#include "game/stage/stage_shader_set.h"

#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/data/archive/linkdata_container.h"
#include "game/data/archive/whole_link_data_file.h"

namespace {

StageShaderSet* g_set = nullptr;

// These three kinds are registered ones, so their rows need a real scene index; the ocean and
// height fog kinds take no slot and go with kNone.
constexpr int32_t kStandard = 0;
constexpr int32_t kStreamWater = 6;
constexpr int32_t kTree = 9;
constexpr int32_t kNone = kShaderSlotFreeIndex;

}  // namespace

// The standard shaders of the stage's models, the trees, the stream water,
// then the ocean and the height fog, which no scene entry names.
const StageShaderTableEntry kStageShaderTable[kStageShaderSetEntries] = {
    {kStandard, 0},   {kStandard, 1},   {kStandard, 9},   {kStandard, 10},  {kStandard, 104}, {kStandard, 105},
    {kStandard, 106}, {kStandard, 107}, {kStandard, 45},  {kStandard, 46},  {kStandard, 108}, {kStandard, 109},
    {kStandard, 110}, {kStandard, 111}, {kStandard, 112}, {kStandard, 113}, {kStandard, 114}, {kStandard, 115},
    {kStandard, 36},  {kStandard, 37},  {kStandard, 63},  {kStandard, 64},  {kTree, 116},     {kTree, 117},
    {kTree, 118},     {kTree, 119},     {kStandard, 120}, {kStandard, 121}, {kStandard, 122}, {kStandard, 123},
    {kStandard, 124}, {kStandard, 125}, {kStandard, 126}, {kStandard, 127}, {kStandard, 128}, {kStandard, 129},
    {kStandard, 130}, {kStandard, 131}, {kTree, 132},     {kTree, 133},     {kTree, 134},     {kTree, 135},
    {kStreamWater, 136}, {kStageShaderKindOcean, kNone}, {kStageShaderKindHeightFog, kNone},
};

StageShader* StageShaderSet::Rebuild() {
  // Releasing first means a failed allocation leaves the set without records instead of with the
  // old ones. Pointers taken from Entry before this call are dead afterwards.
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

bool StageShaderSet::Load() {
  if (entries == nullptr) return false;
  // LoadImage returns on a null image before its own release, so this call is what empties the
  // records when the file is missing. Otherwise the second release finds them already empty.
  ReleaseStageShaders(this);
  WholeLinkDataFile file(kStageShaderFile);
  return LoadImage(file.data(), file.size());
}

bool StageShaderSet::LoadImage(const uint8_t* image, uint32_t size) {
  if (entries == nullptr || image == nullptr) return false;
  ReleaseStageShaders(this);
  LinkDataContainer file;
  if (!file.Attach(0, const_cast<uint8_t*>(image), size)) return false;
  // More than 45 sub-files are accepted and the extra ones ignored.
  if (file.GetSubFileCount() < static_cast<uint32_t>(kStageShaderSetEntries)) return false;
  for (int32_t i = 0; i < kStageShaderSetEntries; ++i) {
    const uint32_t n = static_cast<uint32_t>(i);
    // Entry 42, for example, takes sub-file 42 as kind 6 under scene index 136. The records must
    // be empty here, since CreateStageShader refuses one that already holds a shader.
    if (!CreateStageShader(&entries[i], kStageShaderTable[i].kind, kStageShaderTable[i].shaderIndex,
                           file.GetSubFile(n), file.GetSubFileSize(n))) {
      return false;
    }
  }
  return true;
}

StageShaderSet* GetStageShaderSet() { return g_set; }

StageShaderSet* CreateSharedStageData() {
  if (g_set == nullptr) g_set = NewOnProgramHeap<StageShaderSet>();
  return g_set;
}

StageShaderSet* CreateStageShaderSet() {
  if (CreateSharedStageData() == nullptr || g_set->Rebuild() == nullptr) return nullptr;
  return g_set;
}

void FreeStageShaderSet() {
  if (g_set == nullptr) return;
  // StageShaderSet has no destructor, so deleting the holder alone would leak the array and leave
  // its shaders in the slot table.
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
