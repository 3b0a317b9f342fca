#pragma once
// The online lobby's control window and its four controls: the officer
// file select, the matching menu, the matching settings and the room
// list, beside the officer detail panel and the network waiting window.
// The player picks a created officer, a matching kind and the rule and
// option of the match, and the lobby then waits; there is no matching
// service behind it, so nothing moves it on from the waiting state and the
// room list never has a room.
//
// Each control reports its close to its owner (the window callback pair;
// OnLobbyChildClosed for the lobby's four), which reads what it chose.
//
// Sections: the matching settings, the controls, the control window.
//
// Threads: the thread that steps the lobby.

#include <cstdint>

#include "game/app/gameflow.h"
#include "game/modes/edit/edit_bushou_info.h"
#include "game/modes/online_join_lists.h"
#include "game/modes/online_join_net_waiting_win.h"
#include "game/ui/command_menus.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

// Lobby states.
enum ONLINE_LOBBY_STATE_ID : int32_t {
  ONLINE_LOBBY_OFFICER = 0,
  ONLINE_LOBBY_MATCHING_MENU = 1,
  ONLINE_LOBBY_MATCHING_SETTINGS = 2,
  ONLINE_LOBBY_ROOM_LIST = 3,
  ONLINE_LOBBY_ROOM_CHOSEN = 4,
  ONLINE_LOBBY_WAITING = 6,
  ONLINE_LOBBY_WAITING_FOR_OWNER = 7,
};

inline constexpr int32_t kOnlineJoinOfficerCount = 850;
inline constexpr int32_t kOnlineJoinNoMatchingKind = 3;
inline constexpr int32_t kOnlineJoinRuleValues = 6;    // row 0: 0..5
inline constexpr int32_t kOnlineJoinOptionValues = 2;  // row 1: 0..1
inline constexpr int32_t kOnlineJoinHelpOwner = 17;

// ================================================= the matching settings

// The two rows' texts: row 0 the rule (system texts 325..330), row 1 the
// option (325, 458); labels 103 and 694. Values outside a row's range
// show the empty text.
struct MatchingSettingRowTexts {
  const char* label;
  const char* value;
};
MatchingSettingRowTexts DescribeMatchingSettingRow(int32_t row, int32_t value);

class COnlineJoinMatchingSettingWin : public CDominyWindowBase {
 public:
  COnlineJoinMatchingSettingWin();

  // Slot 14: row 0, rule 0, option 1, counters 0, not accepted.
  void SetUp() override;
  // Slot 16: the cursor on row 0.
  void OnActivate() override { cursorRow = 0; }
  // Slot 18: the blink counter by the frame step, over 60 ticks.
  void OnUpdate() override;
  // Slot 19: the 400 x 148 frame, the blinking cursor frame on the cursor
  // row (356 x 52, rows 52 apart) and both rows' label and value, the
  // cursor row in colour 0.
  void DrawContents() override;
  bool IsDecideRefused() override { return false; }
  // Decide accepts, cancel does not; both are reported (events 1 and 2).
  bool OnDecide() override;
  bool OnCancel() override;
  // Rows 0 and 1; values of the cursor row (wrapping on a fresh press).
  bool OnUp(bool fresh) override { return StepRow(-1, fresh); }
  bool OnDown(bool fresh) override { return StepRow(1, fresh); }
  bool OnLeft(bool fresh) override { return StepValue(-1, fresh); }
  bool OnRight(bool fresh) override { return StepValue(1, fresh); }

  int32_t cursorRow = 0;
  int32_t values[2] = {0, 1};
  uint8_t accepted = 0;
  int32_t blink = 0;
  CPrimStretch9 frame;
  CPrimStretch9 cursorFrames[2];
  CPrimFont labels[2];
  CPrimFont valueTexts[2];

 private:
  bool StepRow(int32_t step, bool fresh);
  bool StepValue(int32_t step, bool fresh);
};

// ============================================================ the controls

// The officer file select: the chosen officer (0..849, -1 cancelled).
class COnlineJoinBushouFileSelCtrlWin : public CCtrlWindow {
 public:
  // Slot 14: no officer chosen, the model reload asked for, the list the
  // focused child, set up and placed at (97, 136), its events here.
  void SetUp() override;
  void TearDown() override;
  // Slot 9: open: the list in front with guide 117 and help owner 17;
  // close: the list closed without the focus.
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 17: 16 ticks after a reload was asked for, the linked officer of
  // a used record under the cursor is set on the model viewer, which is
  // shown when the list is still up.
  void OnUpdate() override;
  // Decide on a used record chooses it (sound 3) and reports the close; on
  // an empty one sound 7 and the list stays; cancel chooses -1 and
  // reports; cursor and tab moves (5, 6, 13..16) hide the model and ask
  // for a reload when the record under the cursor is used.
  void OnLobbyFileListEvent(int32_t event);

  COnlineJoinFileListWin list;
  int32_t chosenOfficer = -1;
  uint8_t reloadModel = 0;
  int32_t reloadTicks = 0;
};

// The matching menu: the chosen entry (0..2; 3 cancelled; -1 when the
// menu had no selection).
class COnlineJoinMatchingMenuCtrl : public CCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  // Open: the menu in front with guide 226 and help owner 17; close: the
  // menu closed without the focus and the help owner cleared.
  void Open(int32_t open, int32_t, int32_t) override;
  void OnMenuEvent(int32_t event);

  COnlineJoinMenu menu;
  int32_t result = kOnlineJoinNoMatchingKind;
};

// The matching settings: the accepted flag and the two row values.
class COnlineJoinMatchingSettingCtrl : public CCtrlWindow {
 public:
  void SetUp() override;
  void TearDown() override;
  void Open(int32_t open, int32_t, int32_t) override;
  void OnSettingEvent(int32_t event);

  COnlineJoinMatchingSettingWin window;
};

// The room list: the chosen room (-1 none). Opening asks for a rebuild,
// which the next update carries out (the control is busy, state 1, until
// then, and open, state 2, after it; closing makes it 0).
class COnlineJoinRoomSelCtrl : public CCtrlWindow {
 public:
  // Slot 14: not open, the list added and the current child (also when no
  // child entry is free), set up and placed at (341, 146), its events
  // here; the room chosen before is kept.
  void SetUp() override;
  void TearDown() override;
  void Open(int32_t open, int32_t, int32_t) override;
  void OnUpdate() override;
  void OnRoomListEvent(int32_t event);

  COnlineJoinRoomListWin list;
  int32_t chosenRoom = -1;
};

// ====================================================== the control window

class COnlineJoinCtrlWin : public CCtrlWindow {
 public:
  // Slot 14: lobby state 0; the six children added (the four controls can
  // take the focus), the file select focused, each set up, the detail
  // panel at (842, 122), the waiting window at (544, 176), the four
  // controls' closes reported to OnLobbyChildClosed.
  void SetUp() override;
  // Slot 15: the six children removed.
  void TearDown() override;
  // Slot 9: back in the matching menu (state 1 with an officer chosen) the
  // menu opens; otherwise the file select, and the lobby is back at the
  // officer choice (state 0). Closing closes the control of the current
  // state and hides the panels.
  void Open(int32_t open, int32_t immediate, int32_t message) override;
  // Slot 17: in state 0 the officer under the cursor follows into the
  // request; the waiting window comes up while a control is busy and goes
  // once none is.
  void OnUpdate() override;
  // The detail panel shows the request's officer when its record is used.
  void RefreshDetailPanel();

  // The close of one of the four controls (`self` the control window).
  static void OnLobbyChildClosed(void* self);

  int32_t lobbyState = ONLINE_LOBBY_OFFICER;
  OnlineJoinRequest* request = nullptr;
  int32_t cursorOfficer = -1;
  uint8_t netWaitingShown = 0;
  COnlineJoinBushouFileSelCtrlWin fileSelect;
  COnlineJoinMatchingMenuCtrl matchingMenu;
  COnlineJoinMatchingSettingCtrl matchingSetting;
  COnlineJoinRoomSelCtrl roomSelect;
  CEditBushouInfoAllWin detailPanel;
  COnlineJoinNetWaitingWin netWaiting;

 private:
  void ChildClosed();
  bool IsAnyControlBusy() const;
};
