#include "game/app/pad_devices.h"

#include "game/app/input_devices.h"
#include "game/app/input_maps.h"

namespace {

class CShellPadDevices final : public IPadDevices {
 public:
  void PollInputDevices() override { ::PollInputDevices(); }
  // The shell keeps no typed-text buffer of keys; nothing turns the flag on.
  bool IsKeyboardBufferEnabled() override { return false; }
  void RefreshKeyboardBuffer() override {}

  int32_t QueryPadDevices(PadQueryRecord* record) override {
    if (record == nullptr || GetInputState() == nullptr) return -1;
    QueryPads(record);
    return 0;
  }

  int32_t ReadPadDevice(RawPadRecord* record, int32_t pad) override {
    if (record == nullptr || pad < 0 || pad >= kPadCount || GetInputState() == nullptr) return -1;
    BuildPadRecord(pad, record);
    return 0;
  }

  // The engine splits the motors itself: one motor per call, the other -1.
  void SetPadVibration(int32_t pad, int32_t motor0, int32_t motor1) override {
    if (motor0 != -1) StartVibration(pad, -1, motor0, -1, 1);
    if (motor1 != -1) StartVibration(pad, motor1, -1, 1, -1);
  }
  void StopPadVibration(int32_t pad) override { StopVibration(pad); }

  // No screen of the shell holds the two-button combination back.
  bool IsCombinationBlocked(int32_t) override { return false; }
  // The pad records are rebuilt from the maps every frame; a device needs
  // no set-up of its own when the buttons change meaning.
  void MarkPadDeviceForReset(int32_t) override {}

  // The per-pad logical button maps belong to the controller settings,
  // which are not part of the input layer; without them the engine keeps
  // its raw buttons.
  bool AreInputMapsLoaded() override { return false; }
  const LogicalButtonMap* GetLogicalButtonMap(int32_t) override { return nullptr; }
};

}  // namespace

IPadDevices* GetShellPadDevices() {
  static CShellPadDevices devices;
  return &devices;
}
