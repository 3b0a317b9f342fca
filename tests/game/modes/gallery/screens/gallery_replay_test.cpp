// The gallery's event and ending requests handed to the demo run functions:
// what each frame is asked to play and what the mode is answered.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/app/mode_services.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/game_progress_data.h"
#include "game/event/scene/demo_event_frame.h"
#include "game/modes/gallery/screens/gallery_request.h"
#include "game/modes/gallery/screens/gallery_screens.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scoped_services.h"

namespace {

// Plays gallery event and ending requests through a scripted host, then checks which demos ran and
// what the replay answered. The host reads the battle request and a progress flag at the moment it
// is called, notes them in g_played and returns the next scripted result. Both lists are globals
// shared with that plain function, so they are cleared before a new run is counted. The last test
// goes through the installed mode services with no request block.
struct Played {
  int32_t demo;
  int16_t firstOfficer;
  bool replay;
};

std::vector<Played> g_played;
std::vector<int32_t> g_results;

int32_t ScriptedHost(CDemoEventFrame*, uint32_t) {
  const BattleRequest* request = GetBattleRequest();
  const bool replay = TestProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_128, 1);
  g_played.push_back({request->influenceIndex, request->entryOfficers[0], replay});
  const size_t n = g_played.size() - 1;
  // The nth call takes the nth scripted result, and calls past the end of the list count as ended.
  // An empty list therefore lets every scene finish.
  return n < g_results.size() ? g_results[n] : kDemoFrameEnded;
}

class GalleryReplayTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBytes = 8u << 20;
  void SetUp() override {
    // The arena is static, so one buffer serves all the tests, and Init sets the heap up on it
    // anew each time. This comes first because the world is told to use the caller's heap.
    alignas(16) static uint8_t arena[kBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kBytes));
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    ASSERT_TRUE(AllocateGameProgressData());
    request_ = CreateGalleryRequest();
    ASSERT_NE(request_, nullptr);
    ClearGalleryRequest(request_);
    // Clearing a request leaves its casts alone, so they are filled here with an id inside the
    // officer range.
    for (auto& cast : request_->casts) {
      for (int32_t& id : cast) id = 5;
    }
    g_played.clear();
    g_results.clear();
  }
  void TearDown() override {
    ReleaseGalleryRequest();
    ReleaseGameProgressData();
    world_.reset();
  }

  std::unique_ptr<FrameWorld> world_;
  GalleryRequest* request_ = nullptr;
};

TEST_F(GalleryReplayTest, AnEventPlaysTheFirstSceneWithItsCastAndAnswersByTheFramesResult) {
  request_->sceneIds[0] = 21;
  // A second scene is set to show that an event ignores it: just one play is recorded.
  request_->sceneIds[1] = 22;
  request_->casts[0][0] = 2103;  // no officer: played as officer 0
  request_->sceneFlag = 1;
  struct Case {
    int32_t result;
    bool answer;
  };
  // Only a result of 1 is answered with true; 2, 4 and 5 all give false.
  for (const Case c : {Case{1, true}, Case{4, false}, Case{5, false}, Case{2, false}}) {
    g_played.clear();
    g_results = {c.result};
    EXPECT_EQ(PlayGalleryEvent(request_, &ScriptedHost), c.answer) << c.result;
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].demo, 21);
    EXPECT_EQ(g_played[0].firstOfficer, 0);
    EXPECT_TRUE(g_played[0].replay) << "the scene flag is the replay option";
  }
  // An event id outside the demos plays nothing.
  g_played.clear();
  request_->sceneIds[0] = -1;
  EXPECT_FALSE(PlayGalleryEvent(request_, &ScriptedHost));
  EXPECT_TRUE(g_played.empty());
  EXPECT_FALSE(PlayGalleryEvent(nullptr, &ScriptedHost));
}

TEST_F(GalleryReplayTest, AnEndingPlaysItsScenesInOrderWithTheirCastsAsTheyAre) {
  // The -1 in the middle is skipped and does not end the list, so five slots give four plays. Each
  // cast stays with its slot: demo 17 in slot 4 plays with officer 104.
  const int32_t ids[kGalleryRequestScenes] = {16, 3, -1, 9, 17};
  for (int32_t i = 0; i < kGalleryRequestScenes; ++i) {
    request_->sceneIds[i] = ids[i];
    request_->casts[i][0] = 100 + i;
  }
  request_->casts[3][0] = -7;  // kept as it is, so the run makes it -1
  request_->sceneFlag = 0;
  EXPECT_TRUE(PlayGalleryEnding(request_, &ScriptedHost));
  ASSERT_EQ(g_played.size(), 4u);
  const int32_t demos[] = {16, 3, 9, 17};
  const int16_t officers[] = {100, 101, -1, 104};
  for (size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(g_played[n].demo, demos[n]);
    EXPECT_EQ(g_played[n].firstOfficer, officers[n]);
    EXPECT_FALSE(g_played[n].replay);
  }
  g_played.clear();
  // The first scene's 1 lets the run go on and the second one's 4 stops it, so demos 9 and 17 are
  // not played.
  g_results = {1, 4};
  EXPECT_FALSE(PlayGalleryEnding(request_, &ScriptedHost));
  EXPECT_EQ(g_played.size(), 2u);
}

TEST_F(GalleryReplayTest, TheGalleryInstallsBothReplaysAndEndsTheModeWithoutARequest) {
  ScopedServices<&GetModeServices, &InstallModeServices> services;
  InstallGalleryScreens();
  const ModeServices defaults;
  EXPECT_NE(GetModeServices().runGalleryEventReplay, defaults.runGalleryEventReplay);
  EXPECT_NE(GetModeServices().runGalleryEventList, defaults.runGalleryEventList);
  ReleaseGalleryRequest();
  request_ = nullptr;
  EXPECT_FALSE(GetModeServices().runGalleryEventReplay());
  EXPECT_FALSE(GetModeServices().runGalleryEventList());
}

}  // namespace
