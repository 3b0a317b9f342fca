#include "game/modes/edit/edit_army_select_windows.h"

// Sections: the lines, the controllers.

#include "game/app/frame.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/dominy_window.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

// ================================================================ the lines

void CUiLineEditArmyDesignFileSel::Draw() {
  if (GetEditDesignFileLabel(kind, item, text, sizeof text) <= 0) {
    font.SetHidden(true);
    return;
  }
  LayOutFileWindowLabel(&font, x + 48.0f, y + 14.0f, cursor ? kFileWindowChosenColour : kFileWindowOtherColour, text);
  if (!Is2DDrawListFull()) PushDrawEntry(&font, &font + 1, 0);
}

// ========================================================== the controllers

namespace {

constexpr float kDesignListX = 97.0f;
constexpr float kDesignListY = 136.0f;

constexpr ArmyDesignSelectorLook kSelectorLooks[] = {
    {EDIT_KIND_SOLDIER, 156, false},
    {EDIT_KIND_HORSE, 155, true},
    {EDIT_KIND_FLAG, 154, false},
};

void SetSelectorHelp(int32_t id) { GetUiServices().setCurrentMessageOwner(id, false); }

}  // namespace

const ArmyDesignSelectorLook* GetArmyDesignSelectorLook(int32_t kind) {
  for (const ArmyDesignSelectorLook& look : kSelectorLooks) {
    if (look.kind == kind) return &look;
  }
  return nullptr;
}

void CEditArmyDesignSelCtrl::SetUp() {
  heldDesign = -1;
  shownDesign = -1;
  previewPending = false;
  previewCounter = 0;
  CDominyWindowBase& list = ListWindow();
  if (!IsChild(&list)) AddChild(&list);
  list.SetUp();
  PlaceDominyWindow(&list, kDesignListX, kDesignListY);
  list.eventTarget = this;
  list.eventHandler = [](void* target, int32_t event) {
    static_cast<CEditArmyDesignSelCtrl*>(target)->OnListEvent(event);
  };
}

void CEditArmyDesignSelCtrl::TearDown() { RemoveChild(&ListWindow()); }

void CEditArmyDesignSelCtrl::ShowDesign(int32_t design) {
  shownDesign = design;
  previewPending = false;
  previewCounter = 0;
  const bool used = IsEditFileUsed(kind, design);
  GetModelViewerContext()->visible = used ? 1 : 0;
}

void CEditArmyDesignSelCtrl::Open(int32_t open, int32_t, int32_t) {
  CDominyWindowBase& list = ListWindow();
  if (open == 0) {
    list.SetFocusWindow(false);
    list.Deactivate(kTransitionCloseAtOnce);
    ClearInputChild();
    GetModelViewerContext()->visible = 0;
    previewPending = false;
    previewCounter = 0;
    return;
  }
  const ArmyDesignSelectorLook* look = GetArmyDesignSelectorLook(kind);
  const int32_t start = GetArmyDesignSelectorStart(kind);
  if (look == nullptr || start < 0) return;
  RebuildDesignList();
  list.Activate(kTransitionOpenAtOnce);
  UiListBase::SelectId(ListData(), start);
  list.SetFocusWindow(true);
  SetInputChild(&list);
  SetScreenGuide(look->screenGuide, 0, -1);
  const int32_t design = ListItem();
  // A line's help is the rules' answer to a cursor move onto it.
  const EditArmyOutcome help = OnArmyDesignSelectEvent(kind, kArmyEventDown, design);
  if (help.helpMessage >= 0) SetSelectorHelp(help.helpMessage);
  ShowDesign(design);
}

void CEditArmyDesignSelCtrl::OnListEvent(int32_t event) {
  const int32_t design = ListItem();
  const EditArmyOutcome out = OnArmyDesignSelectEvent(kind, event, design);
  if (out.helpMessage >= 0) SetSelectorHelp(out.helpMessage);
  if (out.action == ARMY_EDIT_ACTION_BACK) {
    CallWindowCallback(this);
    return;
  }
  if (event < kArmyEventUp || event > kArmyEventRight) return;
  const ArmyDesignSelectorLook* look = GetArmyDesignSelectorLook(kind);
  if (look != nullptr && look->previewAtOnce) {
    ShowDesign(design);
    return;
  }
  // Each move restarts the rest; the old design is not shown meanwhile.
  shownDesign = design;
  previewPending = true;
  previewCounter = 0;
  GetModelViewerContext()->visible = 0;
}

void CEditArmyDesignSelCtrl::OnUpdate() {
  if (!previewPending) return;
  if (previewCounter < kArmyDesignPreviewRest) {
    previewCounter += GetStepTicks();
    if (previewCounter < kArmyDesignPreviewRest) return;
    previewCounter = kArmyDesignPreviewRest;
  }
  if (IsViewerContentLoading(GetModelViewerContext())) return;
  ShowDesign(ListItem());
}
