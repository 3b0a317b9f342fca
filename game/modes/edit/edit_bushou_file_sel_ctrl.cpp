/*
 * Drives the officer file screen: child windows report events to the On... methods, DecideByMode
 * turns a decide into the action of the current mode, and the state lives in `sel`. Work that
 * takes several frames is left as a pending flag or a running exchange, and OnUpdate steps one
 * such job per frame, with saves ahead of reads, exchanges and previews. Changes to the slots set
 * `sel.changed`, and LeaveOfficerFiles saves them later. SetUp must run before Open, since it adds
 * and wires the windows that Open activates. Input goes to one child at a time, so a path that
 * closes a window must also hand the input on, often through ListInFront.
 */
#include "game/modes/edit/edit_bushou_file_sel_ctrl.h"

#include <algorithm>
#include <iterator>

#include "game/app/edit_selection.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_request.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_character_marks.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_items.h"
#include "game/modes/edit/edit_officer_files.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/dominy_window.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

namespace {

constexpr int32_t kOfBrowseGuide = 117;
// Constants ending in Row are looked up with GetEditDataText and those ending in Text with
// GetSystemText. The two tables are numbered separately, so a number must not be moved from one
// kind to the other.
constexpr int32_t kOfMarkedRefusedRow = 5;
constexpr int32_t kOfInArmyRefusedText = 1327;
constexpr int32_t kOfDeleteQuestionRow = 6;
// The answer that lets a question's action go ahead; OnQuestionAnswer takes any other value as a
// refusal.
constexpr int32_t kOfAnswerConfirm = 2;
constexpr int32_t kOfCopyOverQuestionRow = 10;
constexpr int32_t kOfCopyOverArmyText = 1329;
constexpr int32_t kOfSwapInArmyText = 1328;
constexpr int32_t kOfSwapOverQuestionRow = 13;
constexpr int32_t kOfEditInArmyText = 1326;
constexpr int32_t kOfTestBattleQuestionRow = 7;
constexpr int32_t kOfDownloadOverQuestionRow = 10;
// Values of `commands.command` that OnFileCommand switches on. They are listed here out of numeric
// order.
constexpr int32_t kOfCommandLink = 0;
constexpr int32_t kOfCommandCopy = 1;
constexpr int32_t kOfCommandUpload = 5;
constexpr int32_t kOfCommandDownload = 6;
constexpr int32_t kOfCommandSwap = 2;
constexpr int32_t kOfCommandWrite = 7;
constexpr int32_t kOfCommandRead = 8;
constexpr int32_t kOfCommandRename = 4;
constexpr int32_t kOfCommandImport = 9;
constexpr int32_t kOfImportOverQuestionRow = 10;
// The import reads the realm save (save type 1) with the plain read.
constexpr int32_t kOfImportReadOperation = 1;
constexpr int32_t kOfImportSaveType = 1;
constexpr int32_t kOfHelpReceived = 3393;
constexpr int32_t kOfHelpLink = 3368;
constexpr int32_t kOfHelpCopySource = 3369;
constexpr int32_t kOfHelpSwapFirst = 3371;
constexpr int32_t kOfHelpSwapSecond = 3372;
constexpr int32_t kOfHelpWriteToFile = 3383;
constexpr float kOfGenderX = 97.0f;
constexpr float kOfGenderY = 136.0f;
constexpr float kOfHelpX = 88.0f;
constexpr float kOfHelpY = 599.0f;
constexpr int32_t kOfHelpDownloadList = 3378;
constexpr int32_t kOfHelpUploadSource = 3379;
constexpr int32_t kOfHelpDownloadTarget = 3376;
constexpr float kOfListX = 97.0f;
constexpr float kOfListY = 136.0f;
constexpr float kOfInfoX = 842.0f;
constexpr float kOfInfoY = 122.0f;
constexpr float kOfCommandsX = 97.0f;
constexpr float kOfCommandsY = 136.0f;
constexpr float kOfLinkInfoX = 810.0f;
constexpr float kOfLinkInfoY = 136.0f;
// The character list and its window lie over the officer list.
constexpr int32_t kOfLinkLayer = 1;

// The same event set as IsFileListCursorEvent beside the list's state functions: 5, 6 and 13 to
// 16, so 12 is not a cursor move. A change to one has to be made in the other, or the two kinds of
// controller will disagree.
bool IsOfficerListCursorEvent(int32_t event) { return event == 5 || event == 6 || (event >= 13 && event <= 16); }

bool IsOfficerSlotInArmy(int32_t slot) { return IsEditFileInAnyArmy(EDIT_KIND_OFFICER, slot); }

// Slot -1 gives false, so the result of CurrentSlot can be passed in unchecked. A true answer also
// proves that the slot is in range and has a record, which callers rely on when they dereference
// GetEditTableOfficer.
bool IsOfficerSlotUsed(int32_t slot) {
  if (slot < 0 || slot >= kEditOfficerCount) return false;
  const EditOfficerRecord* record = GetEditTableOfficer(slot);
  return record != nullptr && IsEditOfficerInUse(&record->data);
}

void SetOfficerFilesOwner(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

void OfficerFilesNotice(const char* text) { (void)GetUiServices().openFrameNotice(text, 0); }

}  // namespace

// Can run again on the same controller: the words are reset first, the IsChild tests keep a window
// from being added twice, and the handlers are simply set again. Nothing is shown yet, as Open
// does that.
void CEditBushouFileSelCtrl::SetUp() {
  ResetEditBushouFileSel(&sel);
  question = EDIT_FILE_QUESTION_NONE;
  questionSlot = -1;
  saveStartPending = 0;
  waitShown = 0;
  if (!IsChild(&list)) AddChild(&list);
  if (!IsChild(&info)) AddChild(&info);
  if (!IsChild(&commands)) AddChild(&commands);
  if (!IsChild(&genderMenu)) AddChild(&genderMenu);
  if (!IsChild(&tags)) AddChild(&tags);
  if (!IsChild(&downloads)) AddChild(&downloads);
  if (!IsChild(&help)) AddChild(&help);
  if (!IsChild(&received)) AddChild(&received);
  if (!IsChild(&linkList)) AddChild(&linkList);
  if (!IsChild(&linkInfo)) AddChild(&linkInfo);
  // linkSlot is also the open flag of the character list: -1 means closed, and any slot from 0 up
  // means the list is open for that officer.
  linkSlot = -1;
  linkList.SetUp();
  linkInfo.SetUp();
  linkList.depth = kOfLinkLayer;
  linkInfo.depth = kOfLinkLayer;
  PlaceDominyWindow(&linkList, kOfListX, kOfListY);
  PlaceDominyWindow(&linkInfo, kOfLinkInfoX, kOfLinkInfoY);
  linkList.eventTarget = this;
  // The handler has no captures and gets its object back through the void pointer, so eventTarget
  // must be a CEditBushouFileSelCtrl. The other handlers set below follow the same pattern.
  linkList.eventHandler = [](void* self, int32_t event) {
    static_cast<CEditBushouFileSelCtrl*>(self)->OnLinkListEvent(event);
  };
  help.SetUp();
  help.textId = -1;
  PlaceDominyWindow(&help, kOfHelpX, kOfHelpY);
  // -1 means that no download list is on offer, and OnDownloadListEvent drops events while it
  // holds.
  listEntries = -1;
  listLine = 0;
  list.SetUp();
  info.SetUp();
  commands.SetUp();
  PlaceDominyWindow(&list, kOfListX, kOfListY);
  PlaceDominyWindow(&info, kOfInfoX, kOfInfoY);
  PlaceDominyWindow(&commands, kOfCommandsX, kOfCommandsY);
  commands.hidden = 1;
  genderMenu.SetUp();
  PlaceDominyWindow(&genderMenu, kOfGenderX, kOfGenderY);
  genderMenu.hidden = 1;
  genderMenu.eventTarget = this;
  genderMenu.eventHandler = [](void* self, int32_t event) {
    static_cast<CEditBushouFileSelCtrl*>(self)->OnGenderMenuEvent(event);
  };
  tags.SetUp();
  PlaceDominyWindow(&tags, kOfGenderX, kOfGenderY);
  tags.hidden = 1;
  SetWindowCallback(&tags, this, [](void* self) { static_cast<CEditBushouFileSelCtrl*>(self)->OnOfficerTagsEnded(); });
  PlaceDominyWindow(&downloads, kOfListX, kOfListY);
  downloads.hidden = 1;
  downloads.Listen(this, [](void* self, int32_t event, int32_t line) {
    static_cast<CEditBushouFileSelCtrl*>(self)->OnDownloadListEvent(event, line);
  });
  SetWindowCallback(&commands, this, [](void* self) { static_cast<CEditBushouFileSelCtrl*>(self)->OnFileCommand(); });
  list.eventTarget = this;
  list.eventHandler = [](void* self, int32_t event) {
    static_cast<CEditBushouFileSelCtrl*>(self)->OnFileListEvent(event);
  };
  received.SetUp();
  PlaceDominyWindow(&received, kOfListX, kOfListY);
  received.hidden = 1;
  received.eventTarget = this;
  received.eventHandler = [](void* self, int32_t event) {
    static_cast<CEditBushouFileSelCtrl*>(self)->OnReceivedListEvent(event);
  };
  SetInputChild(&list);
  // The edit menu's character list shows which characters an edit officer
  // has taken; the slots may have changed since it was last built.
  MarkUsedEditCharacters();
}

CEditBushouFileSelCtrl::CEditBushouFileSelCtrl() = default;

// Repeats the abandon of TearDown, so that a controller destroyed without TearDown does not leave
// an exchange running on a member that is about to go.
CEditBushouFileSelCtrl::~CEditBushouFileSelCtrl() { AbandonExchange(&exchange); }

void CEditBushouFileSelCtrl::TearDown() {
  // A fetch still on its way must not land in the machine's buffer once
  // the list is gone.
  AbandonExchange(&exchange);
  // The frame still holds the question's callback: its answer, when it
  // comes, must find no question to act on.
  question = EDIT_FILE_QUESTION_NONE;
  questionSlot = -1;
  sel.uploadRunning = 0;
  sel.downloadRunning = 0;
  // The editor and the rename keyboard are added on demand, so their own closing methods remove
  // them. Both do nothing when their window is not open.
  CloseOfficerEditor();
  EndRename();
  // An offered list and its help go with the controller; the next set-up
  // only hides them.
  CloseDownloads();
  HideHelp();
  CloseReceivedList();
  // False, because the officer list is being taken down too and must not come back to the front.
  CloseLinkList(false);
  // The windows are removed only now, after the closing calls above have deactivated them and
  // released their input.
  RemoveChild(&linkInfo);
  RemoveChild(&linkList);
  RemoveChild(&received);
  RemoveChild(&help);
  RemoveChild(&downloads);
  RemoveChild(&tags);
  RemoveChild(&genderMenu);
  RemoveChild(&commands);
  RemoveChild(&info);
  RemoveChild(&list);
  ClearInputChild();
}

// Opens or closes the list; both ways drop the picks and return to browse. The last two parameters
// are not used.
void CEditBushouFileSelCtrl::Open(int32_t open, int32_t, int32_t) {
  // Closed or opened afresh, the list browses: no exchange help is left.
  HideHelp();
  sel.mode = EDIT_BUSHOU_FILE_BROWSE;
  sel.firstPick = -1;
  sel.secondPick = -1;
  sel.blendGenderResult = -1;
  if (open == 0) {
    sel.open = 0;
    sel.viewerSlot = -1;
    // A keyboard left open would still answer into a closed list.
    EndRename();
    CloseReceivedList();
    CloseLinkList(false);
    list.Deactivate(kTransitionCloseAtOnce);
    info.Deactivate(kTransitionCloseAtOnce);
    ClearInputChild();
    return;
  }
  sel.open = 1;
  list.SetFilterParam(0);
  list.RebuildList();
  ListInFront();
  SetScreenGuide(kOfBrowseGuide, 0, -1);
  // Comes last because it reads the current item, which is settled only after the rebuild, and the
  // mode, which decides the message owner.
  ShowFileSelectList(true, false, false);
}

// Turns any list item outside the officer table into -1, so callers have one value to test for no
// slot.
int32_t CEditBushouFileSelCtrl::CurrentSlot() const {
  const int32_t n = list.GetCurrentItem();
  return n >= 0 && n < kEditOfficerCount ? n : -1;
}

// Brings the selected officer, the info window, the preview and the message into line with the
// cursor. The second parameter is ignored. Cursor moves pass false for refreshPreview, because
// their preview waits in OnUpdate until the cursor has rested.
void CEditBushouFileSelCtrl::ShowFileSelectList(bool refreshPreview, bool, bool forced) {
  const int32_t n = CurrentSlot();
  // With no valid slot the selected officer stays the previous one, while the info window and the
  // preview are still given -1.
  if (n >= 0) SetSelectedEditOfficer(n);
  PointEditBushouInfoAtSlot(&info, n);
  const bool used = IsOfficerSlotUsed(n);
  if (refreshPreview) ShowEditOfficerPreview(&sel.viewerSlot, n, forced);
  SetOfficerFilesOwner(GetFileListMessageOwner(sel, used));
}

// The common way back from another window. The info window is activated too, since the editor, the
// tags and the character list all close it.
void CEditBushouFileSelCtrl::ListInFront() {
  list.Activate(kTransitionOpenAtOnce);
  info.Activate(kTransitionOpenAtOnce);
  SetInputChild(&list);
}

void CEditBushouFileSelCtrl::OnFileListEvent(int32_t event) {
  // While a save, a read, the editor, the keyboard, the received list or the character list is
  // active, events of the officer list are dropped. Otherwise a decide could change a slot that
  // the other step is working on.
  if (sel.savePending != 0 || sel.readPending != 0 || editorOpen != 0 || renameSlot >= 0 || sel.receivedShown != 0 ||
      linkSlot >= 0) {
    return;
  }
  const int32_t slot = CurrentSlot();
  const bool used = IsOfficerSlotUsed(slot);
  const bool browsing = sel.mode == EDIT_BUSHOU_FILE_BROWSE && sel.blendStep < 0;
  switch (event) {
    case EDIT_FILE_LIST_DECIDE: DecideByMode(slot, used); return;
    case EDIT_FILE_LIST_CANCEL:
      if (sel.mode == EDIT_BUSHOU_FILE_BROWSE) {
        LeaveOfficerFiles(true);
      } else if (sel.mode == EDIT_BUSHOU_FILE_COPY_TARGET) {
        // In the second half of a copy or swap, cancel gives up only the first pick and returns to
        // choosing it; a further cancel leaves the mode.
        sel.mode = EDIT_BUSHOU_FILE_COPY_SOURCE;
        sel.firstPick = -1;
        ShowHelp(kOfHelpCopySource);
      } else if (sel.mode == EDIT_BUSHOU_FILE_SWAP_SECOND) {
        sel.mode = EDIT_BUSHOU_FILE_SWAP_FIRST;
        sel.firstPick = -1;
        ShowHelp(kOfHelpSwapFirst);
      } else {
        BackToBrowse();
        // Leaving a mode saves what was changed in it right away. False keeps the screen open, and
        // StepSave brings the list back afterwards.
        if (sel.changed != 0) LeaveOfficerFiles(false);
      }
      return;
    case EDIT_FILE_LIST_DELETE:
      if (!browsing) return;
      PlayUiSe(kUiSeDecide);
      AskDelete(slot);
      return;
    case EDIT_FILE_LIST_MARK:
      if (!browsing) return;
      PlayUiSe(kUiSeDecide);
      if (ToggleEditOfficerMark(slot)) sel.changed = 1;
      return;
    case EDIT_FILE_LIST_COMMANDS:
      if (!browsing) return;
      PlayUiSe(kUiSeDecide);
      commands.SetUp();
      commands.hidden = 0;
      commands.Activate(kTransitionOpenAtOnce);
      SetInputChild(&commands);
      SetOfficerFilesOwner(used ? kFileOwnerPickUsed : kFileOwnerPickEmpty);
      return;
    case EDIT_FILE_LIST_TEST_BATTLE:
      // Only an officer whose model the viewer has on show can fight.
      if (!browsing || sel.previewPending != 0 || !GetUiServices().modelViewer().loaded) return;
      PlayUiSe(kUiSeDecide);
      (void)Ask(EDIT_FILE_QUESTION_TEST_BATTLE, GetEditDataText(kOfTestBattleQuestionRow), slot);
      return;
    default: break;
  }
  // Reached only by events without a case above. The preview argument is false because the mark
  // has just restarted the wait; info and message follow the cursor at once.
  if (IsOfficerListCursorEvent(event) && MarkFilePreviewPending(&sel)) ShowFileSelectList(false, false, false);
}

// Resets words, guide and message but activates no window, so callers coming from another window
// also need ListInFront. `sel.changed` is left alone, and the changes are still saved later.
void CEditBushouFileSelCtrl::BackToBrowse() {
  HideHelp();
  sel.mode = EDIT_BUSHOU_FILE_BROWSE;
  sel.firstPick = -1;
  sel.secondPick = -1;
  sel.pickWord = 0;
  SetScreenGuide(kOfBrowseGuide, 0, -1);
  SetOfficerFilesOwner(GetFileListMessageOwner(sel, IsOfficerSlotUsed(CurrentSlot())));
}

// Shared entry of the modes started from the command window: it closes that window and gives the
// input back to the list. For the write mode (9), for example, the guide becomes 106.
void CEditBushouFileSelCtrl::EnterFileMode(int32_t mode) {
  sel.mode = mode;
  sel.pickWord = 0;
  SetScreenGuide(GetFileModeGuide(mode), 0, -1);
  commands.Deactivate(kTransitionCloseAtOnce);
  commands.hidden = 1;
  ListInFront();
  SetOfficerFilesOwner(IsOfficerSlotUsed(CurrentSlot()) ? kFileOwnerPickUsed : kFileOwnerPickEmpty);
}

void CEditBushouFileSelCtrl::ShowHelpAndEnterMode(int32_t mode, int32_t helpText) {
  EnterFileMode(mode);
  ShowHelp(helpText);
}

void CEditBushouFileSelCtrl::ShowHelp(int32_t textId) {
  help.textId = textId;
  help.Activate(kTransitionOpenAtOnce);
}

// Commands that enter a mode return at once. Those that break fall to the tail, which closes the
// command window and goes back to browsing.
void CEditBushouFileSelCtrl::OnFileCommand() {
  switch (commands.command) {
    case kOfCommandLink: ShowHelpAndEnterMode(EDIT_BUSHOU_FILE_LINK, kOfHelpLink); return;
    case kOfCommandCopy: ShowHelpAndEnterMode(EDIT_BUSHOU_FILE_COPY_SOURCE, kOfHelpCopySource); return;
    case kOfCommandSwap: ShowHelpAndEnterMode(EDIT_BUSHOU_FILE_SWAP_FIRST, kOfHelpSwapFirst); return;
    case kOfCommandWrite: ShowHelpAndEnterMode(EDIT_BUSHOU_FILE_WRITE, kOfHelpWriteToFile); return;
    case kOfCommandRead: ShowHelpAndEnterMode(EDIT_BUSHOU_FILE_READ, kHelpReadFromFile); return;
    case kOfCommandUpload: ShowHelpAndEnterMode(EDIT_BUSHOU_FILE_UPLOAD, kOfHelpUploadSource); return;
    case kOfCommandDownload: ShowHelpAndEnterMode(EDIT_BUSHOU_FILE_DOWNLOAD, kOfHelpDownloadTarget); return;
    case kOfCommandImport: ShowHelpAndEnterMode(EDIT_BUSHOU_FILE_IMPORT, kHelpReadFromFile); return;
    case kOfCommandRename:
      // On success StartRename has closed the command window and given the input to the keyboard;
      // running the tail would take it away again.
      if (StartRename()) return;
      break;
    // Goes back to the list silently, whereas an unknown command is heard as refused.
    case -1: break;
    default:
      // The blend (command 3) needs the officer blend that builds its
      // result, which this program does not have yet: it is heard as
      // refused and leaves the list as it was.
      PlayUiSe(kUiSeRefused);
      break;
  }
  commands.Deactivate(kTransitionCloseAtOnce);
  commands.hidden = 1;
  ListInFront();
  BackToBrowse();
}

// A case that acts, or hands over to a method that answers for itself, returns. A break means the
// decide has no use here and ends in the refusal sound at the bottom.
void CEditBushouFileSelCtrl::DecideByMode(int32_t slot, bool used) {
  switch (sel.mode) {
    case EDIT_BUSHOU_FILE_BROWSE:
      if (sel.blendStep >= 0 || slot < 0) break;
      if (used) {
        // The notice only informs: an officer in an army can still be edited, whereas a swap or a
        // delete of one is refused.
        if (IsOfficerSlotInArmy(slot)) OfficerFilesNotice(GetSystemText(kOfEditInArmyText));
        PrepareEditSlot(slot);
        OpenOfficerEditor(slot);
        return;
      }
      // No question is open here. The field carries the slot to OnGenderMenuEvent, which creates
      // the officer in it.
      questionSlot = slot;
      info.Deactivate(kTransitionCloseAtOnce);
      genderMenu.SetUp();
      genderMenu.hidden = 0;
      genderMenu.Activate(kTransitionOpenAtOnce);
      SetInputChild(&genderMenu);
      return;
    case EDIT_BUSHOU_FILE_LINK:
      if (!used) break;
      // Decide works as a toggle: if there was a link to clear, the step is finished, otherwise
      // the character list opens to make one.
      if (ClearEditOfficerLink(slot)) {
        sel.changed = 1;
        ShowFileSelectList(false, false, false);
        return;
      }
      OpenLinkList(slot);
      return;
    case EDIT_BUSHOU_FILE_COPY_SOURCE:
      if (!used) break;
      sel.firstPick = slot;
      sel.mode = EDIT_BUSHOU_FILE_COPY_TARGET;
      ShowHelp(kHelpCopyTarget);
      // The source mode is passed although the mode is now the target, because mode 4 would get
      // the browse guide 117 instead of 104.
      SetScreenGuide(GetFileModeGuide(EDIT_BUSHOU_FILE_COPY_SOURCE), 0, -1);
      SetOfficerFilesOwner(kFileOwnerPickUsed);
      return;
    case EDIT_BUSHOU_FILE_COPY_TARGET: PickCopyTarget(slot, used); return;
    case EDIT_BUSHOU_FILE_SWAP_FIRST: PickSwapSlot(slot, used, false); return;
    case EDIT_BUSHOU_FILE_SWAP_SECOND: PickSwapSlot(slot, used, true); return;
    case EDIT_BUSHOU_FILE_WRITE: StartFileWrite(slot, used); return;
    case EDIT_BUSHOU_FILE_UPLOAD:
      if (!used) break;
      sel.firstPick = slot;
      // The words must be set before OpenTags(true), which shows them as they are. The dereference
      // relies on the `used` test above.
      sel.tagWords[0] = (GetEditOfficerFlags(&GetEditTableOfficer(slot)->data) & 0x2) != 0 ? 1 : 0;
      sel.tagWords[1] = 0;
      sel.tagWords[2] = 0;
      OpenTags(true);
      return;
    case EDIT_BUSHOU_FILE_DOWNLOAD:
      if (slot < 0) break;
      // The target must outlast the question, the tag window and the whole exchange; EndExchange
      // clears it.
      sel.firstPick = slot;
      if (!used) {
        OpenTags(false);
      } else if (!Ask(EDIT_FILE_QUESTION_DOWNLOAD, GetEditDataText(kOfDownloadOverQuestionRow), slot)) {
        sel.firstPick = -1;
      }
      return;
    case EDIT_BUSHOU_FILE_READ: StartFileRead(slot); return;
    case EDIT_BUSHOU_FILE_IMPORT:
      if (slot < 0) break;
      sel.firstPick = slot;
      if (!used) {
        StartImport();
      } else if (!Ask(EDIT_FILE_QUESTION_IMPORT, GetEditDataText(kOfImportOverQuestionRow), slot)) {
        sel.firstPick = -1;
      }
      return;
    default: break;
  }
  PlayUiSe(kUiSeRefused);
}

// Opens a yes/no question and remembers what it is about. The fields are set only once the
// question is open, so a failed call leaves an earlier question's words intact, and false tells
// the caller to undo its own picks.
bool CEditBushouFileSelCtrl::Ask(int32_t id, const char* text, int32_t slot) {
  const UiServices& ui = GetUiServices();
  if (!ui.openFrameQuestion(text, 0, 0)) return false;
  question = id;
  questionSlot = slot;
  ui.setFrameMessageCallback(this, [](void* self) {
    static_cast<CEditBushouFileSelCtrl*>(self)->OnQuestionAnswer(GetUiServices().frameMessageAnswer());
  });
  return true;
}

// Only a deletable slot gets the question; the other results end in a sound or a notice.
// OnQuestionAnswer repeats the check when the answer comes.
void CEditBushouFileSelCtrl::AskDelete(int32_t slot) {
  switch (CheckEditOfficerDelete(slot)) {
    case EDIT_OFFICER_DELETABLE: break;
    case EDIT_OFFICER_NOT_USED: PlayUiSe(kUiSeRefused); return;
    case EDIT_OFFICER_MARKED: OfficerFilesNotice(GetEditDataText(kOfMarkedRefusedRow)); return;
    case EDIT_OFFICER_IN_ARMY: OfficerFilesNotice(GetSystemText(kOfInArmyRefusedText)); return;
  }
  (void)Ask(EDIT_FILE_QUESTION_DELETE, GetEditDataText(kOfDeleteQuestionRow), slot);
}

void CEditBushouFileSelCtrl::PickCopyTarget(int32_t slot, bool used) {
  // A copy onto its own source is refused, as is a decide on no slot.
  if (slot < 0 || slot == sel.firstPick) {
    PlayUiSe(kUiSeRefused);
    return;
  }
  sel.secondPick = slot;
  // An empty target loses nothing, so the copy runs without a question. A used one asks first,
  // with a different text if its officer is in an army.
  if (!used) {
    CopyPicked();
    return;
  }
  const char* text = IsOfficerSlotInArmy(slot) ? GetSystemText(kOfCopyOverArmyText)
                                               : GetEditDataText(kOfCopyOverQuestionRow);
  (void)Ask(EDIT_FILE_QUESTION_COPY, text, slot);
}

// Handles both picks of a swap, with `second` telling them apart. Unused slots are accepted for
// either pick, so swapping with an empty slot moves an officer.
void CEditBushouFileSelCtrl::PickSwapSlot(int32_t slot, bool used, bool second) {
  if (slot < 0 || (second && slot == sel.firstPick)) {
    PlayUiSe(kUiSeRefused);
    return;
  }
  // Checked for either pick and before anything is stored, so a refusal leaves the mode and the
  // earlier pick as they were.
  if (IsOfficerSlotInArmy(slot)) {
    OfficerFilesNotice(GetSystemText(kOfSwapInArmyText));
    return;
  }
  if (!second) {
    sel.firstPick = slot;
    sel.mode = EDIT_BUSHOU_FILE_SWAP_SECOND;
    ShowHelp(kOfHelpSwapSecond);
    // Mode 6 has no guide of its own, so the first swap mode is passed to keep guide 129 on show.
    SetScreenGuide(GetFileModeGuide(EDIT_BUSHOU_FILE_SWAP_FIRST), 0, -1);
    SetOfficerFilesOwner(used ? kFileOwnerPickUsed : kFileOwnerPickEmpty);
    return;
  }
  sel.secondPick = slot;
  if (!used) {
    SwapPicked();
    return;
  }
  (void)Ask(EDIT_FILE_QUESTION_SWAP, GetEditDataText(kOfSwapOverQuestionRow), slot);
}

// Copies and returns to choosing a source, so several copies can be made in a row. Each success
// only sets `changed`; the save waits until the mode is left.
void CEditBushouFileSelCtrl::CopyPicked() {
  if (CopyEditOfficerFile(sel.firstPick, sel.secondPick)) sel.changed = 1;
  sel.firstPick = -1;
  sel.secondPick = -1;
  sel.mode = EDIT_BUSHOU_FILE_COPY_SOURCE;
  ShowHelp(kOfHelpCopySource);
  ShowFileSelectList(true, false, false);
}

// Like CopyPicked, it stays in its command and starts again at the first pick. `changed` is set
// only if the swap was really made.
void CEditBushouFileSelCtrl::SwapPicked() {
  if (SwapEditFileSlotsInTable(EDIT_KIND_OFFICER, sel.firstPick, sel.secondPick)) sel.changed = 1;
  sel.firstPick = -1;
  sel.secondPick = -1;
  sel.mode = EDIT_BUSHOU_FILE_SWAP_FIRST;
  ShowHelp(kOfHelpSwapFirst);
  ShowFileSelectList(true, false, false);
}

void CEditBushouFileSelCtrl::OnQuestionAnswer(int32_t answer) {
  const int32_t asked = question;
  const int32_t slot = questionSlot;
  // Taken and cleared before acting, so an answer that arrives twice, or after TearDown, finds no
  // question and falls through to the default case.
  question = EDIT_FILE_QUESTION_NONE;
  questionSlot = -1;
  if (answer != kOfAnswerConfirm) {
    // A refused copy or swap loses only its second pick and stays in the second mode, so another
    // target can be chosen. A refused download or import has just the one pick to lose.
    if (asked == EDIT_FILE_QUESTION_COPY || asked == EDIT_FILE_QUESTION_SWAP) sel.secondPick = -1;
    if (asked == EDIT_FILE_QUESTION_DOWNLOAD || asked == EDIT_FILE_QUESTION_IMPORT) sel.firstPick = -1;
    return;
  }
  switch (asked) {
    case EDIT_FILE_QUESTION_DELETE:
      // The answer comes frames later: the slot is checked again, an army
      // may have taken the officer or the mark been set in between.
      if (CheckEditOfficerDelete(slot) != EDIT_OFFICER_DELETABLE) return;
      if (DeleteEditOfficer(GetEditTableOfficer(slot), slot)) {
        sel.changed = 1;
        // The deleted officer's character is free again.
        MarkUsedEditCharacters();
      }
      // The cursor may still be on the same slot although its officer is gone, so the preview is
      // requested with `forced` set.
      ShowFileSelectList(true, false, true);
      return;
    case EDIT_FILE_QUESTION_COPY: CopyPicked(); return;
    case EDIT_FILE_QUESTION_DOWNLOAD: OpenTags(false); return;
    case EDIT_FILE_QUESTION_IMPORT: StartImport(); return;
    case EDIT_FILE_QUESTION_TEST_BATTLE:
      SetScreenGuide(kOfBrowseGuide, 0, -1);
      SetOfficerFilesOwner(kFileOwnerBrowseUsed);
      if (!IsOfficerSlotUsed(slot)) return;
      // Set before the callback, so whoever is called can read the slot. It also survives
      // ResetEditBushouFileSel, unlike the picks.
      sel.testBattleSlot = slot;
      ClearInputChild();
      CallWindowCallback(this);
      return;
    case EDIT_FILE_QUESTION_SWAP:
      // PickSwapSlot checked this when the slots were picked, but the answer comes later, so both
      // are checked again. The first pick is kept.
      if (IsOfficerSlotInArmy(sel.firstPick) || IsOfficerSlotInArmy(sel.secondPick)) {
        sel.secondPick = -1;
        return;
      }
      SwapPicked();
      return;
    default: return;
  }
}

// Puts the character list in place of the officer list for one slot. Setting linkSlot first makes
// OnFileListEvent ignore the officer list from here on.
void CEditBushouFileSelCtrl::OpenLinkList(int32_t slot) {
  linkSlot = slot;
  list.Deactivate(kTransitionCloseAtOnce);
  info.Deactivate(kTransitionCloseAtOnce);
  // A link made or cleared since the list last showed changes its marks.
  MarkUsedEditCharacters();
  linkList.RebuildList();
  linkList.Activate(kTransitionOpenAtOnce);
  linkInfo.Activate(kTransitionOpenAtOnce);
  // Set by hand because no cursor event has arrived yet; later moves go through OnLinkListEvent.
  linkInfo.shownEntry = static_cast<int32_t>(linkList.GetCurrentItem());
  SetInputChild(&linkList);
}

// Does nothing when the list is already closed. `listBack` is false when the whole screen is
// closing, as the officer list must then stay away.
void CEditBushouFileSelCtrl::CloseLinkList(bool listBack) {
  if (linkSlot < 0) return;
  linkSlot = -1;
  linkList.Deactivate(kTransitionCloseAtOnce);
  linkInfo.Deactivate(kTransitionCloseAtOnce);
  if (!listBack) return;
  ListInFront();
  ShowFileSelectList(false, false, false);
}

void CEditBushouFileSelCtrl::OnLinkListEvent(int32_t event) {
  if (linkSlot < 0) return;
  const int32_t entry = static_cast<int32_t>(linkList.GetCurrentItem());
  switch (event) {
    case 1:
      // A refused link keeps the list open and linkSlot set, so another character can be tried.
      if (!LinkEditOfficerCharacter(linkSlot, entry)) {
        PlayUiSe(kUiSeRefused);
        return;
      }
      sel.changed = 1;
      CloseLinkList(true);
      return;
    case 2: CloseLinkList(true); return;
    // Any event other than 1 (link) and 2 (cancel) just makes the info window follow the cursor.
    default: linkInfo.shownEntry = entry; return;
  }
}

// Finishes the creation of an officer in an unused slot. Event 1 takes the gender and 2 cancels; a
// cancel writes nothing and brings back the info window that DecideByMode closed.
void CEditBushouFileSelCtrl::OnGenderMenuEvent(int32_t event) {
  if (event != 1 && event != 2) return;
  genderMenu.Deactivate(kTransitionCloseAtOnce);
  genderMenu.hidden = 1;
  const int32_t slot = questionSlot;
  questionSlot = -1;
  if (event == 2 || slot < 0) {
    ListInFront();
    ShowFileSelectList(true, false, false);
    return;
  }
  // The order counts: the slot is prepared, given its gender and look, and committed before the
  // editor opens on it.
  PrepareEditSlot(slot);
  SetEditCharaGender(genderMenu.GetCurrentItem() == EDIT_BUSHOU_SEX_MENU_0);
  StoreEditOfficerLook(slot, EDIT_LOOK_STORE);
  CommitEditRecord();
  OpenOfficerEditor(slot);
}

void CEditBushouFileSelCtrl::StartFileWrite(int32_t slot, bool used) {
  if (!used) {
    PlayUiSe(kUiSeRefused);
    return;
  }
  // A slot from 0 up tells StepSave that this is an officer file write; -1 stands for a save of
  // the edit data.
  fileWriteSlot = slot;
  sel.savePending = 1;
  sel.closeAfterSave = 0;
  sel.refocusAfterSave = 0;
  // If the write cannot start now, StepSave tries again each frame. savePending is already set, so
  // the list takes no events meanwhile.
  saveStartPending = StartOfficerFileWrite(slot) ? 0 : 1;
  ClearInputChild();
}

void CEditBushouFileSelCtrl::StartFileRead(int32_t slot) {
  if (slot < 0) {
    PlayUiSe(kUiSeRefused);
    return;
  }
  PlayUiSe(kUiSeDecide);
  ClearInputChild();
  // The read ends frames later, and StepFileRead then needs this slot as the target.
  sel.firstPick = slot;
  sel.loadChoice = 0;
  sel.readPending = 1;
  SaveData::BeginOperation(GetSaveManager(), GetOfficerFileReadOperation(sel.loadChoice), kOfficerFileSaveType, 0);
}

// Shows the officer, then replaces the list with the editor. editorOpen blocks list events and
// tells CloseOfficerEditor that there is something to take down.
void CEditBushouFileSelCtrl::OpenOfficerEditor(int32_t slot) {
  ShowEditOfficerPreview(&sel.viewerSlot, slot, false);
  if (!IsChild(&editor)) AddCtrlChild(&editor);
  editorOpen = 1;
  editor.SetUp();
  SetWindowCallback(&editor, this,
                    [](void* self) { static_cast<CEditBushouFileSelCtrl*>(self)->OnOfficerEditorEnded(); });
  list.Deactivate(kTransitionCloseAtOnce);
  info.Deactivate(kTransitionCloseAtOnce);
  editor.PrepareOfficerEditor();
  SetInputChild(&editor);
}

void CEditBushouFileSelCtrl::CloseOfficerEditor() {
  if (editorOpen == 0) return;
  editor.TearDown();
  RemoveChild(&editor);
  editorOpen = 0;
}

// An unused slot has no officer to name: the keyboard would only write a
// name into a record the list shows as empty.
bool CEditBushouFileSelCtrl::StartRename() {
  const int32_t slot = CurrentSlot();
  if (!IsOfficerSlotUsed(slot)) {
    PlayUiSe(kUiSeRefused);
    return false;
  }
  commands.Deactivate(kTransitionCloseAtOnce);
  commands.hidden = 1;
  list.Deactivate(kTransitionCloseAtOnce);
  info.Deactivate(kTransitionCloseAtOnce);
  if (!IsChild(&rename)) AddCtrlChild(&rename);
  // The keyboard frames the officer for naming; the list keeps its own
  // framing once the name is in.
  const ModelViewerContext* viewer = GetModelViewerContext();
  // Saved before the keyboard is set up, as EndRename writes these values back.
  renameCameraPreset = viewer->cameraPreset;
  renameCameraFlags = viewer->cameraFlags;
  renameSlot = slot;
  rename.SetUp();
  rename.owner = this;
  rename.onDone = [](void* self, const char* name) { static_cast<CEditBushouFileSelCtrl*>(self)->OnRenameDone(name); };
  rename.onCancel = [](void* self) { static_cast<CEditBushouFileSelCtrl*>(self)->OnRenameCancelled(); };
  rename.Open(1, 0, 0);
  char current[kEditNameBytes] = {};
  (void)CopyEditText(GetEditTableOfficer(slot)->data.name, kEditNameBytes, current, sizeof current);
  rename.ShowOnKeyboard(current);
  SetInputChild(&rename);
  return true;
}

void CEditBushouFileSelCtrl::EndRename() {
  // Besides making a second call harmless, this keeps camera values that were never saved for a
  // running rename from being written to the viewer.
  if (renameSlot < 0) return;
  rename.Open(0, 0, 0);
  rename.TearDown();
  RemoveChild(&rename);
  ModelViewerContext* viewer = GetModelViewerContext();
  viewer->cameraPreset = renameCameraPreset;
  viewer->cameraFlags = renameCameraFlags;
  renameSlot = -1;
}

void CEditBushouFileSelCtrl::OnRenameDone(const char* name) {
  if (renameSlot < 0) return;
  (void)StoreEditOfficerName(GetEditTableOfficer(renameSlot), name);
  sel.changed = 1;
  // Used as the common way out for done and cancelled. The name has to be stored before it,
  // because it sets renameSlot to -1 through EndRename.
  OnRenameCancelled();
  ShowFileSelectList(true, false, false);
}

void CEditBushouFileSelCtrl::OnRenameCancelled() {
  if (renameSlot < 0) return;
  EndRename();
  ListInFront();
  BackToBrowse();
}

void CEditBushouFileSelCtrl::OnOfficerEditorEnded() {
  editor.ResetOfficerEditor();
  CloseOfficerEditor();
  ListInFront();
  SetScreenGuide(kOfBrowseGuide, 0, -1);
  ShowFileSelectList(true, false, false);
}

// Saves pending changes, if there are any. With `close` the screen's owner is called, at once when
// nothing changed and otherwise after the save; without it the list returns once the save is over.
void CEditBushouFileSelCtrl::LeaveOfficerFiles(bool close) {
  // Nothing to save: with `close` false the list is already in front, so there is nothing to do.
  if (sel.changed == 0) {
    if (close) {
      ClearInputChild();
      CallWindowCallback(this);
    }
    return;
  }
  sel.changed = 0;
  fileWriteSlot = -1;
  sel.savePending = 1;
  sel.closeAfterSave = close ? 1 : 0;
  sel.refocusAfterSave = close ? 0 : 1;
  // As in StartFileWrite, a start that fails is left for StepSave to try again.
  saveStartPending = StartEditDataSave() ? 0 : 1;
  ClearInputChild();
}

void CEditBushouFileSelCtrl::StepSave() {
  // A save that could not start is tried again here, picking the same kind by fileWriteSlot. The
  // request itself is stepped from the next frame at the earliest.
  if (saveStartPending != 0) {
    const bool started = fileWriteSlot >= 0 ? StartOfficerFileWrite(fileWriteSlot) : StartEditDataSave();
    saveStartPending = started ? 0 : 1;
    return;
  }
  if (StepSaveRequest(GetSaveRequest())) return;
  sel.savePending = 0;
  // Checked first, because a closing screen must not have its list brought back to the front.
  if (sel.closeAfterSave != 0) {
    sel.closeAfterSave = 0;
    CallWindowCallback(this);
    return;
  }
  // After an officer file write the file record is put back to its initial state, so the written
  // officer does not linger in it.
  if (fileWriteSlot >= 0) {
    fileWriteSlot = -1;
    if (EditOfficerRecord* record = GetFileOfficerRecord()) EditOfficer::InitForFile(record);
  }
  sel.refocusAfterSave = 0;
  ListInFront();
  // The mode outlives the save: after a file write the list is still in mode 9 with guide 106,
  // while a save made after leaving a mode shows 117.
  SetScreenGuide(GetFileModeGuide(sel.mode), 0, -1);
  ShowFileSelectList(true, false, false);
}

void CEditBushouFileSelCtrl::StartImport() {
  PlayUiSe(kUiSeDecide);
  ClearInputChild();
  // Shared with the officer file read. StepFileRead tells the two apart by the mode, which
  // therefore must not change while the read runs.
  sel.readPending = 1;
  SaveData::BeginOperation(GetSaveManager(), kOfImportReadOperation, kOfImportSaveType, 0);
}

void CEditBushouFileSelCtrl::StepImport() {
  sel.readPending = 0;
  // FinishImport runs only if the read succeeded. On failure the target pick is dropped and the
  // list returns to browsing.
  if (!SaveData::GetFlag() || !FinishImport()) {
    FailImport(&sel);
    ListInFront();
    BackToBrowse();
    ShowFileSelectList(true, false, false);
    return;
  }
  // Only the officer list closes; the info window stays and now follows the received entries.
  list.Deactivate(kTransitionCloseAtOnce);
  received.RebuildList();
  received.hidden = 0;
  received.Activate(kTransitionOpenAtOnce);
  SetInputChild(&received);
  sel.receivedShown = 1;
  ShowHelp(kOfHelpReceived);
  PointEditBushouInfoAtSlot(&info, received.GetCurrentItem());
}

void CEditBushouFileSelCtrl::CloseReceivedList() {
  if (sel.receivedShown == 0) return;
  sel.receivedShown = 0;
  received.Deactivate(kTransitionCloseAtOnce);
  received.hidden = 1;
  // The input is released only if this list still holds it, so a window that has taken it over
  // keeps it.
  if (inputChild == &received) ClearInputChild();
}

void CEditBushouFileSelCtrl::OnReceivedListEvent(int32_t event) {
  if (sel.receivedShown == 0) return;
  const int32_t entry = received.GetCurrentItem();
  if (IsOfficerListCursorEvent(event)) {
    PointEditBushouInfoAtSlot(&info, entry);
    (void)MarkFilePreviewPending(&sel);
    return;
  }
  if (event != EDIT_FILE_LIST_DECIDE && event != EDIT_FILE_LIST_CANCEL) return;
  if (event == EDIT_FILE_LIST_DECIDE) {
    // The entry came from a realm save: one that cannot stand as an
    // officer is refused and the player may pick another.
    if (TakeReceivedEditOfficer(entry, sel.firstPick) != OFFICER_FILE_READ_OK) {
      PlayUiSe(kUiSeRefused);
      return;
    }
    PlayUiSe(kUiSeDecide);
    sel.changed = 1;
    // The taken officer's character may have changed hands.
    MarkUsedEditCharacters();
  }
  CloseReceivedList();
  sel.firstPick = -1;
  // A preview still waiting belonged to a received entry; left set, it would fire again for the
  // officer list.
  sel.previewPending = 0;
  sel.previewTimer = 0;
  ShowHelp(kHelpReadFromFile);
  ListInFront();
  ShowFileSelectList(true, false, false);
}

void CEditBushouFileSelCtrl::StepFileRead() {
  if (SaveData::IsBusy()) return;
  if (sel.mode == EDIT_BUSHOU_FILE_IMPORT) {
    StepImport();
    return;
  }
  sel.readPending = 0;
  // FinishFileRead is called only when the read itself succeeded, and both must succeed for the
  // slot to count as changed.
  const bool read = SaveData::GetFlag() && FinishFileRead(sel.firstPick) == OFFICER_FILE_READ_OK;
  if (!read) {
    // A file that did not read, or whose officer may not stand in a slot,
    // leaves the slots as they were; the record is reset all the same.
    if (EditOfficerRecord* record = GetFileOfficerRecord()) EditOfficer::InitForFile(record);
    FailFileRead(&sel);
  } else {
    sel.changed = 1;
  }
  sel.firstPick = -1;
  ListInFront();
  BackToBrowse();
  ShowFileSelectList(true, false, false);
}

// Each branch returns, so a later one waits until the earlier job is finished; in particular the
// preview timer stands still during saves, reads and exchanges.
void CEditBushouFileSelCtrl::OnUpdate() {
  if (sel.savePending != 0) {
    StepSave();
    return;
  }
  if (sel.readPending != 0) {
    StepFileRead();
    return;
  }
  if (exchange.uploadRunning != 0) {
    UploadEditOfficerStep(&exchange, this);
    return;
  }
  if (exchange.downloadRunning != 0) {
    DownloadEditOfficerStep(&exchange, this);
    return;
  }
  const bool loading = !GetUiServices().modelViewer().loaded;
  if (sel.receivedShown != 0) {
    if (StepFilePreview(&sel, GetStepTicks(), loading) == EDIT_FILE_PREVIEW_SHOW) {
      ShowEditOfficerPreview(&sel.viewerSlot, received.GetCurrentItem(), false);
    }
    return;
  }
  if (StepFilePreview(&sel, GetStepTicks(), loading) == EDIT_FILE_PREVIEW_SHOW) {
    // The slot is read when the preview is due, not when the cursor moved, so the officer shown is
    // the one it came to rest on.
    const int32_t n = CurrentSlot();
    if (n >= 0) SetSelectedEditOfficer(n);
    ShowEditOfficerPreview(&sel.viewerSlot, n, false);
  }
}

void CEditBushouFileSelCtrl::OpenTags(bool upload) {
  list.Deactivate(kTransitionCloseAtOnce);
  info.Deactivate(kTransitionCloseAtOnce);
  tags.SetUp();
  // An upload comes with its words already set by DecideByMode; a download starts from those kept
  // since the last one.
  if (!upload) std::copy(std::begin(sel.downloadTagWords), std::end(sel.downloadTagWords), std::begin(sel.tagWords));
  // The window works on this array directly, so its choices are in `sel.tagWords` when
  // OnOfficerTagsEnded runs.
  tags.tags = sel.tagWords;
  tags.upload = upload ? 1 : 0;
  tags.hidden = 0;
  tags.Activate(kTransitionOpenAtOnce);
  SetInputChild(&tags);
}

void CEditBushouFileSelCtrl::OnOfficerTagsEnded() {
  const bool upload = tags.upload != 0;
  // What the window was left showing is where the next download starts,
  // decided or not.
  if (!upload) std::copy(std::begin(sel.tagWords), std::end(sel.tagWords), std::begin(sel.downloadTagWords));
  const int32_t rows = GetExchangeTagRows(EDIT_EXCHANGE_OFFICER);
  // `active` has to be read before the Deactivate below. When it is 0, neither exchange is
  // started.
  const bool started = tags.active != 0 && (upload ? StartExchangeUpload(&exchange, sel.tagWords, rows)
                                                   : StartExchangeDownload(&exchange, sel.tagWords, rows));
  tags.Deactivate(kTransitionCloseAtOnce);
  tags.hidden = 1;
  ClearInputChild();
  // From here OnUpdate steps the exchange, and no child has the input until a list is offered or
  // EndExchange brings the officer list back.
  if (started) return;
  // Cancelled or not started: the slot picked for the exchange is dropped, but the mode stays, so
  // another can be picked.
  sel.firstPick = -1;
  ListInFront();
  ShowFileSelectList(true, false, false);
}

void CEditBushouFileSelCtrl::OnDownloadListEvent(int32_t event, int32_t line) {
  if (listEntries < 0) return;
  switch (OnExchangeListEvent(&exchange, event, line)) {
    // Taking an entry shows the wait and then closes the list just as a cancel does.
    case EXCHANGE_LIST_TAKEN: ShowExchangeWait(true); [[fallthrough]];
    case EXCHANGE_LIST_CANCELLED: CloseDownloads(); return;
    case EXCHANGE_LIST_MOVED:
      listLine = line;
      // A line outside the offered entries is remembered but starts no preview wait.
      if (line < 0 || line >= exchange.entryCount) return;
      // A preview only once the cursor rests: each move starts the wait
      // again, and the entry left behind is not shown meanwhile.
      RestartExchangePreview(&exchange);
      GetModelViewerContext()->visible = 0;
      return;
    default: return;
  }
}

void CEditBushouFileSelCtrl::OpenExchangeList(int32_t entries) {
  // The frame's texts speak of the download list while it is offered.
  constexpr int32_t kDownloadListOwner = 105;
  SetOfficerFilesOwner(kDownloadListOwner);
  // Any value from 0 up opens the way for OnDownloadListEvent.
  listEntries = entries;
  listLine = 0;
  list.Deactivate(kTransitionCloseAtOnce);
  downloads.Offer(&exchange);
  SetInputChild(&downloads);
  ShowHelp(kOfHelpDownloadList);
}

void CEditBushouFileSelCtrl::HideHelp() {
  help.Deactivate(kTransitionCloseAtOnce);
  help.textId = -1;
}

void CEditBushouFileSelCtrl::CloseDownloads() {
  // Set to -1 before the withdrawal, so an event sent while the list goes away is ignored.
  listEntries = -1;
  downloads.Withdraw();
  if (inputChild == &downloads) ClearInputChild();
}

void CEditBushouFileSelCtrl::ShowExchangeText(int32_t systemText) { OfficerFilesNotice(GetSystemText(systemText)); }

// The short messages are not within the edit mode's reach: the refusal is
// heard instead.
void CEditBushouFileSelCtrl::ShowExchangeMessage(int32_t) { PlayUiSe(kUiSeRefused); }

int32_t CEditBushouFileSelCtrl::GetExchangeTimeStep() { return GetStepTicks(); }

bool CEditBushouFileSelCtrl::IsExchangePreviewLoading() { return !GetUiServices().modelViewer().loaded; }

void CEditBushouFileSelCtrl::ShowExchangePreview(int32_t entry) { ShowEditOfficerPreview(&sel.viewerSlot, entry, true); }

// Common end of uploads and downloads. Only a stored download alters a slot and needs saving; an
// upload leaves the slots alone. The mode is kept and its help shown again, so the next slot can
// be picked straight away.
void CEditBushouFileSelCtrl::EndExchange(const EditExchangeEnd& end) {
  if (!end.upload && end.stored) sel.changed = 1;
  CloseDownloads();
  ShowHelp(end.upload ? kOfHelpUploadSource : kOfHelpDownloadTarget);
  sel.firstPick = -1;
  ListInFront();
  ShowFileSelectList(true, false, false);
}
