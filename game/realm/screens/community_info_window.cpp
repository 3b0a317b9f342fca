#include "game/realm/screens/community_info_window.h"

#include "engine/core/pad_state_block.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"

namespace {

constexpr float kMapX = 536.0f;
constexpr float kMapY = 131.0f;

constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodeView = 3;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;

constexpr uint32_t kPadPrevCategory = 0x40000;
constexpr uint32_t kPadNextCategory = 0x80000;

constexpr int32_t kLands = 24;
// The stratagem record's byte that names its icon.
constexpr int32_t kStratagemIconByte = 2;

bool IsScreenRunning() { return GetUiServices().currentFocusSlot() != nullptr; }

int32_t StratagemIcon(int32_t stratagem) {
  if (stratagem < 0 || stratagem >= kStratagemRecordCount) return kCommunityInfoNoIcon;
  const StratagemRecord* record = GetStratagemRecord(GetStratagemTable(), stratagem);
  return record != nullptr ? static_cast<uint8_t>(record->bytes[kStratagemIconByte]) : kCommunityInfoNoIcon;
}

void OnCommunityMapEventThunk(void* window, int32_t code) {
  if (window != nullptr) static_cast<CDominyInfoCommunityWindow*>(window)->OnCommunityMapEvent(code);
}

}  // namespace

void CDominyInfoCommunityWindow::SetUp() {
  landMap.SetUp();
  landMap.x = kMapX;
  landMap.y = kMapY;
  if (!IsChild(&landMap)) AddChild(&landMap);
  SetInputChild(&landMap);
  landMap.eventTarget = this;
  landMap.eventHandler = &OnCommunityMapEventThunk;
  landMap.padBit20Enabled = 1;
  view = COMMUNITY_INFO_VIEW_REGION;
}

void CDominyInfoCommunityWindow::TearDown() {
  RemoveChild(&landMap);
  ClearInputChild();
}

bool CDominyInfoCommunityWindow::OnInput() {
  if (view != COMMUNITY_INFO_VIEW_OFFICERS) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t pressed = pads->pads[0].pressed;
  return (pressed & (kPadPrevCategory | kPadNextCategory)) != 0;
}

void CDominyInfoCommunityWindow::Open(int32_t open, int32_t, int32_t guide) {
  if (open != 0) {
    landMap.Activate(kTransitionFadeIn);
    RefreshSelectedLand();
    SetLandMaskAll(&landMap, true);
    ShowInfluenceAttackArrows(&landMap);
  } else {
    SetLandMaskAll(&landMap, false);
    landMap.Deactivate(kTransitionFadeOut);
  }
  if (guide != 0 && IsScreenRunning()) {
    SetScreenGuideEntry(0, kCommunityInfoGuide, -1);
    GetUiServices().setCurrentMessageOwner(kCommunityInfoMessageOwner, false);
  }
}

void CDominyInfoCommunityWindow::RefreshSelectedLand() {
  const int32_t d = landMap.cursorLand;
  if (d != officerLand) officerLand = d >= 0 && d < kLands ? d : -1;
  region.land = d;
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), d);
  for (int32_t i = 0; i < kCommunityInfoItems; ++i) region.equipmentItems[i] = side != nullptr ? side->two[i] : -1;
  for (int32_t i = 0; i < kCommunityInfoStratagems; ++i) {
    region.stratagems[i] = side != nullptr ? side->words[i] : -1;
    region.stratagemIcons[i] = StratagemIcon(region.stratagems[i]);
  }
}

void CDominyInfoCommunityWindow::OnCommunityMapEvent(int32_t code) {
  if (code == kCodeCancel) {
    CallWindowCallback(this);
    return;
  }
  if (code == kCodeView) {
    view = view == COMMUNITY_INFO_VIEW_OFFICERS ? COMMUNITY_INFO_VIEW_REGION : COMMUNITY_INFO_VIEW_OFFICERS;
    return;
  }
  if (code >= kCodeFirstMove && code <= kCodeLastMove) RefreshSelectedLand();
}
