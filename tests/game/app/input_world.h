#pragma once
// The world of an input test: a sandbox with a manual clock, an active
// window in the device context, the input interface, fresh input maps,
// and scripted pads; Start() runs the input start-up over them. Everything
// is released at the end.

#include <gtest/gtest.h>

#include <string>

#include "game/app/device_lost_resolver.h"
#include "game/app/input_devices.h"
#include "game/app/input_maps.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "pf/input.h"
#include "pf/input/backend.h"
#include "pf/wnd.h"
#include "platform/testkit/clock.h"
#include "platform/testkit/input_script.h"
#include "platform/testkit/sandbox.h"

namespace inputtest {

inline pf::input::PadDesc MakePad(std::string name, uint32_t buttons = 12, uint32_t actuators = 0,
                                  uint32_t axes = 8) {
  pf::input::PadDesc pad;
  pad.productName = std::move(name);
  pad.buttons = buttons;
  pad.povs = 1;
  pad.axes = axes;
  pad.actuators = actuators;
  return pad;
}

class InputWorld {
  pf::testkit::Sandbox sandbox_;  // first in, last out

 public:
  InputWorld() {
    // The map files' folder words are built-in texts.
    RegisterBuiltinTextImages();
    EXPECT_TRUE(ValidateBuiltinTextTables());
    pf::wnd::WindowClassDesc c;
    c.name = "InputWorld";
    c.proc = &pf::wnd::DefWindowProc;
    c.instance = pf::wnd::ModuleInstance();
    EXPECT_NE(pf::wnd::RegisterClass(c), 0);
    pf::wnd::WindowDesc d;
    d.className = c.name;
    d.style = pf::wnd::kWsVisible | pf::wnd::kWsCaption;
    d.instance = c.instance;
    InitDeviceContext(GetDeviceContext());
    GetDeviceContext()->window = pf::wnd::CreateWindow(d);
    EXPECT_TRUE(GetDeviceContext()->window);
    EXPECT_TRUE(CreateDirectInput(GetDeviceContext()));
    InitInputMaps();
  }
  ~InputWorld() {
    ReleaseInputState();
    ReleaseDirectInput(GetDeviceContext());
    InitDeviceContext(GetDeviceContext());
  }
  InputWorld(const InputWorld&) = delete;
  InputWorld& operator=(const InputWorld&) = delete;

  // The input start-up over the pads attached so far.
  void Start() { EnsureInputState(); }

  // One frame's poll after `us` microseconds.
  void Poll(uint64_t us = 16'667) {
    pf::testkit::Clock::Advance(us);
    PollInputDevices();
  }

  const pf::testkit::Sandbox& Sandbox() const { return sandbox_; }

  pf::testkit::InputScript script;
};

}  // namespace inputtest
