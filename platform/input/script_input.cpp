#include "platform/input/script_input.h"

#include <algorithm>

#include "platform/os/immortal.h"

namespace pf::input::internal {

// Past this many recorded effect calls the oldest go: a test that lets a
// game vibrate for hours must not eat the memory.
constexpr size_t kVibrationRecordLimit = 4096;

void CScriptInput::Schedule(uint64_t poll, const ScriptEvent& event) {
  std::lock_guard<std::mutex> hold(lock_);
  auto at = std::upper_bound(pending_.begin(), pending_.end(), poll,
                             [](uint64_t p, const Pending& x) { return p < x.poll; });
  pending_.insert(at, Pending{poll, event});
}

void CScriptInput::Report(const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEvent::Kind::kKey:
      ReportKey(static_cast<uint8_t>(event.index), event.value != 0);
      break;
    case ScriptEvent::Kind::kButton:
      ReportButton(event.device, event.index, event.value != 0);
      break;
    case ScriptEvent::Kind::kPov:
      ReportPov(event.device, static_cast<uint32_t>(event.value));
      break;
    case ScriptEvent::Kind::kAxis:
      ReportAxis(event.device, event.index, event.value);
      break;
    case ScriptEvent::Kind::kUnplug:
      UnplugPad(event.device);
      break;
  }
}

void CScriptInput::BeginRound(InstanceId device, uint64_t round) {
  std::vector<ScriptEvent> due;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = pending_.begin();
    while (it != pending_.end() && it->poll <= round) {
      if (it->event.device == device) {
        due.push_back(it->event);
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Reported without the script's lock: reports take the device's lock,
  // and a device never calls the backend while it holds its own.
  for (const ScriptEvent& event : due) Report(event);
}

void CScriptInput::EffectCalled(InstanceId pad, const EffectCall& call) {
  const int32_t index = PadIndex(pad);
  std::lock_guard<std::mutex> hold(lock_);
  if (vibrations_.size() >= kVibrationRecordLimit) vibrations_.erase(vibrations_.begin());
  vibrations_.push_back(VibrationCall{index, call});
}

std::vector<VibrationCall> CScriptInput::Vibrations() const {
  std::lock_guard<std::mutex> hold(lock_);
  return vibrations_;
}

void CScriptInput::Reset() {
  std::lock_guard<std::mutex> hold(lock_);
  pending_.clear();
  vibrations_.clear();
}

// Never destroyed, like the devices it reports to.
CScriptInput& ScriptBackend() { return os::internal::Immortal<CScriptInput>(); }

}  // namespace pf::input::internal
