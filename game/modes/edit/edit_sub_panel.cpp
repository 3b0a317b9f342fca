/*
 * Opens and closes an edit window's child panel, choosing the transition and cursor look from the
 * mode byte. Both calls store the look in the host before using its kind.
 */
#include "game/modes/edit/edit_sub_panel.h"

#include "game/ui/dominy_window.h"

EditSubPanelLook GetEditSubPanelLook(uint8_t mode, bool active) {
  EditSubPanelLook look;
  if (active) {
    look.kind = mode != 0 ? kTransitionOpenAtOnce : kTransitionFadeIn;
    look.colour = mode != 0 ? 0x0C0C : 0x0C00;
    look.shown = 1;
  } else {
    look.kind = mode != 0 ? kTransitionCloseAtOnce : kTransitionFadeOut;
    look.colour = mode != 0 ? 0x0008 : 0x0800;
    // A closed panel's look stays shown in mode 0, where the panel fades; any other mode hides it.
    look.shown = mode != 0 ? 0 : 1;
  }
  return look;
}

void DeactivateEditSubPanel(EditSubPanel* host) {
  if (host == nullptr || host->panel == nullptr) return;
  host->look = GetEditSubPanelLook(host->mode, false);
  host->panel->Deactivate(host->look.kind);
  host->closed = 1;
}

void ActivateEditSubPanel(EditSubPanel* host) {
  if (host == nullptr || host->panel == nullptr) return;
  host->words[0] = 0;
  host->words[1] = 0;
  host->look = GetEditSubPanelLook(host->mode, true);
  host->panel->Activate(host->look.kind);
  host->panel->SetFocusWindow(true);
  host->closed = 0;
}
