#include "game/stage/stage_lighting.h"

#include <cstring>

#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"

namespace {

// The frame blocks' own defaults (frame_light_sets.cpp): a frame without a
// stage is lit as a block that nobody wrote.
constexpr StageLightSet kDefaultLightSet = {
    {0.4f, 0.47f, 0.55f, 1.0f},
    {0.0f, -0.7071f, 0.7071f, 0.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},
};

}  // namespace

const StageLightSet& GetStageRecordLightSet(const StageSetSelector* selector, int32_t record) {
  if (selector == nullptr || record < 0 || record >= static_cast<int32_t>(kStageSetRecords)) {
    return kDefaultLightSet;
  }
  const StageLightSet* set = selector->lightSets[record];
  return set != nullptr ? *set : kDefaultLightSet;
}

const StageLightSet& GetDefaultStageLightSet() { return kDefaultLightSet; }

const StageLightSet& SelectStageLightSet(const StageSetSelector* selector, const RenderQueue* queue) {
  if (selector == nullptr) return kDefaultLightSet;
  if (queue != nullptr) {
    const int32_t word = selector->blockRecord[queue->GetWriteIndex()];
    if (word >= 0 && word < static_cast<int32_t>(kStageSetRecords)) return GetStageRecordLightSet(selector, word);
  }
  return GetStageRecordLightSet(selector, selector->defaultRecord);
}

void ApplyStageLighting(const StageLightSet& lightSet, int32_t view, RenderQueue* queue) {
  if (queue == nullptr || view < 0 || view >= static_cast<int32_t>(kFrameLightViews)) return;
  FrameLightBlock* block = GetFrameLightBlock(queue->GetWriteIndex());
  std::memcpy(block->ambient[view], lightSet.ambient, sizeof(lightSet.ambient));
  DirectionalLight& sun = block->directional.lights[view][0];
  std::memcpy(sun.direction, lightSet.sunDirection, sizeof(lightSet.sunDirection));
  std::memcpy(sun.colour, lightSet.sunColour, sizeof(lightSet.sunColour));
  // The registered sun slot follows, so a rebuild of the view's lights
  // keeps the stage's sun rather than the one before.
  DirectionalSlot& slot = block->directional.slots[view][0];
  slot.light = sun;
  slot.base = sun;
}
