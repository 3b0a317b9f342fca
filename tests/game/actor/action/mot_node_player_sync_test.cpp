/*
 * Exercises the per-frame steps that tie an action to its actor's status, input and player unit. A
 * test typically adds nodes to graph_, starts the action on one of them and calls a step directly,
 * such as StepAddedStates, UpdateHoldGate or SyncPlayerStatus. MakePlayer swaps in service
 * callbacks that make the actor count as player 1's. The callbacks and the fake status and input
 * record what reaches them, and the tests compare those records. Since the callbacks write to
 * static members and the game mode state is global, both are reset around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/f_rate_controller.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

// Bit 47 of actionFlags, the 0x8000 bit of its high half. SwapMotionSetOnEntry raises it when a
// swap goes through, and StepAddedStates ends certain states when it finds it set.
constexpr uint64_t kHi8000 = uint64_t{0x8000} << 32;

class PlayerSyncTest : public NodeGraphTest {
 protected:
  // gtest builds a new fixture object for each test, but static members live on, so without this a
  // test would start with the records of the one before.
  void SetUp() override {
    NodeGraphTest::SetUp();
    unitWords_[0] = unitWords_[1] = 0;
    cleared_.clear();
    playerBits_ = 0;
    summons_ = 0;
    sounds_.clear();
  }
  // The game mode state outlives the fixture, so flags and requests left in it would leak into
  // later tests.
  void TearDown() override {
    GameModeState* state = GetGameModeState();
    state->flagsA = 0;
    state->setRequestA = 0;
    state->clearRequestA = 0;
    NodeGraphTest::TearDown();
  }

  // Takes a state from the pool, gives it a duration and the value 1, then counts it on the
  // action. The ASSERT leaves this helper only: after a failure the calling test goes on without
  // the state.
  void Give(int32_t kind, float frames) {
    CActAddStateBase* state = CreateAddedState(kind, manager_);
    ASSERT_NE(state, nullptr);
    state->InitTimed(kind, frames, 1.0f);
    CountAddStateKind(action_, state);
  }

  // Player 1's actor with player unit 0 on this actor.
  void MakePlayer() {
    actor_->status.SetFlags(0x1, 0);
    // Slot 0 points at index 5, the fixture's own actor; the other slots report no unit.
    services_->playerUnit = [](int32_t slot, ActorPlayerUnit* out) {
      if (slot != 0) return false;
      out->actor = 5;
      return true;
    };
    services_->playerCount = []() -> int32_t { return 1; };
    // unitWords_ backs the words at offsets 360 and 362 of slot 0, and any other word reads as 0.
    services_->playerUnitWord = [](int32_t slot, int32_t offset) -> uint16_t {
      return slot == 0 && offset == 360 ? unitWords_[0] : slot == 0 && offset == 362 ? unitWords_[1] : 0;
    };
    // Each clear is logged as slot@offset:bits, but only the word at 360 really changes. A clear
    // at 362 can be seen in the log alone.
    services_->clearPlayerUnitWordBits = [](int32_t slot, int32_t offset, uint16_t bits) {
      cleared_.push_back(std::to_string(slot) + "@" + std::to_string(offset) + ":" + std::to_string(bits));
      if (slot == 0 && offset == 360) unitWords_[0] = static_cast<uint16_t>(unitWords_[0] & ~bits);
    };
  }

  // Static because the service callbacks capture nothing and so cannot reach a fixture object.
  static inline uint16_t unitWords_[2] = {};
  static inline std::vector<std::string> cleared_;
  static inline uint32_t playerBits_ = 0;
  static inline int32_t summons_ = 0;
  static inline std::vector<int32_t> sounds_;
};

// ------------------------------------------------------------- the added states

TEST_F(PlayerSyncTest, MotionSetSwapEndsItsOwnKindsOnly) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  const int32_t kinds[] = {4, 5, 6, 12, 13, 17, 18, 21, 22, 30, 31, 2};
  // 600 frames are far more than the single step below, so a state that is gone afterwards was
  // ended by the swap and did not run out.
  for (int32_t kind : kinds) Give(kind, 600.0f);
  // Counted after the states were given: of the twelve blocks in use, the six of kinds 4, 5, 13,
  // 17, 22 and 30 must come back.
  const int32_t freeBefore = FreeAddStateBlocks();
  action_->actionFlags |= kHi8000;
  action_->StepAddedStates(1.0f);
  for (int32_t kind : {4, 5, 13, 17, 22, 30}) EXPECT_FALSE(HasAddState(action_, kind)) << kind;
  for (int32_t kind : {6, 12, 18, 21, 31, 2}) EXPECT_TRUE(HasAddState(action_, kind)) << kind;
  EXPECT_EQ(FreeAddStateBlocks(), freeBefore + 6) << "ended states go back to the pool";
}

TEST_F(PlayerSyncTest, StatesRunOutAndNodeBandEndsKind27) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 1500);
  Start(10);
  // Kind 1 has two frames, so the first step leaves it one and the second ends it. Kind 27 still
  // has most of its 600 frames when node 1500 ends it, so time cannot be the cause.
  Give(1, 2.0f);
  Give(27, 600.0f);
  action_->StepAddedStates(1.0f);
  EXPECT_TRUE(HasAddState(action_, 1));
  EXPECT_TRUE(HasAddState(action_, 27)) << "outside the band kind 27 stays";
  action_->StepAddedStates(1.0f);
  EXPECT_FALSE(HasAddState(action_, 1)) << "ran out";
  action_->EnterNode(1500);
  action_->StepAddedStates(1.0f);
  EXPECT_FALSE(HasAddState(action_, 27)) << "node 1500 ends it at once";
}

TEST_F(PlayerSyncTest, EndedFreezeStopsItsControllerAndKind30ClearsTheUnitMark) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  MakePlayer();
  CFRateController* freeze = action_->rateControllerList[4];
  ASSERT_NE(freeze, nullptr);
  // The controller is set to run for 100 frames while state 8 lasts one. It is therefore inactive
  // after the step only because the end of the state stopped it.
  freeze->Start(100.0f, 0.0f, nullptr);
  Give(8, 1.0f);
  Give(30, 1.0f);
  action_->StepAddedStates(1.0f);
  EXPECT_FALSE(HasAddState(action_, 8));
  EXPECT_FALSE(freeze->IsActive());
  EXPECT_NE(action_->flagWord & 0x80, 0);
  EXPECT_EQ(cleared_, (std::vector<std::string>{"0@362:1"}));

  // A second player beyond the battle's player count keeps its word.
  cleared_.clear();
  // Now the actor belongs to slot 1 while playerCount still answers 1, so the valid slots end at
  // 0. The state ends all the same, but no unit word is cleared.
  services_->playerUnit = [](int32_t slot, ActorPlayerUnit* out) {
    out->actor = slot == 1 ? 5 : 99;
    return true;
  };
  Give(30, 1.0f);
  action_->StepAddedStates(1.0f);
  EXPECT_FALSE(HasAddState(action_, 30));
  EXPECT_TRUE(cleared_.empty());
}

// --------------------------------------------------------------- the hold gate

TEST_F(PlayerSyncTest, HoldGateSuspendsDecisionsOnlyWhenNothingBlocksIt) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, NodeAttributes(0x1000));
  struct Case {
    const char* name;
    uint64_t flags;
    bool repeated;
    bool steady;
    float vertical;
    int32_t node;
    bool suspended;
  };
  // The first row meets every requirement, and each of the others changes one thing. Falling lifts
  // the gate in an ordinary node, whereas rising does so only in a node with flag 0x1000, as the
  // last two rows show.
  const Case cases[] = {
      {"all clear", 0, true, true, 0.0f, 10, true},
      {"a low request", kActNodeMotionEnded, true, true, 0.0f, 10, false},
      {"high 0x40000", uint64_t{0x40000} << 32, true, true, 0.0f, 10, false},
      {"high 0x8", kActRestartPending, true, true, 0.0f, 10, false},
      {"input not repeated", 0, false, true, 0.0f, 10, false},
      {"stick not steady", 0, true, false, 0.0f, 10, false},
      {"falling", 0, true, true, -1.0f, 10, false},
      {"rising in a 0x1000 node", 0, true, true, 1.0f, 11, false},
      {"rising elsewhere", 0, true, true, 1.0f, 10, true},
  };
  for (const Case& c : cases) {
    Start(c.node);
    // The suspend bit is set beforehand, so a row that expects false proves that the gate removes
    // it. That the gate can also raise the bit is shown in HoldGateModes.
    action_->actionFlags = c.flags | kActDecisionsSuspended;
    actor_->input.inputRepeated = c.repeated;
    actor_->input.directionSteady = c.steady;
    actor_->position.VerticalSpeed = c.vertical;
    action_->UpdateHoldGate();
    EXPECT_EQ((action_->actionFlags & kActDecisionsSuspended) != 0, c.suspended) << c.name;
  }
}

TEST_F(PlayerSyncTest, HoldGateModes) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  // Both input conditions are met for the whole test, so the mode and the views alone decide about
  // the gate.
  actor_->input.inputRepeated = true;
  actor_->input.directionSteady = true;
  action_->actionRequest.facingMode = 0;
  action_->UpdateHoldGate();
  EXPECT_EQ(action_->actionRequest.markD, 0);
  EXPECT_EQ(action_->actionFlags & kActDecisionsSuspended, 0u) << "mode 0: no gate";

  // Mode 1 lifts the gate while a flagged view is close.
  services_->gameFlagByte = [](int32_t which) -> uint8_t { return which == 1 ? 1 : 0; };
  action_->actionRequest.facingMode = 1;
  action_->UpdateHoldGate();
  EXPECT_EQ(action_->actionRequest.markD, 1) << "the model's views are far";
  EXPECT_NE(action_->actionFlags & kActDecisionsSuspended, 0u);
  actor_->model.viewDistance[0] = 1000.0f;
  action_->UpdateHoldGate();
  EXPECT_EQ(action_->actionRequest.markD, 1) << "view 0 is close but its flag byte is clear";
  actor_->model.viewDistance[1] = 1999.0f;
  action_->UpdateHoldGate();
  EXPECT_EQ(action_->actionRequest.markD, 0) << "view 1 is close and flagged";
  EXPECT_EQ(action_->actionFlags & kActDecisionsSuspended, 0u);
  // View 1 is still close and flagged here, so the gate closing again shows that mode 2 ignores
  // the views.
  action_->actionRequest.facingMode = 2;
  action_->UpdateHoldGate();
  EXPECT_EQ(action_->actionRequest.markD, 1) << "only mode 1 asks the views";
}

TEST_F(PlayerSyncTest, InputTurnHold) {
  // The nodes differ in their attributes: 10 and 11 share 0x1000 in the third word, 10 adds
  // 0x200000 in the second, and 12 has 0x800 in the third instead. Node 11 writes the facing only
  // while the stick gives no direction, and node 12 makes a different call, logged with "none".
  graph_.Node(0, 0).Node(0, 10, NodeAttributes(0, 0x200000, 0x1000)).Node(0, 11, NodeAttributes(0, 0, 0x1000))
      .Node(0, 12, NodeAttributes(0, 0, 0x800));
  Start(10);
  action_->ApplyInputTurnHold();
  EXPECT_EQ(actor_->input.calls, (std::vector<std::string>{"Direction 14400"})) << "a held turn keeps the facing";
  actor_->input.calls.clear();
  Start(11);
  actor_->input.stick = true;
  actor_->input.stickDirection = 1.0f;
  action_->ApplyInputTurnHold();
  EXPECT_TRUE(actor_->input.calls.empty()) << "a stick direction of its own";
  actor_->input.stick = false;
  action_->ApplyInputTurnHold();
  EXPECT_EQ(actor_->input.calls, (std::vector<std::string>{"Direction 14400"})) << "no direction: the facing";
  actor_->input.calls.clear();
  Start(12);
  action_->ApplyInputTurnHold();
  EXPECT_EQ(actor_->input.calls, (std::vector<std::string>{"Direction 14400 none"}));
}

// ------------------------------------------------------------- the player sync

TEST_F(PlayerSyncTest, HoldTimerCountsWhileHeldAndMarksLevelChanges) {
  // The 0x400 attribute is what denies the hold in node 11.
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, NodeAttributes(0, 0x400));
  Start(10);
  MakePlayer();
  actor_->status.weaponTypeId = 3;
  services_->actionTypeHoldAllowed = [](int32_t type) -> uint8_t { return type == 3 ? 1 : 0; };
  actor_->input.held = {{4, 6}};
  std::vector<int32_t> changedAt;
  for (int32_t frame = 1; frame <= 125; ++frame) {
    // Cleared by hand before each sync, so that bit 0x1 tells about this frame alone and not about
    // an earlier change.
    action_->flagWord = 0;
    action_->SyncPlayerStatus();
    if ((action_->flagWord & 0x1) != 0) changedAt.push_back(frame);
  }
  EXPECT_FLOAT_EQ(action_->holdTimer, 125.0f);
  // The timer grows by 1 per sync, so the marks fall on the start of the hold and on the timer
  // values 60 and 120.
  EXPECT_EQ(changedAt, (std::vector<int32_t>{1, 60, 120}));

  // The release brings the timer from 125 to 0. The cases after it begin at 0 and break one
  // condition each, so they show that the timer does not start.
  actor_->input.held.clear();
  action_->SyncPlayerStatus();
  EXPECT_FLOAT_EQ(action_->holdTimer, 0.0f) << "released";
  actor_->input.held = {{4, 6}};
  actor_->status.weaponTypeId = 4;
  action_->SyncPlayerStatus();
  EXPECT_FLOAT_EQ(action_->holdTimer, 0.0f) << "an action type without hold";
  actor_->status.weaponTypeId = 3;
  Start(11);
  action_->SyncPlayerStatus();
  EXPECT_FLOAT_EQ(action_->holdTimer, 0.0f) << "a node without hold";
  // Back to a node that allows the hold, with the button still down and the type allowed, so the
  // missing player flag is the only obstacle.
  Start(10);
  actor_->status.ClearFlags(0x1, 0);
  action_->SyncPlayerStatus();
  EXPECT_FLOAT_EQ(action_->holdTimer, 0.0f) << "not a player's actor";
}

TEST_F(PlayerSyncTest, FrameAnswersReachTheStatus) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 11, NodeAttributes(0x40000, 0x400));
  Start(10);
  // The sync uses this flag up: it is gone afterwards, so it affects a single frame. The status
  // records the four answers of a sync as one string of digits.
  action_->actionFlags = 0x40000;
  action_->SyncPlayerStatus();
  EXPECT_EQ(actor_->status.actionStates, (std::vector<std::string>{"0111"}));
  EXPECT_EQ(action_->actionFlags & 0x40000, 0u);
  // The rush timer and the node's attributes both change before the second sync, so the test pins
  // their joint result and not which of them turned a given digit.
  actor_->status.rushTimerActive = true;
  Start(11);
  action_->SyncPlayerStatus();
  EXPECT_EQ(actor_->status.actionStates.back(), "0000");
}

TEST_F(PlayerSyncTest, AwakePlayerRaisesItsGameModeFlag) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  MakePlayer();
  services_->setPlayerStateBits = [](uint32_t bits, bool on) { playerBits_ = on ? playerBits_ | bits : playerBits_ & ~bits; };
  GameModeState* state = GetGameModeState();
  actor_->status.awake = true;
  action_->SyncPlayerStatus();
  EXPECT_EQ(state->setRequestA.load() & 0x10000000u, 0x10000000u);
  EXPECT_EQ(playerBits_, 0u) << "the player-state bit needs a 0x4000 node";
  // Nothing commits the requests in this test, so the flag is put in place by hand to give the
  // sync something to ask to be cleared.
  state->flagsA = 0x10000000u;
  actor_->status.awake = false;
  action_->SyncPlayerStatus();
  EXPECT_EQ(state->clearRequestA.load() & 0x10000000u, 0x10000000u) << "asked to clear at the next commit";
}

TEST_F(PlayerSyncTest, AllySkillGivesABonusEvenAlone) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  MakePlayer();
  services_->playerWeaponSkillLevel = [](int32_t, int32_t skill) -> int32_t { return skill == 49 ? 1 : 0; };
  // 60 is second 0 of a minute, the moment at which the bonus is worked out. At 61 the remainder
  // is 1 and the state is left alone.
  services_->battleSeconds = [] { return 60.0f; };
  action_->SyncPlayerStatus();
  ASSERT_TRUE(HasAddState(action_, 48));
  // The player alone already gets the base value of 1; the actors placed below add to it.
  EXPECT_FLOAT_EQ(GetAddedStateFloat(action_, 48), 1.0f);

  ActionTestActor* ally = Place(0, 6);
  ASSERT_NE(ally, nullptr);
  ally->status.SetFlags(0, 0x1);
  ally->position.Position = {500.0f, 0.0f, 0.0f, 1.0f};
  ActionTestActor* officer = Place(0, 7);
  ASSERT_NE(officer, nullptr);
  officer->status.SetFlags(0x80000000u, 0);
  officer->position.Position = {0.0f, 0.0f, 999.0f, 1.0f};
  ActionTestActor* far = Place(0, 8);
  ASSERT_NE(far, nullptr);
  // At 1001 this actor adds nothing: the sum is 1.4 from the base and the two actors at 500 and
  // 999.
  far->position.Position = {0.0f, 0.0f, 1001.0f, 1.0f};
  action_->SyncPlayerStatus();
  EXPECT_NEAR(GetAddedStateFloat(action_, 48), 1.4f, 1e-5f) << "re-initialised: 1 + 0.3 + 0.1";

  services_->battleSeconds = [] { return 61.0f; };
  // 9 is a value the bonus would not give here, so finding it again proves that the sync did not
  // recompute the state.
  FindAddState(action_, 48)->InitTimed(48, 120.0f, 9.0f);
  action_->SyncPlayerStatus();
  EXPECT_FLOAT_EQ(GetAddedStateFloat(action_, 48), 9.0f) << "only at second 0 of the minute";
}

TEST_F(PlayerSyncTest, UnitRevivalAndStateBits) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  MakePlayer();
  // Bit 0x2000 of the unit word is mirrored into the status as 0x400000, and bit 0x4000 below
  // brings the actor back.
  unitWords_[0] = 0x2000;
  action_->SyncPlayerStatus();
  EXPECT_NE(actor_->status.SecondFlags() & 0x400000, 0u);
  EXPECT_EQ(actor_->status.SecondFlags() & 0x800000, 0u);

  unitWords_[0] = 0x4000;
  // The actor starts out defeated, with 0x800000 already set. The sync lifts 0x100 and clears the
  // unit's bit but leaves 0x800000 standing; the next sync finds the word at 0 and drops it.
  actor_->status.SetFlags(0x100, 0x800000);
  actor_->status.changes.clear();
  action_->SyncPlayerStatus();
  EXPECT_EQ(actor_->status.SecondFlags() & 0x400000, 0u);
  EXPECT_NE(actor_->status.SecondFlags() & 0x800000, 0u);
  EXPECT_EQ(actor_->status.FirstFlags() & 0x100, 0u) << "stands again";
  EXPECT_EQ(unitWords_[0], 0) << "the unit's revival bit is used up";
  // Searched for rather than compared as a whole list, because a sync can log other gauge changes
  // as well.
  EXPECT_NE(std::find(actor_->status.changes.begin(), actor_->status.changes.end(), "PlayerGauge 200"),
            actor_->status.changes.end());
  action_->SyncPlayerStatus();
  EXPECT_EQ(actor_->status.SecondFlags() & 0x800000, 0u);
}

TEST_F(PlayerSyncTest, GaugeFillPlaysItsSoundWhenItTakes) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  MakePlayer();
  // The rate is in thousandths per frame: 3000 x 2 frames / 1000 = 6.
  services_->gaugeFillRate = []() -> int32_t { return 3000; };
  services_->playActionSe = [](int32_t sound, const hxgl::S_VECTOR4*, int32_t, float) { sounds_.push_back(sound); };
  action_->frameStep = 2.0f;
  action_->SyncPlayerStatus();
  EXPECT_EQ(actor_->status.changes, (std::vector<std::string>{"PlayerGauge 6"}));
  EXPECT_TRUE(sounds_.empty());
  // The gauge change is requested either way. The sound depends on the status reporting that the
  // gauge took it, so a full gauge need not sound.
  actor_->status.playerGaugeTakes = true;
  action_->SyncPlayerStatus();
  EXPECT_EQ(sounds_, (std::vector<int32_t>{147}));
}

TEST_F(PlayerSyncTest, LowLifeRefillsTheGauge) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  MakePlayer();
  services_->playActionSe = [](int32_t sound, const hxgl::S_VECTOR4*, int32_t, float) { sounds_.push_back(sound); };
  actor_->status.maxLife = 100.0f;
  actor_->status.life = 50.0f;
  // 48 x 0.041666 is 1.999968, and the fraction is cut off, so the gauge gets 1 and not 2. The
  // large step is needed to reach a whole point within one sync.
  action_->frameStep = 48.0f;
  action_->SyncPlayerStatus();
  EXPECT_EQ(actor_->status.changes, (std::vector<std::string>{"PlayerGauge 0"})) << "not low on life";
  actor_->status.changes.clear();
  actor_->status.life = 20.0f;
  action_->SyncPlayerStatus();
  EXPECT_EQ(actor_->status.changes, (std::vector<std::string>{"Gauge 1", "PlayerGauge 0"})) << "48 x 0.041666";
  EXPECT_TRUE(sounds_.empty());
  // Only this gauge accepts its change, so the sound is owed to the low-life refill and not to the
  // player gauge.
  actor_->status.ranbuGaugeTakes = true;
  action_->SyncPlayerStatus();
  EXPECT_EQ(sounds_, (std::vector<int32_t>{147}));
}

// ------------------------------------------------------ the mount and the motion set

TEST_F(PlayerSyncTest, MountButtonCallsTheMount) {
  graph_.Node(0, 0).Node(0, 10);
  Start(10);
  services_->summonPlayerMount = [](int32_t slot, int32_t mode) {
    ++summons_;
    return slot == 0 && mode == 0;
  };
  services_->playActionSe = [](int32_t sound, const hxgl::S_VECTOR4*, int32_t, float) { sounds_.push_back(sound); };
  // The button is down from the start, so the first call fails only because the actor is not yet a
  // player's.
  actor_->input.held = {{10, 1}};
  action_->CallPlayerMount();
  EXPECT_EQ(summons_, 0) << "not a player's actor";
  MakePlayer();
  action_->CallPlayerMount();
  EXPECT_EQ(summons_, 1);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{318}));
}

TEST_F(PlayerSyncTest, EntryTransitionsHandleTheHeldObject) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 20);
  Start(10);
  int held = 0;
  struct Case {
    uint32_t flags;
    bool condition33;
    std::vector<bool> selections;
  };
  // 0x2000 selects the weapon and drops the held object unless condition 33 holds, in which case
  // both stay as they were. 0x4000 deselects the weapon and drops the object too, and without
  // either flag nothing happens.
  const Case cases[] = {{0x2000, false, {true}}, {0x2000, true, {}}, {0x4000, false, {false}}, {0x0, false, {}}};
  for (const Case& c : cases) {
    MotNodeTransition t;
    t.target = 20;
    t.transitionFlags = c.flags;
    action_->transition = &t;
    action_->trueCodes = c.condition33 ? std::set<int32_t>{33} : std::set<int32_t>{};
    action_->heldObject = &held;
    actor_->status.weaponSelections.clear();
    action_->actionFlags = kActNodeEntered;
    action_->SwapMotionSetOnEntry();
    EXPECT_EQ(actor_->status.weaponSelections, c.selections) << std::hex << c.flags;
    EXPECT_EQ(action_->heldObject == nullptr, !c.selections.empty()) << std::hex << c.flags;
    // The transition lives on the stack of this loop pass, so the action must let go of it before
    // the pass ends.
    action_->transition = nullptr;
  }
}

TEST_F(PlayerSyncTest, MotionSetSwapOnEntry) {
  graph_.Node(0, 0).Node(0, 10).Node(0, 20);
  Start(10);
  MotNodeTransition t;
  t.target = 20;
  t.transitionFlags = 0x200;
  action_->transition = &t;
  action_->actionFlags = kActNodeEntered;
  actor_->status.usesAffinity = true;
  // With the swap refused, the affinity is still set but the swap bit stays clear.
  action_->SwapMotionSetOnEntry();
  EXPECT_EQ(action_->actionFlags & kHi8000, 0u) << "the status refuses the swap";
  EXPECT_EQ(actor_->status.calls.back(), "Affinity 0");

  actor_->status.canSwapMotionSet = true;
  actor_->status.calls.clear();
  action_->SwapMotionSetOnEntry();
  EXPECT_NE(action_->actionFlags & kHi8000, 0u);
  // The swap itself enters the transition's target, taking the action from node 10 to node 20.
  EXPECT_EQ(action_->GetNodeId(), 20);
  EXPECT_EQ(actor_->status.calls, (std::vector<std::string>{"PrepareSwap", "FinishSwap", "Affinity 0"}));
  action_->transition = nullptr;
}

// ------------------------------------------------------------ the actors in reach

TEST_F(PlayerSyncTest, ActorsWithinCountOthersInReachAndAlive) {
  actor_->position.Position = {0.0f, 0.0f, 0.0f, 1.0f};
  struct Spot {
    int32_t index;
    float x, y, z;
    bool dead;
  };
  // The first spot lies at exactly 1000 (600 and 800 make a 3-4-5 triangle), so the limit is
  // inclusive. The second is about 1000.8 away and falls out, though it would pass at 801 if y
  // were ignored. The third is near but defeated.
  const Spot spots[] = {{6, 0.0f, 600.0f, 800.0f, false}, {7, 0.0f, 600.0f, 801.0f, false}, {8, 10.0f, 0.0f, 0.0f, true}};
  for (const Spot& s : spots) {
    ActionTestActor* other = Place(0, s.index);
    ASSERT_NE(other, nullptr);
    other->position.Position = {s.x, s.y, s.z, 1.0f};
    if (s.dead) other->status.SetFlags(0x100, 0);
  }
  CActDataBase* list[8] = {};
  ASSERT_EQ(CollectActorsWithin(actor_, 1000.0f, list, 8), 1) << "3-D distance, self and the defeated skipped";
  EXPECT_EQ(list[0]->GetStatus()->index, 6);
  EXPECT_EQ(CollectActorsWithin(actor_, 1000.0f, list, 0), 0) << "no room";
  EXPECT_EQ(CollectActorsWithin(nullptr, 1000.0f, list, 8), 0);
}

}  // namespace
