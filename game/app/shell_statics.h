#pragma once
// The shell's part of the program's static initialisation, run once on the
// main thread after the platform layer is up and before WinMain (the order
// among these rows is free; every one is done before WinMain), and the
// values it fixes.
//
// Exit: the records built here are function-local statics, destroyed by
// the exit pass in the reverse order of their construction, before the
// platform layer is torn down (main leaves through pf's ExitProcess).

#include <cstdint>

// Builds the six input maps (the input device records and the achievement
// client are static objects already), and sets the
// frame timing from the settings defaults (1 tick a frame unless "Vsync"
// is 2); fixes the distance constant.
void InitShellStatics();

// The scale of a "Fog" level: 1 gives 0.5, 2 gives 0.25, anything else 1.0.
float ResolutionScaleOfFog(int32_t fog);
// The same for the stored setting.
float GetResolutionScale();

// 80,000 x 0.75 x the resolution scale of the default "Fog" (1): 30,000.
// Fixed before the settings are read, it does not follow a stored "Fog".
float GetFogDistanceConstant();
