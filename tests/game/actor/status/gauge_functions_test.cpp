// The player characters' gauge functions on their battle record: the
// awakening and its hit count, the ranbu and stratagem stock gauges, and
// the combo with its two windows; and the neutral functions the other
// units carry.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "game/actor/status/act_func_status_awake.h"
#include "game/actor/status/act_func_status_combo.h"
#include "game/actor/status/act_func_status_ranbu_gauge.h"
#include "game/actor/status/act_func_status_stratagem.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "game/battle/mode/player_gauges.h"
#include "game/data/state/weapon_skill_record.h"
#include "tests/game/actor/status/unit_status_fixture.h"

namespace {

constexpr int32_t kPlayer1 = 2308;
constexpr int32_t kPlayer2 = 2309;
constexpr int32_t kIndex = 0;

struct GaugeWorld {
  PlayerGaugeRecord records[2];
  bool present[2] = {true, true};
  int32_t skillLevel = 0;
  int32_t awakeCalls = 0;
};

GaugeWorld& Gauges() {
  static GaugeWorld world;
  return world;
}

class GaugeFunctionsTest : public UnitStatusTest {
 protected:
  void SetUp() override {
    UnitStatusTest::SetUp();
    ASSERT_TRUE(AllocateWeaponSkillTable());
    savedTicks_ = GetBaseTicksPerFrame();
    ASSERT_TRUE(SetFrameRate(2));
    Gauges() = GaugeWorld{};
    ActorServices& s = *services_;
    s.playerGauges = [](int32_t slot) -> PlayerGaugeRecord* {
      return slot >= 0 && slot < 2 && Gauges().present[slot] ? &Gauges().records[slot] : nullptr;
    };
    // The battle's addition without the difficulty's scaling.
    s.addAwakePoints = [](PlayerGaugeRecord* record, float x, bool) {
      ++Gauges().awakeCalls;
      const int32_t next = record->awakePoints + static_cast<int32_t>(x * 100.0f);
      record->awakePoints = std::clamp(next, 0, record->awakeMaximum);
    };
    s.playerWeaponSkillLevel = [](int32_t slot, int32_t skill) {
      return slot == 0 && skill == 8 ? Gauges().skillLevel : 0;
    };
  }
  void TearDown() override {
    if (savedTicks_ > 0) SetFrameRate(savedTicks_);
    ReleaseWeaponSkillTable();
    UnitStatusTest::TearDown();
  }

  static PlayerGaugeRecord& Record(int32_t slot = 0) { return Gauges().records[slot]; }
  int32_t savedTicks_ = 0;
};

// ------------------------------------------------------------ awakening

TEST_F(GaugeFunctionsTest, AwakeningEndsOnAnEmptyGaugeUnlessKept) {
  CActFuncStatusAwake awake;
  Record().awakeMaximum = 3000;
  awake.Start(kIndex, kPlayer1);
  EXPECT_TRUE(awake.IsAwake(kIndex, kPlayer1));
  EXPECT_FALSE(awake.IsAwake(kIndex, kPlayer2));

  // Points left: the frame's two ticks are taken and the hit count starts
  // again unless kept.
  Record().awakePoints = 1000;
  awake.AddCount(7);
  EXPECT_FALSE(awake.Step(true, kIndex, kPlayer1));
  EXPECT_EQ(Record().awakePoints, 800);
  EXPECT_EQ(awake.GetCount(), 7);
  EXPECT_FALSE(awake.Step(false, kIndex, kPlayer1));
  EXPECT_EQ(Record().awakePoints, 600);
  EXPECT_EQ(awake.GetCount(), 0);

  // Empty: kept, the awakening goes on and the answer is false.
  Record().awakePoints = 0;
  awake.AddCount(4);
  EXPECT_FALSE(awake.Step(true, kIndex, kPlayer1));
  EXPECT_TRUE(awake.IsAwake(kIndex, kPlayer1));
  EXPECT_EQ(awake.GetCount(), 4);
  // Not kept, it ends.
  EXPECT_TRUE(awake.Step(false, kIndex, kPlayer1));
  EXPECT_FALSE(awake.IsAwake(kIndex, kPlayer1));
  EXPECT_EQ(awake.GetCount(), 0);
}

TEST_F(GaugeFunctionsTest, AwakeGaugeAdditionsAndItsStates) {
  CActFuncStatusAwake awake;
  Record().awakeMaximum = 1000;
  Record().awakePoints = 0;
  EXPECT_TRUE(awake.IsGaugeEmpty(kIndex, kPlayer1));
  EXPECT_FALSE(awake.AddGauge(4.0f, kIndex, kPlayer1));
  EXPECT_EQ(Record().awakePoints, 400);
  EXPECT_FALSE(awake.IsGaugeEmpty(kIndex, kPlayer1));
  // The answer is whether the gauge is now full.
  EXPECT_TRUE(awake.AddGauge(9.0f, kIndex, kPlayer1));
  EXPECT_TRUE(awake.IsGaugeFull(kIndex, kPlayer1));
  // While awakened nothing is added, and the answer is true.
  Record().awakePoints = 500;
  Record().awakeFlag = 1;
  const int32_t calls = Gauges().awakeCalls;
  EXPECT_TRUE(awake.AddGauge(2.0f, kIndex, kPlayer1));
  EXPECT_EQ(Record().awakePoints, 500);
  EXPECT_EQ(Gauges().awakeCalls, calls);
}

// A record whose awakening gauge was given no maximum holds nothing: it is
// empty, never full, so the awakening button finds nothing to start.
TEST_F(GaugeFunctionsTest, AGaugeWithoutAMaximumIsNeverFull) {
  CActFuncStatusAwake awake;
  Record().awakeMaximum = 0;
  Record().awakePoints = 0;
  EXPECT_TRUE(awake.IsGaugeEmpty(kIndex, kPlayer1));
  EXPECT_FALSE(awake.IsGaugeFull(kIndex, kPlayer1));
  EXPECT_FALSE(awake.AddGauge(5.0f, kIndex, kPlayer1));
  EXPECT_EQ(Record().awakePoints, 0);
}

TEST_F(GaugeFunctionsTest, WithoutAPlayerRecordNothingAwakens) {
  CActFuncStatusAwake awake;
  Gauges().present[0] = false;
  awake.Start(kIndex, kPlayer1);
  EXPECT_FALSE(awake.IsAwake(kIndex, kPlayer1));
  EXPECT_FALSE(awake.AddGauge(1.0f, kIndex, kPlayer1));
  EXPECT_TRUE(awake.Step(false, kIndex, kPlayer1));
  EXPECT_FALSE(awake.IsAwake(kIndex, 100));  // not a player character
  EXPECT_EQ(Gauges().awakeCalls, 0);
}

// ---------------------------------------------------------------- ranbu

TEST_F(GaugeFunctionsTest, RanbuAddAnswersWhetherTheStocksChanged) {
  CActFuncStatusRanbuGauge ranbu;
  Record().ranbu = {900, 1000, 3, 3};
  // Full: the add keeps 3 stocks and leaves no points.
  EXPECT_FALSE(ranbu.Add(1.0f, kIndex, kPlayer1));
  EXPECT_EQ(Record().ranbu.stocks, 3);
  EXPECT_EQ(Record().ranbu.points, 0);
  Record().ranbu = {900, 1000, 0, 3};
  EXPECT_FALSE(ranbu.Add(0.5f, kIndex, kPlayer1));
  EXPECT_TRUE(ranbu.Add(0.5f, kIndex, kPlayer1));
  EXPECT_EQ(Record().ranbu.stocks, 1);
  EXPECT_EQ(Record().ranbu.points, 0);
}

TEST_F(GaugeFunctionsTest, RanbuUseStock) {
  struct Case {
    const char* name;
    bool awake;
    PlayerStockGauge start;
    int32_t answer;
    PlayerStockGauge end;
  };
  const Case cases[] = {
      {"one stock used, points kept", false, {300, 1000, 2, 3}, 1, {300, 1000, 1, 3}},
      {"no stock: empty", false, {0, 1000, 0, 3}, 0, {0, 1000, 0, 3}},
      {"no stock with points: empty", false, {400, 1000, 0, 3}, 0, {0, 1000, 0, 3}},
      {"too many stocks: the maximum", false, {400, 1000, 5, 3}, 3, {0, 1000, 3, 3}},
      {"awake: half a stock with borrow", true, {200, 1000, 2, 3}, 1, {700, 1000, 1, 3}},
      {"awake: half a stock", true, {600, 1000, 2, 3}, 2, {100, 1000, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CActFuncStatusRanbuGauge ranbu;
    Record().ranbu = c.start;
    EXPECT_EQ(ranbu.UseStock(c.awake, kIndex, kPlayer1), c.answer);
    EXPECT_EQ(Record().ranbu.points, c.end.points);
    EXPECT_EQ(Record().ranbu.stocks, c.end.stocks);
  }
}

TEST_F(GaugeFunctionsTest, RanbuDrainKeepsAMinimumWhenAsked) {
  CActFuncStatusRanbuGauge ranbu;
  Record().ranbu = {300, 1000, 0, 3};
  EXPECT_FALSE(ranbu.Drain(5.0f, true, kIndex, kPlayer1));
  EXPECT_FALSE(ranbu.IsEmpty(kIndex, kPlayer1));
  EXPECT_EQ(Record().ranbu.points, 100);
  EXPECT_TRUE(ranbu.Drain(5.0f, false, kIndex, kPlayer1));
  EXPECT_TRUE(ranbu.IsEmpty(kIndex, kPlayer1));
  // Already empty: the drain does not report an emptying.
  EXPECT_FALSE(ranbu.Drain(1.0f, false, kIndex, kPlayer1));
}

TEST_F(GaugeFunctionsTest, RanbuStepDrainsOnlyWhileAwake) {
  CActFuncStatusRanbuGauge ranbu;
  Record().ranbu = {0, 1000, 1, 3};
  EXPECT_TRUE(ranbu.Step(false, kIndex, kPlayer1));
  EXPECT_EQ(Record().ranbu.stocks, 1);
  // Two units a tick, two ticks a frame: 400 points.
  EXPECT_FALSE(ranbu.Step(true, kIndex, kPlayer1));
  EXPECT_EQ(Record().ranbu.stocks, 0);
  EXPECT_EQ(Record().ranbu.points, 600);
  Record().ranbu = {0, 1000, 0, 3};
  EXPECT_TRUE(ranbu.Step(true, kIndex, kPlayer1));
}

TEST_F(GaugeFunctionsTest, RanbuStockChecksAndTheNeutralFunctions) {
  CActFuncStatusRanbuGauge ranbu;
  Record().ranbu = {0, 1000, 1, 3};
  EXPECT_TRUE(ranbu.CheckStock(false, kIndex, kPlayer1));
  EXPECT_FALSE(ranbu.CheckStock(true, kIndex, kPlayer1));
  ranbu.Fill(kIndex, kPlayer1);
  EXPECT_EQ(Record().ranbu.stocks, 3);
  EXPECT_TRUE(ranbu.CheckStock(true, kIndex, kPlayer1));
  Record().ranbu.points = 500;
  ranbu.Clear(kIndex, kPlayer1);
  EXPECT_TRUE(ranbu.IsEmpty(kIndex, kPlayer1));
  EXPECT_FALSE(ranbu.CheckStock(false, kIndex, kPlayer1));
  EXPECT_TRUE(ranbu.HasGauge());

  CActFuncStatusRanbuAlways always;
  EXPECT_TRUE(always.CheckStock(false, kIndex, 100));
  EXPECT_FALSE(always.HasGauge());
  CActFuncStatusRanbuBase none;
  EXPECT_FALSE(none.CheckStock(false, kIndex, 100));
  EXPECT_FALSE(none.HasGauge());
}

TEST_F(GaugeFunctionsTest, StratagemAddIsOnItsOwnGauge) {
  CActFuncStatusStratagem stratagem;
  Record(1).stratagem = {800, 1000, 0, 2};
  EXPECT_TRUE(stratagem.Add(3.0f, kIndex, kPlayer2));
  EXPECT_EQ(Record(1).stratagem.stocks, 1);
  EXPECT_EQ(Record(1).stratagem.points, 100);
  EXPECT_EQ(Record(1).ranbu.points, 0);
  EXPECT_FALSE(stratagem.Add(1.0f, kIndex, 100));
}

// ---------------------------------------------------------------- combo

TEST_F(GaugeFunctionsTest, ComboWindowsRunOutApart) {
  GetWeaponSkillRecord(GetWeaponSkillTable(), 8)->words[0] = 10;
  Gauges().skillLevel = 3;  // window 90 + 3 x 10 = 120 ticks
  CActFuncStatusCombo combo;
  combo.AddHit(true, kIndex, kPlayer1);
  combo.Step(100.0f, kIndex, kPlayer1);
  combo.AddHit(false, kIndex, kPlayer1);  // the player's window restarts
  EXPECT_EQ(Record().comboCount, 2);
  EXPECT_TRUE(combo.IsReached(2, false, kIndex, kPlayer1));
  EXPECT_TRUE(combo.IsReached(1, true, kIndex, kPlayer1));
  EXPECT_FALSE(combo.IsReached(2, true, kIndex, kPlayer1));
  // The own window (120 at the first hit) ends first.
  combo.Step(20.0f, kIndex, kPlayer1);
  EXPECT_EQ(combo.ownCount, 0);
  EXPECT_EQ(Record().comboCount, 2);
  EXPECT_FALSE(combo.IsZero(kIndex, kPlayer1));
  combo.Step(100.0f, kIndex, kPlayer1);
  EXPECT_EQ(Record().comboCount, 0);
  EXPECT_TRUE(combo.IsZero(kIndex, kPlayer1));
  EXPECT_EQ(combo.playerWindow, 0.0f);
  EXPECT_EQ(Record().bestCombo, 2);
}

TEST_F(GaugeFunctionsTest, BestComboStopsAt9999) {
  CActFuncStatusCombo combo;
  Record().comboCount = 9999;
  Record().bestCombo = 9999;
  combo.AddHit(false, kIndex, kPlayer1);
  EXPECT_EQ(Record().comboCount, 10000);
  EXPECT_EQ(Record().bestCombo, 9999);
  EXPECT_EQ(combo.playerWindow, 90.0f);  // no skill: the base window
  Record().comboCount = INT32_MAX;
  combo.AddHit(false, kIndex, kPlayer1);
  EXPECT_EQ(Record().comboCount, INT32_MAX);
}

// ------------------------------------------------ through the module

// The player's status module reaches its own record by its character: an
// awakening fills the ranbu gauge, hits while awakened count as the
// actor's own, and the ranbu drains with the awakening.
TEST_F(GaugeFunctionsTest, ThePlayerModuleWorksItsOwnRecord) {
  BindUnit(kIndex, kPlayer2);
  CActModuleStatusUnitPlayer status;
  status.index = kIndex;
  ASSERT_EQ(status.GetCharaId(), kPlayer2);
  Record(1).ranbu = {0, 1000, 0, 2};
  Record(1).awakeMaximum = 1000;
  Record(1).awakePoints = 1000;
  EXPECT_TRUE(status.IsAwakeGaugeFull());
  status.StartAwake();
  EXPECT_TRUE(status.IsAwake());
  EXPECT_EQ(Record(1).ranbu.stocks, 2);
  EXPECT_TRUE(status.CheckRanbuStock());
  EXPECT_EQ(Record(0).ranbu.stocks, 0) << "the other player's record is not touched";
  status.AddComboHit();
  EXPECT_TRUE(status.IsComboReached(1, true));
  EXPECT_EQ(Record(1).comboCount, 1);
  EXPECT_FALSE(status.StepRanbu());
  EXPECT_EQ(Record(1).ranbu.stocks, 1);
  EXPECT_TRUE(status.AddStratagemGauge(0.0f) == false);
  status.AddAwakeCount(1501);
  EXPECT_TRUE(status.IsAwakeCountOver());
  EXPECT_FALSE(status.StepAwake(false));
  EXPECT_EQ(Record(1).awakePoints, 800);
  EXPECT_EQ(status.GetAwakeCount(), 0);
}

}  // namespace
