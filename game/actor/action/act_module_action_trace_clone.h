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

// The status flags that hide an actor and keep it out of play.
inline constexpr uint32_t kCloneHiddenFlags = 0x5680;

class CActModuleActionTraceClone : public CActModuleActionBase {
 public:
  CActModuleActionTraceClone() = default;
  ~CActModuleActionTraceClone() override;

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
