/*
 * Lets the player pick a land for a newly appointed officer on a map, with two region panels
 * showing the land under the cursor. The owner sets the listener, `landStates` and `placedOfficer`
 * before Open, which takes a fresh copy of the land holders and derives the selectable lands. Map
 * events go straight to the owner's handler, which does the placing; nothing here changes the
 * realm.
 */
#include "game/realm/screens/dominy_command_appointment_land_sel.h"

#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/prefect_appointment.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/shared_ui_records.h"

namespace {

constexpr int32_t kMapSelectionMode = 1;
constexpr int32_t kHelpCloseKind = 13;

}  // namespace

// Kept here as well as on the map, because Open puts the pair back on the map each time.
void CDominyCommandAppointmentLandSel::SetListener(void* target, DominyEventHandler handler) {
  listenerTarget = target;
  listenerHandler = handler;
  map.eventTarget = target;
  map.eventHandler = handler;
}

void CDominyCommandAppointmentLandSel::SetUp() {
  map.SetUp();
  regionA.SetUp();
  regionC.SetUp();
  for (CWindow* child : {static_cast<CWindow*>(&map), static_cast<CWindow*>(&regionA), static_cast<CWindow*>(&regionC)}) {
    if (!IsChild(child)) AddChild(child);
  }
  map.mode = kMapSelectionMode;
  PlaceDominyWindow(&map, kAppointLandMapX, kAppointLandMapY);
  map.width = kAppointLandMapWidth;
  map.height = kAppointLandMapHeight;
}

void CDominyCommandAppointmentLandSel::TearDown() {
  if (IsChild(&regionA)) RemoveChild(&regionA);
  if (IsChild(&regionC)) RemoveChild(&regionC);
}

void CDominyCommandAppointmentLandSel::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    map.Deactivate(kAppointLandMapCloseKind);
    regionA.Deactivate(kAppointLandMapCloseKind);
    regionC.Deactivate(kAppointLandMapCloseKind);
    ClearInputChild();
    if (help != nullptr) help->Deactivate(kHelpCloseKind);
    return;
  }
  placedLand = GetOfficerLand(placedOfficer);
  for (int32_t land = 0; land < kLandCount; ++land) holders[land] = GetLandHolder(land);
  const int32_t playerLand = GetOfficerLand(GetPlayerOfficerIndex());
  // The cursor must index a real land: if the player's officer has none, say -1, it starts on land
  // 0. It may start on a land that can't be selected.
  map.cursorLand = playerLand >= 0 && playerLand < kLandCount ? playerLand : 0;
  map.Activate(kAppointLandMapOpenKind);
  regionA.Activate(kAppointLandMapOpenKind);
  regionC.Activate(kAppointLandMapOpenKind);
  SetInputChild(&map);
  // Both panels start from the map's cursor, so they agree with it before the first move.
  regionA.SetLand(map.cursorLand);
  FillRegionItems(&regionC.data, map.cursorLand);
  map.eventTarget = listenerTarget;
  map.eventHandler = listenerHandler;
  for (int32_t land = 0; land < kLandCount; ++land) {
    // Without land states no land is selectable; otherwise each one not marked foreign is.
    const bool target = landStates != nullptr && landStates[land] != kAppointLandForeign;
    SetLandSelectable(&map.view, land, target);
  }
  ShowGuideBar(kAppointLandHelp, true);
  if (help != nullptr) {
    help->text = GetSystemText(kAppointLandHelpText);
    help->Activate(kTransitionFadeIn);
  }
}
