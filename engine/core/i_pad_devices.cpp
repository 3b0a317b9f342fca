#include "engine/core/i_pad_devices.h"

#include "engine/core/engine_core_services.h"

namespace {

class NoPads final : public IPadDevices {
 public:
  void PollInputDevices() override {}
  bool IsKeyboardBufferEnabled() override { return false; }
  void RefreshKeyboardBuffer() override {}
  // The record is left as passed, so callers must test the result before reading it.
  int32_t QueryPadDevices(PadQueryRecord*) override { return -1; }
  int32_t ReadPadDevice(RawPadRecord*, int32_t) override { return -1; }
  void SetPadVibration(int32_t, int32_t, int32_t) override {}
  void StopPadVibration(int32_t) override {}
  bool IsCombinationBlocked(int32_t) override { return false; }
  void MarkPadDeviceForReset(int32_t) override {}
  bool AreInputMapsLoaded() override { return false; }
  const LogicalButtonMap* GetLogicalButtonMap(int32_t) override { return nullptr; }
};

}  // namespace

IPadDevices* NoPadDevices() {
  static NoPads pads;
  return &pads;
}

IPadDevices* GetPadDevices() {
  // Looked up on each call, so a later registration takes effect at the next call.
  IPadDevices* devices = GetEngineCoreServices().pads;
  return devices != nullptr ? devices : NoPadDevices();
}
