#pragma once
// The shared screen message: the one message that the edit screens show
// over their windows (a number the screen's art draws) and the picture it
// needs, asked for in UI resource slot 0 when it is not loaded already.
//
// Threads: the thread that steps the screen.

#include <cstdint>

// States of the shared message: hidden 0, opening 1, closing 2, shown 3.
inline constexpr int32_t kScreenMessageHidden = 0;
inline constexpr int32_t kScreenMessageOpening = 1;
inline constexpr int32_t kScreenMessageClosing = 2;
inline constexpr int32_t kScreenMessageShown = 3;

struct ScreenMessageState {
  int32_t state = kScreenMessageHidden;
  int32_t message = -1;
};

// The process-wide record.
ScreenMessageState* GetScreenMessageState();
// Message `message` shown with picture `resource`: the picture is asked for
// unless slot 0 holds it, and a message already shown stays shown.
void ShowScreenMessage(int32_t message, int32_t resource);
// Opening or shown becomes closing; anything else hidden.
void ResetScreenMessage();
