/*
 * Tries to finish each stage set's resources, called directly or as a background job.
 */
#include "game/app/scene_load_jobs.h"

#include "game/stage/stage_root.h"

int32_t FinishLoadedStageSets() {
  StageRoot* root = GetStageRoot();
  if (root == nullptr) return 0;
  int32_t finished = 0;
  for (int32_t set = 0; set < kStageSetCount; ++set) {
    // A false result does not stop the later sets.
    if (FinishStageSetResources(root, set)) ++finished;
  }
  return finished;
}

void FinishStageSetsJob() { (void)FinishLoadedStageSets(); }
