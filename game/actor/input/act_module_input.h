#pragma once
// CActModuleInput: the input module that holds its own word and direction.
// A computer-controlled actor's behaviour module writes them through the
// setters each frame (after BeginFrame); Update turns the word into the
// four button masks and counts mashing. The pad module derives from it and
// fills the word from a pad instead. Actor kinds hold it by value, so its
// size is part of their pool's block size.
//
// The button masks cover logical buttons 0..18; TestInput's buttons 19..25
// are direction tests (19..22 the four quarters around the reference
// angle, 23 any direction, 24 and 25 forward and backward halves).

#include <cstdint>

#include "game/actor/core/act_module_input_base.h"

class CActModuleInput : public CActModuleInputBase {
 public:
  static constexpr uint32_t kButtonMask = 0x7FFFF;    // logical buttons 0..18
  static constexpr int32_t kHeldShift = 23;
  static constexpr int32_t kButtonCount = 19;
  static constexpr int32_t kFirstDirectionButton = 19;
  static constexpr int32_t kLastDirectionButton = 25;
  static constexpr uint32_t kFullStrength = 14400;    // 120 squared
  static constexpr uint32_t kHalfStrength = 3600;     // 60 squared
  // Buttons 0 and 1 (the attack buttons), pressed and held.
  static constexpr uint64_t kAttackButtonsWord = 0x1800003;

  // TestInput kinds.
  enum InputTestKind : int32_t {
    kTestHeld = 0,
    kTestPressed = 1,
    kTestReleased = 2,
    kTestNotHeld = 3,  // for directions: no direction
    kTestTilted = 4,
    kTestFullTilt = 5,
    kTestLatched = 6,
    kTestHalfTilt = 7,
    kTestSlightTilt = 8,
    kTestRotated = 9,
    kTestFlickLeft = 10,
    kTestFlickRight = 11,
    kTestFlickDown = 12,
  };

  CActModuleInput() = default;
  ~CActModuleInput() override;

  void Reset() override;
  void Update() override;
  void BeginFrame() override;
  void SetDirection(float angle, uint32_t strength) override;
  void SetSubDirection(float angle, uint32_t strength) override;
  void SetInputWord(uint64_t word) override { inputWord = word; }
  float GetDirection() override { return direction; }
  bool HasDirection() override { return IsDirectionPresent(direction); }
  bool IsDirectionSteady(float max) override;
  float GetSubDirection() override { return subDirection; }
  bool HasSubDirection() override { return IsDirectionPresent(subDirection); }
  uint64_t GetInputWord() override { return inputWord; }
  bool IsInputWordRepeated() override { return inputWord == previousWord; }
  uint32_t GetHeldButtons() override { return heldMask; }
  uint32_t GetPressedButtons() override { return pressedMask; }
  uint32_t GetMashCount() override { return mashCount; }
  bool TestInput(int32_t button, int32_t kind, float reference) override;
  void LatchHeldButtons() override { latchedMask = heldMask; }
  void ResetMashCount() override;
  void GetInputRecord(ActorInputRecord* record) override;

  // The steps of Update, in its order.
  virtual void LatchButtons();
  virtual void ReadSticks() {}
  // Button 0..18 by kind: held, newly pressed, released this frame, not
  // held, latched; other kinds and buttons are false.
  virtual bool TestButton(int32_t button, int32_t kind);
  // Buttons 19..25 against the direction and strength the setters gave.
  virtual bool TestDirection(int32_t button, int32_t kind, float reference);

  // 2 pi stands for no direction; anything within float rounding of it too.
  static bool IsDirectionPresent(float angle);

  float direction = kNoDirection;
  float subDirection = kNoDirection;
  uint64_t inputWord = 0;
  uint64_t previousWord = 0;
  float previousDirection = kNoDirection;
  uint32_t pressedMask = 0;
  uint32_t heldMask = 0;
  uint32_t releasedMask = 0;
  uint32_t latchedMask = 0;
  uint32_t mashCount = 0;
  float mashReference = kNoDirection;
  uint32_t strength = 0;

 protected:
  // The masks from a word, as LatchButtons does with the module's own.
  void LatchMasks(uint64_t word);
  // One count per new press of buttons 0..3, else one per reversal of the
  // direction by a quarter turn or more.
  void StepMash();
  // The direction part of buttons 19..22: the quarter of the direction
  // seen from the reference.
  bool TestQuadrant(int32_t button, float reference) const;
};
