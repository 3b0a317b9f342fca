#pragma once
// The answer record of the platform's system message box, and the operation
// that opens such a message once.
//
// The message is shown by the application shell, which sits above the
// engine: its opener is the EngineCoreServices member `openSystemMessage`
// (engine_core_services.h), and the box's close callback
// (`OnSystemMessageClosed`) reports the button back. The stepping
// thread polls the record while the main thread's window code closes the
// box, so both bytes are accessed as relaxed atomics.

#include <cstdint>

struct SystemMessageAnswer {
  uint8_t open;           // 1 while a message is up
  uint8_t answeredFirst;  // 1 when it was closed with the first button
};
static_assert(sizeof(SystemMessageAnswer) == 2);

// The process-wide record, zeroed on first use.
SystemMessageAnswer* GetSystemMessageAnswer();

// The close callback of a shown message: open := 0, answered := (button == 1);
// returns the answer.
bool OnSystemMessageClosed(int32_t button);

// Zeroes both bytes of the process-wide record.
void ClearSystemMessageAnswer();

// Shows `text` in the current frame's message window and returns 0. When no
// message window exists it must answer at once with OnSystemMessageClosed(1),
// as if the first button had been chosen.
using FrameSystemMessageOpener = int32_t (*)(const char* text);

// While the shell gives none there is no message window, and messages are
// answered at once with the first button.

// When `answer` is already open nothing happens and false is returned (a
// message is up). Otherwise the record becomes open, unanswered, and the text
// (cut to 511 bytes) is shown; kinds 0, 1 and 2 are alike. A null text or
// record, or any other kind, is refused with false and changes nothing.
// Callers pass the process-wide record, which the close callback answers.
bool OpenSystemMessageOnce(const char* text, SystemMessageAnswer* answer, int32_t kind);
