// A battle scene's characters load and go back to the heap baseline.

#include "tests/game/actor/resource/chara_rsc_milestone_fixture.h"

#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/resource/chara_rsc_choosers.h"
#include "game/actor/resource/chara_rsc_sync_loads.h"

namespace {

using CharaRscMilestoneTest = CharaRscMilestoneWorld;
using milestone::Log;

// The flush, the tear-down and the reset give everything back: nothing
// stays referenced, the lists are empty, and the heap, the work allocator
// and the device hold what they held before the manager's set-up. The
// reset keeps the draw command buffer the set-up made (the next scene's
// set-up replaces it); the destroy gives that back too.
void ExpectReleasedToTheBaseline(CharaRscLoader* loader, ActorRscSet* set, const milestone::Use& baseline,
                                 hxgl::CDX9GraphicsDevice* device) {
  FlushActorSystem();
  ReleaseAllActorRsc();
  EXPECT_TRUE(milestone::NothingReferenced(loader));
  EXPECT_TRUE(milestone::ListsEmpty(set));
  EXPECT_EQ(Log().voiceReleases, Log().voiceLoads);
  EXPECT_EQ(Log().effectReleases, Log().effectLoads);
  ResetActorSystem();
  milestone::Use afterReset = milestone::MeasureUse(device);
  EXPECT_GE(afterReset.workTag41 - baseline.workTag41, kActorCommandWords * 4);
  EXPECT_LE(afterReset.workTag41 - baseline.workTag41, kActorCommandWords * 4 + 64);
  afterReset.workTag41 = baseline.workTag41;
  EXPECT_EQ(afterReset, baseline);
  DestroyActorSystem();
  EXPECT_EQ(GetProgramHeap().slot.allocator->GetUsedSizeByTag(ALLOC_KIND_GAME_WORK), baseline.workTag41);
}

TEST_F(CharaRscMilestoneTest, ASceneLoadedOnTheCallingThreadReleasesToTheBaseline) {
  milestone::Use baseline;
  CharaRscLoaderOps ops;
  ops.runRequests = &RunCharaRscRequests;
  SetUpScene(&baseline, ops);
  milestone::RequestScene(loader_);
  for (int32_t pass : {0, 1}) {
    loader_->pass = pass;
    EXPECT_TRUE(LoadAllCharaRscNow(loader_));
  }
  EXPECT_TRUE(milestone::SceneReady(loader_));
  EXPECT_EQ(Log().voiceLoads, 1);
  EXPECT_EQ(Log().effectLoads, 1);
  ExpectReleasedToTheBaseline(loader_, set_, baseline, device_);
}

// The program's loader: its chooser picks the officer, his horse and the
// soldier, its job loads them on reader 0 while the scene's frames run:
// side 0 first, as the loader starts, then side 1, where the scene's
// set-up leaves the loader once its own pass-0 loads are done.
TEST_F(CharaRscMilestoneTest, ASceneLoadedThroughReaderZeroReleasesToTheBaseline) {
  milestone::Use baseline;
  SetUpScene(&baseline, GetCharaRscChooserOps());
  milestone::RequestScene(loader_);
  ASSERT_EQ(loader_->pass, 0);
  ASSERT_TRUE(milestone::StepFramesUntil(loader_, &milestone::SideReady<0>, 3000, 100));
  EXPECT_FALSE(milestone::SceneReady(loader_));
  // The pass completes (the walk has ended) before the side changes.
  ASSERT_TRUE(milestone::StepFramesUntil(loader_, &milestone::LoaderWaiting, 3000, 100));
  loader_->pass = 1;
  ASSERT_TRUE(milestone::StepFramesUntil(loader_, &milestone::SceneReady, 3000, 100));
  EXPECT_EQ(Log().voiceLoads, 1);
  EXPECT_EQ(Log().effectLoads, 1);
  // The pass completes (state 0 again) before the scene is released.
  ASSERT_TRUE(milestone::StepFramesUntil(loader_, &milestone::LoaderWaiting, 3000, 100));
  ExpectReleasedToTheBaseline(loader_, set_, baseline, device_);
}

// The scene's own set-up: the slot set-up, the residents and side 0 of
// every group loaded at once, the lists' pending bits set; side 1 then
// comes through reader 0. The tear-down gives the residents back too.
TEST_F(CharaRscMilestoneTest, TheScenesSetUpLoadsItsResidentsAndSideZeroAndReaderZeroTheRest) {
  milestone::Use baseline;
  SetUpScene(&baseline, GetCharaRscChooserOps());
  milestone::RequestScene(loader_);
  LoadSceneCharaRscNow();
  EXPECT_TRUE(milestone::SideReady<0>(loader_));
  EXPECT_EQ(loader_->pass, 1);
  EXPECT_NE(set_->motions.listFlags & kRscListPending, 0u);
  // Motion 415 is a resident, and the last of the officer's motions, whose
  // set lies on side 1.
  const CharaRscMotionReadInfo* resident = FindMotionReadInfo(&loader_->readInfos, kOfficerSlot5Motion);
  ASSERT_NE(resident, nullptr);
  EXPECT_EQ(resident->refCount, 1);
  ASSERT_TRUE(milestone::StepFramesUntil(loader_, &milestone::SceneReady, 3000, 100));
  EXPECT_EQ(resident->refCount, 2);
  ASSERT_TRUE(milestone::StepFramesUntil(loader_, &milestone::LoaderWaiting, 3000, 100));
  ExpectReleasedToTheBaseline(loader_, set_, baseline, device_);
}

}  // namespace
