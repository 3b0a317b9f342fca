#pragma once
// The army entry of the edit menu: the list of the 40 army files with the
// panel of the army under the cursor and the model of its leader. From it
// an army is edited (the army editor, which this controller owns), deleted,
// protected, swapped with another file, uploaded, or made the target of a
// download; leaving after a change saves the system data first. The rules
// of every event are edit_army_files' (EditArmyFileList); this controller
// carries their outcomes out on its windows, asks their questions and runs
// the exchange machine's steps.
//
// Sections: the list window, the controller.
//
// Threads: the thread that steps the edit screens; the save manager and
// the store are polled once per frame, never waited on.

#include <cstdint>

#include "game/modes/edit/edit_army_file_windows.h"
#include "game/modes/edit/edit_army_files.h"
#include "game/modes/edit/edit_army_menu_ctrl.h"
#include "game/modes/edit/edit_exchange.h"
#include "game/modes/edit/edit_exchange_windows.h"
#include "game/modes/edit/edit_list_configs.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_state.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

// ========================================================== the list window

// The army editor's file list (the instance's delete and protect rules).
// The command window (event 11) is raised only while `state` allows
// commands (none without a state).
class CUiEditArmyFileSelListWin : public CEditArmyFileSelListWin {
 public:
  // The base's binding, then the list built with the cursor on its top.
  void SetUp() override;
  bool OnPadBit3() override;

  const EditArmyFileList* state = nullptr;
};

// ============================================================ the controller

class CEditArmyFileSelCtrl : public CCtrlWindow, public IEditExchangeOwner {
 public:
  // Out of line: the windows it holds are built in this unit only.
  CEditArmyFileSelCtrl();
  CEditArmyFileSelCtrl(const CEditArmyFileSelCtrl&) = delete;
  CEditArmyFileSelCtrl& operator=(const CEditArmyFileSelCtrl&) = delete;
  // A running exchange abandoned; the answers still addressed to the
  // controller forgotten.
  ~CEditArmyFileSelCtrl() override;

  // Slot 14: the words cleared (no held officer, mode 0, no chosen files);
  // the list, panel, command window, download list, help window, army
  // editor and both tag controllers registered, set up and placed (list
  // (97, 136), panel (890, 92), commands (512, 286), help (88, 599)); the
  // command window and the download list hidden; every child listened to.
  void SetUp() override;
  // Slot 15: a running exchange abandoned without its finish, the held
  // officer's model let go, the children removed, the words cleared.
  void TearDown() override;
  // Slot 9. Open: the words cleared; the first opening in the process
  // shows guidance message 156; the list rebuilt with its cursor on the
  // top, in front with the panel; help 237 or 276, guide 117, the army
  // under the cursor selected with its leader's model. Close: the display
  // refreshed and off, the held officer's model let go, the list and the
  // panel inactive.
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 17 (UpdateArmyFileList): the save made on leaving (then the
  // parent callback), one exchange step, or the resting preview of the
  // leader.
  void OnUpdate() override;

  // The army under the list's cursor made current: the panel on it (none
  // for an unused army), the viewer's officer its leader; with `model` the
  // leader's model is held (nothing shown for an army without one).
  void SelectArmyFile(bool model);
  // The list's events (window codes) on the army under its cursor.
  // Nothing while the army editor is open, a save runs or an exchange
  // runs.
  void OnListEvent(int32_t event);
  // The answer (2 confirms) of the question an outcome asked.
  void OnQuestionAnswer(int32_t answer);
  // The command window decided (`commands.command`) or cancelled.
  void OnArmyCommandChosen();
  // The tag controllers ended (`decided` and their tag words).
  void OnArmyUploadTagChosen();
  void OnArmyDownloadTagChosen();
  // The download list: 1 decide on `line`, 2 cancel, 13..16 the cursor
  // moved onto `line`.
  void OnDownloadListEvent(int32_t event, int32_t line);
  // The army editor ended through its owner callback.
  void OnArmyEditorEnded();
  // The army file under the list's cursor, -1 for none.
  int32_t CurrentArmy() const;

  // IEditExchangeOwner. The wait is only recorded (`waitShown`): the
  // network waiting window is the online modes' and out of this
  // library's reach.
  void ShowExchangeWait(bool shown) override { waitShown = shown ? 1 : 0; }
  void ShowExchangeText(int32_t systemText) override;
  void ShowExchangeMessage(int32_t shortMessage) override;
  void DropExchangeFocus() override { ClearInputChild(); }
  void OpenExchangeList(int32_t entries) override;
  // The army chosen for the upload, else the list's.
  int32_t GetExchangeSlot() override { return state.first >= 0 ? state.first : CurrentArmy(); }
  int32_t GetExchangeListLine() override { return listLine; }
  int32_t GetExchangeTimeStep() override { return GetStepTicks(); }
  // The army download list has no previews.
  bool IsExchangePreviewLoading() override { return false; }
  void ShowExchangePreview(int32_t) override {}
  void EndExchange(const EditExchangeEnd& end) override;

  EditArmyFileList state;
  CUiEditArmyFileSelListWin list;
  CEditArmyMenuCtrl editor;
  CEditArmyInfoWin info;
  CEditArmyFileCommandSelectWin commands;
  CEditArmyUpLoadTagSelCtrl uploadTags;
  CEditArmyDownLoadTagSelCtrl downloadTags;
  CEditArmyDLListWin downloads;
  CSubOneLineHelpMessageWindow help;
  // The officer whose pose-cache reference the list holds, -1 for none.
  int32_t heldOfficer = -1;
  // The download list: offered with this many entries (-1: not offered),
  // the line under its cursor.
  int32_t listEntries = -1;
  int32_t listLine = 0;
  uint8_t editorOpen = 0;
  uint8_t waitShown = 0;

 private:
  void Apply(const EditArmyFileOutcome& out);
  void Ask(int32_t editText);
  void ListInFront();
  void ListBehind();
  void ShowOneLineHelp(int32_t textId);
  void ShowFileHelp();
  void ReleaseHeldOfficer();
  void CloseDownloads();
};
