/*
 * Passes control between the gallery's menu and its sub-screens. A decide on the menu closes it
 * and opens the chosen sub-screen as current; when that one ends, its callback either brings the
 * menu back or, with a request pending, finishes the whole window. A null current means that no
 * sub-screen is open. LinkChildren has to run before the window is opened, because it installs the
 * callbacks this exchange depends on.
 */
#include "game/modes/gallery/screens/gallery_main_win.h"

#include "game/app/achievements.h"
#include "game/app/frame.h"
#include "game/modes/gallery/screens/gallery_request.h"
#include "game/ui/dominy_window.h"
#include "game/ui/shared_ui_records.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kMenuDeactivateKind = 14;
// Indexed by menu item, with -1 for items that unlock nothing: item 1 gives 12, item 4 gives 10.
constexpr int32_t kAchievements[kGallerySubScreenCount] = {-1, 12, 13, -1, 10, 14, -1};
constexpr float kMenuX = 100.0f;
constexpr float kMenuY = 200.0f;

}  // namespace

int32_t GalleryItemAchievement(int32_t item) {
  return item >= 0 && item < kGallerySubScreenCount ? kAchievements[item] : -1;
}

// The -1 for other kinds is passed on to SubScreen, which turns it into null, and so the menu is
// opened.
int32_t GalleryItemForRequest(int32_t kind) {
  switch (kind) {
    case kGalleryRequestMovie: return kGalleryItemMovies;
    case kGalleryRequestEvent: return kGalleryItemEvents;
    case kGalleryRequestEnding: return kGalleryItemEndings;
    default: return -1;
  }
}

// The table holds plain pointers to this window's own members, so entries are never deleted
// through it.
CGalleryMainWin::CGalleryMainWin() {
  menu.x = kMenuX;
  menu.y = kMenuY;
  SetSubScreen(kGalleryItemCharacters, &charaWin);
  SetSubScreen(kGalleryItemWeapons, &weaponWin);
  SetSubScreen(kGalleryItemChronology, &chronology);
  SetSubScreen(kGalleryItemMovies, &movieWin);
  SetSubScreen(kGalleryItemWallpapers, &wallpaperWin);
  SetSubScreen(kGalleryItemEvents, &eventWin);
  SetSubScreen(kGalleryItemEndings, &endingWin);
}

// Input is dropped during a transition, so the menu cannot be decided or cancelled while the
// window is opening or closing.
bool CGalleryMainWin::Input() {
  if (IsInTransition()) return false;
  return menu.Input();
}

// Each sub-screen gets its end callback before its own children are linked. The menu is appended
// to the chain after all of them.
void CGalleryMainWin::LinkChildren() {
  current = nullptr;
  for (CGallerySubMenuWin* screen : subScreens) {
    if (screen == nullptr) continue;
    AppendToChain(this, screen);
    SetWindowCallback(screen, this, &OnGallerySubScreenEnd);
    screen->LinkChildren();
  }
  AppendToChain(this, &menu);
  menu.SetUp();
  menu.eventTarget = this;
  menu.eventHandler = &OnGalleryMenuDecide;
}

// Undoes LinkChildren step by step. Clearing the menu's target and handler keeps it from calling
// into a window that has been taken apart.
void CGalleryMainWin::TearDown() {
  for (CGallerySubMenuWin* screen : subScreens) {
    if (screen == nullptr) continue;
    screen->TearDown();
    RemoveFromChain(this, screen);
    ClearWindowCallback(screen);
  }
  RemoveFromChain(this, &menu);
  menu.eventTarget = nullptr;
  menu.eventHandler = nullptr;
  current = nullptr;
}

CGallerySubMenuWin* CGalleryMainWin::SubScreen(int32_t item) const {
  return item >= 0 && item < kGallerySubScreenCount ? subScreens[item] : nullptr;
}

void CGalleryMainWin::SetSubScreen(int32_t item, CGallerySubMenuWin* screen) {
  if (item >= 0 && item < kGallerySubScreenCount) subScreens[item] = screen;
}

void OpenGalleryMainWin(CGalleryMainWin* window) {
  if (window == nullptr) return;
  GalleryRequest* request = GetGalleryRequest();
  // A request kind without a sub-screen to reopen (not a movie, event or
  // ending, or its sub-screen missing) opens the menu instead of leaving
  // the screen without a focus.
  CGallerySubMenuWin* reopen = request != nullptr ? window->SubScreen(GalleryItemForRequest(request->kind)) : nullptr;
  // This path returns before the request is cleared and leaves the menu inactive. The frame's
  // focus step relies on current being set here.
  if (reopen != nullptr) {
    window->current = reopen;
    OpenGalleryChild(reopen);
    return;
  }
  // Only the reopened sub-screen clears its request when it is left; with
  // the menu open nobody would, and a pending byte left set would end every
  // later gallery screen for the mode again, so the player could never
  // leave the gallery.
  ClearGalleryRequest(request);
  if (window->state != kWindowOpening) OpenPartWindow(window, 2, false);
  SetScreenGuide(kGalleryMainGuideRow, 0, -1);
  SetCurFrameMessageOwner(kGalleryMainMessage, false);
  window->menu.Activate(kTransitionOpenAtOnce);
  window->menu.SetCursorLook(true);
}

void CloseGalleryMainWin(CGalleryMainWin* window) {
  if (window == nullptr) return;
  // A window already closed or idle is not closed a second time, but the menu, guide and message
  // are still put away.
  if (window->state != kWindowClosed && window->state != kWindowIdle) ClosePartWindow(window, 3, false);
  window->menu.Deactivate(kMenuDeactivateKind);
  window->menu.SetCursorLook(false);
  CloseScreenGuide(false);
  SetCurFrameMessageOwner(-1, false);
}

void OnGalleryMenuDecide(void* target, int32_t event) {
  auto* window = static_cast<CGalleryMainWin*>(target);
  if (window == nullptr) return;
  // Finish leads to the owner's end callback, where the frame decides whether to save.
  if (event == kEventCancel) {
    window->Finish();
    return;
  }
  if (event != kEventDecide) return;
  const int32_t item = window->menu.GetCurrentItem();
  if (item < 0) return;
  CGallerySubMenuWin* screen = window->SubScreen(item);
  // An item without a sub-screen only plays a sound; the menu stays active and no achievement is
  // unlocked.
  if (screen == nullptr) {
    PlayUiSe7();
    return;
  }
  // Unlocking happens on entry, whatever the player then does in the sub-screen: item 2 unlocks
  // 13, item 0 gives -1 and is skipped.
  if (const int32_t achievement = GalleryItemAchievement(item); achievement >= 0) UnlockAchievementFlag(achievement);
  window->menu.Deactivate(kMenuDeactivateKind);
  window->menu.SetCursorLook(false);
  if (window->state != kWindowClosing) ClosePartWindow(window, 3, false);
  window->current = screen;
  OpenGalleryChild(screen);
}

void OnGallerySubScreenEnd(void* target) {
  auto* window = static_cast<CGalleryMainWin*>(target);
  if (window == nullptr) return;
  if (window->current != nullptr) CloseGalleryChild(window->current);
  window->current = nullptr;
  // This test has to come before OpenGalleryMainWin, which would reopen the sub-screen for a
  // movie, event or ending request and clear a request of another kind, so the mode would not get
  // to play it.
  if (IsGalleryRequestPending()) {
    window->Finish();
    return;
  }
  OpenGalleryMainWin(window);
  window->SetFocusWindow(true);
}
