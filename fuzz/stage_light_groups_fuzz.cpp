// The stage's "0600" light-group blocks as a set load reads them: the
// block read into the groups, then every row filled with the parts' lights
// one past its capacity, each registered with the light manager, and
// handed back. A refused block must leave the set as it was (the groups of
// the last good block), no row may take more lights than it holds, every
// registered light must carry finite colour and attenuation terms, and the
// release must leave the light manager holding none. Every other input
// the light manager is cleared behind the rows' back first and an effect's
// light takes a freed index: the release must then leave that light alone.
//
// Input: the light-group block.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/fuzz_world.h"
#include "game/render/light/light_manager.h"
#include "game/stage/stage_light_groups.h"
#include "game/stage/stage_object_set.h"

namespace {

constexpr size_t kLargestBlock = 1u << 16;

struct SetUnderTest {
  StageLightGroupSet set;
  StageObjectEntry parts[kStageLightGroupCapacity + 1];
};

SetUnderTest& State() {
  static SetUnderTest* state = [] {
    fuzz::EnsureWorld();
    if (CreateLightManager() == nullptr) std::abort();
    return new SetUnderTest;
  }();
  return *state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestBlock) return 0;
  SetUnderTest& state = State();
  StageLightGroupSet& set = state.set;
  const int32_t countBefore = set.groupCount;
  const int32_t capacityBefore = countBefore > 0 ? set.groups[0].capacity : -1;
  if (!CheckStageLightGroupFile(data, static_cast<uint32_t>(size), &set)) {
    if (set.groupCount != countBefore) __builtin_trap();
    if (countBefore > 0 && set.groups[0].capacity != capacityBefore) __builtin_trap();
    return 0;
  }
  if (set.groupCount < 0 || set.groupCount > kStageLightGroups) __builtin_trap();
  for (int32_t row = 0; row < set.groupCount; ++row) {
    const StageLightGroup& group = set.groups[row];
    if (group.capacity < 0 || group.capacity > kStageLightGroupCapacity || group.count != 0) __builtin_trap();
    int32_t taken = 0;
    for (const StageObjectEntry& part : state.parts) taken += QueueObjectLight(row, &part, &set) ? 1 : 0;
    if (taken != group.capacity || group.count != group.capacity) __builtin_trap();
  }
  if (QueueObjectLight(set.groupCount, &state.parts[0], &set)) __builtin_trap();
  LightManager* lights = GetLightManager();
  for (int32_t row = 0; row < set.groupCount; ++row) {
    const StageLightGroup& group = set.groups[row];
    for (int32_t i = 0; i < group.count; ++i) {
      if (group.lights[i].light >= kStageObjectLightNone) continue;  // the pool was full
      const PointLight* light = lights->GetPointLight(group.lights[i].light);
      if (light == nullptr) __builtin_trap();
      for (float v : light->attenuation) {
        if (!std::isfinite(v)) __builtin_trap();
      }
      for (float v : light->colour) {
        if (!std::isfinite(v)) __builtin_trap();
      }
    }
  }
  uint32_t stranger = kPointLightNone;
  if ((size & 1) != 0) {
    ClearLightManager();
    const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    stranger = lights->AddDynamicLight(0, 0, -1, at);
    if (stranger == kPointLightNone) __builtin_trap();
  }
  ReleaseStageLightGroups(&set);
  for (const StageLightGroup& group : set.groups) {
    if (group.count != 0) __builtin_trap();
  }
  if (stranger != kPointLightNone) {
    if (lights->PointLiveCount() != 1 || lights->GetPointLight(stranger)->active == 0) __builtin_trap();
    lights->RemovePointLight(0, stranger);
  }
  if (lights->PointLiveCount() != 0) __builtin_trap();
  return 0;
}
