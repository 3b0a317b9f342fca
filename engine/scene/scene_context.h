#pragma once
// hxgl::CSceneContext: a light set: arrays of lights of four kinds and an
// optional ambient colour, in one allocation (the light data first, the
// object after it).
//
// Capacity and use words pack: bits 0-3 kind-0 lights (32-byte records),
// 4-7 kind-1 (64 bytes), 8-11 kind-2 (96 bytes, spot lights), 12-14 kind-3
// (48 bytes), bit 15 an ambient colour (16 bytes). In the use word bits
// 25-31 are the context kind (0 ordinary, 1 additive).

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/gfx/shader_state_manager.h"

namespace hxgl {

class IMemoryAllocator;

inline constexpr uint32_t kSceneLightKinds = 4;
inline constexpr uint32_t kSceneLightBytes[kSceneLightKinds] = {32, 64, 96, 48};
inline constexpr uint32_t kSceneAmbientBit = 0x8000u;
inline constexpr uint32_t kSceneContextKindShift = 25;

enum SCENE_CONTEXT_KIND_ID : uint32_t {
  SCENE_CONTEXT_ORDINARY = 0,
  SCENE_CONTEXT_ADDITIVE = 1,
};

// The lights of a kind a capacity or use word holds.
constexpr uint32_t SceneLightCount(uint32_t word, uint32_t kind) {
  return kind == 3 ? (word >> 12) & 0x7u : (word >> (4 * kind)) & 0xFu;
}

class CSceneContext : public CResource {
 public:
  // Null for a failed allocation. Null allocator: the system's.
  static CSceneContext* Create(IMemoryAllocator* allocator, uint32_t capacity);

  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  uint32_t Kind() const { return useWord >> kSceneContextKindShift; }
  void SetKind(uint32_t kind) {
    useWord = (useWord & ((1u << kSceneContextKindShift) - 1)) | kind << kSceneContextKindShift;
  }
  // Kind k's records (capacity many), or null when it has no room for any.
  float* Lights(uint32_t kind) const;
  float* Ambient() const;

  IMemoryAllocator* allocator = nullptr;
  uint8_t* data = nullptr;  // the start of the allocation
  uint32_t capacityWord = 0;
  uint32_t useWord = 0;

 private:
  CSceneContext() = default;
  ~CSceneContext() override = default;
  uint32_t OffsetOf(uint32_t kind) const;
};

// Counts from the use word, arrays from the light data, the ambient colour
// when the use word has it (else zero).
void BuildLightState(S_SHADER_SCENE* state, const CSceneContext* context);
// Only a context with ambient capacity takes the colour.
void SetSceneAmbient(CSceneContext* context, const float colour[4]);
// The last four floats of a 96-byte spot light: falloff offset, outer
// angle, inner angle, falloff scale, from d = 1 / (cos(inner / 2) -
// cos(outer / 2)) with the engine's fast cosine. Angles (all but) equal
// give a hard edge at the inner angle: the band the light fades over is
// never narrower than 1/4096 in cosine, and the terms stay finite.
void SetSpotLightCone(float* record, float outer, float inner);

}  // namespace hxgl
