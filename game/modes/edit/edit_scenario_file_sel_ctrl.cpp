/*
 * Steps the scenario file list from its command window to the initial settings, tag entry for an
 * upload or download, and the scenario editor. Commands and updates yield a next step, and Follow
 * turns it into a change of window, moving the input with it. The windows are children from SetUp
 * to TearDown, while the editor is added when it opens and removed when it closes. A transfer runs
 * in sel.exchange across updates: the tag window starts it, the download list picks an entry, and
 * EndExchange decides where the player lands.
 */
#include "game/modes/edit/edit_scenario_file_sel_ctrl.h"

#include <algorithm>

// Sections: the command window, the controller.

#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_bushou_name.h"
#include "game/modes/edit/edit_scenario_map_ctrl.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/screen_message.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

// ======================================================== the command window

namespace {

constexpr int32_t kLastCommand = EDIT_SCENARIO_COMMAND_COUNT - 1;
constexpr float kCommandRowStep = 52.0f;

}  // namespace

CEditSnrFileCommandSelectWin::CEditSnrFileCommandSelectWin() {
  frame.SetHidden(true);
  for (auto& pair : cells) {
    pair[0].SetHidden(true);
    pair[1].SetHidden(true);
  }
  for (CPrimFont& label : labels) label.SetHidden(true);
}

// Until a row is decided command stays -1, the same value a cancel reports.
void CEditSnrFileCommandSelectWin::SetUp() {
  cursor = 0;
  command = -1;
  blink = 0;
}

// The frame is 44 higher than its rows, 22 above and 22 below. Row 2 starts at y + 22 + 104 = y +
// 126 and its label sits at y + 140. The blink phase advances once per draw, so its speed follows
// the drawing.
void CEditSnrFileCommandSelectWin::DrawContents() {
  blink = StepPhase(blink, kFileWindowBlinkTicks);
  SetupSheetSprite141(&frame, Point2D{x, y},
                      Point2D{256.0f, 44.0f + kCommandRowStep * static_cast<float>(EDIT_SCENARIO_COMMAND_COUNT)});
  for (int32_t i = 0; i < EDIT_SCENARIO_COMMAND_COUNT; ++i) {
    const bool chosen = i == cursor;
    const float row = y + 22.0f + kCommandRowStep * static_cast<float>(i);
    SetupCursorFramePair(cells[i], chosen ? blink : 0, Point2D{x + 22.0f, row}, Point2D{212.0f, 52.0f});
    cells[i][1].SetHidden(!chosen);
    LayOutFileWindowLabel(&labels[i], x + 128.0f, row + 14.0f, chosen ? kFileWindowChosenColour : kFileWindowOtherColour,
                          GetSystemText(GetScenarioCommandLabelText(i)));
  }
  // One entry covers everything from frame to past the last label, which holds only while frame,
  // cells and labels lie in one contiguous run of members. A full draw list skips the window for
  // this draw.
  if (!Is2DDrawListFull()) PushDrawEntry(&frame, &labels[EDIT_SCENARIO_COMMAND_COUNT - 1] + 1, kDrawLayerAll);
}

bool CEditSnrFileCommandSelectWin::OnDecide() {
  if (cursor < 0 || cursor > kLastCommand) return false;
  // Stored before the callback, because the controller reads command from inside it.
  command = cursor;
  CallWindowCallback(this);
  return true;
}

// Uses the same callback as a decision; the -1 tells the listener that nothing was chosen.
bool CEditSnrFileCommandSelectWin::OnCancel() {
  command = -1;
  CallWindowCallback(this);
  return true;
}

bool CEditSnrFileCommandSelectWin::OnUp(bool fresh) { return StepFileWindowCursor(&cursor, kLastCommand, -1, fresh); }
bool CEditSnrFileCommandSelectWin::OnDown(bool fresh) { return StepFileWindowCursor(&cursor, kLastCommand, 1, fresh); }

// ============================================================ the controller

namespace {

constexpr float kCommandsX = 97.0f;
constexpr float kCommandsY = 136.0f;
constexpr float kTagsX = 97.0f;
constexpr float kTagsY = 136.0f;
constexpr int32_t kHelpDownloadList = 3378;

// Drops the pending-work flags but leaves sel.exchange alone; a running transfer is ended by
// AbandonExchange.
void ClearPending(EditScenarioFileSel* sel) {
  sel->busy = 0;
  sel->editLoad = 0;
  sel->uploadLoad = 0;
}

}  // namespace

void CEditScenarioFileSelCtrl::SetUp() {
  ClearPending(&sel);
  listEntries = -1;
  listLine = 0;
  waitShown = 0;
  if (!IsChild(&commands)) AddChild(&commands);
  if (!IsChild(&tags)) AddChild(&tags);
  if (!IsChild(&settingsWin)) AddChild(&settingsWin);
  if (!IsChild(&downloads)) AddChild(&downloads);
  commands.SetUp();
  tags.SetUp();
  PlaceDominyWindow(&commands, kCommandsX, kCommandsY);
  PlaceDominyWindow(&tags, kTagsX, kTagsY);
  settingsWin.hidden = 1;
  SetWindowCallback(&settingsWin, this,
                    [](void* self) { static_cast<CEditScenarioFileSelCtrl*>(self)->OnInitialSettingsEvent(); });
  tags.hidden = 1;
  SetWindowCallback(&commands, this,
                    [](void* self) { static_cast<CEditScenarioFileSelCtrl*>(self)->OnScenarioFileCommand(); });
  SetWindowCallback(&tags, this,
                    [](void* self) { static_cast<CEditScenarioFileSelCtrl*>(self)->OnScenarioTagsEnded(); });
  PlaceDominyWindow(&downloads, kTagsX, kTagsY);
  downloads.hidden = 1;
  downloads.Listen(this, [](void* self, int32_t event, int32_t line) {
    static_cast<CEditScenarioFileSelCtrl*>(self)->OnScenarioDownloadListEvent(event, line);
  });
  SetInputChild(&commands);
}

CEditScenarioFileSelCtrl::CEditScenarioFileSelCtrl() {
  // Filled once here and not in SetUp, so the tags last entered for each direction survive closing
  // and reopening the list.
  FillExchangeTagInitial(EDIT_EXCHANGE_SCENARIO, uploadTagWords);
  FillExchangeTagInitial(EDIT_EXCHANGE_SCENARIO, downloadTagWords);
}

CEditScenarioFileSelCtrl::~CEditScenarioFileSelCtrl() { AbandonExchange(&sel.exchange); }

void CEditScenarioFileSelCtrl::TearDown() {
  // A transfer still on its way must not land in the machine's buffer once
  // the list is gone.
  AbandonExchange(&sel.exchange);
  listEntries = -1;
  waitShown = 0;
  CloseScenarioEditor();
  RemoveChild(&commands);
  RemoveChild(&tags);
  RemoveChild(&settingsWin);
  CloseDownloads();
  RemoveChild(&downloads);
  ClearInputChild();
  ClearPending(&sel);
}

// Zero closes the commands and takes the input away; any other value starts over with no work
// pending. The other two arguments are ignored.
void CEditScenarioFileSelCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    commands.Deactivate(kTransitionCloseAtOnce);
    ClearInputChild();
    return;
  }
  ClearPending(&sel);
  CommandsInFront();
  SetScreenGuide(kScenarioFileGuide, 0, -1);
  SetScenarioHelp(kHelpScenarioFiles);
}

void CEditScenarioFileSelCtrl::OnUpdate() { Follow(UpdateScenarioFileSel(&sel, this)); }

void CEditScenarioFileSelCtrl::CommandsInFront() {
  commands.Activate(kTransitionOpenAtOnce);
  SetInputChild(&commands);
}

void CEditScenarioFileSelCtrl::OnScenarioFileCommand() { Follow(::OnScenarioFileCommand(&sel, commands.command)); }

void CEditScenarioFileSelCtrl::OnInitialSettingsEvent() {
  // decided is 0 when the settings were left without confirming: back to the commands with nothing
  // applied.
  if (settingsWin.decided == 0) {
    settingsWin.Deactivate(kTransitionCloseAtOnce);
    settingsWin.hidden = 1;
    CommandsInFront();
    return;
  }
  int32_t minimum = 0;
  const int32_t refusal = ValidateInitialSettings(*settingsWin.Settings(), &minimum);
  // A refusal leaves the window open with the input still on it, so the player can correct the
  // values; they are applied only after passing.
  if (refusal != 0) {
    char text[kEditNameTextBytes] = {};
    FormatScenarioCountText(refusal, minimum, text, sizeof text);
    (void)GetUiServices().openFrameNotice(text, 0);
    return;
  }
  ApplyInitialSettings(settingsWin.Settings());
  settingsWin.Deactivate(kTransitionCloseAtOnce);
  settingsWin.hidden = 1;
  OpenScenarioEditor();
}

void CEditScenarioFileSelCtrl::Follow(EDIT_SCENARIO_NEXT_ID next) {
  switch (next) {
    case EDIT_SCENARIO_NEXT_NONE: return;
    case EDIT_SCENARIO_NEXT_INITIAL_SETTINGS:
      commands.Deactivate(kTransitionCloseAtOnce);
      settingsWin.hidden = 0;
      settingsWin.Activate(kTransitionOpenAtOnce);
      SetInputChild(&settingsWin);
      return;
    case EDIT_SCENARIO_NEXT_LEAVE:
      commands.Deactivate(kTransitionCloseAtOnce);
      ClearInputChild();
      CallWindowCallback(this);
      return;
    case EDIT_SCENARIO_NEXT_COMMANDS: CommandsInFront(); return;
    // No child has the input while waiting, until a later step hands it to a window.
    case EDIT_SCENARIO_NEXT_WAIT: ClearInputChild(); return;
    case EDIT_SCENARIO_NEXT_EDITOR: OpenScenarioEditor(); return;
    case EDIT_SCENARIO_NEXT_UPLOAD_TAGS: OpenTags(true); return;
    case EDIT_SCENARIO_NEXT_DOWNLOAD_TAGS: OpenTags(false); return;
  }
}

void CEditScenarioFileSelCtrl::OpenScenarioEditor() {
  commands.Deactivate(kTransitionCloseAtOnce);
  // The editor is a child only while it is open: its update follows the
  // realm's lands and polls its save.
  if (!IsChild(&editor)) AddCtrlChild(&editor);
  editorOpen = 1;
  editor.SetUp();
  SetWindowCallback(&editor, this,
                    [](void* self) { static_cast<CEditScenarioFileSelCtrl*>(self)->OnScenarioEditorEnded(); });
  SetInputChild(&editor);
  ShowScreenMessage(kScenarioMenuMessage, kScenarioMenuMessageResource);
  SetScenarioHelp(kHelpScenarioMenu);
}

void CEditScenarioFileSelCtrl::CloseScenarioEditor() {
  if (editorOpen == 0) return;
  // The three inner windows are closed while the editor is still set up; its TearDown and removal
  // follow.
  for (CDominyWindowBase* window : {static_cast<CDominyWindowBase*>(&editor.menu),
                                    static_cast<CDominyWindowBase*>(&editor.explanation),
                                    static_cast<CDominyWindowBase*>(&editor.rulers)}) {
    window->Deactivate(kTransitionCloseAtOnce);
  }
  editor.TearDown();
  RemoveChild(&editor);
  editorOpen = 0;
}

void CEditScenarioFileSelCtrl::OnScenarioEditorEnded() {
  ResetScreenMessage();
  CloseScenarioEditor();
  ClearInputChild();
  // Comes last, after the editor is gone, since the owner may react at once. Ending the editor
  // leaves the file list too, rather than returning to the commands.
  CallWindowCallback(this);
}

void CEditScenarioFileSelCtrl::OpenTags(bool upload) {
  const int32_t* kept = upload ? uploadTagWords : downloadTagWords;
  // The window works on this copy through its tags pointer; OnScenarioTagsEnded writes it back to
  // the set for the same direction.
  std::copy(kept, kept + kExchangeTagRowsMax, tagWords);
  tags.SetUp();
  tags.tags = tagWords;
  tags.upload = upload ? 1 : 0;
  tags.hidden = 0;
  commands.Deactivate(kTransitionCloseAtOnce);
  tags.Activate(kTransitionOpenAtOnce);
  SetInputChild(&tags);
}

void CEditScenarioFileSelCtrl::CloseTags() {
  tags.Deactivate(kTransitionCloseAtOnce);
  tags.hidden = 1;
  ClearInputChild();
}

void CEditScenarioFileSelCtrl::OnScenarioTagsEnded() {
  const bool upload = tags.upload != 0;
  std::copy(tagWords, tagWords + kExchangeTagRowsMax, upload ? uploadTagWords : downloadTagWords);
  const int32_t rows = GetExchangeTagRows(EDIT_EXCHANGE_SCENARIO);
  // Reads tags.active before CloseTags deactivates the window. With active 0 neither start is
  // tried, though the entered words have already been kept.
  const bool started = tags.active != 0 && (upload ? StartExchangeUpload(&sel.exchange, tagWords, rows)
                                                   : StartExchangeDownload(&sel.exchange, tagWords, rows));
  CloseTags();
  if (!started && sel.exchange.uploadRunning == 0 && sel.exchange.downloadRunning == 0) CommandsInFront();
}

void CEditScenarioFileSelCtrl::OnScenarioDownloadListEvent(int32_t event, int32_t line) {
  // A cancel reaches the machine only while the list is offered.
  if (event == 2 && listEntries < 0) return;
  switch (OnExchangeListEvent(&sel.exchange, event, line)) {
    // Taking an entry shows the wait and then closes the list as a cancel does; a move only
    // records the line.
    case EXCHANGE_LIST_TAKEN: ShowExchangeWait(true); [[fallthrough]];
    case EXCHANGE_LIST_CANCELLED: CloseDownloads(); return;
    case EXCHANGE_LIST_MOVED: listLine = line; return;
    default: return;
  }
}

void CEditScenarioFileSelCtrl::CloseDownloads() {
  // Marks the list as not offered first, so a cancel event during the withdrawal or after it is
  // ignored.
  listEntries = -1;
  downloads.Withdraw();
  // Also reached from EndExchange, when another window may hold the input and must keep it.
  if (inputChild == &downloads) ClearInputChild();
}

void CEditScenarioFileSelCtrl::ShowExchangeText(int32_t systemText) { ShowScenarioNotice(systemText); }

// The short messages are not within the edit mode's reach: the refusal
// is heard instead.
void CEditScenarioFileSelCtrl::ShowExchangeMessage(int32_t) { PlayUiSe(kUiSeRefused); }

void CEditScenarioFileSelCtrl::OpenExchangeList(int32_t entries) {
  // Zero entries still counts as offered, since the cancel test looks for a negative value.
  listEntries = entries;
  listLine = 0;
  SetScenarioHelp(kHelpDownloadList);
  downloads.Offer(&sel.exchange);
  SetInputChild(&downloads);
}

int32_t CEditScenarioFileSelCtrl::GetExchangeTimeStep() { return GetStepTicks(); }

void CEditScenarioFileSelCtrl::EndExchange(const EditExchangeEnd& end) {
  CloseDownloads();
  waitShown = 0;
  // A fetched scenario lives only in the work tables: the editor opens on
  // it, or leaving the list would lose it unsaved.
  if (!end.upload && end.stored) {
    OpenScenarioEditor();
    return;
  }
  // An upload, or a download that stored nothing, ends back at the commands.
  CommandsInFront();
  // The list's help would otherwise stay up over the commands.
  SetScenarioHelp(kHelpScenarioFiles);
}
