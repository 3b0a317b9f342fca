// The officer-acceptance window: bytes 202 and 203, a stored byte out of
// range kept through decide, the cancel path and the defaults row.

#include "game/modes/settings/accept_bushou_setting.h"

#include "tests/game/modes/settings/settings_fixture.h"

namespace {

// Drives one acceptance window through the fixture's single-frame presses and checks its two
// choices against the option bytes behind them. Opening loads the bytes into the choices, sideways
// presses edit the choices alone, and a decide press on the decide row writes them back. Byte()
// takes the option's own number, counted from 192, so 202 is options[10].
class AcceptBushouTest : public SettingsFixture {
 protected:
  int8_t& Byte(int32_t b) { return Options()->options[b - 192]; }
  CAcceptBushouSetting window_;
};

TEST_F(AcceptBushouTest, AnOutOfRangeByteIsKeptByDecideUntilChanged) {
  Byte(202) = 5;
  Byte(203) = 1;
  OpenNow(&window_);
  EXPECT_EQ(window_.choices[0], -1);
  MoveTo(&window_, kAcceptBushouDecideRow);
  EXPECT_EQ(Press(&window_, Decide()), 1);
  EXPECT_EQ(Byte(202), 5);
  EXPECT_EQ(Byte(203), 1);
  // Left or right on a -1 choice gives 1.
  for (uint32_t button : {kPadLeft, kPadRight}) {
    // Byte 202 still holds 5, so each reopening loads -1 again and both buttons start from the
    // same state.
    OpenNow(&window_);
    Press(&window_, button);
    EXPECT_EQ(window_.choices[0], 1);
  }
}

TEST_F(AcceptBushouTest, CancelMovesToDecideThenClosesAndReloads) {
  Byte(202) = 1;
  OpenNow(&window_);
  Press(&window_, kPadLeft);
  EXPECT_EQ(window_.choices[0], 0);
  MoveTo(&window_, kAcceptBushouDefaultsRow);
  EXPECT_EQ(Press(&window_, Cancel()), 0);
  EXPECT_EQ(window_.cursor, kAcceptBushouDecideRow);
  EXPECT_EQ(Press(&window_, Cancel()), 1);
  EXPECT_EQ(window_.choices[0], 1);
  EXPECT_EQ(Byte(202), 1);
  // One cursor sound is the left press and the other the first cancel's jump to the decide row;
  // MoveTo plays none.
  EXPECT_EQ(sounds_, (std::vector<int32_t>{kUiSeCursor, kUiSeCursor, kUiSeCancel}));
}

TEST_F(AcceptBushouTest, DefaultsThenDecideStoresZeroInBoth) {
  Byte(202) = 1;
  Byte(203) = 9;
  OpenNow(&window_);
  MoveTo(&window_, kAcceptBushouDefaultsRow);
  EXPECT_EQ(Press(&window_, Decide()), 0);
  EXPECT_EQ(Byte(202), 1);  // not yet stored
  MoveTo(&window_, kAcceptBushouDecideRow);
  EXPECT_EQ(Press(&window_, Decide()), 1);
  EXPECT_EQ(Byte(202), 0);
  EXPECT_EQ(Byte(203), 0);
}

TEST_F(AcceptBushouTest, SidewaysOnTheButtonRowsDoesNothing) {
  OpenNow(&window_);
  MoveTo(&window_, kAcceptBushouDefaultsRow);
  Press(&window_, kPadRight);
  EXPECT_EQ(window_.choices[0], 0);
  EXPECT_EQ(window_.choices[1], 0);
  EXPECT_TRUE(sounds_.empty());
}

}  // namespace
