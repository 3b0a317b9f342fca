#include "platform/testkit/input_script.h"

namespace pf::testkit {

using input::internal::ScriptEvent;

int32_t InputScript::AttachPad(const input::PadDesc& pad) {
  const input::InstanceId id = input::AttachPad(pad);
  return id ? input::PadIndex(id) : -1;
}

input::InstanceId InputScript::Pad(int32_t pad) const {
  return pad >= 0 ? input::PadAt(static_cast<uint32_t>(pad)) : input::InstanceId{};
}

InputScript& InputScript::Add(uint64_t poll, const ScriptEvent& event) {
  if (poll == kNow) {
    input::internal::CScriptInput::Report(event);
  } else {
    input::internal::ScriptBackend().Schedule(poll, event);
  }
  return *this;
}

InputScript& InputScript::Key(uint64_t poll, uint8_t dik, bool down) {
  return Add(poll, ScriptEvent{ScriptEvent::Kind::kKey, input::kSysKeyboard, dik, down ? 1 : 0});
}

InputScript& InputScript::Button(uint64_t poll, int32_t pad, uint32_t button, bool down) {
  return Add(poll, ScriptEvent{ScriptEvent::Kind::kButton, Pad(pad), button, down ? 1 : 0});
}

InputScript& InputScript::Pov(uint64_t poll, int32_t pad, uint32_t angle) {
  return Add(poll,
             ScriptEvent{ScriptEvent::Kind::kPov, Pad(pad), 0, static_cast<int32_t>(angle)});
}

InputScript& InputScript::Axis(uint64_t poll, int32_t pad, uint32_t axis, int32_t position) {
  return Add(poll, ScriptEvent{ScriptEvent::Kind::kAxis, Pad(pad), axis, position});
}

InputScript& InputScript::Unplug(uint64_t poll, int32_t pad) {
  return Add(poll, ScriptEvent{ScriptEvent::Kind::kUnplug, Pad(pad), 0, 0});
}

uint64_t InputScript::KeyboardPolls() const { return input::PollRounds(input::kSysKeyboard); }

uint64_t InputScript::PadPolls(int32_t pad) const { return input::PollRounds(Pad(pad)); }

std::vector<InputScript::VibrationCall> InputScript::Vibrations() const {
  return input::internal::ScriptBackend().Vibrations();
}

}  // namespace pf::testkit
