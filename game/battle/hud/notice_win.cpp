#include "game/battle/hud/notice_win.h"

#include <algorithm>

#include "engine/core/memory/program_heap.h"
#include "game/battle/hud/notice_queue.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"

namespace {

// The slide: 8 frames in from 32 units left while fading in, then held,
// then out towards 64 units left over the last 12 frames while fading out.
constexpr uint32_t kEntryLastFrame = 143;
constexpr uint32_t kHoldLastFrame = 12;
constexpr int32_t kEntryFrames = 8;
constexpr int32_t kExitFrames = 12;
constexpr float kEntryOffsetX = -32.0f;
constexpr float kExitOffsetX = -64.0f;

}  // namespace

CNoticeWin::CNoticeWin(int32_t playerIndex) : player(playerIndex) {
  plate.SetHidden(true);
  HideIconGroup(&iconPlate);
}

void CNoticeWin::Update() { StepNoticeQueue(this, GetStepTicks()); }

void CNoticeWin::ApplySlide(uint32_t n) {
  if (n >= kEntryLastFrame) {
    // n 150 is the first frame: fully transparent and furthest left.
    const int32_t frame = static_cast<int32_t>(std::min<uint32_t>(n - (kEntryLastFrame - 1), kEntryFrames));
    openTransform.EaseIn(kEntryOffsetX, 0.0f, frame, kEntryFrames, 0.0f, 1.0f, 1.0f);
  } else if (n >= kHoldLastFrame) {
    // An identity push rather than a disabled transform: the closing
    // transform pops once, so the opening one must always push.
    openTransform.Reset();
    openTransform.enable = 1;
  } else {
    openTransform.EaseOut(kExitOffsetX, 0.0f, static_cast<int32_t>(n), kExitFrames, 0.0f, 1.0f, 1.0f);
  }
}

void CNoticeWin::Draw() {
  if (slots[0].kind == NOTICE_KIND_FREE || framesLeft == 0) return;
  ApplySlide(framesLeft);
  // A full list drops the banner for this frame only.
  PushDrawEntry(RangeFirst(), RangeEnd(), kDrawLayerAll);
}

CNoticeWin* CreateNoticeWin(int32_t player) { return NewOnProgramHeap<CNoticeWin>(player); }

void DestroyNoticeWin(CNoticeWin* window) { DeleteOnProgramHeap(window); }
