#pragma once
// Switching the game window between windowed and full screen.
//
// The resolution table, the letterbox geometry and the device reset that
// go with a switch join this with the display-mode code and the graphics
// device; what exists now is the window's own side.

class CDeviceLostResolver;

// Flips the context's windowed byte, clears both render-height flags and
// gives the window the style of the new mode: the stored windowed style,
// or a visible popup with a system menu in full screen. True.
bool ToggleWindowMode(CDeviceLostResolver* context);
