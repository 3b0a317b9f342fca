#pragma once
// CDominyOnlineWindow: the online battle window of the realm's battle
// officer checks: after the player chose in the online battle menu it
// shows the network waiting window, in one of its states first with a
// frame message that waits for the player. The owner sets its state word
// and the mode and value of the chosen menu item; the window steps the
// state once per input step.
//
// No network service exists in the program: the window shows the waiting
// and the message, and the owner's listener hears when it is closed; no
// match is made behind it.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/modes/online_join_net_waiting_win.h"
#include "game/ui/window.h"

inline constexpr float kOnlineWaitingX = 544.0f;
inline constexpr float kOnlineWaitingY = 176.0f;
inline constexpr int32_t kOnlineWaitTextRow = 75;

// The states the owner and the window set.
enum ONLINE_WINDOW_STATE_ID : int32_t {
  ONLINE_WINDOW_IDLE = 0,
  ONLINE_WINDOW_CLOSE = 1,        // the owner's cancel listener, the waiting closed, idle
  ONLINE_WINDOW_CLOSE_NEXT = 2,   // closes at the next step
  ONLINE_WINDOW_SHOW_WAITING = 3, // the waiting window alone
  ONLINE_WINDOW_WAITING = 4,
  ONLINE_WINDOW_SHOW_MESSAGE = 5, // the waiting window and the message
  ONLINE_WINDOW_MESSAGE_ENDED = 6,
  ONLINE_WINDOW_MESSAGE_SHOWN = 7,
  ONLINE_WINDOW_HELD = 8,
};

class CDominyOnlineWindow : public CCtrlWindow {
 public:
  // Slot 14: the waiting window set up at (544, 176) and added as a
  // window.
  void SetUp() override;
  // Slot 15: the waiting window taken out.
  void TearDown() override;
  // Slot 16: one step of the state word; the input goes on to the
  // children (false).
  bool OnInput() override;

  void SetOnlineMode(int32_t newMode, int32_t newValue) {
    mode = newMode;
    value = newValue;
  }
  // The continuation of the waiting message: the message has ended.
  static void OnWaitMessageEnd(void* window);

  int32_t mode = 0;
  int32_t value = 0;
  int32_t state = ONLINE_WINDOW_IDLE;
  COnlineJoinNetWaitingWin waiting;
};
