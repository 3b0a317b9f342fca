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

void OnCommunityMapEventThunk(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyInfoCommunityWindow*>(window)->OnCommunityMapEvent(code);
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
  view = COMMUNITY_INFO_VIEW_REGION;
}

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
  const bool officers = view == COMMUNITY_INFO_VIEW_OFFICERS;
  if (open != 0) {
    landMap.Activate(kTransitionFadeIn);
    RefreshSelectedLand();
    SetLandMaskAll(&landMap, true);
    ShowInfluenceAttackArrows(&landMap);
    if (officers) {
      officerList.Activate(kCommunityOfficersOpen);
      officerList.Refill();
    } else if (view == COMMUNITY_INFO_VIEW_REGION) {
      landPage.Activate(kCommunityPagesOpen);
      itemsPage.Activate(kCommunityPagesOpen);
    }
  } else {
    SetLandMaskAll(&landMap, false);
    landMap.Deactivate(kTransitionFadeOut);
    if (officers) {
      officerList.Deactivate(kCommunityOfficersClose);
    } else if (view == COMMUNITY_INFO_VIEW_REGION) {
      landPage.Deactivate(kCommunityPagesClose);
      itemsPage.Deactivate(kCommunityPagesClose);
    }
  }
  if (guide != 0 && IsScreenRunning()) {
    SetScreenGuideEntry(0, kCommunityInfoGuide, -1);
    GetUiServices().setCurrentMessageOwner(kCommunityInfoMessageOwner, false);
  }
}

void CDominyInfoCommunityWindow::RefreshSelectedLand() {
  const int32_t d = landMap.cursorLand;
  // A land past 23 shows none; an unchanged land keeps the list's page.
  (void)officerList.ShowLand(d);
  landPage.SetLand(d);
  FillRegionItems(&itemsPage.data, d);
}

void CDominyInfoCommunityWindow::OnCommunityMapEvent(int32_t code) {
  if (code == kCodeCancel) {
    CallWindowCallback(this);
    return;
  }
  if (code == kCodeView) {
    view = (view + 1) % COMMUNITY_INFO_VIEW_COUNT;
    if (view == COMMUNITY_INFO_VIEW_OFFICERS) {
      landPage.Deactivate(kCommunityPagesClose);
      itemsPage.Deactivate(kCommunityPagesClose);
      officerList.Activate(kCommunityOfficersOpen);
      officerList.Refill();
    } else {
      landPage.Activate(kCommunityPagesOpen);
      itemsPage.Activate(kCommunityPagesOpen);
      officerList.Deactivate(kCommunityOfficersClose);
    }
    return;
  }
  if (code >= kCodeFirstMove && code <= kCodeLastMove) RefreshSelectedLand();
}
