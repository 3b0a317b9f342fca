#pragma once
// The info menu's online sub-command (CBaseOnlinePlaySubCmd) and its guest
// wait window (COnlineGuestWaitWin). The menu would open the sub-command
// from its online commands, none of which any battle shows: it notices the
// player that the other side is gone (sub-command 0), asks whether to go
// on alone (1), waits as a guest (2 and 4) or shows the host's notice (3).
// There is no peer behind it: the waiting window closes again on its next
// update unless it is in its holding mode.
//
// Sections: the guest wait window, the sub-command.
//
// Threads: the thread that steps the battle's screen.

#include <cstddef>
#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

// ------------------------------------------------------- the guest wait window

// Guest wait states.
inline constexpr int32_t kGuestWaitClosed = 0;
inline constexpr int32_t kGuestWaitOpening = 1;
inline constexpr int32_t kGuestWaitClosing = 2;
inline constexpr int32_t kGuestWaitOpen = 3;
// The mode that keeps the window up, the one a guest may leave from with a
// question, the one that leave sets, and the one without input.
inline constexpr int32_t kGuestWaitHolding = 3;
inline constexpr int32_t kGuestWaitAsking = 4;
inline constexpr int32_t kGuestWaitLeaving = 5;
inline constexpr int32_t kGuestWaitNoInput = 8;

// `format` with its first "%s" replaced by `role`, into `out` (always
// terminated, cut to `size`); any other '%' is copied as it stands, so a
// text from the archive is never read as a format. A null format reads as
// the empty text; nothing for a null or empty `out`.
void FormatGuestWaitNotice(const char* format, const char* role, char* out, size_t size);

class COnlineGuestWaitWin : public CUIWindow {
 public:
  // Slot 1: the opening (12 ticks, then open) and closing (8, then
  // closed); then, while shown and in any mode but 3, the window closes
  // itself again; mode 2 counts its second counter.
  void Update() override;
  // Slot 2, while shown and in any mode but 3 and 6: the 462 x 136 frame
  // at (409, 392) and the notice (network message 29 with "host") centred
  // at (640, 436).
  void Draw() override;
  // Slot 4: states 1, 2, 5, 6, 8 and 9.
  bool IsInTransition() override;
  // Slot 6, while shown, unlocked and in any mode but 8: cancel in mode 0
  // closes the window (sound 5); in mode 4 it asks network message 39,
  // whose first answer sets mode 5.
  bool Input() override;

  // Opening in `mode` (0..8; anything else is refused): state 1, shown,
  // counters 0, the focus taken; mode 4 also sets help owner 3.
  void OpenWait(int32_t mode);
  // Closing: state 2, not shown, the focus given back and the owner's
  // callback; `itself` says the window closed of its own accord.
  void CloseWait(bool itself);
  // The leave question's answer.
  void OnLeaveAnswer(int32_t answer);

  uint8_t shown = 0;
  int32_t waitState = kGuestWaitClosed;
  int32_t counter = 0;
  int32_t mode = 0;
  uint8_t closedItself = 0;
  uint8_t inputLocked = 0;
  int32_t secondCounter = 0;
  char notice[256] = {};
  CPrimStretch9 frame;
  CPrimFont noticeText;
};

// ----------------------------------------------------------- the sub-command

// Sub-commands and the action words they leave.
inline constexpr int32_t kOnlineSubCmdCount = 5;
inline constexpr int32_t kOnlineActionNone = 0;
inline constexpr int32_t kOnlineActionPeerGone = 1;
inline constexpr int32_t kOnlineActionGoOnAlone = 2;
inline constexpr int32_t kOnlineActionHostNotice = 7;

class CBaseOnlinePlaySubCmd : public CIMSubMenu {
 public:
  // Slot 1: the counter by the frame step and the wait window's update; a
  // closing (state 2) ends (0); then the running action's step.
  void Update() override;
  // Slot 2: the wait window, which no screen holds but this command.
  void Draw() override { guestWait.Draw(); }
  bool IsInTransition() override { return false; }
  // Slot 9: closing sets state 2; opening from state 0 sets state 1 and
  // runs the sub-command.
  void Open(int32_t open, int32_t immediate, int32_t flag) override;
  // Slot 13: the words cleared, OnGuestWaitClosed as the wait window's
  // close callback.
  void SetUp() override;

  // The wait window closed: state 2 and the owner's callback, with the
  // menu's close-all raised unless the window closed itself.
  static void OnGuestWaitClosed(void* self);
  // The go-on-alone question's answer.
  void OnGoOnAloneAnswer(int32_t answer);

  int32_t subCommand = 0;
  int32_t action = kOnlineActionNone;
  int32_t counter = 0;
  uint8_t noticeShown = 0;
  COnlineGuestWaitWin guestWait;

 private:
  void Finish();
};
