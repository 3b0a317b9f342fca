/*
 * Keeps the slots and the scene's shader entries in step: adding a shader fills a slot and the
 * scene entry of its index, and removing or clearing undoes both. Init comes first, to give the
 * table its scene and the scene its technique hashes; without a scene the slots still fill, but no
 * entry is written. A slot is free when its shader pointer is null, whatever index it stores.
 * Slots may share an index, and the scene then has the shader written last.
 */
#include "game/render/frame/shader_slot_table.h"

#include "engine/gfx/shader.h"
#include "engine/scene/model_data.h"
#include "engine/scene/scene.h"

namespace {

struct TechniqueRun {
  int32_t first;
  const char* name;
};

// Each name covers the indices from its first up to the next run's first.
constexpr TechniqueRun kTechniqueRuns[] = {
    {0, "STD"},           {9, "STD-N"},        {18, "STD-Nb"},       {27, "STD-Nbs"},   {36, "STD-CN"},
    {45, "STD-EfN"},      {54, "STD-CcrN"},    {63, "STD-CCcrN"},    {72, "STD-CcrNb"}, {81, "STD-CcrNbCb"},
    {90, "EYE-P"},        {99, "SHADOW"},      {101, "SDCTH"},       {103, "SMTRCP"},   {104, "STD-NT0Tn"},
    {106, "STD-Ef"},      {108, "STD-Em"},     {110, "STD-EmN"},     {112, "STD-B1"},   {114, "STD-C"},
    {116, "TRBR-N"},      {118, "TRCP-N"},     {120, "STD-Lm"},      {122, "STD-LmN"},  {124, "STD-EfLm"},
    {126, "STD-EfLmN"},   {128, "STD-EmLm"},   {130, "STD-EmLmN"},   {132, "TRBR-LmN"}, {134, "TRCP-LmN"},
    {136, "SWATER"},      {137, "G1E"},        {138, "G1ED"},
};

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kShaderSlotCount; }

// Scene entries are indexed by shader index; a slot filled under an index
// outside the scene's table has no scene entry.
void SetSceneEntry(hxgl::CScene* scene, int32_t index, hxgl::CShader* shader) {
  if (scene == nullptr || index < 0 || index >= static_cast<int32_t>(hxgl::kSceneNodes)) return;
  hxgl::SetSceneNodeObject(scene, shader, static_cast<uint32_t>(index));
}

}  // namespace

const char* SceneShaderTechniqueName(int32_t index) {
  if (index < 0 || index >= kSceneShaderIndexCount) return nullptr;
  const char* name = kTechniqueRuns[0].name;
  // The runs rise by first index, so the last one starting at or below the index names it: 100
  // passes SHADOW (99), stops at SDCTH (101) and gives SHADOW.
  for (const TechniqueRun& run : kTechniqueRuns) {
    if (run.first > index) break;
    name = run.name;
  }
  return name;
}

void ShaderSlotTable::Reset() {
  scene = nullptr;
  for (int32_t s = 0; s < kShaderSlotCount; ++s) {
    slotIndex[s] = -1;
    slotShader[s] = nullptr;
  }
}

void ShaderSlotTable::Init(hxgl::CScene* newScene) {
  scene = newScene;
  // The pointers are overwritten without a Release, so a table that still holds shaders needs
  // Clear before this.
  for (int32_t s = 0; s < kShaderSlotCount; ++s) {
    slotIndex[s] = kShaderSlotFreeIndex;
    slotShader[s] = nullptr;
  }
  if (scene == nullptr) return;
  for (int32_t i = 0; i < kSceneShaderIndexCount; ++i) {
    scene->nodeIds[i] = hxgl::HashModelName(SceneShaderTechniqueName(i));
  }
}

int32_t ShaderSlotTable::AddShader(int32_t index, hxgl::CShader* shader) {
  int32_t slot = 0;
  while (slot < kShaderSlotCount && slotShader[slot] != nullptr) ++slot;
  if (slot == kShaderSlotCount) return kShaderSlotCount;
  slotIndex[slot] = index;
  slotShader[slot] = shader;
  SetSceneEntry(scene, index, shader);
  return slot;
}

void ShaderSlotTable::RemoveShader(int32_t slot, bool release) {
  if (!ValidSlot(slot)) return;
  hxgl::CShader* shader = slotShader[slot];
  // The entry is emptied by index, whichever shader it holds. If another slot of the same index
  // filled it, BindSlot on that slot puts its shader back.
  SetSceneEntry(scene, slotIndex[slot], nullptr);
  slotShader[slot] = nullptr;
  slotIndex[slot] = kShaderSlotFreeIndex;
  if (release && shader != nullptr) shader->Release();
}

void ShaderSlotTable::BindSlot(int32_t slot) {
  if (!ValidSlot(slot)) return;
  SetSceneEntry(scene, slotIndex[slot], slotShader[slot]);
}

void ShaderSlotTable::Clear() {
  if (scene != nullptr) {
    // This pass also empties entries no slot filled; the loop below reaches slot indices beyond
    // 138 and drops the slots' own references.
    for (int32_t i = 0; i < kSceneShaderIndexCount; ++i) SetSceneEntry(scene, i, nullptr);
  }
  for (int32_t s = 0; s < kShaderSlotCount; ++s) {
    hxgl::CShader* shader = slotShader[s];
    if (shader == nullptr) continue;
    SetSceneEntry(scene, slotIndex[s], nullptr);
    slotShader[s] = nullptr;
    slotIndex[s] = kShaderSlotFreeIndex;
    shader->Release();
  }
  scene = nullptr;
}

hxgl::CShader* ShaderSlotTable::GetShader(int32_t slot) const { return ValidSlot(slot) ? slotShader[slot] : nullptr; }

ShaderSlotTable& GetShaderSlotTable() {
  static ShaderSlotTable table;
  return table;
}
