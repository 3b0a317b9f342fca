#include "game/app/startup_trophy_frame.h"

#include "game/app/achievements.h"
#include "game/app/frame_runner.h"

void CStartupTrophyFrame::Update() {
  switch (step) {
    case 1:
    case 2:
      ++step;
      break;
    case 3:
      // Without a logged-on user the request is not made and the wait below
      // ends at once.
      GetSteamAchievements().Init();
      step = 4;
      break;
    case 4:
      if (GetSteamAchievements().IsStatsRequestSettled()) {
        resultCode.store(kStartupTrophyReady);
        step = 5;
      }
      break;
    default:
      break;
  }
}

bool RunStartupTrophyFrame(GameSystem* system) {
  CStartupTrophyFrame frame;
  return RunFrame(system, &frame) == kStartupTrophyReady;
}
