/*
 * Turns a stage number into an archive id by range and picks the variant from the stage shown,
 * falling back to the battle request.
 */
#include "game/stage/stage_files.h"

#include "game/data/state/battle_request.h"
#include "game/stage/stage_root.h"

int32_t StageFileId(int32_t base, int32_t stageNumber, int32_t firstAdditionalBase, int32_t secondAdditionalBase) {
  if (stageNumber >= 0 && stageNumber <= 139) return base + stageNumber;
  if (stageNumber >= 140 && stageNumber <= 169) return firstAdditionalBase + (stageNumber - 140);
  // For the settings file, stage 175 gives 73480 + 5 = 73485.
  if (stageNumber >= 170 && stageNumber <= 179) return secondAdditionalBase + (stageNumber - 170);
  return base;
}

int32_t StageFileId(const StageFileBases& bases, int32_t stageNumber) {
  return StageFileId(bases.base, stageNumber, bases.firstAdditionalBase, bases.secondAdditionalBase);
}

int32_t GetStageVariant() {
  const StageRoot* root = GetStageRoot();
  // Without a root, -1 matches neither pair below, so the season decides.
  const int32_t firstSetStage = root != nullptr ? root->stageNumber[0] : -1;
  const int32_t activeStage = GetCurStageId();
  if (firstSetStage == 10 && activeStage == 111) return 3;
  if (firstSetStage == 21 && activeStage == 114) return 1;
  return GetBattleRequest()->season;
}
