/*
 * Lets the player pick the edit officer slot that a realm officer is stored in. List events pass
 * through ApplyStoreListEvent, which updates the shared selection state and answers what to do:
 * report the decided slot, follow the cursor, or claim the message owner. The sheet follows the
 * cursor at once, while the model preview waits for OnUpdate. SetUp has to come before
 * BeginStoreEditOfficer, since it adds the children and connects the list's events.
 */
#include "game/realm/screens/dominy_store_edit_bushou_ctrl.h"

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/modes/edit/edit_officer_files.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/dominy_window.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

namespace {

void OnStoreListPadEvent(void* target, int32_t event) {
  if (target != nullptr) static_cast<CDominyStoreEditBushouCtrl*>(target)->OnStoreListEvent(event);
}

void SetStoreMessageOwner() { GetUiServices().setCurrentMessageOwner(kFileOwnerStore, false); }

}  // namespace

CDominyStoreEditBushouCtrl::CDominyStoreEditBushouCtrl() = default;
CDominyStoreEditBushouCtrl::~CDominyStoreEditBushouCtrl() = default;

void CDominyStoreEditBushouCtrl::SetUp() {
  ResetEditBushouFileSel(&sel);
  storeSlot = -1;
  // The child checks let SetUp run again without adding a window twice.
  if (!IsChild(&list)) AddChild(&list);
  if (!IsChild(&panel)) AddChild(&panel);
  if (!IsChild(&help)) AddChild(&help);
  list.SetUp();
  panel.SetUp();
  help.SetUp();
  PlaceDominyWindow(&list, kStoreListX, kStoreListY);
  PlaceDominyWindow(&panel, kStorePanelX, kStorePanelY);
  PlaceDominyWindow(&help, kStoreHelpX, kStoreHelpY);
  list.eventTarget = this;
  list.eventHandler = &OnStoreListPadEvent;
  SetInputChild(&list);
}

void CDominyStoreEditBushouCtrl::TearDown() {
  // A preview still resting must not load once the list is gone.
  sel.open = 0;
  sel.previewPending = 0;
  sel.viewerSlot = -1;
  RemoveChild(&list);
  RemoveChild(&panel);
  RemoveChild(&help);
  ClearInputChild();
}

// An index outside 0 to kEditBushouFileItems - 1 becomes -1, so callers need only test for n >= 0.
int32_t CDominyStoreEditBushouCtrl::CurrentSlot() const {
  const int32_t n = list.GetCurrentItem();
  return n >= 0 && n < kEditBushouFileItems ? n : -1;
}

void CDominyStoreEditBushouCtrl::ShowStoreSlot(bool refresh) {
  const int32_t n = CurrentSlot();
  PointEditBushouInfoAtSlot(&panel, n);
  // With no slot, the edit table keeps its current officer, while the sheet is still told about
  // the -1.
  if (n >= 0) SetEditCurrent(EDIT_CURRENT_OFFICER, n);
  if (refresh) ShowEditOfficerPreview(&sel.viewerSlot, n, false);
}

void CDominyStoreEditBushouCtrl::BeginStoreEditOfficer(int32_t value) {
  list.Activate(kTransitionFadeIn);
  SetInputChild(&list);
  panel.Activate(kTransitionFadeIn);
  sel.open = 1;
  // The first preview is requested here directly; later cursor moves leave it to OnUpdate.
  ShowStoreSlot(true);
  SetStoreMessageOwner();
  BeginStoreEditOfficerWords(&sel, value);
  help.textId = kHelpCopyTarget;
  help.Activate(kTransitionFadeIn);
}

void CDominyStoreEditBushouCtrl::OnStoreListEvent(int32_t event) {
  switch (ApplyStoreListEvent(&sel, event)) {
    case EDIT_STORE_LIST_STORE:
      // The slot is stored before the callback because the owner reads it from here. Without a
      // valid slot the owner is not called.
      storeSlot = CurrentSlot();
      if (storeSlot >= 0) CallWindowCallback(this);
      return;
    case EDIT_STORE_LIST_PREVIEW:
      ShowStoreSlot(false);
      SetStoreMessageOwner();
      return;
    case EDIT_STORE_LIST_OWNER:
      SetStoreMessageOwner();
      return;
    case EDIT_STORE_LIST_NOTHING:
      return;
  }
}

void CDominyStoreEditBushouCtrl::OnUpdate() {
  const bool loading = IsViewerContentLoading(GetModelViewerContext());
  if (StepFilePreview(&sel, GetStepTicks(), loading) != EDIT_FILE_PREVIEW_SHOW) return;
  // The slot is read when the preview falls due, so the model shown matches the cursor's present
  // place, not the one that started the wait.
  const int32_t n = CurrentSlot();
  if (n >= 0) SetEditCurrent(EDIT_CURRENT_OFFICER, n);
  ShowEditOfficerPreview(&sel.viewerSlot, n, false);
}
