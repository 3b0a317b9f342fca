#pragma once
// CActModuleActionTraceClone: the action of an after-image clone. It plays
// one motion of its master, appears after a delay and fades out; the trace
// pairs start it and, for a recycled after-image, set its node and frame
// every step. Actor kinds hold it by value, so its size is part of their
// pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_action_base.h"

struct MotNodeRecord;

// Its flags in the low word of actionFlags.
inline constexpr uint64_t kTraceLoop = 0x1;    // the motion loops
inline constexpr uint64_t kTraceHold = 0x2;    // no motion update this frame
inline constexpr uint64_t kTraceFrozen = 0x4;  // the motion does not advance
// The trace description's blink interval in frames.
inline constexpr int32_t kTraceBlinkByte = 6;

// The status flags that hide an actor and keep it out of play.
inline constexpr uint32_t kCloneHiddenFlags = 0x5680;

class CActModuleActionTraceClone : public CActModuleActionBase {
 public:
  CActModuleActionTraceClone() = default;
  ~CActModuleActionTraceClone() override;

  // The frame step of the current frame, so a clone made mid-frame steps
  // at once with the right length.
  void Setup() override;                                                  // 1
  void Reset() override;                                                  // 2
  // Hold cleared; unless frozen: the delay, then the fade (blinking by the
  // trace description's interval), then the clone's removal.
  void AdvanceMotion(CActModuleMotionBase* motion) override;              // 12
  // The replayed node's motion at the action time, looping by kTraceLoop;
  // nothing under event control (mode 1), while held, or without a node.
  void UpdateMotion(CActModuleMotionBase* motion, int32_t mode) override;  // 18
  // The fade's glow: t = fadeLeft / 20 (0 without a fade) in [0, 1]; out =
  // (t^2, 2t^2, 10t^2, 12), *a = 1 + t, *b = t / 2.
  void GetVectorD(float* out, float* a, float* b) override;               // 38

  uint32_t motionId = 0;       // the motion the clone plays
  float appearDelay = 0.0f;    // counted down until the clone shows
  float fadeDuration = 0.0f;   // above 0 while a fade is set
  float fadeLeft = 0.0f;
  // The pair's trace description (byte 6: the blink interval in frames);
  // null for a plain trace.
  const uint8_t* traceRecord = nullptr;
  // The master's node the clone replays; null when none was found.
  const MotNodeRecord* node = nullptr;
};

// Starts the trace: the motion and its action time, the delay and the fade
// (its whole length still to run); a clone with a delay or a trace
// description starts hidden. Loop and hold are cleared.
void BeginTrace(CActModuleActionTraceClone* trace, uint32_t motionId, float time, float appearDelay,
                float fadeDuration);
