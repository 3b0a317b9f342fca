/*
 * Sends the achievement client's statistics request, then polls it on later updates until it
 * settles, which sets the result that ends the screen. The drawing calls give way while a system
 * message is open.
 */
#include "game/app/startup_trophy_frame.h"

#include <atomic>

#include "game/app/achievements.h"
#include "engine/core/system_message_answer.h"
#include "game/app/frame_runner.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/loading_windows.h"

namespace {

bool PlatformMessageOpen() {
  return std::atomic_ref<uint8_t>(GetSystemMessageAnswer()->open).load(std::memory_order_relaxed) != 0;
}

}  // namespace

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
      // Settled means answered or waited out, so result 1 does not promise that the statistics
      // arrived.
      if (GetSteamAchievements().IsStatsRequestSettled()) {
        resultCode.store(kStartupTrophyReady);
        step = 5;
      }
      break;
    default:
      break;
  }
}

void CStartupTrophyFrame::PrepareDraw() {
  if (!PlatformMessageOpen()) StepWaitCursor();
}

void CStartupTrophyFrame::Draw() {
  if (!PlatformMessageOpen()) Flush2DDrawList(kDrawLayerAll);
}

bool RunStartupTrophyFrame(GameSystem* system) {
  CStartupTrophyFrame frame;
  return RunFrame(system, &frame) == kStartupTrophyReady;
}
