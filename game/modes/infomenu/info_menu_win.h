#pragma once
// CInfoMenuWin: the battle's pause menu window, one per battle, made on the
// program heap when a battle starts and deleted by the battle's teardown.
// It owns the top menu and the command windows as members; the top menu's
// decide opens a command window in its place, the command's owner callback
// brings the top menu back, and a cancel closes the menu through the
// two-stage close (info_menu_pause.h).
//
// Sections: the top menu; the window; the menu's operations; the
// process-wide window.

#include <atomic>
#include <cstdint>

#include "game/modes/infomenu/battle_purpose_win.h"
#include "game/modes/infomenu/detail_panel_texts.h"
#include "game/modes/infomenu/info_com_base_edit.h"
#include "game/modes/infomenu/info_com_battle.h"
#include "game/modes/infomenu/info_com_bushou.h"
#include "game/modes/infomenu/info_com_config.h"
#include "game/modes/infomenu/info_com_order_army.h"
#include "game/modes/infomenu/info_com_select_stratagem.h"
#include "game/modes/infomenu/info_mission_win.h"
#include "game/modes/infomenu/online_play_sub_cmd.h"
#include "game/realm/screens/dominy_tutorial_window.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/command_menus.h"
#include "game/ui/prim_sprt.h"

class CFrame;

// ------------------------------------------------------------ the top menu ---

// The command ids of the menu (INFOCOM_ID 0..15), in menu order.
inline constexpr int32_t kInfoMenuCommands = 16;
inline constexpr int32_t kInfoComPurpose = INFOCOM_0;
inline constexpr int32_t kInfoComBattle = INFOCOM_1;
inline constexpr int32_t kInfoComBaseEdit = INFOCOM_2;
inline constexpr int32_t kInfoComStratagem = INFOCOM_3;
inline constexpr int32_t kInfoComBushou = INFOCOM_4;
inline constexpr int32_t kInfoComOrderArmy = INFOCOM_5;
inline constexpr int32_t kInfoComConfig = INFOCOM_6;
inline constexpr int32_t kInfoComNotice = INFOCOM_7;
// The online commands (no battle shows them): the other side's notice,
// the host's notice and the go-on-alone question.
inline constexpr int32_t kInfoComOnlineNotice = INFOCOM_8;
inline constexpr int32_t kInfoComOnlineHost = INFOCOM_10;
inline constexpr int32_t kInfoComOnlineGoOn = INFOCOM_11;
inline constexpr int32_t kInfoComSave = INFOCOM_12;
inline constexpr int32_t kInfoComEndBattle = INFOCOM_13;
inline constexpr int32_t kInfoComLeave = INFOCOM_14;
// The last command the preparation phase reads: 15 starts the battle, 16 is
// an ordinary close.
inline constexpr int32_t kInfoComStartBattle = INFOCOM_15;
inline constexpr int32_t kInfoComClose = 16;

// The command menu at the top of the info menu: one cursor per pad, both
// pads' marks drawn. Its item rule shows the commands the battle offers
// (IsInfoComItemShown) and greys the rest; the decide checks refuse what
// the deciding pad may not choose.
class CIMTopMenu : public CCommandMenuWindow<INFOCOM_ID, kInfoMenuCommands, 1> {
 public:
  // Slot 14 with the chain link forgotten: the commands rebuilt from the
  // game mode, the battle set-up and the battle request, both cursors on
  // the first command.
  void ResetMenu();
  // Shown (slot 16 through Activate) with the active cursor look; closed
  // (slot 17 through Deactivate) with the idle look. The menu opens and
  // closes at once.
  void OpenMenu();
  void CloseMenu();

  // Slot 16: the open animation restarts, and the army-order command is
  // greyed while no army of side 0 can take an order (AnyStageEntryActive)
  // and offered again while one can.
  void OnActivate() override;
  // Slot 21: the template's refusal (nothing shown, a cursor off the list,
  // a greyed command), and commands 0 and 2 decided from the second pad.
  bool IsDecideRefused() override;
  // Slot 24: the army-order command only for a pad whose player commands
  // side 0 (IsPadPlayerSideCommander); a refusal plays sound 7 and
  // delivers nothing.
  bool OnDecide() override;
  // Slot 36 (trigger bit 0x800000): a fresh press.
  bool OnPadBit23(bool fresh) override { return fresh; }
  // Slot 37 (trigger bit 0x100000): a fresh press outside the preparation
  // phase (game-mode flag 0x80).
  bool OnPadBit20(bool fresh) override;
  // Slot 38 (trigger bit 8, the pause button): always taken, so the owner
  // hears code 11.
  bool OnPadBit3() override { return true; }

 protected:
  // BuildInfoMenuItems: every command the battle does not offer is left
  // out (hidden and greyed).
  void ApplyItemRule() override;
  // Item 3's picture follows the game mode (InfoComIconCode).
  bool DrawMenuItemIcon(int32_t item, Point2D anchor, CPrimSprt* sprite, bool highlighted, bool enabled) override {
    return DrawIconByCode(InfoComIconCode(item), anchor, sprite, highlighted, enabled);
  }
};

// -------------------------------------------------------------- the window ---

// Close stages of the two-stage close.
inline constexpr int32_t kInfoMenuCloseNone = 0;
inline constexpr int32_t kInfoMenuCloseWaiting = 1;  // reload jobs queued
inline constexpr int32_t kInfoMenuCloseReloaded = 2;  // jobs finished

class CInfoMenuWin : public CUIWindow {
 public:
  CInfoMenuWin();

  // Slot 1: the current command window's and the tutorial window's
  // frames, then the close stages, the return from a closed command
  // window, the top menu's frame and the end of a close.
  void Update() override;
  // Slot 2: while open, the background, the top menu and the windows the
  // menu runs over it.
  void Draw() override;
  void DrawLate() override {}
  // Slot 4: the menu itself never moves.
  bool IsInTransition() override { return false; }
  // Slot 6: the save step while saving; else the closes and the join
  // message the menu answers itself; else the top menu's input.
  bool Input() override;

  // The end of a close: the open flag cleared, the current command window
  // and the top menu's chain link forgotten.
  void FinishClose();
  // The top menu takes over again: the battle map as the top menu has it
  // (PresentInfoMenuBattleMap), the top menu activated, the focus, the
  // battle's screen guide and the frame message owner (`messageBusy`
  // passed on as its immediate flag). Only the way back from a command
  // window (`restoreCursors`) puts the remembered cursors back: after a
  // save the cursor stays on the save command.
  void ReturnToTopMenu(bool messageBusy, bool restoreCursors);

  // Read by the character-resource loader's thread (through the actors'
  // isInfoMenuOpen) while the main thread opens and closes the menu.
  std::atomic<uint8_t> open{0};
  // Set by the save command; both cleared once the save has finished.
  uint8_t quickSave = 0;
  uint8_t saving = 0;
  // 1 from the start of a close until the next opening.
  int32_t closing = 0;
  int32_t closeStage = kInfoMenuCloseNone;
  // 1 after set-up; 0 when the battle is joinable (game-mode flag
  // 0x100000) at set-up.
  uint8_t mapSharing = 1;
  CPrimSprt background;
  // Per pad, the top menu's cursor when a command was decided (-1 none),
  // given back when the menu returns to the top.
  int32_t rememberedCursor[2] = {-1, -1};
  CIMTopMenu topMenu;
  // Per pad: the start-battle command was chosen on that pad.
  uint8_t padReady[2] = {0, 0};
  // The command window shown in place of the top menu, or null.
  CIMSubMenu* currentCommand = nullptr;
  // The command windows (the online sub-command opens only from the
  // online commands, which no battle shows; the mission window is set up
  // with the others, but no command opens it).
  CInfoComBattle battleInfo;
  CInfoComBaseEdit baseEdit;
  CInfoComBushou bushou;
  CInfoComConfig config;
  CInfoComOrderArmy orderArmy;
  CInfoComSelectStratagem stratagem;
  CBattlePurposeWin purpose;
  CInfoMissionWin mission;
  CBaseOnlinePlaySubCmd onlinePlay;
  CDominyTutorialWindow tutorial;

  // The state beside the window, reset with it: the last decided command
  // (15 and 16 written by the closes), the two-pad battle, the join, the
  // reload requests (A the officers' resources, B a character-resource
  // release, C a character-resource load, D the loader's refresh) and the
  // end by a join.
  int32_t lastCommand = 0;
  uint8_t twoPads = 0;
  uint8_t joinPending = 0;
  uint8_t reloadA = 0;
  uint8_t reloadB = 0;
  uint8_t reloadC = 0;
  uint8_t reloadD = 0;
  uint8_t endedByJoin = 0;
  // The online sub-command word (the one the last online command ran) and
  // the word pending beside it; the menu's reset clears both.
  int32_t onlineSubCommand = 0;
  int32_t pendingWord = 0;
  // The officer command's detail panel, emptied by the menu's reset.
  DetailPanelPrims detailPanel;
};

// ------------------------------------------------------- the menu's operations ---

// The process-wide state beside the window back to a battle's start: the
// last command, the menu pad, the two-pad flag (`twoPads`), the join, the
// reload requests and the end by a join. Nothing for a null menu.
void ResetInfoMenuBattleState(CInfoMenuWin* menu, bool twoPads);
// Once per battle: that state reset, the map-sharing byte, the remembered
// cursors, the top menu reset and reporting to InfoMenuTopCallback, every
// command window set up and reporting to OnSubMenuReturn, the tutorial
// window set up and reporting to OnTutorialWindowEvent.
void SetUpInfoMenu(CInfoMenuWin* menu, bool twoPads);
// The top menu's listener (`menu` is the info menu): 1 decide, 2 cancel, 3
// the battle information shortcut, 4 the tutorial, 11 the pause button.
void InfoMenuTopCallback(void* menu, int32_t code);
// The decide of the command under `pad`'s cursor; a command whose page
// does not mark the battle map takes the map down.
void OnInfoMenuCommand(CInfoMenuWin* menu, int32_t pad);
// The command windows' owner callback: the current command closed and the
// top menu reset with the deciding pad's cursor remembered, or, with the
// command's close-all byte, the whole menu on its way out.
void OnSubMenuReturn(void* menu);
// The tutorial window's owner callback: the top menu takes over again.
void OnTutorialWindowEvent(void* menu);
// The frame message owner of the menu: 343 in the preparation phase
// (game-mode flag 0x80), else 31.
void SetCurFrameInfoMessage(bool immediate);
// The battle information command's mode byte and both pad words: `pad`
// for 0 or 1, else the menu pad.
void SetWindowModeWords(CInfoComBattle* window, int32_t mode, int32_t pad);

// ---------------------------------------------------- the process-wide window ---

// Makes the window on the program heap (nothing when it exists); null when
// the heap has no room.
CInfoMenuWin* CreateInfoMenuWin();
// Deletes the window; nothing when there is none.
void DeleteInfoMenuWin();
// The window, or null outside a battle.
CInfoMenuWin* GetInfoMenuWin();
// The window's two player slot entries (the pads of the officer command,
// whose weapons the lists show, and of the stratagem command); false
// without a window. The equipment filters ask from any thread, so the
// entries are read atomically.
struct InfoMenuEntries;
bool ReadInfoMenuEntries(InfoMenuEntries* out);
