#pragma once
// The script backend: pads and events come from the test kit's InputScript,
// events keyed by poll number are reported when their device begins that
// polling round, and effect calls are recorded. Not part of the platform's
// interface.

#include <cstdint>
#include <mutex>
#include <vector>

#include "pf/input/backend.h"

namespace pf::input::internal {

// One scheduled change. `index` is the key, button or axis; `value` is
// down (0 / 1), the angle or the position.
struct ScriptEvent {
  enum class Kind : uint8_t { kKey, kButton, kPov, kAxis, kUnplug };
  Kind kind = Kind::kKey;
  InstanceId device;
  uint32_t index = 0;
  int32_t value = 0;
};

// An effect call of a pad, as recorded.
struct VibrationCall {
  int32_t pad = -1;  // attach index
  EffectCall call;
};

class CScriptInput final : public IBackend {
 public:
  // Reports `event` when its device begins round `poll`, or the next round
  // when that one has begun already. Events of one round are reported in
  // the order they were scheduled.
  void Schedule(uint64_t poll, const ScriptEvent& event);
  // Reports at once, on the calling thread.
  static void Report(const ScriptEvent& event);

  std::vector<VibrationCall> Vibrations() const;
  // Forgets the schedule and the recorded calls.
  void Reset();

  void BeginRound(InstanceId device, uint64_t round) override;
  void EffectCalled(InstanceId pad, const EffectCall& call) override;

 private:
  struct Pending {
    uint64_t poll;
    ScriptEvent event;
  };
  mutable std::mutex lock_;
  std::vector<Pending> pending_;  // ordered by poll, then by scheduling
  std::vector<VibrationCall> vibrations_;
};

CScriptInput& ScriptBackend();

}  // namespace pf::input::internal
