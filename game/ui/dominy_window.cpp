#include "game/ui/dominy_window.h"

#include <algorithm>
#include <cmath>

#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/easing.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

// Sections: transition parts, the window, pad dispatch.

// ------------------------------------------------------- transition parts ---

namespace {

bool IsClosingKind(int32_t kind) { return kind >= kTransitionFirstClosing && kind <= kTransitionLastClosing; }

// One draw-list entry for one primitive; the list puts it on its layer
// override when one is set and drops it when full.
void QueuePrim(const CPrim& prim, const void* end) { PushDrawEntry(&prim, end, kDrawLayerAll); }

}  // namespace

void SetTransitionKind(WindowTransitionPart* part, int32_t kind) {
  part->kind = kind;
  switch (kind) {
    case 4:
    case kTransitionOpenAtOnce:
      part->frame = kTransitionOpenTicks;
      part->frames = kTransitionOpenTicks;
      part->active = 1;
      return;
    case 17:
    case kTransitionCloseAtOnce:
      part->frame = kTransitionCloseTicks;
      part->active = 0;
      return;
    default:
      break;
  }
  part->frame = 0;
  if (kind >= 0 && kind < kTransitionFirstClosing) {
    part->frames = kTransitionOpenTicks;
  } else if (IsClosingKind(kind)) {
    part->frames = kTransitionCloseTicks;
  }
  part->active = 1;
}

void StepTransitionPart(WindowTransitionPart* part, int32_t ticks) {
  if (part->active == 0) return;
  // The interval comes from the frame rate, which may be set to any
  // positive count: bounded first so the sum cannot overflow, and never
  // below 0 so a part does not run backwards. 255 is past any length.
  const int32_t advance = std::clamp<int32_t>(ticks, 0, 255);
  part->frame = static_cast<int8_t>(std::min<int32_t>(part->frame + advance, part->frames));
  if (IsClosingKind(part->kind) && part->frame >= part->frames) part->active = 0;
}

void ApplyTransitionPart(WindowTransitionPart* part) {
  CPrimVSTrans2D& begin = part->begin;
  CPrimVSTrans2D& end = part->end;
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
  switch (part->kind) {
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
  begin.pivotX = part->pivotX;
  begin.pivotY = part->pivotY;
  begin.pivotWidth = part->pivotWidth;
  begin.pivotHeight = part->pivotHeight;

  const float t = StepFraction(part->frame, part->frames);
  const float rise = EaseInFactor(t);  // sin(t pi/2)
  switch (motion.fade) {
    case Fade::kIn: begin.EaseOut3D(0.0f, 0.0f, part->frame, part->frames, 0.0f, 1.0f, 1.0f); break;
    case Fade::kOut: begin.EaseIn3D(0.0f, 0.0f, part->frame, part->frames, 0.0f, 1.0f, 1.0f); break;
    // The freeze part's fades come in whole steps of 1/255 and leave scale
    // and offset as they are.
    case Fade::kReturn: begin.fade = std::trunc(255.0f * rise) / 255.0f; break;
    case Fade::kRecede: begin.fade = std::trunc(255.0f - 255.0f * rise) / 255.0f; break;
  }
  const float d = part->pivotDepth;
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
  StepTransitionPart(&showPart, ticks);
  StepTransitionPart(&freezePart, ticks);
  if (frozen == 0) OnUpdate();
}

void CDominyWindowBase::Draw() {
  if (hidden != 0 || showPart.active == 0) return;
  if (shadeShown != 0) QueuePrim(shade, &shade + 1);
  ApplyTransitionPart(&freezePart);
  ApplyTransitionPart(&showPart);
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

bool CDominyWindowBase::Run() { return frozen == 0 && DispatchPadInput(); }

void CDominyWindowBase::Activate(int32_t kind) {
  OnActivate();
  SetTransitionKind(&showPart, instant == 0 ? kind : kTransitionOpenAtOnce);
}

void CDominyWindowBase::Deactivate(int32_t kind) {
  OnDeactivate();
  SetTransitionKind(&showPart, instant == 0 ? kind : kTransitionCloseAtOnce);
}

void CDominyWindowBase::Freeze() {
  SetTransitionKind(&freezePart, kTransitionRecede);
  frozen = 1;
}

void CDominyWindowBase::Unfreeze() {
  SetTransitionKind(&freezePart, kTransitionReturn);
  frozen = 0;
}

void CDominyWindowBase::ClearFreeze() { SetTransitionKind(&freezePart, kTransitionNone); }

bool CDominyWindowBase::IsPadAccepted(int32_t pad) const {
  return pad >= 0 && pad < kDominyPadCount && padEnabled[pad] != 0;
}

void PlaceDominyWindow(CDominyWindowBase* window, float x, float y) {
  if (window == nullptr) return;
  window->x = x;
  window->y = y;
  for (WindowTransitionPart* part : {&window->freezePart, &window->showPart}) {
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
    {Trigger::kDecideMask, 0, [](CDominyWindowBase& w, bool) { return w.OnDecideRefused(); },
     [](CDominyWindowBase& w, int32_t* s) { w.DecideRefusedSound(s); }, 0},
    {Trigger::kDecideMask, 0, [](CDominyWindowBase& w, bool) { return w.OnDecide(); },
     [](CDominyWindowBase& w, int32_t* s) { w.DecideSound(s); }, 1},
    {Trigger::kCancelMask, 0, [](CDominyWindowBase& w, bool) { return w.OnCancel(); },
     [](CDominyWindowBase& w, int32_t* s) { w.CancelSound(s); }, 2},
    {Trigger::kPulsedBit, Bit(20), [](CDominyWindowBase& w, bool f) { return w.OnButton20Refused(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button20RefusedSound(s); }, -1},
    {Trigger::kPulsedBit, Bit(20), [](CDominyWindowBase& w, bool f) { return w.OnButton20(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button20Sound(s); }, 3},
    {Trigger::kPulsedBit, Bit(23), [](CDominyWindowBase& w, bool f) { return w.OnButton23Refused(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button23RefusedSound(s); }, -1},
    {Trigger::kPulsedBit, Bit(23), [](CDominyWindowBase& w, bool f) { return w.OnButton23(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button23Sound(s); }, 4},
    {Trigger::kPulsedBit, Bit(18), [](CDominyWindowBase& w, bool f) { return w.OnButton18(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button18Sound(s); }, 5},
    {Trigger::kPulsedBit, Bit(19), [](CDominyWindowBase& w, bool f) { return w.OnButton19(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button19Sound(s); }, 6},
    {Trigger::kPulsedBit, Bit(16), [](CDominyWindowBase& w, bool f) { return w.OnButton16(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button16Sound(s); }, 7},
    {Trigger::kPulsedBit, Bit(17), [](CDominyWindowBase& w, bool f) { return w.OnButton17(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button17Sound(s); }, 8},
    {Trigger::kPulsedBit, Bit(1), [](CDominyWindowBase& w, bool f) { return w.OnButton1(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button1Sound(s); }, 9},
    {Trigger::kPulsedBit, Bit(2), [](CDominyWindowBase& w, bool f) { return w.OnButton2(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button2Sound(s); }, 10},
    {Trigger::kPressedBit, Bit(3), [](CDominyWindowBase& w, bool) { return w.OnButton3(); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button3Sound(s); }, 11},
    {Trigger::kPressedBit, Bit(0), [](CDominyWindowBase& w, bool) { return w.OnButton0(); },
     [](CDominyWindowBase& w, int32_t* s) { w.Button0Sound(s); }, 12},
    {Trigger::kPulsedBit, kPadLeft, [](CDominyWindowBase& w, bool f) { return w.OnLeft(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.LeftSound(s); }, 15},
    {Trigger::kPulsedBit, kPadRight, [](CDominyWindowBase& w, bool f) { return w.OnRight(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.RightSound(s); }, 16},
    {Trigger::kPulsedBit, kPadUp, [](CDominyWindowBase& w, bool f) { return w.OnUp(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.UpSound(s); }, 13},
    {Trigger::kPulsedBit, kPadDown, [](CDominyWindowBase& w, bool f) { return w.OnDown(f); },
     [](CDominyWindowBase& w, int32_t* s) { w.DownSound(s); }, 14},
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
