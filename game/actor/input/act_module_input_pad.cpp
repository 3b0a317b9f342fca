#include "game/actor/input/act_module_input_pad.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/core/pad_state_block.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/input/act_module_input_pad_view_tmpl.h"
#include "game/actor/input/actor_input_record.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/system_option_record.h"

namespace {

// Bits 2, 5, 25 and 28: buttons 2 and 5, pressed and held.
constexpr uint64_t kTwoButtonsWord = 0x12000024;
// Button 5 pressed and held: a dead actor cannot use it.
constexpr uint64_t kDeadClearedWord = 0x10000020;
// Axes of the logical pad: the second stick, then the movement stick.
constexpr int32_t kSecondStickAxisX = 0;
constexpr int32_t kSecondStickAxisY = 1;
constexpr int32_t kMoveAxisX = 2;
constexpr int32_t kMoveAxisY = 3;

// A turned stick is a product of the camera matrix; a broken matrix gives
// NaN, which reads as the stick at rest rather than an undefined cast.
int16_t StickValue(float v) {
  if (std::isnan(v)) return 0;
  return static_cast<int16_t>(std::clamp(v, -127.0f, 127.0f));
}

float AxisOffset(const PadStateBlock* block, int32_t pad, int32_t axis) {
  return static_cast<float>(GetAxis(block, pad, axis)) - static_cast<float>(kAxisRest);
}

struct VibrationPattern {
  int32_t motor1Frames;    // 0: motor 1 left alone
  int32_t motor2Strength;  // 0: motor 2 left alone
  int32_t motor2Frames;
};
constexpr VibrationPattern kVibrationPatterns[] = {
    {4, 0, 0}, {60, 200, 40}, {0, 200, 15}, {15, 0, 0}, {3, 50, 7}, {10, 128, 20},
};

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleInputPad::~CActModuleInputPad() = default;

bool CActModuleInputPad::IsPadInputBlocked() { return TestGameModeFlags(kPadBlockedModeFlags, 0); }

uint32_t CActModuleInputPad::OwnerFirstFlags() const { return status != nullptr ? status->FirstFlags() : 0; }

uint32_t CActModuleInputPad::OwnerSecondFlags() const { return status != nullptr ? status->SecondFlags() : 0; }

int32_t CActModuleInputPad::PadOptionByte(int32_t b) const {
  // The getter reads a negative byte as 0.
  return GetPadOption(GetSystemOptionRecord(), padIndex != 0 ? 1 : 0, b);
}

void CActModuleInputPad::Start() {
  CActModuleInput::Start();
  // Without an owner there is no character to choose the pad by: the
  // module stays unbound and reads a pad at rest.
  if (status != nullptr) padIndex = status->GetCharaId() == kFirstPadCharaId ? 0 : 1;
  rotationSense = kSenseNone;
}

void CActModuleInputPad::Reset() {
  CActModuleInput::Reset();
  ResetRotary();
  ResetFlick();
  padIndex = kUnboundPad;
  viewStickX = viewStickY = 0;
  rawStickX = rawStickY = 0;
  stick2X = stick2Y = 0;
}

uint64_t CActModuleInputPad::FilterPadWord(uint64_t word) { return IsPadInputBlocked() ? 0 : word; }

void CActModuleInputPad::LatchButtons() {
  // An unbound pad index reads an empty word from the block.
  uint64_t word = FilterPadWord(GetLogicalMask(GetPadStateBlock(), padIndex));
  if (inputFilter != nullptr) inputFilter(padIndex, &word, nullptr, nullptr, nullptr);
  if ((OwnerFirstFlags() & kStatusDead) != 0) word &= ~kDeadClearedWord;
  const uint32_t second = OwnerSecondFlags();
  if ((second & kStatusPadKeepsTwoButtons) != 0) {
    word &= kTwoButtonsWord;
  } else if ((second & kStatusPadSilenced) != 0) {
    word = 0;
  }
  SetInputWord(word);
  LatchMasks(inputWord);
}

void CActModuleInputPad::ReadSticks() {
  const PadStateBlock* block = GetPadStateBlock();
  const bool blocked = IsPadInputBlocked();
  hxgl::S_VECTOR4 stick{AxisOffset(block, padIndex, kMoveAxisX), 0.0f, AxisOffset(block, padIndex, kMoveAxisY), 0.0f};
  if (blocked || (OwnerSecondFlags() & kStatusPadSilenced) != 0) stick = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  rawStickX = StickValue(stick.x);
  rawStickY = StickValue(stick.z);
  TransformStick(&stick);
  viewStickX = StickValue(stick.x);
  viewStickY = StickValue(stick.z);
  float angle = kNoDirection;
  if (viewStickX != 0 || viewStickY != 0) {
    angle = std::atan2(static_cast<float>(viewStickX), static_cast<float>(viewStickY));
  }
  if (inputFilter != nullptr) inputFilter(padIndex, nullptr, &angle, &rawStickY, &rawStickX);
  // Full strength whatever the tilt: the pad's tilt tests read the sticks.
  SetDirection(angle, kFullStrength);
  StepStickRecognisers(rawStickX, rawStickY);
  // The second stick follows the game mode only, not the actor's status.
  if (blocked) {
    stick2X = stick2Y = 0;
  } else {
    stick2X = StickValue(AxisOffset(block, padIndex, kSecondStickAxisX));
    stick2Y = StickValue(AxisOffset(block, padIndex, kSecondStickAxisY));
  }
}

bool CActModuleInputPad::TestDirection(int32_t button, int32_t kind, float reference) {
  if (button < kFirstDirectionButton || button > kLastDirectionButton) return false;
  const bool present = IsDirectionPresent(direction);
  if (kind == kTestNotHeld) return !present;
  const bool flickKind = kind >= kTestFlickLeft && kind <= kTestFlickDown;
  if (!flickKind && !present) return false;
  bool directionPart = false;
  if (button == 23) {
    directionPart = true;
  } else if (button == 24) {
    directionPart = rawStickY < 0;  // pushed up
  } else if (button == 25) {
    directionPart = rawStickY > 0;
  } else {
    directionPart = TestQuadrant(button, reference);
  }
  if (!directionPart) return false;
  const int32_t g = rawStickX * rawStickX + rawStickY * rawStickY;
  switch (kind) {
    case kTestTilted: return g >= static_cast<int32_t>(kHalfStrength);
    case kTestFullTilt: return g >= static_cast<int32_t>(kFullStrength);
    case kTestHalfTilt: return g >= static_cast<int32_t>(kHalfStrength) && g < static_cast<int32_t>(kFullStrength);
    case kTestSlightTilt: return g < static_cast<int32_t>(kHalfStrength);
    case kTestRotated: return HasRotation();
    case kTestFlickLeft: return HasFlick(kFlickLeft);
    case kTestFlickRight: return HasFlick(kFlickRight);
    case kTestFlickDown: return HasFlick(kFlickDown);
    default: return false;
  }
}

void CActModuleInputPad::Vibrate(int32_t pattern) {
  if (!IsPadBound() || pattern < 0 || pattern > 5) return;
  if (PadOptionByte(0) != 0) return;  // vibration off
  PadStateBlock* block = GetPadStateBlock();
  const VibrationPattern& p = kVibrationPatterns[pattern];
  if (p.motor1Frames > 0) SetMotor(block, padIndex, 0, 1, p.motor1Frames);
  if (p.motor2Strength > 0) SetMotor(block, padIndex, 1, p.motor2Strength, p.motor2Frames);
}

void CActModuleInputPad::GetInputRecord(ActorInputRecord* record) {
  if (record == nullptr) return;
  CActModuleInput::GetInputRecord(record);
  record->flags = static_cast<uint8_t>(kInputRecordPad | StickRecognitionFlags());
  record->stickX = static_cast<int16_t>(GetStickX());
  record->stickY = static_cast<int16_t>(GetStickY());
}

void CActModuleInputPad::ClearButton(int32_t button) {
  if (button < 0 || button >= kButtonCount) return;
  const uint32_t keep = ~(1u << button);
  pressedMask &= keep;
  heldMask &= keep;
  releasedMask &= keep;
  latchedMask &= keep;
}

void CActModuleInputPad::StepStickRecognisers(int32_t rawX, int32_t rawY) {
  StepRotary(rawX, rawY);
  StepFlick(rawX, rawY, ActorFrameStep());
}

uint8_t CActModuleInputPad::StickRecognitionFlags() const {
  uint8_t flags = 0;
  if (HasRotation()) flags |= kInputRecordRotary;
  if (HasFlick(kFlickLeft)) flags |= kInputRecordLeftFlick;
  if (HasFlick(kFlickRight)) flags |= kInputRecordRightFlick;
  if (HasFlick(kFlickDown)) flags |= kInputRecordDownFlick;
  return flags;
}

const hxgl::S_MATRIX44* PadViewMatrix(int32_t slot) {
  return slot == 0 || slot == 1 ? GetActorServices().cameraStickMatrix(slot) : nullptr;
}

void TransformStickByView(const hxgl::S_MATRIX44* view, hxgl::S_VECTOR4* stick) {
  const hxgl::S_VECTOR4 in = *stick;
  hxgl::Vec4Transform(stick, view, &in);
}
