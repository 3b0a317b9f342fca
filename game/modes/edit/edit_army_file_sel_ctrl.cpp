/*
 * Runs the screen that lists the army files and leads from it to the army editor, the command
 * menu, the tag windows and the download list. List events, chosen commands and question answers
 * go to functions that work on the shared state and return an outcome, and Apply turns that
 * outcome into sound, windows, help and selection. The update steps a running save and the
 * exchange, and tells the parent when the screen may close. One child window at a time holds the
 * input, so each path that opens a window has to hand the input over and a later one has to return
 * it. SetUp must run before Open, because it connects the list to the state and registers the
 * callbacks.
 */
#include "game/modes/edit/edit_army_file_sel_ctrl.h"

// Sections: the list window, the controller.

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/app/frame.h"
#include "game/app/save_requests.h"
#include "game/app/scene_menu_model.h"
#include "game/data/save/save_request.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_army_menu.h"
#include "game/modes/edit/edit_officer_files.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_data_base.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

namespace {

// Accepts the -1 of an empty selection, which the bounds test turns into false before the table is
// asked.
bool IsUsedArmyFile(int32_t n) {
  const EditArmyRecord* army = n >= 0 && n < kEditArmyCount ? GetEditTableArmy(n) : nullptr;
  return army != nullptr && IsEditArmyInUse(army);
}

}  // namespace

// ========================================================== the list window

void CUiEditArmyFileSelListWin::SetUp() {
  // The base sets the window up first; the rows are then built, so the list has entries before the
  // controller opens it.
  CEditArmyFileSelListWin::SetUp();
  RebuildList();
}

// Answers from the controller's state, which the list has only after the controller's SetUp; until
// then the null test makes it false.
bool CUiEditArmyFileSelListWin::OnPadBit3() {
  return state != nullptr && state->mode == ARMY_FILES_NORMAL && state->commandsAllowed != 0;
}

// ============================================================ the controller

namespace {

constexpr float kArmyFilesListX = 97.0f;
constexpr float kArmyFilesListY = 136.0f;
constexpr float kArmyFilesPanelX = 890.0f;
constexpr float kArmyFilesPanelY = 92.0f;
constexpr float kArmyFilesCommandsX = 512.0f;
constexpr float kArmyFilesCommandsY = 286.0f;
constexpr float kArmyFilesHelpX = 88.0f;
constexpr float kArmyFilesHelpY = 599.0f;
constexpr int32_t kArmyFilesGuide = 117;
constexpr int32_t kArmyFilesGuidance = 156;
constexpr int32_t kArmyFilesUploadLine = 3379;
constexpr int32_t kArmyFilesDownloadListLine = 3378;
constexpr int32_t kArmyFilesAnswerDeclined = 3;
constexpr int32_t kArmyFilesUploadCameraPreset = 1;

// The guidance on the army files is shown on their first opening only.
bool g_armyFilesGuidanceShown = false;

void SetArmyFilesHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

}  // namespace

CEditArmyFileSelCtrl::CEditArmyFileSelCtrl() = default;

// Withdraws the exchange and the message callbacks again in case the object goes without TearDown,
// since both would otherwise keep a pointer to a destroyed controller.
CEditArmyFileSelCtrl::~CEditArmyFileSelCtrl() {
  AbandonExchange(&state.exchange);
  GetUiServices().dropFrameMessageCallbacks(this);
}

// Can be run again on the same object: it drops a running exchange, resets the state and attaches
// only those children that are not attached yet.
void CEditArmyFileSelCtrl::SetUp() {
  AbandonExchange(&state.exchange);
  ResetArmyFileList(&state);
  heldOfficer = -1;
  listEntries = -1;
  listLine = 0;
  editorOpen = 0;
  waitShown = 0;
  for (CUIWindow* child : {static_cast<CUIWindow*>(&list), static_cast<CUIWindow*>(&info),
                           static_cast<CUIWindow*>(&commands), static_cast<CUIWindow*>(&downloads),
                           static_cast<CUIWindow*>(&help)}) {
    if (!IsChild(child)) AddChild(child);
  }
  for (CCtrlWindow* child : {static_cast<CCtrlWindow*>(&editor), static_cast<CCtrlWindow*>(&uploadTags),
                             static_cast<CCtrlWindow*>(&downloadTags)}) {
    if (!IsChild(child)) AddCtrlChild(child);
  }
  // The list must know the state before its own SetUp, which rebuilds the rows.
  list.state = &state;
  list.SetUp();
  info.SetUp();
  commands.SetUp();
  help.SetUp();
  help.textId = -1;
  editor.SetUp();
  uploadTags.SetUp();
  downloadTags.SetUp();
  PlaceDominyWindow(&list, kArmyFilesListX, kArmyFilesListY);
  PlaceDominyWindow(&info, kArmyFilesPanelX, kArmyFilesPanelY);
  PlaceDominyWindow(&commands, kArmyFilesCommandsX, kArmyFilesCommandsY);
  PlaceDominyWindow(&help, kArmyFilesHelpX, kArmyFilesHelpY);
  // The download list lies exactly over the file list and takes its place while an exchange offers
  // entries.
  PlaceDominyWindow(&downloads, kArmyFilesListX, kArmyFilesListY);
  commands.hidden = 1;
  downloads.hidden = 1;
  list.eventTarget = this;
  // The handlers are plain function pointers with the object passed beside them, so these lambdas
  // may not capture anything and cast the pointer back instead.
  list.eventHandler = [](void* self, int32_t event) { static_cast<CEditArmyFileSelCtrl*>(self)->OnListEvent(event); };
  SetWindowCallback(&editor, this, [](void* self) { static_cast<CEditArmyFileSelCtrl*>(self)->OnArmyEditorEnded(); });
  SetWindowCallback(&commands, this,
                    [](void* self) { static_cast<CEditArmyFileSelCtrl*>(self)->OnArmyCommandChosen(); });
  SetWindowCallback(&uploadTags, this,
                    [](void* self) { static_cast<CEditArmyFileSelCtrl*>(self)->OnArmyUploadTagChosen(); });
  SetWindowCallback(&downloadTags, this,
                    [](void* self) { static_cast<CEditArmyFileSelCtrl*>(self)->OnArmyDownloadTagChosen(); });
  downloads.Listen(this, [](void* self, int32_t event, int32_t line) {
    static_cast<CEditArmyFileSelCtrl*>(self)->OnDownloadListEvent(event, line);
  });
  SetInputChild(&list);
}

// Undoes SetUp from the outside in: running work and callbacks first, then the held model and open
// windows, and the children last.
void CEditArmyFileSelCtrl::TearDown() {
  // A fetch still on its way must not land in the machine's buffer once
  // the list is gone, nor a question's answer find anything to act on.
  AbandonExchange(&state.exchange);
  GetUiServices().dropFrameMessageCallbacks(this);
  ReleaseHeldOfficer();
  CloseDownloads();
  // An open editor menu is closed while the editor is still set up, before the editor's own
  // TearDown.
  if (editorOpen != 0) editor.CloseArmyEditorMenu();
  editorOpen = 0;
  editor.TearDown();
  uploadTags.TearDown();
  downloadTags.TearDown();
  for (CUIWindow* child :
       {static_cast<CUIWindow*>(&downloadTags), static_cast<CUIWindow*>(&uploadTags), static_cast<CUIWindow*>(&help),
        static_cast<CUIWindow*>(&downloads), static_cast<CUIWindow*>(&commands),
        static_cast<CUIWindow*>(&info), static_cast<CUIWindow*>(&editor), static_cast<CUIWindow*>(&list)}) {
    RemoveChild(child);
  }
  ClearInputChild();
  ResetArmyFileList(&state);
  listEntries = -1;
}

// Zero puts the screen away but keeps its children for another opening. Any other value starts
// afresh, with exchange and state reset before the rows are rebuilt.
void CEditArmyFileSelCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    UpdateModelDisplayAndView(GetModelDispMgr(), true, false);
    GetModelViewerContext()->visible = 0;
    ReleaseHeldOfficer();
    ListBehind();
    ClearInputChild();
    return;
  }
  AbandonExchange(&state.exchange);
  ResetArmyFileList(&state);
  listEntries = -1;
  if (!g_armyFilesGuidanceShown) {
    // The flag belongs to the program and not to the controller, so a new controller or another
    // SetUp does not bring the guidance back.
    g_armyFilesGuidanceShown = true;
    SetFrameMessageOverride(CurrentFrame(), kArmyFilesGuidance);
  }
  // The rows are rebuilt before help and selection, since both depend on the list's current item.
  list.RebuildList();
  ListInFront();
  ShowFileHelp();
  SetScreenGuide(kArmyFilesGuide, 0, -1);
  SelectArmyFile(true);
  UpdateModelDisplay(GetModelDispMgr());
}

void CEditArmyFileSelCtrl::OnUpdate() {
  // While the editor is open it owns the screen, and neither the save nor the exchange is stepped
  // here.
  if (editorOpen != 0) return;
  // The save request is stepped only once the save has begun.
  const bool idle = state.saving == 0 || state.saveStartPending != 0 || !StepSaveRequest(GetSaveRequest());
  // The save counts as idle in three cases: none is running, one is waiting to start, or
  // StepSaveRequest has answered false. The request is stepped as part of that test, so the test
  // must run once per update.
  switch (UpdateArmyFileList(&state, this, idle, GetStepTicks(), IsEditViewerBusy())) {
    case ARMY_FILE_UPDATE_LEAVE:
      GetUiServices().releaseCurrentMessage(false);
      // The parent may take this screen down in its callback, so the call comes last and no member
      // is used after it.
      CallWindowCallback(this);
      return;
    case ARMY_FILE_UPDATE_SHOW_LEADER: {
      // The leading colons pick the free function; the member of the same name takes a flag for
      // the model and returns nothing.
      const int32_t leader = ::SelectArmyFile(CurrentArmy());
      if (leader >= 0 && IsEditOfficerUsed(leader)) {
        ShowArmyOfficerModel(&heldOfficer, leader);
      } else {
        GetModelViewerContext()->visible = 0;
      }
      return;
    }
    default: return;
  }
}

// Turns every item outside the army slots into -1, the value the other methods take as no army.
int32_t CEditArmyFileSelCtrl::CurrentArmy() const {
  const int32_t n = list.GetCurrentItem();
  return n >= 0 && n < kEditArmyCount ? n : -1;
}

// Brings the info panel, and if asked the leader's model, in line with the current row. The panel
// points at the table's own record and not at a copy, and gets null for an unused file.
void CEditArmyFileSelCtrl::SelectArmyFile(bool model) {
  const int32_t n = CurrentArmy();
  const int32_t leader = ::SelectArmyFile(n);
  info.record = IsUsedArmyFile(n) ? GetEditTableArmy(n) : nullptr;
  // An army without a leader shows nothing: the model the list held goes.
  if (model) ShowArmyOfficerModel(&heldOfficer, leader);
}

// List events are dropped while the editor is open or a save, upload or download runs, so the
// files cannot change under that work.
void CEditArmyFileSelCtrl::OnListEvent(int32_t event) {
  if (editorOpen != 0 || state.saving != 0 || state.exchange.uploadRunning != 0 ||
      state.exchange.downloadRunning != 0) {
    return;
  }
  Apply(OnArmyFileListEvent(&state, event, CurrentArmy()));
}

// No question number is passed on: the state has to remember what was asked until the answer
// arrives.
void CEditArmyFileSelCtrl::OnQuestionAnswer(int32_t answer) {
  Apply(AnswerArmyFileQuestion(&state, answer));
}

void CEditArmyFileSelCtrl::OnArmyCommandChosen() {
  commands.Deactivate(kTransitionCloseAtOnce);
  commands.hidden = 1;
  // The input returns to the list before the outcome is applied. Done afterwards, it would take
  // the input away from a window that the outcome has just opened.
  SetInputChild(&list);
  Apply(OnArmyFileCommandChosen(&state, commands.command, CurrentArmy()));
}

void CEditArmyFileSelCtrl::OnArmyUploadTagChosen() {
  // The exchange starts only if a tag was decided; leaving the window stops at the first test. The
  // tag is read before the window is closed below.
  const bool started = uploadTags.decided != 0 && StartArmyFileExchange(&state, true, uploadTags.tags[0]);
  uploadTags.Open(0, 0, 0);
  if (started) {
    help.Deactivate(kTransitionCloseAtOnce);
    return;
  }
  // An upload that is already running keeps the screen as it is; EndExchange brings the list back
  // later.
  if (state.exchange.uploadRunning != 0) return;
  ListInFront();
  GetModelViewerContext()->visible = 1;
  ShowOneLineHelp(kArmyFilesUploadLine);
  SelectArmyFile(true);
}

void CEditArmyFileSelCtrl::OnArmyDownloadTagChosen() {
  const bool started = downloadTags.decided != 0 && StartArmyFileExchange(&state, false, downloadTags.tags[0]);
  downloadTags.Open(0, 0, 0);
  // The list stays behind during the download and returns in EndExchange. Without a start it has
  // to be brought back here.
  if (started) return;
  list.Activate(kTransitionOpenAtOnce);
  SetInputChild(&list);
  SelectArmyFile(true);
}

void CEditArmyFileSelCtrl::OnDownloadListEvent(int32_t event, int32_t line) {
  // A negative entry count means that no list is on offer, so a late event from the window is
  // ignored.
  if (listEntries < 0) return;
  switch (OnExchangeListEvent(&state.exchange, event, line)) {
    // Taking an entry shows the wait display and then closes the list just as a cancel does, hence
    // the fall through.
    case EXCHANGE_LIST_TAKEN: ShowExchangeWait(true); [[fallthrough]];
    case EXCHANGE_LIST_CANCELLED: CloseDownloads(); return;
    case EXCHANGE_LIST_MOVED: listLine = line; return;
    default: return;
  }
}

void CEditArmyFileSelCtrl::OnArmyEditorEnded() {
  editor.CloseArmyEditorMenu();
  // Cleared before the list returns, because list events and updates are ignored while this is
  // set.
  editorOpen = 0;
  ListInFront();
  ShowFileHelp();
  SetScreenGuide(kArmyFilesGuide, 0, -1);
  SelectArmyFile(true);
  UpdateModelDisplay(GetModelDispMgr());
}

// Carries out an outcome in a fixed order: sound, action, help line, guide, message, selection.
// Negative numbers mean leave as it is; for the one-line help, 0 closes it and a positive number
// shows that text.
void CEditArmyFileSelCtrl::Apply(const EditArmyFileOutcome& out) {
  if (out.sound >= 0) PlayUiSe(out.sound);
  switch (out.action) {
    case ARMY_FILE_ACTION_OPEN_EDITOR:
      GetModelViewerContext()->visible = 0;
      ListBehind();
      editorOpen = 1;
      // The focus is handed over first: the editor's end gives it back.
      SetInputChild(&editor);
      editor.ShowArmyEditorMenu();
      break;
    case ARMY_FILE_ACTION_ASK: Ask(out.text); break;
    case ARMY_FILE_ACTION_INFORM: (void)GetUiServices().openFrameNotice(GetEditDataText(out.text), 0); break;
    case ARMY_FILE_ACTION_OPEN_COMMANDS:
      commands.SetUp();
      commands.hidden = 0;
      commands.Activate(kTransitionOpenAtOnce);
      SetInputChild(&commands);
      break;
    case ARMY_FILE_ACTION_OPEN_UPLOAD_TAGS: {
      ListBehind();
      // The leader stays on show behind the tag window, in the viewer's
      // upload framing.
      ModelViewerContext* viewer = GetModelViewerContext();
      viewer->cameraPreset = kArmyFilesUploadCameraPreset;
      viewer->cameraFlags = 0;
      UpdateModelDisplay(GetModelDispMgr());
      SetInputChild(&uploadTags);
      uploadTags.Open(1, 0, 0);
      break;
    }
    // Unlike the upload, which shows the file's leader, a download has no model to show yet, so
    // the viewer is hidden.
    case ARMY_FILE_ACTION_OPEN_DOWNLOAD_TAGS:
      ListBehind();
      UpdateModelDisplay(GetModelDispMgr());
      GetModelViewerContext()->visible = 0;
      SetInputChild(&downloadTags);
      downloadTags.Open(1, 0, 0);
      break;
    case ARMY_FILE_ACTION_LEAVE:
      GetModelViewerContext()->visible = 0;
      CloseCurFrameScreenGuide(false);
      GetUiServices().releaseCurrentMessage(false);
      ListBehind();
      ClearInputChild();
      // After a change the update calls the parent once the save is over.
      if (!out.save) CallWindowCallback(this);
      // Leaving skips the help and selection steps below, which would bring parts of the closed
      // screen back.
      return;
    default:
      // The copy's source names itself as the frame's message.
      if (out.text >= 0) (void)GetUiServices().openFrameNotice(GetEditDataText(out.text), 0);
      break;
  }
  if (out.oneLineHelp == 0) {
    help.Deactivate(kTransitionCloseAtOnce);
    help.textId = -1;
  } else if (out.oneLineHelp > 0) {
    ShowOneLineHelp(out.oneLineHelp);
  }
  if (out.screenGuide >= 0) SetScreenGuide(out.screenGuide, 0, -1);
  if (out.helpMessage >= 0) SetArmyFilesHelp(out.helpMessage);
  // If both are set, reselect wins and shows the leader's model. Select alone refreshes the panel
  // and hides the viewer.
  if (out.reselect) {
    SelectArmyFile(true);
  } else if (out.select) {
    SelectArmyFile(false);
    GetModelViewerContext()->visible = 0;
  }
}

void CEditArmyFileSelCtrl::Ask(int32_t editText) {
  const UiServices& ui = GetUiServices();
  if (!ui.openFrameQuestion(GetEditDataText(editText), 0, 0)) {
    // A question nobody can answer changes nothing.
    Apply(AnswerArmyFileQuestion(&state, kArmyFilesAnswerDeclined));
    return;
  }
  // Registered only once the question is open, and under this object so that the destructor and
  // TearDown can drop it. The answer is fetched when the callback runs.
  ui.setFrameMessageCallback(this, [](void* self) {
    static_cast<CEditArmyFileSelCtrl*>(self)->OnQuestionAnswer(GetUiServices().frameMessageAnswer());
  });
}

// Makes the list and its panel active and gives the list the input, so it replaces whichever child
// held it.
void CEditArmyFileSelCtrl::ListInFront() {
  list.hidden = 0;
  list.Activate(kTransitionOpenAtOnce);
  list.SetFocusWindow(true);
  info.Activate(kTransitionOpenAtOnce);
  SetInputChild(&list);
}

// Does not touch the input: the caller must give it to another window or clear it, or the hidden
// list would go on receiving it.
void CEditArmyFileSelCtrl::ListBehind() {
  list.SetFocusWindow(false);
  list.Deactivate(kTransitionCloseAtOnce);
  info.Deactivate(kTransitionCloseAtOnce);
}

void CEditArmyFileSelCtrl::ShowOneLineHelp(int32_t textId) {
  help.textId = textId;
  help.Activate(kTransitionOpenAtOnce);
}

void CEditArmyFileSelCtrl::ShowFileHelp() { SetArmyFilesHelp(GetArmyFileHelpMessage(CurrentArmy())); }

void CEditArmyFileSelCtrl::ReleaseHeldOfficer() {
  ReleaseArmyOfficerModel(&heldOfficer);
}

void CEditArmyFileSelCtrl::CloseDownloads() {
  // Marked as closed first, so that an event raised during the withdrawal is already ignored.
  listEntries = -1;
  downloads.Withdraw();
  // Clears the input only if the download list has it, so closing a list that was never opened
  // does not take it from another window.
  if (inputChild == &downloads) ClearInputChild();
}

// The number counts in the system texts, not in the edit-data texts that the outcomes use, so the
// two are not interchangeable.
void CEditArmyFileSelCtrl::ShowExchangeText(int32_t systemText) {
  (void)GetUiServices().openFrameNotice(GetSystemText(systemText), 0);
}

// Like the other file lists, the refusal is heard for a short message:
// those are not shown in the edit mode.
void CEditArmyFileSelCtrl::ShowExchangeMessage(int32_t) { PlayUiSe(kUiSeRefused); }

void CEditArmyFileSelCtrl::OpenExchangeList(int32_t entries) {
  ShowOneLineHelp(kArmyFilesDownloadListLine);
  // Set before the list is offered, since OnDownloadListEvent drops events while the count is
  // negative.
  listEntries = entries;
  listLine = 0;
  downloads.Offer(&state.exchange);
  SetInputChild(&downloads);
}

// Serves both directions, so the download list may not be open at all. The list is back in front
// before the outcome is applied, which lets a window opened by the outcome keep the input.
void CEditArmyFileSelCtrl::EndExchange(const EditExchangeEnd& end) {
  CloseDownloads();
  ShowExchangeWait(false);
  ListInFront();
  Apply(EndArmyFileExchange(&state, end, CurrentArmy()));
}
