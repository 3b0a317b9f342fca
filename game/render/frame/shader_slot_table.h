#pragma once
// ShaderSlotTable: the game's register of the shaders it has put into the
// render scene's shader table. The scene draws every material through a
// table indexed by shader index 0..138 (one technique name each); a slot
// remembers which index it filled and holds the shader handed over to it.
// Stages, the shadow maps, actor models and effects add shaders; the
// render system's release clears the table.
//
// References: a slot owns the reference its caller handed over; the scene's
// entry holds one of its own. The table is changed on the stepping thread
// while scenes are set up or torn down, never while a frame is drawn with
// the affected shaders; it has no lock.

#include <cstdint>

namespace hxgl {
class CScene;
class CShader;
}  // namespace hxgl

inline constexpr int32_t kShaderSlotCount = 164;
inline constexpr int32_t kSceneShaderIndexCount = 139;
// Slot index of a free slot after Init.
inline constexpr int32_t kShaderSlotFreeIndex = 139;

struct ShaderSlotTable {
  hxgl::CScene* scene = nullptr;
  int32_t slotIndex[kShaderSlotCount];
  hxgl::CShader* slotShader[kShaderSlotCount];

  ShaderSlotTable() { Reset(); }

  // Stores the scene; every slot free (index 139); writes the 139 technique
  // name hashes into the scene.
  void Init(hxgl::CScene* newScene);
  // Puts the shader into the first free slot and the scene's entry for
  // `index` (the scene takes its own reference; the slot keeps the caller's).
  // Returns the slot, or kShaderSlotCount when every slot is taken (then
  // nothing changes and the caller keeps its reference).
  int32_t AddShader(int32_t index, hxgl::CShader* shader);
  // Empties the slot and the scene's entry of its index; `release` drops
  // the slot's reference. Slots outside 0..163 are ignored.
  void RemoveShader(int32_t slot, bool release);
  // Puts the slot's shader back into the scene's entry for its index (null
  // when the slot is free).
  void BindSlot(int32_t slot);
  // Releases every scene entry and every slot; forgets the scene.
  void Clear();
  // The slot's shader; null when free or out of range.
  hxgl::CShader* GetShader(int32_t slot) const;
  // The start-up state: no scene, every slot index -1 and no shader.
  void Reset();
};

// The process's one table.
ShaderSlotTable& GetShaderSlotTable();

// The technique name of shader index 0..138 ("STD", "EYE-P", ...); null
// outside the range.
const char* SceneShaderTechniqueName(int32_t index);
