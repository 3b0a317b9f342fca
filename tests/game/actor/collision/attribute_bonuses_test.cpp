// The attribute side of a hit: the attack's attribute levels, the chance
// test, the life shares the bonuses add and the players the hit involves.

#include <gtest/gtest.h>

#include <cstring>

#include "game/actor/collision/attribute_bonuses.h"
#include "game/data/state/weapon_skill_record.h"
#include "tests/game/actor/collision/damage_collision_fixture.h"

namespace {

// Checks how a hit's attribute becomes a level, how a level becomes a chance, and how level and
// skill record give a share of the target's life. The fixture answers skill levels and unit life
// out of g_bonus, so a test stages a case by writing that table, the plain row and the skill
// records, then calls the function under test. Bonus tests run InitHitContext first, because the
// bonus functions work on the context it fills. Inside a test, rows, records and status flags
// carry over from step to step.
struct BonusWorld {
  int32_t skillLevels[2][50];
  float maxLife[150];
};
BonusWorld g_bonus;

class AttributeBonusesTest : public DamageCollisionTest {
 public:
  void SetUp() override {
    DamageCollisionTest::SetUp();
    std::memset(&g_bonus, 0, sizeof g_bonus);
    // The callbacks capture nothing, so their answers live in g_bonus; a slot or skill outside the
    // array reads as level 0.
    services_->playerWeaponSkillLevel = [](int32_t slot, int32_t skill) {
      return slot >= 0 && slot < 2 && skill >= 0 && skill < 50 ? g_bonus.skillLevels[slot][skill] : 0;
    };
    // Maximum and current strength get the same value, so a unit stands at full life; an index
    // outside 0 to 149 leaves the record untouched.
    services_->unitStatusRecord = [](int32_t unit, ActorUnitStatusRecord* out) {
      if (unit < 0 || unit >= 150) return false;
      out->side = g_damageOfficerSides[unit];
      out->maxStrength = g_bonus.maxLife[unit];
      out->strength = g_bonus.maxLife[unit];
      return true;
    };
    ASSERT_TRUE(AllocateWeaponSkillTable());
    RowAttribute(-1);
  }
  void TearDown() override {
    ReleaseWeaponSkillTable();
    DamageCollisionTest::TearDown();
  }
  // Replaces both words at once, so a test that changes only V must pass W again. V feeds the
  // chance, W is the percentage of life per level.
  static void SkillWords(int32_t skill, int16_t v, int16_t w) {
    WeaponSkillRecord* record = GetWeaponSkillRecord(GetWeaponSkillTable(), skill);
    record->words[0] = v;
    record->words[1] = w;
  }
  // The plain row's attribute type (its signed byte 34).
  void RowAttribute(int8_t type) { std::memcpy(rows_[kPlainRow] + 34, &type, 1); }
};

// The row's 5 and the skill level compete and the higher one wins: row type 3 gives 5, skill 9 + 3
// = 12 stands at 7, so the level is 7, not 12. For a computer the skill is not read, and the row
// counts only for its own type.
TEST_F(AttributeBonusesTest, AnAttacksLevelComesFromItsRowAndThePlayersSkills) {
  struct Case {
    const char* name;
    bool player;
    int8_t rowType;
    uint32_t wordA;
    int32_t skillLevel;  // the player's skill 9 + type
    bool state24;
    bool forceFive;
    int32_t type;
    uint32_t level;
  };
  const Case kCases[] = {
      {"a player's type-3 row with skill 12 at 7", true, 3, 0x4000, 7, false, false, 3, 7},
      {"the row's 5 outranks skill 12 at 2", true, 3, 0x4000, 2, false, false, 3, 5},
      {"without row word A 0x4000 the skill is not read", true, 3, 0, 7, false, false, 3, 5},
      {"any attribute on the row gives every type 5", true, 1, 0, 0, false, false, 4, 5},
      {"a row without an attribute gives nothing", true, -1, 0, 0, false, false, 2, 0},
      {"the skill alone", true, -1, 0x4000, 4, false, false, 2, 4},
      {"an added state of kind 24 gives 5", true, -1, 0, 0, true, false, 2, 5},
      {"forceFive raises type 0", true, -1, 0, 0, false, true, 0, 5},
      {"forceFive leaves type 1", true, -1, 0, 0, false, true, 1, 0},
      {"type 7 reads no skill", true, -1, 0x4000, 9, false, false, 7, 0},
      {"a computer's row of type 2 for type 2", false, 2, 0x4000, 9, false, true, 2, 5},
      {"a computer's row of type 2 for type 3", false, 2, 0x4000, 9, false, true, 3, 0},
      {"a computer never takes forceFive", false, -1, 0, 0, false, true, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DamageOfficer* actor = Officer(0, 0);
    ASSERT_NE(actor, nullptr);
    // The computer cases follow the player cases, so the player bit 0x1 must not carry over into
    // them.
    actor->status.ClearFlags(0x3, 0);
    if (c.player) actor->status.SetFlags(0x1, 0);
    actor->action.addedStateCount[24] = c.state24 ? 1 : 0;
    RowAttribute(c.rowType);
    SetWord(kPlainRow, 0, c.wordA);
    // Only the asked type's skill is nonzero, so reading a neighbouring skill would show as level
    // 0.
    for (int32_t type = 0; type <= 6; ++type) g_bonus.skillLevels[0][9 + type] = type == c.type ? c.skillLevel : 0;
    EXPECT_EQ(GetAttackAttributeLevel(c.type, actor, rows_[kPlainRow], c.forceFive), c.level);
    // The side effects ask through the services, which never force five.
    if (!c.forceFive) {
      EXPECT_EQ(GetActorServices().attributeLevel(actor, rows_[kPlainRow], c.type), static_cast<int32_t>(c.level));
    }
  }
  EXPECT_EQ(GetAttackAttributeLevel(0, nullptr, rows_[kPlainRow], true), 0u);
}

// The flags block by type: 0x2 stops types 0 and 2, 0x1 stops type 5, while types 3 and 4 pass
// with both set. What is not blocked then holds outright or takes its chance.
TEST_F(AttributeBonusesTest, TheChanceTestByAttributeType) {
  struct Case {
    const char* name;
    int32_t type;
    uint8_t flags;
    int16_t v;  // the table word of the type's skill; 1000 at level 10 is sure, 0 never
    bool holds;
  };
  // The chances are either sure or impossible, so no result hangs on the random roll: 10 x 1000 x
  // 0.01 + 0.5 truncates to 100, and -1000 gives trunc(-99.5) = -99.
  const Case kCases[] = {
      {"type 0 holds without a roll", 0, 0, 0, true},
      {"type 0 fails with flag 0x2", 0, 0x2, 1000, false},
      {"type 7 as type 0", 7, 0, 0, true},
      {"type 1 takes its chance: none", 1, 0, 0, false},
      {"type 1 takes its chance: sure", 1, 0, 1000, true},
      {"type 2 fails with flag 0x2", 2, 0x2, 1000, false},
      {"type 3 always holds", 3, 0x3, 0, true},
      {"type 4 ignores the flags", 4, 0x3, 1000, true},
      {"type 6 without a chance", 6, 0, 0, false},
      {"type 5 fails with flag 0x1", 5, 0x1, 1000, false},
      {"type 5 takes its chance", 5, 0, 1000, true},
      {"a negative table word is no chance", 4, 0, -1000, false},
      {"type 8 never holds", 8, 0, 1000, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Types 0 to 6 own skills 9 to 15; types 7 and 8 have none, so their word goes to skill 10,
    // which must not change their result.
    const int32_t skill = c.type >= 0 && c.type <= 6 ? 9 + c.type : 10;
    SkillWords(skill, c.v, 0);
    EXPECT_EQ(TestAttributeChance(c.type, c.flags, 10), c.holds);
  }
  // c = trunc(level x V x 0.01 + 0.5): 99.5 rounds to 100, which is sure.
  SkillWords(13, 995, 0);
  for (int32_t n = 0; n < 50; ++n) EXPECT_TRUE(TestAttributeChance(4, 0, 10));
  // Reads the same V of skill 13 without the added 0.5: 10 x 995 x 0.01 = 99.5 becomes 99.
  EXPECT_EQ(GetOneHitChance(10), 99) << "the one-hit chance truncates";
  EXPECT_TRUE(GetActorServices().attributeRoll(3, 5)) << "the installed roll is the chance test";
  EXPECT_FALSE(GetActorServices().attributeRoll(3, 0)) << "level 0 never fires";
}

// A bonus is life x level x W / 100, so type 2 gives 1000 x 5 x 2 / 100 = 100. V is 0 for types 2
// and 3 and they still add their share: the flags given to InitHitContext select the bonuses, not
// a roll.
TEST_F(AttributeBonusesTest, TheBonusesAddShareOfTheTargetsLife) {
  DamageOfficer* player = Officer(0, 0);
  DamageCommander* officer = Commander(1, 1);
  DamageUnit* soldier = Unit(2, 1);
  ASSERT_TRUE(player && officer && soldier);
  player->status.SetFlags(0x1, 0);
  officer->status.SetFlags(kStatusOfficer, 0);
  g_bonus.maxLife[1] = 1000.0f;
  RowAttribute(2);  // a player's attack of any attribute: level 5 for every type
  SkillWords(11, 0, 2);   // type 2: 5 x 2 % of the life
  SkillWords(12, 0, 4);   // type 3: 5 x 4 %
  SkillWords(13, 0, 6);   // type 4: 5 x 6 %, no one-hit chance
  const uint8_t* row = rows_[kPlainRow];

  HitContext context;
  InitHitContext(&context, row, player, officer, 0, kHitBonusType3, 0);
  context.bonusDamage = 50.0f;
  AddDrainBonus(&context);
  EXPECT_FLOAT_EQ(context.bonusDamage, 200.0f) << "the drain bonus clears first";
  EXPECT_FLOAT_EQ(context.drained, 200.0f);

  InitHitContext(&context, row, player, officer, 0, kHitBonusType2 | kHitBonusType3 | kHitBonusType4, 0);
  context.bonusDamage = 50.0f;
  AddAttributeBonuses(&context);
  EXPECT_FLOAT_EQ(context.bonusDamage, 50.0f + 100.0f + 200.0f + 300.0f) << "the bonuses add to what is there";
  EXPECT_FLOAT_EQ(context.drained, 200.0f);

  // A sure one-hit chance takes the whole life, but never an officer's.
  SkillWords(13, 2000, 6);
  InitHitContext(&context, row, player, officer, 0, kHitBonusType4, 0);
  AddAttributeBonuses(&context);
  EXPECT_FLOAT_EQ(context.bonusDamage, 300.0f);
  officer->status.ClearFlags(kStatusOfficer, 0);
  // At level 5 the one-hit chance is 5 x 2000 x 0.01 = 100. The whole life of 800 replaces the
  // usual share of 240; adding both would give 1040.
  g_bonus.maxLife[1] = 800.0f;
  InitHitContext(&context, row, player, officer, 0, kHitBonusType4, 0);
  AddAttributeBonuses(&context);
  EXPECT_FLOAT_EQ(context.bonusDamage, 800.0f);

  // Row word B bit 0 and an added state of kind 33 add nothing.
  SetWord(kPlainRow, 4, 0x1);
  InitHitContext(&context, row, player, officer, 0, kHitBonusType2, 0);
  AddAttributeBonuses(&context);
  EXPECT_FLOAT_EQ(context.bonusDamage, 0.0f);
  // Cleared again, so that the next step shows the effect of the added state alone.
  SetWord(kPlainRow, 4, 0);
  player->action.addedStateCount[33] = 1;
  InitHitContext(&context, row, player, officer, 0, kHitBonusType2, 0);
  context.bonusDamage = 7.0f;
  AddAttributeBonuses(&context);
  // The drain bonus cleared a preset 50 above; with state 33 it leaves before that clear, so the 7
  // survives.
  AddDrainBonus(&context);
  EXPECT_FLOAT_EQ(context.bonusDamage, 7.0f);
}

TEST_F(AttributeBonusesTest, TheContextFindsTheHolderAndThePlayersInvolved) {
  DamageOfficer* player = Officer(0, 0);
  DamageUnit* computer = Unit(1, 1);
  DamageUnit* carried = Unit(2, 0, 44);
  DamageUnit* mount = Unit(3, 0, 46);
  DamageUnit* cart = Unit(4, 0, 48);
  ASSERT_TRUE(player && computer && carried && mount && cart);
  player->status.SetFlags(0x1, 0);
  player->position.Position.y = 30.0f;
  computer->position.Position.y = 10.0f;
  EXPECT_FLOAT_EQ(HeightDifference(player, computer), 20.0f);

  HitContext context;
  // The rider must be set before InitHitContext, which swaps the carried object for its holder and
  // takes the action from the holder too.
  carried->status.rider = player;
  InitHitContext(&context, rows_[kPlainRow], carried, computer, 3, 0x4, 9);
  EXPECT_EQ(context.attacker, player) << "a carried object hits for its holder";
  EXPECT_EQ(context.attackerAction, player->GetAction());
  EXPECT_EQ(context.byteA, 3);
  EXPECT_EQ(context.word, 9u);

  struct Case {
    const char* name;
    CActDataBase* attacker;
    CActDataBase* target;
    bool none;
  };
  mount->status.rider = player;
  // The mount counts through the rider set just above, while the cart counts without one. With a
  // null attacker the target alone decides.
  const Case kCases[] = {
      {"two computer units", computer, computer, true},
      {"a player attacker", player, computer, false},
      {"a player target", computer, player, false},
      {"a player's mount", mount, computer, false},
      {"a cart", cart, computer, false},
      {"no attacker, a computer target", nullptr, computer, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    InitHitContext(&context, rows_[kPlainRow], c.attacker, c.target, 0, 0, 0);
    EXPECT_EQ(IsNoPlayerInvolved(&context), c.none);
  }
}

}  // namespace
