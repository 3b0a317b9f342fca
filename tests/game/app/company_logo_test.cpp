// The company logo: the fade timings at both frame rates, the fade quad's
// alpha through the fades, a soft reset ending it at once, a logo without
// its picture still ending, and the runner's reference on the picture.

#include "game/app/company_logo.h"

#include <gtest/gtest.h>

#include "engine/core/frame_timer.h"
#include "engine/gfx/dx9_tex_context.h"
#include "platform/testkit/sandbox.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/test_allocator.h"

namespace {

class CompanyLogoTest : public ::testing::Test {
 protected:
  void TearDown() override { SetFrameRate(1); }

  // A logo shown from a picture of the test's own (Setup's fade start
  // without the archive).
  void StartShown(CCompanyLogo* logo) {
    logo->picture = hxgl::CDX9TexContext::Create(&allocator_, kPictureTiles);
    logo->phase = 0;
    logo->fadeState = kLogoFadingIn;
    logo->fadeTimer = 0.0f;
  }

  // Updates until the result is set; the number of updates.
  static int32_t UpdatesToEnd(CCompanyLogo* logo) {
    int32_t n = 0;
    while (logo->resultCode.load() == kFrameRunning && n < 10000) {
      logo->Update();
      ++n;
    }
    return n;
  }

  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{pf::ClockMode::kFast}};
  FrameWorld world_;
  TestAllocator allocator_;
};

TEST_F(CompanyLogoTest, FadeInShowAndFadeOutTakeTheirTicksAtEitherRate) {
  struct Case {
    int32_t ticksPerFrame;
    int32_t updates;  // until the result is 1
  };
  // 31 + 121 + 31 ticks of fades, then black is seen and the next step ends
  // it. At 2 ticks a frame every state passes its bound one frame sooner.
  for (const Case& c : {Case{1, 31 + 121 + 31 + 2}, Case{2, 16 + 61 + 16 + 2}}) {
    SCOPED_TRACE(c.ticksPerFrame);
    SetFrameRate(c.ticksPerFrame);
    CCompanyLogo logo;
    StartShown(&logo);
    EXPECT_EQ(UpdatesToEnd(&logo), c.updates);
    EXPECT_EQ(logo.resultCode.load(), 1);
    EXPECT_EQ(logo.phase, 4);
    EXPECT_EQ(logo.fadeState, kLogoBlack);
  }
}

TEST_F(CompanyLogoTest, TheFadeQuadFollowsTheFadeState) {
  CCompanyLogo logo;
  StartShown(&logo);
  struct Step {
    int32_t updates;  // more updates before this check
    int32_t state;
    uint8_t alpha;
  };
  const Step steps[] = {
      {0, kLogoFadingIn, 255},  {15, kLogoFadingIn, 127}, {15, kLogoFadingIn, 0},   {1, kLogoShown, 0},
      {121, kLogoFadingOut, 0}, {15, kLogoFadingOut, 127}, {16, kLogoBlack, 255},
  };
  for (const Step& s : steps) {
    for (int32_t i = 0; i < s.updates; ++i) logo.Update();
    logo.PrepareDraw();
    EXPECT_EQ(logo.fadeState, s.state);
    EXPECT_EQ(logo.fadeQuad.colour.a, s.alpha) << "state " << s.state;
  }
  // The picture lies under the quad as its tiles.
  EXPECT_FALSE(logo.tiles[14].IsHidden());
  EXPECT_FLOAT_EQ(logo.tiles[14].x0, 1024.0f);
  EXPECT_FLOAT_EQ(logo.tiles[14].y0, 512.0f);
}

TEST_F(CompanyLogoTest, ASoftResetEndsTheLogoAtOnceWithFour) {
  CCompanyLogo logo;
  StartShown(&logo);
  for (int32_t i = 0; i < 40; ++i) logo.Update();
  EXPECT_FALSE(logo.IsDone());
  world_.pads->combinationLatch = 1;
  EXPECT_TRUE(logo.IsDone());
  EXPECT_EQ(logo.resultCode.load(), kFrameSoftReset);
}

TEST_F(CompanyLogoTest, ALogoWithoutItsPictureStaysBlackAndStillEnds) {
  CCompanyLogo logo;
  logo.Setup(0);  // no archive: no picture
  EXPECT_EQ(logo.picture, nullptr);
  EXPECT_EQ(logo.phase, 0);
  EXPECT_EQ(logo.fadeState, kLogoBlack);
  logo.PrepareDraw();
  EXPECT_EQ(logo.fadeQuad.colour.a, 255);
  for (const CPrimSprt& tile : logo.tiles) EXPECT_TRUE(tile.IsHidden());
  EXPECT_EQ(UpdatesToEnd(&logo), kLogoBlankTicks);
  EXPECT_EQ(logo.resultCode.load(), 1);
}

TEST_F(CompanyLogoTest, RunCompanyLogoRunsTheFrameToItsEnd) {
  EXPECT_TRUE(RunCompanyLogo(1));
  EXPECT_TRUE(RunCompanyLogo(0));
}

}  // namespace
