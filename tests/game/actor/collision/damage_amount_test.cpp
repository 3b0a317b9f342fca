// The damage amount: the power step, the players' skill scaling, the
// difficulty between players and officers, the clamp with its zeroing
// rules, and a hit of the damage pass lowering its victim's life.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "game/actor/action/damage_scaling.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/collision/damage_amount.h"
#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/battle/mode/game_mode_state.h"
#include "tests/game/actor/collision/damage_collision_fixture.h"

namespace {

// The battle as the tests choose it: the units' parameters and life, the
// players' skills and abilities, the relation table and what the
// statistics record was told.
struct AmountWorld {
  // The first four arrays are indexed by unit, 0 to 149, and the service lambdas below refuse an
  // index outside that range before touching them.
  float paramA[150];
  float paramB[150];
  float strength[150];
  float maxStrength[150];
  // Answered for every side that is not negative, whatever the second side is. -1 means that no
  // relation is known.
  int32_t relation;
  int32_t abilityCodes[2][6];
  // The value answered for ability code 2; other codes answer 0.
  int32_t abilityValue2;
  int32_t skillLevels[2][50];
  int32_t equipped[2][6];
  int32_t statistics[4][2];
  // Keeps counting past the four stored pairs, so a surplus of records shows in the count even
  // though its units are not kept.
  int32_t statisticsCount;
};
// The service lambdas capture nothing, so what they answer from has to live at file level. SetUp
// clears it, which keeps one test's values out of the next.
AmountWorld g_amount;

class DamageAmountTest : public DamageCollisionTest {
 public:
  void SetUp() override {
    // The base set-up runs first so that the services assigned below are the ones left in place
    // for the test.
    DamageCollisionTest::SetUp();
    std::memset(&g_amount, 0, sizeof g_amount);
    // Zero is a real relation and a real ability code, so clearing the memory is not enough. The
    // relation, the ability codes and the equipped skills need -1 to mean none.
    g_amount.relation = -1;
    for (auto& codes : g_amount.abilityCodes) {
      for (int32_t& code : codes) code = -1;
    }
    for (auto& skills : g_amount.equipped) {
      for (int32_t& skill : skills) skill = -1;
    }
    services_->unitStatusRecord = [](int32_t unit, ActorUnitStatusRecord* out) {
      if (unit < 0 || unit >= 150) return false;
      out->side = g_damageOfficerSides[unit];
      out->paramA = g_amount.paramA[unit];
      out->paramB = g_amount.paramB[unit];
      out->strength = g_amount.strength[unit];
      out->maxStrength = g_amount.maxStrength[unit];
      return true;
    };
    // Caps the sum at the unit's most, then turns anything under 1 into 0, so life is never left
    // as a fraction below 1. For example, 1500 - 1000 stays 500, while 600 - 1000 = -400 becomes
    // 0. The new life is stored and also returned.
    services_->addUnitStrength = [](int32_t unit, float amount) {
      if (unit < 0 || unit >= 150) return 0.0f;
      float value = std::min(g_amount.strength[unit] + amount, g_amount.maxStrength[unit]);
      if (value < 1.0f) value = 0.0f;
      g_amount.strength[unit] = value;
      return value;
    };
    services_->setUnitStrength = [](int32_t unit, float value) {
      if (unit >= 0 && unit < 150) g_amount.strength[unit] = value;
    };
    services_->sideRelationValue = [](int32_t side, int32_t) { return side >= 0 ? g_amount.relation : -1; };
    services_->playerAbilityCodes = [](int32_t slot, int32_t out[6]) {
      std::memcpy(out, g_amount.abilityCodes[slot], sizeof g_amount.abilityCodes[slot]);
      return true;
    };
    services_->abilityValue = [](int32_t code) { return code == 2 ? g_amount.abilityValue2 : 0; };
    services_->playerWeaponSkillLevel = [](int32_t slot, int32_t skill) {
      return slot >= 0 && slot < 2 && skill >= 0 && skill < 50 ? g_amount.skillLevels[slot][skill] : 0;
    };
    services_->playerEquippedSkills = [](int32_t slot, int32_t out[6]) {
      std::memcpy(out, g_amount.equipped[slot], sizeof g_amount.equipped[slot]);
      return true;
    };
    services_->recordHitStatistics = [](int32_t attacker, int32_t victim) {
      if (g_amount.statisticsCount < 4) {
        g_amount.statistics[g_amount.statisticsCount][0] = attacker;
        g_amount.statistics[g_amount.statisticsCount][1] = victim;
      }
      ++g_amount.statisticsCount;
    };
    // The mode number outlives a test, so it is saved here and put back in TearDown. The -1 stored
    // next lies outside the selectors 0 to 5, which leaves the difficulty out until a test chooses
    // one.
    savedMode_ = GetGameModeState()->modeNumber.load();
    GetGameModeState()->modeNumber.store(-1);
  }
  void TearDown() override {
    GetGameModeState()->modeNumber.store(savedMode_);
    DamageCollisionTest::TearDown();
  }

  // A unit with parameters and life on side `side`; a player's for slot 0
  // or 1, an officer with `officer`.
  DamageCommander* Fighter(int32_t index, int32_t side, int32_t playerSlot = -1, bool officer = false) {
    DamageCommander* unit = Commander(index, side);
    if (unit == nullptr) return nullptr;
    // Plain starting values: power 10, a defence of 1 that divides nothing away, and full life of
    // 1000. Tests change only the ones they weigh.
    g_amount.paramA[index] = 10.0f;
    g_amount.paramB[index] = 1.0f;
    g_amount.strength[index] = g_amount.maxStrength[index] = 1000.0f;
    // The player slot is told by a bit of the first flag word, 0x1 for slot 0 and 0x2 for slot 1,
    // so a unit without either counts as the computer's.
    if (playerSlot >= 0) unit->status.SetFlags(playerSlot == 0 ? 0x1 : 0x2, 0);
    if (officer) unit->status.SetFlags(kStatusOfficer, 0);
    return unit;
  }

  int32_t savedMode_ = 0;
};

// ----------------------------------------------------------- the clamp

TEST_F(DamageAmountTest, TheClampAndItsZeroingRules) {
  DamageCommander* player = Fighter(0, 0, 0);
  DamageCommander* other = Fighter(1, 1);
  ASSERT_TRUE(player && other);
  // The code sits in the fourth of six places with -1 in the others, so finding it takes a search
  // past the first entry.
  g_amount.abilityCodes[0][3] = 0;  // player 1 guards in state 15
  struct Case {
    const char* name;
    CActDataBase* victim;
    float computed;
    bool protectedVictim;
    bool forced;
    bool mounted;
    float expected;
  };
  // The range is 1 to 1000. Not a number compares false with both limits, so simple comparisons
  // could let it through, but it must come out as 1. The protected victim gets 0 and not 1,
  // because its zeroing follows the clamp. The last three rows each drop one condition of the
  // forced, mounted, player rule, and the 300 then stays.
  const Case cases[] = {
      {"0.4 becomes the least", other, 0.4f, false, false, false, 1.0f},
      {"1200 becomes the most", other, 1200.0f, false, false, false, 1000.0f},
      {"inside stays", other, 537.5f, false, false, false, 537.5f},
      {"not a number is the least", other, std::numeric_limits<float>::quiet_NaN(), false, false, false, 1.0f},
      {"a protected victim takes nothing after the clamp", other, 0.4f, true, false, false, 0.0f},
      {"a forced hit on a mounted player with ability 0", player, 300.0f, false, true, true, 0.0f},
      {"not forced", player, 300.0f, false, false, true, 300.0f},
      {"not mounted", player, 300.0f, false, true, false, 300.0f},
      {"a computer victim is not spared so", other, 300.0f, false, true, true, 300.0f},
  };
  // A unit whose action answers the mounted state (15) as the case asks.
  DamageUnit* states = Unit(5, 0);
  ASSERT_NE(states, nullptr);
  for (const Case& c : cases) {
    auto* unit = static_cast<DamageCommander*>(c.victim);
    // The two victims are shared by the cases, so the protection bit is cleared first; otherwise
    // the protected case would also zero the ones after it.
    unit->status.ClearFlags(0x200000, 0);
    if (c.protectedVictim) unit->status.SetFlags(0x200000, 0);
    StateAnswerAction* mount = &states->action;
    mount->trueStates.clear();
    // The action answers true only for the states in this set, so adding 15 is what makes the
    // victim count as mounted.
    if (c.mounted) mount->trueStates.insert(15);
    DamageContext context;
    context.victim = c.victim;
    // The state is asked of the action handed in with the context, which here belongs to unit 5
    // and not to the victim. One action can thus serve both victims.
    context.victimAction = mount;
    context.damage = c.computed;
    context.forced = c.forced;
    ClampDamage(&context);
    EXPECT_FLOAT_EQ(context.damage, c.expected) << c.name;
  }
}

// ------------------------------------------------------ the difficulty

TEST_F(DamageAmountTest, HitsBetweenPlayersAndOfficersFollowTheDifficulty) {
  DamageCommander* player = Fighter(0, 0, 0);
  DamageCommander* officer = Fighter(1, 1, -1, true);
  DamageCommander* soldier = Fighter(2, 1);
  DamageCommander* computerOfficer = Fighter(3, 0, -1, true);
  ASSERT_TRUE(player && officer && soldier && computerOfficer);
  struct Case {
    const char* name;
    CActDataBase* attacker;
    CActDataBase* victim;
    int32_t selector;
    int32_t relation;
    float factor;
  };
  // The selector and the relation together pick the factor, but the relation counts only when the
  // computer's side of the hit is an officer. In the third row the relation is 2, yet the soldier
  // is weighed as relation 0. The factor stays 1 unless a player meets a computer unit and the
  // selector lies in 0 to 5.
  const Case cases[] = {
      {"player on an officer, easiest, relation 0", player, officer, 0, 0, 2.1f},
      {"player on an officer, relation 2", player, officer, 1, 2, 1.2f},
      {"player on a soldier counts relation 0", player, soldier, 2, 2, 1.2f},
      {"player hit by a relation-2 officer at 5", officer, player, 5, 2, 2.6f},
      {"player hit by a relation-1 officer at 0", officer, player, 0, 1, 0.5f},
      {"player hit by a soldier counts relation 0", soldier, player, 4, 2, 0.9f},
      {"an unknown relation counts 0", player, officer, 3, -1, 1.1f},
      {"two computer officers", computerOfficer, officer, 0, 2, 1.0f},
      {"a selector outside 0..5", player, officer, 6, 0, 1.0f},
      {"no attacker", nullptr, player, 0, 0, 1.0f},
  };
  for (const Case& c : cases) {
    // The difficulty is read from the game mode state and not from the context, so it has to be
    // stored before the call.
    GetGameModeState()->modeNumber.store(c.selector);
    g_amount.relation = c.relation;
    DamageContext context;
    context.attacker = c.attacker;
    context.victim = c.victim;
    context.damage = 100.0f;
    ScaleDamageByDifficulty(&context);
    EXPECT_NEAR(context.damage, 100.0f * c.factor, 1e-3f) << c.name;
  }
}

// ----------------------------------------------------------- the scaling

TEST_F(DamageAmountTest, APlayerDefenderIsSparedByLifeAndDifficulty) {
  DamageCommander* attacker = Fighter(1, 1);
  DamageCommander* player = Fighter(0, 0, 0);
  ASSERT_TRUE(attacker && player);
  struct Case {
    float life;
    int32_t selector;
    float factor;
  };
  // Each factor is the share for the life left times the share for the selector. Life 150 of 1000
  // is low, giving 0.5, and selector 2 gives 0.1, so 200 becomes 200 x 0.05 = 10. The lives 200
  // and 400 sit exactly on the limits and still count as low and middle. Selector 9 is out of
  // range and leaves the damage whole.
  const Case cases[] = {
      {150.0f, 2, 0.5f * 0.1f},  {300.0f, 2, 0.75f * 0.1f}, {500.0f, 2, 0.1f},  {200.0f, 0, 0.5f * 0.03f},
      {400.0f, 5, 0.75f * 0.4f}, {1000.0f, 4, 0.3f},        {1000.0f, 1, 0.05f}, {1000.0f, 9, 1.0f},
  };
  for (const Case& c : cases) {
    // Unit 0 is the defending player, so this sets the life of the one being hit and not the
    // attacker's.
    g_amount.strength[0] = c.life;
    GetGameModeState()->modeNumber.store(c.selector);
    DamageRequest request;
    request.attacker = attacker;
    request.defender = player;
    request.defenderAction = &player->action;
    request.damage = 200.0f;
    ScaleDamage(&request);
    EXPECT_NEAR(request.damage, 200.0f * c.factor, 1e-3f) << "life " << c.life << " selector " << c.selector;
  }
}

TEST_F(DamageAmountTest, TheAttackersSkillsScaleItsHits) {
  DamageCommander* player = Fighter(0, 0, 0);
  DamageCommander* other = Fighter(1, 1);
  DamageCommander* computer = Fighter(2, 1);
  ASSERT_TRUE(player && other && computer);
  // Without a weapon skill table every V and W word reads 0, so only the
  // skills whose factor does not multiply a table word move the amount.
  g_amount.strength[0] = 250.0f;  // a quarter of the attacker's life left
  // Indexed by player slot and then skill. Levels not set here stay 0 from SetUp, so skill 2 is
  // the only one with a level in this test.
  g_amount.skillLevels[0][2] = 10;
  struct Case {
    const char* name;
    CActDataBase* attacker;
    CActDataBase* defender;
    uint32_t rowWordA;
    bool breakerState;
    int32_t defenderKind;
    float expected;
  };
  const Case cases[] = {
      // Skill 2 at level 10 with life ratio 0.25: 1 + 0.75 x 10 x 0.01.
      {"skill 2 by the attacker's life", player, other, 0, false, 5, 100.0f * 1.075f},
      // Row word A bit 0: skill 39 alone (level 0: 1.0), skill 2 skipped.
      {"a row scaled by skill 39 only", player, other, 0x1, false, 5, 100.0f},
      {"two computer actors", computer, other, 0, false, 5, 100.0f},
      // The breaker state sets 1000 on objects; later factors still apply
      // (none here move it).
      {"the breaker on an object", player, other, 0, true, 43, 1000.0f},
      {"the breaker on a unit", player, other, 0, true, 5, 100.0f * 1.075f},
  };
  for (const Case& c : cases) {
    // The row is shared by all cases, so word A is written each time, zero included; otherwise bit
    // 0 from the second case would carry over.
    SetWord(kPlainRow, 0, c.rowWordA);
    // A count above zero for state 58 is what puts the attacker in the breaker state. On an object
    // the result must be 1000 and not 1075, so the skill 2 factor must not end up multiplying the
    // breaker's amount.
    player->action.addedStateCount[58] = c.breakerState ? 1 : 0;
    // The kind alone turns the same unit into an object for one case. It is put back after the
    // call because later cases use the unit again.
    static_cast<DamageCommander*>(c.defender)->status.kind = c.defenderKind;
    DamageRequest request;
    request.sourceRecord = rows_[kPlainRow];
    request.attacker = c.attacker;
    request.defender = c.defender;
    request.attackerAction = &static_cast<DamageCommander*>(c.attacker)->action;
    request.defenderAction = &static_cast<DamageCommander*>(c.defender)->action;
    request.damage = 100.0f;
    ScaleDamage(&request);
    EXPECT_NEAR(request.damage, c.expected, 1e-3f) << c.name;
    static_cast<DamageCommander*>(c.defender)->status.kind = kDamageCommanderKind;
  }
}

TEST_F(DamageAmountTest, LifeRatiosAndRequestStarts) {
  DamageCommander* unit = Fighter(0, 0);
  ASSERT_NE(unit, nullptr);
  struct Case {
    float life;
    float max;
    bool low;
    bool mid;
  };
  // Low takes ratios up to and including 0.2, and middle those above 0.2 up to and including 0.4,
  // so the two are never true together. A most of 0 gives no ratio to judge and answers false to
  // both.
  const Case cases[] = {{150.0f, 1000.0f, true, false}, {200.0f, 1000.0f, true, false}, {300.0f, 1000.0f, false, true},
                        {400.0f, 1000.0f, false, true}, {500.0f, 1000.0f, false, false}, {0.0f, 0.0f, false, false}};
  for (const Case& c : cases) {
    g_amount.strength[0] = c.life;
    g_amount.maxStrength[0] = c.max;
    EXPECT_EQ(IsLifeRatioLow(&unit->status), c.low) << c.life << " of " << c.max;
    EXPECT_EQ(IsLifeRatioMid(&unit->status), c.mid) << c.life << " of " << c.max;
  }
  struct Start {
    uint32_t flags;
    bool second;
    bool expected;
  };
  // Which bits block depends on the second argument. 0x10 alone passes but 0x30 does not, so the
  // bit that counts there is 0x20. 0x20000000 blocks only when the argument is false, while 0x40
  // and 0x40000000 are tried with it true and block.
  const Start starts[] = {{0, false, true},         {0x10000, false, false},    {0x30, false, false},
                          {0x10, false, true},      {0x40, true, false},        {0x20000000, false, false},
                          {0x20000000, true, true}, {0x40000000, true, false}};
  for (const Start& s : starts) {
    // The unit is reused, so bits from the row before must go first, or an early blocking flag
    // would decide the later rows too.
    unit->status.ClearFlags(0xFFFFFFFFu, 0);
    unit->status.SetFlags(s.flags, 0);
    EXPECT_EQ(CanStartRequest(&unit->status, s.second), s.expected) << std::hex << s.flags << " " << s.second;
  }
}

// ----------------------------------------------------------- the power

TEST_F(DamageAmountTest, ThePowerStepWeighsAttackerLevelAndDefence) {
  DamageCommander* master = Fighter(0, 0);
  DamageCommander* victim = Fighter(1, 1);
  ASSERT_TRUE(master && victim);
  struct Case {
    const char* name;
    CActDataBase* attacker;
    float paramB;
    int32_t level;
    float expected;
  };
  // The amount is power x level x 10 / defence. The first row gives 12 x 30 / 4 = 90. With a
  // defence of 0 the division is left out and 12 x 20 = 240 remains.
  const Case cases[] = {
      {"master power 12 at level 3 on defence 4", master, 4.0f, 3, 12.0f * 30.0f / 4.0f},
      {"no attacker: the base value", nullptr, 2.0f, 1, 300.0f * 10.0f / 2.0f},
      {"a defence of 0 divides nothing", master, 0.0f, 2, 12.0f * 20.0f},
      {"a level of 0 gives nothing", master, 4.0f, 0, 0.0f},
  };
  g_amount.paramA[0] = 12.0f;
  for (const Case& c : cases) {
    g_amount.paramB[1] = c.paramB;
    DamageContext context;
    context.attacker = c.attacker;
    context.victim = victim;
    // Given in every case, but used only in the row without an attacker. The rows with a master
    // must follow its parameter A of 12 instead.
    context.baseValue = kNoMasterBaseValue;
    context.level = c.level;
    ComputePowerDamage(&context);
    // The row without an attacker expects 300 x 10 / 2 = 1500, above the most of 1000, so this
    // step must not clamp by itself.
    EXPECT_NEAR(context.damage, c.expected, 1e-3f) << c.name;
  }
}

// These two globals feed the service lambdas that this test installs over the fixture's, which
// again cannot capture. A character of -1 stands for none.
int32_t g_classCharacters[150];
bool g_classBattleTable = false;

TEST_F(DamageAmountTest, TheClassRateWeighsTheVictimsLifeByBothClasses) {
  DamageCommander* master = Fighter(0, 0);
  DamageCommander* victim = Fighter(1, 1);
  ASSERT_TRUE(master && victim);
  for (int32_t& c : g_classCharacters) c = -1;
  services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
    if (unit < 0 || unit >= 150) return false;
    *out = ActorUnitRecord{};
    out->character = g_classCharacters[unit];
    return true;
  };
  services_->unitKindFlag = []() { return g_classBattleTable; };
  const int32_t commanderKind = master->status.kind;
  // Flag words and character ids that make each class.
  struct Who {
    // The two flag words, as handed to SetFlags. Together with the character id and the kind they
    // decide the class.
    uint32_t first, second;
    int32_t character, kind;
  };
  const int32_t object = 44;
  // Classes 0 and 1 share bit 0x10 of the second word and are told apart by the officer flag.
  // Class 2 has bit 0x1 of that word instead. Class 3 is reached in two ways, by the officer flag
  // alone or by a character id with no flags at all, and class 4 is reached by character id.
  const Who class0{0, 0x10, -1, commanderKind}, class1{kStatusOfficer, 0x10, -1, commanderKind},
      class2{0, 0x1, -1, commanderKind}, class3{kStatusOfficer, 0, -1, commanderKind},
      class3ById{0, 0, 2264, commanderKind}, class4{0, 0, 2065, commanderKind}, objectKind{0, 0, -1, object};
  struct Case {
    const char* name;
    Who attacker, target;
    bool battle;
    float expected;  // the victim's life is 1,000; the attacker's parameter A 10
  };
  // The result is a share of the victim's life of 1000. Class 2 on class 4 takes 0.25 in battle
  // and 0.2 otherwise. Class 0 on class 4 takes the whole 1000, but scaled by parameter A, 10 /
  // 1000, which leaves 10. An object has fixed shares in battle; outside it, the same 10 as in the
  // first row comes out.
  const Case cases[] = {
      {"class 0 on class 4: all of it, by parameter A / 1000", class0, class4, true, 1000.0f * 1.0f * 0.01f},
      {"class 2 on class 4 in battle", class2, class4, true, 250.0f},
      {"class 2 on class 4 otherwise", class2, class4, false, 200.0f},
      {"class 3 by character id on class 2 in battle", class3ById, class2, true, 20.0f},
      {"class 3 by character id on class 2 otherwise", class3ById, class2, false, 5.0f},
      {"officer class 1 is not scaled", class1, class4, true, 250.0f},
      {"class 4 on an officer", class4, class3, false, 2.5f},
      {"object on object", objectKind, objectKind, true, 300.0f},
      {"object on class 4", objectKind, class4, true, 700.0f},
      {"object on another class", objectKind, class3, true, 400.0f},
      {"object outside battle: the table", objectKind, class4, false, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [unit, who] : {std::pair{master, c.attacker}, std::pair{victim, c.target}}) {
      // Both flag words are cleared in full, because a leftover officer flag or 0x10 bit would
      // move the unit into another class.
      unit->status.ClearFlags(~0u, ~0u);
      unit->status.SetFlags(who.first, who.second);
      unit->status.kind = who.kind;
      // The character is looked up by unit index, so it is stored under the index of the unit that
      // plays this part.
      g_classCharacters[unit->status.index] = who.character;
    }
    g_classBattleTable = c.battle;
    DamageContext context;
    context.attacker = master;
    context.victim = victim;
    ComputeClassDamageRate(&context);
    EXPECT_NEAR(context.damage, c.expected, 1e-3f);
  }
  master->status.kind = victim->status.kind = commanderKind;
  // Without either actor nothing is computed.
  DamageContext alone;
  // A value no computation here would give, so it also shows that a context missing either actor
  // keeps its damage and is not set to 0.
  alone.damage = 7.0f;
  alone.victim = victim;
  ComputeClassDamageRate(&alone);
  alone.attacker = master;
  alone.victim = nullptr;
  ComputeClassDamageRate(&alone);
  EXPECT_EQ(alone.damage, 7.0f);
  ComputeClassDamageRate(nullptr);
}

// --------------------------------------------------------- end to end

TEST_F(DamageAmountTest, APlayersHitOnAnOfficerTakesEveryStepInOrder) {
  DamageCommander* player = Fighter(0, 0, 0);
  DamageCommander* officer = Fighter(1, 1, -1, true);
  ASSERT_TRUE(player && officer);
  g_amount.strength[0] = 250.0f;        // the fury of skill 2 at 10: x 1.075
  g_amount.skillLevels[0][2] = 10;
  g_amount.relation = 0;                // selector 0, relation 0: x 2.1
  GetGameModeState()->modeNumber.store(0);
  struct Case {
    const char* name;
    float defence;
  };
  // The first hit stays below the most only before the difficulty: the
  // clamp must come after it. The second stays inside throughout.
  const Case cases[] = {{"clamped after the difficulty", 0.5f}, {"inside the clamp", 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The power is 10 x 30 / 0.5 = 600 in the first case. If the modifiers leave that as it is,
    // the skill makes it 645 and the difficulty 1354.5, which the clamp cuts to 1000. With a
    // defence of 2 the same steps give 150, 161.25 and 338.625.
    g_amount.paramB[1] = c.defence;
    DamageContext context;
    context.attackRecord = rows_[kPlainRow];
    context.attacker = player;
    context.attackerAction = &player->action;
    context.victim = officer;
    context.victimAction = &officer->action;
    context.baseValue = kNoMasterBaseValue;
    context.level = 3;
    // The power step and the attack modifiers, as their own tests check
    // them.
    DamageContext power = context;
    // Works on a copy, so the context later handed to ComputeDamage has not been through any step
    // yet.
    ComputePowerDamage(&power);
    DamageModifierRecord modifiers;
    modifiers.attackRecord = context.attackRecord;
    modifiers.owner = player;
    modifiers.target = officer;
    modifiers.targetAction = &officer->action;
    modifiers.damage = power.damage;
    ApplyDamageModifiers(&modifiers);
    const float expected = std::min(modifiers.damage * 1.075f * 2.1f, kMostDamage);
    // Guards the premise of the first case. If the amount already passed the most here, a clamp
    // placed before the difficulty could not be told from one placed after it.
    ASSERT_LT(modifiers.damage * 1.075f, kMostDamage) << "inside the clamp before the difficulty";
    ComputeDamage(&context);
    EXPECT_NEAR(context.damage, expected, expected * 1e-5f);
  }
}


TEST_F(DamageAmountTest, AHitOfThePassLowersItsVictimsLife) {
  DamageCommander* owner = Fighter(0, 0);
  DamageCommander* victim = Fighter(1, 1);
  ASSERT_TRUE(owner && victim);
  owner->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 100.0f, 1.0f};
  g_amount.paramA[0] = 20.0f;
  g_amount.paramB[1] = 5.0f;
  // Byte 16 of the attack row holds the level used by the power step.
  rows_[kPlainRow][16] = 2;  // level 2: 20 x 20 / 5 = 80
  DamageShot* shot = Shot(1252, -1, owner);
  ASSERT_NE(shot, nullptr);
  DamageRecord& record = manager_->contacts.damage;
  // The record is emptied before the pair is queued, so the resolving step below handles this one
  // pair and the statistics count is exact. The pair names the shot and the victim by index.
  ResetDamageRecord(&record);
  QueueDamagePair(&record, 1252, 1);
  ResolveDamagePairs(&record);
  // The victim has 1000 life and no skill or difficulty applies between two computer units, so the
  // 80 comes off whole and 920 is left.
  EXPECT_FLOAT_EQ(g_amount.strength[1], 920.0f);
  EXPECT_EQ(victim->status.FirstFlags() & kStatusDead, 0u);
  ASSERT_EQ(g_amount.statisticsCount, 2) << "the hit and, for a master below 150, its reverse";
  EXPECT_EQ(g_amount.statistics[0][0], 0);
  EXPECT_EQ(g_amount.statistics[0][1], 1);
  EXPECT_EQ(g_amount.statistics[1][0], 1);
  EXPECT_EQ(g_amount.statistics[1][1], 0);
}

TEST_F(DamageAmountTest, TheFateFollowsTheNewLife) {
  DamageCommander* owner = Fighter(0, 0);
  DamageCommander* victim = Fighter(1, 1);
  DamageCommander* object = Fighter(2, 1);
  ASSERT_TRUE(owner && victim && object);
  owner->position.Position = hxgl::S_VECTOR4{0.0f, 0.0f, 100.0f, 1.0f};
  g_amount.paramA[0] = 100.0f;
  rows_[kPlainRow][16] = 1;  // 100 x 10 / 1 = 1000 a hit
  DamageShot* shot = Shot(1252, -1, owner);
  ASSERT_NE(shot, nullptr);
  struct Case {
    const char* name;
    float life;
    float max;
    uint32_t rowWordA;
    uint32_t victimFlags;
    // The answer of ApplyDamage: 0 when this hit fells the victim, 1 when it was already down, and
    // 2 when it stays up.
    int32_t expected;
    float lifeAfter;
  };
  // A hit is worth 1000 throughout. 1500 - 1000 leaves 500, and a victim with exactly 1000 falls.
  // Where the row or the victim's flag forbids the kill, life stops at 1 and not at 0. A unit
  // already down keeps its 1000 untouched. One with a most of 0 loses nothing and is not felled,
  // although its life reads 0.
  const Case cases[] = {
      {"a hit of its whole life fells it", 1000.0f, 1000.0f, 0, 0, 0, 0.0f},
      {"it lives with more", 1500.0f, 2000.0f, 0, 0, 2, 500.0f},
      {"a row that cannot kill leaves 1", 1000.0f, 1000.0f, 0x200000, 0, 2, 1.0f},
      {"spared against a computer master", 1000.0f, 1000.0f, 0, 0x400000, 2, 1.0f},
      {"already down", 1000.0f, 1000.0f, 0, kStatusDead, 1, 1000.0f},
      {"no life record: nothing taken", 0.0f, 0.0f, 0, 0, 2, 0.0f},
  };
  for (const Case& c : cases) {
    g_amount.strength[1] = c.life;
    g_amount.maxStrength[1] = c.max;
    // The first case leaves the dead flag on the victim, and every later hit would then answer 1,
    // so the flags are cleared before each case.
    victim->status.ClearFlags(0xFFFFFFFFu, 0);
    victim->status.SetFlags(c.victimFlags, 0);
    SetWord(kPlainRow, 0, c.rowWordA);
    CActCollideDamageObj2Unit collision(shot, victim);
    collision.hitType = 0;
    EXPECT_EQ(collision.ApplyDamage(), c.expected) << c.name;
    EXPECT_FLOAT_EQ(g_amount.strength[1], c.lifeAfter) << c.name;
    // The dead flag must agree with the answer: it is set after 0, still set after 1, and absent
    // after 2.
    EXPECT_EQ((victim->status.FirstFlags() & kStatusDead) != 0, c.expected != 2) << c.name;
  }
  // A row that cannot kill still fells an object.
  object->status.kind = 43;
  g_amount.strength[2] = 1000.0f;
  // The same bit that left the commander at 1 life above. On kind 43 it must not help, so 1000 -
  // 1000 fells the object.
  SetWord(kPlainRow, 0, 0x200000);
  CActCollideDamageObj2Unit onObject(shot, object);
  onObject.hitType = 0;
  EXPECT_EQ(onObject.ApplyDamage(), 0);
}

TEST_F(DamageAmountTest, AShotWithoutAMasterHurtsButNeverFells) {
  DamageCommander* victim = Fighter(1, 1);
  ASSERT_NE(victim, nullptr);
  g_amount.paramB[1] = 3.0f;
  rows_[kPlainRow][16] = 1;  // 300 x 10 / 3 = 1000
  DamageShot* shot = Shot(1252, 1, nullptr);
  ASSERT_NE(shot, nullptr);
  // Less life than the 1000 of the hit, so an ordinary subtraction would end at 0. Stopping at 1
  // is the rule under test, and no flag in the row or on the victim asks for it.
  g_amount.strength[1] = 600.0f;
  CActCollideDamageNoMasterObj2Unit collision(shot, victim);
  collision.hitType = 0;
  EXPECT_EQ(collision.ApplyDamage(), 2);
  EXPECT_FLOAT_EQ(g_amount.strength[1], 1.0f);
  // The collision still reports the full computed amount, although only 599 of life was really
  // taken.
  EXPECT_FLOAT_EQ(collision.damage, 1000.0f);
  EXPECT_EQ(victim->status.FirstFlags() & kStatusDead, 0u);
}

}  // namespace
