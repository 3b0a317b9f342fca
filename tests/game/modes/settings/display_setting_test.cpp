// The display window: the choices' wrap, the brightness gauge's ends and
// its refusal in a window, the live preview undone by cancel, and byte 195
// carried through.

#include "game/modes/settings/display_setting.h"

#include "game/app/device_lost_resolver.h"
#include "game/app/game_system.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/prim_stretch9.h"
#include "tests/game/modes/settings/settings_fixture.h"

namespace {

// Exercises the display window's choice rows and brightness gauge, then what drawing them queues.
// Opening loads the option bytes, edits stay in the window until decide stores them, and a
// brightness change also reaches the game system at once, which is why cancel must put it back.
// The live value is half of 16 minus the option: 0 gives 8.0, 12 gives 2.0 and 15 gives 0.5. The
// device's windowed flag is shared and blocks brightness changes, so the fixture clears it for
// each test and restores it afterwards.
class DisplaySettingTest : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    windowed_ = GetDeviceContext()->windowed;
    GetDeviceContext()->windowed = 0;
  }
  void TearDown() override {
    GetDeviceContext()->windowed = windowed_;
    SettingsFixture::TearDown();
  }
  int8_t& Byte(int32_t b) { return Options()->options[b - 192]; }
  static float Gamma() { return GetGameSystem()->brightness.load(); }

  uint8_t windowed_ = 1;
  CDisplaySetting window_;
};

TEST_F(DisplaySettingTest, ThreeValueRowsWrapAndTwoValueRowsToggle) {
  OpenNow(&window_);
  Press(&window_, kPadLeft);
  EXPECT_EQ(window_.choices[0], 2);
  Press(&window_, kPadRight);
  EXPECT_EQ(window_.choices[0], 0);
  MoveTo(&window_, 2);
  Press(&window_, kPadLeft);
  EXPECT_EQ(window_.choices[2], 1);
  // Held sideways on a choice row does nothing: those rows read fresh
  // presses only.
  Press(&window_, 0, kPadRight);
  EXPECT_EQ(window_.choices[2], 1);
}

TEST_F(DisplaySettingTest, OutOfRangeBytesReadAsTheirSubstitutes) {
  Byte(192) = -3;
  Byte(193) = 7;
  Byte(196) = 4;
  Byte(201) = 16;
  OpenNow(&window_);
  EXPECT_EQ(window_.choices[0], 0);
  EXPECT_EQ(window_.choices[1], 2);
  EXPECT_EQ(window_.choices[2], 1);
  // Brightness gets no substitute inside 0 to 15: 16 loads as -1, which decide takes as unchanged
  // and does not store.
  EXPECT_EQ(window_.brightness, -1);
  // Decide without a change leaves the out-of-range brightness alone.
  MoveTo(&window_, kDisplayDecideRow);
  EXPECT_EQ(Press(&window_, Decide()), 1);
  EXPECT_EQ(Byte(201), 16);
  // An option of 16 yields 8.0, the same as 0, not the 0.0 that the halving would give.
  EXPECT_EQ(Gamma(), 8.0f);
}

TEST_F(DisplaySettingTest, BrightnessStopsAtItsEndsAndRepeats) {
  Byte(201) = 1;
  OpenNow(&window_);
  MoveTo(&window_, kDisplayBrightnessRow);
  Press(&window_, 0, kPadLeft);  // held repeats work here
  EXPECT_EQ(window_.brightness, 0);
  EXPECT_EQ(Gamma(), 8.0f);
  sounds_.clear();
  Press(&window_, kPadLeft);
  EXPECT_EQ(window_.brightness, 0);
  EXPECT_TRUE(sounds_.empty());
  // Set directly to start one step below the top: the first press reaches 15 with a sound, the
  // second changes nothing and is silent.
  window_.brightness = 14;
  Press(&window_, kPadRight);
  Press(&window_, kPadRight);
  EXPECT_EQ(window_.brightness, 15);
  EXPECT_EQ(Gamma(), 0.5f);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{kUiSeCursor}));
}

TEST_F(DisplaySettingTest, InAWindowTheBrightnessIsRefusedButOtherRowsWork) {
  GetDeviceContext()->windowed = 1;
  OpenNow(&window_);
  MoveTo(&window_, kDisplayBrightnessRow);
  Press(&window_, kPadRight);
  EXPECT_EQ(window_.brightness, 8);
  EXPECT_EQ(sounds_, (std::vector<int32_t>{kUiSeRefused}));
  MoveTo(&window_, 1);
  Press(&window_, kPadRight);
  EXPECT_EQ(window_.choices[1], 1);
}

TEST_F(DisplaySettingTest, DefaultsThenCancelLeavesTheBlockAndRestoresTheBrightness) {
  Byte(192) = 2;
  Byte(195) = 1;
  Byte(201) = 12;
  OpenNow(&window_);
  MoveTo(&window_, kDisplayDefaultsRow);
  Press(&window_, Decide());
  // The defaults take effect on the live brightness at once, 4.0 for option 8, but the block still
  // holds 12 until a decide.
  EXPECT_EQ(window_.brightness, kDisplayDefaultBrightness);
  EXPECT_EQ(Gamma(), 4.0f);
  EXPECT_EQ(Press(&window_, Cancel()), 0);  // to the decide row
  EXPECT_EQ(Press(&window_, Cancel()), 1);
  EXPECT_EQ(Byte(192), 2);
  EXPECT_EQ(Byte(195), 1);
  EXPECT_EQ(Byte(201), 12);
  EXPECT_EQ(window_.choices[0], 2);
  // Cancel goes back to the stored 12, and (16 - 12) / 2 gives 2.0 again.
  EXPECT_EQ(Gamma(), 2.0f);
}

TEST_F(DisplaySettingTest, Byte195IsKeptByDecideUnlessTheDefaultsRowRan) {
  Byte(195) = 1;
  OpenNow(&window_);
  MoveTo(&window_, kDisplayDecideRow);
  Press(&window_, Decide());
  EXPECT_EQ(Byte(195), 1);
  // Byte 195 is still 1 at this reopening, so the 0 stored below comes from the defaults row.
  OpenNow(&window_);
  MoveTo(&window_, kDisplayDefaultsRow);
  Press(&window_, Decide());
  MoveTo(&window_, kDisplayDecideRow);
  Press(&window_, Decide());
  EXPECT_EQ(Byte(195), 0);
  EXPECT_EQ(Byte(201), kDisplayDefaultBrightness);
}

}  // namespace

namespace {

// Adds the 2D draw list that Draw() queues into; it is destroyed before the base teardown, in
// reverse order of creation.
class SettingDrawTest : public DisplaySettingTest {
 protected:
  void SetUp() override {
    DisplaySettingTest::SetUp();
    ASSERT_TRUE(Create2DDrawList());
  }
  void TearDown() override {
    DestroyDrawList();
    DisplaySettingTest::TearDown();
  }
};

TEST_F(SettingDrawTest, AClosedWindowQueuesNothingAndAnOpenOneItsThreeRanges) {
  window_.Reset();
  window_.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0);
  window_.Open(1, 1, 0);
  window_.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 3);
  // The defaults and decide rows sit at the foot of the window, the value
  // rows 38 apart from the top.
  const CPrimStretch9& defaults = window_.prims.rows[kDisplayDefaultsRow].frames[0];
  EXPECT_EQ(defaults.x0, kSettingWindowX + 7.0f);
  EXPECT_EQ(defaults.y0, kSettingWindowY + 387.0f);
  EXPECT_EQ(defaults.x1 - defaults.x0, kSettingButtonWidth);
  // Row 2 sits two steps down: 7 + 2 * 38 = 83 below the window's top.
  EXPECT_EQ(window_.prims.rows[2].frames[0].y0, kSettingWindowY + 7.0f + 76.0f);
  // Rows past the window's own are hidden.
  EXPECT_TRUE(window_.prims.rows[kDisplayRows].label.IsHidden());
  // Two values on a two-value row, three on a three-value row.
  EXPECT_FALSE(window_.prims.rows[0].values[2].IsHidden());
  EXPECT_TRUE(window_.prims.rows[2].values[2].IsHidden());
}

TEST_F(SettingDrawTest, TheBrightnessGaugeIsHiddenInAWindow) {
  Byte(201) = 15;
  OpenNow(&window_);
  window_.Draw();
  const CPrimStretch9& gauge = window_.prims.rows[kDisplayBrightnessRow].gauge;
  EXPECT_FALSE(gauge.IsHidden());
  EXPECT_EQ(gauge.x1 - gauge.x0, kSettingGaugeWidth);
  GetDeviceContext()->windowed = 1;
  // The gauge's hidden state is settled in Draw(), so the changed flag needs a second draw to
  // show.
  window_.Draw();
  EXPECT_TRUE(gauge.IsHidden());
}

TEST_F(SettingDrawTest, AFullDrawListTakesNoMoreRanges) {
  OpenNow(&window_);
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&window_.transform, &window_.transform + 1, 0));
  // The list is already full, so Draw() must drop its ranges rather than push the count past the
  // capacity.
  window_.Draw();
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
}

TEST(SettingGaugeWidth, ScalesByFifteenthsAndRefusesOutOfRange) {
  struct Case {
    int32_t value;
    float width;
  };
  // A fifteenth of 420 is 28, so 8 gives 224; -1, the loaded form of an out-of-range byte, gives
  // an empty gauge.
  const Case cases[] = {{0, 0.0f}, {15, 420.0f}, {8, 224.0f}, {-1, 0.0f}, {16, 0.0f}};
  for (const Case& c : cases) EXPECT_EQ(SettingGaugeWidth(c.value), c.width) << c.value;
}

}  // namespace
