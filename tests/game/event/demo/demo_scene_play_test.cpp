// The event scene's playing and skip steps, the demo request, the scene
// cuts, the frame-rate switch, the event-object lists, the hand-back of
// the demo actors and the lights of an entry.

#include "game/event/demo/demo_scene_play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/event/demo/demo_event_table.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_lighting_track.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_scene_lights.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/render/light/light_manager.h"
#include "sound/managers/bgm_manager.h"
#include "tests/game/event/demo/fake_demo_entry_host.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/test_allocator.h"

namespace {

// Calls the demo scene's step functions one at a time on records set by hand, so no test has to
// run a scene from load to end. The steps hand control on through the scene's state field, while
// position and step size travel in the same record. Calls that leave the scene land in a fake host
// or in logging hooks, which show what ran and in what order. The fade, gallery-replay switch,
// mode flags and frame rate are global, so the fixture sets them up and resets them after each
// test.
constexpr uint32_t kEventSceneFlag = 0x800;

// A scene of one empty entry that plays (state 6) at 60 frames per second
// with the event-scene flag set, a pad block and a fade.
class DemoScenePlayTest : public ::testing::Test {
 protected:
  // The old flags and tick rate are saved before anything overwrites them. A failed assertion here
  // skips the test body, but TearDown still runs, so it has to cope with a setup that stopped
  // halfway.
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    GameModeState* mode = GetGameModeState();
    savedA_ = mode->flagsA.load();
    savedB_ = mode->flagsB.load();
    mode->flagsA.store(kEventSceneFlag);
    mode->flagsB.store(0);
    savedTicks_ = GetBaseTicksPerFrame();
    // The argument is ticks per frame, not frames per second: 1 gives 60 frames a second and 2
    // gives 30.
    SetFrameRate(1);
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    gDemoFade = &fade_;
    entries_[0].length = 300.0f;
    entries_[0].endPosition = 300.0f;
    scene().entries = entries_;
    scene().currentEntry = 0;
    // The cut tests fill the event table at 3 * kDemoRecordsPerScene, so their records apply only
    // while this id stays 3.
    scene().entryDemoIds[0] = 3;
    scene().state = kDemoScenePlaying;
    // Deliberately not the 1 tick of a frame at this rate, so a test can tell whether a step
    // function rewrote the value.
    scene().playStep = 2.0f;
    scene().skipOff = 0;
    scene().eventTable = &table_;
    // The hooks capture nothing, so whatever they reach (Log(), answer_, realmState_) has to be
    // static. Those values outlive a single test, which is why they are reset at the end of this
    // setup.
    host_.demo->openSkipQuestion = [] { Log().push_back("open question"); };
    host_.demo->skipQuestionAnswer = [] { return answer_; };
    host_.demo->closeSkipQuestion = [] { Log().push_back("close question"); };
    host_.demo->restorePlayerView = [] { Log().push_back("restore view"); };
    host_.demo->realmRequestState = [] { return realmState_; };
    Log().clear();
    answer_ = 1;
    realmState_ = -1;
  }
  void TearDown() override {
    // The global points at a fixture member that is about to be destroyed.
    gDemoFade = nullptr;
    DemoGalleryReplay = 0;
    DestroyPadStateBlock();
    // The value is still 0 when SetUp stopped at its heap check, before the rate was read; the
    // rate is then left alone.
    if (savedTicks_ > 0) SetFrameRate(savedTicks_);
    GetGameModeState()->flagsA.store(savedA_);
    GetGameModeState()->flagsB.store(savedB_);
  }
  DemoEventScene& scene() { return host_.scene; }
  // The bit stays set until something clears it, so one call can serve several updates.
  void PressSkip() { GetPadStateBlock()->pads[0].pressed = 0x8; }
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }

  // Members are built in the order they are declared and destroyed in reverse, so the heap exists
  // before the host, the entries and the fade, and outlasts them. Keep it first.
  ScopedProgramHeap heap_{1u << 20};
  FakeDemoEntryHost host_;
  DemoSceneEntry entries_[kDemoSceneEntries];
  DemoEventTable table_;
  DemoFade fade_;
  uint32_t savedA_ = 0;
  uint32_t savedB_ = 0;
  int32_t savedTicks_ = 0;
  // What the question hook reports: 1 leaves the question open, 2 ends the entry, 3 closes the
  // question and plays on, and -1 plays on without a close call.
  static inline int32_t answer_ = 1;
  // With -1 a yes answer restores the player's view; with 4 that call is left out.
  static inline int32_t realmState_ = -1;
};

TEST_F(DemoScenePlayTest, PlayingAdvancesByHalfTheFrameTicksAndEndsAtTheEntrysEnd) {
  scene().playPosition = 10.0f;
  UpdateDemoPlaying(&scene(), &host_);
  EXPECT_EQ(scene().state, kDemoScenePlaying);
  EXPECT_FLOAT_EQ(scene().playStep, 1.0f);  // the frame's ticks at 60 frames a second
  EXPECT_FLOAT_EQ(scene().playPosition, 10.5f);
  EXPECT_TRUE(IsDemoScenePlaying());
  EXPECT_FALSE(IsDemoSkipQuestionOpen());

  scene().playPosition = 299.6f;  // past the end minus the half step
  UpdateDemoPlaying(&scene(), &host_);
  EXPECT_EQ(scene().state, kDemoSceneEntryEnded);
}

TEST_F(DemoScenePlayTest, TheEndFadeStartsSixtyFramesBeforeTheEndAndThirtyForTheLastDemos) {
  // The entry ends at 300, so demo 3 fades from 300 - 60 = 240 and stays clear at 239. Demos 24
  // and 26 use the short lead, 300 - 30 = 270; with the long one, demo 24 would already fade at
  // 260. All positions stay well short of the end, so the scene keeps playing through the whole
  // table.
  struct Case {
    int32_t demo;
    float t;
    bool fades;
  } cases[] = {{3, 239.0f, false}, {3, 240.0f, true}, {24, 260.0f, false}, {26, 270.0f, true}};
  for (const Case& c : cases) {
    // The second case leaves the fade running out, and without a reset the third, which expects no
    // fade, would fail on that leftover direction.
    fade_.Reset();
    scene().entryDemoIds[0] = c.demo;
    scene().playPosition = c.t;
    UpdateDemoPlaying(&scene(), &host_);
    EXPECT_EQ(fade_.direction == kDemoFadeOut, c.fades) << c.demo << " at " << c.t;
  }
}

TEST_F(DemoScenePlayTest, TheSkipButtonOpensTheQuestionOnlyWhileSkippingIsOffered) {
  // One press serves both updates: the first ignores it because skipping is off, and the second
  // finds the same bit still set.
  PressSkip();
  scene().skipOff = 1;
  UpdateDemoPlaying(&scene(), &host_);
  EXPECT_EQ(scene().state, kDemoScenePlaying);
  EXPECT_TRUE(Log().empty());

  scene().skipOff = 0;
  UpdateDemoPlaying(&scene(), &host_);
  EXPECT_EQ(scene().state, kDemoSceneSkipQuestion);
  EXPECT_TRUE(IsDemoSkipQuestionOpen());
  EXPECT_EQ(Log(), std::vector<std::string>{"open question"});
}

TEST_F(DemoScenePlayTest, AnEntryThatACutEndedOffersNoSkip) {
  // The table keeps kDemoRecordsPerScene records in a row for each demo, so this is the first one
  // of demo 3.
  DemoEventRecord& record = table_.records[3 * kDemoRecordsPerScene];
  record.scaled[0] = 100.0f;
  record.scaled[1] = -1.0f;
  scene().playPosition = 100.0f;
  // The press and the cut fall in the same frame, and the cut wins. If the button were still
  // handled, the question would replace the ended state and hold up an entry that is already over.
  PressSkip();
  UpdateDemoPlaying(&scene(), &host_);
  EXPECT_EQ(scene().state, kDemoSceneEntryEnded);
  EXPECT_TRUE(Log().empty());
}

TEST_F(DemoScenePlayTest, AnsweringYesEndsTheEntryAtOnceAndTurnsSkippingOff) {
  scene().state = kDemoSceneSkipQuestion;
  scene().playPosition = 50.0f;
  answer_ = 1;  // no answer yet: the question stays
  UpdateDemoSkipConfirm(&scene(), &host_);
  EXPECT_EQ(scene().state, kDemoSceneSkipQuestion);

  answer_ = 2;
  UpdateDemoSkipConfirm(&scene(), &host_);
  EXPECT_EQ(scene().state, kDemoSceneEntryEnded);
  EXPECT_EQ(scene().skipOff, 1);
  // The position jumps from 50 to the entry's end instead of playing the remaining 250 frames.
  EXPECT_FLOAT_EQ(scene().playPosition, 300.0f);
  EXPECT_EQ(fade_.direction, kDemoFadeOut);
  EXPECT_EQ(Log(), (std::vector<std::string>{"restore view", "close question"}));
  EXPECT_TRUE(host_.Called("stop second bgm 500"));

  // While the realm player waits for its first cast the view stays its own.
  Log().clear();
  // The answer is still 2, so this takes the same path as before; only the view call drops out,
  // and the question is closed all the same.
  realmState_ = 4;
  scene().state = kDemoSceneSkipQuestion;
  UpdateDemoSkipConfirm(&scene(), &host_);
  EXPECT_EQ(Log(), std::vector<std::string>{"close question"});
}

TEST_F(DemoScenePlayTest, ContinuingOrAClosedQuestionResumesWithTheFrameTicks) {
  for (int32_t answer : {3, -1}) {
    scene().state = kDemoSceneSkipQuestion;
    // Set again on each pass, so the 1.0 checked below comes from this pass and not from the one
    // before.
    scene().playStep = 2.0f;
    answer_ = answer;
    UpdateDemoSkipConfirm(&scene(), &host_);
    EXPECT_EQ(scene().state, kDemoScenePlaying) << answer;
    EXPECT_FLOAT_EQ(scene().playStep, 1.0f) << answer;
  }
  EXPECT_EQ(Log(), std::vector<std::string>{"close question"});  // only the answered one
}

TEST_F(DemoScenePlayTest, AnOpenCutSpanEndsTheEntryAndWarnsSixtyFramesAhead) {
  // Demo 3's first record: a cut from 100 with an open end.
  DemoEventRecord& record = table_.records[3 * kDemoRecordsPerScene];
  record.scaled[0] = 100.0f;
  record.scaled[1] = -1.0f;
  scene().playPosition = 39.0f;
  // ApplyDemoSceneCuts does not advance the position itself, so the numbers are exact. The cut at
  // 100 warns from 100 - 60 = 40, and at 39 even the added half step reaches only 39.5.
  ApplyDemoSceneCuts(&scene(), 0.5f);
  EXPECT_EQ(fade_.direction, kDemoFadeNone);
  scene().playPosition = 40.0f;
  ApplyDemoSceneCuts(&scene(), 0.5f);
  EXPECT_EQ(fade_.direction, kDemoFadeOut);
  EXPECT_EQ(scene().state, kDemoScenePlaying);
  scene().playPosition = 100.0f;
  ApplyDemoSceneCuts(&scene(), 0.5f);
  EXPECT_EQ(scene().state, kDemoSceneEntryEnded);

  // A closed span jumps the play to its end; no record (from -1): no cut.
  record.scaled[1] = 150.0f;
  scene().state = kDemoScenePlaying;
  scene().playPosition = 120.0f;
  ApplyDemoSceneCuts(&scene(), 0.5f);
  EXPECT_FLOAT_EQ(scene().playPosition, 150.0f);
  // Only the start is changed and the end stays at 150, which shows that a start of -1 alone
  // switches the record off: 120 stays 120 instead of jumping.
  record.scaled[0] = -1.0f;
  scene().playPosition = 120.0f;
  ApplyDemoSceneCuts(&scene(), 0.5f);
  EXPECT_FLOAT_EQ(scene().playPosition, 120.0f);
}

TEST_F(DemoScenePlayTest, DemoFifteenEndsEarlyForALesserOfficerOutsideAReplay) {
  scene().entryDemoIds[0] = 15;
  host_.demo->eventOfficerBand = [] { return 2; };
  // This lies far beyond the fixture's 300-frame entry, yet the scene can keep playing, because
  // the cuts are applied directly and do not test the entry's length.
  scene().playPosition = 1392.0f;
  // The replay case comes first because it must leave the scene playing; the same position and
  // band then end the entry once the switch is off.
  DemoGalleryReplay = 1;
  ApplyDemoSceneCuts(&scene(), 0.5f);
  EXPECT_EQ(scene().state, kDemoScenePlaying);
  DemoGalleryReplay = 0;
  ApplyDemoSceneCuts(&scene(), 0.5f);
  EXPECT_EQ(scene().state, kDemoSceneEntryEnded);
  host_.demo->eventOfficerBand = [] { return 3; };
  scene().state = kDemoScenePlaying;
  ApplyDemoSceneCuts(&scene(), 0.5f);
  EXPECT_EQ(scene().state, kDemoScenePlaying);
}

TEST_F(DemoScenePlayTest, ARequestIsTakenAtOnceOnlyByAnIdleScene) {
  // State 0 takes the request at once: id 5 goes into the entry, a load is requested and nothing
  // is left pending. State 6 goes on playing entry 3 and only notes 5 as pending. State -1 moves
  // to 1 but also keeps 5 pending, with no load request yet.
  struct Case {
    int32_t state;
    int32_t stateAfter;
    int32_t pendingAfter;
    int32_t entryIdAfter;
    uint8_t loadRequest;
  } cases[] = {{0, 1, -1, 5, 1}, {6, 6, 5, 3, 0}, {-1, 1, 5, 3, 0}};
  for (const Case& c : cases) {
    scene().state = c.state;
    scene().entryDemoIds[0] = 3;
    scene().pendingDemoId = -1;
    scene().loadRequest = 0;
    scene().loadIndex = -1;
    // Starts at 1, as loadIndex starts at -1, so the loop can show that both are reset even when
    // the request itself has to wait.
    scene().keepOwner = 1;
    RequestDemoEntry(&scene(), 5);
    EXPECT_EQ(scene().state, c.stateAfter) << c.state;
    EXPECT_EQ(scene().pendingDemoId, c.pendingAfter) << c.state;
    EXPECT_EQ(scene().entryDemoIds[0], c.entryIdAfter) << c.state;
    EXPECT_EQ(scene().loadRequest, c.loadRequest) << c.state;
    EXPECT_EQ(scene().loadIndex, 0) << c.state;
    EXPECT_EQ(scene().keepOwner, 0) << c.state;
  }
  // A gallery replay, or flag 0x80000000, refuses it.
  scene().state = 0;
  DemoGalleryReplay = 1;
  RequestDemoEntry(&scene(), 5);
  EXPECT_EQ(scene().state, 0);
  DemoGalleryReplay = 0;
  // The replay switch is already off again, so this refusal is down to the flag alone. The bit is
  // added to the event-scene flag rather than replacing it.
  GetGameModeState()->flagsA.fetch_or(0x80000000u);
  RequestDemoEntry(&scene(), 5);
  EXPECT_EQ(scene().state, 0);
}

// The holders are counted from the front up to the first empty slot; a
// filled slot behind a gap is not counted, and a full table gives all 72.
TEST(DemoCharaSlotsTest, OnlyTheLeadingFilledSlotsAreCounted) {
  // Only -1 means empty. Officer 0 is a real holder, so {0, 7, 2102} counts 3, while {4, -1, 9}
  // stops at the gap and counts 1.
  struct Case {
    std::vector<int32_t> officers;
    int32_t count;
  } cases[] = {{{}, 0}, {{12}, 1}, {{0, 7, 2102}, 3}, {{4, -1, 9}, 1}, {{-1, 5}, 0}};
  for (const Case& c : cases) {
    std::fill(std::begin(DemoCharaSlots), std::end(DemoCharaSlots), -1);
    for (size_t i = 0; i < c.officers.size(); ++i) DemoCharaSlots[i] = c.officers[i];
    EXPECT_EQ(CountFilledDemoSlots(), c.count) << c.officers.size();
  }
  // With no empty slot to stop at, the count has to end at the table's size.
  std::fill(std::begin(DemoCharaSlots), std::end(DemoCharaSlots), 3);
  EXPECT_EQ(CountFilledDemoSlots(), kDemoCharaSlotCount);
  // The table is global, so it is left empty for whatever runs next.
  std::fill(std::begin(DemoCharaSlots), std::end(DemoCharaSlots), -1);
}

// Music that already plays is not restarted: only the main fader moves,
// between the soft and the loud volume, over 4 seconds (240 ticks).
TEST(DemoBgmVolumeShiftTest, MovesTheMainFaderBetweenSoftAndLoudOverFourSeconds) {
  CBGMManager manager;
  struct Case {
    bool loud;
    float start;
    float target;
  } cases[] = {{true, 0.707f, 1.0f}, {false, 1.0f, 0.707f}};
  for (const Case& c : cases) {
    // No manager update runs between the two cases, so the first shift has made no progress when
    // the second replaces it. The second still starts from 1.0, the loud volume, and counts from 0
    // again.
    DemoBgmVolumeShift(&manager, c.loud);
    const BgmFaders faders = manager.GetFaders();
    EXPECT_FLOAT_EQ(faders.start[0], c.start) << c.loud;
    EXPECT_FLOAT_EQ(faders.target[0], c.target) << c.loud;
    EXPECT_EQ(faders.duration[0], 240u) << c.loud;
    EXPECT_EQ(faders.elapsed[0], 0u) << c.loud;
    // The other two faders are not the demo's.
    EXPECT_EQ(faders.duration[1], 0u);
    EXPECT_EQ(faders.duration[2], 0u);
  }
  DemoBgmVolumeShift(nullptr, true);  // no manager: nothing
}

// The step acts on the state it finds: ready switches to 2 ticks, rewinds the position from 80 to
// 0 and moves on to starting, while restore-rate returns to the fixture's 1 tick and moves on to
// waiting for the job. Calling it again in between must not rewind the entry.
TEST_F(DemoScenePlayTest, TheFrameRateSwitchesToThirtyForTheEntryAndBackAfterIt) {
  scene().state = kDemoSceneReady;
  scene().playPosition = 80.0f;
  SetDemoFrameRateStep(&scene());
  EXPECT_EQ(scene().state, kDemoSceneStarting);
  EXPECT_EQ(GetCurrentTicksPerFrame(), 2);
  EXPECT_FLOAT_EQ(scene().playPosition, 0.0f);
  EXPECT_FLOAT_EQ(scene().playStep, 2.0f);
  SetDemoFrameRateStep(&scene());  // state 4: nothing
  EXPECT_EQ(scene().state, kDemoSceneStarting);
  scene().state = kDemoSceneRestoreRate;
  SetDemoFrameRateStep(&scene());
  EXPECT_EQ(scene().state, kDemoSceneWaitJob);
  EXPECT_EQ(GetCurrentTicksPerFrame(), 1);
}

// The case without a replay runs first, since a bit raised by the other case would still be set.
// TearDown resets both the switch and the flags.
TEST_F(DemoScenePlayTest, HoldingTheSoundsRaisesTheReplayFlagOnlyDuringAGalleryReplay) {
  GameModeState* mode = GetGameModeState();
  mode->flagsA.fetch_and(~kModeGalleryReplay);
  HoldSoundsForDemo();  // no battle sound manager: only the flag rule runs
  EXPECT_EQ(mode->flagsA.load() & kModeGalleryReplay, 0u);
  DemoGalleryReplay = 1;
  HoldSoundsForDemo();
  EXPECT_NE(mode->flagsA.load() & kModeGalleryReplay, 0u) << "set at once, not at the next commit";
}

TEST(DemoEventObjectListTest, TimedObjectsAreCollectedAndStoppedOnesLeaveTheRunningList) {
  DemoEffectTrack tracks[4];
  DemoEventObjectList list;
  for (DemoEffectTrack& t : tracks) ASSERT_TRUE(RegisterDemoEventObject(&list, &t));
  tracks[0].state = 2;
  tracks[2].state = 2;
  // Placed behind the two entries that the update will write, so overwriting from the front would
  // not remove it; the rest of the list has to be cleared too.
  list.timed[3] = &tracks[3];  // last frame's list is dropped
  // Running: one started and active, one no longer active, one idle.
  tracks[1].kind = 1;
  tracks[1].state = 1;
  tracks[3].kind = 0;
  tracks[3].state = 1;
  // The one track that stays is put last, so keeping it means moving it from place 2 to place 0.
  // tracks[3] is in state 1 but has kind 0, and tracks[0] is in state 2, so both drop out.
  list.running[0] = &tracks[3];
  list.running[1] = &tracks[0];
  list.running[2] = &tracks[1];
  list.Update();
  EXPECT_EQ(list.timed[0], &tracks[0]);
  EXPECT_EQ(list.timed[1], &tracks[2]);
  EXPECT_EQ(list.timed[2], nullptr);
  EXPECT_EQ(list.timed[3], nullptr);
  EXPECT_EQ(list.running[0], &tracks[1]);
  EXPECT_EQ(list.running[1], nullptr);
}

TEST(DemoActorReleaseTest, EveryActorGoesBackAndLeavesItsList) {
  FakeDemoEntryHost host;
  DemoActorHead heads[3];
  heads[0].characterRow = kDemoPlayerRow;
  heads[1].listKind = 1;
  heads[2].listKind = 0;
  RegisterDemoActor(300, &host.actorTable, 0, &heads[0]);
  RegisterDemoActor(301, &host.actorTable, 1, &heads[1]);
  RegisterDemoActor(302, &host.actorTable, 0, &heads[2]);
  heads[0].actorIndex = 300;
  heads[1].actorIndex = 301;
  heads[2].actorIndex = 12;  // not a demo index: not handed back, only unbound
  for (DemoActorHead& h : heads) h.indexAssigned = 1;
  ReleaseDemoActors(&host.actorTable, &host);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"release actor 300", "release actor 301"}));
  EXPECT_EQ(heads[0].actorIndex, -1);
  EXPECT_EQ(heads[0].indexAssigned, 0);
  EXPECT_EQ(heads[2].actorIndex, -1);
  EXPECT_EQ(heads[2].indexAssigned, 0);
  // Demo indices start at 300, so actor 301 sits at place 1.
  EXPECT_EQ(host.actorTable.byIndex[1], nullptr);
  EXPECT_EQ(host.actorTable.lists[0][0], nullptr);
  EXPECT_EQ(host.actorTable.lists[1][0], nullptr);
  // Releasing the whole table leaves the player entry pointing at its head, although that head is
  // now unbound. The release by index, tested next, can clear it.
  EXPECT_EQ(host.actorTable.player, &heads[0]);
}

// One actor handed back by index: it leaves the list its kind names (none
// for other kinds), and the player entry goes with the player's row unless
// the player entry is of the second list and that list still holds one.
TEST(DemoActorReleaseTest, OneActorGoesBackByIndexAndThePlayerEntryFollowsItsRow) {
  struct Case {
    int32_t playerListKind;
    bool secondListHoldsOne;
    bool playerKept;
  };
  // The player leaves its list before that list is checked. In the third case it was the only one
  // there, so the list is empty and the player entry goes; in the second another actor remains and
  // the entry is kept.
  const Case cases[] = {{0, true, false}, {1, true, true}, {1, false, false}};
  for (const Case& c : cases) {
    FakeDemoEntryHost host;
    DemoActorHead player;
    player.characterRow = kDemoPlayerRow;
    player.listKind = c.playerListKind;
    DemoActorHead other;
    RegisterDemoActor(300, &host.actorTable, c.playerListKind, &player);
    if (c.secondListHoldsOne) RegisterDemoActor(301, &host.actorTable, 1, &other);
    player.actorIndex = 300;
    ReleaseDemoActor(&host.actorTable, c.playerListKind, 300, &host);
    EXPECT_EQ(host.actorTable.player != nullptr, c.playerKept) << c.playerListKind << c.secondListHoldsOne;
    EXPECT_EQ(host.actorTable.byIndex[0], nullptr);
    EXPECT_EQ(host.actorTable.lists[0][0], nullptr);
    // In the second case the other actor was registered behind the player, at place 1, so finding
    // it at place 0 shows that the list closes its gap.
    EXPECT_EQ(host.actorTable.lists[1][0], c.secondListHoldsOne ? &other : nullptr);
    EXPECT_EQ(player.actorIndex, -1);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"release actor 300"}));
  }
  FakeDemoEntryHost host;
  DemoActorHead head;
  RegisterDemoActor(305, &host.actorTable, 0, &head);
  head.actorIndex = 305;
  ReleaseDemoActor(&host.actorTable, 2, 305, &host);  // a kind of neither list
  // The kind passed in picks the list, so with 2 the head stays listed, even though its index
  // entry is cleared and 305 goes back to the host.
  EXPECT_EQ(host.actorTable.lists[0][0], &head);
  EXPECT_EQ(host.actorTable.byIndex[5], nullptr);
  ReleaseDemoActor(&host.actorTable, 0, 299, &host);  // outside the demo indices
  ReleaseDemoActor(&host.actorTable, 0, 306, &host);  // no entry
  ReleaseDemoActor(nullptr, 0, 300, &host);
  // The host's record has not grown, so none of the three calls above reached it.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"release actor 305"}));
}

TEST(DemoLightingBuffersTest, EveryBufferGoesBackToTheRecordsAllocator) {
  TestAllocator allocator;
  DemoLightingTrack track;
  track.allocator = &allocator;
  auto block = [&](uint32_t size) { return allocator.Alloc(size, kDemoAllocTag); };
  track.pointLightCount = 2;
  track.pointLights = static_cast<DemoPointLightDefinition*>(block(2 * sizeof(DemoPointLightDefinition)));
  // Each definition has a key block of its own. The release must read these pointers before it
  // frees the array that holds them.
  for (uint32_t i = 0; i < 2; ++i) track.pointLights[i].keys = static_cast<DemoPointLightKey*>(block(16));
  track.pointStates = static_cast<DemoPointLightState*>(block(2 * sizeof(DemoPointLightState)));
  track.pointLightOverride = static_cast<uint8_t*>(block(2));
  track.spotLightCount = 1;
  track.spotLights = static_cast<DemoSpotLightDefinition*>(block(sizeof(DemoSpotLightDefinition)));
  track.spotLights[0].keys = static_cast<DemoSpotLightKey*>(block(20));
  track.spotStates = static_cast<DemoSpotLightState*>(block(sizeof(DemoSpotLightState)));
  track.tintTrack.keys = static_cast<DemoLightTintKey*>(block(12));
  track.fogTrack.keys = static_cast<DemoLightFogKey*>(block(32));
  ReleaseDemoLightingBuffers(&track);
  // Ten blocks were taken: six for the point lights, counting two key blocks, three for the spot
  // light and one each for tint and fog, less the shared count of none left over.
  EXPECT_EQ(allocator.LiveBlocks(), 0);
  EXPECT_EQ(track.pointLights, nullptr);
  EXPECT_EQ(track.pointLightOverride, nullptr);
  EXPECT_EQ(track.pointLightCount, 0u);
  EXPECT_EQ(track.spotLightCount, 0u);
  // Harmless because the first release left null pointers and zero counts; a count still at 2
  // would make this call look for keys through a null array.
  ReleaseDemoLightingBuffers(&track);
  ReleaseDemoLightingBuffers(nullptr);
}

TEST_F(DemoScenePlayTest, AnEntrysLightsAreRegisteredAtItsStartAndReturnedAtItsStop) {
  ASSERT_NE(CreateLightManager(), nullptr);
  LightManager* manager = GetLightManager();
  // The checks compare with these starting counts, so they hold even if the manager already has
  // lights of its own.
  const uint32_t points = manager->PointLiveCount();
  const uint32_t spots = manager->SpotLiveCount();
  DemoLightingTrack lighting;
  DemoPointLightDefinition pointDefs[2] = {};
  DemoSpotLightDefinition spotDefs[1] = {};
  for (DemoPointLightDefinition& d : pointDefs) d.range = d.scale = 1.0f;
  spotDefs[0].range = spotDefs[0].scale = 1.0f;
  spotDefs[0].innerAngle = 20.0f;
  spotDefs[0].outerAngle = 40.0f;
  lighting.pointLights = pointDefs;
  lighting.pointLightCount = 2;
  lighting.spotLights = spotDefs;
  lighting.spotLightCount = 1;
  entries_[0].lighting = &lighting;
  entries_[0].lightingCount = 1;
  // One place per definition. The scene only points at these arrays, and the handles kept in them
  // are what the stop uses to return the lights.
  uint16_t pointHandles[2] = {};
  uint16_t spotHandles[1] = {};

  RegisterDemoLights(&scene());  // no handle tables: nothing registered
  EXPECT_EQ(manager->PointLiveCount(), points);
  scene().pointLightHandles[0] = pointHandles;
  scene().spotLightHandles[0] = spotHandles;
  RegisterDemoLights(&scene());
  EXPECT_EQ(manager->PointLiveCount(), points + 2);
  EXPECT_EQ(manager->SpotLiveCount(), spots + 1);
  UnregisterDemoLights(&scene());
  EXPECT_EQ(manager->PointLiveCount(), points);
  EXPECT_EQ(manager->SpotLiveCount(), spots);
  UnregisterDemoLights(&scene());  // a second stop returns nothing twice
  EXPECT_EQ(manager->SpotLiveCount(), spots);
  // The track, its definitions and the handle arrays are locals of this test, while the entries
  // and the scene live on in the fixture, so the pointers are cleared before the locals go.
  entries_[0].lighting = nullptr;
  entries_[0].lightingCount = 0;
  scene().pointLightHandles[0] = nullptr;
  scene().spotLightHandles[0] = nullptr;
  DestroyLightManager();
}

}  // namespace
