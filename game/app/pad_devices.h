#pragma once
// The shell's pad devices: the engine's pad-state building reads the input
// devices and maps through this set (EngineCoreServices::pads), installed
// with the game services and valid while the input state exists; before
// InitInput and after shutdown every pad rests as without devices.

#include "engine/core/i_pad_devices.h"

IPadDevices* GetShellPadDevices();
