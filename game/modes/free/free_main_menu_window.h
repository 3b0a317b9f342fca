#pragma once
// CFreeMainMenuWindow: the control window of the free mode's menu. It owns
// the windows the player meets before a free battle, opens and closes them
// in answer to their results and finally tells its owner whether a battle
// follows (goToBattle). Which window is open is its whole state; the
// handlers below are the transitions:
//   army battle:   battle type 0/1 -> army settings -> (land | positions ->
//                  army character list -> positions) -> start
//   event battle:  battle type 2 -> event select -> event settings -> (land | officer) -> start
//   request:       battle type 3 -> request select -> event settings -> ...
// Back from each window returns one step; back from the battle-type menu
// ends the menu with goToBattle 0.
//
// The character lists' costume button (officers 0..99) opens the costume
// list over them; its end returns to the list it came from.
//
// The online sub-flow runs on menuStep (FREE_MENU_STEP_ID): the free
// mode's online handlers set a step, OnUpdate carries it on.
//
// Threads: the thread that steps the free menu.

#include <cstdint>

#include "game/modes/free/free_bushou_position_win.h"
#include "game/modes/free/free_chara_select_list.h"
#include "game/modes/free/free_land_select_win.h"
#include "game/modes/free/free_request_battle_select.h"
#include "game/modes/free/free_setting_attack_win.h"
#include "game/modes/free/free_setting_event_win.h"
#include "game/modes/free/free_battle_select.h"
#include "game/modes/gallery/screens/gallery_costume_list.h"
#include "game/modes/online_join_net_waiting_win.h"
#include "game/ui/command_menus.h"
#include "game/ui/window.h"

struct WindowOpenRecord;

// The battle-type menu's entries.
enum FREE_BATTLE_TYPE_ID : int32_t {
  kFreeBattleArmyA = 0,
  kFreeBattleArmyB = 1,
  kFreeBattleEvent = 2,
  kFreeBattleRequest = 3,
};

// The online sub-flow's steps (menuStep).
enum FREE_MENU_STEP_ID : int32_t {
  kFreeMenuStepIdle = 0,
  // Back to the online matching menu (the waiting window goes).
  kFreeMenuStepToMatching = 1,
  // One frame's delay, then kFreeMenuStepToMatching.
  kFreeMenuStepDelayToMatching = 2,
  // The network waiting window shows, then kFreeMenuStepNetWait.
  kFreeMenuStepShowWaiting = 3,
  kFreeMenuStepNetWait = 4,
  // The question (system text 75) opens, then kFreeMenuStepAwaitAnswer
  // until its answer sets kFreeMenuStepAnswered.
  kFreeMenuStepAsk = 5,
  kFreeMenuStepAwaitAnswer = 6,
  kFreeMenuStepAnswered = 7,
};

inline constexpr int32_t kFreeMenuAskText = 75;
// Where the network waiting window stands.
inline constexpr float kFreeNetWaitingX = 544.0f;
inline constexpr float kFreeNetWaitingY = 176.0f;

inline constexpr int32_t kFreeMenuGuide = 201;
inline constexpr int32_t kFreeMenuHelp = 17;
// Frames without a cursor move before the officer preview follows it.
inline constexpr int32_t kFreePreviewDelay = 16;

class CFreeMainMenuWindow : public CCtrlWindow {
 public:
  CFreeMainMenuWindow();

  // Slot 9: open activates the battle-type menu, close deactivates it;
  // with `guide` the screen guide and help of the menu.
  void Open(int32_t open, int32_t guide, int32_t) override;
  void SetUp() override;     // slot 14
  void TearDown() override;  // slot 15
  void OnUpdate() override;  // slot 17

  // The handlers the children call.
  void OnBattleTypeMenu(int32_t event);
  void OnArmySettingsResult();
  void OnEventBattleSelected(int32_t scenario);
  void OnRequestBattleSelected(int32_t scenario);
  void OnEventSettingsResult();
  // The land window's results: its chosen land goes to the sheet it was
  // opened from (StoreArmyLandChoice, StoreEventLandChoice).
  void OnArmyLandChosen();
  // The position window's results: back to the army sheet, or the army
  // character list for the slot under its cursor.
  void OnPositionResult();
  // The army character list's events: 1 decide (the officer goes into the
  // position window's slot), 2 cancel, 5, 6 and 13..16 cursor moves.
  void OnArmyOfficerChosen(int32_t event);
  void OnEventLandChosen();
  // The event character list's events: 1 decide, 2 cancel, 5, 6 and
  // 13..16 cursor moves.
  void OnEventOfficerChosen(int32_t event);
  // What the land window and the event character list hand back: the
  // land (0..179; anything else a cancelled choice, which keeps an army
  // battle's stage and clears an event battle's) and the officer.
  void StoreArmyLandChoice(int32_t land);
  void StoreEventLandChoice(int32_t land);
  void StoreEventOfficerChoice(int32_t officer);
  // The costume list's end: back to the character list it was opened
  // from (the event list while previewFromEventList is set).
  void OnCostumeListClosed();

  CFreeBattleTypeMenu battleTypeMenu;
  CUiFreeBushouPositionWin positionWin;
  CUiFreeEventBattleSelectWin eventSelect;
  CUiFreeRequestBattleSelectWin requestSelect;
  CUiFreeGameSettingAttackWin armySettings;
  CUiFreeBattleLandSelectWin landSelect;
  CFreeCharacterSelectListWin armyCharaList;
  CUiFreeGameSettingEventWin eventSettings;
  CFreeEventCharacterSelectListWin eventCharaList;
  // Built, set up and attached with the others; the online sub-flow
  // (menuStep) brings it back.
  COnlineMatchingMenu onlineMatchingMenu;
  COnlineJoinNetWaitingWin netWaitingWin;
  CUiChangeCostumeListWindow costumeList;
  int32_t menuStep = kFreeMenuStepIdle;
  uint8_t goToBattle = 0;
  uint8_t previewFromEventList = 0;
  uint8_t previewPending = 0;
  uint8_t previewDelay = 0;
  // The battle-type entry the player decided on, -1 before the first.
  int32_t battleType = -1;
  // Set when the preview delay has run out and the officer under the
  // preview list's cursor went onto the model viewer.
  uint8_t previewDue = 0;
  // The screen's wait message (the frame's loading record), which follows
  // the model viewer each frame; null: none.
  WindowOpenRecord* waitMessage = nullptr;

 private:
  void Focus(CUIWindow* window);
  void ReturnToBattleTypeMenu();
  void ReportToOwner();
  void OpenLandSelect(bool contentStages, int32_t scenario, CUIWindow::Callback chosen);
  void CloseEventOfficerList();
  void CloseArmyOfficerList();
  void ReopenPositions();
  // The costume list for `officer` (0..99) in place of the army list or,
  // with `fromEventList`, the event list; nothing for another officer.
  void OpenCostumeList(int32_t officer, bool fromEventList);
  // The delayed preview's frame: the officer shown once the delay has run
  // out.
  void StepPreview();
  // One frame of the online sub-flow (menuStep).
  void StepOnline();
};
