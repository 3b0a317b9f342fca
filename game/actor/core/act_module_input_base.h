#pragma once
// CActModuleInputBase: the base of every input module. The base reads no
// pad: no direction (2 pi), no buttons.
//
// The input word holds logical buttons 0..22 twice: bits 0..22 pressed this
// frame, bits 23..45 held.

#include <cstdint>

#include "engine/core/math/math_constants.h"

class CActModuleStatusBase;

// (pad index, word, direction, raw stick y, raw stick x); each pointer may
// be null, and the filter may overwrite whatever it is given.
using ActorInputFilter = void (*)(int32_t pad, uint64_t* word, float* direction, int16_t* stickY, int16_t* stickX);

struct ActorInputRecord;

class CActModuleInputBase {
 public:
  CActModuleInputBase() = default;
  CActModuleInputBase(const CActModuleInputBase&) = delete;
  CActModuleInputBase& operator=(const CActModuleInputBase&) = delete;

  static constexpr float kNoDirection = hxgl::kTwoPi;  // no direction

  // Slots in table order; slot 0 is the destructor.
  virtual ~CActModuleInputBase() = default;
  virtual void Start() {}                                                        // 1
  virtual void Reset() {}                                                        // 2
  virtual void Update() {}                                                       // 3
  virtual void BeginFrame() {}                                                   // 4
  virtual void SetDirection(float, uint32_t) {}                                  // 5
  virtual void SetSubDirection(float, uint32_t) {}                               // 6
  virtual void SetInputWord(uint64_t) {}                                         // 7
  virtual float GetDirection() { return kNoDirection; }                          // 8
  virtual bool HasDirection() { return false; }                                  // 9
  virtual bool IsDirectionSteady(float) { return false; }                        // 10
  virtual float GetSubDirection() { return kNoDirection; }                       // 11
  virtual bool HasSubDirection() { return false; }                               // 12
  virtual uint64_t GetInputWord() { return 0; }                                  // 13
  virtual bool IsInputWordRepeated() { return false; }                           // 14
  virtual uint32_t GetHeldButtons() {                                            // 15
    return static_cast<uint32_t>(GetInputWord() >> 23) & 0x7FFFFu;
  }
  virtual uint32_t GetPressedButtons() {                                         // 16
    return static_cast<uint32_t>(GetInputWord()) & 0x7FFFFu;
  }
  virtual int32_t GetStickX() { return 0; }                                      // 17
  virtual int32_t GetStickY() { return 0; }                                      // 18
  virtual int32_t GetStick2X() { return 0; }                                     // 19
  virtual int32_t GetStick2Y() { return 0; }                                     // 20
  virtual uint32_t GetMashCount() { return 0; }                                  // 21
  virtual bool TestInput(int32_t, int32_t, float) { return false; }              // 22
  virtual void LatchHeldButtons() {}                                             // 23
  virtual void ResetMashCount() {}                                               // 24
  virtual void EnableRotaryInput() {}                                            // 25
  virtual void DisableRotaryInput() {}                                           // 26
  virtual void EnableFlickInput() {}                                             // 27
  virtual void DisableFlickInput() {}                                            // 28
  virtual bool IsViewRelative() { return false; }                                // 29
  virtual int32_t GetViewIndex() { return -1; }                                  // 30
  virtual bool IsAutoPad() { return false; }                                     // 31
  virtual void Vibrate(int32_t) {}                                               // 32
  virtual void SetMasterInput(CActModuleInputBase*) {}                           // 33
  virtual void ClearMasterInput() {}                                             // 34
  virtual void GetInputRecord(ActorInputRecord*) {}                              // 35
  virtual void ClearButton(int32_t) {}                                           // 36
  // The damage resolution's hit signal: 4 a guarded hit, 5 a hit with a
  // reaction, 3 a hit of level 1..4 without one. Inputs that give no
  // feedback ignore it.
  virtual void SignalHit(int32_t) {}

  CActModuleStatusBase* status = nullptr;   // the owner, wired by the spawn
  ActorInputFilter inputFilter = nullptr;   // installed by action sequences
};
