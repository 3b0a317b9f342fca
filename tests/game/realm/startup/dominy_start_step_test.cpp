// The realm mode's first screens: the load screen ending once its job is
// over, the start step's next step from the set-up frame's result and the
// new-realm flag, and the installation into the mode services.
//
// Reader 0's threads are not started: the job's slot is driven by hand.

#include "game/realm/startup/dominy_start_step.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/memory/program_heap.h"
#include "game/app/mode_services.h"
#include "game/data/archive/back_readers.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/strategy_event_install.h"
#include "game/realm/startup/dominy_frame.h"
#include "game/realm/startup/dominy_load_frame.h"
#include "game/realm/startup/realm_start_flags.h"
#include "game/ui/ui_state.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/realm/startup/held_job_slot.h"
#include "tests/support/scoped_services.h"

namespace {

// ------------------------------------------------------------ the load screen ---

int g_jobRuns = 0;
// The job is known by its address: the slot helpers compare function pointers, so the tests need a
// function of their own that no other request uses.
void TestInitJob() { ++g_jobRuns; }


class LoadFrameTest : public ::testing::Test {
 protected:
  // The readers' slots are global and outlive the frame, so a request still held here would be
  // found again by the next test.
  void TearDown() override { ClearHeldJobSlot(&TestInitJob); }
  FrameWorld world_;
};

// The first Update queues the job; each later one only looks at the slot's state, which the test
// sets by hand.
TEST_F(LoadFrameTest, TheFirstStepQueuesTheJobAndTheScreenWaitsWhileItRuns) {
  CDominyLoadFrame frame(&TestInitJob);
  frame.OnEnter();
  frame.Update();
  EXPECT_EQ(frame.step, 1);
  EXPECT_EQ(GetBackReadResult(0, &TestInitJob), kBackReadQueued);
  EXPECT_EQ(frame.messageRecord.state, kUiOpening);
  // 15 steps for 0.25 s means 60 steps a second.
  EXPECT_EQ(GetScreenFade()->remaining, 15) << "a 0.25 s fade in";
  // The state goes back from running to queued at the end, so the screen must judge by the present
  // state and not by progress seen earlier.
  for (uint32_t state : {kBackReadQueued, kBackReadRunning, kBackReadQueued}) {
    HeldJobSlot(&TestInitJob)->state.store(state);
    frame.Update();
    EXPECT_FALSE(frame.IsDone()) << state;
  }
}

// A request that has vanished counts as finished, otherwise the screen would wait forever for a
// job nobody holds.
TEST_F(LoadFrameTest, TheScreenEndsOnceTheJobIsDoneOrGone) {
  enum class End { kDone, kGone };
  for (End end : {End::kDone, End::kGone}) {
    CDominyLoadFrame frame(&TestInitJob);
    frame.OnEnter();
    frame.Update();
    if (end == End::kDone) {
      // This store plays the reader thread's part; the frame notices it at its next Update.
      HeldJobSlot(&TestInitJob)->state.store(kBackReadDone);
    } else {
      // Stopped readers forget their requests (and a full reader drops one).
      StopBackReaders();
    }
    frame.Update();
    EXPECT_EQ(frame.resultCode.load(), kDominyLoadFinished) << static_cast<int>(end);
    EXPECT_EQ(GetBackReadResult(0, &TestInitJob), 0u) << "the finished job is taken off the reader";
    EXPECT_EQ(frame.messageRecord.state, kUiClosing);
    // Does nothing when the frame has already taken the job off, since no slot then matches.
    ClearHeldJobSlot(&TestInitJob);
    // The stop and hold words are global too and must be back at 0 before another pass or test
    // queues a job.
    GetBackReader(0).stop.store(0);
    GetBackReader(0).hold.store(0);
  }
}

TEST_F(LoadFrameTest, AFrameOfItsOwnRunsTheRealmInitialisation) {
  CDominyLoadFrame frame;
  frame.Update();
  EXPECT_EQ(GetBackReadResult(0, &RealmInitJob), kBackReadQueued);
  // TearDown clears only the test's own job, so this request has to be cancelled here.
  CancelBackRead(0, &RealmInitJob);
}

// ---------------------------------------------------------------- the start step ---

TEST(StartStepTest, TheNextStepFollowsTheResultAndTheNewRealm) {
  // The ending results win even over a new realm, while other numbers, such as 6 and 3, are
  // treated like a started set-up.
  struct Case {
    int32_t result;
    bool newRealm;
    // Counts only together with a new realm: started with both set gives the battle, but carried
    // alone still gives the opening event.
    bool carried;
    int32_t expected;
  } const cases[] = {
      {kSetupLeft, true, false, kDominyStepEnd},       {kFrameSoftReset, true, false, kDominyStepEnd},
      {kFrameQuit, false, false, kDominyStepEnd},      {kSetupStarted, false, false, kDominyStepOpeningEvent},
      {kSetupStarted, false, true, kDominyStepOpeningEvent},
      {kSetupStarted, true, false, kDominyStepResidence},
      {kSetupStarted, true, true, kDominyStepBattle},  {6, true, false, kDominyStepResidence},
      {3, false, false, kDominyStepOpeningEvent},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseStartNextStep(c.result, c.newRealm, c.carried), c.expected)
        << c.result << " " << c.newRealm << " " << c.carried;
  }
}

int32_t g_hostResult = 0;
bool g_hostCreates = false;
// Stands in for running the set-up frame. It is a plain function pointer, so its script sits in
// globals; the flag is raised during the call, before the step can read the result.
int32_t ScriptedHost(CDominyFrame* frame) {
  EXPECT_NE(frame, nullptr);
  if (g_hostCreates) SetNewRealmCreated(true);
  return g_hostResult;
}

class StartStepRunTest : public state_rules::StateRulesTest {
 protected:
  // The frame world is built after the base fixture's set-up and, in TearDown, destroyed before
  // the base's, hence the pointer instead of a plain member.
  void SetUp() override {
    StateRulesTest::SetUp();
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    SetNewRealmCreated(false);
  }
  void TearDown() override {
    DeleteResidenceTurnController();
    ReleaseStrategyEvents();
    SetNewRealmCreated(false);
    world_.reset();
    StateRulesTest::TearDown();
  }
  std::unique_ptr<FrameWorld> world_;
};

TEST_F(StartStepRunTest, ANewRealmGoesToTheResidenceWithAFreshControllerAndTheFlagCleared) {
  ASSERT_TRUE(CreateResidenceTurnController());
  // Marks the controller as left over from an earlier game.
  GetResidenceTurnController()->exitCode = kExitStartFrame;
  ASSERT_TRUE(EnterStrategyEvents());
  g_hostResult = kSetupStarted;
  g_hostCreates = true;
  EXPECT_EQ(RunDominyStartStep(&ScriptedHost), kDominyStepResidence);
  EXPECT_FALSE(IsNewRealmCreated());
  EXPECT_EQ(GetResidenceTurnController(), nullptr) << "the old game's month is not resumed";
  EXPECT_EQ(GetStrategyEventContext(), nullptr) << "nor its strategy event context kept";
}

TEST_F(StartStepRunTest, WithoutANewRealmTheStepGoesOnOrEnds) {
  ASSERT_TRUE(CreateResidenceTurnController());
  ASSERT_TRUE(EnterStrategyEvents());
  // What the game before left in its context: a target influence and a
  // prepared alternative.
  GetStrategyEventContext()->targetInfluence = 7;
  // 7 and 42 differ from the -1 expected after entering again, so a context that was kept would
  // show.
  GetStrategyEventContext()->paramSlots[0].words[0] = 42;
  g_hostCreates = false;
  g_hostResult = kSetupStarted;
  EXPECT_EQ(RunDominyStartStep(&ScriptedHost), kDominyStepOpeningEvent);
  EXPECT_NE(GetResidenceTurnController(), nullptr) << "a loaded realm keeps its controller";
  // The loaded game is entered with a context of its own, as when it is
  // loaded from the front end.
  ASSERT_TRUE(EnterStrategyEvents());
  EXPECT_EQ(GetStrategyEventContext()->targetInfluence, -1);
  EXPECT_EQ(GetStrategyEventContext()->paramSlots[0].words[0], -1);
  g_hostResult = kSetupLeft;
  EXPECT_EQ(RunDominyStartStep(&ScriptedHost), kDominyStepEnd);
  EXPECT_EQ(RunDominyStartStep(nullptr), kDominyStepEnd);
}

TEST_F(StartStepRunTest, TheInstalledSetMakesTheLoadScreenAndRunsOnlyTheStartStep) {
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  // Adding 100 marks an answer from the earlier handler: the residence step must come back 100
  // higher, which proves it was passed on. Both handlers must be in place before the installation
  // for this to work.
  mode->dominyStep = [](int32_t step) { return step + 100; };
  mode->createScreen = [](SCREEN_ID) -> CFrame* { return nullptr; };
  InstallDominyStartup();
  const ModeServices& services = GetModeServices();
  EXPECT_EQ(services.dominyStep(kDominyStepResidence), kDominyStepResidence + 100);
  EXPECT_EQ(services.createScreen(SCREEN_EDIT), nullptr);
  CFrame* load = services.createScreen(SCREEN_DOMINY_LOAD);
  ASSERT_NE(dynamic_cast<CDominyLoadFrame*>(load), nullptr);
  // The screen goes back through the same services that made it.
  services.destroyScreen(load);
}

}  // namespace
