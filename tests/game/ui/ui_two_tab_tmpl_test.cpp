// The two-row tab: where it puts its rows, how their counters run at either
// frame rate, and the order in which it hands its operations on.

#include "game/ui/ui_two_tab_tmpl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"

namespace {

std::vector<std::string> g_rowCalls;

// Records every operation with the position and counter it saw.
template <int kRow>
class RecordingRow : public CUiTabBase {
 public:
  void Update() override {
    seenX = x;
    seenY = y;
    seenTicks = ticks;
    g_rowCalls.push_back(Name() + ".update");
  }
  void Draw() override { g_rowCalls.push_back(Name() + ".draw"); }
  void Hook3() override { g_rowCalls.push_back(Name() + ".hook3"); }
  static std::string Name() { return kRow == 0 ? "upper" : "lower"; }

  float seenX = -1.0f;
  float seenY = -1.0f;
  int32_t seenTicks = -1;
};

enum CATEGORY_ID : int32_t {};
enum INITIAL_ID : int32_t {};
using TwoTab = CUiTwoTabTmpl<CATEGORY_ID, INITIAL_ID, RecordingRow<0>, RecordingRow<1>>;

class TwoTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameRate(1);
    g_rowCalls.clear();
  }
  void TearDown() override { SetFrameRate(1); }
};

TEST_F(TwoTabTest, RowsArePlacedOneRowApartBeforeEitherUpdates) {
  struct Case {
    float x, y;
    float upperY;
  };
  const Case cases[] = {{100.0f, 200.0f, 168.0f}, {0.0f, 0.0f, -32.0f}, {-40.5f, 32.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    TwoTab tab;
    tab.x = c.x;
    tab.y = c.y;
    tab.Update();
    EXPECT_EQ(tab.upperTab.seenX, c.x);
    EXPECT_EQ(tab.upperTab.seenY, c.upperY);
    EXPECT_EQ(tab.lowerTab.seenX, c.x);
    EXPECT_EQ(tab.lowerTab.seenY, c.y);
  }
}

// Each row's counter comes round at 180 and has advanced before its own
// Update runs; the two-row tab's own counter is the view's business.
TEST_F(TwoTabTest, RowCountersAdvanceByTheFrameTicksModulo180) {
  struct Case {
    int32_t rate;
    int32_t upperBefore, lowerBefore;
    int32_t upperAfter, lowerAfter;
  };
  const Case cases[] = {{1, 0, 178, 1, 179}, {1, 179, 5, 0, 6}, {2, 179, 178, 1, 0}, {2, 10, 177, 12, 179}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " " << c.upperBefore << " " << c.lowerBefore);
    ASSERT_TRUE(SetFrameRate(c.rate));
    TwoTab tab;
    tab.ticks = 7;
    tab.upperTab.ticks = c.upperBefore;
    tab.lowerTab.ticks = c.lowerBefore;
    tab.Update();
    EXPECT_EQ(tab.upperTab.ticks, c.upperAfter);
    EXPECT_EQ(tab.lowerTab.ticks, c.lowerAfter);
    EXPECT_EQ(tab.upperTab.seenTicks, c.upperAfter);
    EXPECT_EQ(tab.lowerTab.seenTicks, c.lowerAfter);
    EXPECT_EQ(tab.ticks, 7);
  }
}

TEST_F(TwoTabTest, OperationsGoToTheUpperRowThenTheLower) {
  TwoTab tab;
  CUiTabBase& asTab = tab;
  asTab.Update();
  asTab.Draw();
  asTab.Hook3();
  EXPECT_EQ(g_rowCalls, (std::vector<std::string>{"upper.update", "lower.update", "upper.draw", "lower.draw",
                                               "upper.hook3", "lower.hook3"}));
}

// A base whose rows were never bound (or were unbound) does nothing.
TEST_F(TwoTabTest, AMissingRowIsPassedOver) {
  TwoTab tab;
  tab.upper = nullptr;
  tab.Update();
  tab.Draw();
  tab.Hook3();
  EXPECT_EQ(g_rowCalls, (std::vector<std::string>{"lower.update", "lower.draw", "lower.hook3"}));
  EXPECT_EQ(tab.upperTab.ticks, 0);
}

// Built from simple tabs, the upper row starts active and the lower one
// inactive; both carry their value from 0 and point back at their rows.
TEST_F(TwoTabTest, AFreshTwoRowTabHasOnlyItsUpperRowActive) {
  CUiTwoTabTmpl<CATEGORY_ID, INITIAL_ID, CUiSimpleTabTmpl<CATEGORY_ID>, CUiSimpleTabTmpl<INITIAL_ID>> tab;
  EXPECT_TRUE(tab.upperTab.active);
  EXPECT_FALSE(tab.lowerTab.active);
  EXPECT_EQ(tab.upper, &tab.upperTab);
  EXPECT_EQ(tab.lower, &tab.lowerTab);
  EXPECT_EQ(tab.upperTab.value, CATEGORY_ID{});
  EXPECT_EQ(tab.lowerTab.value, INITIAL_ID{});
  EXPECT_EQ(tab.upperTab.ticks, 0);
  EXPECT_EQ(tab.lowerTab.ticks, 0);
}

}  // namespace
