// The entry playback step and the tracks it evaluates.

#include "engine/core/math/math_constants.h"
#include "game/event/demo/demo_entry_play.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_tracks.h"
#include "tests/game/event/demo/demo_entry_fixture.h"
#include "tests/game/event/demo/fake_demo_entry_host.h"

namespace {

using datawriters::DemoFloatKeySpec;
using datawriters::DemoSceneSpec;

// All words are 0xFFFF, so the tests that use these keys depend on their timing and motion id
// alone.
datawriters::DemoObjectKeySpec ObjectKey(float start, float length, int32_t motionId) {
  datawriters::DemoObjectKeySpec key;
  key.start = start;
  key.length = length;
  key.motionId = motionId;
  key.words.fill(0xFFFF);
  return key;
}

class DemoEntryPlayTest : public ::testing::Test {
 protected:
  // With no demo requested, the rules for single demos stay out of a test unless it asks for one.
  void SetUp() override { DemoRequestedDemoId = -1; }
  // These globals outlive the fixture, and gDemoEventScene may point at its scene_ member, so it
  // must be cleared before the fixture is destroyed.
  void TearDown() override {
    DemoRequestedDemoId = -1;
    gDemoEventScene = nullptr;
    DemoResourcesWanted.store(0);
  }
  // The end position equals the length, so the entry counts as uncut. Tests that want a cut entry
  // lower endPosition afterwards.
  void Load(DemoSceneSpec spec, float length = 200.0f) {
    spec.header.length = length;
    ASSERT_TRUE(holder_.Read(spec));
    entry().endPosition = length;
  }
  // Makes the entry the current one of a scene playing `demoId`.
  void PlayAsDemo(int32_t demoId) {
    // The scene only points at the holder's entry, so the two stay one object and later changes
    // through entry() are seen by the scene.
    scene_.entries = &holder_.entry;
    scene_.currentEntry = 0;
    scene_.entryDemoIds[0] = demoId;
    host_.AttachTables(&scene_);
    gDemoEventScene = &scene_;
    DemoRequestedDemoId = demoId;
  }
  DemoSceneEntry& entry() { return holder_.entry; }

  DemoEntryHolder holder_;
  DemoEventScene scene_;
  FakeDemoEntryHost host_;
};

TEST_F(DemoEntryPlayTest, TheEntryPlaysUntilItsEndPositionLessOneStep) {
  Load({}, 100.0f);
  struct Case {
    float end;
    float t;
    float s;
    bool plays;
  };
  // The entry plays while t is below the end less one step: 98.5 is below 99 and plays, 99 does
  // not. A step longer than the whole entry still plays frame 0, and a negative position never
  // plays.
  for (const Case& c : {Case{100.0f, 98.5f, 1.0f, true}, Case{100.0f, 99.0f, 1.0f, false},
                        Case{1.0f, 0.0f, 2.0f, true}, Case{100.0f, -1.0f, 1.0f, false}}) {
    entry().endPosition = c.end;
    EXPECT_EQ(PlayDemoEntry(&entry(), c.t, c.s, &host_), c.plays) << "end " << c.end << " t " << c.t;
  }
  // Only an entry cut short gives the camera back when it ends.
  EXPECT_FALSE(host_.Called("view 0"));
  // The end at 50 now lies before the length of 100, so the entry is cut short; 49.5 is past 50 -
  // 1 and ends it.
  entry().endPosition = 50.0f;
  EXPECT_FALSE(PlayDemoEntry(&entry(), 49.5f, 1.0f, &host_));
  EXPECT_TRUE(host_.Called("view 0"));
}

TEST_F(DemoEntryPlayTest, AnEntryCutShortFadesOverItsLastSixtyFrames) {
  Load({}, 200.0f);
  entry().endPosition = 100.0f;
  // At 70 there are 30 frames left before the end at 100, and 30 / 60 gives 0.5.
  PlayDemoEntry(&entry(), 70.0f, 1.0f, &host_);
  EXPECT_FLOAT_EQ(entry().endFade, 0.5f);
}

TEST_F(DemoEntryPlayTest, WhileTheSkipQuestionIsOpenOnlyCameraAndLightingRun) {
  DemoSceneSpec spec;
  spec.effects.resize(1);
  spec.effects[0].keys = {DemoFloatKeySpec{10.0f, 20.0f}};
  Load(spec);
  host_.skipOpen = true;
  ASSERT_GT(entry().lightingCount, 0u);
  // An odd value planted here shows whether the lighting track ran, since it makes no host call
  // that could be checked.
  entry().lighting[0].tint.x = 12345.0f;  // the lighting track writes its tint every step
  EXPECT_TRUE(PlayDemoEntry(&entry(), 10.0f, 1.0f, &host_));
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_NE(entry().lighting[0].tint.x, 12345.0f);
  // The same position is played again and the effect starts now, so the step under the open
  // question did not use up the key's start.
  host_.skipOpen = false;
  PlayDemoEntry(&entry(), 10.0f, 1.0f, &host_);
  EXPECT_TRUE(host_.Called("placed effect 1964"));
}

TEST_F(DemoEntryPlayTest, HandedOverWorkAsksForTheEntrysResources) {
  Load({});
  host_.handOver = true;
  PlayDemoEntry(&entry(), 0.0f, 1.0f, &host_);
  // The request shows in two places: the shared counter, and the entry's own request that
  // TakeDemoEntryLoadRequest reports.
  EXPECT_EQ(DemoResourcesWanted.load(), 1);
  EXPECT_TRUE(TakeDemoEntryLoadRequest(&entry()));
}

TEST_F(DemoEntryPlayTest, AReplacedCameraMotionIsReleasedAfterTheNextOneIsHeld) {
  DemoSceneSpec spec;
  // Motion 5 runs from 10 to 30 and motion 6 from 30 to 50, so frame 30 is both the end of one and
  // the start of the other.
  spec.cameraMotion = {{10.0f, 20.0f, 5, 0, 0}, {30.0f, 20.0f, 6, 0xFFFF, 0}};
  spec.curves = {0.05f};  // x100 = 5, raised to 10
  Load(spec);
  DemoCameraMotionTrack& track = entry().cameraMotions[0];

  PlayDemoEntry(&entry(), 10.0f, 1.0f, &host_);
  EXPECT_TRUE(host_.Called("find A 5"));
  EXPECT_TRUE(host_.Called("view 1"));
  EXPECT_FLOAT_EQ(entry().motionValueA, 10.0f);
  EXPECT_FLOAT_EQ(entry().motionValueB, 40000.0f);
  EXPECT_EQ(entry().cameraMotion, &host_.motion);
  EXPECT_EQ(track.previousMotionId, 5);
  EXPECT_EQ(track.changeCounter, -1);

  PlayDemoEntry(&entry(), 30.0f, 1.0f, &host_);
  EXPECT_FLOAT_EQ(entry().motionValueA, 64.0f);  // an unset row
  // Motion 5 is not released in the step that switches to motion 6 but in the next one, at 31. The
  // old motion therefore stays held while the new one is being taken.
  EXPECT_TRUE(host_.releasedA.empty());
  PlayDemoEntry(&entry(), 31.0f, 1.0f, &host_);
  EXPECT_EQ(host_.releasedA, (std::vector<int32_t>{5}));
}

TEST_F(DemoEntryPlayTest, ObjectKeysFirstStartingKeyWinsAndAnEndingKeyHides) {
  DemoSceneSpec spec;
  spec.objects.resize(2);
  spec.objects[0].keys = {ObjectKey(10.0f, 5.0f, 1), ObjectKey(10.0f, 5.0f, 2)};
  // At frame 10 the first key ends while the second, from 5 to 25, is running but not starting.
  // The ending key hides the object all the same.
  spec.objects[1].keys = {ObjectKey(0.0f, 10.0f, 3), ObjectKey(5.0f, 20.0f, -1)};
  Load(spec);
  // Set by hand so that the 0 expected below can only come from the track update.
  entry().objects[1].visible = 1;

  UpdateDemoObjectTrack(&entry().objects[0], &entry().curves, 10.0f, 1.0f, &host_);
  EXPECT_EQ(entry().objects[0].currentMotionId, 1);
  EXPECT_EQ(entry().objects[0].visible, 1);
  UpdateDemoObjectTrack(&entry().objects[1], &entry().curves, 10.0f, 1.0f, &host_);
  EXPECT_EQ(entry().objects[1].visible, 0);
}

TEST_F(DemoEntryPlayTest, SecondTableObjectsVanishNearTheEndAndHeldMotionsShift) {
  DemoSceneSpec spec;
  spec.secondObjects.resize(1);
  spec.secondObjects[0].modelOrCharacter = 3;  // kept: a character code 0..69
  // The key runs to 220, past the end of the entry, so the object cannot vanish because its key
  // ended.
  spec.secondObjects[0].keys = {ObjectKey(190.0f, 30.0f, 8)};
  Load(spec, 200.0f);
  ASSERT_EQ(entry().secondObjectCount, 1u);
  DemoObjectTrack& track = entry().secondObjects[0];
  PlayDemoEntry(&entry(), 190.0f, 1.0f, &host_);
  EXPECT_EQ(track.visible, 1);
  // The motion id has already moved to the previous one by the end of the step that started it.
  EXPECT_EQ(track.previousMotionId, 8);
  EXPECT_EQ(track.changed, 1);
  // The entry itself plays until 199, so at 196.5 the object is hidden by its own rule for the
  // last frames.
  PlayDemoEntry(&entry(), 196.5f, 1.0f, &host_);
  EXPECT_EQ(track.visible, 0);
}

TEST_F(DemoEntryPlayTest, VoicesPlayOnlyInTheOrderOfTheirNumbers) {
  DemoSceneSpec spec;
  spec.voices = {{3, 0, 0, {{10.0f, 5.0f}}}, {2, 0, 0, {{20.0f, 5.0f}}}, {3, 0, 0, {{20.0f, 5.0f}}}};
  Load(spec);
  // The counter holds the number that may play next. At 10 only voice 3 starts, so it is passed
  // over. At 20 voice 2 raises the counter to 3, which lets the voice 3 listed after it play in
  // the same step and leaves 4.
  entry().voiceCounter = 2;
  PlayDemoEntry(&entry(), 10.0f, 1.0f, &host_);
  EXPECT_FALSE(host_.Called("voice 2 0.000000"));
  EXPECT_EQ(entry().voiceCounter, 2);
  PlayDemoEntry(&entry(), 20.0f, 1.0f, &host_);
  EXPECT_TRUE(host_.Called("voice 2 0.000000"));
  EXPECT_TRUE(host_.Called("voice 3 1.000000"));
  EXPECT_EQ(entry().voiceCounter, 4);
}

TEST_F(DemoEntryPlayTest, AGallerySequenceSilencesOtherDemosAndLowersTheirPostEffects) {
  DemoSceneSpec spec;
  spec.voices = {{0, 0, 0, {{10.0f, 5.0f}}}};
  Load(spec);
  // A gallery sequence: game-mode word 2, flag 0x1000.
  GameModeState* mode = GetGameModeState();
  // The game mode state is shared by the whole process, so the flags are saved here and put back
  // at the end. The checks in between are EXPECTs, which do not leave the test before that.
  const uint32_t savedFlags = mode->flagsB.load();
  mode->flagsB.store(savedFlags | 0x1000u);
  DemoRequestedDemoId = 3;
  PlayDemoEntry(&entry(), 10.0f, 1.0f, &host_);
  EXPECT_EQ(entry().voiceCounter, 0);
  EXPECT_EQ(host_.postQuality, 12);
  // Demo 16 is exempt from the gallery rule. The same frame now plays the voice, so the silenced
  // step left it unplayed, and the post effects go back to 10.
  DemoRequestedDemoId = 16;
  PlayDemoEntry(&entry(), 10.0f, 1.0f, &host_);
  EXPECT_EQ(entry().voiceCounter, 1);
  EXPECT_EQ(host_.postQuality, 10);
  mode->flagsB.store(savedFlags);
}

TEST_F(DemoEntryPlayTest, GimmicksMoveByTheirKindAndOtherKindsDoNothing) {
  DemoSceneSpec spec;
  datawriters::DemoGimmickKeySpec key;
  key.start = 0.0f;
  key.length = 50.0f;
  key.rowA = 0;
  key.rowB = 1;
  // All three share one key, with row A giving 3 and row B giving -30. Gimmick 4 takes its height
  // from row A, gimmick 5 its angle from row B.
  spec.gimmicks = {{4, 1, {key}}, {5, 0, {key}}, {6, 0, {key}}};
  spec.curves = {3.0f, -30.0f};
  Load(spec);
  for (uint32_t i = 0; i < 3; ++i) entry().gimmicks[i].enabled = 1;
  // Set after the load, so the third gimmick is enabled and has a running key but is of a kind
  // that moves neither way.
  entry().gimmicks[2].kind = 2;
  PlayDemoEntry(&entry(), 10.0f, 1.0f, &host_);
  EXPECT_TRUE(host_.Called("height 4 3.000000"));
  // A negative angle turns by 90 degrees: -30 + 90 = 60 degrees.
  EXPECT_NEAR(entry().gimmicks[1].lastAngle, 60.0f * hxgl::kDegToRad, 1e-5f);
  int32_t moves = 0;
  // A call counts when its text begins with one of the two prefixes, whatever value follows.
  for (const std::string& call : host_.calls) moves += call.rfind("angle 6", 0) == 0 || call.rfind("height 6", 0) == 0;
  EXPECT_EQ(moves, 0);
}

TEST_F(DemoEntryPlayTest, AFadeOutOnlyKeyStopsTheSecondTrackThenTheMusic) {
  DemoSceneSpec spec;
  datawriters::DemoBgmSpec bgm;
  bgm.valueA = 620;  // a second-track code
  bgm.valueB = 4;
  bgm.timeA = 0.0f;
  bgm.timeB = 30.0f;
  bgm.keys = {{0.0f, 40.0f, 0, -1.0f, 0, -1.0f}};
  spec.bgms = {bgm};
  Load(spec);
  PlayDemoEntry(&entry(), 0.0f, 1.0f, &host_);
  EXPECT_TRUE(host_.Called("second bgm 4 620.000000"));
  host_.calls.clear();
  // The key ends at 0 + 40. The comparison is of the whole list, so the second track must stop
  // before the music does.
  PlayDemoEntry(&entry(), 40.0f, 1.0f, &host_);
  EXPECT_EQ(host_.WorldCalls(), (std::vector<std::string>{"stop second bgm 500", "stop bgm 500"}));
}

TEST_F(DemoEntryPlayTest, EffectsStartAndStopByKindAndTooHighIdsNeverStart) {
  DemoSceneSpec spec;
  spec.effects.resize(3);
  spec.effects[0].keys = {{10.0f, 20.0f}};  // placed
  spec.effects[1].keys = {{10.0f, 20.0f}};
  spec.effects[1].words[3] = 0;  // looping
  // The effect id is this number plus 1964, the id the other two effects start with: 1964 + 717 =
  // 2681.
  spec.effects[2].number = 717;  // id 2681
  spec.effects[2].keys = {{10.0f, 20.0f}};
  Load(spec);
  // The placed effect is advanced by these frames right after its start, through the handle 100 it
  // was given.
  entry().effects[0].advanceFrames = 3.0f;
  PlayDemoEntry(&entry(), 10.0f, 1.0f, &host_);
  EXPECT_EQ(host_.WorldCalls(), (std::vector<std::string>{"placed effect 1964", "advance 100 3.000000", "loop effect 1964"}));
  EXPECT_EQ(entry().effects[0].state, 1);
  EXPECT_EQ(entry().effects[2].state, 0);
  host_.calls.clear();
  // Both keys end at 10 + 20 = 30. Each effect is stopped by the handle stored at its start, then
  // the handle goes back to -1 and the track is marked as ended.
  PlayDemoEntry(&entry(), 30.0f, 1.0f, &host_);
  EXPECT_EQ(host_.WorldCalls(), (std::vector<std::string>{"stop effect 100", "stop effect 101"}));
  EXPECT_EQ(entry().effects[0].effectHandle, -1);
  EXPECT_EQ(entry().effects[0].ended, 1);
}

// A placed effect whose resource is loaded starts the root's own object of
// its id instead of making a new one; its handle is the track's.
TEST_F(DemoEntryPlayTest, ALoadedPlacedEffectStartsTheRootsOwnObject) {
  DemoSceneSpec spec;
  spec.effects.resize(1);
  spec.effects[0].keys = {{10.0f, 20.0f}};
  Load(spec);
  host_.effectLoaded = true;
  PlayDemoEntry(&entry(), 10.0f, 1.0f, &host_);
  EXPECT_EQ(host_.WorldCalls(), (std::vector<std::string>{"start effect 1964"}));
  EXPECT_EQ(entry().effects[0].effectHandle, 100);
  EXPECT_EQ(entry().effects[0].state, 1);
  host_.calls.clear();
  // Called directly, without a track, it takes the same path and returns the next handle, 101.
  EXPECT_EQ(StartDemoPlacedEffect(1965, hxgl::S_MATRIX44{}), 101);
  EXPECT_EQ(host_.WorldCalls(), (std::vector<std::string>{"start effect 1965"}));
}

TEST_F(DemoEntryPlayTest, InDemo5TheSlotActorsHideFrom807To830) {
  DemoSceneSpec spec;
  spec.actors.resize(1);
  spec.actors[0].code = kFixedCharacterCode;
  Load(spec, 2000.0f);
  // The row and the slot mark are set by hand, since the file names a fixed character and no cast
  // slot.
  entry().actors[0].head.characterRow = 1;
  entry().actors[0].head.slotActor = 1;
  PlayAsDemo(5);
  // The hidden range includes 807 and leaves out 830. It looks at the position alone: the step
  // from 806.5 reaches past 807 but the actor is still shown.
  for (const auto& [t, shown] : {std::pair{806.5f, 1}, std::pair{807.0f, 0}, std::pair{829.5f, 0},
                                 std::pair{830.0f, 1}}) {
    PlayDemoEntry(&entry(), t, 1.0f, &host_);
    EXPECT_EQ(entry().actors[0].head.shown, shown) << t;
  }
}

// An actor stored at the origin follows its keys' curves; one stored
// elsewhere keeps the place the file gives it.
TEST_F(DemoEntryPlayTest, ActorsStoredAtTheOriginAreMovedByTheirKeysCurves) {
  DemoSceneSpec spec;
  spec.curves = {50.0f, 20.0f, -30.0f, 90.0f};
  // Rows 1 to 3 of the key pick the x, y and z curves, here 50, 20 and -30, and row 5 picks the
  // heading in degrees, here 90.
  datawriters::DemoActorKeySpec key{0.0f, 20.0f, -1, {0xFFFF, 0, 1, 2, 0xFFFF, 3, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
  datawriters::DemoActorSpec atOrigin;
  atOrigin.code = kFixedCharacterCode;
  atOrigin.keys = {key};
  // A copy with the same key, so the stored x of 5 is the only difference between the two actors.
  datawriters::DemoActorSpec stored = atOrigin;
  stored.position[0] = 5.0f;
  spec.actors = {atOrigin, stored};
  Load(spec);
  for (uint32_t i = 0; i < 2; ++i) entry().actors[i].head.characterRow = 1;

  ASSERT_TRUE(PlayDemoEntry(&entry(), 1.0f, 1.0f, &host_));
  const DemoActorHead& moved = entry().actors[0].head;
  EXPECT_FLOAT_EQ(moved.position.x, 50.0f);
  EXPECT_FLOAT_EQ(moved.position.y, 20.0f);
  EXPECT_FLOAT_EQ(moved.position.z, -30.0f);
  EXPECT_NEAR(moved.rotation.y, 90.0f * hxgl::kDegToRad, 1e-5f);
  const DemoActorHead& kept = entry().actors[1].head;
  EXPECT_FLOAT_EQ(kept.position.x, 5.0f);
  // The z stays 0 although the key's curve says -30, so one stored coordinate other than 0 keeps
  // the whole place.
  EXPECT_FLOAT_EQ(kept.position.z, 0.0f);
}

TEST_F(DemoEntryPlayTest, Demo22ActorsWalkFromTheMotionsStartToItsEndAlongTheHeading) {
  DemoSceneSpec spec;
  spec.cameraMotion = {{0.0f, 10.0f, -1, 0xFFFF, 0}};
  spec.actors.resize(1);
  Load(spec, 100.0f);
  PlayAsDemo(22);
  DemoActorTrack& actor = entry().actors[0];
  actor.slot = 0;
  entry().cameraMotion = &host_.motion;
  host_.motionFrames = 31;
  host_.motionRate = 30.0f;
  host_.motionStart = {100.0f, 0.0f, 0.0f, 1.0f};
  host_.motionEnd = {0.0f, 0.0f, 200.0f, 1.0f};
  host_.ground = 7.0f;
  // The length of the motion in frames, 29.999285. The walk is laid out backwards from the entry's
  // end at 100, so it begins at about frame 70.
  const float length = 31.0f - 1.000715f;

  // At the entry's end the path is complete: x is the motion's end value 0, and z is its 200
  // carried 900 along the heading to -700.
  UpdateDemoActorTrack(&actor, &entry(), 100.0f, 1.0f, &host_);
  // Heading 0 looks along -Z.
  EXPECT_NEAR(actor.head.position.x, 0.0f, 1e-3f);
  EXPECT_NEAR(actor.head.position.z, 200.0f - 900.0f, 1e-3f);
  // The height comes from the ground under the actor, not from the motion's own points.
  EXPECT_FLOAT_EQ(actor.head.position.y, 7.0f);
  EXPECT_FLOAT_EQ(actor.head.rotation.y, kDemoPi);
  EXPECT_EQ(actor.head.present, 1);

  // One motion length earlier x is the start value 100, and z is the start's 0 carried 300 along
  // the heading to -300.
  UpdateDemoActorTrack(&actor, &entry(), 100.0f - length, 1.0f, &host_);
  EXPECT_NEAR(actor.head.position.x, 100.0f, 1e-3f);
  EXPECT_NEAR(actor.head.position.z, -300.0f, 1e-3f);

  // A motion of one frame has no path: the actor stays where its track puts
  // it instead of dividing by a zero length.
  host_.motionFrames = 1;
  actor.localPosition = {5.0f, 0.0f, 6.0f, 1.0f};
  UpdateDemoActorTrack(&actor, &entry(), 100.0f, 1.0f, &host_);
  EXPECT_FLOAT_EQ(actor.head.position.x, 5.0f);
  EXPECT_FLOAT_EQ(actor.head.position.z, 6.0f);
}

TEST_F(DemoEntryPlayTest, Demo6PullsTheCameraBackWhileTheActorsSinkDuringItsFourthKey) {
  DemoSceneSpec spec;
  spec.cameraMotion = {{0.0f, 5.0f, -1, 0xFFFF, 0},
                       {5.0f, 5.0f, -1, 0xFFFF, 0},
                       {10.0f, 5.0f, -1, 0xFFFF, 0},
                       {15.0f, 50.0f, -1, 0xFFFF, 0}};
  Load(spec);
  PlayAsDemo(6);
  // The scene's correction is read as the camera motion track runs (the
  // entry step would first recompute it from the cast).
  for (const auto& [correction, value] : {std::pair{-9.0f, 64.0f}, std::pair{-10.0f, 110.0f}}) {
    host_.correction.correction = correction;
    UpdateDemoCameraMotionTrack(&entry().cameraMotions[0], &entry().curves, 30.0f, 1.0f, &host_);
    EXPECT_FLOAT_EQ(entry().cameraMotions[0].value, value) << correction;
  }
}

TEST(DemoTrackHolds, ActorResourcesAreHeldFromTheirGroupAndReleasedOneStepLater) {
  // Resource 634 runs from 10 to 20 and 640 from 20 to 30, both in group 3.
  DemoActorResourceKey keys[2] = {{10.0f, 20.0f, 634, 3}, {20.0f, 30.0f, 640, 3}};
  DemoActorResourceTrack track;
  track.keys = keys;
  track.keyCount = 2;
  track.group = 3;
  FakeDemoEntryHost host;
  for (float t : {10.0f, 20.0f, 21.0f}) {
    // The update picks the key and the hold then acts on that choice, so the order matters.
    // Resource 640 is found at 20 and 634 released at 21, while 640 is still held when the loop
    // ends.
    UpdateDemoActorResourceTrack(&track, t, 1.0f, &host);
    HoldDemoActorResource(&track, &host);
  }
  EXPECT_TRUE(host.Called("find B 634 3.000000"));
  EXPECT_TRUE(host.Called("find B 640 3.000000"));
  EXPECT_EQ(host.releasedB, (std::vector<int32_t>{634}));
}

// Handles 100 and 2680 name live effects, 2681 one that is gone; 2682 lies
// past the effect slots. The high 16 bits do not take part in the id.
TEST_F(DemoEntryPlayTest, AnEffectHandleIsStoppedOnlyWhileItNamesALiveSlot) {
  host_.demo->effectExists = [](int32_t handle) { return handle != 2681; };
  struct Case {
    int32_t handle;
    int32_t after;
    bool stopped;
  };
  // A stopped handle keeps its value, so clearing it is left to the caller; a handle whose effect
  // is gone becomes -1 without a stop. In 0x30000 | 100, which is 196708, the low 16 bits give
  // slot 100, but the stop call gets the whole number.
  const Case cases[] = {
      {100, 100, true},    {2680, 2680, true}, {0x30000 | 100, 0x30000 | 100, true},
      {2681, -1, false},   // its effect is gone
      {2682, 2682, false}, {-1, -1, false},  // no slot named
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    host_.calls.clear();
    int32_t handle = c.handle;
    StopDemoEffectHandle(&handle, true);
    EXPECT_EQ(handle, c.after);
    EXPECT_EQ(host_.Called("stop effect " + std::to_string(c.handle)), c.stopped);
  }
  // A null handle pointer must simply be accepted.
  StopDemoEffectHandle(nullptr, false);
}

}  // namespace
