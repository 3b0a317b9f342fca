#include "game/modes/edit/edit_design_file_sel_ctrl.h"

// Sections: set-up and frames, the events, the owner calls.

#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_design_viewer.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_data_base.h"
#include "game/ui/pad_event.h"
#include "game/ui/screen_message.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

namespace {

constexpr int32_t kDesignFilesMessage = 117;
constexpr int32_t kDesignFilesMessageResource = 26007;
constexpr float kDesignFilesListX = 97.0f;
constexpr float kDesignFilesListY = 136.0f;
constexpr float kDesignFilesCommandsX = 97.0f;
constexpr float kDesignFilesCommandsY = 136.0f;
// The viewer's framing while a design list is open: preset 0, both flag
// bytes set.
constexpr int32_t kDesignFilesCameraPreset = 0;
constexpr uint16_t kDesignFilesCameraFlags = 0x0101;
constexpr int32_t kDesignFilesAnswerDeclined = 3;

const char* DesignTextOf(const EditDesignText& text) {
  return text.system ? GetSystemText(text.id) : GetEditDataText(text.id);
}

}  // namespace

// ===================================================== set-up and frames

// The three lists' controllers are built and destroyed here only: inline,
// their list windows were compiled again in every unit that makes them.
CEditSoldierFileSelCtrl::CEditSoldierFileSelCtrl() = default;
CEditSoldierFileSelCtrl::~CEditSoldierFileSelCtrl() = default;
CEditHorseFileSelCtrl::CEditHorseFileSelCtrl() = default;
CEditHorseFileSelCtrl::~CEditHorseFileSelCtrl() = default;
CEditFlagFileSelCtrl::CEditFlagFileSelCtrl() = default;
CEditFlagFileSelCtrl::~CEditFlagFileSelCtrl() = default;

CEditDesignFileSelCtrl::~CEditDesignFileSelCtrl() { GetUiServices().dropFrameMessageCallbacks(this); }

void CEditDesignFileSelCtrl::SetUp() {
  (void)SetUpEditDesignFileSel(&sel, kind);
  shownSlot = -1;
  designerOpen = 0;
  CDominyWindowBase& list = ListWindow();
  if (!IsChild(&list)) AddChild(&list);
  if (!IsChild(&commands)) AddChild(&commands);
  BindListToRules();
  list.SetUp();
  commands.SetUp();
  PlaceDominyWindow(&list, kDesignFilesListX, kDesignFilesListY);
  PlaceDominyWindow(&commands, kDesignFilesCommandsX, kDesignFilesCommandsY);
  commands.hidden = 1;
  SetWindowCallback(&commands, this,
                    [](void* self) { static_cast<CEditDesignFileSelCtrl*>(self)->OnCommandChosen(); });
  list.eventTarget = this;
  list.eventHandler = [](void* self, int32_t event) {
    static_cast<CEditDesignFileSelCtrl*>(self)->OnListEvent(event);
  };
  SetInputChild(&list);
}

void CEditDesignFileSelCtrl::TearDown() {
  // A question still open must find nothing to act on once it closes.
  GetUiServices().dropFrameMessageCallbacks(this);
  sel.waiting = EDIT_DESIGN_WAIT_NONE;
  sel.waitSlot = -1;
  // A designer still open is closed as if it had ended, but its end is
  // not heard: the list it would give back is going.
  if (designerOpen != 0 && Designer() != nullptr) Designer()->Open(0, 0, 0);
  CloseDesigner();
  ReleasePreview();
  RemoveChild(&commands);
  RemoveChild(&ListWindow());
  ClearInputChild();
}

void CEditDesignFileSelCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    CloseDesignList();
    return;
  }
  OpenEditDesignFileSel(&sel, this);
}

void CEditDesignFileSelCtrl::OnUpdate() {
  if (designerOpen != 0) return;
  UpdateEditDesignFileSel(&sel, this, ListItem());
}

// ============================================================= the events

void CEditDesignFileSelCtrl::OnListEvent(int32_t event) {
  if (designerOpen != 0) return;
  OnEditDesignFileEvent(&sel, this, event, ListItem());
}

void CEditDesignFileSelCtrl::OnCommandChosen() {
  commands.Deactivate(kTransitionCloseAtOnce);
  commands.hidden = 1;
  OnEditDesignFileCommand(&sel, this, commands.result, ListItem());
}

void CEditDesignFileSelCtrl::OnDesignerEnded() {
  CloseDesigner();
  OnEditDesignerClosed(&sel, this, ListItem());
}

void CEditDesignFileSelCtrl::OnMessageClosed() {
  if (sel.waiting == EDIT_DESIGN_WAIT_EDIT_WARNING) {
    OnEditDesignFileMessageClosed(&sel, this);
    return;
  }
  OnEditDesignFileAnswer(&sel, this, GetUiServices().frameMessageAnswer());
}

void CEditDesignFileSelCtrl::CloseDesigner() {
  if (designerOpen == 0) return;
  CCtrlWindow* designer = Designer();
  designerOpen = 0;
  if (designer == nullptr) return;
  // Neither a question the designer left open nor its callback reaches
  // the list once the designer is gone.
  GetUiServices().dropFrameMessageCallbacks(designer);
  ClearWindowCallback(designer);
  designer->TearDown();
  RemoveChild(designer);
}

void CEditDesignFileSelCtrl::ReleasePreview() {
  ReleaseFileListPreview(&shownSlot, kind);
}

// ========================================================= the owner calls

void CEditDesignFileSelCtrl::PlayDesignSound(int32_t sound) { PlayUiSe(sound); }

void CEditDesignFileSelCtrl::ShowDesignNotice(const EditDesignText& text) {
  (void)GetUiServices().openFrameNotice(DesignTextOf(text), 0);
}

void CEditDesignFileSelCtrl::ShowDesignWarning(const EditDesignText& text) {
  const UiServices& ui = GetUiServices();
  if (!ui.openFrameNotice(DesignTextOf(text), 0)) {
    // No screen to show it on: nothing would ever close it.
    OnMessageClosed();
    return;
  }
  ui.setFrameMessageCallback(this, [](void* self) { static_cast<CEditDesignFileSelCtrl*>(self)->OnMessageClosed(); });
}

void CEditDesignFileSelCtrl::AskDesignQuestion(const EditDesignText& text) {
  const UiServices& ui = GetUiServices();
  if (!ui.openFrameQuestion(DesignTextOf(text), 0, 0)) {
    // A question nobody can answer changes nothing.
    OnEditDesignFileAnswer(&sel, this, kDesignFilesAnswerDeclined);
    return;
  }
  ui.setFrameMessageCallback(this, [](void* self) { static_cast<CEditDesignFileSelCtrl*>(self)->OnMessageClosed(); });
}

void CEditDesignFileSelCtrl::CloseDesignMessage() { (void)CloseCurFrameMessage(false); }

void CEditDesignFileSelCtrl::SetDesignGuide(int32_t guide) { SetScreenGuide(guide, 0, -1); }

void CEditDesignFileSelCtrl::SetDesignHelp(int32_t line) { GetUiServices().setCurrentMessageOwner(line, false); }

void CEditDesignFileSelCtrl::EnterDesignScreen() {
  ShowScreenMessage(kDesignFilesMessage, kDesignFilesMessageResource);
  // The display takes the framing too, with the gallery view's angles put
  // back, so a designer's last turn of the model does not carry over.
  SetViewerCamera(GetModelViewerContext(), kDesignFilesCameraPreset, kDesignFilesCameraFlags);
}

void CEditDesignFileSelCtrl::LeaveDesignScreen() {
  ResetScreenMessage();
  // The preview's pose-cache reference goes with the list.
  ReleasePreview();
  ClearViewerContent(GetModelViewerContext());
  GetModelViewerContext()->visible = 0;
}

void CEditDesignFileSelCtrl::OpenDesignList(int32_t slot) {
  CDominyWindowBase& list = ListWindow();
  RebuildDesignList();
  list.hidden = 0;
  list.Activate(kTransitionOpenAtOnce);
  UiListBase::SelectId(ListData(), slot);
  list.SetFocusWindow(true);
  SetInputChild(&list);
}

void CEditDesignFileSelCtrl::CloseDesignList() {
  CDominyWindowBase& list = ListWindow();
  list.SetFocusWindow(false);
  list.Deactivate(kTransitionCloseAtOnce);
  ClearInputChild();
}

void CEditDesignFileSelCtrl::SetDesignListActive(bool active) {
  CDominyWindowBase& list = ListWindow();
  if (!active) {
    list.SetFocusWindow(false);
    if (inputChild == &list) ClearInputChild();
    return;
  }
  list.Activate(kTransitionOpenAtOnce);
  list.SetFocusWindow(true);
  SetInputChild(&list);
}

void CEditDesignFileSelCtrl::OpenDesignCommands() {
  commands.SetUp();
  commands.hidden = 0;
  commands.Activate(kTransitionOpenAtOnce);
  SetInputChild(&commands);
}

void CEditDesignFileSelCtrl::ShowDesignPreview(int32_t slot) {
  switch (kind) {
    case EDIT_KIND_SOLDIER: ShowSoldierInFileList(&shownSlot, slot); return;
    case EDIT_KIND_HORSE: ShowHorseInFileList(&shownSlot, slot); return;
    case EDIT_KIND_FLAG: {
      // The stage's banner shows the design; an unused slot has none.
      shownSlot = slot;
      const bool used = IsEditFileUsed(kind, slot);
      if (used) RefreshEditFlagColour(slot);
      GetModelViewerContext()->visible = used ? 1 : 0;
      return;
    }
    default: return;
  }
}

void CEditDesignFileSelCtrl::HideDesignPreview() { GetModelViewerContext()->visible = 0; }

bool CEditDesignFileSelCtrl::IsDesignPreviewLoading() { return IsEditViewerBusy(); }

void CEditDesignFileSelCtrl::OpenDesigner(int32_t) {
  CCtrlWindow* designer = Designer();
  if (designer == nullptr) {
    PlayUiSe(kUiSeRefused);
    SetDesignListActive(true);
    return;
  }
  if (!IsChild(designer)) AddCtrlChild(designer);
  designerOpen = 1;
  designer->SetUp();
  SetWindowCallback(designer, this, [](void* self) { static_cast<CEditDesignFileSelCtrl*>(self)->OnDesignerEnded(); });
  CloseDesignList();
  // The focus is handed over first: a designer that cannot open ends at
  // once, and its end gives the focus back to the list.
  SetInputChild(designer);
  designer->Open(1, 0, 0);
}

int32_t CEditDesignFileSelCtrl::GetDesignTimeStep() { return GetStepTicks(); }

void CEditDesignFileSelCtrl::EndDesignFiles() {
  ClearInputChild();
  CallWindowCallback(this);
}
