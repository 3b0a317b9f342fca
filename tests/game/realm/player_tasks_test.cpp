// The player's tasks: when a task can be completed and what it pays, the
// price of a task kind, which kinds are offered; the scenes a taken land
// request starts; taking an officer off his post.
//
// Influence 2 (ruler 30) holds land 4; the player (officer 40, a member of
// influence 2) stands on land 5. Influences 3, 4 and 5 (rulers 50, 60, 70)
// hold lands 9, 10 and 11.

#include "game/realm/player_tasks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/force_slot_record.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/work_record24.h"
#include "game/realm/land_requests.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace player_tasks_test {

// Drives the rules for the player's task slots, task prices, offered kinds, request scenes and the
// removal of officers from their posts against a small fixed world. SetUp builds that world and
// replaces three realm hooks with lambdas that read or fill function-level statics, so a test
// opens command categories and sees which scene was stored for whom. The price tests use their own
// fixture with parameter rows and a turn record, and predict random draws by setting the seed
// again. Tests that prepare the same scene more than once must reset the force slots in between.
constexpr int32_t kSide = 2;
constexpr int32_t kRuler = 30;
constexpr int32_t kPlayer = 40;
constexpr int32_t kPlayerLand = 5;
constexpr int32_t kOthers[] = {3, 4, 5};

struct SceneCall {
  int32_t scene;
  int32_t officer;
};

// The hooks are lambdas without captures, so they reach their data through functions like this
// one. The statics outlive a single test, which is why SetUp empties them.
std::vector<int32_t>& OpenCategories() {
  static std::vector<int32_t> categories;
  return categories;
}
std::vector<SceneCall>& StoredScenes() {
  static std::vector<SceneCall> scenes;
  return scenes;
}
int32_t& ResolvedOfficer() {
  static int32_t officer = -1;
  return officer;
}

class PlayerTasks : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // Clears every land's holder first, so that only the lands given out by the RuleFrom calls
    // below belong to anyone.
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
    realm_world::RuleFrom(kSide, kRuler, 4);
    for (int32_t i = 0; i < 3; ++i) realm_world::RuleFrom(kOthers[i], 50 + 10 * i, 9 + i);
    realm_world::JoinAs(kPlayer, kSide, 5, kPlayerLand, kRuler);
    SetPlayerOfficer(kPlayer);
    OpenCategories().clear();
    StoredScenes().clear();
    ResolvedOfficer() = -1;
    // Stands in for the rule on open command categories: a category is open only while the test
    // lists it, so after SetUp all are closed.
    realm_->commandCategoryOpen = [](int32_t category) {
      for (const int32_t open : OpenCategories()) {
        if (open == category) return true;
      }
      return false;
    };
    // Records the officer the scene is to be played with. For kind 1 it also writes him to the
    // first pair, as the caller expects the actors to come back through that array.
    realm_->resolveEventActors = [](int32_t kind, int32_t, int32_t* pairs, int32_t a, int32_t, int32_t) {
      ResolvedOfficer() = a;
      if (kind == 1) pairs[0] = a;
    };
    // Keeps only the first two words, the scene number and the officer.
    realm_->storeEventScene = [](const int32_t* words) { StoredScenes().push_back({words[0], words[1]}); };
  }

  // Slot `slot` holds task `kind` with cost `cost` and both countdowns.
  static void Task(int32_t slot, int32_t kind, int32_t cost, int8_t first = 0, int8_t second = 0) {
    Player()->resources.choices[slot] = static_cast<int8_t>(kind);
    Player()->resources.valuesB[slot] = cost;
    // Kinds 6 to 8 are tested against this first countdown, kinds 9, 12 and 20 against the second
    // one. Paid kinds 0 to 5 look at the cost instead.
    Player()->resources.bytesD[slot] = first;
    Player()->resources.bytesE[slot] = second;
  }

  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

// ---------------------------------------------------------------- the task slots

TEST_F(PlayerTasks, APaidTaskIsCompletableWhenItsAmountCoversTheCost) {
  // The kind picks the amount that pays: 2 and 5 use amount 0, 0 and 3 amount 1, 1 and 4 amount 2.
  // The other two amounts neither help nor hinder, as with kind 3, which fails at 299 of 300 while
  // both others hold 999.
  struct Case {
    const char* name;
    int32_t kind;
    int32_t cost;
    CounterBlock purse;
    bool completable;
    CounterBlock paid;
  };
  // The range check is not symmetric. A cost of 1000000 can never be met, -1000000 completes and
  // pays nothing, and -999999 is still handed out as the payment.
  const Case cases[] = {
      {"kind 2 short by one", 2, 500, {499, 9999, 9999}, false, {0, 0, 0}},
      {"kind 2 exactly covered", 2, 500, {500, 0, 0}, true, {500, 0, 0}},
      {"kind 5 from amount 0", 5, 70, {70, 0, 0}, true, {70, 0, 0}},
      {"kind 0 from amount 1", 0, 300, {0, 300, 0}, true, {0, 300, 0}},
      {"kind 3 short in amount 1", 3, 300, {999, 299, 999}, false, {0, 0, 0}},
      {"kind 1 from amount 2", 1, 40, {0, 0, 41}, true, {0, 0, 40}},
      {"kind 4 short in amount 2", 4, 40, {50, 50, 39}, false, {0, 0, 0}},
      {"free task", 1, 0, {0, 0, 0}, true, {0, 0, 0}},
      {"a cost beyond the purse's range", 2, 1000000, {999999, 0, 0}, false, {0, 0, 0}},
      {"a cost below the purse's range completes with nothing to pay", 2, -1000000, {0, 0, 0}, true, {0, 0, 0}},
      {"the lowest cost the purse's range holds is paid", 2, -999999, {0, 0, 0}, true, {-999999, 0, 0}},
  };
  for (const Case& c : cases) {
    Task(1, c.kind, c.cost);
    *GetPlayerPurse() = c.purse;
    // Starting from 7s proves that the payment is written in every case, with zeros when the task
    // cannot be completed.
    CounterBlock out{7, 7, 7};
    EXPECT_EQ(CanCompleteTask(1, &out), c.completable) << c.name;
    EXPECT_EQ(out.counter0, c.paid.counter0) << c.name;
    EXPECT_EQ(out.counter1, c.paid.counter1) << c.name;
    EXPECT_EQ(out.counter2, c.paid.counter2) << c.name;
  }
}

TEST_F(PlayerTasks, ACountedTaskIsCompletableOnceItsOwnCountdownHasRunOut) {
  struct Case {
    int32_t kind;
    int8_t first;
    int8_t second;
    bool completable;
  };
  // The countdown that a kind does not use is set to mislead: kind 6 completes with 5 left in the
  // second, kind 12 with 5 left in the first. The first is unsigned, so -1 is 255 and still runs;
  // the second is signed, so -2 has run out. Kinds 21 and 255 never complete.
  const Case cases[] = {
      {6, 0, 5, true},  {7, 1, 0, false}, {8, -1, 5, false}, {9, 0, 1, false},  {12, 5, 0, true},
      {20, 5, -2, true}, {20, 0, 3, false}, {21, 0, 0, false}, {255, 0, 0, false},
  };
  for (const Case& c : cases) {
    Task(2, c.kind, 0, c.first, c.second);
    EXPECT_EQ(CanCompleteTask(2, nullptr), c.completable) << "kind " << c.kind;
  }
}

TEST_F(PlayerTasks, AFirstCountdownAbove127IsStillToRun) {
  // The first countdown is an unsigned byte: 200 events are 200, not -56.
  Task(1, 7, 0, static_cast<int8_t>(200), 0);
  EXPECT_FALSE(CanCompleteTask(1, nullptr));
  // Value 12 is the event that kind 7 counts, so 200 drops to 199. Read as a signed byte that
  // would be -57 and would look finished, hence the cast in the check.
  CountDownEffectSlots(12);
  EXPECT_EQ(static_cast<uint8_t>(Player()->resources.bytesD[1]), 199);
  EXPECT_FALSE(CanCompleteTask(1, nullptr));
}

TEST_F(PlayerTasks, AnEventCountsDownTheSlotsOfItsKind) {
  struct Case {
    int32_t value;
    int32_t left[3];  // slots of kinds 6, 7 and 8, each with 2 left
  };
  // Value 0 counts for kind 6, 12 for kind 7 and 10 for kind 8; 1 and -1 count for none. The slots
  // are set back to 2 before each value, so the cases do not add up.
  const Case cases[] = {{0, {1, 2, 2}}, {12, {2, 1, 2}}, {10, {2, 2, 1}}, {1, {2, 2, 2}}, {-1, {2, 2, 2}}};
  for (const Case& c : cases) {
    for (int32_t slot = 0; slot < kPlayerTaskSlots; ++slot) Task(slot, 6 + slot, 0, 2);
    CountDownEffectSlots(c.value);
    for (int32_t slot = 0; slot < kPlayerTaskSlots; ++slot) {
      EXPECT_EQ(Player()->resources.bytesD[slot], c.left[slot]) << "value " << c.value << " slot " << slot;
    }
  }
  // Counted to 0 the task completes and the count stays at 0.
  Task(0, 6, 0, 1);
  Task(1, 9, 0, 1);  // kind 9 counts deeds, not events
  CountDownEffectSlots(0);
  EXPECT_TRUE(CanCompleteTask(0, nullptr));
  // A second event on a finished slot must not take the unsigned count from 0 round to 255, which
  // would make the task unfinished again.
  CountDownEffectSlots(0);
  EXPECT_EQ(Player()->resources.bytesD[0], 0);
  EXPECT_EQ(Player()->resources.bytesD[1], 1);
}

TEST_F(PlayerTasks, NoSlotOutsideTheThreeAndNoRecordCompletesAnything) {
  for (int32_t slot = 0; slot < kPlayerTaskSlots; ++slot) Task(slot, 6, 0);
  CounterBlock out{7, 7, 7};
  EXPECT_FALSE(CanCompleteTask(3, &out));
  EXPECT_FALSE(CanCompleteTask(-1, &out));
  // The OR is 0 only if all three amounts are 0, so a refused slot number also clears the payment.
  EXPECT_EQ(out.counter0 | out.counter1 | out.counter2, 0);
  EXPECT_TRUE(CanCompleteTask(0, nullptr));
  // Slot 0 was completable just before, so the refusal comes from the released record alone.
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  EXPECT_FALSE(CanCompleteTask(0, &out));
}

// ---------------------------------------------------------------- the task kinds

// The prices read parameter row 133 (the price unit, 50) and the player's
// month countdown; the income is the turn record's.
class TaskPrices : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    // The row is in thousandths, so 50000 is a price unit of 50. Start comes before the world is
    // filled, and the turn record last.
    Start({{kParamTaskCostUnit, 50000}});
    realm_world::SetVirtueBands();
    realm_world::RuleFrom(kSide, kRuler, 4);
    realm_world::JoinAs(kPlayer, kSide, 5, kPlayerLand, kRuler);
    SetPlayerOfficer(kPlayer);
    ASSERT_TRUE(AllocTurnRecord());
    for (int32_t kind = 0; kind < kWorkRecord24Count; ++kind) {
      // Every kind gets the base 300, which keeps the expected costs below easy to follow: a
      // factor of 50 gives 15000 before the income divides it.
      GetWorkRecord24(GetWorkRecord24Table(), kind)->values[kTaskPointsFactorValue] = 300;
    }
  }
  void TearDown() override {
    // The turn record belongs to this fixture, so it goes before the base class takes down the
    // rest.
    ReleaseTurnRecord();
    RealmParamWorld::TearDown();
  }
  static void Countdown(int32_t months) { SetResourceCount(GetRealmPlayerRecord(), months); }
  static void Income(CounterBlock income) { GetTurnRecord()->income = income; }
  // The draw modulo n the next generator step gives from `seed`.
  static int32_t DrawFrom(uint32_t seed, uint32_t n) {
    // The seed is set again after the draw, so the call under test starts from the same state and
    // draws the same number.
    SetRandomSeed(seed);
    const auto draw = static_cast<int32_t>(RandomInt(n));
    SetRandomSeed(seed);
    return draw;
  }
};

TEST_F(TaskPrices, APaidKindsFactorRoundsItsShareOfTheIncomeUpToTheUnit) {
  // The ruler's virtue 150 lies in band 2: p = 100.
  realm_world::OfficerAt(kRuler)->live.score = 150;
  struct Case {
    const char* name;
    int32_t kind;
    int32_t countdown;
    CounterBlock income;
    int32_t share;  // (100 + d) x income x countdown, before the divisor
    int32_t divisor;
  };
  const Case cases[] = {
      {"kind 0 over amount 1", 0, 10, {0, 40, 0}, 40 * 10, 200},
      {"kind 1 over amount 2", 1, 3, {0, 0, 70}, 70 * 3, 200},
      {"kind 2 over amount 0", 2, 7, {90, 0, 0}, 90 * 7, 200},
      {"kind 3 halves the divisor", 3, 10, {0, 40, 0}, 40 * 10, 100},
      {"kind 5 over amount 0", 5, 2, {33, 0, 0}, 33 * 2, 100},
  };
  for (const Case& c : cases) {
    Countdown(c.countdown);
    Income(c.income);
    const int32_t d = DrawFrom(77, 20);
    // Works out the factor by hand. For kind 1, 70 x 3 = 210, and with d from 0 to 19 the share
    // (100 + d) x 210 / 200 lies between 105 and 124, which rounds up to 150. A share of 0 would
    // round to 0, so it is raised to one unit.
    const int32_t v = (100 + d) * c.share / c.divisor;
    const int32_t expected = v == 0 ? 50 : (v + 49) / 50 * 50;
    EXPECT_EQ(GetTaskFactor(c.kind), expected) << c.name << " d " << d;
    // The seed must equal exactly one generator step from 77, in wrapping unsigned arithmetic. A
    // second draw inside GetTaskFactor would shift all later random results.
    EXPECT_EQ(GetRandomSeed(), (77u * 1103515245u + 12345u)) << c.name << ": one draw";
  }
}

TEST_F(TaskPrices, TheRulersBandSetsTheBaseOfTheShare) {
  Countdown(100);
  Income({0, 1000, 0});
  struct Case {
    int32_t score;  // band 0..4
    int32_t p;
  };
  // One score from each band: the base starts at 80 for a negative score and grows by 10 per band
  // up to 120.
  for (const Case c : {Case{-5, 80}, Case{50, 90}, Case{150, 100}, Case{250, 110}, Case{350, 120}}) {
    realm_world::OfficerAt(kRuler)->live.score = static_cast<int16_t>(c.score);
    const int32_t d = DrawFrom(5, 20);
    // (p + d) x 1000 x 100 / 200 is a multiple of 50 already.
    EXPECT_EQ(GetTaskFactor(0), (c.p + d) * 500) << c.score;
  }
}

TEST_F(TaskPrices, AShareOfNothingIsOneUnit) {
  struct Case {
    const char* name;
    int32_t countdown;
    CounterBlock income;
  };
  // Either factor being 0 empties the share. A negative income ends at 50 as well, so the price
  // never turns negative.
  const Case cases[] = {
      {"no months left", 0, {0, 500, 0}},
      {"no income", 10, {0, 0, 0}},
      {"a negative income", 10, {0, -400, 0}},
  };
  for (const Case& c : cases) {
    Countdown(c.countdown);
    Income(c.income);
    EXPECT_EQ(GetTaskFactor(0), 50) << c.name;
  }
}

TEST_F(TaskPrices, KindEightCountsTheMonthsBeforeTheCampaign) {
  GetRealmCalendarBlock()->monthCount = 10;
  InfluenceRecord* side = realm_world::InfluenceAt(kSide);
  // The draw is 0 to 2, so g is 1 to 3. The fallback factor is also 1, so with g = 1 the cases
  // below could not tell the two results apart.
  const int32_t g = DrawFrom(1, 3) + 1;
  ASSERT_NE(g, 1) << "the seed must tell g from 1";
  struct Case {
    int32_t campaignMonth;
    int32_t factor;
  };
  // The calendar stands at month 10. A campaign g + 1 months away gives g; one only g months away,
  // or a month of 0, gives 1.
  for (const Case c : {Case{11 + g, g}, Case{10 + g, 1}, Case{0, 1}}) {
    side->state.counts[0] = static_cast<uint16_t>(c.campaignMonth);
    SetRandomSeed(1);
    EXPECT_EQ(GetTaskFactor(8), c.factor) << c.campaignMonth;
  }
  realm_world::OfficerAt(kPlayer)->live.influence = -1;
  EXPECT_EQ(GetTaskFactor(8), 0) << "without an influence";
}

TEST_F(TaskPrices, TheOtherKindsFactorIsOneAndOutOfRangeNothing) {
  // These kinds must leave the generator alone, otherwise asking for their price would change
  // later draws.
  const uint32_t seed = GetRandomSeed();
  for (const int32_t kind : {6, 7, 9, 12, 20}) EXPECT_EQ(GetTaskFactor(kind), 1) << kind;
  EXPECT_EQ(GetRandomSeed(), seed) << "no draw";
  EXPECT_EQ(GetTaskFactor(21), 0);
  EXPECT_EQ(GetTaskFactor(-1), 0);
}

TEST_F(TaskPrices, ATaskCostIsTheBaseTimesTheFactorPaidKindsOverTheMonthsIncome) {
  // With no months left a paid kind's factor is one unit, 50.
  Countdown(0);
  struct Case {
    const char* name;
    int32_t kind;
    CounterBlock income;
    int32_t cost;
  };
  // The cost is base x factor / income, and the paid kinds divide by the same amount they are paid
  // from. Kind 4 gives 300 x 50 / 7 = 2142, rounded down. An income of 0 or less divides by 1.
  // Kinds 6 and 20 have factor 1 and skip the division, leaving 300.
  const Case cases[] = {
      {"kind 3 over an amount 1 income of 0 divides by 1", 3, {50, 0, 50}, 15000},
      {"kind 0 over amount 1", 0, {1, 3, 1}, 5000},
      {"kind 1 over amount 2", 1, {1, 1, 6}, 2500},
      {"kind 4 rounds down", 4, {1, 1, 7}, 2142},
      {"kind 2 over a negative amount 0 divides by 1", 2, {-5, 2, 2}, 15000},
      {"kind 5 over amount 0", 5, {5, 1, 1}, 3000},
      {"kind 6 ignores the income", 6, {5, 5, 5}, 300},
      {"kind 20", 20, {5, 5, 5}, 300},
      {"kind 21", 21, {5, 5, 5}, 0},
      {"kind -1", -1, {5, 5, 5}, 0},
  };
  for (const Case& c : cases) {
    Income(c.income);
    EXPECT_EQ(GetTaskCost(c.kind), c.cost) << c.name;
  }
  ReleaseTurnRecord();
  EXPECT_EQ(GetTaskCost(0), 15000) << "without the turn record the income counts as 1";
  // Puts a turn record back, so TearDown finds the state that SetUp left.
  ASSERT_TRUE(AllocTurnRecord());
}

TEST_F(TaskPrices, AProductBeyondThirtyTwoBitsDoesNotWrap) {
  GetWorkRecord24(GetWorkRecord24Table(), 0)->values[kTaskPointsFactorValue] = 65535;
  Countdown(999);
  Income({0, 999999, 0});
  realm_world::OfficerAt(kRuler)->live.score = 350;
  // The factor is near 1.2e8; its product with the base passes 2^31 and the
  // income divides it back below: 65535 x f / 999999 without wrapping.
  const int32_t f = [] {
    // GetTaskCost draws for its own factor. Saving the seed and putting it back makes it use the
    // same f as the expected value.
    const uint32_t seed = GetRandomSeed();
    const int32_t factor = GetTaskFactor(0);
    SetRandomSeed(seed);
    return factor;
  }();
  // Makes sure the case really needs 64 bits; with a smaller factor the test would pass even if
  // the product were computed in 32.
  EXPECT_GT(int64_t{f} * 65535, int64_t{std::numeric_limits<int32_t>::max()});
  EXPECT_EQ(GetTaskCost(0), static_cast<int32_t>(int64_t{f} * 65535 / 999999));
  GetWorkRecord24(GetWorkRecord24Table(), 0)->values[kTaskPointsFactorValue] = 300;
}

TEST_F(PlayerTasks, TheSimpleKindsAreAlwaysOfferedAndKindsOutOfRangeNever) {
  // No category is open here, so these twelve kinds do not depend on the command categories.
  for (int32_t kind = 0; kind <= 11; ++kind) EXPECT_TRUE(IsTaskKindAvailable(kind)) << kind;
  EXPECT_FALSE(IsTaskKindAvailable(21));
  EXPECT_FALSE(IsTaskKindAvailable(-1));
  EXPECT_FALSE(IsTaskKindAvailable(255));
}

TEST_F(PlayerTasks, TheOfficerKindsAreOfferedUpToTheirOfficerCount) {
  OpenCategories() = {28};
  // The ruler and the player are two; officers from 100 on fill up.
  struct Case {
    int32_t officers;
    bool kind13;
    bool kind19;
  };
  int32_t next = 100;
  int32_t count = 2;
  // The limits lie between neighbouring cases: kinds 13 and 14 are offered at 55 officers but not
  // at 56, kind 19 at 57 but not at 58. Officers are only added, so the cases must stay in rising
  // order.
  for (const Case c : {Case{55, true, true}, Case{56, false, true}, Case{57, false, true}, Case{58, false, false}}) {
    while (count < c.officers) {
      realm_world::JoinAs(next++, kSide, 6, 4, kRuler);
      ++count;
    }
    EXPECT_EQ(IsTaskKindAvailable(13), c.kind13) << c.officers;
    EXPECT_EQ(IsTaskKindAvailable(14), c.kind13) << c.officers;
    EXPECT_EQ(IsTaskKindAvailable(19), c.kind19) << c.officers;
  }
  OpenCategories().clear();
  EXPECT_FALSE(IsTaskKindAvailable(19)) << "category 28 closed";
}

TEST_F(PlayerTasks, TheLandKindsReadTheOrderOfTheLands) {
  EXPECT_FALSE(IsTaskKindAvailable(12));
  GetLandRecord(4)->adjustment = -10;
  EXPECT_FALSE(IsTaskKindAvailable(12)) << "-10 is not below -10";
  GetLandRecord(9)->adjustment = -20;
  EXPECT_FALSE(IsTaskKindAvailable(12)) << "another influence's land";
  GetLandRecord(4)->adjustment = -11;
  EXPECT_TRUE(IsTaskKindAvailable(12));

  // A player of no influence holds no land: the lands nobody holds are not his.
  GetLandRecord(4)->adjustment = 0;
  // Land 0 has no holder and the player now has no influence. The two missing values must not
  // count as a match, or land 0 would pass as his.
  GetLandRecord(0)->adjustment = -20;
  GetRealmOfficer(kPlayer)->live.influence = -1;
  EXPECT_FALSE(IsTaskKindAvailable(12)) << "a land without holder";
  realm_world::JoinAs(kPlayer, kSide, 5, kPlayerLand, kRuler);
  GetLandRecord(0)->adjustment = 0;

  OpenCategories() = {30};
  GetLandRecord(9)->adjustment = 10;
  GetLandRecord(10)->adjustment = 10;
  GetLandRecord(11)->adjustment = 9;
  // Lands 9 and 10 already qualify with 10. Were his own land counted, it would be the third and
  // kind 15 would be offered too early.
  GetLandRecord(4)->adjustment = 20;  // the player's own land does not count
  EXPECT_FALSE(IsTaskKindAvailable(15)) << "two lands above 9";
  GetLandRecord(11)->adjustment = 10;
  EXPECT_TRUE(IsTaskKindAvailable(15));
  OpenCategories().clear();
  EXPECT_FALSE(IsTaskKindAvailable(15)) << "category 30 closed";
}

TEST_F(PlayerTasks, TheRelationKindsCountOtherUsedInfluencesPastTheirBound) {
  InfluenceRecord* own = realm_world::InfluenceAt(kSide);
  auto second = [own](int32_t other, int32_t value) {
    // The value is signed but kept in an unsigned byte, so -50 is stored as 206 and has to be read
    // back as signed.
    GetInfluenceRelation(own, other)->byte2 = static_cast<uint8_t>(static_cast<int8_t>(value));
  };
  OpenCategories() = {22, 23, 24, 29};
  // Relation byte 0 towards all three others (the unused influences do not
  // count); a relation towards one of them leaves two.
  EXPECT_TRUE(IsTaskKindAvailable(16));
  GetInfluenceRelation(own, 3)->relation = 5;
  EXPECT_FALSE(IsTaskKindAvailable(16));

  struct Case {
    int32_t kind;
    int32_t passing;
    int32_t failing;
  };
  // Each kind needs all three other influences at its bound: 50 for kind 17, 0 for 18, -50 for 20.
  // Taking influence 4 one below leaves two and closes the kind.
  for (const Case c : {Case{17, 50, 49}, Case{18, 0, -1}, Case{20, -50, -51}}) {
    for (const int32_t other : kOthers) second(other, c.passing);
    second(kSide, c.failing);  // its own entry does not count
    EXPECT_TRUE(IsTaskKindAvailable(c.kind)) << c.kind;
    second(4, c.failing);
    EXPECT_FALSE(IsTaskKindAvailable(c.kind)) << c.kind;
  }
  OpenCategories() = {22, 24, 29};
  // 60 is above the bound of kind 17 towards all three, so only the closed category can turn it
  // down.
  for (const int32_t other : kOthers) second(other, 60);
  EXPECT_FALSE(IsTaskKindAvailable(17)) << "category 23 closed";

  // Without an influence no relation counts, whatever the tables hold.
  OpenCategories() = {22, 23, 24, 29};
  // The relation bytes still hold 60 and all four categories are open again, so kind 17 can fail
  // only because of the player's own standing.
  realm_world::OfficerAt(kPlayer)->live.influence = -1;
  realm_world::OfficerAt(kPlayer)->live.officerClass = 9;
  for (const int32_t kind : {16, 17, 18, 20}) EXPECT_FALSE(IsTaskKindAvailable(kind)) << kind;
}

// ------------------------------------------------------------- the request scenes

class RequestScenes : public PlayerTasks {
 protected:
  // Slot 3 of land 6 (land-slot number 51) holds request `kind` of `officer`.
  static TakenRequest Request(int32_t kind, int32_t officer = -1) {
    // A land has eight slots, so slot 3 of land 6 is number 6 x 8 + 3 = 51. Freeing it first
    // removes what an earlier request left; an officer of -1 is stored as 65535.
    RealmCalendarSlot* slot = GetLandRequestSlot(6, 3);
    FreeLandSlot(slot);
    slot->words[0] = static_cast<uint16_t>(officer);
    slot->bytes[3] = static_cast<uint8_t>(kind);
    return TakenRequest{51, false};
  }
  static void PlayerPosition(int8_t position) { realm_world::OfficerAt(kPlayer)->live.officerClass = position; }
};

TEST_F(RequestScenes, EachSceneKindWantsItsPlayerPosition) {
  struct Case {
    int32_t kind;
    int8_t position;
    int32_t scene;  // -1 none
  };
  // Kinds 11 and 24 share scene 9 and want position 7, as does kind 37 for scene 8. Kind 41 plays
  // scene 7 at 7 or 9 but not at 5, and kind 16 plays scene 11 at 5 and at 9. Kinds 0 and 63 have
  // no scene.
  const Case cases[] = {
      {11, 7, 9}, {24, 7, 9}, {11, 5, -1}, {37, 7, 8}, {37, 9, -1}, {41, 9, 7},
      {41, 7, 7}, {41, 5, -1}, {16, 5, 11}, {16, 9, 11}, {0, 7, -1}, {63, 7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " position " << int32_t{c.position});
    // Forgets the scenes already shown. Without it kind 24 would get nothing, because kind 11 has
    // just used up scene 9.
    InitForceSlots(GetForceSlotTable());
    StoredScenes().clear();
    PlayerPosition(c.position);
    TakenRequest request = Request(c.kind);
    const int32_t result = PrepareRequestScene(&request);
    if (c.scene < 0) {
      EXPECT_EQ(result, kRequestSceneNone);
      EXPECT_FALSE(request.sceneStarted);
      EXPECT_TRUE(StoredScenes().empty());
      continue;
    }
    EXPECT_EQ(result, kRequestScenePrepared);
    EXPECT_TRUE(request.sceneStarted);
    ASSERT_EQ(StoredScenes().size(), 1u);
    EXPECT_EQ(StoredScenes()[0].scene, c.scene);
    EXPECT_TRUE(IsUnlockRecordSet(c.scene));
  }
}

TEST_F(RequestScenes, AShownSceneIsNotOfferedAgain) {
  realm_world::Serve(77, kSide);
  TakenRequest first = Request(16, 77);
  EXPECT_EQ(PrepareRequestScene(&first), kRequestScenePrepared);
  EXPECT_EQ(ResolvedOfficer(), 77) << "scene 11 plays with the request's officer";
  ASSERT_EQ(StoredScenes().size(), 1u);
  EXPECT_EQ(StoredScenes()[0].officer, 77);

  // This is a new request with its own flag still unset, so the refusal comes from the mark kept
  // for scene 11. The first request is refused below by its own flag as well.
  TakenRequest second = Request(16, 77);
  EXPECT_EQ(PrepareRequestScene(&second), kRequestSceneNone);
  EXPECT_EQ(StoredScenes().size(), 1u);
  // Nor is a request whose scene was started prepared twice.
  EXPECT_EQ(PrepareRequestScene(&first), kRequestSceneNone);
}

TEST_F(RequestScenes, Scene10TakesTheFriendliestCandidateOfThePlayersInfluence) {
  auto join = [](int32_t officer, uint8_t rank) {
    realm_world::JoinAs(officer, kSide, 6, 4, kRuler);
    realm_world::OfficerAt(officer)->live.rank = rank;
  };
  join(3, 2);
  join(8, 7);
  join(100, 10);  // not a candidate
  // The player's rank of 10, like that of officer 100, beats both candidates, so picking 8 shows
  // that the highest rank counts among candidates only.
  realm_world::OfficerAt(kPlayer)->live.rank = 10;
  TakenRequest request = Request(6);
  EXPECT_EQ(PrepareRequestScene(&request), kRequestScenePrepared);
  EXPECT_EQ(ResolvedOfficer(), 8);
  ASSERT_EQ(StoredScenes().size(), 1u);
  EXPECT_EQ(StoredScenes()[0].scene, 10);

  // Clears the mark of scene 10, so that the second refusal is due to position 9 and not to the
  // scene having been shown.
  InitForceSlots(GetForceSlotTable());
  PlayerPosition(9);
  request = Request(6);
  EXPECT_EQ(PrepareRequestScene(&request), kRequestSceneNone) << "the player has no influence post";
}

TEST_F(RequestScenes, Scene10NeedsACandidateInPlay) {
  realm_world::JoinAs(3, kSide, 6, 4, kRuler);
  realm_world::OfficerAt(3)->live.state = 2;  // out of play
  realm_world::JoinAs(12, kOthers[0], 6, 9, 50);  // another influence
  TakenRequest request = Request(6);
  EXPECT_EQ(PrepareRequestScene(&request), kRequestSceneNone);
  // A failed search must not mark the scene, or it would be lost for a later request that does
  // have a candidate.
  EXPECT_FALSE(IsUnlockRecordSet(10));
}

TEST_F(RequestScenes, NoSceneForABadOrEmptyRequest) {
  EXPECT_EQ(PrepareRequestScene(nullptr), kRequestSceneNone);
  PlayerPosition(7);
  // Position 7 and kind 11 would start scene 9 from slot 51, so the refusals below come from the
  // number or the flag, not from the player's position.
  Request(11);
  for (const int32_t number : {-1, 192, 52}) {  // 52: a free slot
    TakenRequest request{number, false};
    EXPECT_EQ(PrepareRequestScene(&request), kRequestSceneNone) << number;
  }
  TakenRequest started{51, true};
  EXPECT_EQ(PrepareRequestScene(&started), kRequestSceneNone);
  EXPECT_TRUE(StoredScenes().empty());
}

// ------------------------------------------------- taking an officer off a post

TEST_F(PlayerTasks, AnOfficerTakenOffHisPostBecomesAMemberOrRankAndFile) {
  OfficerValueEntry list[kOfficerValueEntries];
  for (OfficerValueEntry& entry : list) entry = {-1, -1};
  // An entry pairs an officer with a value. Only the value 6 makes him rank and file: 41 ends at
  // position 6, while 42 with 3 ends at 5, like an officer who is not listed.
  list[10] = {41, 6};
  list[11] = {42, 3};
  InfluenceRecord* side = realm_world::InfluenceAt(kSide);

  realm_world::JoinAs(41, kSide, 2, 4, kRuler);
  // The influence names the holder of the post too, so position and field are set together here,
  // and both must change when he is taken off.
  side->second = 41;
  EXPECT_TRUE(UnassignOfficerPost(41, list));
  EXPECT_EQ(GetOfficerPosition(41), 6) << "its value in the list is 6";
  EXPECT_EQ(side->second, -1);

  realm_world::JoinAs(42, kSide, 3, 4, kRuler);
  side->third = 42;
  EXPECT_TRUE(UnassignOfficerPost(42, list));
  EXPECT_EQ(GetOfficerPosition(42), 5);
  EXPECT_EQ(side->third, -1);

  // A lord hands his followers and land to his leader and joins the player.
  realm_world::JoinAs(43, kSide, 4, 12, kRuler);
  GetLandRecord(12)->rulingOfficer = 43;
  // Officer 44 follows 43, not the ruler. Once 43 loses his post, 44 and land 12 must both pass to
  // ruler 30, or they would still point at a lord who no longer is one.
  realm_world::JoinAs(44, kSide, 6, 12, 43);
  EXPECT_TRUE(UnassignOfficerPost(43, list));
  EXPECT_EQ(GetOfficerPosition(43), 5);
  EXPECT_EQ(GetOfficerLand(43), kPlayerLand);
  EXPECT_EQ(GetOfficerLinkedOfficer(44), kRuler);
  EXPECT_EQ(GetLandHolder(12), kRuler);
}

TEST_F(PlayerTasks, RulersFreeOfficersAndBadIdsKeepTheirPlaces) {
  OfficerValueEntry list[kOfficerValueEntries];
  // The value 6 stands beside officer -1 in every entry, so a bad id that got as far as the lookup
  // would find a match.
  for (OfficerValueEntry& entry : list) entry = {-1, 6};
  InfluenceRecord* side = realm_world::InfluenceAt(kSide);
  side->second = 45;
  realm_world::JoinAs(45, kSide, 7, 4, -1);
  realm_world::JoinAs(46, kSide, 9, 4, -1);
  struct Case {
    int32_t officer;
    int32_t position;
  };
  for (const Case c : {Case{kRuler, 1}, Case{45, 7}, Case{46, 9}}) {
    // A refusal must change nothing: the position stays, and the influence keeps 45 in its second
    // field even though his position is 7.
    EXPECT_FALSE(UnassignOfficerPost(c.officer, list)) << c.officer;
    EXPECT_EQ(GetOfficerPosition(c.officer), c.position) << c.officer;
  }
  EXPECT_EQ(side->second, 45);
  EXPECT_FALSE(UnassignOfficerPost(-1, list));
  EXPECT_FALSE(UnassignOfficerPost(2103, list));
  EXPECT_FALSE(UnassignOfficerPost(47, list)) << "no person";

  EXPECT_EQ(LookupOfficerValue(12, nullptr), -1);
  // The match sits far back in the list behind entries for -1, so the search has to pass over all
  // of those. An officer who is not listed gives -1.
  list[59] = {12, 4};
  EXPECT_EQ(LookupOfficerValue(12, list), 4);
  EXPECT_EQ(LookupOfficerValue(13, list), -1);
  realm_world::JoinAs(48, kSide, 2, 4, kRuler);
  EXPECT_TRUE(UnassignOfficerPost(48, nullptr));
  EXPECT_EQ(GetOfficerPosition(48), 5) << "without a list the officer becomes a member";
}

}  // namespace player_tasks_test
