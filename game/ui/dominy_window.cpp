#include "game/ui/dominy_window.h"

#include <algorithm>
#include <cmath>

#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/easing.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

// Sections: animation channels, the window, pad dispatch.

// ----------------------------------------------------- animation channels ---

namespace {

bool IsClosingKind(int32_t kind) { return kind >= kTransitionFirstClosing && kind <= kTransitionLastClosing; }

// One draw-list entry for one primitive; the list puts it on its layer
// override when one is set and drops it when full.
void QueuePrim(const CPrim& prim, const void* end) { PushDrawEntry(&prim, end, kDrawLayerAll); }

}  // namespace

void CWindowAnim::Start(int32_t newKind) {
  kind = newKind;
  switch (kind) {
    case 4:
    case kTransitionOpenAtOnce:
      frame = kTransitionOpenTicks;
      frames = kTransitionOpenTicks;
      active = 1;
      return;
    case 17:
    case kTransitionCloseAtOnce:
      frame = kTransitionCloseTicks;
      active = 0;
      return;
    default:
      break;
  }
  frame = 0;
  if (kind >= 0 && kind < kTransitionFirstClosing) {
    frames = kTransitionOpenTicks;
  } else if (IsClosingKind(kind)) {
    frames = kTransitionCloseTicks;
  }
  active = 1;
}

void CWindowAnim::Step(int32_t ticks) {
  if (active == 0) return;
  // The interval comes from the frame rate, which may be set to any
  // positive count: bounded first so the sum cannot overflow, and never
  // below 0 so a part does not run backwards. 255 is past any length.
  const int32_t advance = std::clamp<int32_t>(ticks, 0, 255);
  frame = static_cast<int8_t>(std::min<int32_t>(frame + advance, frames));
  if (IsClosingKind(kind) && frame >= frames) active = 0;
}

void CWindowAnim::Apply() {
  // How `begin` moves: the fade curve, then the depth and the pose.
  enum class Fade { kIn, kOut, kReturn, kRecede };
  enum class Depth { kPivot, kApproachInOut, kApproachLinear, kAwayOut, kAwayIn, kFromAway };
  struct Motion {
    Fade fade;
    Depth depth;
    bool flatPose;   // tilt 0 and eye height 360
    bool tiltPose;   // tilt towards the viewer
    bool rightEdge;  // pivot on the right edge, tilt mirrored
  };
  Motion motion{};
  switch (kind) {
    case 0:
    case 9: motion = {Fade::kIn, Depth::kPivot, true, false, false}; break;
    case 1:
    case 5:
    case 12: motion = {Fade::kIn, Depth::kApproachInOut, false, true, false}; break;
    case 2:
    case 6: motion = {Fade::kIn, Depth::kApproachInOut, false, true, true}; break;
    case 7: motion = {Fade::kIn, Depth::kApproachLinear, false, false, false}; break;
    case 10: motion = {Fade::kReturn, Depth::kFromAway, false, false, false}; break;
    case 13:
    case 22: motion = {Fade::kOut, Depth::kPivot, true, false, false}; break;
    case 14:
    case 18:
    case 25: motion = {Fade::kOut, Depth::kPivot, false, true, false}; break;
    case 15:
    case 19: motion = {Fade::kOut, Depth::kPivot, false, true, true}; break;
    case 20: motion = {Fade::kOut, Depth::kAwayOut, false, false, false}; break;
    case 23: motion = {Fade::kRecede, Depth::kAwayIn, false, false, false}; break;
    default:
      // 3, 4, 8, 11, 16, 17, 21, 24, 26 and anything else: no animation.
      begin.SetHidden(true);
      end.SetHidden(true);
      return;
  }

  begin.SetHidden(false);
  end.SetHidden(false);
  begin.pivotX = pivotX;
  begin.pivotY = pivotY;
  begin.pivotWidth = pivotWidth;
  begin.pivotHeight = pivotHeight;

  const float t = StepFraction(frame, frames);
  const float rise = EaseInFactor(t);  // sin(t pi/2)
  switch (motion.fade) {
    case Fade::kIn: begin.EaseOut3D(0.0f, 0.0f, frame, frames, 0.0f, 1.0f, 1.0f); break;
    case Fade::kOut: begin.EaseIn3D(0.0f, 0.0f, frame, frames, 0.0f, 1.0f, 1.0f); break;
    // The freeze part's fades come in whole steps of 1/255 and leave scale
    // and offset as they are.
    case Fade::kReturn: begin.fade = std::trunc(255.0f * rise) / 255.0f; break;
    case Fade::kRecede: begin.fade = std::trunc(255.0f - 255.0f * rise) / 255.0f; break;
  }
  const float d = pivotDepth;
  switch (motion.depth) {
    case Depth::kPivot: begin.depthOffset = d; break;
    case Depth::kApproachInOut:
      // d - D (1 + cos(t pi)) / 2: from D towards the viewer back to d.
      begin.depthOffset = EaseInOutLerp(d - kTransitionDepth, d, t);
      break;
    case Depth::kApproachLinear: begin.depthOffset = d - kTransitionDepth * (1.0f - t); break;
    case Depth::kAwayOut: begin.depthOffset = d - kTransitionDepth * t; break;
    case Depth::kFromAway: begin.depthOffset = d + kTransitionDepth * (1.0f - t); break;
    case Depth::kAwayIn: begin.depthOffset = d + kTransitionDepth * t; break;
  }
  if (motion.flatPose) {
    begin.angleA = 0.0f;
    begin.eyeHeight = 360.0f;
  }
  if (motion.tiltPose) begin.angleA = kTransitionTilt;
  if (motion.rightEdge) begin.alignX = 2;

  begin.enable = 1;
  begin.is3D = 1;
  end.enable = 0;
  end.is3D = 1;
}

// ------------------------------------------------------------- the window ---

CDominyWindowBase::CDominyWindowBase(bool instantWindow) : instant(instantWindow ? 1 : 0) {
  shade.x0 = 0.0f;
  shade.y0 = 0.0f;
  shade.x1 = 1280.0f;
  shade.y1 = 720.0f;
  shade.colour = ToLinearColor(0, 0, 0, 128);
  shade.header = WithShaderMode(shade.header, kPrimShaderModeUntextured);
  shade.texture = nullptr;
}

void CDominyWindowBase::Update() {
  if (showPart.active == 0) return;
  showPart.pivotX = x;
  showPart.pivotY = y;
  showPart.pivotWidth = width;
  showPart.pivotHeight = height;
  showPart.pivotDepth = 0.0f;
  const int32_t ticks = GetStepTicks();
  showPart.Step(ticks);
  freezePart.Step(ticks);
  if (frozen == 0) OnUpdate();
}

void CDominyWindowBase::Draw() {
  if (hidden != 0 || showPart.active == 0) return;
  if (shadeShown != 0) QueuePrim(shade, &shade + 1);
  freezePart.Apply();
  showPart.Apply();
  QueuePrim(freezePart.begin, &freezePart.begin + 1);
  QueuePrim(showPart.begin, &showPart.begin + 1);
  DrawContents();
  QueuePrim(showPart.end, &showPart.end + 1);
  QueuePrim(freezePart.end, &freezePart.end + 1);
}

void CDominyWindowBase::DrawLate() {
  if (hidden != 0 || showPart.active == 0) return;
  DrawLateContents();
}

bool CDominyWindowBase::Input() { return frozen == 0 && DispatchPadInput(); }

void CDominyWindowBase::Activate(int32_t kind) {
  OnActivate();
  showPart.Start(instant == 0 ? kind : kTransitionOpenAtOnce);
}

void CDominyWindowBase::Deactivate(int32_t kind) {
  OnDeactivate();
  showPart.Start(instant == 0 ? kind : kTransitionCloseAtOnce);
}

void CDominyWindowBase::Freeze() {
  freezePart.Start(kTransitionRecede);
  frozen = 1;
}

void CDominyWindowBase::Unfreeze() {
  freezePart.Start(kTransitionReturn);
  frozen = 0;
}

void CDominyWindowBase::ClearFreeze() { freezePart.Start(kTransitionNone); }

bool CDominyWindowBase::IsPadAccepted(int32_t pad) const {
  return pad >= 0 && pad < kDominyPadCount && padEnabled[pad] != 0;
}

void PlaceDominyWindow(CDominyWindowBase* window, float x, float y) {
  if (window == nullptr) return;
  window->x = x;
  window->y = y;
  for (CWindowAnim* part : {&window->freezePart, &window->showPart}) {
    part->pivotX = x;
    part->pivotY = y;
  }
}

// ----------------------------------------------------------- pad dispatch ---

namespace {

// Which word a row tests.
enum class Trigger : uint8_t {
  kDecideMask,  // the pressed word against the decide mask
  kCancelMask,  // the pressed word against the cancel mask
  kPulsedBit,   // the bit in the pressed word or a repeat pulse of it
  kPressedBit,  // the bit in the pressed word
};

struct DispatchRow {
  Trigger trigger;
  uint32_t bit;
  bool (*handler)(CDominyWindowBase& w, bool fresh);
  void (*sound)(CDominyWindowBase& w, int32_t* code);
  int32_t event;  // -1: the row reports nothing
};

constexpr uint32_t Bit(int32_t n) { return 1u << n; }

// First accepting row wins. Refused decides come before decides, buttons
// 20 and 23 before the rest, the directions last.
const DispatchRow kDispatchRows[] = {
    {Trigger::kDecideMask, 0, [](CDominyWindowBase& w, bool) { return w.IsDecideRefused(); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetDecideRefusedSound(s); }, 0},
    {Trigger::kDecideMask, 0, [](CDominyWindowBase& w, bool) { return w.OnDecide(); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetDecideSound(s); }, 1},
    {Trigger::kCancelMask, 0, [](CDominyWindowBase& w, bool) { return w.OnCancel(); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetCancelSound(s); }, 2},
    {Trigger::kPulsedBit, Bit(20), [](CDominyWindowBase& w, bool f) { return w.IsPadBit20Refused(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetPadBit20RefusedSound(s); }, -1},
    {Trigger::kPulsedBit, Bit(20), [](CDominyWindowBase& w, bool f) { return w.OnPadBit20(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetPadBit20Sound(s); }, 3},
    {Trigger::kPulsedBit, Bit(23), [](CDominyWindowBase& w, bool f) { return w.IsPadBit23Refused(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetPadBit23RefusedSound(s); }, -1},
    {Trigger::kPulsedBit, Bit(23), [](CDominyWindowBase& w, bool f) { return w.OnPadBit23(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetPadBit23Sound(s); }, 4},
    {Trigger::kPulsedBit, Bit(18), [](CDominyWindowBase& w, bool f) { return w.OnPrevCategory(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetPrevCategorySound(s); }, 5},
    {Trigger::kPulsedBit, Bit(19), [](CDominyWindowBase& w, bool f) { return w.OnNextCategory(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetNextCategorySound(s); }, 6},
    {Trigger::kPulsedBit, Bit(16), [](CDominyWindowBase& w, bool f) { return w.OnPadBit16(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetPadBit16Sound(s); }, 7},
    {Trigger::kPulsedBit, Bit(17), [](CDominyWindowBase& w, bool f) { return w.OnPadBit17(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetPadBit17Sound(s); }, 8},
    {Trigger::kPulsedBit, Bit(1), [](CDominyWindowBase& w, bool f) { return w.OnPadBit1(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetPadBit1Sound(s); }, 9},
    {Trigger::kPulsedBit, Bit(2), [](CDominyWindowBase& w, bool f) { return w.OnPadBit2(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetPadBit2Sound(s); }, 10},
    {Trigger::kPressedBit, Bit(3), [](CDominyWindowBase& w, bool) { return w.OnPadBit3(); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetPadBit3Sound(s); }, 11},
    {Trigger::kPressedBit, Bit(0), [](CDominyWindowBase& w, bool) { return w.OnPadBit0(); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetPadBit0Sound(s); }, 12},
    {Trigger::kPulsedBit, kPadLeft, [](CDominyWindowBase& w, bool f) { return w.OnLeft(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetLeftSound(s); }, 15},
    {Trigger::kPulsedBit, kPadRight, [](CDominyWindowBase& w, bool f) { return w.OnRight(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetRightSound(s); }, 16},
    {Trigger::kPulsedBit, kPadUp, [](CDominyWindowBase& w, bool f) { return w.OnUp(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetUpSound(s); }, 13},
    {Trigger::kPulsedBit, kPadDown, [](CDominyWindowBase& w, bool f) { return w.OnDown(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.GetDownSound(s); }, 14},
};

}  // namespace

bool CDominyWindowBase::DispatchPadInput() {
  const bool locked = IsInputLocked();
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t decideMask = GetButtonMaskA(pads);
  const uint32_t cancelMask = GetButtonMaskB(pads);
  bool handled = false;
  // Once a handler accepted an input for one pad, the next pad's buttons
  // are not examined in the same step, even when nothing was reported.
  bool accepted = false;
  for (int32_t p = 0; p < kDominyPadCount && !handled; ++p) {
    if (padEnabled[p] == 0) continue;
    currentPad = p;
    int32_t sound = -1;
    const uint32_t pressed = GetPressed(pads, p);
    const uint32_t pulsed = pressed | GetRepeat(pads, p);
    for (const DispatchRow& row : kDispatchRows) {
      if (locked || accepted) break;
      bool fires = false;
      switch (row.trigger) {
        case Trigger::kDecideMask: fires = (pressed & decideMask) != 0; break;
        case Trigger::kCancelMask: fires = (pressed & cancelMask) != 0; break;
        case Trigger::kPulsedBit: fires = (pulsed & row.bit) != 0; break;
        case Trigger::kPressedBit: fires = (pressed & row.bit) != 0; break;
      }
      if (!fires || !row.handler(*this, (pressed & row.bit) != 0)) continue;
      accepted = true;
      row.sound(*this, &sound);
      if (row.event >= 0) lastEvent[p] = row.event;
    }
    const int32_t event = lastEvent[p];
    if (event >= 0 && event <= kDominyLastEvent) {
      handled = true;
      // A half-set listener (no target, or no function) hears nothing; the
      // event is consumed all the same.
      if (eventTarget != nullptr && eventHandler != nullptr) eventHandler(eventTarget, event);
      lastEvent[p] = -1;
    }
    if (sound >= 0 && sound <= kDominyLastSound) PlayUiSe(sound);
  }
  if (!handled) currentPad = -1;
  return handled;
}
