/*
 * Shows a stratagem's detail panel with a banner above it and registers the window with the
 * realm's services. Show stores the stratagem and style before it activates the window, and every
 * draw lays the panel and banner out again from x and y, so a later Place moves both.
 */
#include "game/realm/battle/screens/dominy_stratagem_get_window.h"

#include "engine/core/memory/program_heap.h"
#include "game/realm/battle/screens/level_up_bushou_ctrl.h"
#include "game/realm/realm_services.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"

CDominyStratagemGetWindow::CDominyStratagemGetWindow() { banner.SetHidden(true); }

void CDominyStratagemGetWindow::OnActivate() { PlayUiSe(kStratagemGetSound); }

void CDominyStratagemGetWindow::DrawContents() {
  DrawStratagemDetail(&detail, getStratagem, Point2D{x, y}, infoStyle);
  PlaceBanner(&banner, kStratagemGetBannerEntry, Point2D{x + kStratagemGetBannerDx, y + kStratagemGetBannerDy});
  if (!Is2DDrawListFull()) PushDrawEntry(&banner, &banner + 1, kDrawLayerAll);
}

void CDominyStratagemGetWindow::Place(float px, float py) {
  x = px;
  y = py;
}

void CDominyStratagemGetWindow::SetListener(void* target, DominyEventHandler handler) {
  eventTarget = target;
  eventHandler = handler;
}

void CDominyStratagemGetWindow::Show(int32_t stratagem) {
  SetStratagem(stratagem);
  SetStyle9();
  Activate(kTransitionFadeIn);
}

void CDominyStratagemGetWindow::Close() { Deactivate(kTransitionFadeOut); }

namespace {

RealmServices g_realm;

IStratagemGetWindow* CreateStratagemGetWindow() { return NewOnProgramHeap<CDominyStratagemGetWindow>(); }
void DestroyStratagemGetWindow(IStratagemGetWindow* window) {
  // IStratagemGetWindow is the second base, so its address can differ from the object's; the
  // downcast restores the one that was allocated. It is valid only for windows from
  // CreateStratagemGetWindow.
  DeleteOnProgramHeap(static_cast<CDominyStratagemGetWindow*>(window));
}

}  // namespace

void InstallStratagemGetWindow() {
  // Copies the services as they stand at this call, so only the two window functions differ
  // afterwards.
  g_realm = GetRealmServices();
  g_realm.createStratagemGetWindow = &CreateStratagemGetWindow;
  g_realm.destroyStratagemGetWindow = &DestroyStratagemGetWindow;
  InstallRealmServices(&g_realm);
}
