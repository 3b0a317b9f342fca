// What the rest of the game asks of the demo system: the neutral answers
// without objects, the realm player's and the event scene's answers in and
// out of their states, the skip from the window, the background reads and
// the reload's report.

#include "game/event/scene/demo_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

#include "game/app/game_settings.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/game_state_root.h"
#include "game/data/archive/back_readers.h"
#include "game/event/demo/demo_correction.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_resource_load_job.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/realm/realm_event_cast.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_record.h"
#include "game/event/realm/realm_event_steps.h"
#include "game/event/scene/demo_loading.h"
#include "tests/game/event/demo/fake_demo_entry_host.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Puts a demo scene, a realm event request and the global flags into known states and checks what
// the query functions answer, what they start and what they leave alone. SetUp builds one current
// entry with demo id 3, so a test usually changes one thing, such as the scene state, a flag or
// the requested id, and compares the answer with the neutral one. The queries read globals, so
// TearDown puts back those the tests change and cancels queued background reads. Two tests at the
// end use no such setup: one checks the layout of the list block, the other how a cast officer's
// side is found among the armies.
class DemoQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    // The old flags are kept because they are global. With 0x800 set a scene in its playing state
    // counts as playing; with flagsA at 0 the same scene gives the neutral answers.
    savedA_ = GetGameModeState()->flagsA.load();
    GetGameModeState()->flagsA.store(0x800);
    host_.demo->openSkipQuestion = [] { ++opened_; };
    opened_ = 0;
    scene().entries = entries_;
    scene().entryCount = 1;
    scene().entryDemoIds[0] = 3;
    scene().currentEntry = 0;
    entries_[0].placement.m[3][0] = 10.0f;
    entries_[0].placement.m[3][1] = 20.0f;
    entries_[0].placement.m[3][2] = 30.0f;
    entries_[0].placement.m[3][3] = 1.0f;
    entries_[0].lightBlock = light_;
    entries_[0].cameraMotions = &cameraMotion_;
    entries_[0].cameraMotionCount = 1;
    cameraMotion_.keys = cameraKeys_;
    cameraMotion_.keyCount = 3;
    // The requested id matches entryDemoIds[0]. Tests set it to 40 to break the match, which alone
    // turns the camera motion kind and the character query neutral.
    DemoRequestedDemoId = 3;
  }
  // These globals outlive the test object. gDemoRequest may point into request_, which is
  // destroyed right after this, and a job left in the back-read queue would make a later
  // HasBackReadRequest check answer true.
  void TearDown() override {
    gDemoRequest = nullptr;
    DemoRequestedDemoId = -1;
    DemoReloadPhase = -1;
    DemoResourcesWanted.store(0);
    CancelBackRead(0, DemoResourceLoadJob);
    CancelBackRead(0, ReloadDemoSceneJob);
    GetGameModeState()->flagsA.store(savedA_);
    GetGameSettings().fog.store(0);
  }
  DemoEventScene& scene() { return host_.scene; }
  void UseRealm() {
    request_->current = &record_;
    gDemoRequest = request_.get();
  }

  // Declared ahead of host_, so the heap is built before the host and destroyed after it. Its size
  // is 4 * 1,048,576 = 4,194,304 bytes.
  ScopedProgramHeap heap_{4u << 20};
  FakeDemoEntryHost host_;
  DemoSceneEntry entries_[kDemoSceneEntries];
  DemoCameraMotionTrack cameraMotion_;
  // The first number of a key is the position at which it starts: 0, 10 and 50. At position 12 the
  // first two have started, so the key index is 1.
  DemoCameraMotionKey cameraKeys_[3] = {{0.0f, 10.0f, 1, 0, 0}, {10.0f, 10.0f, 2, 0, 0}, {50.0f, 10.0f, 3, 0, 0}};
  uint8_t light_[8] = {};
  std::unique_ptr<DemoRequest> request_ = std::make_unique<DemoRequest>();
  RealmEventRecord record_;
  uint32_t savedA_ = 0;
  // Static because the lambda stored in openSkipQuestion captures nothing and so cannot reach a
  // member of the test object. All tests of the fixture share the counter, hence the reset in
  // SetUp.
  static inline int32_t opened_ = 0;
};

TEST_F(DemoQueriesTest, WithoutDemoObjectsEveryAnswerIsNeutral) {
  gDemoEventScene = nullptr;
  gDemoRequest = nullptr;
  EXPECT_FALSE(IsRealmEventMessageMode());
  EXPECT_FALSE(IsDemoType12OrKind014());
  EXPECT_TRUE(IsRealmEventIdle());
  EXPECT_EQ(GetRealmEventMusic(), -1);
  EXPECT_FALSE(IsRealmEventOver());
  // 7 is a marker: a refused query must leave the caller's value as it was, not write a zero.
  float facing = 7.0f;
  EXPECT_FALSE(GetCastWalkFacing(0, &facing));
  EXPECT_EQ(facing, 7.0f);
  EXPECT_EQ(GetDemoEventKeyIndex(), -1);
  EXPECT_FALSE(IsDemoSceneKind8To12());
  EXPECT_EQ(GetDemoSceneLightBlock(), nullptr);
  hxgl::S_VECTOR4 out{1.0f, 2.0f, 3.0f, 4.0f};
  GetDemoScenePosition(&out);
  GetDemoSceneViewAngles(&out);
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.w, 4.0f);
  EXPECT_EQ(GetDemoActorCode(), 0);
  EXPECT_EQ(GetDemoActorCostume(-1, 300), 0);
  EXPECT_EQ(GetDemoSceneHeightCorrection(), 0.0f);
  EXPECT_FLOAT_EQ(GetDemoSceneCameraBlend(), 0.86f);
  EXPECT_EQ(GetDemoSceneMotionValueA(), 64.0f);
  EXPECT_EQ(GetDemoSceneCameraMotionKind(), -1);
  EXPECT_FALSE(IsDemoSceneCharacter(2134));
  EXPECT_FALSE(RequestDemoEntryIfAllowed(3));
  // These four calls return nothing to compare. The check is that they come back with neither a
  // scene nor a request to work on.
  KickDemoSceneReads();
  OnDemoWindowEvent();
  RequestRealmEventScene(4);
  ReleaseRealmEventLight(nullptr);
  // Motion value B follows the resolution of the fog setting.
  const float expected[] = {80000.0f, 40000.0f, 20000.0f};
  // The value halves with each fog step, 80000 / 2 = 40000 and 40000 / 2 = 20000. The loop leaves
  // the setting at 2, which is why TearDown stores 0.
  for (int32_t fog = 0; fog < 3; ++fog) {
    GetGameSettings().fog.store(fog);
    EXPECT_EQ(GetDemoSceneMotionValueB(), expected[fog]) << "fog " << fog;
  }
}

TEST_F(DemoQueriesTest, TheRealmPlayerAnswersByItsStateAndCurrentRecord) {
  UseRealm();
  struct Case {
    int32_t state;
    bool message;
    bool starting;
  };
  // States 0, 1 and 4 are starting, 7, 8 and 10 are message states, and 9 between them is neither.
  // Idle is just the opposite of starting, so a player in state 7 is in message mode and idle at
  // once.
  const Case cases[] = {{-1, false, false}, {0, false, true},  {1, false, true},  {2, false, false},
                        {4, false, true},   {7, true, false},  {8, true, false},  {9, false, false},
                        {10, true, false},  {15, false, false}};
  for (const Case& c : cases) {
    request_->state = c.state;
    EXPECT_EQ(IsRealmEventMessageMode(), c.message) << c.state;
    EXPECT_EQ(IsDemoType12OrKind014(), c.starting) << c.state;
    EXPECT_EQ(IsRealmEventIdle(), !c.starting) << c.state;
  }
  // The event scene preparing an entry counts too, its keep-owner byte or
  // not.
  request_->state = -1;
  scene().keepOwner = 0;
  for (int32_t state : {1, 2}) {
    scene().state = state;
    EXPECT_TRUE(IsDemoType12OrKind014()) << state;
  }
  scene().state = kDemoScenePlaying;
  EXPECT_FALSE(IsDemoType12OrKind014());

  record_.playState = kEventPlayStep;
  // Asking for a scene does two things: it stores the number in the request and sets the current
  // record back from kEventPlayStep to not started, so the event no longer counts as over.
  RequestRealmEventScene(12);
  EXPECT_EQ(request_->requestedScene, 12);
  EXPECT_EQ(record_.playState, kEventPlayNotStarted);
  EXPECT_FALSE(IsRealmEventOver());
  record_.playState = kEventPlayEnded;
  EXPECT_TRUE(IsRealmEventOver());
  // Unlike a missing request, which answers false in the neutral test, a request that exists but
  // has no current record answers true.
  request_->current = nullptr;
  EXPECT_TRUE(IsRealmEventOver()) << "a player without a current record is over";
}

TEST_F(DemoQueriesTest, TheMusicAndTheWalkFacingComeFromTheCurrentSceneAndCast) {
  UseRealm();
  RealmEventTable table;
  table.scenes[5].music = 612;
  request_->scenes = table.scenes;
  request_->table = &table;
  // Both numbers lie just outside the accepted range, one below 0 and one past 255. They must give
  // -1 without reading the scene list.
  for (int32_t scene : {-1, 256}) {
    request_->currentScene = scene;
    EXPECT_EQ(GetRealmEventMusic(), -1) << scene;
  }
  request_->currentScene = 5;
  EXPECT_EQ(GetRealmEventMusic(), 612);

  EventCastEntry cast[2];
  // The walk runs from the origin to z = 100, so the heading is that of the +z direction.
  // WalkHeading supplies the expected number, which keeps the test free of the angle convention.
  cast[1].head.position = {0.0f, 0.0f, 0.0f, 1.0f};
  cast[1].walk.target = {0.0f, 0.0f, 100.0f, 1.0f};
  record_.cast = cast;
  record_.castCount = 2;
  float facing = -5.0f;
  // A cast member in walk state 0 has no walk facing even though its target is set.
  cast[1].walk.state = 0;
  EXPECT_FALSE(GetCastWalkFacing(1, &facing));
  cast[1].walk.state = 1;
  ASSERT_TRUE(GetCastWalkFacing(1, &facing));
  EXPECT_FLOAT_EQ(facing, WalkHeading(cast[1]));
  // castCount is 2, so index 2 is the first one past the cast. It and -1 are refused before any
  // entry is read.
  EXPECT_FALSE(GetCastWalkFacing(2, &facing));
  EXPECT_FALSE(GetCastWalkFacing(-1, &facing));
  request_->table = nullptr;
}

TEST_F(DemoQueriesTest, SceneQueriesAnswerOnlyInTheirStates) {
  entries_[0].currentPosition = 12.0f;  // two camera motion keys started
  // The range goes past both ends of 8 to 12, so states 7 and 13 check that the bounds are
  // inclusive and no wider.
  for (int32_t state = -1; state <= 13; ++state) {
    scene().state = state;
    const bool shown = state == kDemoScenePlaying || state == kDemoSceneSkipQuestion;
    // The key index is stricter than the light block and motion value A: it drops to -1 while the
    // skip question is open, whereas those two still come from the entry.
    EXPECT_EQ(GetDemoEventKeyIndex(), state == kDemoScenePlaying ? 1 : -1) << state;
    EXPECT_EQ(IsDemoSceneKind8To12(), state >= 8 && state <= 12) << state;
    EXPECT_EQ(GetDemoSceneLightBlock(), shown ? light_ : nullptr) << state;
    EXPECT_EQ(GetDemoSceneMotionValueA(), shown ? entries_[0].motionValueA : 64.0f) << state;
  }
  // Demos 19 to 26 are lit by their own stage.
  scene().state = kDemoScenePlaying;
  scene().entryDemoIds[0] = 19;
  EXPECT_EQ(GetDemoSceneLightBlock(), nullptr);
  // 27 is the first id past the range, so the entry's own block comes back. DemoRequestedDemoId is
  // still 3 here, which shows that the light does not depend on the requested id.
  scene().entryDemoIds[0] = 27;
  EXPECT_EQ(GetDemoSceneLightBlock(), light_);
  // Without the event-scene flags the scene is not playing.
  GetGameModeState()->flagsA.store(0);
  EXPECT_EQ(GetDemoSceneMotionValueA(), 64.0f);
}

TEST_F(DemoQueriesTest, TheMotionViewReadsTheEntryWhileItPlays) {
  scene().state = kDemoScenePlaying;
  // 110 and 5000 differ from the neutral 64 and from the three fog values, so a neutral answer
  // cannot pass for the entry's.
  entries_[0].motionValueA = 110.0f;
  entries_[0].motionValueB = 5000.0f;
  EXPECT_EQ(GetDemoSceneMotionValueA(), 110.0f);
  EXPECT_EQ(GetDemoSceneMotionValueB(), 5000.0f);
  EXPECT_EQ(GetDemoSceneCameraMotionKind(), -1) << "no camera motion held";
  char motion = 0;
  entries_[0].cameraMotion = &motion;
  EXPECT_EQ(GetDemoSceneCameraMotionKind(), 3);
  // The motion is still held; the requested id 40 no longer matching the entry's 3 is enough to
  // give -1.
  DemoRequestedDemoId = 40;
  EXPECT_EQ(GetDemoSceneCameraMotionKind(), -1);
  DemoRequestedDemoId = 3;
  entries_[0].cameraMotion = nullptr;

  // The blend: far from the end the weight is 1 and the camera value is
  // the answer; an unset camera value gives the neutral 0.86.
  entries_[0].endPosition = 1000.0f;
  entries_[0].cameraValue = 0.5f;
  EXPECT_FLOAT_EQ(GetDemoSceneCameraBlend(), 0.5f);
  // With 1000 - 970 = 30 of the last 60 frames left the weight is 30 / 60 = 0.5. The answer moves
  // from the camera value towards 1.13: 0.25 + 0.565 = 0.815.
  entries_[0].currentPosition = 970.0f;  // half of the last 60 frames left
  EXPECT_FLOAT_EQ(GetDemoSceneCameraBlend(), 0.5f * 0.5f + 0.5f * 1.13f);
  // A negative camera value means unset. The answer is then 0.86 as it stands, without the end
  // blend, although the position is still 970.
  entries_[0].cameraValue = -1.0f;
  EXPECT_FLOAT_EQ(GetDemoSceneCameraBlend(), 0.86f);

  host_.correction.correction = -12.0f;
  EXPECT_EQ(GetDemoSceneHeightCorrection(), -12.0f);
  // The correction object still holds -12; leaving the playing state is what makes the answer 0.
  scene().state = kDemoSceneEntryEnded;
  EXPECT_EQ(GetDemoSceneHeightCorrection(), 0.0f);
}

TEST_F(DemoQueriesTest, PlacementQueriesReadTheCurrentEntry) {
  hxgl::S_VECTOR4 position{};
  // The position is row 3 of the placement matrix. No scene state is set in this test, as the
  // placement queries depend on the current entry.
  GetDemoScenePosition(&position);
  EXPECT_EQ(position.x, 10.0f);
  EXPECT_EQ(position.y, 20.0f);
  EXPECT_EQ(position.z, 30.0f);
  hxgl::S_VECTOR4 angles{9.0f, 9.0f, 9.0f, 9.0f};
  // Ones on the diagonal make the rotation part an identity, so all three angles are 0. The 9s put
  // in beforehand show that the query really wrote them.
  entries_[0].placement.m[0][0] = entries_[0].placement.m[1][1] = entries_[0].placement.m[2][2] = 1.0f;
  GetDemoSceneViewAngles(&angles);
  EXPECT_FLOAT_EQ(angles.x, 0.0f);
  EXPECT_FLOAT_EQ(angles.y, 0.0f);
  EXPECT_FLOAT_EQ(angles.z, 0.0f);
  // Without a current entry the output is not touched, so the caller keeps its 1s instead of
  // getting a zero position.
  scene().currentEntry = -1;
  position = {1.0f, 1.0f, 1.0f, 1.0f};
  GetDemoScenePosition(&position);
  EXPECT_EQ(position.x, 1.0f);
}

TEST_F(DemoQueriesTest, SceneCharactersAreTheCurrentEntrysBySceneRowOrUnitBinding) {
  DemoActorTrack actors[3];
  // The three tracks separate the two ways to count as a scene character. Row 2135 counts by its
  // row, row 700 through unit binding 3, and row 701 with binding 4 by neither, although it has a
  // track.
  actors[0].head.characterRow = 2135;
  actors[1].head.characterRow = 700;
  actors[1].head.unitBinding = 3;
  actors[2].head.characterRow = 701;
  actors[2].head.unitBinding = 4;
  entries_[0].actors = actors;
  entries_[0].actorCount = 3;
  scene().state = kDemoScenePlaying;
  EXPECT_FALSE(IsDemoSceneCharacter(2135)) << "only under flag 0x80000";
  GetGameModeState()->flagsA.store(0x800 | 0x80000);
  EXPECT_TRUE(IsDemoSceneCharacter(2135));
  EXPECT_TRUE(IsDemoSceneCharacter(700));
  EXPECT_FALSE(IsDemoSceneCharacter(701));
  EXPECT_FALSE(IsDemoSceneCharacter(2136)) << "no track of the row";
  // The track and the flag are still there, but the entry's demo is no longer the requested one.
  // The id is set back before the next check so that the scene state alone decides there.
  DemoRequestedDemoId = 40;
  EXPECT_FALSE(IsDemoSceneCharacter(2135));
  DemoRequestedDemoId = 3;
  scene().state = kDemoSceneStateNone;
  EXPECT_FALSE(IsDemoSceneCharacter(2135));
}

TEST_F(DemoQueriesTest, ThePlayerEntryGivesTheActorCodeAndTheCostume) {
  DemoActorHead player;
  player.characterRow = 2308;
  player.actorIndex = 305;
  player.indexAssigned = 1;
  DemoActorHead extra;
  extra.costume = 4;
  host_.actorTable.player = &player;
  // The table is indexed by actor index minus 300, so actor 310 sits in slot 10.
  host_.actorTable.byIndex[310 - 300] = &extra;
  EXPECT_EQ(GetDemoActorCode(), 305);
  // Indexes below 300 are not demo actors, so 200 gives 0. An index in the range, such as 305, is
  // returned as it is, without taking off the 300.
  player.actorIndex = 200;
  EXPECT_EQ(GetDemoActorCode(), 0) << "not a demo actor index";
  // A row of no listed officer takes the demo actor's own costume.
  EXPECT_EQ(GetDemoActorCostume(-1, 310), 4);
  // Actor 311 lies in the range but has no record, while 299 and 450 fall outside the table on
  // either side. All of them give costume 0.
  EXPECT_EQ(GetDemoActorCostume(-1, 311), 0);
  EXPECT_EQ(GetDemoActorCostume(-1, 450), 0);
  EXPECT_EQ(GetDemoActorCostume(-1, 299), 0);
}

TEST_F(DemoQueriesTest, TheSkipIsAskedOnlyWhileTheSceneOffersIt) {
  for (int32_t state = -1; state <= 13; ++state) {
    for (uint8_t skipOff : {0, 1}) {
      // An accepted skip moves the scene to kDemoSceneSkipQuestion, so the state and the counter
      // must be set afresh on each pass.
      scene().state = state;
      scene().skipOff = skipOff;
      opened_ = 0;
      OnDemoWindowEvent();
      const bool asked = state == kDemoScenePlaying && skipOff == 0;
      // The cast to int makes the message print a number; a uint8_t would go out as a character.
      EXPECT_EQ(opened_, asked ? 1 : 0) << state << " " << int(skipOff);
      EXPECT_EQ(scene().state, asked ? kDemoSceneSkipQuestion : state) << state;
    }
  }
}

TEST_F(DemoQueriesTest, AnEntryRequestIsRefusedUnderTheHoldingFlags) {
  scene().state = kDemoSceneIdle;
  // Each of the three flags refuses by itself. 0x800 stays set beside it, so the refusal comes
  // from the flag under test, and the scene must stay idle.
  for (uint32_t flag : {0x40000u, 0x20000u, 0x80000000u}) {
    GetGameModeState()->flagsA.store(0x800 | flag);
    EXPECT_FALSE(RequestDemoEntryIfAllowed(7));
    EXPECT_EQ(scene().state, kDemoSceneIdle);
  }
  GetGameModeState()->flagsA.store(0x800);
  EXPECT_TRUE(RequestDemoEntryIfAllowed(7));
  EXPECT_EQ(scene().state, kDemoSceneRequested);
  // The accepted request overwrites the id 3 from SetUp with 7 in entry 0 as well as changing the
  // state.
  EXPECT_EQ(scene().entryDemoIds[0], 7);
}

TEST_F(DemoQueriesTest, TheEntrysLoadRequestQueuesTheResourceJobWhilePreparingOrWanted) {
  scene().state = kDemoScenePlaying;
  // Set once for the next two kicks: the first finds neither condition met and leaves the request
  // pending, so the second can still queue the job.
  SetDemoEntryLoadRequest(&entries_[0]);
  KickDemoSceneReads();
  EXPECT_FALSE(HasBackReadRequest(0, DemoResourceLoadJob)) << "neither preparing nor wanted";
  DemoResourcesWanted.store(1);
  KickDemoSceneReads();
  EXPECT_TRUE(HasBackReadRequest(0, DemoResourceLoadJob));
  // Taking clears the request, so a false answer here means that the kick has already used it up.
  EXPECT_FALSE(TakeDemoEntryLoadRequest(&entries_[0])) << "the request was taken";
  // The job has to leave the queue, or the checks below would find this one instead of seeing
  // whether a new one was queued.
  CancelBackRead(0, DemoResourceLoadJob);
  DemoResourcesWanted.store(0);

  scene().state = kDemoScenePreparing;
  KickDemoSceneReads();
  EXPECT_FALSE(HasBackReadRequest(0, DemoResourceLoadJob)) << "no request was set";
  SetDemoEntryLoadRequest(&entries_[0]);
  KickDemoSceneReads();
  EXPECT_TRUE(HasBackReadRequest(0, DemoResourceLoadJob));
  CancelBackRead(0, DemoResourceLoadJob);

  scene().state = kDemoSceneStateNone;
  SetDemoEntryLoadRequest(&entries_[0]);
  KickDemoSceneReads();
  EXPECT_FALSE(HasBackReadRequest(0, DemoResourceLoadJob)) << "no event scenes";
}

TEST_F(DemoQueriesTest, TheScenesLoadRequestQueuesOneReloadThatReportsItsEnd) {
  scene().state = kDemoSceneRequested;
  scene().entryCount = 3;
  // The values are chosen to differ from what the reload must leave: the count goes from 3 to 1,
  // the current entry from 2 to 0 and the load index from -1 to 0.
  scene().currentEntry = 2;
  scene().loadIndex = -1;
  DemoReloadPhase = 0;
  SetDemoSceneLoadRequest(&scene(), 1);
  KickDemoSceneReads();
  EXPECT_EQ(scene().entryCount, 1);
  EXPECT_EQ(scene().currentEntry, 0);
  EXPECT_EQ(scene().loadIndex, 0);
  EXPECT_EQ(DemoReloadPhase, 1);
  EXPECT_TRUE(HasBackReadRequest(0, ReloadDemoSceneJob));
  EXPECT_EQ(scene().loadRequest, 0);

  // While one runs, a second request is taken and dropped.
  SetDemoSceneLoadRequest(&scene(), 1);
  // A count of 2 would be cut to 1 if the second request started a reload. It stays 2, while
  // loadRequest still goes back to 0, so the request does not wait for the running job to end.
  scene().entryCount = 2;
  KickDemoSceneReads();
  EXPECT_EQ(scene().entryCount, 2);
  EXPECT_EQ(scene().loadRequest, 0);

  // A status other than kBackReadDone leaves both the phase and the queued job alone. The finished
  // status moves the phase from 1 to 2 and takes the job out of the queue.
  ReloadDemoSceneDone(4, 0);
  EXPECT_EQ(DemoReloadPhase, 1) << "only a finished run counts";
  EXPECT_TRUE(HasBackReadRequest(0, ReloadDemoSceneJob));
  ReloadDemoSceneDone(kBackReadDone, 0);
  EXPECT_EQ(DemoReloadPhase, 2);
  EXPECT_FALSE(HasBackReadRequest(0, ReloadDemoSceneJob));

  // Entry 0 without a demo id: the scene is cut back, nothing is queued.
  DemoReloadPhase = 0;
  // The phase was set back to 0 first, so finding it still 0 after the kick shows that no reload
  // was begun.
  scene().entryDemoIds[0] = -1;
  SetDemoSceneLoadRequest(&scene(), 1);
  KickDemoSceneReads();
  EXPECT_EQ(DemoReloadPhase, 0);
  EXPECT_FALSE(HasBackReadRequest(0, ReloadDemoSceneJob));
}

// The reload half on a given scene: the entry's own request is not its
// business; a null scene is passed over.
TEST_F(DemoQueriesTest, TheReloadHalfTakesOnlyTheScenesRequest) {
  KickDemoSceneReload(nullptr);
  scene().state = kDemoScenePlaying;
  // With a count of 2 a cut back to 1 would show, so the same field tells a kick that did nothing
  // from one that took the request.
  scene().entryCount = 2;
  DemoReloadPhase = 0;
  SetDemoEntryLoadRequest(&entries_[0]);
  KickDemoSceneReload(&scene());
  EXPECT_EQ(scene().entryCount, 2) << "no scene request, nothing cut";
  EXPECT_FALSE(HasBackReadRequest(0, ReloadDemoSceneJob));
  SetDemoSceneLoadRequest(&scene(), 1);
  KickDemoSceneReload(&scene());
  EXPECT_EQ(scene().entryCount, 1);
  EXPECT_EQ(DemoReloadPhase, 1);
  EXPECT_TRUE(HasBackReadRequest(0, ReloadDemoSceneJob));
  EXPECT_FALSE(HasBackReadRequest(0, DemoResourceLoadJob));
  EXPECT_TRUE(TakeDemoEntryLoadRequest(&entries_[0])) << "the entry's request is left for the other half";
}

// A scene that keeps its owner restarts by holding the battle sounds (and,
// in a gallery replay, setting game-mode flag 4): only while it runs.
TEST_F(DemoQueriesTest, ThePlayersRestartOnlyWhileTheyRun) {
  const uint8_t savedReplay = DemoGalleryReplay;
  // With gallery replay on and an owner kept, a restart sets flag 0x4 in flagsA, which is the
  // visible sign the loop looks for. TearDown does not restore this global, so the test does.
  DemoGalleryReplay = 1;
  scene().keepOwner = 1;
  struct Case {
    int32_t state;
    bool restarted;
  };
  const Case cases[] = {{kDemoSceneNotSetUp, false}, {kDemoSceneStateNone, false}, {kDemoScenePlaying, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // Clears the 0x4 of an earlier pass, which would otherwise count as a restart.
    GetGameModeState()->flagsA.store(0x800);
    scene().state = c.state;
    RestartDemoPlayers();
    EXPECT_EQ((GetGameModeState()->flagsA.load() & 0x4) != 0, c.restarted);
  }
  gDemoEventScene = nullptr;
  gDemoRequest = nullptr;
  RestartDemoPlayers();
  DemoGalleryReplay = savedReplay;
}

TEST(DemoSceneListsTest, TheListBlockStartsWithItsEmptyRecords) {
  static int32_t block[kDemoListBlockWords];
  // 77 is none of the expected values, so a word that InitDemoSceneLists skipped would be noticed.
  std::fill(std::begin(block), std::end(block), 77);
  InitDemoSceneLists(block);
  EXPECT_EQ(block[0], 0);
  // After one leading word come 108 records of 9 words, then 40 of 5, then a tail. The tail starts
  // at 1 + 972 + 200 = 1173 and takes the remaining 1412 - 1173 = 239 words.
  const int32_t* a = block + 1;
  EXPECT_EQ(a[0], -1);
  EXPECT_EQ(a[5], -1);
  EXPECT_EQ(a[6], 0);
  EXPECT_EQ(a[107 * 9 + 8], 0);
  const int32_t* b = a + 108 * 9;
  EXPECT_EQ(b[0], -1);
  EXPECT_EQ(b[1], -1);
  EXPECT_EQ(b[2], 850);
  EXPECT_EQ(b[39 * 5 + 2], 850);
  EXPECT_EQ(b[39 * 5 + 4], 0);
  const int32_t* tail = b + 40 * 5;
  EXPECT_EQ(tail[0], -1);
  EXPECT_EQ(block[kDemoListBlockWords - 1], -1);
  EXPECT_EQ(kDemoListBlockWords, 1412);
}

// The side of the cast's second officer: the first army on the field that
// the officer's character leads decides by its side's control word; no
// such army answers true, a cast slot without an officer false.
TEST(DemoOfficerSideTest, TheFirstArmyOnTheFieldOfTheOfficersRowDecides) {
  // The heap must exist before InitGameState and is destroyed after the ReleaseGameState at the
  // end of the test, since locals go only when the scope closes.
  ScopedProgramHeap heap(8u << 20);
  ASSERT_TRUE(heap.ok());
  ASSERT_TRUE(InitGameState());
  FakeDemoEntryHost host;
  constexpr int32_t kOfficer = 120;
  constexpr int32_t kRow = 345;
  SetRootOfficerCharacter(kOfficer, kRow);
  host.scene.castOfficers[1] = kOfficer;
  ScopedBattleData battle;
  // The two sides get opposite control words, so the answer tells which army was used: side 0
  // gives false, side 1 gives true.
  battle->sides[0].controlFlag = 0;
  battle->sides[1].controlFlag = 1;
  for (int32_t i = 0; i < kBattleArmies; ++i) battle->armies[i].masterRow = -1;
  EXPECT_TRUE(IsDemoOfficerSideActive()) << "no army of the row";

  struct Case {
    const char* what;
    int32_t side;
    uint32_t flags;
    uint32_t flagsB;
    bool active;
  };
  // The passed-over cases with side 0 would answer false if the army counted. Getting true shows
  // that it was skipped and the search ended without a match.
  const Case cases[] = {
      {"side 0 without control", 0, 0, 0, false},
      {"side 1 with control", 1, 0, 0, true},
      {"out of play: passed over", 0, 0x4, 0, true},
      {"flag 0x400: passed over", 0, 0, 0x400, true},
      {"flag 2: passed over", 0, 0, 0x2, true},
      {"no side: passed over", 2, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BattleArmyRecord& army = battle->armies[7];
    army.masterRow = kRow;
    army.side = c.side;
    army.flags = c.flags;
    army.flagsB = c.flagsB;
    EXPECT_EQ(IsDemoOfficerSideActive(), c.active);
  }
  // The first such army decides; armies from 100 on are not read.
  battle->armies[7] = BattleArmyRecord{};
  // Armies 7 and 9 share the row but stand on opposite sides. The lower index wins, so side 0
  // gives false; once army 7 loses its master, army 9 answers true.
  battle->armies[7].masterRow = kRow;
  battle->armies[7].side = 0;
  battle->armies[9].masterRow = kRow;
  battle->armies[9].side = 1;
  EXPECT_FALSE(IsDemoOfficerSideActive());
  battle->armies[7].masterRow = -1;
  EXPECT_TRUE(IsDemoOfficerSideActive());
  battle->armies[9].masterRow = -1;
  // Army 100 on side 0 would give false if it were read, so true shows that the search stops at
  // index 99.
  battle->armies[100].masterRow = kRow;
  battle->armies[100].side = 0;
  EXPECT_TRUE(IsDemoOfficerSideActive());

  // An officer without a character row leads no army, not even one that
  // stands on the field without a master.
  battle->armies[100].masterRow = -1;
  battle->armies[3] = BattleArmyRecord{};
  battle->armies[3].side = 0;
  // The officer's missing row and the army's missing master are both -1. Without a check for a
  // negative row the two would match, and side 0 would wrongly give false.
  battle->armies[3].masterRow = -1;
  SetRootOfficerCharacter(kOfficer, -1);
  ASSERT_LT(GetRootOfficerCharacter(kOfficer), 0);
  EXPECT_TRUE(IsDemoOfficerSideActive());

  host.scene.castOfficers[1] = -1;
  EXPECT_FALSE(IsDemoOfficerSideActive());
  ReleaseGameState();
}

}  // namespace
