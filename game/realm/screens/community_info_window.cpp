/*
 * Coordinates a land map, an officer list and two region pages as one window. The map has the
 * input focus and reports event codes: cancel goes to the owner, the view code swaps the officer
 * list with the pages, and move codes pass the map's cursor land to the other children. The view
 * field decides which children Open shows and whether OnInput pages the officer list. SetUp must
 * run before Open, as it adds the children and connects the map's events.
 */
#include "game/realm/screens/community_info_window.h"

#include <initializer_list>

#include "engine/core/pad_state_block.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodeView = 3;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;

constexpr uint32_t kPadPrevCategory = 0x40000;
constexpr uint32_t kPadNextCategory = 0x80000;

bool IsScreenRunning() { return GetUiServices().currentFocusSlot() != nullptr; }

// The cast back from void is valid because SetUp stores a pointer of this very class as the event
// target.
void OnCommunityMapEventThunk(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyInfoCommunityWindow*>(window)->OnCommunityMapEvent(code);
}

// The officer view opened (its list filled afresh) or closed.
void ShowCommunityOfficers(CDominyInfoCommunityWindow* window, bool shown) {
  if (shown) {
    window->officerList.Activate(kCommunityOfficersOpen);
    window->officerList.Refill();
  } else {
    window->officerList.Deactivate(kCommunityOfficersClose);
  }
}

// The region view's two pages opened or closed together.
void ShowCommunityPages(CDominyInfoCommunityWindow* window, bool shown) {
  if (shown) {
    window->landPage.Activate(kCommunityPagesOpen);
    window->itemsPage.Activate(kCommunityPagesOpen);
  } else {
    window->landPage.Deactivate(kCommunityPagesClose);
    window->itemsPage.Deactivate(kCommunityPagesClose);
  }
}

}  // namespace

void CDominyInfoCommunityWindow::SetUp() {
  landMap.SetUp();
  PlaceDominyWindow(&landMap, kCommunityMapX, kCommunityMapY);
  officerList.SetUp();
  PlaceDominyWindow(&officerList, kCommunityOfficersX, kCommunityOfficersY);
  landPage.SetUp();
  itemsPage.SetUp();
  // A second set-up must not take a second entry for the same window.
  for (CWindow* child : {static_cast<CWindow*>(&landMap), static_cast<CWindow*>(&officerList),
                         static_cast<CWindow*>(&landPage), static_cast<CWindow*>(&itemsPage)}) {
    if (!IsChild(child)) AddChild(child);
  }
  SetInputChild(&landMap);
  landMap.eventTarget = this;
  landMap.eventHandler = &OnCommunityMapEventThunk;
  landMap.padBit20Enabled = 1;
  // Only picks the starting view; nothing is shown until Open.
  view = COMMUNITY_INFO_VIEW_REGION;
}

// The children are members, so they are only unlinked, not destroyed, and a later SetUp can add
// them again.
void CDominyInfoCommunityWindow::TearDown() {
  RemoveChild(&landMap);
  RemoveChild(&officerList);
  RemoveChild(&landPage);
  RemoveChild(&itemsPage);
  ClearInputChild();
}

bool CDominyInfoCommunityWindow::OnInput() {
  if (view != COMMUNITY_INFO_VIEW_OFFICERS) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t pressed = pads->pads[0].pressed;
  // The previous-page bit is tested first, so it wins when both are pressed in one step.
  if ((pressed & kPadPrevCategory) != 0) {
    officerList.PrevLandOfficerPage();
    return true;
  }
  if ((pressed & kPadNextCategory) != 0) {
    officerList.NextLandOfficerPage();
    return true;
  }
  return false;
}

void CDominyInfoCommunityWindow::Open(int32_t open, int32_t, int32_t guide) {
  const bool shown = open != 0;
  if (shown) {
    landMap.Activate(kTransitionFadeIn);
    // The children get the current land before they are activated below, so they do not open on an
    // old one.
    RefreshSelectedLand();
    SetLandMaskAll(&landMap, true);
    ShowInfluenceAttackArrows(&landMap);
  } else {
    SetLandMaskAll(&landMap, false);
    landMap.Deactivate(kTransitionFadeOut);
  }
  // Closing leaves the view unchanged, so reopening without a SetUp returns to the same one.
  if (view == COMMUNITY_INFO_VIEW_OFFICERS) {
    ShowCommunityOfficers(this, shown);
  } else if (view == COMMUNITY_INFO_VIEW_REGION) {
    ShowCommunityPages(this, shown);
  }
  // Depends on the guide argument alone, so a closing call with it set writes the guide too.
  if (guide != 0 && IsScreenRunning()) {
    SetScreenGuideEntry(0, kCommunityInfoGuide, -1);
    GetUiServices().setCurrentMessageOwner(kCommunityInfoMessageOwner, false);
  }
}

// Feeds the hidden children as well, which is why switching views needs no refresh of its own.
void CDominyInfoCommunityWindow::RefreshSelectedLand() {
  const int32_t d = landMap.cursorLand;
  // A land past 23 shows none; an unchanged land keeps the list's page.
  (void)officerList.ShowLand(d);
  landPage.SetLand(d);
  FillRegionItems(&itemsPage.data, d);
}

void CDominyInfoCommunityWindow::OnCommunityMapEvent(int32_t code) {
  if (code == kCodeCancel) {
    // The window does not close itself here; that is left to the owner.
    CallWindowCallback(this);
    return;
  }
  if (code == kCodeView) {
    view = (view + 1) % COMMUNITY_INFO_VIEW_COUNT;
    const bool officers = view == COMMUNITY_INFO_VIEW_OFFICERS;
    // Any view other than the officers counts as the region view, so a third view would need its
    // own case here.
    ShowCommunityPages(this, !officers);
    ShowCommunityOfficers(this, officers);
    return;
  }
  if (code >= kCodeFirstMove && code <= kCodeLastMove) RefreshSelectedLand();
}
