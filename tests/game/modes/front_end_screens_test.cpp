// The title and main-menu screens, alone and in the mode sequence. The fast
// clock paces the frames; no test asserts a time.

#include "game/modes/front_end_screens.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/app/gameflow.h"
#include "game/app/main_loop.h"
#include "game/app/mode_services.h"
#include "game/modes/main_menu_frame.h"
#include "game/data/state/link_tex_set.h"
#include "game/modes/title_credit_frame.h"
#include "game/ui/sheet_sprites.h"
#include "platform/testkit/sandbox.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/modes/front_end_world.h"
#include "tests/support/scoped_services.h"

namespace {

class FrontEndTest : public FrontEndWorld {
 protected:
  void SetUp() override {
    SetUpWorld();
    GetFrontEndState() = FrontEndState{};
  }

  ScopedServices<&GetModeServices, &InstallModeServices> services_;
};

TEST_F(FrontEndTest, TheTitleFadesInWaitsForStartAndFadesOutToTheMainMenu) {
  static std::vector<int32_t> sounds;
  sounds.clear();
  ui_->playSystemSe = [](int32_t id, float volume) {
    if (volume == 1.0f) sounds.push_back(id);
  };
  CTitleCreditFrame title;
  ASSERT_TRUE(RequestBackRead(0, &LoadTitleResources, nullptr, kFrontEndReadPriority));
  ASSERT_TRUE(WaitFor([&] {
    PollBackReaders();
    title.UpdateStep();
    return title.state != 1;
  }));
  EXPECT_TRUE(IsTitleResourceFlagSet());
  int32_t steps = 0;
  while (title.state != 3 && steps < 100) {
    title.UpdateStep();
    ++steps;
  }
  ASSERT_EQ(title.state, 3);
  EXPECT_GE(steps, 15);  // the 0.25-second fade-in
  world_->pads->pads[0].pressed = CTitleCreditFrame::kStartButton;
  title.UpdateStep();
  world_->pads->pads[0].pressed = 0;
  EXPECT_EQ(title.state, 5);
  EXPECT_EQ(sounds, std::vector<int32_t>{CTitleCreditFrame::kStartSe});
  for (steps = 0; title.resultCode.load() == 0 && steps < 100; ++steps) title.UpdateStep();
  EXPECT_EQ(title.resultCode.load(), 1);
  EXPECT_EQ(title.timedOut, 0);
  EXPECT_EQ(sounds.size(), 1u);  // once, not again while fading out
}

// A title whose pictures cannot be read quits the program.
class TitleWithoutPicturesTest : public FrontEndWorld {
 protected:
  void SetUp() override { SetUpWorld(kTitlePackFiles[1]); }
};

TEST_F(TitleWithoutPicturesTest, TheTitleQuits) {
  EXPECT_EQ(RunTitleFrame(), 3);
  EXPECT_FALSE(IsTitleResourceFlagSet());
  EXPECT_EQ(GetFrontTexturePack()->count, 0);
}

// The prompt is drawn from the pack's second sprite sheet: a title pack
// without it is a title that cannot be shown.
class TitleWithoutSheetsTest : public FrontEndWorld {
 protected:
  void SetUp() override { SetUpWorld(-1, false); }
};

TEST_F(TitleWithoutSheetsTest, TheTitleQuits) {
  EXPECT_EQ(RunTitleFrame(), 3);
  EXPECT_FALSE(IsTitleResourceFlagSet());
  EXPECT_EQ(GetFrontSpriteSheets(), nullptr);
}

TEST_F(FrontEndTest, TheTitleDrawsItsLogoAndBlinkingPromptOnceItsPicturesAreIn) {
  CTitleCreditFrame title;
  title.PrepareDraw();
  EXPECT_EQ(title.spritesReady, 0);  // nothing to show before the read
  ASSERT_TRUE(RequestBackRead(0, &LoadTitleResources, nullptr, kFrontEndReadPriority));
  ASSERT_TRUE(WaitFor([&] {
    PollBackReaders();
    title.UpdateStep();
    return title.state != 1;
  }));
  ASSERT_NE(GetFrontSpriteSheets(), nullptr);
  title.PrepareDraw();
  ASSERT_EQ(title.spritesReady, 1);
  struct Place {
    float x, y;
  };
  const Place places[4] = {{kTitleLogoX, kTitleLogoY},
                           {kTitleCopyrightX, kTitleCopyrightY},
                           {kTitlePromptX, kTitlePromptY},
                           {kTitlePromptX, kTitlePromptY}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(title.sprites[i].IsHidden()) << i;
    EXPECT_EQ(title.sprites[i].x0, places[i].x) << i;
    EXPECT_EQ(title.sprites[i].y0, places[i].y) << i;
  }
  EXPECT_TRUE(title.sprites[4].IsHidden());
  EXPECT_EQ(title.sprites[2].colour.a, 255);
  EXPECT_EQ(title.sprites[3].colour.a, 0);  // fading in: no glow yet
  for (int32_t steps = 0; title.state != 3 && steps < 100; ++steps) title.UpdateStep();
  ASSERT_EQ(title.state, 3);
  for (int32_t steps = 0; steps < 30; ++steps) title.UpdateStep();
  ASSERT_GT(title.blinkCounter, 0);
  title.PrepareDraw();
  EXPECT_EQ(title.sprites[3].colour.a, PulseAlpha(title.blinkCounter, 0));
  EXPECT_GT(title.sprites[3].colour.a, 0);
}

TEST_F(FrontEndTest, TheOptionsReadTheirPictureWithTheirSpriteRecordAndReleaseBoth) {
  CTitleCreditFrame frame;  // any screen to report to
  ASSERT_TRUE(RequestBackRead(0, &LoadOptionResources, nullptr, kFrontEndReadPriority));
  ASSERT_TRUE(WaitFor([&] {
    PollBackReaders();
    return IsOptionResourceReady(&frame) || frame.resultCode.load() != 0;
  }));
  EXPECT_TRUE(IsOptionResourceFlagSet());
  EXPECT_NE(GetLinkTexSet(LINK_TEX_SET_23), nullptr);
  ReleaseOptionResources();
  EXPECT_FALSE(IsOptionResourceFlagSet());
  EXPECT_EQ(GetLinkTexSet(LINK_TEX_SET_23), nullptr);
}

// A read that no reader holds and that never set its flag (refused when
// every slot was taken, or dropped by a stop) can never finish: waiting on
// would hold the screen for good, so it quits as a failed read does.
TEST_F(FrontEndTest, AScreenWhosePackReadIsNoLongerHeldQuits) {
  for (bool (*ready)(CFrame*) : {&IsTitleResourceReady, &IsMainMenuResourceReady}) {
    CTitleCreditFrame frame;
    EXPECT_FALSE(ready(&frame));
    EXPECT_EQ(frame.resultCode.load(), kFrameQuit);
  }
}

// The program's first modes on their own: the opening (no movie plays
// here), then the title, which nobody touches: after 900 ticks it fades out
// and the opening comes again.
TEST_F(FrontEndTest, AnUntouchedTitleGoesBackToTheOpening) {
  InstallFrontEndScreens();
  static ModeServices recording;
  static int32_t titles = 0;
  static int32_t idleTicks = 0;
  static const ModeServices* frontEnd = nullptr;
  frontEnd = &GetModeServices();
  recording = *frontEnd;
  recording.createScreen = [](SCREEN_ID id) {
    if (id == SCREEN_TITLE_CREDIT) ++titles;
    return frontEnd->createScreen(id);
  };
  recording.destroyScreen = [](CFrame* frame) {
    if (auto* title = dynamic_cast<CTitleCreditFrame*>(frame)) idleTicks = title->idleCounter;
    frontEnd->destroyScreen(frame);
  };
  InstallModeServices(&recording);

  GameSystem* system = world_->system;
  system->nextModeIndex = kModeOpening;
  EXPECT_FALSE(RunModeSequence(system));
  EXPECT_EQ(system->nextModeIndex, kModeTitle);
  EXPECT_FALSE(RunModeSequence(system));
  EXPECT_EQ(titles, 1);
  EXPECT_GT(idleTicks, CTitleCreditFrame::kIdleTicks);
  EXPECT_EQ(system->nextModeIndex, kModeOpening);
  EXPECT_EQ(system->previousModeIndex, kModeTitle);
}

}  // namespace
