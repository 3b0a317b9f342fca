// The demo correction: height scales combined into a correction, the
// height cues of a demo, the link cues and the link pairs, on a real actor
// manager with the actors' link operations recorded.

#include "game/event/demo/demo_correction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/actor/core/actor_factory.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/event/demo/demo_entry_play.h"
#include "game/event/demo/demo_event_table.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_services.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// Records the actors' link operations through the demo services it
// installs for its life, and answers one actor's model scale.
class RecordingLinks {
 public:
  RecordingLinks() : previous_(current_) {
    current_ = this;
    services_->linkActor = [](int32_t actor, int32_t target) { current_->Log("link", actor, target); };
    services_->resetActorLink = [](int32_t actor) { current_->Log("reset", actor, -1); };
    services_->releaseActorLink = [](int32_t actor) { current_->Log("release", actor, -1); };
    services_->linkActorPair = [](int32_t actor, int32_t partner) { current_->Log("pair", actor, partner); };
    services_->actorModelScale = [](int32_t actor, float* scale) {
      if (actor != current_->scaledActor) return false;
      *scale = current_->modelScale;
      return true;
    };
  }
  ~RecordingLinks() { current_ = previous_; }
  RecordingLinks(const RecordingLinks&) = delete;
  RecordingLinks& operator=(const RecordingLinks&) = delete;

  void Log(const char* what, int32_t a, int32_t b) {
    calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
  }
  std::vector<std::string> calls;
  int32_t scaledActor = -1;
  float modelScale = 1.0f;

 private:
  static inline RecordingLinks* current_ = nullptr;
  RecordingLinks* previous_;
  ScopedServices<&GetDemoServices, &InstallDemoServices> services_;
};

TEST(DemoCorrectionScales, TwoSlotsMeetInTheMiddleWidenedWhenTheyLieApart) {
  struct Case {
    bool hasA;
    float a;
    bool hasB;
    float b;
    float combined;
  } const cases[] = {
      {true, 1.2f, true, 0.9f, 1.155f}, {true, 1.2f, true, 1.1f, 1.15f}, {false, 1.0f, true, 0.8f, 0.8f},
      {true, 1.3f, false, 1.0f, 1.3f},  {false, 1.0f, false, 1.0f, 1.0f}, {true, 1.0f, true, 0.8f, 0.9f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(CombineDemoHeightScales(c.hasA, c.a, c.hasB, c.b), c.combined) << c.a << " " << c.b;
  }
}

TEST(DemoCorrectionObject, StartsWithEmptyListsAndNoCorrection) {
  CDemoCorrection correction;
  EXPECT_EQ(correction.cues.height[39].count, -1);
  EXPECT_EQ(correction.cues.link[0][4].head, -1);
  EXPECT_EQ(correction.cues.linkPairs[7].rows, nullptr);
  EXPECT_EQ(correction.cues.allocator, nullptr);
  EXPECT_EQ(correction.correction, 0.0f);
  RecordingLinks links;
  correction.correction = 5.0f;
  UpdateDemoCorrection(&correction, 3, 0.0f, 1.0f);  // no scene: no cue, no correction
  EXPECT_EQ(correction.correction, 0.0f);
  UpdateDemoCorrection(&correction, 40, 0.0f, 1.0f);
  UpdateDemoCorrection(nullptr, 3, 0.0f, 1.0f);
  EXPECT_TRUE(links.calls.empty());
}

// A playing scene of one entry: actor tracks of slots 0 (a created
// officer, shown), 1 and 2; the pair-flag track 5.
class DemoCorrectionTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    ResetPool2IndexRing(manager_);
    for (int32_t i = 0; i < 3; ++i) {
      tracks_[i].slot = i;
      tracks_[i].head.shown = 1;
    }
    tracks_[3].pairFlag = 5;
    entry_.actors = tracks_;
    entry_.actorCount = 4;
    motion_.keys = motionKeys_;
    motion_.keyCount = 3;
    entry_.cameraMotions = &motion_;
    entry_.cameraMotionCount = 1;
    scene_.entries = &entry_;
    scene_.currentEntry = 0;
    scene_.state = 6;
    scene_.castOfficers[0] = 900;
    gDemoEventScene = &scene_;
    DemoRequestedDemoId = 3;
    // Tracks take actor indices 300.. in this order.
    ASSERT_EQ(FindDemoActorIndexByKeyA(&entry_, 0), 300);
    ASSERT_EQ(FindDemoActorIndexByKeyA(&entry_, 1), 301);
    ASSERT_EQ(FindDemoActorIndexByKeyA(&entry_, 2), 302);
    ASSERT_EQ(FindDemoActorIndexByKeyB(&entry_, 5), 303);
  }
  void TearDown() override {
    gDemoEventScene = nullptr;
    DemoRequestedDemoId = -1;
    ActorCoreTest::TearDown();
  }

  DemoActorTrack tracks_[4];
  DemoCameraMotionKey motionKeys_[3] = {{0.0f, 10.0f, -1, 0, 0}, {10.0f, 20.0f, -1, 0, 0}, {20.0f, 30.0f, -1, 0, 0}};
  DemoCameraMotionTrack motion_;
  DemoSceneEntry entry_;
  DemoEventScene scene_;
  CDemoCorrection correction_;
  RecordingLinks links_;
};

TEST_F(DemoCorrectionTest, TheFirstMatchingHeightCueSetsTheCorrection) {
  links_.scaledActor = 300;
  links_.modelScale = 1.2f;
  DemoCueRow rows[] = {{{50, 60, 0, -1}}, {{10, 20, 0, -1}}, {{10, 20, 1, -1}}};
  correction_.cues.height[3] = DemoCueList{0, 3, rows, 0};
  UpdateDemoCorrection(&correction_, 3, 20.0f, 1.0f);  // the end frame still counts
  EXPECT_NEAR(correction_.correction, 170.56f * 0.2f, 1e-3f);
  UpdateDemoCorrection(&correction_, 3, 30.0f, 1.0f);
  EXPECT_EQ(correction_.correction, 0.0f);
  // A cue wholly inside the step matches too.
  UpdateDemoCorrection(&correction_, 3, 49.0f, 12.0f);
  EXPECT_NEAR(correction_.correction, 170.56f * 0.2f, 1e-3f);
  // A hidden slot actor keeps the standard body.
  tracks_[0].head.shown = 0;
  UpdateDemoCorrection(&correction_, 3, 15.0f, 1.0f);
  EXPECT_EQ(correction_.correction, 0.0f);
}

// The scene's own correction, for the requested demo; nothing without the
// scene or its correction.
TEST_F(DemoCorrectionTest, TheScenesCorrectionStepsForTheRequestedDemo) {
  links_.scaledActor = 300;
  links_.modelScale = 1.2f;
  DemoCueRow rows[] = {{{10, 20, 0, -1}}};
  correction_.cues.height[3] = DemoCueList{0, 1, rows, 0};
  UpdateCurrentDemoCorrection(15.0f, 1.0f);  // the scene has no correction yet
  EXPECT_EQ(correction_.correction, 0.0f);
  scene_.correction = &correction_;
  DemoRequestedDemoId = 4;
  UpdateCurrentDemoCorrection(15.0f, 1.0f);
  EXPECT_EQ(correction_.correction, 0.0f) << "demo 4 has no cue";
  DemoRequestedDemoId = 3;
  UpdateCurrentDemoCorrection(15.0f, 1.0f);
  EXPECT_NEAR(correction_.correction, 170.56f * 0.2f, 1e-3f);
  gDemoEventScene = nullptr;
  UpdateCurrentDemoCorrection(30.0f, 1.0f);
  EXPECT_NEAR(correction_.correction, 170.56f * 0.2f, 1e-3f);
}

TEST_F(DemoCorrectionTest, DemoTwentyOnesFourthCueNeverLowers) {
  links_.scaledActor = 300;
  links_.modelScale = 0.9f;
  DemoCueRow rows[] = {{{0, 5, 0, -1}}, {{6, 7, 0, -1}}, {{8, 9, 0, -1}}, {{10, 20, 0, -1}}};
  correction_.cues.height[21] = DemoCueList{0, 4, rows, 0};
  UpdateDemoCorrection(&correction_, 21, 2.0f, 1.0f);
  EXPECT_LT(correction_.correction, 0.0f);
  UpdateDemoCorrection(&correction_, 21, 15.0f, 1.0f);
  EXPECT_EQ(correction_.correction, 0.0f);
}

TEST_F(DemoCorrectionTest, LinkCuesLinkAtTheStartAndResetAtTheEnd) {
  // Slot 1 rides on the actor of slot 2 from frame 10 to 20; in another
  // list a cue whose key names no demo actor links nothing, though its end
  // still resets its slot's actor.
  DemoCueRow rows[] = {{{10, 20, 1, 2}}};
  DemoCueRow strayRows[] = {{{10, 30, 2, 7}}};
  correction_.cues.link[3][1] = DemoCueList{0, 1, rows, 0};
  correction_.cues.link[3][2] = DemoCueList{0, 1, strayRows, 0};
  for (float t : {10.0f, 15.0f, 20.0f, 30.0f}) UpdateDemoCorrection(&correction_, 3, t, 1.0f);
  EXPECT_EQ(links_.calls, (std::vector<std::string>{"link 301 302", "reset 301 -1", "reset 302 -1"}));
}

TEST_F(DemoCorrectionTest, ALinkCueServesOnlyTheListOfItsSlotsModel) {
  ASSERT_TRUE(InitGameState());
  // Slot 1's officer plays character 70, model 12, whose variant picks
  // list 3: its cue in list 1 is skipped, the one in list 3 links.
  scene_.castOfficers[1] = 10;
  SetRootOfficerCharacter(10, 70);
  GetCharacterRecord(GetCharacterTable(), 70)->model = 12;
  DemoEventTable table;
  table.variants[12] = 3;
  scene_.eventTable = &table;
  DemoCueRow wrongList[] = {{{10, 20, 1, 2}}};
  DemoCueRow ownList[] = {{{11, 20, 1, 0}}};
  correction_.cues.link[3][1] = DemoCueList{0, 1, wrongList, 0};
  correction_.cues.link[3][3] = DemoCueList{0, 1, ownList, 0};
  UpdateDemoCorrection(&correction_, 3, 10.0f, 2.0f);
  ReleaseGameState();
  EXPECT_EQ(links_.calls, (std::vector<std::string>{"link 301 300"}));
}

TEST_F(DemoCorrectionTest, LinkPairsApplyAtTheirCameraKey) {
  const uint16_t none = 0xFFFF;
  DemoCueWords rows[] = {{{1, 0, 5, none, 5, 0, 0, 0}}, {{2, 1, 5, 1, 5, 0, 0, 0}}};
  correction_.cues.linkPairs[3] = DemoCueWordList{0, 2, rows, 0};
  entry_.currentPosition = 12.0f;  // the second camera key: index 1
  UpdateDemoCorrection(&correction_, 3, 12.0f, 1.0f);
  EXPECT_EQ(links_.calls, (std::vector<std::string>{"pair 303 300", "release 303 -1"}));
  links_.calls.clear();
  scene_.state = 7;  // no camera key outside the playing state
  UpdateDemoCorrection(&correction_, 3, 12.0f, 1.0f);
  EXPECT_TRUE(links_.calls.empty());
}

}  // namespace
