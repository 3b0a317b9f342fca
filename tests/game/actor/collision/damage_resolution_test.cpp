// The damage resolution: the master class's guard breaks, criticals, blow
// scale, reaction codes, clashes, hit effects and reflection, the reaction
// hand-over, the master's target, player contacts, input signals, hit
// markers, player skills and the damage modifiers; then Resolve end to end
// on the fixture's modules.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/weapon_skill_record.h"
#include "tests/game/actor/collision/damage_collision_fixture.h"

namespace {

// A seed whose next roll ((x >> 16) mod 100 after one step) is r.
uint32_t SeedForRoll(int32_t r) {
  // Walks the seeds upward from 1 and returns the first whose next step of the generator yields r.
  // Seed 1 steps to 1103527590, whose upper half is 16838, so a roll of 38 returns 1. The unsigned
  // arithmetic wraps at 32 bits, which the generator relies on. Pass r from 0 to 99: a remainder
  // of 100 matches nothing else, and the loop has no other exit.
  for (uint32_t seed = 1;; ++seed) {
    if (static_cast<int32_t>(((seed * 1103515245u + 12345u) >> 16) % 100u) == r) return seed;
  }
}

// Draws made since the generator stood at `from` (at most 16 looked for).
int32_t DrawsSince(uint32_t from) {
  // Replays the generator from the earlier seed and counts the steps until it meets the current
  // one, so a test can tell how many rolls the code under test consumed. The step must stay the
  // same formula as in SeedForRoll and in the shared generator. With these constants the sequence
  // does not repeat within 2^32 steps, so the count found is unambiguous.
  const uint32_t now = GetRandomSeed();
  uint32_t seed = from;
  for (int32_t n = 0; n <= 16; ++n) {
    if (seed == now) return n;
    seed = seed * 1103515245u + 12345u;
  }
  // More than 16 draws, or a seed that was set anew in between, ends here. As no test expects -1
  // draws, it shows up as a failed expectation.
  return -1;
}

// The table answers the tests choose.
struct ResolutionAnswers {
  // Six ability codes for each of the two player slots. SetUp fills them with -1 because 0 is a
  // usable ability code, as the flinch test shows by holding ability 0.
  int32_t abilityCodes[2][6];
  // Indexed by ability code. The tests read it as a percent chance: 30 for ability 6 lets a roll
  // of 29 pass and refuses 30.
  int32_t abilityValues[32];
  int32_t guardValue;
  // Compared with guardValue on a different scale: a guard value of 5 is expected to reach a
  // setting of 5999, while 4 does not reach 5000, which fits a setting counted in whole thousands.
  int32_t guardSetting;
  int32_t bonusLevel;
  // Levels by player slot and skill number. The stored level may exceed 10, since the clamping
  // belongs to the code under test and one case stores 12 to check it.
  int32_t skillLevels[2][50];
  int32_t difficulty;
  int32_t rateValue;
  // Written by the setUnitRecordMark service rather than read by it: it holds the last officer
  // index the code marked, or -1 when nothing was marked since it was reset.
  int32_t markedOfficer;
  float markerTime;
};
// The service lambdas capture nothing, so they reach the chosen answers through this namespace
// variable. It outlives a rebuilt manager, and a value set by one case stays for the next unless
// that case sets it again.
ResolutionAnswers g_answers;

// Adds table answers to the damage fixture, so abilities, skills, difficulty and guard settings
// come from g_answers instead of battle data. A test sets answers and row words first, places
// actors, builds a collision by hand and calls one step of it, or queues pairs and runs the whole
// pass. Manager and actors can be renewed between cases, while the rows and answers carry over.
class DamageResolutionTest : public DamageCollisionTest {
 public:
  void SetUp() override {
    // The base must run first: it creates services_ and the attack rows, and its own service
    // answers would replace those installed below if the order were turned round.
    DamageCollisionTest::SetUp();
    // Clears what an earlier test left in the global. Zero is a real answer for the ability codes,
    // the difficulty index and an officer index, so those fields are moved to -1 right after.
    g_answers = ResolutionAnswers{};
    for (auto& slot : g_answers.abilityCodes) {
      for (int32_t& code : slot) code = -1;
    }
    // The largest setting keeps an officer master from breaking guards by its guard value. Even a
    // guard value of 1000 is expected to fall short of it, so a test must lower the setting to see
    // that rule work.
    g_answers.guardSetting = 0x7FFFFFFF;
    g_answers.difficulty = -1;
    g_answers.markedOfficer = -1;
    // A false return stands for a slot without a player. Only slots 0 and 1 exist here; player
    // flag 0x1 on a status selects slot 0 and flag 0x2 selects slot 1, which is why the tests
    // below fill different slots.
    services_->playerAbilityCodes = [](int32_t slot, int32_t out[6]) {
      if (slot < 0 || slot > 1) return false;
      std::memcpy(out, g_answers.abilityCodes[slot], sizeof g_answers.abilityCodes[slot]);
      return true;
    };
    services_->abilityValue = [](int32_t code) { return code >= 0 && code < 32 ? g_answers.abilityValues[code] : 0; };
    services_->sideGuardValue = [](int32_t) { return g_answers.guardValue; };
    services_->guardBreakSetting = [] { return g_answers.guardSetting; };
    services_->sideBonusLevel = [](int32_t) { return g_answers.bonusLevel; };
    // Out-of-range slots and skills read level 0, so a lookup with slot -1 or 2 behaves like a
    // player without the skill instead of reading past the array.
    services_->playerWeaponSkillLevel = [](int32_t slot, int32_t skill) {
      return slot >= 0 && slot <= 1 && skill >= 0 && skill < 50 ? g_answers.skillLevels[slot][skill] : 0;
    };
    services_->difficultyIndex = [] { return g_answers.difficulty; };
    // Answers at a single cell: row 5 in the column for difficulty 3, since difficulty columns
    // begin at 38. Code that picked another row or column would get 0 and leave the damage at 100,
    // which the 150 expected by the difficulty case would expose.
    services_->damageRateValue = [](int32_t row, int32_t column) {
      return row == 5 && column == 38 + 3 ? g_answers.rateValue : 0;
    };
    services_->setUnitRecordMark = [](int32_t officer) { g_answers.markedOfficer = officer; };
    // Gives a time for display kind 2 alone, so a marker requested with another kind would start
    // at 0 and fail the 45 the marker test expects.
    services_->hitMarkerTime = [](int32_t kind) { return kind == 2 ? g_answers.markerTime : 0.0f; };
    // The skill records must exist before SetSkillValue writes into them. Renew does not touch
    // this table, so values set once at the top of a test hold for each of its cases.
    ASSERT_TRUE(AllocateWeaponSkillTable());
  }
  void TearDown() override {
    // Released before the base tears down, in the reverse order of SetUp.
    ReleaseWeaponSkillTable();
    DamageCollisionTest::TearDown();
  }
  // Writes the first word of a skill's record, the amount that is multiplied by the level: amount
  // 10 at level 3 gives 30.
  static void SetSkillValue(int32_t skill, int16_t value) {
    GetWeaponSkillRecord(GetWeaponSkillTable(), skill)->words[0] = value;
  }
  ActorDamageTables& Tables() { return manager_->contacts.damageTables; }
  // A fresh manager for the next case of a table.
  bool Renew() {
    // Destroying the system ends the actors placed so far, so pointers a case took from Unit,
    // Officer or Shot must not be used afterwards. The services, g_answers and rows_ survive, and
    // a case has to rewrite any row word or answer that the previous one changed.
    DestroyActorSystem();
    manager_ = CreateActorManager();
    return manager_ != nullptr && SetUpActorManager(manager_);
  }
};

// Asks the shot's action whether the victim of that table index is already in its hit set. This is
// how the tests tell that a pair was settled, apart from whether a reaction followed.
bool InHitSet(const DamageShot* shot, int32_t index) { return IsInHitSet(&shot->action, index); }

// ------------------------------------------------------------ guard, critical

TEST_F(DamageResolutionTest, TheMastersGuardBreakByRowLevelOfficerGuardValueAndSkill38) {
  // Two ways to break a guard are crossed here. A row with bit 0x8000 in word A breaks up to hit
  // level 2; an officer master whose guard value reaches the setting breaks at any level, as the
  // level 7 case shows. Skill 38 on a player target is tested last and refuses both.
  struct Case {
    const char* name;
    bool breakingRow;
    int32_t hitLevel;
    bool officerMaster;
    int32_t guardValue;
    int32_t setting;
    bool playerTarget;
    int32_t skill38;
    bool breaks;
  } const cases[] = {
      {"a guard-breaking row at level 2", true, 2, false, 0, 0x7FFFFFFF, false, 0, true},
      {"level 3 is too high", true, 3, false, 0, 0x7FFFFFFF, false, 0, false},
      {"no guard-breaking row", false, 0, false, 0, 0x7FFFFFFF, false, 0, false},
      {"an officer whose guard value reaches the setting", false, 0, true, 5, 5999, false, 0, true},
      {"the officer's break ignores the level", false, 7, true, 9, 5000, false, 0, true},
      {"an officer below the setting", false, 0, true, 4, 5000, false, 0, false},
      {"an officer with a breaking row", true, 2, true, 0, 5000, false, 0, true},
      {"an officer under the default setting", false, 0, true, 1000, 0x7FFFFFFF, false, 0, false},
      {"a player target without skill 38", true, 1, false, 0, 0x7FFFFFFF, true, 0, true},
      {"a player target with skill 38", true, 1, false, 0, 0x7FFFFFFF, true, 2, false},
      {"an officer cannot break skill 38 either", false, 0, true, 9, 5000, true, 1, false},
  };
  for (const Case& c : cases) {
    DamageUnit* master = Unit(0, 0);
    DamageUnit* target = Unit(1, 1);
    ASSERT_TRUE(master && target) << c.name;
    // Flags decide these roles, not the actor's class, so the same DamageUnit can stand for an
    // officer, a player or a plain unit.
    if (c.officerMaster) master->status.SetFlags(kStatusOfficer, 0);
    if (c.playerTarget) target->status.SetFlags(0x1, 0);
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    SetWord(kPlainRow, 0, c.breakingRow ? 0x8000u : 0u);
    g_answers.guardValue = c.guardValue;
    g_answers.guardSetting = c.setting;
    // Slot 0 belongs to the target here, because its flag is 0x1. For a computer target the level
    // has no effect, and the cases leave it 0.
    g_answers.skillLevels[0][38] = c.skill38;
    CActCollideDamageObj2Unit collision(shot, target);
    // Set by hand because only BreaksGuard runs; within Resolve the level would have been worked
    // out before this step.
    collision.hitLevel = c.hitLevel;
    EXPECT_EQ(collision.BreaksGuard(), c.breaks) << c.name;
    // A fresh manager drops the flags and actors of this case, so the next one can place its units
    // at indices 0 and 1 again.
    ASSERT_TRUE(Renew());
  }
}

TEST_F(DamageResolutionTest, CriticalsRollOnceForAPlayerMasterAgainstAbility6) {
  // The roll is compared strictly: with a chance of 30, a roll of 29 is critical and 30 is not.
  // The draw count matters as much as the answer. A player master without the ability still uses
  // up one roll, and a computer master uses none, so a change here would shift the random sequence
  // for whatever draws next.
  struct Case {
    const char* name;
    bool playerMaster;
    bool holdsAbility6;
    int32_t roll;
    bool critical;
    int32_t draws;
  } const cases[] = {
      {"a computer master never rolls", false, true, 0, false, 0},
      {"without ability 6 the chance is 0", true, false, 0, false, 1},
      {"below the chance", true, true, 29, true, 1},
      {"at the chance", true, true, 30, false, 1},
  };
  DamageUnit* master = Unit(0, 0);
  DamageUnit* target = Unit(1, 1);
  ASSERT_TRUE(master && target);
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  g_answers.abilityValues[6] = 30;
  for (const Case& c : cases) {
    // The units are shared by the cases, so both player flags are cleared before the case's own is
    // set.
    master->status.ClearFlags(0x3, 0);
    if (c.playerMaster) master->status.SetFlags(0x2, 0);
    // Flag 0x2 makes the master player 2, so the code goes into slot 1. It sits in the fifth of
    // six places to show that the whole list is searched, and the alternative code 3 has the value
    // 0.
    g_answers.abilityCodes[1][4] = c.holdsAbility6 ? 6 : 3;
    CActCollideDamageObj2Unit collision(shot, target);
    const uint32_t seed = SeedForRoll(c.roll);
    SetRandomSeed(seed);
    EXPECT_EQ(collision.IsCriticalHit(), c.critical) << c.name;
    EXPECT_EQ(DrawsSince(seed), c.draws) << c.name;
  }
  // The shot's owner is still player 2 with ability 6, so the answer comes from the class: the
  // collision without a master reports no critical hit.
  CActCollideDamageNoMasterObj2Unit plain(shot, target);
  EXPECT_FALSE(plain.IsCriticalHit());
}

TEST_F(DamageResolutionTest, BlowScaleAndWeaponSkillValues) {
  // Values and levels combine differently by skill. Skill 30 gives 10 x 3 = 30; skill 33 gives the
  // same product as a fraction, 0.3; skill 38 gives 1 for any reached level, not its value 7;
  // skill 41 is a scale, 1 + 50 x 4 / 10000 = 1.02.
  SetSkillValue(41, 50);
  SetSkillValue(30, 10);
  SetSkillValue(33, 10);
  SetSkillValue(38, 7);
  SetSkillValue(42, 3);
  g_answers.skillLevels[0][41] = 4;
  g_answers.skillLevels[0][30] = 3;
  g_answers.skillLevels[0][33] = 3;
  g_answers.skillLevels[0][38] = 1;
  g_answers.skillLevels[0][42] = 12;  // above 10 counts as 10
  struct Case {
    int32_t slot;
    int32_t skill;
    float value;
  } const values[] = {
      {0, 30, 30.0f}, {0, 33, 0.3f}, {0, 38, 1.0f}, {0, 37, 0.0f}, {0, 42, 30.0f}, {0, 41, 1.02f},
      {0, 36, 0.0f},  {1, 41, 1.0f}, {2, 41, 1.0f}, {2, 30, 0.0f}, {-1, 38, 0.0f},
  };
  // The slots outside 0 and 1 check the neutral answers: the scale of skill 41 falls back to 1, so
  // a blow multiplied by it stays unchanged, while the other skills fall back to 0.
  for (const Case& c : values) {
    EXPECT_FLOAT_EQ(PlayerWeaponSkillValue(c.slot, c.skill), c.value) << c.slot << " " << c.skill;
  }

  DamageUnit* master = Unit(0, 0);
  DamageUnit* target = Unit(1, 1);
  ASSERT_TRUE(master && target);
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  CActCollideDamageObj2Unit collision(shot, target);
  EXPECT_FLOAT_EQ(collision.GetBlowScale(), 1.0f) << "a computer master";
  master->status.SetFlags(0x1, 0);
  EXPECT_FLOAT_EQ(collision.GetBlowScale(), 1.02f) << "level 4 of value 50";
  // The count of added state 44 is enough; no state object is needed. With the record value 50,
  // level 10 gives 1 + 50 x 10 / 10000 = 1.05, replacing the player's level 4 rather than adding
  // to it.
  master->action.addedStateCount[44] = 1;
  EXPECT_FLOAT_EQ(collision.GetBlowScale(), 1.05f) << "the strong-blow state counts as level 10";
  g_answers.skillLevels[0][41] = 0;
  master->action.addedStateCount[44] = 0;
  EXPECT_FLOAT_EQ(collision.GetBlowScale(), 1.0f) << "without the skill";

  // A step table with flat ends: level 0 and below give 100, and the samples at 18, 20 and 25 all
  // give 400, so a level outside the table is held at its nearest end.
  const int32_t bonuses[][2] = {{-3, 100}, {0, 100}, {1, 150}, {3, 200}, {8, 300}, {18, 400}, {20, 400}, {25, 400}};
  for (const auto& b : bonuses) EXPECT_EQ(GetSideBonusValue(b[0]), b[1]) << b[0];
}

// ------------------------------------------------------------ reaction codes

TEST_F(DamageResolutionTest, TheMastersReactionCodeByFlagsCooldownNodeClassAndRoll) {
  // The checks run in order and the first match answers. Result 0 gives 7; no reaction or reaction
  // 21 gives -1; reaction 24 gives 4; then row bit 0x8 and hit types 2 and 4 refuse. After that
  // the master's flags split the roll into bands, for example flag 0x1: up to 50 gives 4, 51 gives
  // 5, 61 gives none. Without such a flag the cooldown and the node class decide, and an answer
  // starts a pause of 120.
  struct Case {
    const char* name;
    int32_t result;
    int32_t reaction;
    int32_t hitType;
    bool noCodeRow;
    uint32_t flags;
    int32_t cooldown;
    int8_t nodeClass;
    int32_t roll;
    int32_t code;
    int32_t cooldownAfter;
  } const cases[] = {
      {"result 0", 0, -1, 0, false, 0, 0, 0, 99, 7, 0},
      {"no reaction", 2, -1, 0, false, 0x1, 0, 0, 0, -1, 0},
      {"reaction 21", 2, 21, 0, false, 0x1, 0, 0, 0, -1, 0},
      {"reaction 24 passes", 2, 24, 0, false, 0x1, 0, 0, 0, 4, 0},
      {"row word C 0x8", 2, 3, 0, true, 0x1, 0, 0, 0, -1, 0},
      {"a guarded hit", 2, 3, 2, false, 0x1, 0, 0, 0, -1, 0},
      {"a deflected hit", 2, 3, 4, false, 0x1, 0, 0, 0, -1, 0},
      {"flag 0x1, 50", 2, 3, 0, false, 0x1, 0, 0, 50, 4, 0},
      {"flag 0x1, 51", 2, 3, 0, false, 0x1, 0, 0, 51, 5, 0},
      {"flag 0x1, 61", 2, 3, 1, false, 0x1, 0, 0, 61, -1, 0},
      {"flag 0x2, 60", 2, 3, 0, false, 0x2, 0, 0, 60, 5, 0},
      {"flag 0x2, 70", 2, 3, 0, false, 0x2, 0, 0, 70, 4, 0},
      {"flag 0x2, 71", 2, 3, 0, false, 0x2, 0, 0, 71, -1, 0},
      {"flag 0x4, 60", 2, 3, 0, false, 0x4, 0, 0, 60, 6, 0},
      {"flag 0x8, 80", 2, 3, 0, false, 0x8, 0, 0, 80, 5, 0},
      {"flag 0x8, 81", 2, 3, 0, false, 0x8, 0, 0, 81, -1, 0},
      {"the cooldown still runs", 2, 3, 0, false, 0, 30, 0, 10, -1, 30},
      {"eager, 50", 2, 3, 0, false, 0x10000, 0, 2, 50, 5, 120},
      {"eager, 51", 2, 3, 0, false, 0x10000, 0, 2, 51, 4, 120},
      {"node class 2", 2, 3, 0, false, 0, 0, 2, 10, 6, 120},
      {"node class 4", 2, 3, 0, false, 0, 0, 4, 90, 6, 120},
      {"node class 3, 51", 2, 3, 0, false, 0, 0, 3, 51, 4, 120},
  };
  // An Officer is needed because its status holds reactionFlags and cooldown, which the plain
  // DamageUnit status lacks.
  DamageOfficer* master = Officer(0, 0);
  DamageUnit* target = Unit(1, 1);
  ASSERT_TRUE(master && target);
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  for (const Case& c : cases) {
    SetWord3(kPlainRow, c.noCodeRow ? 0x8 : 0);
    master->status.reactionFlags = c.flags;
    master->status.cooldown = c.cooldown;
    // The fixture's units share one node and its attributes, so this sets the class for the
    // target's node as well as the master's.
    attributes_.nodeClass = c.nodeClass;
    CActCollideDamageObj2Unit collision(shot, target);
    collision.result = c.result;
    collision.reactionIndex = c.reaction;
    collision.hitType = c.hitType;
    // The seed is fixed after the collision is built and just before the call, so the draw counted
    // below can only come from ChooseReactionCode.
    const uint32_t seed = SeedForRoll(c.roll);
    SetRandomSeed(seed);
    EXPECT_EQ(collision.ChooseReactionCode(), c.code) << c.name;
    EXPECT_EQ(DrawsSince(seed), 1) << c.name << ": one roll first, whatever the answer";
    EXPECT_EQ(master->status.cooldown, c.cooldownAfter) << c.name;
  }

  // The pause runs out through the status's own step: the master answers
  // again once its cooldown has counted down to 0.
  master->status.reactionFlags = 0;
  // The last case left a cooldown of 120, which would make the first call below answer -1.
  master->status.cooldown = 0;
  attributes_.nodeClass = 2;
  CActCollideDamageObj2Unit collision(shot, target);
  collision.result = 2;
  collision.reactionIndex = 3;
  collision.hitType = 0;
  EXPECT_EQ(collision.ChooseReactionCode(), 6);
  EXPECT_EQ(collision.ChooseReactionCode(), -1) << "paused";
  // One step of 1.0 takes 1 off the cooldown, so 120 steps bring the pause of 120 exactly to 0.
  for (int32_t step = 0; step < 120; ++step) master->status.StepPendingVoice(1.0f);
  EXPECT_EQ(master->status.cooldown, 0);
  EXPECT_EQ(collision.ChooseReactionCode(), 6) << "the pause is over";

  // A master without a unit status keeps no pause and does not react.
  DamageUnit* plain = Unit(2, 0);
  // The same result, reaction, hit type and node class 2 that gave code 6 for the officer give -1
  // here; the master's status class is what differs.
  ASSERT_NE(plain, nullptr);
  DamageShot* plainShot = Shot(1253, -1, plain);
  ASSERT_NE(plainShot, nullptr);
  CActCollideDamageObj2Unit unpaused(plainShot, target);
  unpaused.result = 2;
  unpaused.reactionIndex = 3;
  unpaused.hitType = 0;
  EXPECT_EQ(unpaused.ChooseReactionCode(), -1);
}

// ------------------------------------------------------------ the reaction

TEST_F(DamageResolutionTest, AReactionReplacesARunningOneOnlyWhenSmaller) {
  // Smaller reaction numbers outrank larger ones: 5 replaces a running 7, while 7 does not replace
  // 5 and an equal 5 is refused too. A running value outside 0 to 27 counts as nothing running, so
  // 20 replaces 30. This refusal of equals is what lets the pass test below tell which of three
  // identical hits came first.
  struct Case {
    const char* name;
    int32_t running;
    int32_t reaction;
    bool state31;
    bool throughByte;
    bool applied;
  } const cases[] = {
      {"none running", -1, 5, false, false, true},
      {"a larger one running", 7, 5, false, false, true},
      {"a smaller one running", 5, 7, false, false, false},
      {"the same one running", 5, 5, false, false, false},
      {"a running value outside 0..27", 30, 20, false, false, true},
      {"state 31 without the reaction byte", -1, 5, true, false, false},
      {"state 31 with reaction byte 0x2", -1, 5, true, true, true},
      {"no reaction", -1, -1, false, false, false},
      {"a reaction past 27", -1, 28, false, false, false},
  };
  for (const Case& c : cases) {
    DamageUnit* owner = Unit(0, 0);
    DamageUnit* target = Unit(1, 1);
    ASSERT_TRUE(owner && target) << c.name;
    DamageShot* shot = Shot(1252, -1, owner);
    ASSERT_NE(shot, nullptr);
    // Byte 128 of the row holds the reaction bits; bit 0x2 lets a reaction through to a target in
    // state 31. It is written in both directions because the row outlives the case.
    rows_[kPlainRow][128] = c.throughByte ? 0x2 : 0;
    if (c.state31) target->action.trueStates.insert(31);
    // A running reaction is imitated by its number alone. The default of -1 means none, which is
    // why a refused request is expected to leave exactly this value behind.
    target->action.actionRequest.requestKind = c.running;
    CActCollideDamageObj2Unit collision(shot, target);
    collision.reactionIndex = c.reaction;
    collision.relativeAngle = 0.75f;
    collision.attackerHeight = 33.0f;
    // Three things happen here: the request is filled and marked pending if the reaction wins,
    // reactionApplied tells whether it did, and the hit is entered in the shot's hit set in both
    // cases. Without that last step, a shot refused by a running reaction could hit the same
    // victim again.
    collision.ApplyHitReaction();
    const MotNodeActionRequest& request = target->action.actionRequest;
    EXPECT_EQ(collision.reactionApplied != 0, c.applied) << c.name;
    EXPECT_EQ(request.requestKind, c.applied ? c.reaction : c.running) << c.name;
    EXPECT_EQ((target->action.actionFlags & kActRequestPending) != 0, c.applied) << c.name;
    if (c.applied) {
      EXPECT_FLOAT_EQ(request.requestDirection, 0.75f) << c.name;
      EXPECT_FLOAT_EQ(target->action.holdAngle, 0.75f) << c.name;
      EXPECT_FLOAT_EQ(request.requestHeight, 33.0f) << c.name;
      // The request names the shot's owner, not the shot, and by handle rather than by pointer.
      EXPECT_EQ(request.requestTarget, static_cast<int32_t>(MakeActorHandle(owner))) << c.name;
      // A pointer comparison: the request refers to the row itself, so the row has to stay in
      // place for as long as the request is read.
      EXPECT_EQ(request.requestRow, rows_[kPlainRow]) << c.name;
      EXPECT_EQ(request.requestObject, &attributes_) << c.name << ": the requester's node";
    }
    EXPECT_TRUE(InHitSet(shot, 1)) << c.name << ": the hit is recorded either way";
    EXPECT_EQ(shot->action.hitCount, 1u) << c.name;
    ASSERT_TRUE(Renew());
  }
  // A shot without an owner names no requester.
  DamageUnit* target = Unit(1, 1);
  // The last case left byte 128 at 0 and the renewed target has no states, so reaction 2 is
  // accepted; what is looked at is the requester, which reads -1 instead of a handle.
  DamageShot* shot = Shot(1252, 1, nullptr);
  ASSERT_TRUE(target && shot);
  CActCollideDamageNoMasterObj2Unit collision(shot, target);
  collision.reactionIndex = 2;
  collision.ApplyHitReaction();
  EXPECT_EQ(target->action.actionRequest.requestKind, 2);
  EXPECT_EQ(target->action.actionRequest.requestTarget, -1);
}

TEST_F(DamageResolutionTest, TheInputHearsGuardedHitsReactionsAndLeveledHits) {
  // A guarded hit (type 2) signals 4 whatever else is set. Types 0 and 1 signal 5 for a reaction
  // from 0 to 27, even at level 9, and otherwise 3 for a level from 1 to 4. Reaction 28 is out of
  // range, so it falls through to the level. Types 3, 4 and -1 send nothing, even with reaction 3
  // and level 2.
  struct Case {
    int32_t hitType;
    int32_t reaction;
    int32_t level;
    int32_t signal;  // -1: none
  } const cases[] = {
      {2, -1, 0, 4}, {0, 3, 0, 5}, {1, 27, 9, 5}, {0, -1, 1, 3}, {1, 28, 4, 3},
      {0, -1, 5, -1}, {0, -1, 0, -1}, {3, 3, 2, -1}, {4, 17, 2, -1}, {-1, 3, 2, -1},
  };
  DamageUnit* target = Unit(1, 1);
  DamageShot* shot = Shot(1252, 1, nullptr);
  ASSERT_TRUE(target && shot);
  for (const Case& c : cases) {
    // The target is shared by the cases; without this reset a silent case would read the signal of
    // the one before it.
    target->input.lastSignal = -1;
    CActCollideDamageNoMasterObj2Unit collision(shot, target);
    collision.hitType = c.hitType;
    collision.reactionIndex = c.reaction;
    collision.hitLevel = c.level;
    collision.SignalHitToInput();
    EXPECT_EQ(target->input.lastSignal, c.signal) << c.hitType << " " << c.reaction << " " << c.level;
  }
}

// ------------------------------------------------------------ clash, effects

TEST_F(DamageResolutionTest, AClashCountsContactsRefusesFurtherHitsAndIsLoggedOnTheMastersSide) {
  // The master is on side 1 and the target on side 0, opposite to most tests here, so a log chosen
  // by the target's side or by a fixed side would be caught.
  DamageUnit* master = Unit(0, 1);
  DamageUnit* target = Unit(7, 0);
  ASSERT_TRUE(master && target);
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  CActCollideDamageObj2Unit collision(shot, target);
  collision.OnClash();
  EXPECT_EQ(master->action.actionRequest.contactCount, 1u);
  EXPECT_EQ(target->action.actionRequest.contactCount, 1u);
  EXPECT_NE(master->action.actionFlags & 0x40000000u, 0u);
  EXPECT_NE(target->action.actionFlags & 0x40000000u, 0u);
  // The clash flag on either action is what TargetAcceptsHit refuses on. It is asked directly
  // here; a later test shows the same refusal through the whole pass.
  EXPECT_FALSE(TargetAcceptsHit(&target->action, &shot->action)) << "no further hits this frame";
  const ClashLog& log = Tables().clashLogs[1];
  ASSERT_EQ(log.count, 1);
  EXPECT_EQ(Tables().clashLogs[0].count, 0);
  // Words 3 and 4 hold the two handles, and the low half of word 6 is the target's index, 7 here.
  // In the clash test further down the target has index 1 and the same word reads 0xFFFF0001.
  const uint32_t expected[kClashEntryWords] = {
      0, 0, 0, MakeActorHandle(master), MakeActorHandle(target), 0, 0xFFFF0007u, 0xFFFFu, 0xFFFF0CFFu, 0};
  for (int32_t w = 0; w < kClashEntryWords; ++w) EXPECT_EQ(log.entries[0][w], expected[w]) << w;

  // A full log takes nothing more.
  Tables().clashLogs[1].count = kClashLogCapacity;
  // Only the log write is dropped when the log is full. The contact count and the flags come from
  // the actions, so they do not depend on room in the table.
  collision.OnClash();
  EXPECT_EQ(Tables().clashLogs[1].count, kClashLogCapacity);
  EXPECT_EQ(master->action.actionRequest.contactCount, 2u) << "the contact still counts";
}

// One effect per case, so the expectations below can derive what should have changed from the row
// words. The ability value of 40 is the percent chance to reflect.
TEST_F(DamageResolutionTest, HitEffectsValueAllyRowsSlowingAndReflection) {
  g_answers.abilityValues[17] = 40;
  // A row is applied if at least one of its effects takes hold. An ally row needs a target on the
  // owner's side, the owner included; a slowing row is refused by kind 44; a reflecting row needs
  // a player target with ability 17. That last check comes before the roll, so unlike a critical
  // hit, a player without the ability draws nothing.
  struct Case {
    const char* name;
    uint32_t wordB;
    uint32_t wordD;
    uint16_t wordC;
    int32_t targetSide;  // the owner is side 0
    bool targetIsOwner;
    int32_t targetKind;
    bool playerTarget;
    bool holds17;
    int32_t roll;
    bool applied;
    int32_t draws;
  } const cases[] = {
      {"nothing to apply", 0, 0, 0, 1, false, 5, false, false, 0, false, 0},
      {"a value effect", 0x800000, 0, 0, 1, false, 5, false, false, 0, true, 0},
      {"an ally row on an ally", 0, 0x8000000, 0, 0, false, 5, false, false, 0, true, 0},
      {"an ally row on the owner itself", 0, 0x8000000, 0, 0, true, 5, false, false, 0, true, 0},
      {"an ally row on an enemy", 0, 0x8000000, 0, 1, false, 5, false, false, 0, false, 0},
      {"a slowing row", 0, 0, 0x1, 1, false, 5, false, false, 0, true, 0},
      {"a slowing row on kind 44", 0, 0, 0x1, 1, false, 44, false, false, 0, false, 0},
      {"reflected below the chance", 0, 0x80000000u, 0, 1, false, 5, true, true, 39, true, 1},
      {"not at the chance", 0, 0x80000000u, 0, 1, false, 5, true, true, 40, false, 1},
      {"a player without ability 17 never rolls", 0, 0x80000000u, 0, 1, false, 5, true, false, 0, false, 0},
      {"a computer target never reflects", 0, 0x80000000u, 0, 1, false, 5, false, true, 0, false, 0},
  };
  for (const Case& c : cases) {
    DamageUnit* owner = Unit(0, 0);
    ASSERT_NE(owner, nullptr) << c.name;
    // In the owner case both names stand for one actor, so the collision has the same unit as
    // master and as target.
    DamageUnit* target = c.targetIsOwner ? owner : Unit(1, c.targetSide, c.targetKind);
    ASSERT_NE(target, nullptr) << c.name;
    if (c.playerTarget) target->status.SetFlags(0x2, 0);
    // The player target carries flag 0x2 and so reads slot 1. Code 5 stands in for not holding 17
    // and has the value 0.
    g_answers.abilityCodes[1][0] = c.holds17 ? 17 : 5;
    // Starts above zero to show that the effect adds to the stored value, 200 + 50 = 250, instead
    // of replacing it.
    target->status.storedValue = 200.0f;
    DamageShot* shot = Shot(1252, -1, owner);
    ASSERT_NE(shot, nullptr);
    const hxgl::S_VECTOR4 velocity{3.0f, -1.0f, 4.0f, 0.0f};
    shot->position.velocity = velocity;
    SetWord(kPlainRow, 4, c.wordB);
    SetWord(kPlainRow, 80, c.wordD);
    SetWord3(kPlainRow, c.wordC);
    rows_[kPlainRow][16] = 25;
    CActCollideDamageObj2Unit collision(shot, target);
    const uint32_t seed = SeedForRoll(c.roll);
    SetRandomSeed(seed);
    EXPECT_EQ(collision.TryHitEffects(), c.applied) << c.name;
    EXPECT_EQ(DrawsSince(seed), c.draws) << c.name;
    EXPECT_FLOAT_EQ(target->status.storedValue, c.wordB != 0 ? 250.0f : 200.0f) << c.name;
    // The flag lies in the upper half of the 64-bit action flags, bit 59, so the constant must be
    // widened before the shift. It is expected when the target is the owner itself; an ally of the
    // same side gets the effect without it.
    const bool allyBit = (target->action.actionFlags & (uint64_t{0x8000000} << 32)) != 0;
    EXPECT_EQ(allyBit, c.targetIsOwner) << c.name;
    // The counter of added state 5 shows that the slowing state was really created, which the
    // return value alone would not.
    const bool slowed = c.wordC != 0 && c.applied;
    EXPECT_EQ(target->action.addedStateCount[5], slowed ? 1 : 0) << c.name;
    if (slowed) {
      EXPECT_FLOAT_EQ(GetAddedStateFloat(&target->action, 5), 1.25f) << c.name;
    }
    const bool reflected = c.wordD == 0x80000000u && c.applied;
    EXPECT_EQ((shot->action.actionFlags & kShotFlagReflected) != 0, reflected) << c.name;
    // Reflection turns the flight round on the ground plane: x and z change sign and the height
    // component stays, so (3, -1, 4) becomes (-3, -1, -4) and a falling shot goes on falling.
    EXPECT_FLOAT_EQ(shot->position.velocity.x, reflected ? -3.0f : 3.0f) << c.name;
    EXPECT_FLOAT_EQ(shot->position.velocity.y, -1.0f) << c.name;
    EXPECT_FLOAT_EQ(shot->position.velocity.z, reflected ? -4.0f : 4.0f) << c.name;
    ASSERT_TRUE(Renew());
  }
}

// ------------------------------------------------------------ master, contact

TEST_F(DamageResolutionTest, AHitHandsItsTargetToAMasterThatTakesTargets) {
  // An Officer is needed since its player status takes targets. It stays at its placed position
  // while the three victims lie along z, two ahead at 500 and 1,600 and one behind at 500.
  DamageOfficer* master = Officer(0, 0);
  DamageUnit* ahead = Unit(1, 1);
  DamageUnit* behind = Unit(2, 1);
  DamageUnit* far = Unit(3, 1);
  ASSERT_TRUE(master && ahead && behind && far);
  ahead->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 500.0f, 1.0f};
  behind->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, -500.0f, 1.0f};
  far->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 1600.0f, 1.0f};
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  SetWord(kPlainRow, 4, kDamageRowHitKind1);  // a hit of kind 1 selects targets
  ASSERT_TRUE(master->status.UsesHitTarget());

  // The current target is weighed against the one hit. It is kept when it is near and more ahead,
  // and gives way when it lies behind or too far off, even to a victim behind the master. The
  // timer is set to 8 also when the old target is kept; row bit 0x200 stops both the change and
  // the timer.
  struct Case {
    const char* name;
    CActDataBase* current;
    CActDataBase* hit;
    uint32_t wordA;
    CActDataBase* after;
    float timer;
  } const cases[] = {
      {"no target: the hit one", nullptr, behind, 0, behind, 8.0f},
      {"a nearer target more ahead is kept", ahead, behind, 0, ahead, 8.0f},
      {"a target behind gives way", behind, ahead, 0, ahead, 8.0f},
      {"a target 1,500 away gives way", far, behind, 0, behind, 8.0f},
      {"row word A 0x200 keeps the target", behind, ahead, 0x200, behind, -1.0f},
  };
  for (const Case& c : cases) {
    master->status.SetHitTarget(c.current);
    // The marker value -1 tells an untouched timer from one set to 8.
    master->action.nodeTimers[3] = -1.0f;
    SetWord(kPlainRow, 0, c.wordA);
    CActCollideDamageObj2Unit collision(shot, c.hit);
    collision.UpdateMasterTarget();
    EXPECT_EQ(master->status.GetHitTarget(), c.after) << c.name;
    EXPECT_FLOAT_EQ(master->action.nodeTimers[3], c.timer) << c.name;
  }
  // A master whose Status takes no targets is left alone.
  DamageUnit* plain = Unit(4, 0);
  DamageShot* plainShot = Shot(1253, -1, plain);
  ASSERT_TRUE(plain && plainShot);
  plain->action.nodeTimers[3] = -1.0f;
  CActCollideDamageObj2Unit collision(plainShot, ahead);
  collision.UpdateMasterTarget();
  EXPECT_FLOAT_EQ(plain->action.nodeTimers[3], -1.0f);
}

TEST_F(DamageResolutionTest, PlayersOnEitherSideOfAHitTellTheOther) {
  // The rule crosses over: a player master is reported to the target, and a player target to the
  // master. Two players therefore tell each other, and two computer units tell nobody.
  struct Case {
    uint32_t masterFlags;
    uint32_t targetFlags;
    bool targetTold;
    bool masterTold;
  } const cases[] = {{0x1, 0, true, false}, {0, 0x2, false, true}, {0x1, 0x2, true, true}, {0, 0, false, false}};
  for (const Case& c : cases) {
    DamageUnit* master = Unit(0, 0);
    DamageUnit* target = Unit(1, 1);
    ASSERT_TRUE(master && target);
    master->status.SetFlags(c.masterFlags, 0);
    target->status.SetFlags(c.targetFlags, 0);
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    CActCollideDamageObj2Unit collision(shot, target);
    collision.NotifyPlayerContact();
    // Comparing pointers also checks the direction: a unit that was told of itself, or of the
    // shot, would fail.
    EXPECT_EQ(target->status.lastContact, c.targetTold ? master : nullptr) << c.masterFlags << c.targetFlags;
    EXPECT_EQ(master->status.lastContact, c.masterTold ? target : nullptr) << c.masterFlags << c.targetFlags;
    ASSERT_TRUE(Renew());
  }
}

TEST_F(DamageResolutionTest, HitMarkersTakeTheFirstFreeSlotStyledByTheHit) {
  DamageUnit* master = Unit(0, 0);
  DamageUnit* target = Unit(1, 1);
  ASSERT_TRUE(master && target);
  target->position.Position = hxgl::S_VECTOR4{100.0f, 10.0f, 200.0f, 1.0f};
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  g_answers.markerTime = 45.0f;
  CActCollideDamageObj2Unit collision(shot, target);
  // The height of 999 is there to be overwritten: RequestHitMarker sets the caller's point to the
  // ground height plus 120.
  hxgl::S_VECTOR4 point{110.0f, 999.0f, 190.0f, 1.0f};
  collision.RequestHitMarker(&point);
  EXPECT_FLOAT_EQ(Tables().hitMarkers[0].remaining, 0.0f) << "a computer master shows no marker";
  master->status.SetFlags(0x1, 0);

  // Time remaining marks a slot as taken, so the search passes slot 0 and the three markers below
  // go into slots 1, 2 and 3.
  Tables().hitMarkers[0].remaining = 3.0f;  // busy
  // A guarded hit is styled first, whatever the result: type 2 gives style 2. Otherwise the result
  // decides, 2 giving style 1 and 0 giving style 3.
  struct Case {
    int32_t hitType;
    int32_t result;
    int32_t style;
  } const cases[] = {{2, 2, 2}, {0, 2, 1}, {1, 0, 3}};
  int32_t slot = 1;
  for (const Case& c : cases) {
    collision.hitType = c.hitType;
    collision.result = c.result;
    // Set again for each case because the call before it has changed y.
    point = hxgl::S_VECTOR4{110.0f, 999.0f, 190.0f, 1.0f};
    collision.RequestHitMarker(&point);
    EXPECT_FLOAT_EQ(point.y, 120.0f) << "ground 0 + 120";
    const HitMarkerSlot& m = Tables().hitMarkers[slot++];
    EXPECT_EQ(m.style, c.style) << c.hitType << " " << c.result;
    EXPECT_EQ(m.displayKind, 2);
    EXPECT_FLOAT_EQ(m.remaining, 45.0f);
    EXPECT_FLOAT_EQ(m.start, 45.0f);
    // The slot stores an offset from the target, not a world position: 110 - 100, the raised 120 -
    // 10, and 190 - 200. A marker can thus follow its target through the handle.
    EXPECT_FLOAT_EQ(m.offset.x, 10.0f);
    EXPECT_FLOAT_EQ(m.offset.y, 110.0f);
    EXPECT_FLOAT_EQ(m.offset.z, -10.0f);
    EXPECT_EQ(m.target, MakeActorHandle(target));
  }
  // A slot whose time ran out is taken again before later ones.
  Tables().hitMarkers[2].remaining = 0.0f;
  // Slot 2 held style 1 from the second case, so style 2 there proves that the slot was written
  // again.
  collision.hitType = 2;
  collision.RequestHitMarker(&point);
  EXPECT_EQ(Tables().hitMarkers[2].style, 2);
  // All 20 busy: dropped.
  for (HitMarkerSlot& m : Tables().hitMarkers) m.remaining = 1.0f;
  // These settings would give style 3. With each slot at 1.0 the request finds no place, and an
  // overwritten slot would show 45 instead.
  collision.hitType = 0;
  collision.result = 0;
  collision.RequestHitMarker(&point);
  for (const HitMarkerSlot& m : Tables().hitMarkers) EXPECT_FLOAT_EQ(m.remaining, 1.0f);
}

TEST_F(DamageResolutionTest, PlayerSkillsMarkOfficersShortenReactionsAndStun) {
  // Value 10 at level 10 gives a chance of 100, above any roll from 0 to 99, and level 0 gives 0,
  // below which no roll falls. The cases are therefore certain without fixing the seed.
  SetSkillValue(30, 10);
  SetSkillValue(31, 10);
  SetSkillValue(32, 10);
  // A computer master or a row of hit kind 1 leaves before any roll and ignores the effect flags
  // too. Past that point three rolls are made, for skills 30, 31 and 32, even when their levels
  // are 0. Effect flag 0x4 gives the same short reaction 7 as skill 31, flag 0x80 gives 14, and
  // row bit 0x200000 stuns without the skill.
  struct Case {
    const char* name;
    bool playerMaster;
    uint32_t wordB;
    int32_t level30, level31, level32;
    uint8_t effectFlags;
    int32_t marked;
    int32_t code;
    int32_t reaction;
    bool stunned;
    int32_t draws;
  } const cases[] = {
      {"a computer master", false, 0, 10, 10, 10, 0x4, -1, 3, 3, false, 0},
      {"a row of hit kind 1", true, kDamageRowHitKind1, 10, 10, 10, 0x4, -1, 3, 3, false, 0},
      {"skills never reached", true, 0, 0, 0, 0, 0, -1, 3, 3, false, 3},
      {"skill 30 marks the target's officer", true, 0, 10, 0, 0, 0, 1, 3, 3, false, 3},
      {"skill 31 shortens the reaction", true, 0, 0, 10, 0, 0, -1, 7, 7, false, 3},
      {"skill 32 stuns", true, 0, 0, 0, 10, 0, -1, 3, 3, true, 3},
      {"a stunning row stuns", true, 0x200000, 0, 0, 0, 0, -1, 3, 3, true, 3},
      {"effect flag 0x4", true, 0, 0, 0, 0, 0x4, -1, 7, 7, false, 3},
      {"effect flag 0x80", true, 0, 0, 0, 0, 0x80, -1, 3, 14, false, 3},
  };
  for (const Case& c : cases) {
    DamageUnit* master = Unit(0, 0);
    DamageUnit* target = Unit(1, 1);
    ASSERT_TRUE(master && target) << c.name;
    if (c.playerMaster) master->status.SetFlags(0x1, 0);
    DamageShot* shot = Shot(1252, -1, master);
    ASSERT_NE(shot, nullptr);
    SetWord(kPlainRow, 4, c.wordB);
    g_answers.skillLevels[0][30] = c.level30;
    g_answers.skillLevels[0][31] = c.level31;
    g_answers.skillLevels[0][32] = c.level32;
    g_answers.markedOfficer = -1;
    CActCollideDamageObj2Unit collision(shot, target);
    collision.reactionIndex = 3;
    collision.reactionParam2 = 5.0f;
    collision.effectFlags = c.effectFlags;
    const uint32_t seed = GetRandomSeed();
    // The reaction goes in by pointer and is changed in place, so the collision's own field shows
    // the outcome.
    collision.ApplyPlayerSkillsOnHit(&collision.reactionIndex);
    EXPECT_EQ(DrawsSince(seed), c.draws) << c.name;
    // The mark names the table index of the target, 1, not of the master.
    EXPECT_EQ(g_answers.markedOfficer, c.marked) << c.name;
    EXPECT_EQ(collision.reactionIndex, c.reaction) << c.name;
    // Both replaced reactions, 7 and 14, also clear reactionParam2. A reaction that stays at 3
    // keeps its 5.
    const bool shortened = c.code == 7 || c.reaction == 14;
    EXPECT_FLOAT_EQ(collision.reactionParam2, shortened ? 0.0f : 5.0f) << c.name;
    // Slot 3 of the target's rate controllers is the stun: active for 600 at a rate of 0.7. It is
    // asked in each case to show that the other skills leave it alone.
    CFRateController* stun = target->action.RateController(3);
    ASSERT_NE(stun, nullptr);
    EXPECT_EQ(stun->IsActive(), c.stunned) << c.name;
    if (c.stunned) {
      EXPECT_FLOAT_EQ(stun->remaining, 600.0f) << c.name;
      EXPECT_FLOAT_EQ(stun->rate, 0.7f) << c.name;
    }
    ASSERT_TRUE(Renew());
  }
}

// ------------------------------------------------------------ damage modifiers

TEST_F(DamageResolutionTest, DamageModifiersInOrder) {
  // Nearly every case moves one factor from its neutral value, so the result names the factor.
  // From 100: a strong owner gives 150, a strong target 75, a defence rate of 4 gives 25, and
  // owner kinds 46 and 90 leave a tenth. The difficulty adds its percent, 100 + 50 = 150, and a
  // sum below 0 is held at 0. Without an owner, the rates, bonus and kind on the attacking side
  // are skipped.
  struct Case {
    const char* name;
    bool owned;
    bool downed;
    uint32_t wordA;
    float attackRate;
    uint32_t ownerSecond;
    int32_t bonusLevel;
    float defenceRate;
    uint32_t targetSecond;
    int32_t ownerKind;
    int32_t rateRow;
    int32_t difficulty;
    int32_t rateValue;
    float damage;
  } const cases[] = {
      {"plain", true, false, 0, 1.0f, 0, 0, 1.0f, 0, 1, -1, -1, 0, 100.0f},
      {"a downed target halves", true, true, 0, 1.0f, 0, 0, 1.0f, 0, 1, -1, -1, 0, 50.0f},
      {"word A 0x100 keeps it whole", true, true, 0x100, 1.0f, 0, 0, 1.0f, 0, 1, -1, -1, 0, 100.0f},
      {"the attack rate", true, false, 0, 2.0f, 0, 0, 1.0f, 0, 1, -1, -1, 0, 200.0f},
      {"a strong owner", true, false, 0, 1.0f, 0x20000, 0, 1.0f, 0, 1, -1, -1, 0, 150.0f},
      {"side bonus level 3", true, false, 0, 1.0f, 0, 3, 1.0f, 0, 1, -1, -1, 0, 150.0f},
      {"side bonus past 20 reads 20", true, false, 0, 1.0f, 0, 25, 1.0f, 0, 1, -1, -1, 0, 200.0f},
      {"the defence rate", true, false, 0, 1.0f, 0, 0, 4.0f, 0, 1, -1, -1, 0, 25.0f},
      {"a defence of 0 divides nothing", true, false, 0, 1.0f, 0, 0, 0.0f, 0, 1, -1, -1, 0, 100.0f},
      {"a strong target", true, false, 0, 1.0f, 0, 0, 1.0f, 0x20000, 1, -1, -1, 0, 75.0f},
      {"a mount's owner", true, false, 0, 1.0f, 0, 0, 1.0f, 0, 46, -1, -1, 0, 10.0f},
      {"kind 90", true, false, 0, 1.0f, 0, 0, 1.0f, 0, 90, -1, -1, 0, 10.0f},
      {"the difficulty's rate", true, false, 0, 1.0f, 0, 0, 1.0f, 0, 1, 5, 3, 50, 150.0f},
      {"a rate below -100 gives 0", true, false, 0, 1.0f, 0, 0, 1.0f, 0, 1, 5, 3, -300, 0.0f},
      {"no difficulty", true, false, 0, 1.0f, 0, 0, 1.0f, 0, 1, 5, -1, 50, 100.0f},
      {"difficulty past 20", true, false, 0, 1.0f, 0, 0, 1.0f, 0, 1, 5, 21, 50, 100.0f},
      {"a row past 127", true, false, 0, 1.0f, 0, 0, 1.0f, 0, 1, 128, 3, 50, 100.0f},
      {"no owner", false, false, 0, 3.0f, 0x20000, 3, 1.0f, 0, 46, -1, -1, 0, 100.0f},
  };
  for (const Case& c : cases) {
    DamageOfficer* owner = Officer(0, 0);
    DamageOfficer* target = Officer(1, 1);
    // The officers use the real action module, whose states the test cannot choose. This third
    // unit only lends its action, so the downed state 2 can be switched on for the record.
    DamageUnit* states = Unit(2, 1);
    ASSERT_TRUE(owner && target && states) << c.name;
    owner->status.SetRateA(c.attackRate);
    owner->status.SetFlags(0, c.ownerSecond);
    // Overwrites the kind the status reports after the actor was built as an officer, so a mount's
    // kind can be tried on a status that has attack rates.
    owner->status.kind = c.ownerKind;
    target->status.SetRateB(c.defenceRate);
    target->status.SetFlags(0, c.targetSecond);
    if (c.downed) states->action.trueStates.insert(2);
    SetWord(kPlainRow, 0, c.wordA);
    g_answers.bonusLevel = c.bonusLevel;
    // Difficulty 3 with rate row 5 is the single cell the damageRateValue service answers, so the
    // two must be chosen together.
    g_answers.difficulty = c.difficulty;
    g_answers.rateValue = c.rateValue;
    DamageModifierRecord record;
    record.attackRecord = rows_[kPlainRow];
    record.owner = c.owned ? owner : nullptr;
    record.target = target;
    record.targetAction = &states->action;
    record.damage = 100.0f;
    record.rateRow = c.rateRow;
    ApplyDamageModifiers(&record);
    EXPECT_FLOAT_EQ(record.damage, c.damage) << c.name;
    ASSERT_TRUE(Renew());
  }
  // Byte E 0x10 fixes the damage on targets of type code 128 only.
  DamageUnit* typed = Unit(3, 1);
  // Fresh actor and record after the last renewal; the record gets neither owner nor action, so
  // the modifiers must cope with both being absent.
  ASSERT_NE(typed, nullptr);
  rows_[kPlainRow][63] = 0x10;
  SetWord(kPlainRow, 0, 0);
  DamageModifierRecord record;
  record.attackRecord = rows_[kPlainRow];
  record.target = typed;
  record.damage = 7.0f;
  ApplyDamageModifiers(&record);
  EXPECT_FLOAT_EQ(record.damage, 7.0f);
  // With the type code at 128 the same row byte replaces the damage outright: 7 becomes 1000, with
  // no factor applied to the old value. Before that the byte had no effect.
  typed->status.modelId = 128;
  ApplyDamageModifiers(&record);
  EXPECT_FLOAT_EQ(record.damage, 1000.0f);

  // The answer encodes its arguments, so the result shows what was asked: unit 4 is on side 1,
  // hence 1 x 100 + 3 = 103. Type 6 and the units -1 and 150 give 0 without such a trace.
  services_->sideHitValue = [](int32_t side, int32_t type) { return side * 100 + type; };
  DamageOfficer* officer = Officer(4, 1);
  ASSERT_NE(officer, nullptr);
  EXPECT_EQ(GetSideHitValue(4, 3), 103);
  EXPECT_EQ(GetSideHitValue(4, 5), 105);
  EXPECT_EQ(GetSideHitValue(4, 6), 0);
  EXPECT_EQ(GetSideHitValue(150, 3), 0);
  EXPECT_EQ(GetSideHitValue(-1, 3), 0);
}

// ------------------------------------------------------------ Resolve

// The record's hit sound: 603 on carried objects, the weapon's
// replacement of the shot's weapon, played at the hit point for the victim.
TEST_F(DamageResolutionTest, AHitSoundIsReplacedByTheWeaponOrTheObjectSound) {
  // Three distinct negatives keep the outcomes apart: -2 for nothing played, -3 for a call without
  // a hit point, and -1 for an expected silence.
  struct Played {
    int32_t sound = -2;
    int32_t actor = -2;
    int32_t count = 0;
  };
  // Static so that the lambda can reach it without a capture. It keeps its value between cases and
  // is therefore reset before each playback.
  static Played played;
  services_->playActionSe = [](int32_t sound, const hxgl::S_VECTOR4* point, int32_t actor, float) {
    played.sound = point != nullptr ? sound : -3;
    played.actor = actor;
    ++played.count;
  };
  auto tables = std::make_unique<ActorRscTables>();
  // Bytes of 0xFF read as -1 in each 16-bit entry, the value the unused places of the weapon row
  // below hold as well, so the other tables and rows offer no replacement.
  std::memset(tables->bytes, 0xFF, kActorRscTableBlockBytes);
  // Weapon 20 replaces hit sound 100 by 120 (its first kind-1 pair).
  const int16_t row[21] = {20, -1, -1, -1, -1, -1, -1, -1, -1, 100, 120, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Copied to the table's own offset within the block: the weapon number first, then pairs of old
  // and new sound.
  std::memcpy(tables->bytes + GetActorRscTableLayout(WeaponPartSubstTable).offset, row, sizeof row);
  struct Case {
    const char* name;
    int32_t victimKind;
    int32_t weapon;
    int32_t hitSound;
    int32_t expected;  // -1: nothing plays
  };
  // The sound is checked first: 0 to 838 may play, 839 and -1 may not, not even as an object
  // sound. A victim of kind 43 or 44 then gives 603 whatever the weapon. Only after that is the
  // weapon's row searched, and a weapon of -1 or past 4,943 has none.
  const Case kCases[] = {
      {"the weapon's replacement", 5, 20, 100, 120},
      {"a sound the weapon keeps", 5, 20, 101, 101},
      {"a shot without a weapon", 5, -1, 100, 100},
      {"a weapon past 4,943", 5, 4944, 100, 100},
      {"the last action sound", 5, 20, 838, 838},
      {"sound 839 plays nothing", 5, 20, 839, -1},
      {"sound -1 plays nothing", 5, 20, -1, -1},
      {"a carried object of kind 43", 43, 20, 100, 603},
      {"a carried object of kind 44", 44, -1, 5, 603},
      {"a carried object still needs a sound", 44, 20, 839, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    DamageUnit* victim = Unit(3, 1, c.victimKind);
    DamageShot* shot = Shot(1252, 1, nullptr);
    ASSERT_TRUE(victim && shot);
    shot->status.weaponId = c.weapon;
    EXPECT_EQ(ChooseHitSound(tables.get(), shot, victim, c.hitSound), c.expected);
    // Played without a running resource set: the record's sound as it is,
    // or the object sound.
    const int32_t unreplaced = ChooseHitSound(nullptr, shot, victim, c.hitSound);
    // Without tables only the weapon's replacement falls away: the case expecting 120 goes back to
    // 100, while the object sound and the silences stay as they were.
    EXPECT_EQ(unreplaced, c.expected == 120 ? 100 : c.expected);
    played = Played{};
    CActCollideDamageNoMasterObj2Unit collision(shot, victim);
    // Plays through the service with no resource set running, so it must match the answer without
    // tables, not the replaced one.
    collision.PlayHitSound(c.hitSound);
    EXPECT_EQ(played.count, unreplaced >= 0 ? 1 : 0);
    if (unreplaced >= 0) {
      EXPECT_EQ(played.sound, unreplaced);
      EXPECT_EQ(played.actor, 3);
    }
  }
  EXPECT_EQ(ChooseHitSound(tables.get(), nullptr, nullptr, 100), 100) << "no actors";
}

// A victim that lives through a hit may shrug it off: by its mount
// abilities in state 15, its action's no-flinch byte, or (a player) a
// share of its life below 5 % outside state 31.
TEST_F(DamageResolutionTest, AVictimShrugsOffAHitByAbilityNoFlinchByteOrASmallShare) {
  // Three separate reasons lead to suppression. In state 15 a player needs ability 0 or 3, and
  // damage of 500 does not matter. The no-flinch byte works for any unit. A player's share is
  // strict: 40 of 1000 is 4 % and is shrugged off, 50 is exactly 5 % and is not. A maximum life of
  // 0 gives no share and so no suppression.
  struct Case {
    const char* name;
    uint32_t playerFlag;  // 0x1 player 1, 0x2 player 2, 0 a computer unit
    int32_t ability;      // held by both sides; -1 none
    std::vector<int32_t> states;
    uint8_t noFlinch;
    float maxLife;
    float damage;
    bool suppressed;
  };
  const Case kCases[] = {
      {"a computer unit flinches", 0, -1, {}, 0, 1000.0f, 10.0f, false},
      {"the no-flinch byte", 0, -1, {}, 1, 1000.0f, 500.0f, true},
      {"a player at 4 %", 0x1, -1, {}, 0, 1000.0f, 40.0f, true},
      {"a player at exactly 5 %", 0x1, -1, {}, 0, 1000.0f, 50.0f, false},
      {"a player at 4 % in state 31", 0x2, -1, {31}, 0, 1000.0f, 40.0f, false},
      {"a computer unit at 4 %", 0, -1, {}, 0, 1000.0f, 40.0f, false},
      {"a player without a life", 0x1, -1, {}, 0, 0.0f, 40.0f, false},
      {"a player in state 15 with ability 0", 0x1, 0, {15}, 0, 1000.0f, 500.0f, true},
      {"a player in state 15 with ability 3", 0x2, 3, {15}, 0, 1000.0f, 500.0f, true},
      {"a player in state 15 with another ability", 0x1, 7, {15}, 0, 1000.0f, 500.0f, false},
      {"ability 0 outside state 15", 0x1, 0, {}, 0, 1000.0f, 500.0f, false},
      {"a computer unit in state 15 whose side holds ability 0", 0, 0, {15}, 0, 1000.0f, 500.0f, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Renew());
    // Both slots get the ability, so a computer unit fails for not being a player rather than
    // because its slot was empty.
    for (auto& slot : g_answers.abilityCodes) slot[0] = c.ability;
    DamageUnit* victim = Unit(3, 1);
    DamageShot* shot = Shot(1252, 1, nullptr);
    ASSERT_TRUE(victim && shot);
    victim->status.SetFlags(c.playerFlag, 0);
    victim->status.maxLife = c.maxLife;
    victim->action.trueStates.insert(c.states.begin(), c.states.end());
    victim->action.damageBytes.noFlinch = c.noFlinch;
    CActCollideDamageNoMasterObj2Unit collision(shot, victim);
    collision.damage = c.damage;
    EXPECT_EQ(collision.IsFlinchSuppressed(), c.suppressed);
  }
  // With nobody to flinch the answer is true, so a caller that asks before choosing a reaction
  // chooses none.
  CActCollideDamageNoMasterObj2Unit without(nullptr, nullptr);
  EXPECT_TRUE(without.IsFlinchSuppressed()) << "no victim";
}

TEST_F(DamageResolutionTest, ResolveSettlesAPairEndToEnd) {
  // The value -1 stands for a field that Resolve did not reach. A pair refused early, by its side
  // or by an ally effect, is told from a settled one by hitType staying -1.
  struct Expect {
    int32_t hitType;
    int32_t reaction;
    int32_t result;
    int32_t requestKind;
    int32_t signal;
    bool recorded;
    bool contact;
    bool finished;  // the kind-8 state ended: only for a target the hit felled
  };
  struct Case {
    const char* name;
    bool owned;
    int32_t targetSide;
    // A plain function pointer, so the lambdas cannot capture; the test is handed in to let them
    // change the attack row.
    void (*prepare)(DamageUnit* target, DamageResolutionTest* test);
    Expect expect;
  };
  auto none = [](DamageUnit*, DamageResolutionTest*) {};
  auto guarding = [](DamageUnit* t, DamageResolutionTest*) { t->action.trueStates.insert(4); };
  // The expected numbers follow a pattern: reaction 16 for a held guard, 15 for a broken one, 17
  // for armour, 14 for a target already down, 5 for one that falls in state 15. Hit type 2 is
  // guarded, 4 is armoured, 0 is plain. Result 1 marks a target found down and also stops the
  // contact notice.
  const Case cases[] = {
      {"a guarded hit", true, 1, guarding, {2, 16, 2, 16, 4, true, true, false}},
      {"a guard-breaking row", true, 1,
       [](DamageUnit* t, DamageResolutionTest* d) {
         // State 49 is guarding too, like state 4 in the other cases. With row bit 0x8000 the hit
         // turns into type 0 with reaction 15, and the input hears 5 for a reaction instead of 4
         // for a guard.
         t->action.trueStates.insert(49);
         d->SetWord(kPlainRow, 0, 0x8000);
       },
       {0, 15, 2, 15, 5, true, true, false}},
      {"a guard from behind does not hold", true, 1,
       [](DamageUnit* t, DamageResolutionTest*) {
         t->action.trueStates.insert(4);
         // The attacker stands along +z. A yaw of 3.0 turns the target almost completely away, far
         // outside a front that ends at pi/2 to either side, so the guard state alone does not
         // help.
         t->position.Rotation.y = 3.0f;
       },
       {0, -1, 2, -1, -1, true, true, false}},
      {"a guarding target already down falls", true, 1,
       [](DamageUnit* t, DamageResolutionTest*) {
         t->action.trueStates.insert(4);
         t->status.SetFlags(0x100, 0);
       },
       {2, 14, 1, 14, 4, true, false, false}},
      {"an ordinary hit (its reaction from the record waits)", true, 1, none, {0, -1, 2, -1, -1, true, true, false}},
      {"a target already down", true, 1,
       [](DamageUnit* t, DamageResolutionTest*) { t->status.SetFlags(0x100, 0); },
       {0, -1, 1, -1, -1, true, false, false}},
      {"an ally row's effect ends the pair", true, 0,
       [](DamageUnit*, DamageResolutionTest* d) { d->SetWord(kPlainRow, 80, 0x8000000); },
       {-1, -1, -1, -1, -1, true, false, false}},
      {"its own side is refused", true, 0, none, {-1, -1, -1, -1, -1, false, false, false}},
      {"a shot without a master, guarded", false, 1, guarding, {2, 16, 2, 16, 4, true, false, false}},
      // The armour stands a frontal hit (reaction 17, no input signal); a
      // guard comes first, and armour does not cover the back.
      {"an armoured frontal hit", true, 1,
       [](DamageUnit* t, DamageResolutionTest*) { t->action.damageBytes.armour = 1; },
       {4, 17, 2, 17, -1, true, true, false}},
      {"a shot without a master, armoured", false, 1,
       [](DamageUnit* t, DamageResolutionTest*) { t->action.damageBytes.armour = 1; },
       {4, 17, 2, 17, -1, true, false, false}},
      {"a guard comes before the armour", true, 1,
       [](DamageUnit* t, DamageResolutionTest*) {
         t->action.trueStates.insert(4);
         t->action.damageBytes.armour = 1;
       },
       {2, 16, 2, 16, 4, true, true, false}},
      {"armour does not stand a hit from behind", true, 1,
       [](DamageUnit* t, DamageResolutionTest*) {
         t->action.damageBytes.armour = 1;
         t->position.Rotation.y = 3.0f;
       },
       {0, -1, 2, -1, -1, true, true, false}},
      {"an armoured target already down falls", true, 1,
       [](DamageUnit* t, DamageResolutionTest*) {
         t->action.damageBytes.armour = 1;
         t->status.SetFlags(0x100, 0);
       },
       {4, 14, 1, 14, -1, true, false, false}},
      {"an armoured target already down in state 15 falls from its mount", true, 1,
       [](DamageUnit* t, DamageResolutionTest*) {
         t->action.damageBytes.armour = 1;
         t->action.trueStates.insert(15);
         t->status.SetFlags(0x100, 0);
       },
       {4, 5, 1, 5, -1, true, false, false}},
  };
  for (const Case& c : cases) {
    // Clears what the prepare step of an earlier case wrote to words A and D, since the rows
    // survive the renewal.
    SetWord(kPlainRow, 0, 0);
    SetWord(kPlainRow, 80, 0);
    DamageUnit* owner = Unit(0, 0);
    DamageUnit* target = Unit(1, c.targetSide);
    ASSERT_TRUE(owner && target) << c.name;
    // A player owner is needed for the contact column: a computer master would not be reported to
    // the target, and the column could not tell a reached step from a skipped one.
    owner->status.SetFlags(0x1, 0);
    // Owner and shot share a place 1,000 in front of the target and 40 above it, which yields the
    // hit angle 0 and attacker height 40 checked below.
    owner->position.Position = hxgl::S_VECTOR4{0.0f, 40.0f, 1000.0f, 1.0f};
    target->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    DamageShot* shot = c.owned ? Shot(1252, -1, owner) : Shot(1252, 1, nullptr);
    ASSERT_NE(shot, nullptr);
    shot->position.Position = hxgl::S_VECTOR4{0.0f, 40.0f, 1000.0f, 1.0f};
    // Gives the target a running state of kind 8 and enters it in the action's counters. No case
    // here fells its target by damage, so the state is expected to survive in each of them.
    CActAddStateBase* held = CreateAddedState(8, manager_);
    ASSERT_NE(held, nullptr);
    held->InitTimedInt(8, 100.0f, 0);
    CountAddStateKind(&target->action, held);
    // Runs after the row words are cleared and the actors are placed, so its changes are the last
    // before the collision is built.
    c.prepare(target, this);

    // Held through the base class, so both kinds of pair run the same checks and Resolve picks the
    // master's steps by virtual dispatch.
    std::unique_ptr<CActCollideDamageNoMasterObj2Unit> collision;
    if (c.owned) {
      collision = std::make_unique<CActCollideDamageObj2Unit>(shot, target);
    } else {
      collision = std::make_unique<CActCollideDamageNoMasterObj2Unit>(shot, target);
    }
    collision->Resolve();
    const Expect& e = c.expect;
    EXPECT_EQ(collision->hitType, e.hitType) << c.name;
    EXPECT_EQ(collision->reactionIndex, e.reaction) << c.name;
    EXPECT_EQ(collision->result, e.result) << c.name;
    EXPECT_EQ(target->action.actionRequest.requestKind, e.requestKind) << c.name;
    EXPECT_EQ(target->input.lastSignal, e.signal) << c.name;
    EXPECT_EQ(InHitSet(shot, 1), e.recorded) << c.name;
    EXPECT_EQ(target->status.lastContact == owner, e.contact) << c.name;
    EXPECT_EQ(target->action.addedStateCount[8] == 0, e.finished) << c.name;
    // The geometry is worked out once a hit has a type. For pairs that ended earlier these fields
    // keep their starting values and say nothing.
    if (e.hitType == 0 || e.hitType == 2 || e.hitType == 4) {
      EXPECT_FLOAT_EQ(collision->hitAngle, 0.0f) << c.name;
      EXPECT_FLOAT_EQ(collision->attackerHeight, 40.0f) << c.name;
      EXPECT_FLOAT_EQ(collision->blowScale, 1.0f) << c.name;
      // Directions of pi and -pi both point along -z, so the size is compared and the sign is left
      // open.
      EXPECT_NEAR(std::fabs(collision->blowDirection), 3.1415927f, 1e-5f) << c.name << ": away from the attacker";
    }
    // The collision points at actors that the renewal destroys, so it goes first.
    collision.reset();
    ASSERT_TRUE(Renew());
  }
}

TEST_F(DamageResolutionTest, APairIsSettledWithAMasterWhenTheShotHasAnOwner) {
  DamageUnit* owner = Unit(0, 0);
  DamageUnit* target = Unit(1, 1);
  ASSERT_TRUE(owner && target);
  DamageShot* owned = Shot(1252, -1, owner);
  DamageShot* ownerless = Shot(1253, 1, nullptr);
  ASSERT_TRUE(owned && ownerless);
  // The slow-down of the hit-stop belongs to the master's class only.
  std::memcpy(rows_[1], rows_[kPlainRow], sizeof rows_[1]);
  // Writes a length of 40 at byte 64 and, below, 50 into byte 29. Together they make the row carry
  // a hit-stop, which shows as the target's rate controller 2 becoming active.
  const uint16_t length = 40;
  std::memcpy(rows_[kPlainRow] + 64, &length, sizeof length);
  rows_[kPlainRow][29] = 50;
  // The ownerless shot must go first: both hit the same target, and once the owned shot has
  // started the controller the check for inactivity could no longer pass.
  ResolveDamagePair(ownerless, target, nullptr);
  EXPECT_TRUE(InHitSet(ownerless, 1));
  EXPECT_FALSE(target->action.RateController(2)->IsActive());
  ResolveDamagePair(owned, target, nullptr);
  EXPECT_TRUE(InHitSet(owned, 1));
  EXPECT_TRUE(target->action.RateController(2)->IsActive());
  // A pair lacking its attacker or its victim must simply return; the record is optional as well
  // and is null in all four calls.
  ResolveDamagePair(nullptr, target, nullptr);
  ResolveDamagePair(owned, nullptr, nullptr);
}

// ------------------------------------------------------------ the frame's pass

TEST_F(DamageResolutionTest, ThePassSettlesPlayerOnesHitsFirstStoresTheReactionAndEmptiesTheQueue) {
  DamageUnit* player1 = Unit(0, 0);
  DamageUnit* player2 = Unit(1, 0);
  DamageUnit* npc = Unit(2, 0);
  DamageUnit* victim = Unit(3, 1);
  ASSERT_TRUE(player1 && player2 && npc && victim);
  player1->status.SetFlags(0x1, 0);
  player2->status.SetFlags(0x2, 0);
  // Each owner stands on its own side of the victim, so the stored reaction
  // angle tells whose hit was accepted first.
  player1->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 100.0f, 1.0f};
  player2->position.Position = hxgl::S_VECTOR4{100.0f, 0.0f, 0.0f, 1.0f};
  npc->position.Position = hxgl::S_VECTOR4{-100.0f, 0.0f, 0.0f, 1.0f};
  victim->action.trueStates.insert(4);  // guards every frontal hit alike: reaction 16
  DamageShot* byNpc = Shot(1252, -1, npc);
  DamageShot* byPlayer2 = Shot(1253, -1, player2);
  DamageShot* byPlayer1 = Shot(1254, -1, player1);
  ASSERT_TRUE(byNpc && byPlayer2 && byPlayer1);
  // The victim faces player 1; the others' hits come from either side,
  // exactly at the edge of its front (pi/2), so all three are guarded with
  // reaction 16 and only the first is accepted.
  victim->position.Rotation.y = 0.0f;
  // The pass works in steps that can be followed here: used reaction entries are reset, the pairs
  // are sorted by owner, each pair is resolved, the reaction of an accepted hit is stored by
  // victim, and the queue with its hit matrix is emptied.
  DamageRecord& record = manager_->contacts.damage;
  ResetDamageRecord(&record);
  record.reactions[3] = hxgl::S_VECTOR4{0.0f, 0.0f, 0.1f, 1.0f};   // used: reset
  record.reactions[9] = hxgl::S_VECTOR4{0.0f, -1.0f, -0.5f, 1.0f};  // kept
  // Queued in the reverse of the wanted order: the computer unit first and player 1 last. If the
  // pass took the pairs as they came, the stored angle would not be pi.
  QueueDamagePair(&record, 1252, 3);
  QueueDamagePair(&record, 1253, 3);
  QueueDamagePair(&record, 1254, 3);
  ResolveDamagePairs(&record);
  // The later hits also ask for reaction 16, but an equal reaction does not replace a running one,
  // so the entry of the first hit stands.
  EXPECT_FLOAT_EQ(record.reactions[3].z, 3.1415927f) << "player 1's hit (from +z) was taken first";
  EXPECT_FLOAT_EQ(record.reactions[3].w, 1.0f);
  EXPECT_FLOAT_EQ(record.reactions[9].y, -1.0f);
  EXPECT_EQ(victim->action.actionRequest.requestKind, 16);
  EXPECT_TRUE(InHitSet(byPlayer1, 3) && InHitSet(byPlayer2, 3) && InHitSet(byNpc, 3)) << "every pair was settled";
  EXPECT_EQ(record.pairCount, 0);
  EXPECT_EQ(record.pairs[0][0], -1);
  EXPECT_EQ(record.pairs[2][1], -1);
  // The hit matrix is clear: the same pair queues again next frame.
  QueueDamagePair(&record, 1254, 3);
  EXPECT_EQ(record.pairCount, 1);

  // The installed pass runs on the manager's record.
  InstallActorCollisionServices(&*services_);
  GetActorServices().resolveDamage(manager_);
  EXPECT_EQ(record.pairCount, 0);
}

TEST_F(DamageResolutionTest, GameModesWithoutDamageDropThePairsAndOwnersOutOfReachAreSkipped) {
  DamageUnit* owner = Unit(0, 0);
  DamageUnit* victim = Unit(1, 1);
  ASSERT_TRUE(owner && victim);
  DamageShot* shot = Shot(1252, -1, owner);
  ASSERT_NE(shot, nullptr);
  DamageRecord& record = manager_->contacts.damage;
  ResetDamageRecord(&record);

  // Bit 0x8 is one of the game-mode bits that switch damage off. The state is global and not
  // rebuilt with the manager, so it must go back to 0 or later tests would lose their hits as
  // well.
  GetGameModeState()->flagsA.store(0x8);
  QueueDamagePair(&record, 1252, 1);
  ResolveDamagePairs(&record);
  GetGameModeState()->flagsA.store(0);
  EXPECT_FALSE(InHitSet(shot, 1)) << "dropped unresolved";
  EXPECT_EQ(record.pairCount, 0);
  EXPECT_EQ(record.pairs[0][0], -1);

  // The grid's crossing test refuses the owner's reach: skipped.
  static int32_t asked = 0;
  asked = 0;
  // Allows a crossing only if an option is set, so the refusal also shows that the pass asks with
  // both options clear.
  services_->gridCrossingAllowed = [](int32_t, int32_t, int32_t, int32_t, bool optionA, bool optionB) {
    ++asked;
    return optionA || optionB;  // both options are clear: refused
  };
  // The same pair can be queued a second time because the dropped pass cleared the hit matrix too.
  QueueDamagePair(&record, 1252, 1);
  ResolveDamagePairs(&record);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(InHitSet(shot, 1));
  EXPECT_EQ(record.pairCount, 0);
}

TEST_F(DamageResolutionTest, AnOwnersReachByKind) {
  // Static so the lambda can write to them, and zeroed at the start so that a repeated run counts
  // from 0 again.
  static int32_t asked = 0;
  static int32_t cell[2] = {0, 0};
  asked = 0;
  services_->gridCrossingAllowed = [](int32_t x, int32_t z, int32_t, int32_t, bool, bool) {
    ++asked;
    cell[0] = x;
    cell[1] = z;
    return false;
  };
  DamageUnit* unit = Unit(0, 0);
  DamageUnit* object = Unit(1, 0, 43);
  DamageUnit* mount = Unit(2, 0, 46);
  DamageUnit* victim = Unit(3, 1);
  ASSERT_TRUE(unit && object && mount && victim);
  // Cells are 1,000 wide: x 2500 lies in cell 2, and z -1 lies just outside the field, where plain
  // truncation would wrongly give cell 0.
  unit->position.Position = hxgl::S_VECTOR4{2500.0f, 0.0f, -1.0f, 1.0f};
  DamageShot* ownerless = Shot(1252, 1, nullptr);
  DamageShot* byObject = Shot(1253, -1, object);
  DamageShot* byMount = Shot(1254, -1, mount);
  DamageShot* byUnit = Shot(1255, -1, unit);
  ASSERT_TRUE(ownerless && byObject && byMount && byUnit);
  // These three are settled without the grid, as the count of 0 confirms: a shot without an owner
  // and one of a kind 43 object reach, and a kind 46 mount without a rider does not.
  EXPECT_TRUE(CanOwnerReach(1252, 3));
  EXPECT_TRUE(CanOwnerReach(1253, 3));
  EXPECT_FALSE(CanOwnerReach(1254, 3)) << "a mount without a rider";
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(CanOwnerReach(1255, 3));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(cell[0], 2);
  // The battle grid's cell: a coordinate below 0 is off the field, 128 or
  // more (the grid reads its index as unsigned), never a cell of the grid.
  EXPECT_GE(cell[1], 128);
  // Links the unit as held without making it a rider. The answer stays false and the grid is still
  // not asked.
  mount->status.heldLink = unit;
  EXPECT_FALSE(CanOwnerReach(1254, 3)) << "the held link is not the rider: the ride pair is";
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(CanOwnerReach(1255, 1700)) << "no victim";
}

TEST_F(DamageResolutionTest, AMountReachesThroughItsRidePairACloneThroughItsMaster) {
  // The pair size is asked for while the manager is built, so the service has to be set before the
  // renewal that follows.
  services_->largestPairSize = []() -> uint32_t { return sizeof(FakePair); };
  ASSERT_TRUE(Renew());
  static int32_t reachAsked = 0;
  static int32_t reachCell[2] = {0, 0};
  reachAsked = 0;
  // This grid agrees to everything. A true answer alone proves little here, so the tests look at
  // how often it was asked and for which cell.
  services_->gridCrossingAllowed = [](int32_t x, int32_t z, int32_t, int32_t, bool, bool) {
    ++reachAsked;
    reachCell[0] = x;
    reachCell[1] = z;
    return true;
  };
  DamageUnit* rider = Unit(0, 0);
  DamageUnit* mount = Unit(2, 0, 46);
  DamageUnit* cart = Unit(4, 0, 48);
  DamageUnit* victim = Unit(3, 1);
  auto* clone = static_cast<DamageClone*>(PlaceTestActor(manager_, 70, 10));
  ASSERT_TRUE(rider && mount && cart && victim && clone);
  // Position (1500, 3500) lies in cell (1, 3), while the rider has not been moved, so the recorded
  // cell tells whose position was used.
  mount->position.Position = hxgl::S_VECTOR4{1500.0f, 0.0f, 3500.0f, 1.0f};
  mount->status.rider = rider;  // the ride pair's record
  DamageShot* byMount = Shot(1254, -1, mount);
  DamageShot* byClone = Shot(1255, -1, clone);
  DamageShot* byCart = Shot(1256, -1, cart);
  ASSERT_TRUE(byMount && byClone && byCart);
  EXPECT_TRUE(CanOwnerReach(1254, 3)) << "the rider of the ride pair";
  EXPECT_EQ(reachAsked, 1);
  EXPECT_EQ(reachCell[0], 1) << "in the mount's own cell";
  EXPECT_EQ(reachCell[1], 3);
  // A clone's shots reach as its master does, from the master's cell.
  rider->position.Position = hxgl::S_VECTOR4{-2500.0f, 0.0f, 500.0f, 1.0f};
  clone->status.master.Remember(rider);
  EXPECT_TRUE(CanOwnerReach(1255, 3));
  EXPECT_EQ(reachAsked, 2);
  EXPECT_GE(reachCell[0], 128) << "off the field, as the battle grid reads it";
  EXPECT_EQ(reachCell[1], 0);
  // A clone that has lost its master is treated like a shot without an owner: it reaches, and the
  // count stays at 2.
  clone->status.master.Forget();
  EXPECT_TRUE(CanOwnerReach(1255, 3)) << "a clone without a master: no owner decides";
  EXPECT_EQ(reachAsked, 2);
  // Kind 48 is no rider's mount: it asks the grid without a rider.
  EXPECT_TRUE(CanOwnerReach(1256, 3));
  EXPECT_EQ(reachAsked, 3);
}

TEST_F(DamageResolutionTest, SpecialHitsAndRushTargetsFollowTheSideRelation) {
  // A static the cases can change between calls. A side below 0 has no relation and reads -1,
  // which must not be taken for relation 0.
  static int32_t relation = 0;
  services_->sideRelationValue = [](int32_t side, int32_t) { return side >= 0 ? relation : -1; };

  // The master's forced reactions.
  DamageUnit* master = Unit(0, 0);
  DamageUnit* officer = Unit(1, 1);
  DamageUnit* soldier = Unit(2, 1);
  ASSERT_TRUE(master && officer && soldier);
  officer->status.SetFlags(kStatusOfficer, 0);
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  // A critical hit (type 1) forces the reaction by itself. A plain hit needs three things
  // together: a player master, a target with the officer flag, and relation 0 between their sides.
  // Each of the last three cases takes one of them away.
  struct Case {
    const char* name;
    int32_t hitType;
    bool playerMaster;
    CActDataBase* target;
    int32_t relation;
    bool forced;
  } const cases[] = {
      {"a critical hit", 1, false, soldier, 1, true},
      {"a player's hit on an officer of relation 0", 0, true, officer, 0, true},
      {"relation 1", 0, true, officer, 1, false},
      {"a computer master", 0, false, officer, 0, false},
      {"not an officer", 0, true, soldier, 0, false},
  };
  for (const Case& c : cases) {
    master->status.ClearFlags(0x3, 0);
    if (c.playerMaster) master->status.SetFlags(0x1, 0);
    relation = c.relation;
    CActCollideDamageObj2Unit collision(shot, c.target);
    collision.hitType = c.hitType;
    EXPECT_EQ(collision.IsForcedReaction(), c.forced) << c.name;
  }

  // A rushing master takes an officer whose spirit is spent.
  ASSERT_TRUE(Renew());
  // After the renewal two other actor classes are used, because rushing and spirit belong to the
  // real statuses: the player status rushes, the computer officer has spirit.
  DamageOfficer* rusher = Officer(0, 0);
  DamageCommander* spent = Commander(1, 1);
  DamageCommander* full = Commander(2, 1);
  DamageUnit* plain = Unit(3, 1);
  ASSERT_TRUE(rusher && spent && full && plain);
  rusher->status.SetFlags(0x1, 0);
  spent->status.SetSpiritLevel(0);
  full->status.FillSpirit();
  // Checks the setup itself. If one of these did not hold, the expected null targets below would
  // pass for the wrong reason.
  ASSERT_TRUE(rusher->status.UsesRush() && spent->status.UsesSpirit() && spent->status.IsSpiritEmpty());
  DamageShot* rushShot = Shot(1252, -1, rusher);
  ASSERT_NE(rushShot, nullptr);
  struct RushCase {
    // The accepting case comes last on purpose: the rusher is shared and keeps its rush target, so
    // an earlier success would spoil the null expectations after it.
    const char* name;
    CActDataBase* target;
    int32_t relation;
    CActDataBase* rushTarget;
  } const rushes[] = {
      {"relation 2", spent, 2, nullptr},
      {"spirit left", full, 0, nullptr},
      {"no spirit to spend", plain, 0, nullptr},
      {"spent, relation 0", spent, 0, spent},
  };
  for (const RushCase& c : rushes) {
    relation = c.relation;
    CActCollideDamageObj2Unit collision(rushShot, c.target);
    collision.NotifyHitOfficer();
    EXPECT_EQ(rusher->status.GetRushTarget(), c.rushTarget) << c.name;
  }
  // An officer master has no rush.
  DamageShot* byOfficer = Shot(1253, -1, full);
  // The relation is still 0 and the target's spirit is still empty from the last case, so the
  // missing rush of this master is what prevents a target.
  ASSERT_NE(byOfficer, nullptr);
  CActCollideDamageObj2Unit collision(byOfficer, spent);
  collision.NotifyHitOfficer();
  EXPECT_EQ(full->status.GetRushTarget(), nullptr);
}


// ------------------------------------------------------------ clashes

// Master and target set up to clash head on: both officers, the master a
// player, sides 0 and 1, both motions of clash class 1, 60 apart (40
// beyond the two body radii of 10), each facing the other.
struct ClashPair {
  DamageUnit* master;
  DamageUnit* target;
  DamageShot* shot;
};

ClashPair PlaceClashPair(DamageResolutionTest* test) {
  ClashPair pair{test->Unit(0, 0), test->Unit(1, 1), nullptr};
  // If a unit could not be placed the pair comes back without a shot, and the callers' assertions
  // on the three pointers stop the test.
  if (pair.master == nullptr || pair.target == nullptr) return pair;
  pair.shot = test->Shot(1252, -1, pair.master);
  // The answers are global and outlive the renewal, so a case that changed a clash class or a
  // special state would otherwise affect the next.
  g_damageClash = DamageClashAnswers{};
  for (DamageUnit* unit : {pair.master, pair.target}) {
    unit->status.SetFlags(kStatusOfficer, 0);
    g_damageClash.clashClass[unit->status.index] = 1;
  }
  pair.master->status.SetFlags(0x1, 0);
  pair.master->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  pair.master->position.Rotation.y = 0.0f;
  pair.target->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 60.0f, 1.0f};
  pair.target->position.Rotation.y = 3.1415927f;
  return pair;
}

TEST_F(DamageResolutionTest, AClashNeedsBothHeadOnWithinTheGapHeightAndFacing) {
  // The case names carry the limits, and the pairs around them show that they are inclusive: a
  // height difference of 20 passes and 20.01 does not. The gap is the distance less both radii, 70
  // - 10 - 10 = 50. Facing ends between 0.52 and 0.53 radians, about 30 degrees, for each side
  // separately. The motion classes must be equal and be 1 or 2.
  struct Case {
    const char* name;
    void (*prepare)(ClashPair* p);
    bool clash;
  } const cases[] = {
      {"head on", [](ClashPair*) {}, true},
      {"a height difference of 20", [](ClashPair* p) { p->target->position.Position.y = 20.0f; }, true},
      {"a height difference of 20.01", [](ClashPair* p) { p->target->position.Position.y = 20.01f; }, false},
      {"below by 20.01", [](ClashPair* p) { p->target->position.Position.y = -20.01f; }, false},
      {"a gap of 50", [](ClashPair* p) { p->target->position.Position.z = 70.0f; }, true},
      {"a gap of 50.1", [](ClashPair* p) { p->target->position.Position.z = 70.1f; }, false},
      {"the target is dead", [](ClashPair* p) { p->target->status.SetFlags(kStatusDead, 0); }, false},
      {"the master is dead", [](ClashPair* p) { p->master->status.SetFlags(kStatusDead, 0); }, false},
      {"the target is no officer", [](ClashPair* p) { p->target->status.ClearFlags(kStatusOfficer, 0); }, false},
      {"no player on either side", [](ClashPair* p) { p->master->status.ClearFlags(0x1, 0); }, false},
      {"the target is the player",
       [](ClashPair* p) {
         // Moves the player role to the other side: one player among the two is enough, and it
         // need not be the master.
         p->master->status.ClearFlags(0x1, 0);
         p->target->status.SetFlags(0x2, 0);
       },
       true},
      {"game-mode flag 2", [](ClashPair*) { GetGameModeState()->flagsA.store(0x2); }, false},
      {"the master in state 16", [](ClashPair* p) { p->master->action.trueStates.insert(16); }, false},
      {"the target in state 29", [](ClashPair* p) { p->target->action.trueStates.insert(29); }, false},
      {"the target in its special state", [](ClashPair*) { g_damageClash.specialState[1] = true; }, false},
      {"the master's motion does not clash", [](ClashPair*) { g_damageClash.clashClass[0] = 0; }, false},
      {"classes 1 and 2", [](ClashPair*) { g_damageClash.clashClass[1] = 2; }, false},
      {"both of class 2",
       [](ClashPair*) {
         g_damageClash.clashClass[0] = 2;
         g_damageClash.clashClass[1] = 2;
       },
       true},
      {"both of class 3",
       [](ClashPair*) {
         g_damageClash.clashClass[0] = 3;
         g_damageClash.clashClass[1] = 3;
       },
       false},
      {"the same side", [](ClashPair* p) { p->target->status.side = 0; }, false},
      {"the master turned 0.52 away", [](ClashPair* p) { p->master->position.Rotation.y = 0.52f; }, true},
      {"the master turned 0.53 away", [](ClashPair* p) { p->master->position.Rotation.y = -0.53f; }, false},
      {"the target turned 0.52 away", [](ClashPair* p) { p->target->position.Rotation.y = -3.1415927f + 0.52f; }, true},
      {"the target turned 0.53 away", [](ClashPair* p) { p->target->position.Rotation.y = 3.1415927f - 0.53f; }, false},
      {"both facing away",
       [](ClashPair* p) {
         // Both yaws are off by half a turn, so the two still lie on one line but back to back,
         // which must not count as head on.
         p->master->position.Rotation.y = 3.1415927f;
         p->target->position.Rotation.y = 0.0f;
       },
       false},
  };
  for (const Case& c : cases) {
    ClashPair pair = PlaceClashPair(this);
    ASSERT_TRUE(pair.master && pair.target && pair.shot) << c.name;
    c.prepare(&pair);
    CActCollideDamageObj2Unit collision(pair.shot, pair.target);
    EXPECT_EQ(collision.IsClash(), c.clash) << c.name;
    // One case sets a game-mode bit; clearing it here keeps the following cases independent.
    GetGameModeState()->flagsA.store(0);
    ASSERT_TRUE(Renew());
  }
  // A shot without a master never clashes.
  ClashPair pair = PlaceClashPair(this);
  ASSERT_TRUE(pair.master && pair.target && pair.shot);
  // The pair is the same head-on setup that clashes in the first case, so the refusal comes from
  // the collision class.
  CActCollideDamageNoMasterObj2Unit plain(pair.shot, pair.target);
  EXPECT_FALSE(plain.IsClash());
}

TEST_F(DamageResolutionTest, AClashEndsThePairCountsTheContactAndIsLogged) {
  ClashPair pair = PlaceClashPair(this);
  ASSERT_TRUE(pair.master && pair.target && pair.shot);
  // Without a clash this hit would end in reaction 16 and input signal 4. Their absence below
  // shows that the clash is tested before the guard.
  pair.target->action.trueStates.insert(4);  // it would guard a plain hit
  DamageRecord& record = manager_->contacts.damage;
  ResetDamageRecord(&record);
  QueueDamagePair(&record, 1252, 1);
  ResolveDamagePairs(&record);
  EXPECT_EQ(pair.target->action.actionRequest.requestKind, -1) << "no reaction";
  EXPECT_EQ(pair.target->input.signalCount, 0) << "no input signal";
  EXPECT_FALSE(InHitSet(pair.shot, 1)) << "the hit is not recorded";
  EXPECT_EQ(pair.master->action.actionRequest.contactCount, 1u);
  EXPECT_EQ(pair.target->action.actionRequest.contactCount, 1u);
  EXPECT_NE(pair.master->action.actionFlags & 0x40000000u, 0u);
  EXPECT_NE(pair.target->action.actionFlags & 0x40000000u, 0u);
  // The values of a reset entry, z 0 and w 1: a clash stores no direction for its victim.
  EXPECT_FLOAT_EQ(record.reactions[1].w, 1.0f);
  EXPECT_FLOAT_EQ(record.reactions[1].z, 0.0f) << "nothing stored";
  // The master is on side 0, so the entry goes into log 0. The reference stays valid for the
  // second pass, where the count is read again.
  const ClashLog& log = Tables().clashLogs[0];
  ASSERT_EQ(log.count, 1);
  EXPECT_EQ(log.entries[0][3], MakeActorHandle(pair.master));
  EXPECT_EQ(log.entries[0][4], MakeActorHandle(pair.target));
  EXPECT_EQ(log.entries[0][6], 0xFFFF0001u);
  EXPECT_EQ(Tables().clashLogs[1].count, 0);
  // Both actions now refuse further hits this frame: the same pair again
  // settles nothing.
  QueueDamagePair(&record, 1252, 1);
  ResolveDamagePairs(&record);
  EXPECT_EQ(log.count, 1);
  EXPECT_EQ(pair.target->action.actionRequest.requestKind, -1);
}

TEST_F(DamageResolutionTest, WithoutAManagerAClashAndAHitMarkerWriteNoTable) {
  DestroyActorSystem();
  manager_ = nullptr;
  ASSERT_EQ(GetActorManager(), nullptr);
  {
    // Without a manager there are no pools, so the actors live on the stack and get their indices
    // by hand. The inner block ends their lives before a new manager is made.
    DamageUnit master;
    DamageUnit target;
    master.status.SetFlags(0x1, 0);
    master.status.index = 0;
    target.status.index = 1;
    // Built without actors and filled in afterwards, since there is no shot to take the master
    // from. The steps called below use just these fields.
    CActCollideDamageObj2Unit collision(nullptr, nullptr);
    collision.master = &master;
    collision.masterAction = &master.action;
    collision.target = &target;
    collision.targetAction = &target.action;
    collision.OnClash();
    EXPECT_EQ(master.action.actionRequest.contactCount, 1u) << "the actions still count the clash";
    EXPECT_EQ(target.action.actionRequest.contactCount, 1u);
    hxgl::S_VECTOR4 point{1.0f, 2.0f, 3.0f, 1.0f};
    // The master is a player and the result is 2, a combination that asks for a marker when a
    // manager exists. Here it must return without touching a slot.
    collision.result = 2;
    collision.RequestHitMarker(&point);
  }
  // Puts a manager back, so TearDown finds the state it expects.
  manager_ = CreateActorManager();
  ASSERT_TRUE(manager_ != nullptr && SetUpActorManager(manager_));
}

// ------------------------------------------------------------ the pass's edges

TEST_F(DamageResolutionTest, ThePassSkipsPairsWhoseActorsLeftTheTable) {
  DamageUnit* owner = Unit(0, 0);
  DamageUnit* victim = Unit(1, 1);
  ASSERT_TRUE(owner && victim);
  DamageShot* shot = Shot(1252, -1, owner);
  ASSERT_NE(shot, nullptr);
  victim->action.trueStates.insert(4);
  owner->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 100.0f, 1.0f};
  DamageRecord& record = manager_->contacts.damage;
  ResetDamageRecord(&record);
  // The two broken pairs are queued ahead of the valid one, so a pass that stopped at the first
  // missing actor would leave the last pair unsettled.
  QueueDamagePair(&record, 1252, 7);     // no victim at 7
  QueueDamagePair(&record, 1300, 1);     // no attacker at 1300
  QueueDamagePair(&record, 1252, 1);
  ASSERT_EQ(record.pairCount, 3);
  ResolveDamagePairs(&record);
  EXPECT_TRUE(InHitSet(shot, 1)) << "the pair after the gone ones is settled";
  EXPECT_FALSE(InHitSet(shot, 7));
  EXPECT_EQ(victim->action.actionRequest.requestKind, 16);
  EXPECT_EQ(record.pairCount, 0);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(record.pairs[i][0], -1) << i;
}

TEST_F(DamageResolutionTest, VictimsPast149AreResolvedButStoreNoEntry) {
  DamageUnit* owner = Unit(0, 0);
  ASSERT_NE(owner, nullptr);
  owner->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 100.0f, 1.0f};
  DamageShot* shot = Shot(1252, -1, owner);
  ASSERT_NE(shot, nullptr);
  DamageRecord& record = manager_->contacts.damage;
  ResetDamageRecord(&record);
  // Indices 150 and 159 lie past the record's 150 entries, numbered 0 to 149. Such victims can be
  // queued and hit, but the pass has no place to store their reaction, and writing one would run
  // past the array.
  for (const int32_t index : {150, 159}) {
    DamageUnit* victim = Unit(index, 1);
    ASSERT_NE(victim, nullptr) << index;
    victim->action.trueStates.insert(4);
    QueueDamagePair(&record, 1252, index);
  }
  ResolveDamagePairs(&record);
  for (const int32_t index : {150, 159}) {
    EXPECT_TRUE(InHitSet(shot, index)) << index;
    auto* victim = static_cast<DamageUnit*>(ActorAt(index));
    EXPECT_EQ(victim->action.actionRequest.requestKind, 16) << index << ": the reaction is handed over";
  }
  // No entry may have changed: a slip in the bounds would show up as a stored angle at some
  // victim's place.
  for (int32_t i = 0; i < kDamageVictimCount; ++i) {
    ASSERT_FLOAT_EQ(record.reactions[i].z, 0.0f) << i;
    ASSERT_FLOAT_EQ(record.reactions[i].w, 1.0f) << i;
  }
  DamageUnit* direct = Unit(155, 1);
  ASSERT_NE(direct, nullptr);
  direct->action.trueStates.insert(4);
  // The return value tells whether a reaction was stored in the record, not whether the hit
  // landed, so it is false although the pair was resolved.
  EXPECT_FALSE(ResolveDamagePair(shot, direct, &record)) << "nothing stored past 149";
}

TEST_F(DamageResolutionTest, ARidersHitLandsOnItsMountUnlessTheMountIsPast149) {
  // A ride pair needs its own pool memory, so the size is answered first and the manager is then
  // built again with it.
  services_->largestPairSize = []() -> uint32_t { return sizeof(FakePair); };
  ASSERT_TRUE(Renew());
  struct Case {
    const char* name;
    int32_t mountIndex;
    bool handedOver;
  } const cases[] = {
      {"a mount of index 5", 5, true},
      {"a mount of index 149", 149, true},
      {"a mount past 149", 200, false},
  };
  for (const Case& c : cases) {
    DamageUnit* owner = Unit(0, 0);
    DamageUnit* rider = Unit(1, 1);
    // The index and the kind go together: the mount past 149 is placed as kind 46, the others as
    // ordinary units of kind 5.
    DamageUnit* mount = Unit(c.mountIndex, 1, c.mountIndex > 149 ? 46 : 5);
    ASSERT_TRUE(owner && rider && mount) << c.name;
    owner->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 100.0f, 1.0f};
    // State 16 marks the rider as riding, and the pair placed below links it to its mount. Both
    // also guard, so whichever of the two receives the hit answers with reaction 16.
    rider->action.trueStates.insert(16);
    mount->action.trueStates.insert(4);
    rider->action.trueStates.insert(4);
    ASSERT_NE(PlaceTestPair(manager_, rider, mount, 6, rider->status.category), nullptr) << c.name;
    DamageShot* shot = Shot(1252, -1, owner);
    ASSERT_NE(shot, nullptr);
    DamageRecord& record = manager_->contacts.damage;
    ResetDamageRecord(&record);
    QueueDamagePair(&record, 1252, 1);
    ResolveDamagePairs(&record);
    // The hit moves over entirely: either the mount or the rider is in the hit set, not both. For
    // the mount at 200 the hit stays with the rider.
    EXPECT_EQ(InHitSet(shot, c.mountIndex), c.handedOver) << c.name;
    EXPECT_EQ(InHitSet(shot, 1), !c.handedOver) << c.name;
    EXPECT_EQ(mount->action.actionRequest.requestKind, c.handedOver ? 16 : -1) << c.name;
    ASSERT_TRUE(Renew());
  }
}

TEST_F(DamageResolutionTest, TheQueueHoldsAt600PairsAndThePassEmptiesIt) {
  DamageRecord& record = manager_->contacts.damage;
  ResetDamageRecord(&record);
  int32_t queued = 0;
  // Four attackers with 150 victims each fill the queue with 600 distinct pairs, and the fifth
  // attacker adds the one that finds it full. The pairs must differ, as a repeated pair would be
  // held back by the hit matrix instead of by the capacity.
  for (int32_t attacker = 1252; attacker < 1252 + 5 && queued < 601; ++attacker) {
    for (int32_t victim = 0; victim < 150 && queued < 601; ++victim, ++queued) {
      QueueDamagePair(&record, attacker, victim);
    }
  }
  ASSERT_EQ(queued, 601);
  EXPECT_EQ(record.pairCount, kDamagePairCapacity) << "the 601st pair is dropped";
  // No actor was placed at these indices, so each pair is skipped. This tests the emptying of a
  // full queue and not the hits.
  ResolveDamagePairs(&record);
  EXPECT_EQ(record.pairCount, 0);
  for (int32_t i = 0; i < kDamagePairCapacity; ++i) ASSERT_EQ(record.pairs[i][0], -1) << i;
  // A count past the capacity (a corrupt record) is read as the capacity.
  record.pairCount = kDamagePairCapacity + 50;
  ResolveDamagePairs(&record);
  EXPECT_EQ(record.pairCount, 0);
}

TEST_F(DamageResolutionTest, EachGameModeWithoutDamageDropsThePairs) {
  DamageUnit* owner = Unit(0, 0);
  DamageUnit* victim = Unit(1, 1);
  ASSERT_TRUE(owner && victim);
  DamageShot* shot = Shot(1252, -1, owner);
  ASSERT_NE(shot, nullptr);
  DamageRecord& record = manager_->contacts.damage;
  // Each bit is tried alone, so one of them missing from the mask would let its pair through and
  // fail by name.
  for (const uint32_t mode : {0x4u, 0x8u, 0x400000u}) {
    ResetDamageRecord(&record);
    GetGameModeState()->flagsA.store(mode);
    QueueDamagePair(&record, 1252, 1);
    ResolveDamagePairs(&record);
    GetGameModeState()->flagsA.store(0);
    EXPECT_FALSE(InHitSet(shot, 1)) << mode;
    EXPECT_EQ(record.pairCount, 0) << mode;
    // Queuing the same pair straight after the dropped pass works only if its mark in the hit
    // matrix is gone as well.
    QueueDamagePair(&record, 1252, 1);
    EXPECT_EQ(record.pairCount, 1) << mode << ": the hit matrix was cleared";
  }
}

TEST_F(DamageResolutionTest, AnOrdinaryHitRunsItsFollowUpsButHandsNoReactionYet) {
  DamageUnit* owner = Unit(0, 0);
  DamageUnit* victim = Unit(1, 1);
  ASSERT_TRUE(owner && victim);
  owner->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 100.0f, 1.0f};
  DamageShot* shot = Shot(1252, -1, owner);
  ASSERT_NE(shot, nullptr);
  const uint16_t length = 40;
  // The same hit-stop as in the test with and without a master: length 40 at byte 64 and 50 in
  // byte 29.
  std::memcpy(rows_[kPlainRow] + 64, &length, sizeof length);
  rows_[kPlainRow][29] = 50;
  DamageRecord& record = manager_->contacts.damage;
  ResetDamageRecord(&record);
  QueueDamagePair(&record, 1252, 1);
  ResolveDamagePairs(&record);
  EXPECT_TRUE(InHitSet(shot, 1));
  EXPECT_TRUE(victim->action.RateController(2)->IsActive()) << "the hit-stop's slow-down of an ordinary hit";
  EXPECT_EQ(victim->action.actionRequest.requestKind, -1) << "the record's reaction kinds are not read yet";
  EXPECT_EQ(victim->input.signalCount, 0);
  // The entry keeps its reset values, in line with the missing reaction request above.
  EXPECT_FLOAT_EQ(record.reactions[1].z, 0.0f);
  EXPECT_FLOAT_EQ(record.reactions[1].w, 1.0f);
}

// A damage collision whose damage step answers the outcome a case picks,
// so the reaction that follows it can be looked at alone.
template <class Collision>
class FixedOutcome : public Collision {
 public:
  // Passes the actors on to either collision class, so both can be given a fixed outcome by the
  // same template.
  FixedOutcome(CActDataBase* attacker, CActDataBase* target, int32_t outcome)
      : Collision(attacker, target), outcome_(outcome) {}
  // Resolve calls this virtual step in the middle of its run. Returning the chosen outcome leaves
  // the steps before and after it as they are, without having to set up life and damage.
  int32_t ApplyDamage() override { return outcome_; }

 private:
  int32_t outcome_;
};

TEST_F(DamageResolutionTest, AnOrdinaryHitChoosesAReactionOnlyForAFelledVictim) {
  // The two bits of row word B the cases use: the first leaves a mark on a felled victim, which is
  // read back as bit 56 of its action flags; the second stuns.
  constexpr uint32_t kMarks = 0x80000000u;
  constexpr uint32_t kStuns = 0x200000u;
  constexpr uint64_t kMarked = uint64_t{0x1000000} << 32;
  SetSkillValue(31, 10);  // at level 10: a roll always below it
  // Outcome 2 is a victim that lives, 0 one this hit felled, 1 one found felled. Only the last two
  // choose a reaction or leave the mark. State 15 gives reaction 5 with or without a master, ahead
  // of the skill; state 3 takes the air step, which stuns but chooses nothing; otherwise a player
  // master's skill 31 gives 7.
  struct Case {
    const char* name;
    int32_t outcome;
    bool owned;
    bool playerMaster;
    int32_t state;  // -1: none
    uint32_t wordB;
    int32_t reaction;
    bool marked;
    bool stunned;
  } const cases[] = {
      {"a victim that lives does not react", 2, true, true, -1, kMarks, -1, false, false},
      {"a living rider does not fall", 2, true, true, 15, kMarks, -1, false, false},
      {"a felled victim: skill 31's short reaction", 0, true, true, -1, kMarks, 7, true, false},
      {"a victim found felled: the same", 1, true, true, -1, 0, 7, false, false},
      {"a computer master's felled victim: no reaction", 0, true, false, -1, kMarks, -1, true, false},
      {"a felled rider falls from its mount", 0, true, true, 15, 0, 5, false, false},
      {"in the air: the air step stuns, no skill reaction", 0, true, true, 3, kStuns, -1, false, true},
      {"no master: a felled rider falls", 1, false, false, 15, kMarks, 5, true, false},
      {"no master: nothing chosen otherwise", 0, false, false, -1, 0, -1, false, false},
  };
  for (const Case& c : cases) {
    DamageUnit* owner = Unit(0, 0);
    DamageUnit* target = Unit(1, 1);
    ASSERT_TRUE(owner && target) << c.name;
    if (c.playerMaster) owner->status.SetFlags(0x1, 0);
    // Level 10 is set for the computer and ownerless cases too, so their missing reaction is due
    // to the master and not to the skill level.
    g_answers.skillLevels[0][31] = 10;
    owner->position.Position = hxgl::S_VECTOR4{0.0f, 40.0f, 1000.0f, 1.0f};
    DamageShot* shot = c.owned ? Shot(1252, -1, owner) : Shot(1252, 1, nullptr);
    ASSERT_NE(shot, nullptr);
    shot->position.Position = owner->position.Position;
    SetWord(kPlainRow, 4, c.wordB);
    if (c.state >= 0) target->action.trueStates.insert(c.state);

    std::unique_ptr<CActCollideDamageNoMasterObj2Unit> collision;
    if (c.owned) {
      collision = std::make_unique<FixedOutcome<CActCollideDamageObj2Unit>>(shot, target, c.outcome);
    } else {
      collision = std::make_unique<FixedOutcome<CActCollideDamageNoMasterObj2Unit>>(shot, target, c.outcome);
    }
    collision->Resolve();
    EXPECT_EQ(collision->hitType, 0) << c.name;
    EXPECT_EQ(collision->result, c.outcome) << c.name;
    EXPECT_EQ(collision->reactionIndex, c.reaction) << c.name;
    EXPECT_EQ(target->action.actionRequest.requestKind, c.reaction) << c.name << ": handed over";
    // Ties the last step to the choice: the input hears signal 5 exactly when a reaction was
    // chosen and handed over.
    EXPECT_EQ(target->input.lastSignal, c.reaction >= 0 ? 5 : -1) << c.name;
    EXPECT_EQ((target->action.actionFlags & kMarked) != 0, c.marked) << c.name;
    CFRateController* stun = target->action.RateController(3);
    ASSERT_NE(stun, nullptr);
    EXPECT_EQ(stun->IsActive(), c.stunned) << c.name;
    collision.reset();
    ASSERT_TRUE(Renew());
  }
}


TEST_F(DamageResolutionTest, WithoutBattleDataNoRelationRuleFiresAndNoSideRushes) {
  // The services as the shell leaves them before the battle installs its
  // relation table.
  services_->sideRelationValue = ActorServices{}.sideRelationValue;
  DamageOfficer* master = Officer(0, 0);
  DamageCommander* spent = Commander(1, 1);
  ASSERT_TRUE(master && spent);
  master->status.SetFlags(0x1, 0);
  // Player master, officer target and empty spirit meet the other conditions of both rules,
  // leaving the unknown relation as the reason why neither applies.
  spent->status.SetFlags(kStatusOfficer, 0);
  spent->status.SetSpiritLevel(0);
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  CActCollideDamageObj2Unit collision(shot, spent);
  collision.hitType = 0;
  EXPECT_FALSE(collision.IsForcedReaction()) << "no relation is known";
  collision.NotifyHitOfficer();
  EXPECT_EQ(master->status.GetRushTarget(), nullptr);

  // With a table that rates every side's relation 0, a rusher of no side
  // (no player's) still takes no rush target.
  services_->sideRelationValue = [](int32_t, int32_t) { return 0; };
  // Taking away the player flags leaves the master without a side while it can still rush, as the
  // next line confirms. A relation of 0 must not be enough then.
  master->status.ClearFlags(0x3, 0);
  ASSERT_TRUE(master->status.UsesRush());
  collision.NotifyHitOfficer();
  EXPECT_EQ(master->status.GetRushTarget(), nullptr) << "side -1";
  // The same collision object is used again: the side is read when the step runs, so restoring the
  // flag is enough to let the rush target through.
  master->status.SetFlags(0x1, 0);
  collision.NotifyHitOfficer();
  EXPECT_EQ(master->status.GetRushTarget(), spent) << "player 1's side";
}

}  // namespace
