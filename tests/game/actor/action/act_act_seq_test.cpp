/*
 * Drives scripted action sequences frame by frame and checks what they do to the actor, the
 * scripted pad and the outside world. A test starts a sequence with StartActionSequence, then
 * Frame advances the clocks and steps of the listed sequences as the manager would. Calls to the
 * stage, view and director end up in the global g_seq, while the pad records are shared per side,
 * so SetUp clears both before a test runs. Conditions a sequence waits for, such as action states
 * or finished turns, are set by hand, because Frame runs nothing but sequences.
 */
#include "game/actor/action/act_act_seq.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_services.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/actor_factory.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// A motion-node action whose action-state answers a test chooses.
class StateAnswerAction : public ChosenConditionAction {
 public:
  // Bit N of states is the answer for action state N, so a value of 1 << 6 says yes to state 6 and
  // no to the others. The range check keeps the shift within the 64 bits.
  bool TestActionState(int32_t code) override { return code >= 0 && code < 64 && ((states >> code) & 1u) != 0; }
  uint64_t states = 0;
};

using SeqActor = CActDataTmpl<StateAnswerAction, FakeCollision, RecordingInput, AnswerModel, RecordingMotion,
                              FakePosition, FakeEffect, RecordingBehavior, AnswerStatus>;

// What the stage, the view and the director were told.
struct SeqWorld {
  // While false, the position service fails, which makes a purler start directly in its last
  // state, 8.
  bool gimmickExists = true;
  hxgl::S_VECTOR4 gimmickAt{100.0f, 9000.0f, -50.0f, 1.0f};
  std::vector<int32_t> asked;
  std::vector<int32_t> broken;
  std::vector<std::vector<int32_t>> viewRequests;
  std::vector<std::vector<int32_t>> presets;
};
// Global because the service lambdas in SetUp capture nothing and still need somewhere to record
// their calls.
SeqWorld g_seq;

class ActionSequenceTest : public BasicActionTest<SeqActor> {
 protected:
  void SetUp() override {
    g_seq = SeqWorld{};
    InstallActorActionServices(&*services_);
    // Set after InstallActorActionServices, so these recording lambdas are the last thing written
    // to the services before the base SetUp runs.
    services_->stageGimmickPosition = [](int32_t n, hxgl::S_VECTOR4* out) {
      g_seq.asked.push_back(n);
      // The request is recorded even when it fails, and out is left unwritten in that case.
      if (!g_seq.gimmickExists) return false;
      *out = g_seq.gimmickAt;
      return true;
    };
    services_->breakStageBridge = [](int32_t n) { g_seq.broken.push_back(n); };
    services_->setSideViewRequest = [](int32_t side, int32_t request, uint8_t flag) {
      g_seq.viewRequests.push_back({side, request, flag});
    };
    services_->setDirectorPreset = [](int32_t which, int32_t slot, int32_t side) {
      g_seq.presets.push_back({which, slot, side});
    };
    BasicActionTest<SeqActor>::SetUp();
    actor_ = Place(0, 0);
    ASSERT_NE(actor_, nullptr);
    actor_->status.SetFlags(0x1, 0);  // player 1: side 0
    // The pad records outlive a test, so both sides are cleared here.
    for (int32_t side = 0; side < 2; ++side) *GetScriptedPad(side) = ScriptedPadRecord{};
  }

  // Reaches listed sequences only. A test that leaves one running outside the list has to reset it
  // itself.
  void TearDown() override {
    // Give back what a test left running before the manager goes.
    for (CActActSeqBase*& listed : manager_->actionSequences) {
      if (listed != nullptr) listed->Reset();
      listed = nullptr;
    }
    BasicActionTest<SeqActor>::TearDown();
  }

  // One frame of the manager's sequence work: the clocks of the listed
  // sequences, then their steps; an ended one is reset and unlisted.
  void Frame() {
    CActActSeqBase** list = manager_->actionSequences;
    // Clocks move before any step, so a freshly started sequence sees 1 at its first Update, and a
    // wait of 70 frames ends on the 70th call.
    for (int32_t i = 0; i < 2 && list[i] != nullptr; ++i) list[i]->timer += 1.0f;
    int32_t i = 0;
    // The index stays put after a removal, since the following sequence has just moved into this
    // place and still needs its step this frame.
    while (i < 2 && list[i] != nullptr) {
      if (!list[i]->Update()) {
        ++i;
        continue;
      }
      list[i]->Reset();
      // Closes the gap. With i = 0, entry 1 moves to 0 and entry 2 to 1; entry 2 is the null that
      // ends the list and must stay null.
      for (int32_t k = i; k < 2; ++k) list[k] = list[k + 1];
    }
  }
  void Frames(int32_t n) {
    for (int32_t k = 0; k < n; ++k) Frame();
  }

  bool Listed(const CActActSeqBase* sequence) const {
    return manager_->actionSequences[0] == sequence || manager_->actionSequences[1] == sequence;
  }

  SeqActor* actor_ = nullptr;
};

// Bit 0x1000 of the first status word is set on an actor while a sequence holds it.
bool UnderSequence(CActDataBase* actor) { return (actor->GetStatus()->FirstFlags() & 0x1000) != 0; }

TEST(ScriptedPadSourceTest, CopiesTheSideRecordIntoTheOutputsGiven) {
  ScriptedPadRecord* pad = GetScriptedPad(1);
  ASSERT_NE(pad, nullptr);
  *pad = ScriptedPadRecord{{0x1000000u, 0}, 0.5f, -127, 3};
  uint64_t word = 7;
  float angle = 9.0f;
  int16_t y = 1;
  int16_t x = 1;
  // Null outputs are skipped, so a caller may ask for part of the record. Between them, this call
  // and the next cover the four outputs.
  ScriptedPadSource(1, &word, nullptr, nullptr, &x);
  EXPECT_EQ(word, 0x1000000u);
  EXPECT_EQ(x, 3);
  ScriptedPadSource(1, nullptr, &angle, &y, nullptr);
  EXPECT_FLOAT_EQ(angle, 0.5f);
  EXPECT_EQ(y, -127);
  // A pad index that names no side touches nothing.
  for (int32_t side : {-1, 2, 150}) {
    word = 7;
    ScriptedPadSource(side, &word, &angle, &y, &x);
    EXPECT_EQ(word, 7u) << side;
    EXPECT_EQ(GetScriptedPad(side), nullptr) << side;
  }
  *pad = ScriptedPadRecord{};
}

// The objects exist before any start and are reused: slots 0 and 1 serve purlers, the later ones
// break-bridges. State -1, kind -1 and a null actor mark an idle one.
TEST_F(ActionSequenceTest, TheManagerHoldsTwoIdlePurlersThenTwoIdleBreakBridges) {
  for (int32_t slot = 0; slot < kActSeqCount; ++slot) {
    CActActSeqBase* sequence = manager_->actionSequenceObjects[slot];
    ASSERT_NE(sequence, nullptr) << slot;
    EXPECT_EQ(dynamic_cast<CActActSeqPurler*>(sequence) != nullptr, slot < 2) << slot;
    EXPECT_EQ(dynamic_cast<CActActSeqBreakBridge*>(sequence) != nullptr, slot >= 2) << slot;
    EXPECT_EQ(ActionSequenceState(sequence), -1);
    EXPECT_EQ(sequence->kind, -1);
    EXPECT_EQ(sequence->actor, nullptr);
  }
  EXPECT_EQ(manager_->actionSequences[0], nullptr);
}

// Bit 0 alone decides: 0x3 still gives side 0, while 0x2 and no flags at all give side 1.
TEST_F(ActionSequenceTest, SideIsZeroOnlyForPlayerOne) {
  const struct {
    uint32_t flags;
    int32_t side;
  } cases[] = {{0x1, 0}, {0x3, 0}, {0x2, 1}, {0x0, 1}};
  for (const auto& c : cases) {
    // SetUp and the previous case leave bits behind, so both are cleared before the case's own are
    // set.
    actor_->status.ClearFlags(0x3, 0);
    actor_->status.SetFlags(c.flags, 0);
    EXPECT_EQ(ActionSequenceSide(actor_), c.side) << c.flags;
  }
}

// ------------------------------------------------------------- break-bridge

TEST_F(ActionSequenceTest, BreakBridgeTakesThePadAsksForANewActionAndBreaksAfter70Frames) {
  *GetScriptedPad(0) = ScriptedPadRecord{{5, 6}, 1.0f, 4, 4};
  // The pad was filled with other values above, so the checks below prove that starting puts it at
  // rest: no buttons, axis 0 and an angle of two pi, not zero.
  CActActSeqBase* started = StartActionSequence(manager_, kActSeqBreakBridge, actor_, 2);
  ASSERT_EQ(started, manager_->actionSequenceObjects[2]);
  auto* bridge = static_cast<CActActSeqBreakBridge*>(started);
  EXPECT_TRUE(Listed(bridge));
  EXPECT_EQ(bridge->state, 0);
  EXPECT_EQ(bridge->side, 0);
  EXPECT_EQ(bridge->flags, CActActSeqBase::kRunning);
  EXPECT_TRUE(UnderSequence(actor_));
  EXPECT_EQ(actor_->input.inputFilter, &ScriptedPadSource);
  const ScriptedPadRecord& pad = *GetScriptedPad(0);
  EXPECT_EQ(pad.buttons[0], 0u);
  EXPECT_EQ(pad.buttons[1], 0u);
  EXPECT_FLOAT_EQ(pad.angle, hxgl::kTwoPi);
  EXPECT_EQ(pad.axis1, 0);
  EXPECT_NE(actor_->action.actionFlags & kActRequestNode3138, 0u);

  // The clock stands at 69 here, one short of the break.
  Frames(69);
  EXPECT_TRUE(g_seq.broken.empty());
  Frame();
  EXPECT_EQ(g_seq.broken, std::vector<int32_t>{2});
  EXPECT_EQ(bridge->state, 1);
  // Without action state 5 it waits however long.
  Frames(500);
  EXPECT_EQ(bridge->state, 1);
  EXPECT_TRUE(Listed(bridge));
  // State 1 waits for action state 5. Its arrival leads to state 2, and the step after that ends
  // the sequence and resets it.
  actor_->action.states = uint64_t{1} << 5;
  Frame();
  EXPECT_EQ(bridge->state, 2);
  Frame();
  EXPECT_FALSE(Listed(bridge));
  EXPECT_EQ(bridge->state, -1);
  EXPECT_EQ(bridge->actor, nullptr);
  EXPECT_EQ(bridge->kind, -1);
  EXPECT_EQ(bridge->gimmick, -1);
  EXPECT_EQ(bridge->timer, 0.0f);
  EXPECT_EQ(bridge->flags, 0u);
  EXPECT_FALSE(UnderSequence(actor_));
  EXPECT_EQ(actor_->input.inputFilter, nullptr);
  // Still one call after more than 500 further frames: the break happens on leaving state 0 and
  // isn't repeated.
  EXPECT_EQ(g_seq.broken.size(), 1u);
}

TEST_F(ActionSequenceTest, ABreakBridgeLeftByAManagerResetCountsItsFramesAfresh) {
  // Unlisted by a manager reset one step before its end, its clock far on.
  auto* bridge = static_cast<CActActSeqBreakBridge*>(manager_->actionSequenceObjects[2]);
  bridge->state = 2;
  bridge->timer = 500.0f;
  bridge->flags = CActActSeqBase::kRunning;
  ASSERT_EQ(StartActionSequence(manager_, kActSeqBreakBridge, actor_, 1), bridge);
  // With the old clock of 500 kept, the 70-frame wait would be over at the first step. The single
  // frame and the 69 below add up to a full fresh wait.
  EXPECT_EQ(bridge->timer, 0.0f);
  Frame();
  EXPECT_TRUE(g_seq.broken.empty());
  Frames(69);
  EXPECT_EQ(g_seq.broken, std::vector<int32_t>{1});
}

// Numbers outside 0 to 3 don't stop the sequence: it reaches state 1 after 70 frames as usual and
// merely skips the call to the stage.
TEST_F(ActionSequenceTest, BreakBridgeAsksOnlyForBridgesZeroToThree) {
  for (int32_t gimmick : {-1, 0, 3, 4, 40}) {
    g_seq.broken.clear();
    CActActSeqBase* started = StartActionSequence(manager_, kActSeqBreakBridge, actor_, gimmick);
    ASSERT_NE(started, nullptr);
    Frames(70);
    EXPECT_EQ(static_cast<CActActSeqBreakBridge*>(started)->state, 1) << gimmick;
    EXPECT_EQ(g_seq.broken.size(), gimmick >= 0 && gimmick <= 3 ? 1u : 0u) << gimmick;
    // Reset makes the object idle and clearing the entry unlists it, so the next number starts
    // from an empty list.
    started->Reset();
    manager_->actionSequences[0] = nullptr;
  }
}

// ----------------------------------------------------------------- the set

TEST_F(ActionSequenceTest, AThirdSequenceRunsUnlistedAndIsNeverAdvanced) {
  SeqActor* second = Place(0, 1);
  SeqActor* third = Place(0, 2);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  CActActSeqBase* a = StartActionSequence(manager_, kActSeqBreakBridge, actor_, 0);
  CActActSeqBase* b = StartActionSequence(manager_, kActSeqBreakBridge, second, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // Both break-bridges are busy: none is left for the kind.
  EXPECT_EQ(StartActionSequence(manager_, kActSeqBreakBridge, third, 2), nullptr);
  g_seq.gimmickExists = false;
  CActActSeqBase* c = StartActionSequence(manager_, kActSeqPurler, third, 5);
  // The list takes two sequences, but a third still starts: it is marked running and holds its
  // actor. Without a list entry it gets neither clock nor step, hence the timer of 0 after 80
  // frames.
  ASSERT_EQ(c, manager_->actionSequenceObjects[0]);
  EXPECT_FALSE(Listed(c));
  EXPECT_EQ(manager_->actionSequences[2], nullptr);
  EXPECT_EQ(c->flags, CActActSeqBase::kRunning);
  Frames(80);
  EXPECT_EQ(c->timer, 0.0f);
  // Past 70 the bridge sits in state 1, waiting for action state 5, so it stays listed and its
  // clock keeps counting.
  EXPECT_EQ(a->timer, 80.0f);
  EXPECT_EQ(c->actor, third);
  // TearDown walks the list and would miss this one.
  c->Reset();
}

TEST_F(ActionSequenceTest, ASequenceStillListedIsNotTakenAgain) {
  g_seq.gimmickExists = false;
  CActActSeqBase* first = StartActionSequence(manager_, kActSeqPurler, actor_, 5);
  ASSERT_EQ(first, manager_->actionSequenceObjects[0]);
  // State 8 is neither 0 nor 1, but the purler still waits for its step.
  CActActSeqBase* second = StartActionSequence(manager_, kActSeqPurler, actor_, 6);
  EXPECT_EQ(second, manager_->actionSequenceObjects[1]);
  EXPECT_EQ(manager_->actionSequences[0], first);
  EXPECT_EQ(manager_->actionSequences[1], second);
  // The second start must not have overwritten the first one's gimmick number.
  EXPECT_EQ(first->gimmick, 5);
  EXPECT_EQ(StartActionSequence(manager_, 2, actor_, 0), nullptr);
  EXPECT_EQ(StartActionSequence(manager_, kActSeqPurler, nullptr, 0), nullptr);
  EXPECT_EQ(StartActionSequence(nullptr, kActSeqPurler, actor_, 0), nullptr);
}

// ------------------------------------------------------------------ purler

TEST_F(ActionSequenceTest, APurlerWithoutItsGimmickEndsAtItsFirstStep) {
  g_seq.gimmickExists = false;
  auto* purler = static_cast<CActActSeqPurler*>(StartActionSequence(manager_, kActSeqPurler, actor_, 9));
  ASSERT_NE(purler, nullptr);
  // State 8 is the closing state. The actor is marked as under a sequence even so, but the
  // scripted pad is not installed.
  EXPECT_EQ(purler->state, 8);
  EXPECT_TRUE(UnderSequence(actor_));
  EXPECT_EQ(actor_->input.inputFilter, nullptr);
  hxgl::S_VECTOR4 out{1.0f, 2.0f, 3.0f, 4.0f};
  CallSideActionSequence(manager_->actionSequences, 0, &out);
  EXPECT_EQ(out.x, 1.0f);  // no gimmick: left as it was
  Frame();
  EXPECT_FALSE(Listed(purler));
  EXPECT_EQ(purler->state, -1);
  EXPECT_FALSE(UnderSequence(actor_));
}

TEST_F(ActionSequenceTest, APurlerLeftMidSceneByAManagerResetStartsWithoutItsOldPartner) {
  // A manager reset empties the list but leaves the objects as they were:
  // here a purler in state 3 that still points at an actor of the battle
  // before. Taking it again must not step or delete that actor.
  SeqActor* bystander = Place(0, 1);
  ASSERT_NE(bystander, nullptr);
  auto* purler = static_cast<CActActSeqPurler*>(manager_->actionSequenceObjects[0]);
  purler->state = 3;
  purler->partner = bystander;
  purler->mark = 55.0f;
  g_seq.gimmickExists = false;
  ASSERT_EQ(StartActionSequence(manager_, kActSeqPurler, actor_, 4), purler);
  EXPECT_EQ(purler->partner, nullptr);
  // The mark is the clock value from which a state measures its wait, so a stale 55 would upset
  // the timing of the new run.
  EXPECT_EQ(purler->mark, 0.0f);
  Frame();
  EXPECT_FALSE(Listed(purler));
  // The old partner is still in its slot, so dropping the pointer did not remove the actor.
  EXPECT_EQ(ActorAtIndex(manager_, 1), bystander);
  EXPECT_FALSE(UnderSequence(actor_));
}

class PurlerWalkTest : public ActionSequenceTest {
 protected:
  // Starts the purler, lets the timed turn and move run out and takes the
  // step that spawns (or fails to spawn) the partner.
  CActActSeqPurler* StartAndSettle() {
    auto* purler = static_cast<CActActSeqPurler*>(StartActionSequence(manager_, kActSeqPurler, actor_, 7));
    if (purler == nullptr) return nullptr;
    EXPECT_EQ(purler->state, 0);
    EXPECT_EQ(actor_->input.inputFilter, &ScriptedPadSource);
    EXPECT_FLOAT_EQ(actor_->position.TurnRequestTime, 20.0f);
    // A fixed heading: the same angle is expected from tests that place the actor at quite
    // different positions.
    EXPECT_FLOAT_EQ(actor_->position.TurnRequestAngle, 0.9250245f);
    EXPECT_FLOAT_EQ(actor_->position.FacePointTime, 20.0f);
    EXPECT_FLOAT_EQ(actor_->position.FacePoint[0], g_seq.gimmickAt.x);
    EXPECT_FLOAT_EQ(actor_->position.FacePoint[2], g_seq.gimmickAt.z);
    Frames(3);
    EXPECT_EQ(purler->state, 0);  // still turning and moving
    // Frame doesn't run down the position's timers, so the test ends them. Both -1 and 0 count as
    // finished.
    actor_->position.TurnRequestTime = -1.0f;
    actor_->position.FacePointTime = 0.0f;
    Frame();
    EXPECT_EQ(purler->state, 1);
    EXPECT_NE(actor_->action.actionFlags & kActRequestRecovery, 0u);
    return purler;
  }
  const ScriptedPadRecord& Pad() const { return *GetScriptedPad(0); }
};

TEST_F(PurlerWalkTest, WithoutAPartnerItWalksItsStatesWithTheSoloPresses) {
  // No index of 150..299 is free: the partner ring is drained.
  while (TakeVehicleActorIndex(-1, 0) >= 0) {
  }
  actor_->position.Position.y = 9000.0f;
  CActActSeqPurler* purler = StartAndSettle();
  ASSERT_NE(purler, nullptr);
  EXPECT_EQ(purler->partner, nullptr);
  // An index of -1 tells the behaviour that there is no partner to mount.
  EXPECT_EQ(actor_->behaviour.mountCalls, std::vector<int32_t>{-1});

  // State 1 lasts 30 frames from its entry, not from the start of the sequence.
  Frames(29);
  EXPECT_EQ(purler->state, 1);
  Frame();
  EXPECT_EQ(purler->state, 2);
  EXPECT_FLOAT_EQ(Pad().angle, 0.9250245f);
  EXPECT_EQ(Pad().axis1, -127);
  // State 2 waits for action state 6 as well as 30 frames.
  Frames(40);
  EXPECT_EQ(purler->state, 2);
  actor_->action.states = uint64_t{1} << 6;
  Frame();
  // States don't run in numeric order: the walk goes 0, 1, 2, 4, 5, 3, 6, 7, 8.
  EXPECT_EQ(purler->state, 4);
  // The first press lasts one frame and then gives way to the held button. Alone these are 4 and
  // 0x2000000; with a partner they are 2 and 0x1000000.
  EXPECT_EQ(Pad().buttons[0], 4u);
  Frame();
  EXPECT_EQ(Pad().buttons[0], 0x2000000u);
  // With the frame above this makes 30 since state 4 was entered, which is when the view request
  // and added state 36 appear.
  Frames(29);
  EXPECT_EQ(purler->state, 5);
  EXPECT_EQ(g_seq.viewRequests, (std::vector<std::vector<int32_t>>{{0, 9, 1}}));
  EXPECT_TRUE(HasAddState(&actor_->action, 36));
  Frames(100);
  EXPECT_EQ(purler->state, 3);
  EXPECT_FALSE(HasAddState(&actor_->action, 36));
  // Airborne (action state 2): state 3 holds and the pad shows the hold.
  actor_->action.states = uint64_t{1} << 2;
  Frames(5);
  EXPECT_EQ(purler->state, 3);
  EXPECT_EQ(Pad().buttons[0], 0x2000000u);
  // With action state 2 gone, state 3 lets go at its next step; state 36 comes back and three
  // director slots are switched on for side 0.
  actor_->action.states = 0;
  Frame();
  EXPECT_EQ(purler->state, 6);
  EXPECT_TRUE(HasAddState(&actor_->action, 36));
  EXPECT_EQ(g_seq.presets, (std::vector<std::vector<int32_t>>{{1, 0, 0}, {1, 1, 0}, {1, 2, 0}}));
  Frames(10);
  EXPECT_EQ(purler->state, 6);  // above 8850
  // The limit is inclusive: exactly 8850 is low enough to go on. The three presets are then
  // switched off again, making six calls.
  actor_->position.Position.y = 8850.0f;
  Frame();
  EXPECT_EQ(purler->state, 7);
  EXPECT_FALSE(HasAddState(&actor_->action, 36));
  EXPECT_EQ(g_seq.presets.size(), 6u);
  EXPECT_EQ(g_seq.presets.back(), (std::vector<int32_t>{0, 2, 0}));
  Frames(2);
  EXPECT_EQ(purler->state, 8);
  // No partner: no plain restart request.
  EXPECT_EQ(actor_->action.actionFlags & kActRequestRestart, 0u);
  hxgl::S_VECTOR4 out{};
  CallSideActionSequence(manager_->actionSequences, 0, &out);
  EXPECT_FLOAT_EQ(out.y, g_seq.gimmickAt.y);
  Frame();
  EXPECT_FALSE(Listed(purler));
  EXPECT_EQ(purler->state, -1);
  EXPECT_FALSE(UnderSequence(actor_));
  EXPECT_EQ(actor_->input.inputFilter, nullptr);
}

TEST_F(PurlerWalkTest, TheStateThreeTestFailsAtOnceWhileThePerformerIsAirborne) {
  // Draining the ring until it returns a negative index leaves none for a partner, so the purler
  // goes on alone and the performer's own action states decide.
  while (TakeVehicleActorIndex(-1, 0) >= 0) {
  }
  CActActSeqPurler* purler = StartAndSettle();
  ASSERT_NE(purler, nullptr);
  purler->state = 3;
  actor_->action.states = uint64_t{1} << 2;
  Frame();
  EXPECT_EQ(purler->state, 3);
  EXPECT_EQ(Pad().buttons[0], 0x2000000u);
  EXPECT_FLOAT_EQ(Pad().angle, 0.9250245f);
}

TEST_F(PurlerWalkTest, AResetInTheMiddleGivesEverythingBack) {
  while (TakeVehicleActorIndex(-1, 0) >= 0) {
  }
  actor_->position.Position = hxgl::S_VECTOR4{10.0f, 20.0f, 30.0f, 1.0f};
  CActActSeqPurler* purler = StartAndSettle();
  ASSERT_NE(purler, nullptr);
  purler->state = 4;
  // Puts the entry of state 4 30 frames back, so the next step finds the wait over and adds state
  // 36.
  purler->mark = purler->timer - 30.0f;
  Frame();
  ASSERT_TRUE(HasAddState(&actor_->action, 36));
  // Counted while state 36 is held, so Reset must return exactly one block to the pool.
  const int32_t freeBefore = FreeAddStateBlocks();
  purler->Reset();
  manager_->actionSequences[0] = nullptr;
  EXPECT_EQ(FreeAddStateBlocks(), freeBefore + 1);
  EXPECT_FALSE(HasAddState(&actor_->action, 36));
  EXPECT_FALSE(UnderSequence(actor_));
  EXPECT_EQ(actor_->input.inputFilter, nullptr);
  EXPECT_FLOAT_EQ(actor_->position.PreviousPosition.x, 10.0f);
  EXPECT_EQ(purler->state, -1);
  EXPECT_EQ(purler->gimmick, -1);
}

}  // namespace

namespace {

TEST_F(PurlerWalkTest, APartnerIsSpawnedDrivesTheTestsAndLeavesWithTheReset) {
  actor_->position.Position = hxgl::S_VECTOR4{500.0f, 9000.0f, 700.0f, 1.0f};
  actor_->position.Rotation.y = 1.25f;
  // Taken before the start, to show that the partner uses one index and that the end of the
  // sequence gives it back.
  const int32_t freeIndices = manager_->indexRings[0].count;
  CActActSeqPurler* purler = StartAndSettle();
  ASSERT_NE(purler, nullptr);
  CActDataBase* partner = purler->partner;
  ASSERT_NE(partner, nullptr);
  const int32_t index = partner->GetStatus()->index;
  EXPECT_EQ(manager_->indexRings[0].count, freeIndices - 1);
  // The partner appears with the actor's own position and rotation.
  EXPECT_FLOAT_EQ(partner->GetPosition()->Rotation.y, 1.25f);
  EXPECT_FLOAT_EQ(partner->GetPosition()->Position.z, 700.0f);
  EXPECT_GE(index, 150);
  EXPECT_LE(index, 299);
  EXPECT_EQ(ActorAtIndex(manager_, index), partner);
  EXPECT_FLOAT_EQ(partner->GetPosition()->Position.x, 500.0f);
  EXPECT_EQ(actor_->behaviour.mountCalls, std::vector<int32_t>{index});
  auto* partnerAction = static_cast<StateAnswerAction*>(partner->GetAction());

  Frames(30);
  ASSERT_EQ(purler->state, 2);
  // The partner, not the actor, answers for the scene from here on.
  actor_->action.states = uint64_t{1} << 6;
  Frames(40);
  EXPECT_EQ(purler->state, 2);
  partnerAction->states = uint64_t{1} << 6;
  Frame();
  EXPECT_EQ(purler->state, 4);
  EXPECT_TRUE(UnderSequence(partner));
  EXPECT_EQ(Pad().buttons[0], 2u);
  Frame();
  EXPECT_EQ(Pad().buttons[0], 0x1000000u);
  Frames(29);
  EXPECT_EQ(purler->state, 5);
  // With a partner present, state 36 goes to the partner and not to the performer.
  EXPECT_TRUE(HasAddState(partnerAction, 36));
  EXPECT_FALSE(HasAddState(&actor_->action, 36));

  // Jumping here from state 5 skips the steps that would take state 36 off the partner, so it is
  // still held when the sequence ends.
  purler->state = 7;
  purler->mark = purler->timer;
  // Cleared so that the restart flag checked below can only come from these two frames.
  actor_->action.actionFlags = 0;
  Frames(2);
  EXPECT_EQ(purler->state, 8);
  EXPECT_NE(actor_->action.actionFlags & kActRequestRestart, 0u);
  // The partner still holds its state 36 block, so its removal has to raise this count by one.
  const int32_t freeBefore = FreeAddStateBlocks();
  Frame();
  EXPECT_FALSE(Listed(purler));
  EXPECT_EQ(purler->partner, nullptr);
  // The partner leaves play at once: its slot is empty before the next
  // frame, and its kind-36 state went back to the pool.
  EXPECT_EQ(ActorAtIndex(manager_, index), nullptr);
  EXPECT_EQ(manager_->indexRings[0].count, freeIndices);
  EXPECT_EQ(FreeAddStateBlocks(), freeBefore + 1);
}

}  // namespace
