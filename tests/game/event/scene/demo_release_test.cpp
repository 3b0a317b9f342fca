// The release of a demo's resources: everything the load took goes back,
// a second release and a release without a load do nothing, a scene that
// was not set up keeps its lists; and the fade's 2D alphas.

#include "game/event/scene/demo_release.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/data/state/battle_request.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/realm/realm_event_loader.h"
#include "game/event/scene/demo_loading.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/event/scene/demo_scene_fixture.h"

namespace {

// Loads a demo scene or a realm event, releases it and checks that the pointers are cleared and
// the heap has as many free bytes as before. The release tests compare GetFreeBytes around a load,
// so a block that was kept shows up as a number. They also cover partial setups: a scene marked as
// not set up, a load that stopped early and a system without objects. The last two tests need no
// scene; they check the alphas of the fade and the order in which its two sprites are queued.
class DemoReleaseTest : public DemoSceneFixture {
 protected:
  // Returns void because ASSERT_TRUE leaves the function with a plain return. The number 2 ties
  // the parts together: the height cues, the demo file and the influence index all use it.
  void LoadScene() {
    cues_.heights[2].push_back({10, 40, 0, 1});
    Start({{2, datawriters::BuildDemoSceneFile(LitScene(90.0f))}});
    GetBattleRequest()->influenceIndex = 2;
    ASSERT_TRUE(LoadDemoScenes());
  }
};

TEST_F(DemoReleaseTest, ReleasingTwiceGivesEverythingBackOnce) {
  const uint32_t before = Heap().GetFreeBytes();
  LoadScene();
  ASSERT_NE(scene_->correction->cues.height[2].rows, nullptr);
  ASSERT_LT(Heap().GetFreeBytes(), before);

  // The second pass finds the pointers already null. The free bytes must stay equal to the
  // starting value, as a second return of the same blocks would upset the count.
  for (int32_t pass = 0; pass < 2; ++pass) {
    DemoSystem::Release();
    EXPECT_EQ(scene_->state, -1) << pass;
    EXPECT_EQ(scene_->setUp, 0);
    EXPECT_EQ(scene_->lock, nullptr);
    EXPECT_EQ(scene_->entries, nullptr);
    EXPECT_EQ(scene_->allocator, nullptr);
    EXPECT_EQ(scene_->correction->cues.height[2].rows, nullptr);
    EXPECT_EQ(gDemoResourceRegistry, nullptr);
    EXPECT_EQ(actors_->block, nullptr);
    EXPECT_EQ(props_->block, nullptr);
    EXPECT_EQ(work_->block, nullptr);
    EXPECT_EQ(holder_.block, nullptr);
    EXPECT_EQ(Heap().GetFreeBytes(), before) << pass;
  }

  // The next load builds it all again.
  ASSERT_TRUE(LoadDemoScenes());
  EXPECT_EQ(scene_->state, 2);
}

TEST_F(DemoReleaseTest, ALoadOverAnUnreleasedDemoReleasesItFirst) {
  const uint32_t before = Heap().GetFreeBytes();
  LoadScene();
  // Free bytes after a single load. If the next load kept the first one's blocks, the figure would
  // fall further instead of coming out the same.
  const uint32_t once = Heap().GetFreeBytes();
  ASSERT_TRUE(LoadDemoScenes());
  EXPECT_EQ(Heap().GetFreeBytes(), once);
  DemoSystem::Release();
  EXPECT_EQ(Heap().GetFreeBytes(), before);
}

TEST_F(DemoReleaseTest, ReleasingWithNothingSetUpDoesNothing) {
  DemoSystem::Release();  // the objects exist, nothing was loaded
  EXPECT_EQ(scene_->state, -1);
  gDemoHeap = nullptr;
  gDemoEventScene = nullptr;
  gDemoRequest = nullptr;
  DemoSystem::Release();  // no objects at all
  DemoSystem::Draw2D();
}

TEST_F(DemoReleaseTest, AnUnsetSceneKeepsItsCueListsAndRegistry) {
  LoadScene();
  // Clearing setUp alone splits the release in two: the lock still goes, while the cue rows, the
  // registry and state 2 stay.
  scene_->setUp = 0;
  ReleaseDemoEventScene(scene_.get());
  EXPECT_EQ(scene_->lock, nullptr);
  EXPECT_NE(scene_->correction->cues.height[2].rows, nullptr);
  EXPECT_NE(gDemoResourceRegistry, nullptr);
  EXPECT_EQ(scene_->state, 2);
  scene_->setUp = 1;  // so the fixture's release takes them
}

TEST_F(DemoReleaseTest, TheRealmEventRequestGivesBackItsArenaSlotsAndTable) {
  Start({});
  auto request = std::make_unique<DemoRequest>();
  gDemoRequest = request.get();
  SetFlags(0x1000);
  // Measured after the request was created, so the comparison at the end covers just what the load
  // took.
  const uint32_t before = Heap().GetFreeBytes();
  // Without the choice file the load stops, but the request is set up.
  EXPECT_FALSE(LoadDemoScenes());
  ASSERT_NE(request->arena, nullptr);
  ASSERT_NE(request->slots[0], nullptr);
  ASSERT_NE(request->table, nullptr);
  EXPECT_NE(actors_->block, nullptr);
  EXPECT_EQ(props_->block, nullptr) << "the realm event takes only the actor table's arena";

  DemoSystem::Release();
  EXPECT_EQ(request->arena, nullptr);
  // The first and the last checked slot, 0 and 49, stand for the whole row of slots being cleared.
  EXPECT_EQ(request->slots[0], nullptr);
  EXPECT_EQ(request->slots[49], nullptr);
  EXPECT_EQ(request->table, nullptr);
  EXPECT_EQ(request->current, nullptr);
  EXPECT_FALSE(request->heap.IsSetUp());
  EXPECT_EQ(Heap().GetFreeBytes(), before);
  DemoSystem::Release();
  // The request is a local, so the global must let go of it before the test returns.
  gDemoRequest = nullptr;
}

TEST(DemoFadeDrawTest, TheAlphasFollowTheFadeAndTheTimer) {
  struct Case {
    int32_t direction;
    int32_t frameCount;
    uint32_t framesLeft;
    int32_t timerState;
    uint32_t timerCount, timerTarget;
    uint8_t black, veil;
  };
  // Black is 255 * 4 / 10 = 102 while fading in and 255 - 102 = 153 while fading out. The veil
  // peaks at 128: 5 of 10 gives 64 whether it rises (timer state 1) or falls (state 2). A count of
  // 30 past the target 10 ends at 0, and a zero frame count or target gives the full value instead
  // of dividing by it.
  const Case cases[] = {
      {kDemoFadeOut, 10, 4, 1, 5, 10, 255 - 102, 64},
      {kDemoFadeIn, 10, 4, 2, 5, 10, 102, 64},
      {kDemoFadeOut, 10, 0, 2, 30, 10, 255, 0},  // ended: black
      {kDemoFadeIn, 0, 9, 1, 3, 0, 255, 128},    // no frames, no target
  };
  for (const Case& c : cases) {
    DemoFade fade;
    fade.shown = 1;
    fade.direction = c.direction;
    fade.frameCount = c.frameCount;
    fade.framesLeft = c.framesLeft;
    fade.timerState = c.timerState;
    fade.timerCount = c.timerCount;
    fade.timerTarget = c.timerTarget;
    DrawDemoFade(&fade);
    EXPECT_EQ(fade.sprites[0].colour.a, c.black) << c.framesLeft;
    EXPECT_EQ(fade.sprites[1].colour.a, c.veil) << c.timerCount;
  }
}

TEST(DemoFadeDrawTest, TheVeilIsQueuedBeforeTheBlackOnLayerFive) {
  ASSERT_TRUE(Create2DDrawList());
  DrawList* list = GetDrawList();
  DemoFade fade;
  DrawDemoFade(&fade);  // neither shown nor timed
  EXPECT_EQ(list->count, 0);

  fade.shown = 1;
  fade.timerState = 1;
  fade.timerTarget = 10;
  DrawDemoFade(&fade);
  ASSERT_EQ(list->count, 2);
  // The queue order is the reverse of the sprite array: the veil is sprites[1] and goes in first.
  EXPECT_EQ(list->entries[0].first, &fade.sprites[1]);
  EXPECT_EQ(list->entries[1].first, &fade.sprites[0]);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(list->entries[i].layer, kDemoFadeLayer);
    EXPECT_TRUE(list->entries[i].prims);
  }
  // Drawing must not leave a layer override behind, or it would apply to whatever is queued next.
  EXPECT_EQ(Get2DLayerOverride(), kDrawLayerAll);
  DestroyDrawList();
}

}  // namespace
