/*
 * Runs the online sub-command and the wait window it owns. Open starts what subCommand selects:
 * either the wait window, or a frame message followed up by an answer callback or by an action
 * word that Update steps. When the command ends by itself it sets menuState to closing and calls
 * its owner; the next Update makes that closed, the only state from which Open starts again. SetUp
 * has to come first, as it ties the wait window's closing to the command, and since it resets
 * subCommand to 0, the choice must be made between SetUp and Open.
 */
#include "game/modes/infomenu/online_play_sub_cmd.h"

// Sections: the guest wait window, the sub-command.

#include <cstring>

#include "engine/core/pad_state_block.h"
#include "engine/core/system_message_answer.h"
#include "game/app/frame.h"
#include "game/app/platform_utilities.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kGuestOpenTicks = 12;
constexpr int32_t kGuestCloseTicks = 8;
constexpr int32_t kGuestModeCount = 9;
constexpr int32_t kGuestCountingMode = 2;
constexpr int32_t kGuestQuietMode = 6;
constexpr int32_t kGuestCancelMode = 0;
constexpr int32_t kGuestHelpOwner = 3;
constexpr int32_t kGuestNoticeRow = 29;
constexpr int32_t kGuestLeaveRow = 39;
constexpr int32_t kGuestHostRole = 2;
constexpr int32_t kGuestCancelSe = 5;
constexpr float kGuestFrameX = 409.0f;
constexpr float kGuestFrameY = 392.0f;
constexpr float kGuestFrameWidth = 462.0f;
constexpr float kGuestFrameHeight = 136.0f;
constexpr float kGuestNoticeX = 640.0f;
constexpr float kGuestNoticeY = 436.0f;
constexpr float kGuestNoticeGlyph = 22.0f;
constexpr float kGuestNoticeSpacing = 4.0f;
constexpr int32_t kGuestNoticeColour = 0;
constexpr int32_t kGuestNoticeShadow = 14;

constexpr int32_t kOnlinePeerGoneRow = 20;
constexpr int32_t kOnlineGoOnAloneRow = 19;
constexpr int32_t kOnlineAloneNoticeRow = 32;
constexpr int32_t kOnlineHostNoticeRow = 52;
constexpr int32_t kOnlineAnswerYes = 2;
constexpr int32_t kOnlineAnswerNo = 3;
// Indexed by subCommand: 2 waits in mode 1 and 4 in mode 7. The -1 entries belong to sub-commands
// that open no wait window, and OpenWait would refuse them.
constexpr int32_t kOnlineGuestWaitModes[kOnlineSubCmdCount] = {-1, -1, 1, -1, 7};
constexpr uint32_t kOnlineJoinedBattleFlag = 0x800000;

// The wait window's own code sets only states 0 to 3, so of these it reaches 1 and 2.
bool OnlineIsMovingGuestState(int32_t state) {
  return state == 1 || state == 2 || state == 5 || state == 6 || state == 8 || state == 9;
}

void OnlineNothingOnClose(void*) {}

}  // namespace

// ------------------------------------------------------- the guest wait window

void FormatGuestWaitNotice(const char* format, const char* role, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  const char* text = format != nullptr ? format : "";
  const char* insert = role != nullptr ? role : "";
  size_t n = 0;
  bool replaced = false;
  // The n + 1 < size test, here and in the inner loop, keeps one byte free for the terminator.
  // "A%sB" with "host" gives "AhostB", but with a size of 4 it is cut to "Aho".
  for (const char* p = text; *p != '\0' && n + 1 < size; ++p) {
    // Reading p[1] stays inside the text: after a final '%' it is the terminator.
    if (!replaced && p[0] == '%' && p[1] == 's') {
      for (const char* r = insert; *r != '\0' && n + 1 < size; ++r) out[n++] = *r;
      replaced = true;
      // Together with the loop's own step this skips both characters of "%s". The inserted role is
      // not scanned again, so a "%s" inside it stays as it is.
      ++p;
      continue;
    }
    out[n++] = *p;
  }
  out[n] = '\0';
}

void COnlineGuestWaitWin::OpenWait(int32_t newMode) {
  // A refused mode returns before any field changes, so a wait already running goes on
  // undisturbed.
  if (newMode < 0 || newMode >= kGuestModeCount) return;
  mode = newMode;
  waitState = kGuestWaitOpening;
  shown = 1;
  counter = 0;
  secondCounter = 0;
  closedItself = 0;
  SetFocusWindow(true);
  if (mode == kGuestWaitAsking) SetCurFrameMessageOwner(kGuestHelpOwner, false);
}

void COnlineGuestWaitWin::CloseWait(bool itself) {
  // Set before the callback at the end, because OnGuestWaitClosed reads it to decide whether the
  // whole menu closes.
  closedItself = itself ? 1 : 0;
  waitState = kGuestWaitClosing;
  counter = 0;
  shown = 0;
  SetFocusWindow(false);
  CallWindowCallback(this);
}

void COnlineGuestWaitWin::Update() {
  // Runs before the shown test, because CloseWait clears shown at once while the closing state
  // still has its 8 ticks to count.
  if (waitState == kGuestWaitOpening || waitState == kGuestWaitClosing) {
    counter += GetStepTicks();
    if (waitState == kGuestWaitOpening && counter >= kGuestOpenTicks) {
      waitState = kGuestWaitOpen;
      counter = 0;
    } else if (waitState == kGuestWaitClosing && counter >= kGuestCloseTicks) {
      waitState = kGuestWaitClosed;
      counter = 0;
    }
  }
  // Closed once: a window already gone does not call its owner again.
  if (shown == 0) return;
  if (mode == kGuestCountingMode) secondCounter += GetStepTicks();
  // This can fall in the middle of the opening; CloseWait then restarts the counter for the
  // closing.
  if (mode != kGuestWaitHolding) CloseWait(true);
}

void COnlineGuestWaitWin::Draw() {
  if (shown == 0 || mode == kGuestWaitHolding || mode == kGuestQuietMode) return;
  FormatGuestWaitNotice(GetNetworkMessageText(kGuestNoticeRow), GetOnlineRoomRoleText(kGuestHostRole), notice,
                        sizeof notice);
  SetupSheetSprite152(&frame, Point2D{kGuestFrameX, kGuestFrameY}, Point2D{kGuestFrameWidth, kGuestFrameHeight});
  if (!Is2DDrawListFull()) PushDrawEntry(&frame, &frame + 1, 0);
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{kGuestNoticeX, kGuestNoticeY}, TextPoint{kGuestNoticeGlyph, kGuestNoticeGlyph},
               kGuestNoticeColour, 0, kGuestNoticeShadow);
  context.lineSpacing = kGuestNoticeSpacing;
  // Centred on x 640, the middle of the frame: 409 + 462 / 2 = 640.
  context.alignment = TEXT_ALIGN_CENTRE;
  noticeText.SetString(&context, notice, false, 0.0f);
  noticeText.SetHidden(false);
  if (!Is2DDrawListFull()) PushDrawEntry(&noticeText, &noticeText + 1, 0);
}

bool COnlineGuestWaitWin::IsInTransition() { return OnlineIsMovingGuestState(waitState); }

bool COnlineGuestWaitWin::Input() {
  if (shown == 0 || inputLocked != 0 || mode == kGuestWaitNoInput) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  // Only a fresh press on pad 0 counts, so a cancel button still held from an earlier screen does
  // nothing.
  if (pads == nullptr || (GetPressed(pads, 0) & GetButtonMaskB(pads)) == 0) return false;
  if (mode == kGuestCancelMode) {
    PlayUiSe(kGuestCancelSe);
    CloseWait(true);
    return true;
  }
  if (mode == kGuestWaitAsking) {
    PlayUiSe(kGuestCancelSe);
    OpenFrameMessage(GetNetworkMessageText(kGuestLeaveRow), 1, 0, nullptr);
    // The answer arrives later through this callback, which holds a bare pointer to the window, so
    // the window must still exist by then.
    SetCurFrameMessageCallback(this, [](void* self) {
      static_cast<COnlineGuestWaitWin*>(self)->OnLeaveAnswer(GetCurFrameMessageResult());
    });
    return true;
  }
  return false;
}

void COnlineGuestWaitWin::OnLeaveAnswer(int32_t answer) {
  // Any other answer leaves the mode unchanged.
  if (answer == kOnlineAnswerYes) mode = kGuestWaitLeaving;
}

// ----------------------------------------------------------- the sub-command

void CBaseOnlinePlaySubCmd::SetUp() {
  subCommand = 0;
  action = kOnlineActionNone;
  counter = 0;
  noticeShown = 0;
  // Without this callback the command would not learn that the wait window has closed and would
  // stay in its opening state.
  SetWindowCallback(&guestWait, this, &CBaseOnlinePlaySubCmd::OnGuestWaitClosed);
}

void CBaseOnlinePlaySubCmd::Finish() {
  action = kOnlineActionNone;
  noticeShown = 0;
  // Set before the owner is called, so the callback already finds the command closing. The step to
  // closed is left to the next Update.
  menuState = kSubMenuClosing;
  CallWindowCallback(this);
}

void CBaseOnlinePlaySubCmd::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    menuState = kSubMenuClosing;
    return;
  }
  // An Open during a running sub-command is ignored, so it can neither restart the action nor open
  // a second message.
  if (menuState != kSubMenuClosed) return;
  menuState = kSubMenuOpening;
  switch (subCommand) {
    case 0:
      // Only sets the action; Update opens the notice and waits for its end.
      action = kOnlineActionPeerGone;
      noticeShown = 0;
      return;
    case 1:
      OpenFrameMessage(GetNetworkMessageText(kOnlineGoOnAloneRow), 1, 0, nullptr);
      SetCurFrameMessageCallback(this, [](void* self) {
        static_cast<CBaseOnlinePlaySubCmd*>(self)->OnGoOnAloneAnswer(GetCurFrameMessageResult());
      });
      return;
    case 2:
    case 4:
      (void)ReleaseCurFrameMessage(false);
      guestWait.OpenWait(kOnlineGuestWaitModes[subCommand]);
      return;
    case 3:
      action = kOnlineActionHostNotice;
      (void)OpenFrameMessageAndWait(GetNetworkMessageText(kOnlineHostNoticeRow), 0, 0, nullptr);
      SetCurFrameMessageCallback(this, &OnlineNothingOnClose);
      return;
    default:
      // No such sub-command: the command goes back at once.
      Finish();
      return;
  }
}

void CBaseOnlinePlaySubCmd::OnGoOnAloneAnswer(int32_t answer) {
  if (answer == kOnlineAnswerYes) {
    action = kOnlineActionGoOnAlone;
    BattleRequest* request = GetBattleRequest();
    // These two words change as soon as the answer is yes; currentPad and playerCount follow in
    // Update once the notice has gone.
    request->playerOfficer[1] = -1;
    request->playerWord = 1;
    (void)OpenFrameMessageAndWait(GetNetworkMessageText(kOnlineAloneNoticeRow), 0, 0, nullptr);
    return;
  }
  // Declining ends the command with the battle request untouched.
  if (answer == kOnlineAnswerNo) {
    (void)CloseCurFrameMessage(false);
    Finish();
  }
}

void CBaseOnlinePlaySubCmd::Update() {
  counter += GetStepTicks();
  // A close the wait window reports during its step ends on the next
  // update, as any other close does.
  const bool closing = menuState == kSubMenuClosing;
  guestWait.Update();
  if (closing) {
    menuState = kSubMenuClosed;
    return;
  }
  if (menuState == kSubMenuClosing) return;
  switch (action) {
    case kOnlineActionPeerGone:
      // Opens the notice once; later updates only check whether it is still up.
      if (noticeShown == 0) {
        (void)OpenFrameMessageAndWait(GetNetworkMessageText(kOnlinePeerGoneRow), 0, 0, nullptr);
        noticeShown = 1;
      }
      if (GetSystemMessageAnswer()->open != 0) return;
      (void)CloseCurFrameMessage(true);
      Finish();
      return;
    case kOnlineActionGoOnAlone: {
      // With no current frame there is no message to wait for, and the step goes on.
      if (const CFrame* frame = CurrentFrame(); frame != nullptr && frame->IsMessageOpen()) return;
      BattleRequest* request = GetBattleRequest();
      request->currentPad = 0;
      request->playerCount = 1;
      // Raised before Finish, which calls the owner, so the flag is already set when the callback
      // runs.
      if (TestGameModeFlags(kOnlineJoinedBattleFlag, 0)) closeAll = 1;
      (void)CloseCurFrameMessage(true);
      Finish();
      return;
    }
    // The host notice has no step here, so that sub-command stays until Open is called with 0.
    default: return;
  }
}

void CBaseOnlinePlaySubCmd::OnGuestWaitClosed(void* self) {
  if (self == nullptr) return;
  auto* command = static_cast<CBaseOnlinePlaySubCmd*>(self);
  // Runs inside CloseWait, after closedItself has been set. A window that closed of its own accord
  // ends only this command; any other close also raises closeAll, before the owner is called.
  if (command->guestWait.closedItself == 0) command->closeAll = 1;
  command->menuState = kSubMenuClosing;
  CallWindowCallback(command);
}
