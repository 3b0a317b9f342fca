/*
 * Checks the accessors that read a demo scene, its current entry and its event table. The fixture
 * points the global scene and the requested demo id at one scene with one entry, and puts the old
 * values back afterwards. Some accessors find the scene through that global, while others take it
 * as an argument, and the expectations show where the scene's state and the requested id matter to
 * the answer.
 */
#include "game/event/demo/demo_accessors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_event_table.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_track_records.h"

namespace {

// An event scene in state 6 whose current entry is demo 5.
class DemoAccessors : public ::testing::Test {
 protected:
  // The old globals are saved before they are overwritten. The entry's demo id and the requested
  // id are both 5, because the current-entry accessors fall back to neutral values when the two
  // differ.
  void SetUp() override {
    savedScene_ = gDemoEventScene;
    savedDemoId_ = DemoRequestedDemoId;
    scene_->entries = &entry_;
    scene_->currentEntry = 0;
    scene_->entryDemoIds[0] = 5;
    scene_->state = kDemoScenePlaying;
    scene_->eventTable = table_.get();
    scene_->playStep = 2.0f;
    gDemoEventScene = scene_.get();
    DemoRequestedDemoId = 5;
  }
  // The fixture owns the scene, so a global left pointing at it would dangle once the test ends.
  void TearDown() override {
    gDemoEventScene = savedScene_;
    DemoRequestedDemoId = savedDemoId_;
  }

  std::unique_ptr<DemoEventScene> scene_ = std::make_unique<DemoEventScene>();
  std::unique_ptr<DemoEventTable> table_ = std::make_unique<DemoEventTable>();
  DemoSceneEntry entry_;
  DemoEventScene* savedScene_ = nullptr;
  int32_t savedDemoId_ = -1;
};

TEST_F(DemoAccessors, NeutralWithoutSceneOrCurrentEntry) {
  for (int32_t pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    if (pass == 0) gDemoEventScene = nullptr;
    if (pass == 1) scene_->currentEntry = -1;
    EXPECT_FALSE(IsDemoScenePreparing());
    EXPECT_EQ(GetDemoCurEntryCameraMotion(), nullptr);
    EXPECT_FLOAT_EQ(GetDemoCurEntryEndPosition(), 0.0f);
    EXPECT_EQ(GetDemoCurEntryCurveRowCount(), 0u);
    EXPECT_FLOAT_EQ(GetDemoCurEntryFadedHalfStep(), 0.0f);
    EXPECT_FALSE(IsDemoCurEntryMotionCounterSpent());
    EXPECT_EQ(GetDemoSceneRowValue3(), 0);
    EXPECT_FALSE(IsCharacterInCurrentDemoEntry(2134));
  }
  EXPECT_FLOAT_EQ(GetDemoCutSpanEnd(nullptr, 0), 0.0f);
  EXPECT_EQ(GetDemoRowValue4(nullptr, 0), 0);
}

TEST_F(DemoAccessors, CurrentEntryValuesAndThePerDemoGate) {
  int32_t motion = 0;
  entry_.cameraMotion = &motion;
  entry_.endPosition = 480.0f;
  entry_.endFade = 0.5f;
  entry_.curves.rowCount = 12;
  EXPECT_EQ(GetDemoCurEntryCameraMotion(), &motion);
  EXPECT_FLOAT_EQ(GetDemoCurEntryEndPosition(), 480.0f);
  EXPECT_EQ(GetDemoCurEntryCurveRowCount(), 12u);
  // 0.5 fits half of the fixture's play step, 2.0 / 2 = 1.0, scaled by the end fade of 0.5.
  EXPECT_FLOAT_EQ(GetDemoCurEntryFadedHalfStep(), 0.5f);
  for (int32_t id : {40, -1}) {
    DemoRequestedDemoId = id;
    EXPECT_EQ(GetDemoCurEntryCameraMotion(), nullptr);
    EXPECT_FLOAT_EQ(GetDemoCurEntryEndPosition(), 0.0f);
  }
  // The requested id is still -1 from the loop, so this answer comes from the state and does not
  // need a matching id.
  scene_->state = kDemoScenePreparing;
  EXPECT_TRUE(IsDemoScenePreparing());
}

TEST_F(DemoAccessors, MotionCounter) {
  std::vector<DemoCameraMotionTrack> tracks(1);
  entry_.cameraMotions = tracks.data();
  EXPECT_FALSE(IsDemoCurEntryMotionCounterSpent());  // a count of 0 tracks
  entry_.cameraMotionCount = 1;
  tracks[0].changeCounter = 1;
  EXPECT_FALSE(IsDemoCurEntryMotionCounterSpent());
  // A counter that has run past zero counts as spent too, not just one that stops exactly there.
  tracks[0].changeCounter = -2;
  EXPECT_TRUE(IsDemoCurEntryMotionCounterSpent());
}

TEST_F(DemoAccessors, EventTableValues) {
  // Records lie in one flat array, so 5 * kDemoRecordsPerScene is the first record of scene 5.
  table_->records[5 * kDemoRecordsPerScene].scaled[1] = 250.0f;
  // The array counts from 0 and the accessor names from 1: values[2] answers Value3 and values[3]
  // answers Value4.
  table_->rows[5].values[2] = 1;
  table_->rows[5].values[3] = 7;
  table_->rows[26].values[3] = 9;
  EXPECT_FLOAT_EQ(GetDemoCutSpanEnd(scene_.get(), 5), 250.0f);
  EXPECT_FLOAT_EQ(GetDemoCutSpanEnd(scene_.get(), 27), 0.0f);
  EXPECT_EQ(GetDemoRowValue4(scene_.get(), 5), 7);
  EXPECT_EQ(GetDemoRowValue4(scene_.get(), 26), 9);
  EXPECT_EQ(GetDemoRowValue4(scene_.get(), 27), 0);
  EXPECT_EQ(GetDemoRowValue4(scene_.get(), -1), 0);
  EXPECT_EQ(GetDemoSceneRowValue3(), 1);
  EXPECT_EQ(GetDemoSceneRowValue4(5), 7);
  scene_->state = kDemoSceneStateNone;
  EXPECT_EQ(GetDemoSceneRowValue4(5), 0);
  EXPECT_EQ(GetDemoRowValue4(scene_.get(), 5), 7);  // the given scene is read as it is
}

TEST_F(DemoAccessors, CharacterInTheCurrentEntry) {
  std::vector<DemoActorTrack> actors(3);
  actors[0].head.characterRow = 2136;
  actors[0].head.unitBinding = -1;
  actors[1].head.characterRow = 700;
  actors[1].head.unitBinding = 3;
  actors[2].head.characterRow = 800;
  actors[2].head.unitBinding = 4;
  entry_.actors = actors.data();
  entry_.actorCount = 3;
  EXPECT_TRUE(IsCharacterInCurrentDemoEntry(2136));
  EXPECT_TRUE(IsCharacterInCurrentDemoEntry(700));
  EXPECT_FALSE(IsCharacterInCurrentDemoEntry(800));
  EXPECT_FALSE(IsCharacterInCurrentDemoEntry(900));
  // The first track with the row decides.
  actors[2].head.characterRow = 700;
  // Tracks 1 and 2 now share row 700. Binding 4 on the earlier one refuses, as it did for row 800,
  // and the later track is not consulted.
  actors[1].head.unitBinding = 4;
  actors[2].head.unitBinding = 0;
  EXPECT_FALSE(IsCharacterInCurrentDemoEntry(700));
  DemoRequestedDemoId = 40;
  EXPECT_FALSE(IsCharacterInCurrentDemoEntry(2136));
}

}  // namespace
