// The computer's stratagem choice: the slot tests, each set-up army's
// decision and the side's own request.

#include "game/battle/stratagem/stratagem_choice.h"

#include <gtest/gtest.h>

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stratagem_fixture.h"

namespace stratagem_choice_test {

// The tests set the clock to seconds such as 3, 13 and 33 because army 3 takes its decisions then.
// A different army number needs those times checked again.
constexpr int32_t kArmy = 3;
constexpr int32_t kId = 20;
constexpr int32_t kOtherId = 21;
// Bit 15 stands in the rows for a condition that holds in the battle these tests set up, and bit 7
// for one that does not, so the mask alone switches a stratagem's trigger on or off.
constexpr uint32_t kAlways = 1u << 15;
constexpr uint32_t kNever = 1u << 7;

// Mirrors the game's shared generator so that a test can foretell its draws. The product wraps at
// 32 bits and the upper 16 bits are the draw: seed 1 becomes 1103527590, which gives 16838.
// Comparing the advanced seed with GetRandomSeed() then proves how many draws were made.
uint32_t Step(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return *seed >> 16;
}

// The service stubs are lambdas without captures and cannot reach the fixture's members, so the
// values they return live at namespace scope. SetUp clears them because they outlast a single
// test.
int32_t g_parameters[100];
int32_t g_rowLevel = -1;

// Fixture with two ready rows, an empty stratagem board and stubbed services. The helpers and
// data_ are public because the lambdas in the case tables work through a StratagemChoiceTest
// pointer, and a derived test class may not use protected members through a pointer to its base.
class StratagemChoiceTest : public StratagemFixture {
 public:
  // The cases of a table arrange the battle through these.
  using StratagemFixture::data_;

 protected:
  void SetUp() override {
    StratagemFixture::SetUp();
    for (int32_t& p : g_parameters) p = 0;
    g_rowLevel = -1;
    // Entries outside 0 to 99 return false and leave the output untouched. An entry that a test
    // does not set reads as 0, so by default there is no interval, no cool-down and no spread
    // draw.
    ai_->tuningParameter = [](int32_t entry, int32_t* out) {
      if (entry < 0 || entry >= 100) return false;
      *out = g_parameters[entry];
      return true;
    };
    strat_->hasStratagemTarget = [](int32_t, int32_t, const hxgl::S_VECTOR4*) { return true; };
    strat_->parameterRowLevel = [](int32_t, int32_t) { return g_rowLevel; };
    // Rarity 30000 keeps chance out of the tests: a slot is refused when its draw modulo the
    // rarity is 0, and the first draw of seed 1, 16838, leaves 16838.
    RowOf(kId, 10, kAlways, 30000);
    RowOf(kOtherId, 10, kAlways, 30000);
    // The board has to exist before the instance set is built in it. A fatal failure here makes
    // the test framework skip the test body, so no test runs on a null board.
    ASSERT_NE(AllocStratagemBoard(), nullptr);
    ConstructStratagemInstanceSet(GetStratagemBoard());
  }
  void TearDown() override {
    ReleaseStratagemBoard();
    StratagemFixture::TearDown();
  }
  // Row `id`: its cost, condition mask and rarity.
  static void RowOf(int32_t id, int16_t cost, uint32_t mask, int16_t rarity) {
    Row(id, 2, cost);
    // The row's cells are 16 bits wide, so the mask is split over columns 72 and 74. Bit 15
    // becomes -32768 in the low cell and 0 in the high one; bit 23 becomes 0 and 128.
    Row(id, 72, static_cast<int16_t>(mask & 0xFFFF));
    Row(id, 74, static_cast<int16_t>(mask >> 16));
    Row(id, 68, rarity);
  }

 public:
  // Army `army` of side 0 on the field with `points` of at most 100 and
  // stratagem `id` in slot `slot`, ready.
  void Officer(int32_t army, int32_t slot, int32_t id, int32_t points, int32_t side = 0) {
    // The army is fielded only if it is not yet on that side and on the field, so filling a second
    // slot does not place it anew. The x position depends on the army number: army 3 stands at
    // 1003.
    if (data_->armies[army].side != side || (data_->armies[army].flagsB & 0x1u) == 0) {
      FieldArmy(army, side, 1000.0f + army, 2000.0f);
    }
    SideSetupEntry& entry = data_->sideSetup[army];
    entry.itemSlots[slot] = static_cast<int16_t>(id);
    // Frame 0 is ready at any time, a frame later than now is not ready yet, and -1 marks a spent
    // single-use slot.
    entry.itemStates[slot].readyFrame = 0;
    // The points belong to the army and not to the slot, so the last call for an army decides
    // them. A test that wants another pool or maximum must write it after this call.
    entry.costPool = points;
    entry.poolMax = 100;
  }
  // The army, its side, its entry, the rows, the simulation block and the
  // board as SetUp left them.
  void ResetCase() {
    // Only what is listed here is restored. The side's stratagemSet, the army's side and the
    // isStratagemBlocked stub keep their changes, so a case table that alters them has to put them
    // back itself.
    data_->armies[kArmy].flags = 0;
    data_->sides[0].nextCastTick = 0;
    SideSetupEntry& entry = data_->sideSetup[kArmy];
    entry.strength = entry.strengthMax = entry.busy = 0;
    // Empties the second slot; otherwise a stratagem placed there by one case could be cast in the
    // next. Slot 0 needs no such step because each case fills it through Officer.
    entry.itemSlots[1] = -1;
    RowOf(kId, 10, kAlways, 30000);
    RowOf(kOtherId, 10, kAlways, 30000);
    InitSimBlock();
    ConstructStratagemInstanceSet(GetStratagemBoard());
    strat_->hasStratagemTarget = [](int32_t, int32_t, const hxgl::S_VECTOR4*) { return true; };
  }
  static SideRequestRecord* Requests(int32_t side) { return &GetBattleSimBlock()->sideRequests[side]; }
  int32_t RecordsOf(int32_t army) {
    int32_t n = 0;
    // Counts by caster alone, whatever the record's state, so records filled in for another army
    // do not count.
    for (const ActiveStratagem& record : GetStratagemBoard()->records) n += record.caster == army ? 1 : 0;
    return n;
  }

  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
  ScopedServices<&GetStratagemServices, &InstallStratagemServices> strat_;
};

// ------------------------------------------------------------ slot tests

TEST_F(StratagemChoiceTest, FindUsableSlotTakesTheFirstSlotPassingEveryTest) {
  RowOf(30, 5, 1u << 23, 0);  // against a base
  RowOf(31, 5, 1u << 24, 0);  // against defenders
  // This row carries both condition bits, so its cost of 50 against 20 points is the only thing
  // that can refuse it.
  RowOf(32, 50, (1u << 23) | (1u << 24), 0);
  Officer(kArmy, 0, 115, 20);  // no row
  Officer(kArmy, 1, 32, 20);   // too dear
  Officer(kArmy, 2, 31, 20);
  Officer(kArmy, 3, 30, 20);
  Officer(kArmy, 4, 30, 20);
  // Slots 3 and 4 hold the same stratagem, and the lower one wins. Slot 2 is passed over because
  // its row has bit 24 only; with true as the second argument bit 24 is the one wanted, and slot 2
  // is the answer.
  EXPECT_EQ(FindUsableStratagemSlot(kArmy, false), 3);
  EXPECT_EQ(FindUsableStratagemSlot(kArmy, true), 2);

  SideSetupEntry& entry = data_->sideSetup[kArmy];
  entry.itemStates[3].readyFrame = -1;  // a used single-use slot
  EXPECT_EQ(FindUsableStratagemSlot(kArmy, false), 4);
  entry.itemStates[4].readyFrame = 600;  // not ready yet
  EXPECT_EQ(FindUsableStratagemSlot(kArmy, false), kNoUsableStratagemSlot);
  // Ready frame 600 at time 600 counts as ready: the comparison includes the frame itself.
  SetNow(600);
  EXPECT_EQ(FindUsableStratagemSlot(kArmy, false), 4);
  // The set keeps one bit per stratagem in 32-bit words, so stratagem 30 is bit 30 of word 0.
  data_->sides[0].stratagemSet[30 / 32] |= 1u << (30 % 32);  // the side took it out of use
  EXPECT_EQ(FindUsableStratagemSlot(kArmy, false), kNoUsableStratagemSlot);

  data_->armies[kArmy].side = 2;  // no side: nothing is usable
  EXPECT_EQ(FindUsableStratagemSlot(kArmy, true), kNoUsableStratagemSlot);
  EXPECT_EQ(FindUsableStratagemSlot(42, true), kNoUsableStratagemSlot);
  EXPECT_EQ(FindUsableStratagemSlot(-1, true), kNoUsableStratagemSlot);
}

TEST_F(StratagemChoiceTest, PlaceTestAsksTheSceneOnlyWhenAsked) {
  Officer(kArmy, 0, kId, 20);
  strat_->hasStratagemTarget = [](int32_t, int32_t, const hxgl::S_VECTOR4*) { return false; };
  // The scene refuses every place here. The slot still passes while the last argument is false,
  // which shows that the scene is left out of that answer, and fails once it is true.
  EXPECT_TRUE(CanUseStratagemSlot(0, kArmy, false));
  EXPECT_FALSE(CanUseStratagemSlot(0, kArmy, true));
  EXPECT_FALSE(CanUseStratagemSlot(6, kArmy, false));
  EXPECT_FALSE(CanUseStratagemSlot(0, 42, false));
}

TEST_F(StratagemChoiceTest, EntrySlotCastNeedsEveryTestAndATargetNow) {
  // A lambda without captures can use these locals only because they are static. Their values are
  // assigned apart from the declaration, since a static initialiser would run once and a repeated
  // test would start with old values.
  static int32_t asked[2];
  asked[0] = asked[1] = -1;
  static bool found;
  found = true;
  Officer(kArmy, 2, kId, 20);
  strat_->hasStratagemTarget = [](int32_t slot, int32_t army, const hxgl::S_VECTOR4* point) {
    asked[0] = slot;
    asked[1] = army;
    // A target is reported only if no point was passed, so a true result also proves that the
    // search was asked without one.
    return found && point == nullptr;
  };
  EXPECT_TRUE(CanCastFromEntrySlot(kArmy, 2));
  EXPECT_EQ(asked[0], 2);
  EXPECT_EQ(asked[1], kArmy);
  found = false;
  EXPECT_FALSE(CanCastFromEntrySlot(kArmy, 2));
  found = true;
  data_->sideSetup[kArmy].itemStates[2].readyFrame = -1;  // spent: the search is not asked
  // Resetting the note to -1 makes the next check meaningful: it stays -1 only if the spent slot
  // is refused before the target search.
  asked[0] = -1;
  EXPECT_FALSE(CanCastFromEntrySlot(kArmy, 2));
  EXPECT_EQ(asked[0], -1);
  EXPECT_FALSE(CanCastFromEntrySlot(kArmy, 3));  // an empty slot
  EXPECT_FALSE(CanCastFromEntrySlot(42, 2));
}

TEST_F(StratagemChoiceTest, SpentPointsStayWithinZeroAndTheMaximum) {
  struct Case {
    int16_t cost;
    int32_t points;
    int32_t most;
    int32_t left;
  } cases[] = {{10, 50, 100, 40}, {10, 4, 100, 0}, {-30, 90, 100, 100}, {10, 150, 100, 100}, {0, 5, -3, -3}};
  // The cost is subtracted, then the result is held within the bounds: 4 - 10 gives 0, 90 + 30
  // gives 100 and 150 - 10 gives 100. With a maximum of -3 the result is -3, so the maximum wins
  // over zero.
  for (const Case& c : cases) {
    Row(kId, 2, c.cost);
    Officer(kArmy, 0, kId, c.points);
    // Set after Officer, which writes a maximum of 100.
    data_->sideSetup[kArmy].poolMax = c.most;
    SpendStratagemPoints(kArmy, 0);
    EXPECT_EQ(data_->sideSetup[kArmy].costPool, c.left) << c.cost << " " << c.points;
  }
  data_->sideSetup[kArmy].itemSlots[1] = -1;
  SpendStratagemPoints(kArmy, 1);  // an empty slot costs nothing
  SpendStratagemPoints(kArmy, 9);
  // The -3 is left from the last case; neither the empty slot nor slot 9 has changed it.
  EXPECT_EQ(data_->sideSetup[kArmy].costPool, -3);
}

// ------------------------------------------------------ the army's decision

TEST_F(StratagemChoiceTest, ArmyDecidesInItsPhaseAndGrowsPointsEveryOtherTime) {
  Officer(kArmy, 0, kId, 0);  // no points: never casts
  struct Case {
    uint32_t seconds;
    int32_t points;
  } cases[] = {{3, 0}, {4, 0}, {13, 1}, {14, 1}, {23, 1}, {33, 2}};
  for (const Case& c : cases) {
    // The clock counts 60 ticks to the second. Army 3 decides at seconds 3, 13, 23 and 33 but
    // gains a point only at 13 and 33; seconds 4 and 14 are outside its phase.
    SetNow(c.seconds * 60);
    ChooseArmyStratagem(kArmy);
    EXPECT_EQ(data_->sideSetup[kArmy].costPool, c.points) << c.seconds;
  }
  data_->armies[kArmy].flagsB |= 0x100u;  // a player's army decides nothing
  SetNow(43 * 60);
  ChooseArmyStratagem(kArmy);
  EXPECT_EQ(data_->sideSetup[kArmy].costPool, 2);
  ChooseArmyStratagem(42);
  ChooseArmyStratagem(-5);
}

TEST_F(StratagemChoiceTest, CastStartsTheStratagemPaysAndSetsTheSideWait) {
  // Parameters are in thousandths of a second: 30000 becomes 30 seconds or 1800 ticks, and the
  // spread of 10000 becomes draws modulo 10.
  g_parameters[kArmyCastIntervalEntry] = 30000;
  g_parameters[kArmyCastSpreadEntry] = 10000;
  Officer(kArmy, 0, kOtherId, 50);
  RowOf(kOtherId, 10, kNever, 30000);  // no condition holds
  Officer(kArmy, 1, kId, 50);
  SetNow(3 * 60);
  SetRandomSeed(1u);
  // Slot 0 draws its rarity and fails its conditions; slot 1 draws its
  // rarity, casts and draws the two spreads.
  uint32_t seed = 1u;
  Step(&seed);
  // The check itself takes slot 1's rarity draw, so removing it would shift the expected seed. The
  // draw is 38526, which leaves 8526 modulo 30000; a 0 would have refused the slot.
  ASSERT_NE(Step(&seed) % 30000u, 0u);
  // Two draws of 0 to 9 are subtracted, so the wait varies by up to 9 seconds either way. Seed 1
  // gives 10113 and 50283, both 3 modulo 10, and the next cast is allowed at tick 180 + 1800 =
  // 1980.
  const int32_t a2 = int32_t(Step(&seed) % 10u);
  const int32_t b2 = int32_t(Step(&seed) % 10u);

  ChooseArmyStratagem(kArmy);
  const ActiveStratagem& record = GetStratagemBoard()->records[0];
  EXPECT_EQ(record.caster, kArmy);
  EXPECT_EQ(record.itemSlot, 1);
  EXPECT_EQ(record.stratagem, kId);
  // The stratagem is placed at the army's own position, which Officer set.
  EXPECT_FLOAT_EQ(record.point.x, 1000.0f + kArmy);
  EXPECT_FLOAT_EQ(record.point.z, 2000.0f);
  EXPECT_EQ(data_->sideSetup[kArmy].costPool, 40);
  EXPECT_EQ(data_->sides[0].nextCastTick, uint32_t(180 + 1800 + 60 * (a2 - b2)));
  // Equal seeds prove that exactly four draws were made: two rarities and two spreads.
  EXPECT_EQ(GetRandomSeed(), seed);

  // One cast a decision, and none before the side's wait is over.
  SetNow(13 * 60);
  // Second 13 is tick 780, well before the wait ends at 1980.
  ChooseArmyStratagem(kArmy);
  EXPECT_EQ(RecordsOf(kArmy), 1);
}

TEST_F(StratagemChoiceTest, GatesKeepTheArmyFromCasting) {
  struct Case {
    const char* name;
    void (*arrange)(StratagemChoiceTest* t);
  } cases[] = {
      {"rarity below 2", [](StratagemChoiceTest*) { Row(kId, 68, 1); }},
      {"rarity draw 0", [](StratagemChoiceTest*) { Row(kId, 68, 2); }},  // seed 1 draws 16838
      {"flag 8", [](StratagemChoiceTest* t) { t->data_->armies[kArmy].flags |= 0x8u; }},
      {"side wait", [](StratagemChoiceTest* t) { t->data_->sides[0].nextCastTick = 181; }},
      {"half strength",
       [](StratagemChoiceTest* t) {
         // The strength of 49 is one below half of 100. The trigger bit stays in the mask so that
         // only the strength can refuse the slot.
         RowOf(kId, 10, kAlways | kStratagemNeedsHalfStrength, 30000);
         t->data_->sideSetup[kArmy].strength = 49;
         t->data_->sideSetup[kArmy].strengthMax = 100;
       }},
      {"idle ally",
       [](StratagemChoiceTest* t) {
         RowOf(kId, 10, kAlways | kStratagemNeedsIdleAlly, 30000);
         // The deciding army is the only set-up army on its side, so marking it busy leaves nobody
         // idle.
         t->data_->sideSetup[kArmy].busy = 1;
       }},
      {"requested",
       [](StratagemChoiceTest*) {
         SideRequestEntry request{};
         request.stratagem = kId;
         ASSERT_GE(EnqueueSideRequest(Requests(0), request), 0);
       }},
      {"running cast order at the points",
       [](StratagemChoiceTest* t) {
         t->Officer(kArmy, 1, kOtherId, 50);
         Row(kOtherId, 2, 50);
         // The order is already carrying out slot 1, whose stratagem costs all 50 points. Slot 0
         // would cost only 10 and is still not cast. Where the running stratagem costs 10 of the
         // 50 points, as in a later test, the other slot does go ahead.
         GetArmyAiRecord(kArmy)->order = 35;
         GetArmyAiRecord(kArmy)->itemSlot = 1;
       }},
      {"no target", [](StratagemChoiceTest* t) {
         t->strat_->hasStratagemTarget = [](int32_t, int32_t, const hxgl::S_VECTOR4*) { return false; };
       }},
  };
  for (const Case& c : cases) {
    ResetCase();
    Officer(kArmy, 0, kId, 50);
    SetNow(3 * 60);
    // The case is arranged after Officer, which would overwrite slots, ready frames and points.
    // The seed comes last, so the decision starts from a known draw.
    c.arrange(this);
    SetRandomSeed(1u);
    ChooseArmyStratagem(kArmy);
    EXPECT_EQ(RecordsOf(kArmy), 0) << c.name;
  }
}

// The points grow in the army's phase before anything can stop its
// decision, and stay within 0 and the maximum.
TEST_F(StratagemChoiceTest, PointsGrowWithinTheirBoundsBeforeTheGatesAreAsked) {
  struct Case {
    const char* name;
    int32_t points;
    int32_t most;
    int32_t grown;
  } cases[] = {
      {"below the maximum", 40, 100, 41},
      {"one below", 99, 100, 100},
      {"at the maximum", 100, 100, 100},
      {"negative", -5, 100, 0},
  };
  Officer(kArmy, 0, kId, 0);
  // Flag 8 stops the cast but not the growth, so the pool shows the gained point without a cost
  // taken from it.
  data_->armies[kArmy].flags |= 0x8u;  // never casts: only the growth shows
  SetNow(13 * 60);
  // The point is added before the bounds are applied: -5 becomes -4 and is raised to 0, while 100
  // becomes 101 and is cut back to 100.
  for (const Case& c : cases) {
    data_->sideSetup[kArmy].costPool = c.points;
    data_->sideSetup[kArmy].poolMax = c.most;
    ChooseArmyStratagem(kArmy);
    EXPECT_EQ(data_->sideSetup[kArmy].costPool, c.grown) << c.name;
  }
  // The side's wait stops the cast, not the growth.
  data_->armies[kArmy].flags = 0;
  // The wait ends at tick 840 and the clock stands at 780, so the cast is held back although 41
  // points would pay for it.
  data_->sides[0].nextCastTick = 14 * 60;
  data_->sideSetup[kArmy].costPool = 40;
  ChooseArmyStratagem(kArmy);
  EXPECT_EQ(data_->sideSetup[kArmy].costPool, 41);
  EXPECT_EQ(RecordsOf(kArmy), 0);
}

// An army on the side's list that has no set-up entry (a defending or
// reinforcing army) never makes the side idle; a set-up army does.
TEST_F(StratagemChoiceTest, OnlySetUpArmiesMakeTheSideIdle) {
  RowOf(kId, 10, kAlways | kStratagemNeedsIdleAlly, 30000);
  Officer(kArmy, 0, kId, 50);
  data_->sideSetup[kArmy].busy = 1;
  FieldArmy(120, 0, 0.0f, 0.0f);
  SetNow(3 * 60);
  SetRandomSeed(1u);
  ChooseArmyStratagem(kArmy);
  EXPECT_EQ(RecordsOf(kArmy), 0);

  Officer(7, 0, kOtherId, 0);
  data_->sideSetup[7].busy = 0;
  // The first decision cast nothing and therefore set no wait, so the same tick can be used again.
  // The same seed repeats the same rarity draw, which leaves the idle army 7 as the only
  // difference.
  SetRandomSeed(1u);
  ChooseArmyStratagem(kArmy);
  EXPECT_EQ(RecordsOf(kArmy), 1);
}

// A slot whose stratagem the battle keeps back, or that the army's cast
// order is already carrying out, is passed over before its rarity draw:
// the next slot is cast with the only draw of the decision.
TEST_F(StratagemChoiceTest, BlockedAndRunningStratagemsLeaveTheCastToTheNextSlot) {
  struct Case {
    const char* name;
    bool blocked;
    bool running;
    int32_t slot;
    int32_t stratagem;
  } cases[] = {
      {"both free", false, false, 0, kId},
      {"blocked", true, false, 1, kOtherId},
      {"running", false, true, 1, kOtherId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCase();
    Officer(kArmy, 0, kId, 50);
    Officer(kArmy, 1, kOtherId, 50);
    if (c.blocked) {
      strat_->isStratagemBlocked = [](int32_t stratagem) { return stratagem == kId; };
    } else {
      // Installed again for each case because ResetCase does not restore this service.
      strat_->isStratagemBlocked = [](int32_t) { return false; };
    }
    ArmyAiRecord* ai = GetArmyAiRecord(kArmy);
    // An order of 35 pointing at slot 0 marks that slot's stratagem as running; 0 clears the order
    // of the case before.
    ai->order = c.running ? 35 : 0;
    ai->itemSlot = 0;
    SetNow(3 * 60);
    SetRandomSeed(1u);
    ChooseArmyStratagem(kArmy);

    ASSERT_EQ(RecordsOf(kArmy), 1);
    const ActiveStratagem& record = GetStratagemBoard()->records[0];
    EXPECT_EQ(record.itemSlot, c.slot);
    EXPECT_EQ(record.stratagem, c.stratagem);
    EXPECT_EQ(data_->sideSetup[kArmy].costPool, 40);
    uint32_t seed = 1u;
    Step(&seed);  // the cast slot's rarity draw; no spread is set
    EXPECT_EQ(GetRandomSeed(), seed);
  }
}

// The slot for which the stub reports no target; -1 matches no slot.
int32_t g_targetlessSlot = -1;

// The slot tests come before a slot's rarity draw and the strength,
// idle-ally and trigger gates after it: a slot refused by the former
// leaves the shared generator alone, one refused by the latter has spent
// a draw, and the next slot casts with the draw after it.
TEST_F(StratagemChoiceTest, ARefusedSlotSpendsADrawOnlyPastItsSlotTests) {
  struct Case {
    const char* name;
    void (*arrange)(StratagemChoiceTest* t);
    // 0 if slot 0 is refused by its slot tests or by a rarity below 2, and 1 if it is refused by a
    // gate that comes after the draw.
    int32_t drawsBeforeTheCast;
  } cases[] = {
      {"stratagem without a row", [](StratagemChoiceTest* t) { t->data_->sideSetup[kArmy].itemSlots[0] = 115; }, 0},
      {"taken out of use by the side",
       [](StratagemChoiceTest* t) { t->data_->sides[0].stratagemSet[kOtherId / 32] |= 1u << (kOtherId % 32); }, 0},
      {"slot not ready", [](StratagemChoiceTest* t) { t->data_->sideSetup[kArmy].itemStates[0].readyFrame = 181; },
       0},
      {"points short", [](StratagemChoiceTest*) { Row(kOtherId, 2, 60); }, 0},
      {"no target", [](StratagemChoiceTest*) { g_targetlessSlot = 0; }, 0},
      {"rarity below 2", [](StratagemChoiceTest*) { Row(kOtherId, 68, 1); }, 0},
      {"below half strength",
       [](StratagemChoiceTest* t) {
         RowOf(kOtherId, 10, kAlways | kStratagemNeedsHalfStrength, 30000);
         t->data_->sideSetup[kArmy].strength = 49;
         t->data_->sideSetup[kArmy].strengthMax = 100;
       },
       1},
      {"no idle ally",
       [](StratagemChoiceTest* t) {
         RowOf(kOtherId, 10, kAlways | kStratagemNeedsIdleAlly, 30000);
         t->data_->sideSetup[kArmy].busy = 1;
       },
       1},
      {"no trigger holds", [](StratagemChoiceTest*) { RowOf(kOtherId, 10, kNever, 30000); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCase();
    // ResetCase leaves the side's set alone, so the bit set by an earlier case must be cleared
    // here.
    data_->sides[0].stratagemSet[kOtherId / 32] = 0;
    g_targetlessSlot = -1;
    strat_->hasStratagemTarget = [](int32_t slot, int32_t, const hxgl::S_VECTOR4*) { return slot != g_targetlessSlot; };
    // Slot 0 holds the stratagem that each case spoils, and slot 1 one that can be cast. A record
    // from slot 1 therefore proves that the refusal passed the decision on instead of ending it.
    Officer(kArmy, 0, kOtherId, 50);
    Officer(kArmy, 1, kId, 50);
    SetNow(3 * 60);
    c.arrange(this);
    SetRandomSeed(1u);
    ChooseArmyStratagem(kArmy);

    uint32_t seed = 1u;
    // Skips the draw that the refused slot used up. The cast slot then sees 16838 after no skipped
    // draw or 38526 after one, neither a multiple of 30000.
    for (int32_t i = 0; i < c.drawsBeforeTheCast; ++i) Step(&seed);
    ASSERT_NE(Step(&seed) % 30000u, 0u);  // the cast slot's own draw
    EXPECT_EQ(GetRandomSeed(), seed);
    ASSERT_EQ(RecordsOf(kArmy), 1);
    EXPECT_EQ(GetStratagemBoard()->records[0].itemSlot, 1);
    EXPECT_EQ(GetStratagemBoard()->records[0].stratagem, kId);
  }
}

// Half strength is the integer half of the maximum; the side's wait ends
// on its tick; an army without a side still gains its points but casts
// nothing.
TEST_F(StratagemChoiceTest, GateEdgesDecideTheCast) {
  struct Case {
    const char* name;
    int32_t strength;
    int32_t strengthMax;
    uint32_t nextCastTick;
    int32_t side;
    bool casts;
  } cases[] = {
      {"exactly half", 50, 100, 0, 0, true},        {"odd maximum: its integer half", 50, 101, 0, 0, true},
      {"one below the half", 49, 101, 0, 0, false}, {"no strength of no maximum", 0, 0, 0, 0, true},
      {"the wait ends this tick", 50, 100, 180, 0, true},
      {"the wait ends next tick", 50, 100, 181, 0, false},
      {"no side", 50, 100, 0, 2, false},
  };
  // Half of 101 is 50 in integers, so a strength of 50 passes and 49 fails; half of 0 is 0, which
  // a strength of 0 meets. At tick 180 a wait until 180 is over and one until 181 is not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCase();
    RowOf(kId, 10, kAlways | kStratagemNeedsHalfStrength, 30000);
    Officer(kArmy, 0, kId, 50);
    data_->sideSetup[kArmy].strength = c.strength;
    data_->sideSetup[kArmy].strengthMax = c.strengthMax;
    data_->sides[0].nextCastTick = c.nextCastTick;
    data_->armies[kArmy].side = c.side;
    SetNow(3 * 60);
    SetRandomSeed(1u);
    ChooseArmyStratagem(kArmy);
    EXPECT_EQ(RecordsOf(kArmy), c.casts ? 1 : 0);
    EXPECT_EQ(data_->sideSetup[kArmy].costPool, c.casts ? 40 : 50);
    // ResetCase does not restore the side, and Officer would field the army again if it found
    // another one there.
    data_->armies[kArmy].side = 0;
  }
  // Out of the phase's growth half (seconds 3) nothing was gained above;
  // in it (seconds 13) an army without a side gains its point.
  ResetCase();
  Officer(kArmy, 0, kId, 50);
  data_->armies[kArmy].side = 2;
  SetNow(13 * 60);
  ChooseArmyStratagem(kArmy);
  EXPECT_EQ(data_->sideSetup[kArmy].costPool, 51);
  EXPECT_EQ(RecordsOf(kArmy), 0);
  data_->armies[kArmy].side = 0;
}

TEST_F(StratagemChoiceTest, FullBoardStillChargesPointsAndWait) {
  // Filling every record leaves no room for a new one. Caster 9 keeps these records out of the
  // count for army 3.
  for (ActiveStratagem& record : GetStratagemBoard()->records) {
    record.state = kStratagemWaiting;
    record.caster = 9;
  }
  g_parameters[kArmyCastIntervalEntry] = 20000;
  // The spread is divided down to whole seconds, so 1999 becomes 1. The interval of 20000 becomes
  // 1200 ticks with nothing added or taken off.
  g_parameters[kArmyCastSpreadEntry] = 1999;  // a spread below 2 draws nothing
  Officer(kArmy, 0, kId, 50);
  SetNow(3 * 60);
  SetRandomSeed(1u);
  ChooseArmyStratagem(kArmy);
  EXPECT_EQ(RecordsOf(kArmy), 0);
  EXPECT_EQ(data_->sideSetup[kArmy].costPool, 40);
  EXPECT_EQ(data_->sides[0].nextCastTick, 180u + 1200u);
  uint32_t seed = 1u;
  Step(&seed);  // the rarity draw only
  EXPECT_EQ(GetRandomSeed(), seed);
}

// --------------------------------------------------------- the side's request

TEST_F(StratagemChoiceTest, SideCoolDownRunsDownThenIsDrawnBeforeTheChoice) {
  g_parameters[kSideRequestCoolDownEntry] = 5000;
  g_parameters[kSideRequestSpreadEntry] = 1000;  // spread 1: no draws
  SideRequestRecord* requests = Requests(0);
  requests->coolDown = 1;
  // While this flag is set the cool-down stands still.
  GetGameModeState()->flagsA.store(0x2u);
  RequestSideStratagem(requests);
  EXPECT_EQ(requests->coolDown, 1);
  GetGameModeState()->flagsA.store(0);
  RequestSideStratagem(requests);
  // The call that reaches 0 only counts down; the next one sets the new cool-down of 5 and looks
  // for a stratagem.
  EXPECT_EQ(requests->coolDown, 0);
  SetRandomSeed(7u);
  RequestSideStratagem(requests);  // no candidates: the cool-down still runs
  EXPECT_EQ(requests->coolDown, 5);
  EXPECT_EQ(GetRandomSeed(), 7u);
  EXPECT_EQ(requests->activeCount, 0);

  g_parameters[kSideRequestSpreadEntry] = 4000;
  requests->coolDown = 0;
  SetRandomSeed(7u);
  uint32_t seed = 7u;
  // Seed 7 draws 52332 and 9806, which are 0 and 2 modulo 4, so the cool-down becomes 5 + 0 - 2 =
  // 3.
  const int32_t a = int32_t(Step(&seed) % 4u);
  const int32_t b = int32_t(Step(&seed) % 4u);
  RequestSideStratagem(requests);
  EXPECT_EQ(requests->coolDown, 5 + a - b);
  RequestSideStratagem(nullptr);
}

TEST_F(StratagemChoiceTest, SideRequestNamesOneArmyForTheFirstQualifyingStratagem) {
  RowOf(kId, 10, kStratagemSideEarly, 0);
  RowOf(kOtherId, 10, kStratagemSideLate, 0);
  g_parameters[kSideRequestLateEntry] = 20000;
  // Slot 0 comes first but its stratagem is for the late phase only. At 10 seconds, before the
  // limit of 20, the choice moves on to slot 1.
  Officer(kArmy, 0, kOtherId, 50);  // late only
  Officer(kArmy, 1, kId, 50);
  SetNow(600);
  RequestSideStratagem(Requests(0));
  SideRequestRecord* requests = Requests(0);
  ASSERT_EQ(requests->activeCount, 1);
  // The active list holds indices into entries, so a request is reached through it and not by its
  // position in the list.
  const SideRequestEntry& request = requests->entries[requests->active[0]];
  EXPECT_EQ(request.state, kSideRequestPending);
  EXPECT_EQ(request.dueTime, 600);
  EXPECT_EQ(request.secondWord, 0);
  EXPECT_EQ(request.orderKind, 0);
  EXPECT_EQ(request.wanted, 1);
  EXPECT_EQ(request.stratagem, kId);
  // The request names the stratagem but not where it was found: it sits in slot 1, yet this field
  // reads 255.
  EXPECT_EQ(request.itemSlot, 255);
  EXPECT_EQ(request.targetArmy, 250);
  EXPECT_EQ(request.targetBase, 20);
  EXPECT_EQ(request.area, 128);
  EXPECT_EQ(request.pointIndex, 40);
  EXPECT_FLOAT_EQ(request.point.w, 1.0f);
  EXPECT_TRUE(IsStratagemRequested(requests, kId));
  EXPECT_FALSE(IsStratagemRequested(requests, kOtherId));

  // From parameter 80's seconds on, bit 22 is asked instead.
  SetNow(1200);
  // Tick 1200 is exactly 20 seconds and already counts as late. The cool-down parameter is 0 here,
  // so the second call can choose at once, and its request is listed after the first.
  RequestSideStratagem(requests);
  EXPECT_EQ(requests->entries[requests->active[1]].stratagem, kOtherId);
}

TEST_F(StratagemChoiceTest, SideRequestSkipsPlayersLateArmiesAndHeldBackClasses) {
  RowOf(kId, 10, kStratagemSideEarly, 0);
  Officer(kArmy, 0, kId, 50);
  data_->armies[kArmy].flagsB |= 0x100u;
  FieldArmy(42, 0, 0.0f, 0.0f);  // no set-up entry: never a candidate
  // A limit of 1000 seconds keeps the early bit in force throughout the test.
  g_parameters[kSideRequestLateEntry] = 1000000;
  RequestSideStratagem(Requests(0));
  EXPECT_EQ(Requests(0)->activeCount, 0);

  data_->armies[kArmy].flagsB &= ~0x100u;
  struct Case {
    int32_t rowLevel;
    int16_t sideLevelAtW;
    int16_t sideLevelAtV;
    bool requested;
  } cases[] = {{5, 3, 4, true}, {5, 4, 4, false}, {5, 9, 4, false}, {-1, 9, 0, true}, {21, 9, 0, true}};
  // A stratagem is held back unless the side's level for its row level is above the level for the
  // current situation: 4 against 3 passes, 4 against 4 does not. A row level outside 0 to 20, such
  // as -1 or 21, is not held back at all.
  for (const Case& c : cases) {
    SideRequestRecord* requests = Requests(0);
    // Empties the request queue between cases, so that activeCount shows this case's request
    // alone.
    SetupPlayerSlots(GetBattleSimBlock());
    g_rowLevel = c.rowLevel;
    GetGameModeState()->situation.store(2);
    data_->sides[0].stratagemLevels[2] = c.sideLevelAtW;
    if (c.rowLevel >= 0 && c.rowLevel <= 20) data_->sides[0].stratagemLevels[c.rowLevel] = c.sideLevelAtV;
    RequestSideStratagem(requests);
    EXPECT_EQ(requests->activeCount, c.requested ? 1 : 0) << c.rowLevel << " " << c.sideLevelAtW;
    data_->sides[0].stratagemLevels[2] = 0;
    if (c.rowLevel >= 0 && c.rowLevel <= 20) data_->sides[0].stratagemLevels[c.rowLevel] = 0;
  }
  // The situation belongs to the shared game mode state, so it is put back for the tests that
  // follow.
  GetGameModeState()->situation.store(0);
}

int32_t g_noTargetSlot = -1;
bool g_targetAskedWithPoint = false;

// Each of the slot's checks (a row, the side's allowance, the slot
// unlocked, the points, a target) passes the side's request over to the
// next slot of the army.
TEST_F(StratagemChoiceTest, SideRequestTakesOnlyASlotPassingEveryCheck) {
  constexpr int32_t kDearId = 23;
  struct Case {
    const char* name;
    void (*arrange)(StratagemChoiceTest* test);
    // The stratagem expected in the request, or -1 if none may be made.
    int32_t requested;
  };
  const Case cases[] = {
      {"every check passes", [](StratagemChoiceTest*) {}, kDearId},
      {"no row beyond the last",
       [](StratagemChoiceTest* t) { t->data_->sideSetup[kArmy].itemSlots[0] = kStratagemEffectCount; }, kId},
      {"taken out of use by the side",
       [](StratagemChoiceTest* t) { t->data_->sides[0].stratagemSet[kDearId / 32] |= 1u << (kDearId % 32); }, kId},
      {"single-use slot spent",
       [](StratagemChoiceTest* t) { t->data_->sideSetup[kArmy].itemStates[0].readyFrame = -1; }, kId},
      {"slot not ready yet",
       [](StratagemChoiceTest* t) { t->data_->sideSetup[kArmy].itemStates[0].readyFrame = 601; }, kId},
      {"points short", [](StratagemChoiceTest* t) { t->data_->sideSetup[kArmy].costPool = 39; }, kId},
      {"no target", [](StratagemChoiceTest*) { g_noTargetSlot = 0; }, kId},
      {"no slot passes",
       [](StratagemChoiceTest* t) {
         t->data_->sideSetup[kArmy].costPool = 39;
         t->data_->sideSetup[kArmy].itemStates[1].readyFrame = -1;
       },
       -1},
  };
  g_parameters[kSideRequestLateEntry] = 1000000;
  g_parameters[kSideRequestCoolDownEntry] = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dear stratagem costs exactly the army's 40 points, so it passes until a case takes one
    // point away. At 39 points the cheaper one in slot 1 can still be paid for.
    RowOf(kDearId, 40, kStratagemSideEarly, 0);
    RowOf(kId, 10, kStratagemSideEarly, 0);
    Officer(kArmy, 0, kDearId, 40);
    Officer(kArmy, 1, kId, 40);
    data_->sides[0].stratagemSet[kDearId / 32] = 0;
    SetNow(600);
    SetupPlayerSlots(GetBattleSimBlock());
    g_noTargetSlot = -1;
    g_targetAskedWithPoint = false;
    strat_->hasStratagemTarget = [](int32_t slot, int32_t, const hxgl::S_VECTOR4* point) {
      // Once set, the flag stays set, so a single call with a point is noticed even if later calls
      // pass none.
      g_targetAskedWithPoint = g_targetAskedWithPoint || point != nullptr;
      return slot != g_noTargetSlot;
    };
    c.arrange(this);
    SideRequestRecord* requests = Requests(0);
    RequestSideStratagem(requests);
    EXPECT_EQ(requests->coolDown, 3);  // set whether or not a request follows
    EXPECT_FALSE(g_targetAskedWithPoint);
    if (c.requested < 0) {
      EXPECT_EQ(requests->activeCount, 0);
      continue;
    }
    ASSERT_EQ(requests->activeCount, 1);
    EXPECT_EQ(requests->entries[requests->active[0]].stratagem, c.requested);
  }
}

TEST_F(StratagemChoiceTest, SideRequestShufflesTheArmiesOnTheFieldOnly) {
  constexpr int32_t kOutOfPlayId = 22;
  RowOf(kId, 10, kStratagemSideEarly, 0);
  RowOf(kOtherId, 10, kStratagemSideEarly, 0);
  RowOf(kOutOfPlayId, 10, kStratagemSideEarly, 0);
  g_parameters[kSideRequestLateEntry] = 1000000;
  Officer(3, 0, kId, 50);
  Officer(5, 0, kOtherId, 50);
  Officer(7, 0, kOutOfPlayId, 50);
  data_->armies[7].flags |= 0x2u;  // out of action: not a candidate
  // With the two armies 3 and 5 the shuffle draws once: a draw of 0 puts
  // army 5 first. Counting army 7 would draw twice and change the pick.
  for (uint32_t start = 1; start <= 12; ++start) {
    SideRequestRecord* requests = Requests(0);
    SetupPlayerSlots(GetBattleSimBlock());
    SetRandomSeed(start);
    uint32_t seed = start;
    // Seed 1 draws 16838, an even number, and army 5 comes first; seed 3 draws 50515, an odd
    // number, and army 3 stays first. The range of seeds thus covers both orders.
    const int32_t expected = Step(&seed) % 2u == 0 ? kOtherId : kId;
    RequestSideStratagem(requests);
    ASSERT_EQ(requests->activeCount, 1) << start;
    EXPECT_EQ(requests->entries[requests->active[0]].stratagem, expected) << start;
    // No spread is set here, so the shuffle's single draw is the only one that may have moved the
    // seed.
    EXPECT_EQ(GetRandomSeed(), seed) << start;
  }
}

TEST_F(StratagemChoiceTest, SideLevelBeyondTheLastRowCountsAsZero) {
  RowOf(kId, 10, kStratagemSideEarly, 0);
  g_parameters[kSideRequestLateEntry] = 1000000;
  Officer(kArmy, 0, kId, 50);
  g_rowLevel = 5;
  data_->sides[0].stratagemLevels[20] = 9;
  struct Case {
    int32_t situation;
    int16_t levelFive;
    bool requested;
  } cases[] = {{21, 1, true}, {21, 0, false}, {20, 1, false}, {20, 10, true}};
  // Situation 21 lies past the last level and counts as 0, so level 1 passes and level 0 does not.
  // Situation 20 reads the stored 9, so level 1 is held back and level 10 passes.
  for (const Case& c : cases) {
    SideRequestRecord* requests = Requests(0);
    SetupPlayerSlots(GetBattleSimBlock());
    GetGameModeState()->situation.store(c.situation);
    data_->sides[0].stratagemLevels[5] = c.levelFive;
    RequestSideStratagem(requests);
    EXPECT_EQ(requests->activeCount, c.requested ? 1 : 0) << c.situation << " " << c.levelFive;
  }
  GetGameModeState()->situation.store(0);
}

TEST_F(StratagemChoiceTest, EnqueueTakesTheRingsNextIndexAndStopsWhenEmpty) {
  SideRequestRecord* requests = Requests(1);
  SideRequestEntry request{};
  request.stratagem = 7;
  // A fresh ring hands out its indices in ascending order from 0; once all are taken, the next
  // request gets -1 and the active count stays as it was.
  for (int32_t i = 0; i < kSideRequestEntries; ++i) EXPECT_EQ(EnqueueSideRequest(requests, request), i);
  EXPECT_EQ(EnqueueSideRequest(requests, request), -1);
  EXPECT_EQ(requests->activeCount, kSideRequestEntries);
  requests->freeCount = 3;
  // The free count claims room, but the head index is out of range, and that alone refuses the
  // request.
  requests->freeHead = 25;  // a damaged ring takes nothing
  EXPECT_EQ(EnqueueSideRequest(requests, request), -1);
  EXPECT_EQ(EnqueueSideRequest(nullptr, request), -1);
  EXPECT_FALSE(IsStratagemRequested(nullptr, 7));
}

}  // namespace stratagem_choice_test
