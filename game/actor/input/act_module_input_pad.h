#pragma once
// CActModuleInputPad: the input module of a pad-controlled actor. Each
// Update takes the logical word and the sticks of its pad record in the
// pad state block, with the rotary and flick recognition of the movement
// stick. Start binds the pad: until then (pad index 2) it reads a pad at
// rest. Actor kinds hold it by value, so its size is part of their pool's
// block size.
//
// The pad keeps its word between frames (BeginFrame does nothing): every
// Update replaces it.

#include <cstdint>

#include "game/actor/input/act_func_input_flick_input.h"
#include "game/actor/input/act_func_input_rotary_input.h"
#include "game/actor/input/act_module_input.h"

namespace hxgl {
struct S_VECTOR4;
}

class CActModuleInputPad : public CActModuleInput, public CActFuncInputRotaryInput, public CActFuncInputFlickInput {
 public:
  static constexpr int32_t kUnboundPad = 2;
  // The character whose actor reads pad 0; everybody else's reads pad 1.
  static constexpr int32_t kFirstPadCharaId = 2308;
  // Game-mode flags (first word) under which no pad input reaches actors.
  static constexpr uint32_t kPadBlockedModeFlags = 0x400000 | 0x80000;
  // Second status flag word: only buttons 2 and 5 pass / nothing passes.
  static constexpr uint32_t kStatusPadKeepsTwoButtons = 0x100000;
  static constexpr uint32_t kStatusPadSilenced = 0x200000;

  CActModuleInputPad() = default;
  ~CActModuleInputPad() override;

  // Binds the pad by the owner's character and the rotary (sense none).
  void Start() override;
  // Also both recognisers, the pad index (unbound) and the sticks.
  void Reset() override;
  void BeginFrame() override {}
  int32_t GetStickX() override { return rawStickX; }
  int32_t GetStickY() override { return rawStickY; }
  int32_t GetStick2X() override { return stick2X; }
  int32_t GetStick2Y() override { return stick2Y; }
  void EnableRotaryInput() override { EnableRotary(); }
  void DisableRotaryInput() override { DisableRotary(); }
  void EnableFlickInput() override { EnableFlick(); }
  void DisableFlickInput() override { DisableFlick(); }
  // Rumble patterns 0..5 on the pad's motors, while the pad's vibration
  // option is on.
  void Vibrate(int32_t pattern) override;
  void GetInputRecord(ActorInputRecord* record) override;
  void ClearButton(int32_t button) override;

  // ReadPadButtons.
  void LatchButtons() override;
  void ReadSticks() override;
  // Tilt tests read the raw stick, not the strength (always full here).
  bool TestDirection(int32_t button, int32_t kind, float reference) override;
  // The pad record's word as the actor may see it: 0 while the game mode
  // blocks pad input.
  virtual uint64_t FilterPadWord(uint64_t word);
  // The movement stick (x, 0, y, 0) into the space the direction is read
  // in; the plain pad leaves it as the pad gave it.
  virtual void TransformStick(hxgl::S_VECTOR4*) {}

  // One sample of the raw movement stick for the rotary, then the flick
  // recognition; the flick counts the sample as one actor frame step.
  void StepStickRecognisers(int32_t rawX, int32_t rawY);
  // The input record flags of the recognisers: a counted rotation while
  // the rotary is on, and each complete flick.
  uint8_t StickRecognitionFlags() const;
  // Whether Start gave the module a pad.
  bool IsPadBound() const { return padIndex == 0 || padIndex == 1; }

  int32_t padIndex = kUnboundPad;
  int16_t viewStickX = 0;   // after the view transform
  int16_t viewStickY = 0;
  int16_t rawStickX = 0;    // -127..127, Y positive is down on the pad
  int16_t rawStickY = 0;
  int16_t stick2X = 0;
  int16_t stick2Y = 0;

 protected:
  // The game mode blocks pad input.
  static bool IsPadInputBlocked();
  // The owner's status flag words; 0 without an owner.
  uint32_t OwnerFirstFlags() const;
  uint32_t OwnerSecondFlags() const;
  // The pad's option byte `b` (0 vibration, 4 automatic combos).
  int32_t PadOptionByte(int32_t b) const;
};
