#pragma once
// Resolution types, render heights, aspect classes and the supported-mode
// table.
//
// The game renders for one of eleven resolution types. The render height is
// the height of the game picture, which can be below the back buffer's so
// the picture keeps a wide aspect inside a 4:3 or 5:4 screen (letterbox);
// the two render flags of the device context choose the rule.

#include <cstdint>

class CDeviceLostResolver;

// Aspect classes.
inline constexpr int32_t kAspect16x9 = 0;  // also "anything else"
inline constexpr int32_t kAspect4x3 = 1;
inline constexpr int32_t kAspect5x4 = 2;
inline constexpr int32_t kAspect15x9 = 3;
inline constexpr int32_t kAspect16x10 = 4;

// 9w = 16h, 3w = 4h, 4w = 5h, 9w = 15h, 10w = 16h tested in this order;
// anything else is 0.
int32_t AspectClassOf(int32_t width, int32_t height);

// The table's sizes for any type; a type outside 0..10 reads as 1024 x 768
// with render height 576.
int32_t GetScreenWidthForType(int32_t type);
int32_t GetScreenHeightForType(int32_t type);
// The render height by the context's flags: the screen height, three
// quarters of it (truncated), or the table's.
int32_t GetRenderHeightForType(int32_t type);

// The same for the configured resolution type.
int32_t GetScreenWidth();
int32_t GetScreenHeight();
int32_t GetRenderHeight();
// Aspect class of the desktop.
int32_t GetScreenAspectClass();
// Aspect class of the configured resolution type.
int32_t GetResolutionAspectClass();

// Fills the mode table from the adapter's X8R8G8B8 list (refresh rate
// ignored); in windowed mode an entry larger than the desktop is cleared.
// Without a Direct3D object every entry is unavailable.
void EnumerateDisplayModes(CDeviceLostResolver* context);
// Re-enumerates, then true when an available entry is width x height.
bool IsDisplayModeAvailable(CDeviceLostResolver* context, int32_t height, int32_t width);
