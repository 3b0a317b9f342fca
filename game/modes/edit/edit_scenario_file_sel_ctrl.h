#pragma once
// The scenario entry of the edit menu: four commands (new, edit, upload,
// download) instead of a list of files, the scenario editor it opens once
// a scenario is read, and the exchange of the stored scenario with other
// players. The rules of the commands and of the file's read are
// edit_scenario_files'; this controller opens and closes the windows they
// ask for.
//
// Sections: the command window, the controller.
//
// Threads: the thread that steps the edit screens; the save manager and
// the store are polled once per frame, never waited on.

#include <cstdint>

#include "game/modes/edit/edit_exchange.h"
#include "game/modes/edit/edit_exchange_windows.h"
#include "game/modes/edit/edit_scenario_files.h"
#include "game/modes/edit/edit_scenario_menu_ctrl.h"
#include "game/modes/edit/edit_scenario_settings.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

inline constexpr int32_t kScenarioFileGuide = 153;
inline constexpr int32_t kHelpScenarioFiles = 8;

// ======================================================== the command window

// Four rows 52 units apart (cursor 0..3, EDIT_SCENARIO_COMMAND_ID). Decide
// stores the cursor as the chosen command, cancel stores -1; both then
// tell the owner (SetWindowCallback), which reads `command`.
class CEditSnrFileCommandSelectWin : public CDominyWindowBase {
 public:
  CEditSnrFileCommandSelectWin();

  // Cursor 0, no command.
  void SetUp() override;
  // The frame, each row's cursor frames (pulsing on the cursor's row only)
  // and label (GetScenarioCommandLabelText) in boxes of 212 x 52; queued
  // while the 2D draw list has room.
  void DrawContents() override;
  bool OnDecide() override;
  bool OnCancel() override;
  // One row; past an end only on a fresh press, to the other end.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;

  int32_t cursor = 0;
  int32_t command = -1;
  int32_t blink = 0;  // 0..59
  CPrimStretch9 frame;
  CPrimStretch9 cells[EDIT_SCENARIO_COMMAND_COUNT][2];
  CPrimFont labels[EDIT_SCENARIO_COMMAND_COUNT];
};

// ============================================================ the controller

// The scenario editor opens over the commands once a scenario was read
// from the file or fetched from another player; its end (saved or quit) ends this controller too, through the owner
// callback the edit menu installs. Cancel at the commands ends it as well.
// The upload and download tags are chosen on one tag window. The download
// list's state is kept here (`listEntries`, `listLine`); its window
// (`downloads`) reports its events to OnScenarioDownloadListEvent.
class CEditScenarioFileSelCtrl : public CCtrlWindow, public IEditExchangeOwner {
 public:
  // Out of line: the windows it holds are built in this unit only.
  CEditScenarioFileSelCtrl();
  // Slot 14: the command window, the initial settings and the tag window
  // (both hidden) registered;
  // the commands in front and listened to. The editor is registered while
  // it is open.
  void SetUp() override;
  // A running exchange abandoned (AbandonExchange).
  ~CEditScenarioFileSelCtrl() override;
  // Slot 15: a running exchange abandoned, without its finish; the
  // children removed; the pending words cleared.
  void TearDown() override;
  // Slot 9: true clears the pending words and puts the commands in front
  // with screen guide 153 and help 8; false deactivates the commands.
  void Open(int32_t open, int32_t, int32_t) override;
  // The file's read, or one step of the running exchange.
  void OnUpdate() override;

  // The command window decided or cancelled.
  void OnScenarioFileCommand();
  // The initial settings decided (checked, then applied and the editor
  // opened; a failed check shows its text and the settings stay) or
  // cancelled (the commands again, nothing applied).
  void OnInitialSettingsEvent();
  // The editor ended: the edit menu's end callback.
  void OnScenarioEditorEnded();
  // The tag window decided (the exchange started) or cancelled.
  void OnScenarioTagsEnded();
  // The download list: 1 decide on `line`, 2 cancel, 13..16 the cursor
  // moved onto `line`; other events nothing.
  void OnScenarioDownloadListEvent(int32_t event, int32_t line);

  // IEditExchangeOwner.
  void ShowExchangeWait(bool shown) override { waitShown = shown ? 1 : 0; }
  void ShowExchangeText(int32_t systemText) override;
  void ShowExchangeMessage(int32_t shortMessage) override;
  void DropExchangeFocus() override { ClearInputChild(); }
  void OpenExchangeList(int32_t entries) override;
  int32_t GetExchangeSlot() override { return -1; }
  int32_t GetExchangeListLine() override { return listLine; }
  int32_t GetExchangeTimeStep() override;
  bool IsExchangePreviewLoading() override { return false; }
  void ShowExchangePreview(int32_t) override {}
  void EndExchange(const EditExchangeEnd& end) override;

  EditScenarioFileSel sel;
  CEditSnrFileCommandSelectWin commands;
  CEditScenarioInitSettingWin settingsWin;
  CEditScenarioMenuCtrl editor;
  CEditScenarioULDLTagSelWin tags;
  // The tag window's words, and the upload's and the download's own:
  // each starts at its initial tags (5, 4) and keeps what its window was
  // left showing for its next opening.
  int32_t tagWords[kExchangeTagRowsMax] = {};
  int32_t uploadTagWords[kExchangeTagRowsMax] = {};
  int32_t downloadTagWords[kExchangeTagRowsMax] = {};
  CEditScenarioDLListWin downloads;
  // The download list: offered with this many entries (-1: not offered),
  // the line under its cursor.
  int32_t listEntries = -1;
  int32_t listLine = 0;
  uint8_t waitShown = 0;
  uint8_t editorOpen = 0;

 private:
  // A next step of edit_scenario_files carried out on the windows.
  void Follow(EDIT_SCENARIO_NEXT_ID next);
  void CommandsInFront();
  void OpenScenarioEditor();
  void CloseScenarioEditor();
  void OpenTags(bool upload);
  void CloseTags();
  void CloseDownloads();
};
