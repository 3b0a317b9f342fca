/*
 * Walks the stage root's sets in index order and hands the object set of each one that qualifies
 * to a step, which the public functions supply as a lambda; a restart runs the reset walk before
 * it clears the area effects.
 */
#include "game/stage/stage_restart.h"

#include <algorithm>
#include <cstdint>

#include "game/stage/stage_area_effects.h"
#include "game/stage/stage_object_lod.h"
#include "game/stage/stage_root.h"

namespace {

template <typename Step>
void ForEachLoadedObjectSet(Step step) {
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return;
  // A setCount of 6 walks four sets and a negative one none, so the index stays inside the arrays.
  const int32_t count = std::clamp(root->setCount, 0, kStageSetCount);
  for (int32_t i = 0; i < count; ++i) {
    const StageSet& set = root->sets[i];
    if (set.state[kStageSetBuiltByte] == 0 || !IsStageNumber(root->stageNumber[i])) continue;
    step(set.objectSet);
  }
}

}  // namespace

void ResetStageObjectSets() { ForEachLoadedObjectSet([](StageObjectSet* set) { ResetStageObjectSet(set); }); }

void UpdateStageObjectSetsLevelOfDetail() {
  ForEachLoadedObjectSet([](StageObjectSet* set) { UpdateObjectLevelOfDetail(set); });
}

void CullStageObjectSets() { ForEachLoadedObjectSet([](StageObjectSet* set) { UpdateStageObjectViews(set); }); }

bool ResetObjectSetsDefaults() {
  bool all = true;
  // The call stands left of && so that later sets are still reset after one fails.
  ForEachLoadedObjectSet([&all](StageObjectSet* set) { all = ResetObjectSetDefaults(set) && all; });
  return all;
}

void RestartStage() {
  if (GetStageRoot() == nullptr) return;
  ResetStageObjectSets();
  ResetAreaEffects(GetStageAreaEffects());
}
