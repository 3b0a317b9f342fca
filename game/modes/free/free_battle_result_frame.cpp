/*
 * Runs the result pages and then a save request as a state machine, one step for each Update, and
 * publishes the result code after both are through. OnEnter has to come first: resultState starts
 * at -1, which the switch ignores, and only OnEnter makes it 0. PrepareDraw queues the background
 * tiles and Draw flushes that same layer.
 */
#include "game/modes/free/free_battle_result_frame.h"

#include "engine/gfx/dx9_tex_context.h"
#include "game/app/save_requests.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kBackgroundLayer = 7;
// The system data: StartSaveRequest's kind and slot.
constexpr int32_t kSystemDataRequest = 0;
constexpr int32_t kSystemDataSlot = 256;

}  // namespace

// Lets go of the background for a frame destroyed without OnLeave.
CFreeBattleResultFrame::~CFreeBattleResultFrame() { hxgl::HoldTexContext(&background, nullptr); }

void CFreeBattleResultFrame::OnEnter() {
  ctrl.SetUp();
  AttachWindow(&ctrl);
  if (background == nullptr) background = LoadTextureFromMemory(kFreeResultBackgroundFile);
  SetTiledBackground(backgroundSprites, background);
  resultState = 0;
}

void CFreeBattleResultFrame::OnLeave() {
  ctrl.TearDown();
  DetachWindow(&ctrl);
  hxgl::HoldTexContext(&background, nullptr);
  SetTiledBackground(backgroundSprites, nullptr);
}

void CFreeBattleResultFrame::Update() {
  switch (resultState) {
    case 0:
      pageCtrl = &ctrl;
      pageDriverState = 0;
      resultState = 1;
      break;
    case 1:
      if (RunFreeResultPages(&pageDriverState, pageCtrl)) {
        resultState = 2;
        ResetMessageState(false);
        GetUiServices().setCurrentMessageOwner(-1, false);
      }
      break;
    // While StartSaveRequest refuses, the state stays 2 and the next Update asks again.
    case 2:
      // The request's own set-up commits the live copy, with this battle's
      // points, to the saved copy it writes.
      if (StartSaveRequest(kSystemDataRequest, GetSaveRequest(), kSystemDataSlot, false)) resultState = 3;
      break;
    case 3:
      // StepSaveRequest answers true while the save is still running, so state 4 waits for its
      // end.
      if (!StepSaveRequest(GetSaveRequest())) resultState = 4;
      break;
    default:
      if (resultState >= 4) resultCode.store(kFreeResultEnded);
      break;
  }
}

void CFreeBattleResultFrame::PrepareDraw() {
  PushDrawEntry(&backgroundSprites[0], &backgroundSprites[kTiledBackgroundTiles], kBackgroundLayer);
}

void CFreeBattleResultFrame::Draw() { Flush2DDrawList(kBackgroundLayer); }
