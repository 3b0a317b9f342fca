#include "game/modes/edit/edit_bushou_file_sel_ctrl.h"

#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_request.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_officer_files.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/ui/dominy_window.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

namespace {

constexpr int32_t kOfBrowseGuide = 117;
constexpr int32_t kOfMarkedRefusedRow = 5;
constexpr int32_t kOfInArmyRefusedText = 1327;
constexpr int32_t kOfDeleteQuestionRow = 6;
constexpr int32_t kOfAnswerConfirm = 2;
constexpr float kOfListX = 97.0f;
constexpr float kOfListY = 136.0f;
constexpr float kOfInfoX = 842.0f;
constexpr float kOfInfoY = 122.0f;
constexpr float kOfCommandsX = 97.0f;
constexpr float kOfCommandsY = 136.0f;

bool IsOfficerListCursorEvent(int32_t event) { return event == 5 || event == 6 || (event >= 13 && event <= 16); }

bool IsOfficerSlotUsed(int32_t slot) {
  if (slot < 0 || slot >= kEditOfficerCount) return false;
  const EditOfficerRecord* record = GetEditTableOfficer(slot);
  return record != nullptr && IsEditOfficerInUse(&record->data);
}

void SetOfficerFilesOwner(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

void OfficerFilesNotice(const char* text) { (void)GetUiServices().openFrameNotice(text, 0); }

}  // namespace

void CEditBushouFileSelCtrl::SetUp() {
  ResetEditBushouFileSel(&sel);
  question = EDIT_FILE_QUESTION_NONE;
  questionSlot = -1;
  saveStartPending = 0;
  if (!IsChild(&list)) AddChild(&list);
  if (!IsChild(&info)) AddChild(&info);
  if (!IsChild(&commands)) AddChild(&commands);
  list.SetUp();
  info.SetUp();
  commands.SetUp();
  PlaceDominyWindow(&list, kOfListX, kOfListY);
  PlaceDominyWindow(&info, kOfInfoX, kOfInfoY);
  PlaceDominyWindow(&commands, kOfCommandsX, kOfCommandsY);
  commands.hidden = 1;
  list.eventTarget = this;
  list.eventHandler = [](void* self, int32_t event) {
    static_cast<CEditBushouFileSelCtrl*>(self)->OnFileListEvent(event);
  };
  SetInputChild(&list);
}

CEditBushouFileSelCtrl::~CEditBushouFileSelCtrl() { AbandonExchange(&exchange); }

void CEditBushouFileSelCtrl::TearDown() {
  // A fetch still on its way must not land in the machine's buffer once
  // the list is gone.
  AbandonExchange(&exchange);
  sel.uploadRunning = 0;
  sel.downloadRunning = 0;
  CloseOfficerEditor();
  RemoveChild(&commands);
  RemoveChild(&info);
  RemoveChild(&list);
  ClearInputChild();
}

void CEditBushouFileSelCtrl::Open(int32_t open, int32_t, int32_t) {
  sel.mode = EDIT_BUSHOU_FILE_BROWSE;
  sel.firstPick = -1;
  sel.secondPick = -1;
  sel.blendGenderResult = -1;
  if (open == 0) {
    sel.open = 0;
    sel.viewerSlot = -1;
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
  ShowFileSelectList(true, false, false);
}

int32_t CEditBushouFileSelCtrl::CurrentSlot() const {
  const int32_t n = list.GetCurrentItem();
  return n >= 0 && n < kEditOfficerCount ? n : -1;
}

void CEditBushouFileSelCtrl::ShowFileSelectList(bool refreshPreview, bool, bool forced) {
  const int32_t n = CurrentSlot();
  if (n >= 0) SetSelectedEditOfficer(n);
  PointEditBushouInfoAtSlot(&info, n);
  const bool used = IsOfficerSlotUsed(n);
  if (refreshPreview) ShowEditOfficerPreview(&sel.viewerSlot, n, forced);
  SetOfficerFilesOwner(GetFileListMessageOwner(sel, used));
}

void CEditBushouFileSelCtrl::ListInFront() {
  list.Activate(kTransitionOpenAtOnce);
  info.Activate(kTransitionOpenAtOnce);
  SetInputChild(&list);
}

void CEditBushouFileSelCtrl::OnFileListEvent(int32_t event) {
  if (sel.savePending != 0 || sel.readPending != 0 || editorOpen != 0) return;
  const int32_t slot = CurrentSlot();
  const bool used = IsOfficerSlotUsed(slot);
  const bool browsing = sel.mode == EDIT_BUSHOU_FILE_BROWSE && sel.blendStep < 0;
  switch (event) {
    case EDIT_FILE_LIST_DECIDE: DecideByMode(slot, used); return;
    case EDIT_FILE_LIST_CANCEL:
      if (sel.mode == EDIT_BUSHOU_FILE_BROWSE) {
        LeaveOfficerFiles(true);
        return;
      }
      sel.mode = EDIT_BUSHOU_FILE_BROWSE;
      sel.firstPick = -1;
      sel.secondPick = -1;
      SetScreenGuide(kOfBrowseGuide, 0, -1);
      SetOfficerFilesOwner(GetFileListMessageOwner(sel, used));
      if (sel.changed != 0) LeaveOfficerFiles(false);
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
    default: break;
  }
  if (IsOfficerListCursorEvent(event) && MarkFilePreviewPending(&sel)) ShowFileSelectList(false, false, false);
}

void CEditBushouFileSelCtrl::DecideByMode(int32_t slot, bool used) {
  if (sel.mode == EDIT_BUSHOU_FILE_BROWSE && sel.blendStep < 0 && used) {
    OpenOfficerEditor(slot);
    return;
  }
  PlayUiSe(kUiSeRefused);
}

void CEditBushouFileSelCtrl::AskDelete(int32_t slot) {
  switch (CheckEditOfficerDelete(slot)) {
    case EDIT_OFFICER_DELETABLE: break;
    case EDIT_OFFICER_NOT_USED: PlayUiSe(kUiSeRefused); return;
    case EDIT_OFFICER_MARKED: OfficerFilesNotice(GetEditDataText(kOfMarkedRefusedRow)); return;
    case EDIT_OFFICER_IN_ARMY: OfficerFilesNotice(GetSystemText(kOfInArmyRefusedText)); return;
  }
  const UiServices& ui = GetUiServices();
  if (!ui.openFrameQuestion(GetEditDataText(kOfDeleteQuestionRow), 0, 0)) return;
  question = EDIT_FILE_QUESTION_DELETE;
  questionSlot = slot;
  ui.setFrameMessageCallback(this, [](void* self) {
    static_cast<CEditBushouFileSelCtrl*>(self)->OnQuestionAnswer(GetUiServices().frameMessageAnswer());
  });
}

void CEditBushouFileSelCtrl::OnQuestionAnswer(int32_t answer) {
  const int32_t asked = question;
  const int32_t slot = questionSlot;
  question = EDIT_FILE_QUESTION_NONE;
  questionSlot = -1;
  if (answer != kOfAnswerConfirm || asked != EDIT_FILE_QUESTION_DELETE) return;
  // The answer comes frames later: the slot is checked again, an army may
  // have taken the officer or the mark been set in between.
  if (CheckEditOfficerDelete(slot) != EDIT_OFFICER_DELETABLE) return;
  if (DeleteEditOfficer(GetEditTableOfficer(slot), slot)) sel.changed = 1;
  ShowFileSelectList(true, false, true);
}

void CEditBushouFileSelCtrl::OpenOfficerEditor(int32_t slot) {
  PrepareEditSlot(slot);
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

void CEditBushouFileSelCtrl::OnOfficerEditorEnded() {
  editor.ResetOfficerEditor();
  CloseOfficerEditor();
  ListInFront();
  SetScreenGuide(kOfBrowseGuide, 0, -1);
  ShowFileSelectList(true, false, false);
}

void CEditBushouFileSelCtrl::LeaveOfficerFiles(bool close) {
  if (sel.changed == 0) {
    if (close) {
      ClearInputChild();
      CallWindowCallback(this);
    }
    return;
  }
  sel.changed = 0;
  sel.savePending = 1;
  sel.closeAfterSave = close ? 1 : 0;
  sel.refocusAfterSave = close ? 0 : 1;
  saveStartPending = StartEditDataSave() ? 0 : 1;
  ClearInputChild();
}

void CEditBushouFileSelCtrl::OnUpdate() {
  if (sel.savePending != 0) {
    if (saveStartPending != 0) {
      saveStartPending = StartEditDataSave() ? 0 : 1;
      return;
    }
    if (StepSaveRequest(GetSaveRequest())) return;
    sel.savePending = 0;
    if (sel.closeAfterSave != 0) {
      sel.closeAfterSave = 0;
      CallWindowCallback(this);
      return;
    }
    sel.refocusAfterSave = 0;
    ListInFront();
    SetScreenGuide(kOfBrowseGuide, 0, -1);
    ShowFileSelectList(true, false, false);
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
  if (StepFilePreview(&sel, GetStepTicks(), loading) == EDIT_FILE_PREVIEW_SHOW) {
    const int32_t n = CurrentSlot();
    if (n >= 0) SetSelectedEditOfficer(n);
    ShowEditOfficerPreview(&sel.viewerSlot, n, false);
  }
}

// The short messages are not within the edit mode's reach: the refusal is
// heard instead.
void CEditBushouFileSelCtrl::ShowExchangeMessage(int32_t) { PlayUiSe(kUiSeRefused); }

int32_t CEditBushouFileSelCtrl::GetExchangeTimeStep() { return GetStepTicks(); }

bool CEditBushouFileSelCtrl::IsExchangePreviewLoading() { return !GetUiServices().modelViewer().loaded; }

void CEditBushouFileSelCtrl::ShowExchangePreview(int32_t entry) { ShowEditOfficerPreview(&sel.viewerSlot, entry, true); }

void CEditBushouFileSelCtrl::EndExchange(const EditExchangeEnd& end) {
  if (!end.upload && end.stored) sel.changed = 1;
  sel.mode = EDIT_BUSHOU_FILE_BROWSE;
  ListInFront();
  ShowFileSelectList(true, false, false);
}
