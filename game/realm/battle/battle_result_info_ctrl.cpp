/*
 * Owns the process-wide aftermath record and shows its message items one at a time. The result
 * steps put the control in its start state, and its next update takes the first message item,
 * lights the land map if the item asks for it and opens a notice. Closing the notice calls back
 * into the control and sets the closed state; one more update turns that into idle, which is what
 * the result steps wait for.
 */
#include "game/realm/battle/battle_result_info_ctrl.h"

#include <cstring>

#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/free_win.h"
#include "game/ui/sprite_text.h"
#include "game/ui/ui_services.h"

namespace {

constexpr float kMapX = 364.0f;
constexpr float kMapY = 100.0f;
constexpr int32_t kMapOff = 13;

BattleAftermathItems g_items;
bool g_itemsReady = false;

constexpr float kResultInfoScreenHeight = 720.0f;
constexpr float kResultInfoBottomMargin = 100.0f;

// The message box as its text measures, across where the layout centres
// it, its bottom edge 100 above the bottom of the screen.
FrameRect ResultInfoMessagePlace(const char* text) {
  TextPoint position{};
  TextPoint size{};
  CalcMessageBoxLayout(text, false, &position, &size);
  // A box 120 high gets y = 720 - 120 - 100 = 500, so its bottom edge lies at 620.
  return FrameRect{position.x, kResultInfoScreenHeight - size.y - kResultInfoBottomMargin, size.x, size.y};
}

// Goes from the land to its holder, to the holder's influence, to that influence's colour. A break
// at any link gives -1.
int32_t LandColour(int32_t land) {
  const int32_t holder = GetLandHolder(land);
  if (!IsOfficer(holder)) return -1;
  const int32_t influence = GetOfficerInfluence(holder);
  if (influence < 0 || influence >= kInfluenceCount) return -1;
  const InfluenceRecord* record = GetRealmInfluence(influence);
  return record != nullptr ? record->colour : -1;
}

}  // namespace

BattleAftermathItems* GetBattleAftermathItems() {
  // Static storage starts as zeros, and kind 0 is a message, so the first caller must clear the
  // record before anything scans it.
  if (!g_itemsReady) {
    ClearBattleAftermathItems(&g_items);
    g_itemsReady = true;
  }
  return &g_items;
}

void ClearBattleAftermathItems(BattleAftermathItems* items) {
  if (items == nullptr) return;
  std::memset(items, 0, sizeof *items);
  for (int32_t& kind : items->kinds) kind = kAftermathItemNone;
}

void CDominyBattleResultInfoCtrl::SetUp() {
  landMap.SetUp();
  AddChild(&landMap);
  PlaceDominyWindow(&landMap, kMapX, kMapY);
}

void CDominyBattleResultInfoCtrl::OnUpdate() {
  if (state == kResultInfoClosed) {
    state = kResultInfoIdle;
    return;
  }
  if (state != kResultInfoStart) return;
  state = kResultInfoShowing;
  BattleAftermathItems* items = GetBattleAftermathItems();
  const UiServices& ui = GetUiServices();
  for (int32_t i = 0; i < kAftermathItems; ++i) {
    const int32_t kind = items->kinds[i];
    if (kind != kAftermathItemMessage && kind != kAftermathItemMapMessage) continue;
    // Taken off the list as it is shown, so the scan after its close finds the next item.
    items->kinds[i] = kAftermathItemNone;
    items->texts[i][kAftermathTextBytes - 1] = '\0';
    if (kind == kAftermathItemMapMessage) {
      highlightLands = 0;
      for (int32_t land = 0; land < kLandMapLands; ++land) {
        // Bit n stands for land n: lands 0 and 3 marked for this item give 1 + 8 = 9.
        if (items->landMarks[land][i] != 0) highlightLands |= 1u << land;
        landColours[land] = LandColour(land);
        SetLandColour(&landMap.view, land, landColours[land]);
      }
      // Every land is shown, not only the lit ones.
      SetLandMaskAll(&landMap, true);
      landMap.highlightMode = 1;
      landMap.view.glowLands = highlightLands;
      landMap.Activate(GetMenuCursorKind(true));
    }
    // Without a screen to show it on, nothing waits for a close.
    const FrameRect place = ResultInfoMessagePlace(items->texts[i]);
    if (!ui.openFrameNoticeAt(items->texts[i], 0, &place)) {
      // Without a notice no close callback comes, so the map just activated has to be taken down
      // here.
      if (kind == kAftermathItemMapMessage) landMap.Deactivate(kMapOff);
      state = kResultInfoClosed;
      return;
    }
    ui.setFrameMessageCallback(
        this, kind == kAftermathItemMapMessage ? &OnResultInfoMapMessageClosed : &OnResultInfoMessageClosed);
    return;
  }
  // No message item was found. Passing through closed lets the next update reach idle, so the
  // result steps do not wait forever.
  state = kResultInfoClosed;
}

void OnResultInfoMessageClosed(void* object) {
  if (auto* ctrl = static_cast<CDominyBattleResultInfoCtrl*>(object)) ctrl->state = kResultInfoClosed;
}

void OnResultInfoMapMessageClosed(void* object) {
  auto* ctrl = static_cast<CDominyBattleResultInfoCtrl*>(object);
  if (ctrl == nullptr) return;
  ctrl->state = kResultInfoClosed;
  ctrl->landMap.Deactivate(kMapOff);
}
