/*
 * Exercises ApplyAddedStateEffects, the per-frame pass in which an action turns the states it
 * holds into rates, damage, healing, gauge, flags and events. A test puts states into the action,
 * sets the status, node or input they depend on, runs the pass and reads the result from the
 * status, the event lists or the states still held. Time moves only when a test steps a state or
 * writes a timer, so pulses fall exactly where it wants them. The game's services are replaced by
 * callbacks without captures, which read static data that each fixture refills. The later fixtures
 * build on the first and release their tables before its teardown.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/item_record.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "tests/game/actor/action/action_fixture.h"

namespace {

class AddedStateEffectsTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    actor_ = Place(5, 10);
    ASSERT_NE(actor_, nullptr);
    action_ = &actor_->action;
    // The action has to be set up before the first pass, and before states are handed to it.
    action_->Setup();
    // The speed rate is reckoned from this base, so 6 makes the kind-34 result easy to follow.
    actor_->status.moveSpeed = 6.0f;
  }

  // Goes through the same three steps as the hand-built states further down: take a state from the
  // manager, initialise it, then hand it to the action. The 600 frames are never stepped away
  // here, so such a state does not run out during a test.
  void Give(int32_t kind, float value) {
    CActAddStateBase* state = CreateAddedState(kind, manager_);
    ASSERT_NE(state, nullptr);
    state->InitTimed(kind, 600.0f, value);
    CountAddStateKind(action_, state);
  }

  // Index 0 is the attack rate, 1 the defence rate and 2 the speed rate; index 3 is raised by kind
  // 52.
  float Rate(int32_t i) const { return actor_->status.rates[i]; }

  ActionTestActor* actor_ = nullptr;
  CActModuleActionMotNode* action_ = nullptr;
};

TEST_F(AddedStateEffectsTest, RatesTakeTheLargestStateThenTheBoostAndCapSpeed) {
  action_->ApplyAddedStateEffects();
  EXPECT_FLOAT_EQ(Rate(0), 1.0f) << "no state: every rate 1";
  EXPECT_FLOAT_EQ(Rate(1), 1.0f);
  EXPECT_FLOAT_EQ(Rate(2), 1.0f);

  // Kinds 0 and 49 both feed the attack rate, so 1.2 and 1.5 give 1.5 where a product would give
  // 1.8. Kinds 2 and 51 share the speed rate in the same way, and their largest value of 3 is cut
  // to 1.5.
  Give(0, 1.2f);
  Give(49, 1.5f);
  Give(1, 0.5f);
  Give(2, 1.4f);
  Give(51, 3.0f);
  action_->ApplyAddedStateEffects();
  EXPECT_FLOAT_EQ(Rate(0), 1.5f) << "the largest, not the product";
  EXPECT_FLOAT_EQ(Rate(1), 1.0f) << "a value below 1 never lowers the rate";
  EXPECT_FLOAT_EQ(Rate(2), 1.5f) << "speed capped";

  Give(48, 2.0f);
  action_->ApplyAddedStateEffects();
  // 1.5 x 2 = 3. The rates are built afresh on each pass, so the boost does not pile up: the next
  // pass, with the same states held, gives 3 again.
  EXPECT_FLOAT_EQ(Rate(0), 3.0f) << "kind 48 multiplies the folded attack rate";
  EXPECT_FLOAT_EQ(Rate(3), 1.0f) << "no kind-52 state: the fourth rate is 1";

  Give(52, 1.25f);
  Give(52, 1.1f);
  action_->ApplyAddedStateEffects();
  EXPECT_FLOAT_EQ(Rate(3), 1.25f) << "kind 52 raises the fourth rate to its largest value";
  EXPECT_FLOAT_EQ(Rate(0), 3.0f) << "and leaves the others alone";
}

TEST_F(AddedStateEffectsTest, Kind34RaisesEveryRateBySpeedStep) {
  // The state's own value is 0, so the doubling comes from its kind and not from its value.
  Give(34, 0.0f);
  action_->ApplyAddedStateEffects();
  EXPECT_FLOAT_EQ(Rate(0), 2.0f);
  EXPECT_FLOAT_EQ(Rate(1), 2.0f);
  EXPECT_FLOAT_EQ(Rate(2), 1.5f) << "(6 + 6) / 6 = 2, capped at 1.5";
}

TEST_F(AddedStateEffectsTest, DifficultyTierScalesAttackAndDefenceUnlessExempt) {
  // A selector of 0 or more stands for a battle mode here, and -1 for none.
  services_->gameModeSelector = [] { return 5; };
  struct Case {
    uint32_t flags;
    float attack;
    float defence;
  };
  const Case cases[] = {
      {0x0, 1.0f, 1.0f}, {0x4000000, 2.0f, 3.4f}, {0x8000000, 8.0f, 25.0f}, {0x8000000 | 0x2000000, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    // The flags add up on the shared actor, so they are wiped first; otherwise the second tier
    // would run with the first one's flag still set.
    actor_->status.ClearFlags(0xFFFFFFFFu, 0);
    actor_->status.SetFlags(c.flags, 0);
    action_->ApplyAddedStateEffects();
    EXPECT_FLOAT_EQ(Rate(0), c.attack) << std::hex << c.flags;
    EXPECT_FLOAT_EQ(Rate(1), c.defence) << std::hex << c.flags;
  }
  services_->gameModeSelector = [] { return -1; };
  action_->ApplyAddedStateEffects();
  EXPECT_FLOAT_EQ(Rate(0), 1.0f) << "no battle mode: no tier";
}

TEST_F(AddedStateEffectsTest, PerFrameEffectsReachTheStatusAndMarksEndOnFlag) {
  CActAddStateBase* burn = CreateAddedState(7, manager_);
  ASSERT_NE(burn, nullptr);
  // For this kind the first number is the pulse period and not a lifetime, which is why the state
  // is still held after it has been stepped by 30.
  burn->InitTimed(7, 30.0f, 30.0f);  // a pulse every 30 frames
  CountAddStateKind(action_, burn);
  GiveTimedIntervalState(action_, 53, 600.0f, 30.0f, 40.0f);
  GiveTimedIntervalState(action_, 54, 600.0f, 30.0f, 50.0f);
  Give(42, 0.0f);
  Give(23, 0.0f);
  action_->ApplyAddedStateEffects();
  EXPECT_TRUE(actor_->status.changes.empty()) << "between pulses nothing reaches the status";
  // Stepping brings the three states to their pulse together; the pass itself does not advance
  // them. The list compared afterwards also fixes the order in which the changes reach the status.
  for (int32_t kind : {7, 53, 54}) FindAddState(action_, kind)->Step(30.0f);
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(actor_->status.changes, (std::vector<std::string>{"Damage 30 1", "Heal 40", "Gauge 50"}));
  EXPECT_TRUE(HasAddState(action_, 42)) << "marks stay without Status flag 0x100";
  EXPECT_EQ(actor_->status.FirstFlags() & 0x60000000u, 0x60000000u) << "kind 23 sets the boost flags";

  // Flag 0x100 ends the kind-42 mark in the middle of the pass, so the loop over the states must
  // survive the removal of the one it stands on.
  actor_->status.SetFlags(0x100, 0);
  action_->ApplyAddedStateEffects();
  EXPECT_FALSE(HasAddState(action_, 42));
  EXPECT_TRUE(HasAddState(action_, 7)) << "the walk goes on past an ended state";
}

TEST_F(AddedStateEffectsTest, ComputerUnitsMarchAtTheirUnitSpeed) {
  // Unit 10 is the index the fixture placed the actor at, so only its own percentage halves the
  // speed: 1.4 x 50 / 100 = 0.7. The result may fall below 1, unlike a rate folded from states.
  services_->unitSpeedPercent = [](int32_t unit) { return unit == 10 ? 50 : 100; };
  Give(2, 1.4f);
  action_->ApplyAddedStateEffects();
  EXPECT_FLOAT_EQ(Rate(2), 0.7f);
  // Status flag 0x1 marks a player's actor, for which the percentage is skipped.
  actor_->status.SetFlags(0x1, 0);
  action_->ApplyAddedStateEffects();
  EXPECT_FLOAT_EQ(Rate(2), 1.4f) << "a player's actor keeps its own speed";
}

TEST_F(AddedStateEffectsTest, Ailment9PulsesOnMultiplesOfItsPeriod) {
  // The table is global and the function reads it directly, so this test allocates it, writes the
  // one record it needs and releases it at the end.
  ASSERT_TRUE(AllocateWeaponSkillTable());
  GetWeaponSkillRecord(GetWeaponSkillTable(), 14)->words[1] = 3;  // level 7: period 3 x 3 = 9
  struct Case {
    float elapsed;
    float step;
    float tick;
  };
  // The tick is 1 when a multiple of 9 lies from elapsed up to but not including elapsed + step.
  // From 8.5 with step 1 that catches 9; from 10 with step 2 it catches nothing. It stays 1 for a
  // longer step, as 9 with step 2 shows. The pulses stop before 3600: 3591 = 9 x 399 still counts,
  // while 3600 = 9 x 400 does not, though the step from 3599 passes over it.
  const Case cases[] = {{0.0f, 1.0f, 1.0f},   {1.0f, 1.0f, 0.0f},    {8.5f, 1.0f, 1.0f},  {9.0f, 2.0f, 1.0f},
                        {10.0f, 2.0f, 0.0f},  {3599.0f, 2.0f, 0.0f}, {3591.0f, 2.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(GetAilment9Tick(7, c.elapsed, c.step), c.tick) << c.elapsed;
  GetWeaponSkillRecord(GetWeaponSkillTable(), 14)->words[1] = 0;
  // A period of 0 has to be handled apart, since no multiples can be taken of it.
  EXPECT_FLOAT_EQ(GetAilment9Tick(0, 5.0f, 1.0f), 1.0f) << "a period of 0 counts as every frame";
  ReleaseWeaponSkillTable();
}

TEST_F(AddedStateEffectsTest, FreezeStartsAfterTenFramesAndBreaksByMashing) {
  CActAddStateBase* freeze = CreateAddedState(8, manager_);
  ASSERT_NE(freeze, nullptr);
  freeze->InitTimedInt(8, 100.0f, 0);
  CountAddStateKind(action_, freeze);
  // 9.5 frames have passed, so a step of one frame crosses the tenth and the freeze begins in this
  // very pass. The timer takes over what remains of the state, 100 - 9.5 = 90.5.
  freeze->Step(9.5f);
  action_->ApplyAddedStateEffects();
  CFRateController* controller = action_->rateControllerList[4];
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(controller->IsActive()) << "10 frames reached in this step";
  EXPECT_FLOAT_EQ(action_->nodeTimers[10], 90.5f) << "what is left of the state";

  // Moves past the starting frame, so the passes below count struggles and do not start the freeze
  // again.
  freeze->Step(1.0f);
  action_->nodeTimers[10] = 50.0f;
  actor_->input.held.insert({2, 1});
  // The input stays held, and each pass adds one to the state's integer value. Twenty passes leave
  // it at 20 with the actor still frozen; the next one ends the state, stops the rate controller
  // and raises flag 0x80.
  for (int32_t frame = 0; frame < 20; ++frame) action_->ApplyAddedStateEffects();
  EXPECT_TRUE(HasAddState(action_, 8)) << "20 struggles raise the counter to 20";
  EXPECT_EQ(freeze->GetValueInt(), 20);
  action_->ApplyAddedStateEffects();
  EXPECT_FALSE(HasAddState(action_, 8)) << "the 21st frame breaks it";
  EXPECT_FALSE(controller->IsActive());
  EXPECT_NE(action_->flagWord & 0x80, 0);
}

TEST_F(AddedStateEffectsTest, NodeLockFollowsTheEnteringTransition) {
  // The flag sits in the upper half of a 64-bit word, so the constant is widened before the shift;
  // shifting a 32-bit value by 32 is undefined.
  action_->actionFlags |= uint64_t{0x800000} << 32;
  action_->ApplyAddedStateEffects();
  ASSERT_TRUE(HasAddState(action_, 41));
  EXPECT_FLOAT_EQ(FindAddState(action_, 41)->GetRemaining(), 360.0f);
  MotNodeTransition keeps;
  keeps.transitionFlags = 0x2;
  // The action only borrows this pointer to a local object, and it is set back to null while the
  // object still exists.
  action_->transition = &keeps;
  action_->ApplyAddedStateEffects();
  EXPECT_TRUE(HasAddState(action_, 41)) << "a transition with flag 0x2 keeps the lock";
  action_->transition = nullptr;
  action_->ApplyAddedStateEffects();
  EXPECT_FALSE(HasAddState(action_, 41));
}

// Unit effects: bit 0 names record 3 and bit 1 record 4.
class UnitEffectSyncTest : public AddedStateEffectsTest {
 protected:
  // The table must exist before a pass with a nonzero mask looks up its records, and the mask
  // starts empty so that nothing is granted until a test asks for it.
  void SetUp() override {
    AddedStateEffectsTest::SetUp();
    ASSERT_TRUE(AllocateStratagemEffectTable());
    services_->unitEffectMask = [](int32_t, uint64_t* out) {
      *out = mask;
      return true;
    };
    // Bit and record number differ on purpose, so code that used the bit as the record would read
    // the wrong entry.
    services_->unitEffectRecord = [](int32_t, int32_t bit) { return bit + 3; };
    // Without this flag an actor is passed over by the unit effects, as
    // OnlyFlaggedUnitActorsTakePart shows.
    actor_->status.SetFlags(0x80000000u, 0);
    mask = 0;
  }
  void TearDown() override {
    ReleaseStratagemEffectTable();
    AddedStateEffectsTest::TearDown();
  }
  static void Entry(int32_t record, int32_t i, int16_t code, int16_t v, int16_t v2, int16_t seconds) {
    // The duration belongs to the whole record and not to one group, so the last Entry call for a
    // record sets the time of its other groups too. Calls for the same record should pass the same
    // seconds.
    StratagemEffectRecord* r = GetStratagemEffectRecord(GetStratagemEffectTable(), record);
    r->pair[1] = seconds;
    r->groups[i][0] = code;
    r->groups[i][1] = v;
    r->groups[i][2] = v2;
  }
  // Static because the callback captures nothing; SetUp clears it, since it outlives the fixture
  // object.
  static inline uint64_t mask = 0;
};

TEST_F(UnitEffectSyncTest, EffectsGrantTheLargestTimeAndValueAndEndWithTheirEffect) {
  Entry(3, 0, 6, 20, 0, 10);  // attack +20 % for 10 s
  Entry(3, 1, 53, 5, 30, 10);  // defence +30 % and a recovery of 5
  Entry(4, 0, 7, 40, 0, 2);   // defence +40 % for 2 s
  Entry(4, 1, 2, 99, 0, 2);   // code below 3: nothing
  mask = 0x3;
  // Percentages become rates and seconds become frames: +20 % is 1.2 and 10 s is 600 frames. Code
  // 6 gives kind 49, code 7 gives kind 50, and code 53 gives kind 50 from its second value as well
  // as a state of kind 53.
  action_->ApplyAddedStateEffects();
  ASSERT_TRUE(HasAddState(action_, 49));
  EXPECT_FLOAT_EQ(FindAddState(action_, 49)->GetRemaining(), 600.0f);
  // Value and time are maximised separately. Kind 50 gets 1.4 from record 4, which lasts 2 s, and
  // 600 frames from record 3, whose value is only 1.3.
  EXPECT_FLOAT_EQ(FindAddState(action_, 50)->GetValue(), 1.4f) << "the largest value over the entries";
  EXPECT_FLOAT_EQ(FindAddState(action_, 50)->GetRemaining(), 600.0f) << "the largest time";
  EXPECT_TRUE(HasAddState(action_, 53));
  EXPECT_FLOAT_EQ(Rate(0), 1.2f);
  EXPECT_FLOAT_EQ(Rate(1), 1.4f);

  // Dropping bit 1 takes away the source of the 1.4, so the held state has to follow the remaining
  // effect downwards and must not keep its best value.
  mask = 0x1;
  action_->ApplyAddedStateEffects();
  EXPECT_FLOAT_EQ(FindAddState(action_, 50)->GetValue(), 1.3f) << "a weaker value replaces the state";
  Entry(3, 0, 6, 20, 0, 0);
  // A group with code 0 grants nothing, so kind 50 loses its last source. Both calls pass 0
  // seconds because they write the same duration.
  Entry(3, 1, 0, 0, 0, 0);
  action_->ApplyAddedStateEffects();
  EXPECT_FALSE(HasAddState(action_, 49)) << "a duration of 0 ends the state";
  EXPECT_FALSE(HasAddState(action_, 50));
}

TEST_F(UnitEffectSyncTest, OnlyFlaggedUnitActorsTakePart) {
  Entry(3, 0, 6, 20, 0, 10);
  mask = 0x1;
  // One reason to be left out is tested at a time: the flag is restored before the kind is
  // changed, and the kind before the mask is refused.
  actor_->status.ClearFlags(0x80000000u, 0);
  action_->ApplyAddedStateEffects();
  EXPECT_FALSE(HasAddState(action_, 49)) << "without Status bit 31";
  actor_->status.SetFlags(0x80000000u, 0);
  actor_->status.kind = 50;
  action_->ApplyAddedStateEffects();
  EXPECT_FALSE(HasAddState(action_, 49)) << "kind above 46";
  actor_->status.kind = 5;
  // A false return differs from an empty mask: with an empty mask a state whose effect is gone
  // would end, but here the pass has nothing to compare with and must not end what it finds.
  services_->unitEffectMask = [](int32_t, uint64_t*) { return false; };
  GiveTimedKind(action_, 57, 100.0f, 0.0f);
  action_->ApplyAddedStateEffects();
  EXPECT_TRUE(HasAddState(action_, 57)) << "no battle data: given states stay";
}

TEST_F(AddedStateEffectsTest, MountsAreLeftAlone) {
  // Kind 46 is the last that takes part and 47 already lies outside. The rate of 0 is the value
  // the status had before, so it shows that not even the neutral 1 was written.
  actor_->status.kind = 47;
  Give(0, 1.5f);
  action_->ApplyAddedStateEffects();
  EXPECT_FLOAT_EQ(Rate(0), 0.0f) << "nothing handed over";
}

}  // namespace

// The kind-25 marker, the kind-35 events and the player's skills.
class AddedStateEventsTest : public AddedStateEffectsTest {
 protected:
  void SetUp() override {
    AddedStateEffectsTest::SetUp();
    ASSERT_TRUE(AllocateEquipItemTable());
    // -1 marks an empty slot. The arrays are static and would otherwise carry the skills of the
    // test before.
    for (int32_t& skill : equipped) skill = -1;
    for (int32_t& level : levels) level = 0;
    services_->playerEquippedSkills = [](int32_t slot, int32_t out[6]) {
      // Only player slot 0 has skills, so an actor of the second player gets none from this
      // callback.
      if (slot != 0) return false;
      for (int32_t i = 0; i < 6; ++i) out[i] = equipped[i];
      return true;
    };
    services_->playerWeaponSkillLevel = [](int32_t slot, int32_t skill) {
      return slot == 0 && skill >= 0 && skill < 50 ? levels[skill] : 0;
    };
    // Values that differ on each axis let the marker tests tell which coordinate was copied where.
    actor_->position.Position = {100.0f, 5.0f, -20.0f, 1.0f};
    actor_->position.Rotation = {0.0f, 1.5f, 0.0f, 0.0f};
  }
  void TearDown() override {
    ReleaseEquipItemTable();
    AddedStateEffectsTest::TearDown();
  }

  // The action in node `id` of `attributes`, in a fresh graph (the old
  // node's records go, so the action leaves it first).
  void Enter(int32_t id, MotNodeAttributes attributes) {
    action_->currentNode = nullptr;
    // The selector has to agree with the -1 given to GetNodeTableIndex below, or EnterNode would
    // look in another table than the one the graph fills.
    action_->nodeTableSelector = -1;
    graph_ = std::make_unique<NodeGraphBuilder>();
    graph_->Node(GetNodeTableIndex(-1, id), id, attributes);
    graph_->Install(action_);
    action_->EnterNode(id);
    ASSERT_NE(action_->currentNode, nullptr);
  }
  // The two values go into the global table entry of the skill and not into the slot, so putting
  // one skill in two slots would give both the later values.
  static void Equip(int32_t slot, int32_t skill, uint16_t first, uint16_t second) {
    equipped[slot] = skill;
    EquipItemRecord* entry = GetTable128Entry(GetEquipItemTable(), skill);
    entry->valueA = first;
    entry->valueB = second;
  }
  // Byte 6 of the record holds the event code. The record is a member of the fixture, so it
  // outlives this call while the state is in use.
  void GiveMarker(uint8_t code) {
    record_[6] = code;
    CActAddStateBase* state = CreateAddedState(25, manager_);
    ASSERT_NE(state, nullptr);
    state->InitWithRecord(25, 300.0f, record_);
    CountAddStateKind(action_, state);
  }
  int32_t Events() const { return ActorEventCount(&manager_->events); }

  uint8_t record_[12] = {};
  std::unique_ptr<NodeGraphBuilder> graph_;
  static inline int32_t equipped[6] = {};
  static inline int32_t levels[50] = {};
};

TEST_F(AddedStateEventsTest, MarkerPostsOnceRenewsEveryFrameAndTellsItsEnd) {
  // Flag 0x2 selects the second marker place, index 1, and passLane selects the list that will
  // receive the end notice.
  actor_->status.SetFlags(0x2, 0);  // player 2's actor
  actor_->status.passLane = 3;
  Enter(1200, {});
  action_->actionTime = 12.0f;
  GiveMarker(57);
  action_->ApplyAddedStateEffects();
  ASSERT_EQ(Events(), 1);
  const ActorEvent& event = manager_->events.events[0];
  EXPECT_EQ(event.code, 57) << "the code of the state's motion event";
  EXPECT_EQ(event.actorIndex, 10);
  EXPECT_FLOAT_EQ(event.position.x, 100.0f);
  EXPECT_FLOAT_EQ(event.facing, 1.5f);
  ASSERT_EQ(manager_->events.markerSet[1], 1);
  EXPECT_EQ(manager_->events.markerSet[0], 0);
  EXPECT_EQ(manager_->events.markers[1].nodeId, 1200);
  EXPECT_FLOAT_EQ(manager_->events.markers[1].position[2], -20.0f);

  // Time and position are changed without a new state, so a marker that shows them must have been
  // rewritten by the second pass, while the event count stays at 1.
  action_->actionTime = 13.0f;
  actor_->position.Position.x = 110.0f;
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(Events(), 1) << "posted on the first frame only";
  EXPECT_FLOAT_EQ(manager_->events.markers[1].time, 13.0f) << "renewed every frame";
  EXPECT_FLOAT_EQ(manager_->events.markers[1].position[0], 110.0f);
  EXPECT_EQ(manager_->events.noticeCounts[3], 0);

  // Ending the state posts nothing by itself. The next pass finds the kind gone, tells the end and
  // remembers that it did, so the pass after that stays silent.
  EndAddStateKind(action_, 25);
  action_->ApplyAddedStateEffects();
  ASSERT_EQ(manager_->events.noticeCounts[3], 1) << "the end is told in the actor's bucket";
  EXPECT_EQ(manager_->events.notices[3][0], 0x000A0000u | 10u);
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(manager_->events.noticeCounts[3], 1) << "once";

  GiveMarker(58);
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(Events(), 2) << "a new marker posts again";
}

TEST_F(AddedStateEventsTest, MarkerOfAComputerActorDoesNothing) {
  GiveMarker(57);
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(Events(), 0);
  EXPECT_EQ(manager_->events.markerSet[0] + manager_->events.markerSet[1], 0);
  // The end notice depends on a marker having been posted, not merely on a kind-25 state having
  // been held.
  EndAddStateKind(action_, 25);
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(manager_->events.noticeCounts[actor_->status.passLane], 0) << "no marker was posted, no end";
}

TEST_F(AddedStateEventsTest, Kind35PostsTheEventOfTheActorKind) {
  MotNodeAttributes grounded;
  grounded.nodeClass = 3;
  Enter(1200, grounded);
  CActAddStateBase* state = CreateAddedState(35, manager_);
  ASSERT_NE(state, nullptr);
  // An interval of 30 frames means no pulse before the first Step, so the pass just below must
  // post nothing.
  state->InitTimedInterval(35, 600.0f, 30.0f, 1.0f);
  CountAddStateKind(action_, state);
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(Events(), 0) << "only in the state's pulse frames";
  state->Step(30.0f);
  struct Case {
    int32_t kind;
    uint32_t second;
    int32_t code;
  };
  // Kinds 13 and 129 give 84 even with the second flag word set, so the kind is decided first
  // there. For kind 5 bit 0x1 of that word makes the difference between 69 and 74. Kinds 9 and 104
  // share 79, and 106 falls to the same 74 as a plain kind 5.
  const Case cases[] = {{13, 0, 84}, {129, 1, 84}, {5, 1, 69}, {9, 0, 79}, {104, 0, 79}, {5, 0, 74}, {106, 0, 74}};
  for (const Case& c : cases) {
    // The state is not stepped inside the loop and so stays on its pulse; each pass posts again,
    // and the count has to start from 0.
    manager_->events.eventCount.store(0);
    actor_->status.kind = c.kind;
    actor_->status.ClearFlags(0, 0x1);
    actor_->status.SetFlags(0, c.second);
    action_->ApplyAddedStateEffects();
    ASSERT_EQ(Events(), 1) << c.kind;
    EXPECT_EQ(manager_->events.events[0].code, c.code) << c.kind;
  }

  manager_->events.eventCount.store(0);
  MotNodeAttributes held = grounded;
  // Everything else matches the posting case, so this flag alone is what silences the event.
  held.nodeFlagsLo = 0x2000;
  Enter(1201, held);
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(Events(), 0) << "not while state 16 holds";
  Enter(1202, {});
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(Events(), 0) << "only in a node of class 3";
}

TEST_F(AddedStateEventsTest, PlayerSkillsRegenerateAndFillTheGauge) {
  actor_->status.SetFlags(0x1, 0);
  actor_->status.maxLife = 2000.0f;
  MotNodeAttributes regen;
  regen.nodeFlagsHi = 0x8;  // state 9
  // The regeneration skill needs this node flag; the two per-frame skills are also read in this
  // node.
  Enter(1200, regen);
  Equip(0, 20, 120, 5000);  // every 120 ticks: (5000 x 0.0001 + 1) % = 1.5 %
  Equip(1, 27, 4, 0);       // 1 / 4
  Equip(2, 26, 8, 0);       // 1 / 8 to the gauge
  action_->totalTime = 119.5f;
  action_->ApplyAddedStateEffects();
  // 1.5 % of 2000 life is 30. The shares of 1/4 and 1/8 are smaller than one, and the recorder's
  // whole numbers show them as 0; what counts is that the calls were made.
  const std::vector<std::string> first = {"Heal 30", "Heal 0", "Gauge 0"};
  EXPECT_EQ(actor_->status.changes, first) << "a pulse in [119.5, 120.5)";
  EXPECT_NE(action_->flagWord & 0x40, 0);

  actor_->status.changes.clear();
  // The flag from the pulse is cleared by hand, so the check below shows that a pass without a
  // pulse does not raise it again.
  action_->flagWord = 0;
  action_->totalTime = 121.0f;
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(actor_->status.changes.size(), 2u) << "no pulse: only the two per-frame skills";
  EXPECT_EQ(action_->flagWord & 0x40, 0);

  actor_->status.changes.clear();
  // 3600 is a multiple of 120 and would be a pulse if the time limit did not exclude it.
  action_->totalTime = 3600.0f;
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(actor_->status.changes.size(), 2u) << "no pulse at or after 3600 ticks";

  actor_->status.changes.clear();
  // The value is a divisor, so 0 must be caught before the share 1 / value is formed. Time is
  // still 3600, which keeps the regeneration skill quiet as well.
  Equip(1, 27, 0, 0);
  Equip(2, 26, 0, 0);
  action_->ApplyAddedStateEffects();
  EXPECT_TRUE(actor_->status.changes.empty()) << "a value of 0 gives nothing";
}

TEST_F(AddedStateEventsTest, GaugeSkillsSoundOnlyWhenTheGaugeTakes) {
  actor_->status.SetFlags(0x1, 0);
  Enter(1200, {});
  Equip(0, 26, 8, 0);
  static std::vector<int32_t> sounds;
  // Static so that the callback can reach it without a capture, and cleared because it would keep
  // its sounds if the test ran again in the same process.
  sounds.clear();
  services_->playActionSe = [](int32_t sound, const hxgl::S_VECTOR4*, int32_t, float) { sounds.push_back(sound); };
  action_->ApplyAddedStateEffects();
  EXPECT_TRUE(sounds.empty()) << "the gauge did not take the share";
  // The fake status now reports that the gauge accepted the share. The sound hangs on that answer
  // and not on the skill being equipped.
  actor_->status.ranbuGaugeTakes = true;
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(sounds, std::vector<int32_t>{147});
}

TEST_F(AddedStateEventsTest, Kind31FillsTheGaugeInItsPulsesAndTheCycleMarkGivesKind40) {
  actor_->status.SetFlags(0x1, 0);
  MotNodeAttributes charging;
  charging.nodeFlagsLo = 0x2000;  // state 15
  Enter(1200, charging);
  CActAddStateBase* gauge = CreateAddedState(31, manager_);
  ASSERT_NE(gauge, nullptr);
  gauge->InitTimed(31, 20.0f, 3.0f);  // a pulse every 20 frames
  CountAddStateKind(action_, gauge);
  static float seconds = 0.0f;
  services_->battleSeconds = [] { return seconds; };

  seconds = 5.0f;
  action_->ApplyAddedStateEffects();
  EXPECT_TRUE(actor_->status.changes.empty()) << "no pulse, no mark";
  EXPECT_FALSE(HasAddState(action_, 40));

  gauge->Step(20.0f);
  // The cycle is 30 s long with its mark at 18 s: 47.99 - 30 = 17.99, and one frame of 1/60 s
  // carries it past 18. Pulse and mark are independent and merely meet in this pass.
  seconds = 47.99f;  // 17.99 s into the cycle: the mark falls in this frame
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(actor_->status.changes, std::vector<std::string>{"Gauge 3"});
  ASSERT_TRUE(HasAddState(action_, 40));
  EXPECT_FLOAT_EQ(FindAddState(action_, 40)->GetRemaining(), 30.0f);
  EXPECT_NE(action_->flagWord & 0x10, 0);

  // The clock has not moved, so the mark is due again; only the kind-40 state still held keeps the
  // flag from coming back.
  action_->flagWord = 0;
  action_->ApplyAddedStateEffects();
  EXPECT_EQ(action_->flagWord & 0x10, 0) << "not while a kind-40 state is held";
}

TEST_F(AddedStateEventsTest, ComputerActorsTakeNoPlayerSkills) {
  actor_->status.maxLife = 2000.0f;
  MotNodeAttributes regen;
  regen.nodeFlagsHi = 0x8;
  Enter(1200, regen);
  Equip(0, 20, 120, 5000);
  Equip(1, 27, 4, 0);
  // 120 is a pulse of the regeneration skill, so the empty list is owed to the missing player flag
  // and not to the time.
  action_->totalTime = 120.0f;
  action_->ApplyAddedStateEffects();
  EXPECT_TRUE(actor_->status.changes.empty());
}

TEST_F(AddedStateEventsTest, LowLifeNodeEntryGivesTheRescueItemsOfTheWeaponSkills) {
  ASSERT_TRUE(AllocateItemTable());
  for (int32_t item = 7; item <= 9; ++item) {
    ItemRecord* record = GetItemRecord(GetItemTable(), item);
    ASSERT_NE(record, nullptr);
    // Effect kinds 4, 5 and 6 lead to states 0, 1 and 2, so the state that appears tells which
    // item was used. An amount of 5 means 5 s, or 300 frames.
    SetItemEffectKind(record, 4 + (item - 7));  // states 0, 1, 2 for 5 s
    SetItemAmount(record, 5);
  }
  actor_->status.SetFlags(0x1, 0);
  actor_->status.maxLife = 1000.0f;
  // 50 of 1000 life is low enough for the rescue; the node flag and the entry flag 0x2000 have to
  // be present as well.
  actor_->status.life = 50.0f;
  // Skills 24, 25 and 26 stand for items 7, 8 and 9. Skill 25 is left at level 0 to show that an
  // unlearned skill gives nothing.
  levels[24] = 2;
  levels[26] = 1;
  MotNodeAttributes rescue;
  rescue.nodeFlagsHi = 0x10000000;
  Enter(1200, rescue);
  action_->actionFlags |= 0x2000;
  action_->ApplyAddedStateEffects();
  EXPECT_TRUE(HasAddState(action_, 0)) << "skill 24: item 7";
  EXPECT_FALSE(HasAddState(action_, 1)) << "skill 25 at level 0";
  ASSERT_TRUE(HasAddState(action_, 2)) << "skill 26: item 9";
  EXPECT_FLOAT_EQ(FindAddState(action_, 2)->GetRemaining(), 300.0f);

  // The state is removed first, because one still held from the first pass would hide whether the
  // second pass gave it again.
  EndAddStateKind(action_, 0);
  action_->actionFlags &= ~uint64_t{0x2000};
  action_->ApplyAddedStateEffects();
  EXPECT_FALSE(HasAddState(action_, 0)) << "only in the frame a node is entered";
  ReleaseItemTable();
}
