// Resolution types, aspect classes and the letterbox geometry of the two
// window modes, on the record window and the recording adapter.

#include "game/app/display_modes.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/app/device_lost_resolver.h"
#include "game/app/game_settings.h"
#include "game/app/window_mode.h"
#include "pf/gfx.h"
#include "platform/testkit/gfx_capture.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"

namespace {

namespace g = pf::gfx;

// Every size of the resolution table, as an adapter that lists them all.
std::vector<g::DisplayMode> AllTypeModes() {
  std::vector<g::DisplayMode> modes;
  for (int32_t type = 0; type < kResolutionTypeCount; ++type) {
    // Types are pushed in ascending order, each with the table's own size, so the desktop alone
    // limits what a test can select.
    modes.push_back(g::DisplayMode{static_cast<uint32_t>(GetScreenWidthForType(type)),
                                   static_cast<uint32_t>(GetScreenHeightForType(type)), 60, g::kFmtX8R8G8B8});
  }
  return modes;
}

class DisplayModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSettingsDefaults(GetGameSettings());
    context_ = GetDeviceContext();
    // The context comes from an accessor and not from the fixture, so it is reset here and again
    // in TearDown; otherwise flags such as threeQuarterRender could leak into the next test.
    InitDeviceContext(context_);
    context_->window = pf::testkit::MakeTestWindow("DisplayModesTest", 640, 480);
    context_->windowedStyle = pf::wnd::kWsVisible | pf::wnd::kWsCaption;
    d3d_ = g::Direct3DCreate9(g::kSdkVersion);
    ASSERT_NE(d3d_, nullptr);
    context_->creation.d3d = d3d_;
  }
  void TearDown() override {
    // The reset comes before the Release, while creation.d3d still points to a live object.
    InitDeviceContext(context_);
    d3d_->Release();
  }

  // Sets the inputs SetWindowMode works from. The desktop size goes first because the aspect class
  // stored next is meant to describe it.
  void Configure(int32_t type, bool windowed, int32_t desktopWidth, int32_t desktopHeight) {
    window_.SetDesktop(desktopWidth, desktopHeight);
    context_->desktopAspect = GetScreenAspectClass();
    context_->windowed = windowed ? 1 : 0;
    GetGameSettings().resolution.store(type);
  }

  // These three are constructed before SetUp creates the window and the Direct3D object, and
  // destroyed in reverse order after TearDown.
  pf::testkit::Sandbox sandbox_;
  pf::testkit::GfxCapture capture_;
  pf::testkit::WindowScript window_;
  CDeviceLostResolver* context_ = nullptr;
  // Holds the reference that TearDown releases; the context only gets a copy of the pointer.
  g::CD3D9* d3d_ = nullptr;
};

TEST(AspectClassTest, EachRatioHasItsClassAndAnythingElseIsZero) {
  struct Case {
    int32_t w, h, aspect;
  };
  // The match is exact: 1366 x 768 is close to 16:9, but 1366 * 9 = 12294 and 768 * 16 = 12288, so
  // it has no class. The empty size 0 x 0 counts as 16:9.
  for (const Case c : {Case{1920, 1080, kAspect16x9}, Case{1024, 768, kAspect4x3}, Case{1280, 1024, kAspect5x4},
                       Case{1280, 768, kAspect15x9}, Case{1920, 1200, kAspect16x10}, Case{1366, 768, 0},
                       Case{0, 0, kAspect16x9}, Case{1000, 3, 0}}) {
    EXPECT_EQ(AspectClassOf(c.w, c.h), c.aspect) << c.w << " x " << c.h;
  }
}

TEST_F(DisplayModesTest, TypesOutsideTheTableReadAsTenTwentyFour) {
  // One value below the table, the first one past it and one far out. The render height 576 is
  // 1024 * 9 / 16.
  for (const int32_t type : {-1, 11, 1000}) {
    EXPECT_EQ(GetScreenWidthForType(type), 1024);
    EXPECT_EQ(GetScreenHeightForType(type), 768);
    EXPECT_EQ(GetRenderHeightForType(type), 576);
  }
  EXPECT_EQ(GetRenderHeightForType(8), 900);
  context_->threeQuarterRender = 1;
  EXPECT_EQ(GetRenderHeightForType(8), 900);  // 1200 x 0.75
  EXPECT_EQ(GetRenderHeightForType(1), 450);
  // threeQuarterRender is still 1 here, so this also checks that full height takes precedence.
  context_->fullHeightRender = 1;
  EXPECT_EQ(GetRenderHeightForType(8), 1200);
}

struct LetterboxCase {
  const char* name;
  int32_t type;
  int32_t desktopWidth, desktopHeight;
  int32_t renderHeight;
  // The bar above the picture, half of what the render height leaves free: (768 - 576) / 2 = 96
  // for type 2, (1024 - 720) / 2 = 152 for type 6.
  int32_t viewportY;
  uint8_t fullHeight, threeQuarter;
};

class LetterboxTest : public DisplayModesTest, public ::testing::WithParamInterface<LetterboxCase> {};

TEST_P(LetterboxTest, FullScreenPlacesThePictureForTheDesktop) {
  const LetterboxCase& c = GetParam();
  Configure(c.type, false, c.desktopWidth, c.desktopHeight);
  EXPECT_EQ(SetWindowMode(context_), 0);
  EXPECT_EQ(GetRenderHeight(), c.renderHeight);
  EXPECT_EQ(context_->viewportX, 0);
  EXPECT_EQ(context_->viewportY, c.viewportY);
  EXPECT_EQ(context_->fullHeightRender, c.fullHeight);
  EXPECT_EQ(context_->threeQuarterRender, c.threeQuarter);
  // The client area keeps the full screen size even when the picture is letterboxed; only the
  // render height and viewportY change.
  EXPECT_EQ(context_->clientWidth, GetScreenWidth());
  EXPECT_EQ(context_->clientHeight, GetScreenHeight());
  pf::testkit::WindowScript::WindowState state;
  ASSERT_TRUE(window_.State(context_->window, &state));
  EXPECT_EQ(state.style, pf::wnd::kWsPopup | pf::wnd::kWsVisible | pf::wnd::kWsSysMenu);
}

// The desktop matters as much as the type: type 2 is 576 high on a 4:3 desktop but fills all 768
// lines on a 16:9 one. Names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, LetterboxTest,
    ::testing::Values(LetterboxCase{"FourThreeOnFourThree", 2, 1024, 768, 576, 96, 0, 0},
                      LetterboxCase{"FiveFourOnFourThree", 6, 1024, 768, 720, 152, 0, 0},
                      LetterboxCase{"WideOnFourThree", 3, 1024, 768, 540, 90, 0, 1},
                      LetterboxCase{"WideOnWide", 9, 1920, 1080, 1080, 0, 1, 0},
                      LetterboxCase{"FourThreeOnWide", 2, 1920, 1080, 768, 0, 1, 0},
                      LetterboxCase{"SixteenTenOnFiveFour", 10, 1280, 1024, 1200, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayModesTest, AWindowTooLargeForTheDesktopFallsBackToTheLargestThatFits) {
  capture_.SetAdapterModes(AllTypeModes());
  Configure(9, true, 1280, 1024);
  // A stale offset, so the 0 expected below proves that window mode resets it.
  context_->viewportY = 33;
  EXPECT_EQ(SetWindowMode(context_), 0);
  // Type 6 (1280 x 1024, render height 720) fits; 7 (1600 x 900) does not.
  EXPECT_EQ(GetGameSettings().resolution.load(), 6);
  EXPECT_EQ(context_->clientWidth, 1280);
  EXPECT_EQ(context_->clientHeight, 720);
  EXPECT_EQ(context_->viewportY, 0);
  pf::testkit::WindowScript::WindowState state;
  ASSERT_TRUE(window_.State(context_->window, &state));
  EXPECT_EQ(state.style, context_->windowedStyle);
}

TEST_F(DisplayModesTest, AWindowNeverFallsBackToTypeZero) {
  capture_.SetAdapterModes(AllTypeModes());
  Configure(9, true, 800, 500);
  SetWindowMode(context_);
  // Only 640 x 480 fits, and it is never tried: the configured type stays.
  EXPECT_TRUE(context_->modeTable[0].available);
  EXPECT_EQ(GetGameSettings().resolution.load(), 9);
}

TEST_F(DisplayModesTest, TheModeTableFollowsTheAdapterAndTheDesktop) {
  capture_.SetAdapterModes({g::DisplayMode{1280, 720, 75, g::kFmtX8R8G8B8},
                            g::DisplayMode{1920, 1080, 60, g::kFmtX8R8G8B8}});
  Configure(3, false, 1280, 1024);
  // The height comes before the width in this call.
  EXPECT_TRUE(IsDisplayModeAvailable(context_, 720, 1280));
  EXPECT_TRUE(IsDisplayModeAvailable(context_, 1080, 1920));
  EXPECT_FALSE(IsDisplayModeAvailable(context_, 480, 640));
  // A mode the adapter does not list keeps its size in the table and is only reported unavailable.
  EXPECT_EQ(context_->modeTable[0].width, 640);
  // In a window a mode larger than the desktop is cleared.
  context_->windowed = 1;
  EXPECT_FALSE(IsDisplayModeAvailable(context_, 1080, 1920));
  // Only the query ran since windowed changed, so the query itself refreshes the table.
  EXPECT_EQ(context_->modeTable[9].width, 0);
  EXPECT_TRUE(IsDisplayModeAvailable(context_, 720, 1280));
  // Without a Direct3D object nothing is available.
  context_->creation.d3d = nullptr;
  EXPECT_FALSE(IsDisplayModeAvailable(context_, 720, 1280));
}

}  // namespace
