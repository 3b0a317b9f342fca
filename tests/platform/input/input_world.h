#pragma once
// The world of an input test: a sandbox, a visible (so active) window, the
// input object, and device objects set up the way the program sets up its
// own, all released at the end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/input.h"
#include "pf/input/backend.h"
#include "pf/wnd.h"
#include "platform/testkit/input_script.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/window_script.h"

namespace pf::input::test {

inline PadDesc MakePad(std::string name, uint32_t buttons = 12, uint32_t povs = 1,
                       uint32_t axes = 6, uint32_t actuators = 0) {
  PadDesc pad;
  pad.productName = std::move(name);
  pad.buttons = buttons;
  pad.povs = povs;
  pad.axes = axes;
  pad.actuators = actuators;
  return pad;
}

struct ReadResult {
  HResult hr = S_OK;
  std::vector<InputEvent> events;
};

// One GetDeviceData of at most `max` events.
inline ReadResult ReadEvents(CInputDevice8* device, uint32_t max = 10) {
  ReadResult r;
  r.events.resize(max);
  uint32_t count = max;
  r.hr = device->GetDeviceData(r.events, &count);
  r.events.resize(count);
  return r;
}

inline Joystick2State PadState(CInputDevice8* device, HResult* hr = nullptr) {
  Joystick2State state{};
  const HResult result = device->GetDeviceState(sizeof(state), &state);
  if (hr) *hr = result;
  return state;
}

class World {
  testkit::Sandbox sandbox_;  // first in, last out

 public:
  explicit World(testkit::Sandbox::Options options = {}) : sandbox_(options) {
    wnd::WindowClassDesc c;
    c.name = "PfInputTest";
    c.proc = &wnd::DefWindowProc;
    c.instance = wnd::ModuleInstance();
    EXPECT_NE(wnd::RegisterClass(c), 0);
    wnd::WindowDesc d;
    d.className = c.name;
    d.style = wnd::kWsVisible | wnd::kWsCaption;
    d.instance = c.instance;
    window = wnd::CreateWindow(d);
    EXPECT_TRUE(window);
    EXPECT_EQ(CInput8::Create(&input), S_OK);
  }
  ~World() {
    for (CInputDevice8* device : devices_) device->Release();
    if (input) input->Release();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A device object released with the world; null when creation failed.
  CInputDevice8* Create(InstanceId instance) {
    CInputDevice8* device = nullptr;
    EXPECT_EQ(input->CreateDevice(instance, &device), S_OK);
    if (device) devices_.push_back(device);
    return device;
  }

  // The keyboard as the program sets it up: exclusive, foreground, a
  // buffer, acquired.
  CInputDevice8* Keyboard(uint32_t buffer = 10) {
    CInputDevice8* device = Create(kSysKeyboard);
    if (!device) return nullptr;
    EXPECT_EQ(device->SetDataFormat(CInputDevice8::kKeyboard), S_OK);
    EXPECT_EQ(device->SetCooperativeLevel(window, kCoopExclusive | kCoopForeground), S_OK);
    EXPECT_EQ(device->SetBufferSize(buffer), S_OK);
    EXPECT_EQ(device->Acquire(), S_OK);
    return device;
  }

  // Pad `pad` as the program sets it up: exclusive, foreground, a buffer,
  // every axis -255..255; acquired only with `acquire`.
  CInputDevice8* Pad(int32_t pad, uint32_t buffer = 10, bool acquire = true) {
    CInputDevice8* device = Create(script.Pad(pad));
    if (!device) return nullptr;
    EXPECT_EQ(device->SetDataFormat(CInputDevice8::kJoystick2), S_OK);
    EXPECT_EQ(device->SetCooperativeLevel(window, kCoopExclusive | kCoopForeground), S_OK);
    EXPECT_EQ(device->SetBufferSize(buffer), S_OK);
    EXPECT_EQ(device->EnumAxes(
                  [](const DeviceObject& axis, void* self) {
                    auto* d = static_cast<CInputDevice8*>(self);
                    return d->SetAxisRange(axis.type, -255, 255) == S_OK;
                  },
                  device),
              S_OK);
    if (acquire) {
      EXPECT_EQ(device->Acquire(), S_OK);
    }
    return device;
  }

  // One pass of the program's pump.
  void Pump() {
    wnd::Msg m;
    if (wnd::PeekMessage(&m, wnd::HWnd{}, 0, 0, wnd::kPmRemove)) wnd::DispatchMessage(m);
  }

  testkit::InputScript script;
  testkit::WindowScript windows;
  wnd::HWnd window;
  CInput8* input = nullptr;

 private:
  std::vector<CInputDevice8*> devices_;
};

}  // namespace pf::input::test
