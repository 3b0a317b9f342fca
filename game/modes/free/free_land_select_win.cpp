/*
 * Turns the land list's cursor and decision into a chosen stage. The filter decides which stage
 * ids become lines, OnUpdate carries the list cursor over to the map, and OnLandListEvent stores
 * the decision before it calls the owner back. SetUp attaches the list and the map and routes the
 * list's events here, so it comes before Open.
 */
#include "game/modes/free/free_land_select_win.h"

#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/land_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/free/free_battle_setup_bytes.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_services.h"

namespace {

// The list and the map as the land choice places them.
constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kMapX = 505.0f;
constexpr float kMapY = 154.0f;

bool IsRealmLand(int32_t id) { return id >= 0 && id < kLandCount; }

}  // namespace

namespace UiFilteringFunc {
namespace Free {

bool IsFreeLandSelect(int32_t id, int32_t parameter) {
  if (IsRealmLand(id)) return !(id == kFreeLandLeftOut && parameter == 1);
  if (IsFreeContentStage(id)) {
    // Stage 143, for example, asks for content item 6469 + 143 = 6612.
    return GetDlcRegistry().IsItemRegistered(static_cast<uint32_t>(kFreeContentStageItemBase + id));
  }
  return false;
}

}  // namespace Free
}  // namespace UiFilteringFunc

const char* GetFreeLandLineText(int32_t id) {
  if (IsRealmLand(id)) return GetLandName(id);
  if (IsFreeContentStage(id)) return GetFreeBattleLandName(id);
  return "";
}

void CUiLineFreeBattleLand::Update() {
  text = GetFreeLandLineText(item);
  fitWidth = 0.0f;
}

void CUiFreeBattleLandSelectWin::Open(int32_t open, int32_t guide, int32_t) {
  const int32_t kind = GetMenuCursorKind(open != 0);
  if (open != 0) {
    landList.SetFocusWindow(true);
    landList.Activate(kind);
    landMap.Activate(kTransitionFadeIn);
  } else {
    landList.Deactivate(kind);
    landMap.Deactivate(kTransitionFadeOut);
  }
  if (guide != 0) GetUiServices().setCurrentMessageOwner(kFreeLandHelpOwner, false);
}

void CUiFreeBattleLandSelectWin::SetUp() {
  landList.SetUp();
  AddChild(&landList);
  SetInputChild(&landList);
  landList.eventTarget = this;
  landList.eventHandler = &OnLandListEvent;
  landList.x = kListX;
  landList.y = kListY;
  landMap.SetUp();
  AddChild(&landMap);
  landMap.view.showPlate = 1;
  landMap.view.showGlow = 1;
  landMap.x = kMapX;
  landMap.y = kMapY;
  landMap.cursorLand = -1;
  chosenLand = -1;
}

void CUiFreeBattleLandSelectWin::TearDown() {
  RemoveChild(&landList);
  RemoveChild(&landMap);
  // Cleared only while the list still holds the input, so a child that took it over keeps it.
  if (inputChild == &landList) ClearInputChild();
  landList.eventTarget = nullptr;
  landList.eventHandler = nullptr;
}

void CUiFreeBattleLandSelectWin::OnUpdate() {
  const int32_t item = landList.GetCurrentItem();
  if (IsRealmLand(item)) {
    landMap.cursorLand = item;
    landMap.view.showGlow = 1;
  } else {
    // cursorLand keeps the last land; the glow alone goes off.
    landMap.view.showGlow = 0;
  }
}

void FilterLandList(CUiFreeBattleLandSelectWin* window, int32_t scenario) {
  if (window == nullptr) return;
  // Read before the filter changes, because the rebuilt list can have another stage on the same
  // line.
  const int32_t item = window->landList.GetCurrentItem();
  window->landList.SetFilterParam(scenario == kFreeLandLeavingScenario ? 1 : 0);
  UiListBase::SelectId(window->landList.Data(), item);
}

void OnLandListEvent(void* target, int32_t event) {
  auto* window = static_cast<CUiFreeBattleLandSelectWin*>(target);
  if (window == nullptr) return;
  if (event == kFreeListEventDecide) {
    const int32_t item = window->landList.GetCurrentItem();
    window->chosenLand = item;
    if (BattleSetup* setup = GetBattleSetup()) {
      // The two writes differ for a content stage: 143 is stored as the stage, while the land
      // becomes -1. For land 5 both hold 5.
      if (item >= 0 && item < kFreeLandItems) SetSetupParamSecondWord(setup, item);
      SetFreeSetupLand(setup, IsRealmLand(item) ? item : -1);
    }
    // Called last, so that the owner finds chosenLand and the set-up already written.
    CallWindowCallback(window);
  } else if (event == kFreeListEventCancel) {
    window->chosenLand = -1;
    CallWindowCallback(window);
  }
}
