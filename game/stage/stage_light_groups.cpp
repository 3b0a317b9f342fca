#include "game/stage/stage_light_groups.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/render/light/light_manager.h"
#include "game/stage/stage_object_set.h"

static_assert(kStageObjectLightNone == kPointLightNone);

namespace {

uint32_t LightGroupWord(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

float LightGroupFloat(const uint8_t* at) {
  float value;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

// One group record as the block holds it.
struct LightGroupRecord {
  float colour[4];
  float falloffScale;
  float exponent;
  uint32_t capacity;
};

LightGroupRecord ReadLightGroupRecord(const uint8_t* at) {
  LightGroupRecord record{};
  for (int32_t i = 0; i < 4; ++i) record.colour[i] = LightGroupFloat(at + 4 * i);
  record.falloffScale = LightGroupFloat(at + 16);
  record.exponent = LightGroupFloat(at + 20);
  record.capacity = LightGroupWord(at + 24);
  return record;
}

// A colour or fall-off that is no number would reach the light manager's
// attenuation terms (1 / (range x falloff)^2) and every pixel the light
// touches. A fall-off above 0 can still be too small for that term: its
// square underflows and the term becomes infinite, so the term is worked
// out here as the light manager will.
bool IsLightGroupRecordSound(const LightGroupRecord& record) {
  for (float c : record.colour) {
    if (!std::isfinite(c)) return false;
  }
  if (!std::isfinite(record.falloffScale) || !(record.falloffScale > 0.0f)) return false;
  const float reach = kStageObjectLightRange * record.falloffScale;
  if (!std::isfinite(1.0f / (reach * reach))) return false;
  return std::isfinite(record.exponent) && record.exponent >= 0.0f &&
         record.capacity <= static_cast<uint32_t>(kStageLightGroupCapacity);
}

// Whether the light manager still holds the part's light under the index
// the row kept. The manager frees lights behind the row's back (a scene's
// release clears it whole) and hands the index out again, to an effect's
// light or another stage's; freeing that one would put out a light the
// stage never owned. A light the stage registered carries its part as its
// region, so a live record of another region is someone else's.
bool IsStillOwnLight(LightManager* lights, const StageObjectLight& light) {
  if (lights == nullptr) return false;
  const PointLight* record = lights->GetPointLight(light.light);
  return record != nullptr && record->active != 0 && record->region == light.owner;
}

}  // namespace

STAGE_LIGHT_GROUP_RESULT ReadStageLightGroups(const uint8_t* block, uint32_t size, StageLightGroupSet* set) {
  if (block == nullptr || size < kStageLightGroupHeaderBytes) return STAGE_LIGHT_GROUP_SHORT;
  if (std::memcmp(block + 4, "0600", 4) != 0) return STAGE_LIGHT_GROUP_BAD_VERSION;
  const uint32_t count = std::min(LightGroupWord(block), static_cast<uint32_t>(kStageLightGroups));
  // Every record is checked before the set is touched, so a refused block
  // leaves the groups and lights it had.
  if (uint64_t{kStageLightGroupHeaderBytes} + uint64_t{count} * kStageLightGroupRecordBytes > size) {
    return STAGE_LIGHT_GROUP_CUT;
  }
  const uint8_t* records = block + kStageLightGroupHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    if (!IsLightGroupRecordSound(ReadLightGroupRecord(records + i * kStageLightGroupRecordBytes))) {
      return STAGE_LIGHT_GROUP_BAD_GROUP;
    }
  }
  if (set == nullptr) return STAGE_LIGHT_GROUP_OK;
  ReleaseStageLightGroups(set);
  for (StageLightGroup& group : set->groups) group = StageLightGroup{};
  set->groupCount = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    const LightGroupRecord record = ReadLightGroupRecord(records + i * kStageLightGroupRecordBytes);
    StageLightGroup& group = set->groups[i];
    std::memcpy(group.colour, record.colour, sizeof(group.colour));
    group.falloffScale = record.falloffScale;
    group.exponent = record.exponent;
    group.capacity = static_cast<int32_t>(record.capacity);
  }
  return STAGE_LIGHT_GROUP_OK;
}

bool CheckStageLightGroupFile(const uint8_t* block, uint32_t size, StageLightGroupSet* set) {
  return set != nullptr && ReadStageLightGroups(block, size, set) == STAGE_LIGHT_GROUP_OK;
}

bool QueueObjectLight(int32_t row, const StageObjectEntry* entry, StageLightGroupSet* set) {
  if (entry == nullptr || set == nullptr || row < 0 || row >= set->groupCount || row >= kStageLightGroups) {
    return false;
  }
  StageLightGroup& group = set->groups[row];
  if (group.count < 0 || group.count >= std::min(group.capacity, kStageLightGroupCapacity)) return false;
  StageObjectLight& light = group.lights[group.count];
  light = StageObjectLight{};
  light.position = entry->centre;
  light.position.w = 1.0f;
  std::memcpy(light.colour, group.colour, sizeof(light.colour));
  light.owner = entry;
  if (LightManager* lights = GetLightManager()) {
    StageLightDesc desc{};
    const float position[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
    FillLightRecord(desc.constants, position, light.colour, kStageObjectLightRange, group.falloffScale,
                    group.exponent);
    desc.region = entry;
    const uint32_t index = lights->AddStageLight(desc, -1);
    light.light = index < kStageObjectLightNone ? index : kStageObjectLightNone;
  }
  ++group.count;
  return true;
}

void ReleaseStageLightGroups(StageLightGroupSet* set) {
  if (set == nullptr) return;
  LightManager* lights = GetLightManager();
  for (StageLightGroup& group : set->groups) {
    const int32_t count = std::clamp(group.count, 0, kStageLightGroupCapacity);
    for (int32_t i = 0; i < count; ++i) {
      StageObjectLight& light = group.lights[i];
      if (light.light < kStageObjectLightNone && IsStillOwnLight(lights, light)) {
        lights->RemovePointLight(0, light.light);
      }
      light = StageObjectLight{};
    }
    group.count = 0;
  }
}
