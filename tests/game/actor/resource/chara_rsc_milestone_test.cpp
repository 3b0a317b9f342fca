// A battle scene's characters load and go back to the heap baseline.

#include "tests/game/actor/resource/chara_rsc_milestone_fixture.h"

namespace {

using CharaRscMilestoneTest = CharaRscMilestoneWorld;

// Loaded by the handlers on the calling thread, released by the flush and
// the tear-down: nothing stays referenced, the lists are empty and the heap,
// the work allocator and the device hold what they held before the scene.
TEST_F(CharaRscMilestoneTest, ASceneLoadedOnTheCallingThreadReleasesToTheBaseline) {
  MilestoneUse baseline;
  SetUpScene(&baseline);
  RequestScene();
  for (int32_t pass : {0, 1}) {
    loader_->pass = pass;
    for (int32_t group : {CHARA_RSC_GROUP_VORDA, CHARA_RSC_GROUP_COMMON, CHARA_RSC_GROUP_ANIMAL}) {
      for (uint32_t i = 0; i < loader_->groupCounts[group]; ++i) {
        if (CActRscInfoBase* slot = GetActiveCharaRscSlot(loader_, group, i)) {
          EXPECT_TRUE(LoadCharaRscSlot(loader_, slot)) << group << " " << i;
        }
      }
    }
  }
  EXPECT_TRUE(SceneReady());
  EXPECT_EQ(MilestoneLog().voiceLoads, 1);
  EXPECT_EQ(MilestoneLog().effectLoads, 1);

  FlushActorSystem();
  ReleaseAllActorRsc();
  EXPECT_TRUE(NothingReferenced());
  EXPECT_TRUE(ListsEmpty());
  EXPECT_EQ(MilestoneLog().voiceReleases, 1);
  EXPECT_EQ(MilestoneLog().effectReleases, 1);
  ResetActorSystem();
  // The reset keeps the draw command buffer the manager's set-up made for
  // the next scene's set-up; the destroy gives it back.
  MilestoneUse afterReset = Use();
  EXPECT_GE(afterReset.workTag41 - baseline.workTag41, kActorCommandWords * 4);
  EXPECT_LE(afterReset.workTag41 - baseline.workTag41, kActorCommandWords * 4 + 64);
  afterReset.workTag41 = baseline.workTag41;
  EXPECT_EQ(afterReset, baseline);
  DestroyActorSystem();
  EXPECT_EQ(GetProgramHeap().slot.allocator->GetUsedSizeByTag(ALLOC_KIND_GAME_WORK), baseline.workTag41);
}

}  // namespace
