/*
 * Runs the player's information screen: a menu with two side panels, from which a page or the
 * costume list is opened. The menu reports a code to OnMenuEvent, which puts the menu and panels
 * away and gives the input to the chosen window; that window's callback leads back through
 * ReturnToMenu. SetUp must run before Open, as it obtains the set of pages and wires the
 * callbacks. Without a set the panels and pages are skipped, while the menu and the costume list
 * still work.
 */
#include "game/realm/screens/player_info_ctrl_window.h"

#include <initializer_list>

#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_services.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/dominy_window.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodeButton20 = 3;

void SetHelpOwner(int32_t owner) { GetUiServices().setCurrentMessageOwner(owner, false); }

void Place(CDominyWindowBase* window, float x, float y, float width, float height) {
  // The panels are null without a page set, so SetUp can pass them on unchecked.
  if (window == nullptr) return;
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
}

// The window callback is a plain function with an untyped pointer, so it must be registered with
// this control as its target for the cast to hold.
void OnPageReturnThunk(void* control) {
  if (control != nullptr) static_cast<CDominyPlayerInfoCtrlWindow*>(control)->OnPageReturn();
}
void OnCostumeReturnThunk(void* control) {
  if (control != nullptr) static_cast<CDominyPlayerInfoCtrlWindow*>(control)->OnCostumeReturn();
}

}  // namespace

// With no player the index fails the range test and the answer is false.
bool PlayerInfoHasCostume() {
  const int32_t officer = GetPlayerOfficerIndex();
  return officer >= 0 && officer < kCostumeStoredOfficers;
}

CDominyPlayerInfoCtrlWindow::~CDominyPlayerInfoCtrlWindow() {
  // The set outlives TearDown and is released only here, through the function stored when it was
  // created.
  if (pages != nullptr && releasePages != nullptr) releasePages(pages);
}

CDominyWindowBase* CDominyPlayerInfoCtrlWindow::Detail() const {
  return pages != nullptr ? pages->Detail() : nullptr;
}

CDominyWindowBase* CDominyPlayerInfoCtrlWindow::Summary() const {
  return pages != nullptr ? pages->EquipSummary() : nullptr;
}

void CDominyPlayerInfoCtrlWindow::BindDetailToPlayer() {
  if (pages == nullptr) return;
  // Without a player the panel keeps the officer it showed.
  const int32_t officer = GetPlayerOfficerIndex();
  // -1 stands for any index that is not an officer's.
  pages->BindDetail(IsOfficer(officer) ? officer : -1);
}

void CDominyPlayerInfoCtrlWindow::OpenPanels() {
  if (CDominyWindowBase* detail = Detail()) detail->Activate(kPlayerInfoPanelOpenKind);
  if (CDominyWindowBase* summary = Summary()) summary->Activate(kPlayerInfoPanelOpenKind);
}

// The counterpart of OpenPanels; the panels are put away whenever the menu gives way to a page or
// the costume list.
void CDominyPlayerInfoCtrlWindow::ClosePanels() {
  if (CDominyWindowBase* detail = Detail()) detail->Deactivate(kPlayerInfoPanelCloseKind);
  if (CDominyWindowBase* summary = Summary()) summary->Deactivate(kPlayerInfoPanelCloseKind);
}

void CDominyPlayerInfoCtrlWindow::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    menu.Activate(kTransitionFadeIn);
    menu.SetFocusWindow(true);
    SetInputChild(&menu);
    BindDetailToPlayer();
    OpenPanels();
    // A player with a costume choice gets the help text for it and returns early; the plain help
    // below serves other players and the closing.
    if (PlayerInfoHasCostume()) {
      SetHelpOwner(kPlayerInfoHelpCostume);
      return;
    }
  } else {
    menu.Deactivate(kTransitionFadeOut);
    ClosePanels();
  }
  SetHelpOwner(kPlayerInfoHelp);
}

// May run again after TearDown: the page set is kept and reused, and the IsChild tests keep a
// window from being added twice.
void CDominyPlayerInfoCtrlWindow::SetUp() {
  if (pages == nullptr) {
    // The release is taken with the set: the services in place when the
    // control goes may be others (the shell's are removed at shutdown).
    const RealmServices& realm = GetRealmServices();
    pages = realm.createPlayerInfoPages();
    releasePages = realm.destroyPlayerInfoPages;
  }
  CDominyWindowBase* detail = Detail();
  CDominyWindowBase* summary = Summary();
  for (CWindow* window : {static_cast<CWindow*>(&menu), static_cast<CWindow*>(detail), static_cast<CWindow*>(summary)}) {
    if (window != nullptr && !IsChild(window)) AddChild(window);
  }
  for (int32_t page = 0; pages != nullptr && page < PLAYER_INFO_PAGE_COUNT; ++page) {
    CUIWindow* window = pages->Page(page);
    if (window != nullptr && !IsChild(window)) AddOtherChild(window);
  }
  menu.SetUp();
  SetInputChild(&menu);
  // Menu events carry a code, so they use this handler; pages and the costume list report through
  // a callback without one.
  menu.eventTarget = this;
  menu.eventHandler = [](void* control, int32_t code) {
    if (control != nullptr) static_cast<CDominyPlayerInfoCtrlWindow*>(control)->OnMenuEvent(code);
  };
  Place(summary, kPlayerInfoSummaryX, kPlayerInfoSummaryY, kPlayerInfoSummaryWidth, kPlayerInfoPanelHeight);
  Place(detail, kPlayerInfoDetailX, kPlayerInfoDetailY, kPlayerInfoDetailWidth, kPlayerInfoPanelHeight);
  if (pages != nullptr) {
    pages->SetUpPages();
    for (int32_t page = 0; page < PLAYER_INFO_PAGE_COUNT; ++page) {
      if (CUIWindow* window = pages->Page(page)) SetWindowCallback(window, this, &OnPageReturnThunk);
    }
  }
  if (!IsChild(&costumeList)) AddChild(&costumeList);
  costumeList.SetUp();
  costumeList.x = kPlayerInfoCostumeX;
  costumeList.y = kPlayerInfoCostumeY;
  SetWindowCallback(&costumeList, this, &OnCostumeReturnThunk);
  // Null means that no page is open; OnMenuEvent sets it and OnPageReturn clears it.
  activeChild = nullptr;
}

void CDominyPlayerInfoCtrlWindow::TearDown() {
  RemoveChild(&costumeList);
  RemoveChild(&menu);
  if (pages != nullptr) {
    // The pages are torn down while they are still children, and the set stays valid so that its
    // windows can be looked up for removal.
    pages->TearDownPages();
    RemoveChild(Detail());
    RemoveChild(Summary());
    for (int32_t page = 0; page < PLAYER_INFO_PAGE_COUNT; ++page) RemoveChild(pages->Page(page));
  }
  ClearInputChild();
  activeChild = nullptr;
}

void CDominyPlayerInfoCtrlWindow::OnMenuEvent(int32_t code) {
  if (code == kCodeCancel) {
    // Cancel closes nothing here; it tells this control's own listener, which decides what
    // follows.
    CallWindowCallback(this);
    return;
  }
  if (code == kCodeDecide) {
    const int32_t item = menu.GetCurrentItem();
    // The menu's item number serves directly as the page number. An item without a page returns
    // before anything changes, so the menu keeps the input.
    CUIWindow* page = pages != nullptr ? pages->Page(item) : nullptr;
    if (page == nullptr) return;
    // The page is prepared before it is opened below.
    pages->PreparePage(item);
    // Only these two pages set a help owner here; for the others this method leaves the current
    // one in place.
    if (item == PLAYER_INFO_PAGE_ITEM) SetHelpOwner(kPlayerInfoHelpItems);
    if (item == PLAYER_INFO_PAGE_ACTION) SetHelpOwner(kPlayerInfoHelpActions);
    menu.Deactivate(kTransitionFadeOut);
    ClosePanels();
    if (infoStrip != nullptr) infoStrip->hidden = 1;
    page->Open(1, 0, 0);
    // The weapon and action pages take the pad as a whole; the others
    // hand it to a window of their own as they open.
    if (item == PLAYER_INFO_PAGE_WEAPON || item == PLAYER_INFO_PAGE_ACTION) page->SetFocusWindow(true);
    SetInputChild(page);
    // Remembered so that OnPageReturn knows which page to close.
    activeChild = page;
    return;
  }
  if (code != kCodeButton20) return;
  // The menu offers the button only to a player with a costume choice.
  menu.Deactivate(kTransitionFadeOut);
  ClosePanels();
  if (infoStrip != nullptr) infoStrip->hidden = 1;
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  // The preview is reset and the scene word set before the list opens; OnCostumeReturn deletes the
  // preview actor and sets the resting word.
  ops.resetActorPreview();
  ops.setSceneBlockWord(kPlayerInfoViewedPreview);
  costumeList.SetFocusWindow(true);
  SetInputChild(&costumeList);
  costumeList.Activate(kPlayerInfoCostumeOpenKind);
  const int32_t officer = GetPlayerOfficerIndex();
  if (officer >= 0 && officer < kCostumeStoredOfficers) {
    // Officers 0..99 have a costume-flag row of their own: the list
    // names the costumes after the officer and filters by his row (which
    // rebuilds it). A cancel goes back to his stored costume.
    costumeList.officer = officer;
    // The subject has to be set before the filter, because the filter call rebuilds the list and
    // the names depend on the subject.
    SetCostumeListSubject(officer);
    costumeList.SetFilterParam(officer);
  }
  costumeList.officer = officer;
  SetHelpOwner(kPlayerInfoHelp);
}

// The part common to both ways back. The help owner and the info strip are left to the callers,
// which set them afterwards.
void CDominyPlayerInfoCtrlWindow::ReturnToMenu() {
  menu.Activate(kTransitionFadeIn);
  menu.SetFocusWindow(true);
  SetInputChild(&menu);
  // Bound again before the panels open, so that the detail panel is on the current player.
  BindDetailToPlayer();
  OpenPanels();
  UpdateScreenGuide(kPlayerInfoGuide, 0);
}

void CDominyPlayerInfoCtrlWindow::OnPageReturn() {
  // Without an open page the closing is skipped, but the menu still comes back.
  if (activeChild != nullptr) {
    activeChild->SetFocusWindow(false);
    activeChild->Open(0, 0, 0);
    activeChild = nullptr;
  }
  ReturnToMenu();
  SetHelpOwner(PlayerInfoHasCostume() ? kPlayerInfoHelpCostume : kPlayerInfoHelp);
  if (infoStrip != nullptr) infoStrip->hidden = 0;
}

// Undoes the costume branch of OnMenuEvent. activeChild is not touched, since the costume list is
// never stored in it.
void CDominyPlayerInfoCtrlWindow::OnCostumeReturn() {
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  ops.deletePreviewActor();
  ops.setSceneBlockWord(kPlayerInfoViewedResting);
  costumeList.SetFocusWindow(false);
  costumeList.Deactivate(kPlayerInfoCostumeCloseKind);
  ReturnToMenu();
  SetHelpOwner(kPlayerInfoHelpCostume);
  if (infoStrip != nullptr) infoStrip->hidden = 0;
}
