// The title and main-menu screens, alone and in the mode sequence. The fast
// clock paces the frames; no test asserts a time.

#include "game/modes/front_end_screens.h"

#include <gtest/gtest.h>

#include "game/app/gameflow.h"
#include "game/app/main_loop.h"
#include "game/app/mode_services.h"
#include "game/modes/main_menu_frame.h"
#include "game/modes/title_credit_frame.h"
#include "platform/testkit/sandbox.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scoped_services.h"

namespace {

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override { GetFrontEndState() = FrontEndState{}; }

  pf::testkit::Sandbox sandbox_{pf::testkit::Sandbox::Options{pf::ClockMode::kFast}};
  FrameWorld world_;
  ScopedServices<&GetModeServices, &InstallModeServices> services_;
};

TEST_F(FrontEndTest, TheTitleFadesInWaitsForStartAndFadesOutToTheMainMenu) {
  CTitleCreditFrame title;
  int32_t steps = 0;
  while (title.state != 3 && steps < 100) {
    title.UpdateStep();
    ++steps;
  }
  ASSERT_EQ(title.state, 3);
  EXPECT_GE(steps, 15);  // the 0.25-second fade-in
  world_.pads->pads[0].pressed = CTitleCreditFrame::kStartButton;
  title.UpdateStep();
  world_.pads->pads[0].pressed = 0;
  EXPECT_EQ(title.state, 5);
  for (steps = 0; title.resultCode.load() == 0 && steps < 100; ++steps) title.UpdateStep();
  EXPECT_EQ(title.resultCode.load(), 1);
  EXPECT_EQ(title.timedOut, 0);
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

  GameSystem* system = world_.system;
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
