#pragma once
// EngineCoreServices: what the engine core asks of the layers above it: the
// input layer's pad devices, the shell's system message window, its
// "Vsync" and "Texture" settings and its two frame-rate meters, in one
// set. The shell installs the set once at start-up (InstallGameServices)
// and removes it at shutdown; tests install fakes through ScopedServices
// (tests/support/scoped_services.h).
//
// Every member starts as a do-nothing answer, the one the engine meets
// while its owner does not exist; "awaits" names an owner not built yet,
// so the member keeps its default in the running program. A member set to
// null counts as absent too.

#include "engine/core/i_pad_devices.h"
#include "engine/core/load_governor.h"
#include "engine/core/system_message_answer.h"

// The engine's own events, handed to the application (257: quit).
using EngineEventHandler = void (*)(uint32_t event);

// The "Texture" registry value: 0 best .. 2; what the texture level
// helpers turn into a quality value.
using TextureSettingReader = int32_t (*)();
inline constexpr int32_t kTextureSettingDefault = 1;

struct EngineCoreServices {
  // The pad and keyboard devices. Production: the shell's input devices
  // and maps. Default: no device (NoPadDevices): no pad is connected.
  IPadDevices* pads = NoPadDevices();
  // Shows a system message in the current frame's message window. Awaits
  // the message windows. Default: no window; the message is answered at
  // once with the first button.
  FrameSystemMessageOpener openSystemMessage = [](const char*) {
    OnSystemMessageClosed(1);
    return 0;
  };
  // The "Vsync" registry value. Production: the shell's graphics settings.
  // Default: the setting's default, 1.
  VsyncSettingReader vsyncSetting = [] { return kVsyncDefault; };
  // The "Texture" registry value. Production: the shell's graphics
  // settings. Default: the setting's default, 1.
  TextureSettingReader textureSetting = [] { return kTextureSettingDefault; };
  // The main object's two frame-rate meters, read by the load governor.
  // Production: the shell's main object. Default: none; a governor step
  // without its meter leaves that level alone.
  const FrameRateMeter* firstMeter = nullptr;
  const FrameRateMeter* secondMeter = nullptr;
  // The engine's events (RaiseEngineEvent). Production: the shell's
  // OnEngineEvent, which turns a quit event into the quit flag. Default:
  // ignored.
  EngineEventHandler engineEvent = [](uint32_t) {};
};

// The set in place: the installed one, else the defaults.
const EngineCoreServices& GetEngineCoreServices();
// Installs `services` (null: back to the defaults). The set is not copied:
// it must stay alive until another is installed. Installed on the main
// thread; read by the frame-step worker too.
void InstallEngineCoreServices(const EngineCoreServices* services);
