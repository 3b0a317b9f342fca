#pragma once
// A scripted input layer for the pad-state tests: the pads' buttons and
// sticks are set by the test before each frame, and what the pad code asks
// of the devices (vibration, combination checks, device resets) is recorded.
// Installed as the engine's pad devices for as long as it lives.

#include <cstdint>
#include <vector>

#include "engine/core/engine_core_services.h"
#include "engine/core/i_pad_devices.h"
#include "tests/support/scoped_services.h"

class FakePadDevices : public IPadDevices {
 public:
  struct PadInput {
    int32_t readResult = 0;  // non-zero: the read fails
    int32_t state = kRawPadAnswered;
    uint16_t buttonsA = 0;
    uint16_t buttonsB = 0;
    uint16_t leftX = 127, leftY = 127, rightX = 127, rightY = 127;
  };
  struct VibrationCall {
    int32_t pad;
    int32_t motor0;  // -1: left as it is
    int32_t motor1;
    bool stop;
    bool operator==(const VibrationCall&) const = default;
  };

  FakePadDevices() {
    for (LogicalButtonMap& map : maps) {
      map = LogicalButtonMap{};
      for (uint32_t& binding : map.bindings) binding = kLogicalButtonCount;  // unbound
    }
    services_->pads = this;
  }
  FakePadDevices(const FakePadDevices&) = delete;
  FakePadDevices& operator=(const FakePadDevices&) = delete;

  void PollInputDevices() override { ++polls; }
  bool IsKeyboardBufferEnabled() override { return keyboardBuffer; }
  void RefreshKeyboardBuffer() override { ++keyboardRefreshes; }

  int32_t QueryPadDevices(PadQueryRecord* record) override {
    *record = query;
    return queryResult;
  }
  int32_t ReadPadDevice(RawPadRecord* record, int32_t pad) override {
    const PadInput& in = input[pad];
    if (in.readResult != 0) return in.readResult;
    record->state = in.state;
    record->buttonsA = in.buttonsA;
    record->buttonsB = in.buttonsB;
    record->leftX = in.leftX;
    record->leftY = in.leftY;
    record->rightX = in.rightX;
    record->rightY = in.rightY;
    return 0;
  }

  void SetPadVibration(int32_t pad, int32_t motor0, int32_t motor1) override {
    vibration.push_back({pad, motor0, motor1, false});
  }
  void StopPadVibration(int32_t pad) override { vibration.push_back({pad, -1, -1, true}); }

  bool IsCombinationBlocked(int32_t flag) override {
    combinationAsks.push_back(flag);
    return combinationBlocked;
  }

  void MarkPadDeviceForReset(int32_t pad) override { resetMarks.push_back(pad); }

  bool AreInputMapsLoaded() override { return mapsLoaded; }
  const LogicalButtonMap* GetLogicalButtonMap(int32_t pad) override { return &maps[pad]; }

  // Script.
  int32_t queryResult = 0;
  PadQueryRecord query{0, {1, 1}, {0, 0}};
  PadInput input[kPadCount];
  bool keyboardBuffer = false;
  bool combinationBlocked = false;
  bool mapsLoaded = false;
  LogicalButtonMap maps[kPadCount];

  // Record.
  int32_t polls = 0;
  int32_t keyboardRefreshes = 0;
  std::vector<VibrationCall> vibration;
  std::vector<int32_t> combinationAsks;
  std::vector<int32_t> resetMarks;

 private:
  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> services_;
};
