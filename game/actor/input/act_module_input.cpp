/*
 * Turns an input word and a direction into button masks, a mash count and answers to input tests.
 * BeginFrame saves and clears the last frame's word and direction, the setters supply new ones,
 * and Update derives the masks before it counts mashing. Tests and the input record then read that
 * derived state, so they are current only after Update. Derived classes can replace the button and
 * stick steps while Update keeps their order.
 */
#include "game/actor/input/act_module_input.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/input/actor_input_record.h"

namespace {

// A narrow band around 2 pi, about 0.000012 to each side, so that a rounded kNoDirection still
// reads as absent.
constexpr float kNoDirectionLow = 6.2831736f;
constexpr float kNoDirectionHigh = 6.2831974f;
constexpr uint32_t kMashButtons = 0xF;  // buttons 0..3

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleInput::~CActModuleInput() = default;

bool CActModuleInput::IsDirectionPresent(float angle) {
  return !(angle >= kNoDirectionLow && angle <= kNoDirectionHigh);
}

void CActModuleInput::Reset() {
  direction = kNoDirection;
  subDirection = kNoDirection;
  inputWord = 0;
  previousWord = 0;
  previousDirection = kNoDirection;
  pressedMask = 0;
  heldMask = 0;
  releasedMask = 0;
  latchedMask = 0;
  mashCount = 0;
  mashReference = kNoDirection;
  strength = 0;
}

void CActModuleInput::Update() {
  LatchButtons();
  ReadSticks();
  // Must come last: it reads the pressed mask and the direction that the two steps above may set.
  StepMash();
}

void CActModuleInput::BeginFrame() {
  // Both saves must precede the clearing below, or the steady and repeat checks would compare
  // against empty values. The sub direction is not cleared and carries over.
  previousWord = inputWord;
  previousDirection = direction;
  inputWord = 0;
  direction = kNoDirection;
  strength = 0;
}

void CActModuleInput::SetDirection(float angle, uint32_t value) {
  direction = angle;
  strength = value;
}

void CActModuleInput::SetSubDirection(float angle, uint32_t value) {
  subDirection = angle;
  // Shares the field SetDirection writes, so the later of the two calls decides the strength.
  strength = value;
}

bool CActModuleInput::IsDirectionSteady(float max) {
  if (!IsDirectionPresent(previousDirection) || !IsDirectionPresent(direction)) return false;
  // Wrapping makes the difference the short way round: 0.1 and 6.2 are about 0.18 apart, not 6.1.
  return std::fabs(WrapAngle(direction - previousDirection)) <= max;
}

void CActModuleInput::ResetMashCount() {
  mashCount = 0;
  mashReference = kNoDirection;
}

void CActModuleInput::LatchMasks(uint64_t word) {
  const uint32_t oldHeld = heldMask;
  pressedMask = static_cast<uint32_t>(word) & kButtonMask;
  // Pressed bits start at bit 0 and held bits at bit 23: 0x1800003 gives 3 in both masks.
  heldMask = static_cast<uint32_t>(word >> kHeldShift) & kButtonMask;
  // Releases are derived, not read from the word: held 3 before and 1 now gives 2. This is why the
  // old mask is saved first.
  releasedMask = oldHeld & ~heldMask;
  // A latched button drops out once let go, and pressing it again does not restore it without a
  // new LatchHeldButtons.
  latchedMask &= heldMask;
}

void CActModuleInput::LatchButtons() { LatchMasks(inputWord); }

void CActModuleInput::StepMash() {
  if ((pressedMask & kMashButtons) != 0) {
    ++mashCount;
    // A frame adds one at most, however many buttons were pressed, and a press leaves the
    // direction reference alone.
    return;
  }
  // The reference survives a centred stick, so letting go and pushing the same way again adds
  // nothing.
  if (!IsDirectionPresent(direction)) return;
  // The reference starts at 2 pi, which the wrap turns into 0.
  if (std::fabs(WrapAngle(direction - mashReference)) >= hxgl::kHalfPi) {
    mashReference = direction;
    ++mashCount;
  }
}

bool CActModuleInput::TestInput(int32_t button, int32_t kind, float reference) {
  if (button >= kFirstDirectionButton) return TestDirection(button, kind, reference);
  return TestButton(button, kind);
}

bool CActModuleInput::TestButton(int32_t button, int32_t kind) {
  // The range check also keeps the shift below valid; a button out of range fails even
  // kTestNotHeld.
  if (button < 0 || button >= kButtonCount) return false;
  const uint32_t bit = 1u << button;
  switch (kind) {
    case kTestHeld: return (heldMask & bit) != 0;
    case kTestPressed: return (pressedMask & bit) != 0;
    case kTestReleased: return (releasedMask & bit) != 0;
    case kTestNotHeld: return (heldMask & bit) == 0;
    case kTestLatched: return (latchedMask & bit) != 0;
    default: return false;
  }
}

bool CActModuleInput::TestQuadrant(int32_t button, float reference) const {
  return GetDirectionQuadrant(WrapAngle(direction - reference)) == button - kFirstDirectionButton;
}

bool CActModuleInput::TestDirection(int32_t button, int32_t kind, float reference) {
  if (button < kFirstDirectionButton || button > kLastDirectionButton) return false;
  const bool present = IsDirectionPresent(direction);
  // Answered before the button is looked at, so any direction button gives the same result here.
  if (kind == kTestNotHeld) return !present;
  if (!present) return false;
  if (kind == kTestFullTilt && strength < kFullStrength) return false;
  if (kind == kTestHalfTilt && strength < kHalfStrength) return false;
  if (button == 23) return true;
  if (button == 24 || button == 25) {
    // A direction exactly a quarter turn away counts as backward, so the two halves never overlap.
    const bool forward = std::fabs(WrapAngle(direction - reference)) < hxgl::kHalfPi;
    return button == 24 ? forward : !forward;
  }
  return TestQuadrant(button, reference);
}

void CActModuleInput::GetInputRecord(ActorInputRecord* record) {
  if (record == nullptr) return;
  // The last byte is the caller's.
  std::memset(record, 0, offsetof(ActorInputRecord, unwritten));
  record->direction = direction;
  record->pressed = pressedMask;
  record->held = heldMask;
  record->released = releasedMask;
  record->latched = latchedMask;
  record->reserved = -1;
  // Clamped before narrowing: 70000 is stored as 65535, where the cast alone would give 4464.
  record->mashCount = static_cast<uint16_t>(mashCount > 65535u ? 65535u : mashCount);
}
