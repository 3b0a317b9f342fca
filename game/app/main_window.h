#pragma once
// The game window: the single-instance check against a running copy, the
// window's creation and destruction, its window procedure, and the message
// pump that every frame pass and waiting loop of the program calls.
//
// Everything here runs on the main thread.

#include <cstdint>

#include "pf/wnd.h"

class CDeviceLostResolver;

inline constexpr const char* kMainWindowClassName = "QD7RLM_WIN_TC";
inline constexpr const char* kSingleInstanceMutexName = "QD7RLM_WIN_TC_MUTEX";
// Built-in setting text rows: the window title (also the caption of the
// close question) and the close question.
inline constexpr int32_t kWindowTitleTextRow = 5;
inline constexpr int32_t kCloseQuestionTextRow = 95;
inline constexpr int32_t kWindowIconResource = 102;

// True when no window of the game's class exists (start-up may go on);
// false after bringing the running copy's window to the front (restored
// first when minimised).
bool ActivateExistingInstance();

// Initialises COM, registers the class (unless registered), creates the
// window with the built-in title, runs one message pass, probes the
// graphics capabilities (a 4:3 desktop then defaults to 1280 x 960) and
// loads the registry settings with their display values. False only when
// COM cannot be initialised.
bool CreateMainWindow(pf::wnd::HInstance instance, CDeviceLostResolver* context);

// The window procedure of the class.
pf::wnd::LResult WndProc(pf::wnd::HWnd window, uint32_t message, pf::wnd::WParam wParam,
                         pf::wnd::LParam lParam);

// Takes at most one message from the queue and dispatches it.
void RunOneMessagePass();
// One pass of the pump with its follow-ups (device reset, store
// callbacks); never loops.
void PumpMessages();
// The main-thread follow-up of a device reset: puts the saved pictures of
// the 2D targets back and clears the reset byte; while there is no
// Direct3D device the byte stays set for the next pass.
void FinishDeviceReset(CDeviceLostResolver* context);

// In windowed mode sizes the window so that its client area is width x
// height (clamped to the desktop) and centres it; nothing in full screen.
void ResizeAndCentreWindow(int32_t width, int32_t height, uint32_t flags);

// Destroys the window, unregisters the class and uninitialises COM.
void DestroyMainWindow(CDeviceLostResolver* context);
