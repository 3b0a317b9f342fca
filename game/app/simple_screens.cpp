/*
 * Two small screens whose Update stores a result code to end them, since IsDone only compares that
 * code with kFrameRunning.
 */
#include "game/app/simple_screens.h"

#include "engine/core/pad_state_block.h"
#include "game/app/save_requests.h"
#include "game/ui/draw_list_2d.h"

namespace {

constexpr int32_t kSaveFrameEnded = 1;
constexpr int32_t kDebugFlowCancelled = 2;
constexpr int32_t kWholeDrawList = -1;

}  // namespace

void CSaveFrame::Update() {
  // Each call advances one step at most, so even the quickest save takes four updates: three to
  // reach step 3, one to store the result.
  switch (step) {
    case 0:
      if (StartSaveRequest(requestKind, GetSaveRequest(), slot, silent != 0)) step = 1;
      break;
    case 1:
      if (!StepSaveRequest(GetSaveRequest())) step = 2;
      break;
    case 2:
      if (!IsUiBusy()) step = 3;
      break;
    case 3:
      // The step stays at 3, so a further update stores the same result again.
      resultCode.store(kSaveFrameEnded);
      break;
    default:
      break;
  }
}

void CSaveFrame::Draw() { Flush2DDrawList(kWholeDrawList); }

void CDebugFlowFrame::Update() {
  if (IsMaskBPressed(GetPadStateBlock())) resultCode.store(kDebugFlowCancelled);
}

void CDebugFlowFrame::Draw() { Flush2DDrawList(kWholeDrawList); }
