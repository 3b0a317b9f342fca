#pragma once
// The officer entry of the edit menu: the list of the 850 edit officer
// slots with the slot's sheet and the model viewer. From it an officer is
// created (the gender menu first) or edited in the officer editor,
// deleted, marked or asked for a test battle; the command window's copy,
// swap, write-to-file and read-from-file run on the list; leaving (or
// cancelling a command mode) after a change saves the system data first.
// The rules that need no window are edit_bushou_file_sel's; this
// controller carries them out on its windows. A test battle asked for ends
// the controller with `sel.testBattleSlot` set (the edit frame reads it).
//
// Threads: the thread that steps the edit screens; the save manager and
// the store are polled once per frame, never waited on.

#include <cstdint>

#include "game/modes/edit/edit_bushou_file_list.h"
#include "game/modes/edit/edit_bushou_file_sel.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_bushou_info.h"
#include "game/modes/edit/edit_bushou_menu_ctrl.h"
#include "game/modes/edit/edit_bushou_name.h"
#include "game/modes/edit/edit_exchange.h"
#include "game/modes/edit/edit_exchange_windows.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/command_menus.h"
#include "game/ui/window.h"

// Events the officer list reports (OnFileListEvent).
enum EDIT_FILE_LIST_EVENT_ID : int32_t {
  EDIT_FILE_LIST_DECIDE = 1,
  EDIT_FILE_LIST_CANCEL = 2,
  EDIT_FILE_LIST_DELETE = 3,
  EDIT_FILE_LIST_MARK = 4,
  EDIT_FILE_LIST_COMMANDS = 11,
  EDIT_FILE_LIST_TEST_BATTLE = 12,
};

// The question the controller waits on (its answer comes back to
// OnQuestionAnswer).
enum EDIT_FILE_QUESTION_ID : int32_t {
  EDIT_FILE_QUESTION_NONE = 0,
  EDIT_FILE_QUESTION_DELETE,
  EDIT_FILE_QUESTION_COPY,
  EDIT_FILE_QUESTION_SWAP,
  EDIT_FILE_QUESTION_TEST_BATTLE,
  EDIT_FILE_QUESTION_DOWNLOAD,
  EDIT_FILE_QUESTION_IMPORT,
};

class CEditBushouFileSelCtrl : public CCtrlWindow, public IEditExchangeOwner {
 public:
  // Out of line: the windows it holds are built in this unit only.
  CEditBushouFileSelCtrl();
  // Slot 14: the words reset (ResetEditBushouFileSel), the list, the sheet
  // and the command window registered and set up, the list in front and
  // listened to. The editor is registered while it is open.
  void SetUp() override;
  // A running exchange abandoned (AbandonExchange).
  ~CEditBushouFileSelCtrl() override;
  // Slot 15: a running exchange abandoned without its finish, the editor
  // closed, the children removed.
  void TearDown() override;
  // Slot 9: both open and close go back to browse with no picks. Open:
  // the list rebuilt with the cursor on its first line, in front, guide
  // 117, the slot shown (ShowFileSelectList(1, 0, 0)). Close: the viewer
  // slot forgotten.
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 17, first matching case only: the save (its start tried again
  // while refused, then polled until the request is done), the exchange
  // machines, the resting preview.
  void OnUpdate() override;

  // The list, the sheet and the frame's help brought in line with the
  // list's current slot; with `refreshPreview` the viewer shows it
  // (`forced` even when unused).
  void ShowFileSelectList(bool refreshPreview, bool fromReceived, bool forced);
  // The officer list's events (EDIT_FILE_LIST_EVENT_ID; 5, 6 and 13..16
  // move the cursor). Nothing while a save or a read is pending.
  void OnFileListEvent(int32_t event);
  // The answer of the question asked (2 confirms).
  void OnQuestionAnswer(int32_t answer);
  // The officer editor ended.
  void OnOfficerEditorEnded();
  // The gender menu of a new officer: 1 decide (item 0 male, 1 female),
  // 2 cancel.
  void OnGenderMenuEvent(int32_t event);
  // The command window decided (`commands.command` 0..9) or cancelled (-1).
  void OnFileCommand();
  // The tag window decided (the exchange started on the first pick) or
  // cancelled (the list again).
  void OnOfficerTagsEnded();
  // The download list: 1 decide on `line`, 2 cancel, 13..16 a cursor move
  // onto `line` (a listed entry's preview waits for the cursor to rest and
  // the one shown goes away); other events nothing.
  void OnDownloadListEvent(int32_t event, int32_t line);
  // The rename keyboard confirmed (the name stored into the renamed slot,
  // the list marked changed) or cancelled (the slot left as it was); both
  // bring the list back.
  void OnRenameDone(const char* name);
  void OnRenameCancelled();
  // The received list of an import: 1 decide (the entry under the cursor
  // taken into the import's slot when it stands as an officer, else
  // refused and the list kept), 2 cancel (nothing taken), 5, 6 and 13..16
  // a cursor move (the sheet on the entry, its preview once the cursor
  // rests). Decide and cancel give the officer list back.
  void OnReceivedListEvent(int32_t event);
  // The link command's character list, open over the officer list for
  // `linkSlot`: 1 decide (the entry's character linked to the slot when no
  // slot has it yet, else refused and the list kept), 2 cancel (no link);
  // both give the officer list back. Other events point the information
  // window at the entry under the cursor.
  void OnLinkListEvent(int32_t event);
  // The list's current slot, -1 for none.
  int32_t CurrentSlot() const;

  // IEditExchangeOwner. The wait is only recorded (`waitShown`): the
  // network waiting window is the online modes' and out of this
  // library's reach. The machines' system texts open as frame notices.
  void ShowExchangeWait(bool shown) override { waitShown = shown ? 1 : 0; }
  void ShowExchangeText(int32_t systemText) override;
  void ShowExchangeMessage(int32_t) override;
  void DropExchangeFocus() override { ClearInputChild(); }
  void OpenExchangeList(int32_t entries) override;
  // The slot picked for the exchange, else the list's.
  int32_t GetExchangeSlot() override { return sel.firstPick >= 0 ? sel.firstPick : CurrentSlot(); }
  int32_t GetExchangeListLine() override { return listLine; }
  int32_t GetExchangeTimeStep() override;
  bool IsExchangePreviewLoading() override;
  void ShowExchangePreview(int32_t entry) override;
  void EndExchange(const EditExchangeEnd& end) override;

  EditBushouFileSel sel;
  EditExchangeMachine exchange;
  CEditBushouFileListWin list;
  CEditBushouInfoAllWin info;
  CEditBushouFileCommandSelectWin commands;
  CEditBushouMenuCtrl editor;
  CEditBushouSexMenu genderMenu;
  CEditBushouULDLTagSelWin tags;
  // The download list's window, in front while the list is offered.
  CEditBushouDLListWin downloads;
  // The exchange's one-line help: the download list (3378) while it is
  // offered, then the mode the finish leaves the list in (upload 3379,
  // download 3376) until the list is back to browsing.
  CSubOneLineHelpMessageWindow help;
  // The download list: offered with this many entries (-1: not offered),
  // the line under its cursor.
  int32_t listEntries = -1;
  int32_t listLine = 0;
  // The exchange's wait box is up: from a download entry taken until the
  // fetch has answered, and while a transfer runs.
  uint8_t waitShown = 0;
  int32_t question = EDIT_FILE_QUESTION_NONE;
  int32_t questionSlot = -1;
  uint8_t editorOpen = 0;
  // The save's start was refused (an earlier request could not end yet).
  uint8_t saveStartPending = 0;
  // The slot the officer file is written from while that save runs; -1
  // while the save is the system save.
  int32_t fileWriteSlot = -1;
  // The software keyboard the rename command names a slot with; the slot
  // being renamed, -1 while no rename runs.
  CEditBushouNameStandardCtrl rename;
  int32_t renameSlot = -1;
  // The viewer's framing from before the rename, given back when it ends.
  int32_t renameCameraPreset = 0;
  uint16_t renameCameraFlags = 0;
  // The officers an import brought, in front while `sel.receivedShown`.
  CReceptBushouFileListWin received;
  // The character list of the link command and its information window;
  // the slot being linked, -1 while the list is closed.
  CDictCharaListWindow linkList;
  CEditBushouDictInfoWin linkInfo;
  int32_t linkSlot = -1;

 private:
  void ListInFront();
  void OpenOfficerEditor(int32_t slot);
  void CloseOfficerEditor();
  void LeaveOfficerFiles(bool close);
  void DecideByMode(int32_t slot, bool used);
  void AskDelete(int32_t slot);
  bool Ask(int32_t id, const char* text, int32_t slot);
  void EnterFileMode(int32_t mode);
  // A command's mode entered with its line on the help window.
  void ShowHelpAndEnterMode(int32_t mode, int32_t helpText);
  void ShowHelp(int32_t textId);
  void BackToBrowse();
  void PickCopyTarget(int32_t slot, bool used);
  void PickSwapSlot(int32_t slot, bool used, bool second);
  void CopyPicked();
  void SwapPicked();
  void StartFileWrite(int32_t slot, bool used);
  void StartFileRead(int32_t slot);
  void StepFileRead();
  void StartImport();
  void StepImport();
  void CloseReceivedList();
  void StepSave();
  void OpenTags(bool upload);
  void CloseDownloads();
  void HideHelp();
  void OpenLinkList(int32_t slot);
  void CloseLinkList(bool listBack);
  bool StartRename();
  void EndRename();
};
