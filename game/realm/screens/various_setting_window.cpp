/*
 * Runs a menu whose rows each lead to a child control, with one of the two on screen at a time.
 * SetUp ties the menu's events to OnMenuEvent and each control's callback to Reopen, so control
 * passes from menu to child and back through Open. A decide takes the menu down before the chosen
 * control comes up; a cancel takes it down and calls this window's own callback. The armour row
 * only raises armourPending, and OnUpdate completes that opening on a later step, when the
 * resource loader has gone idle.
 */
#include "game/realm/screens/various_setting_window.h"

#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_services.h"

namespace {

// Indexed by VARIOUS_SETTING_ID, so the order must follow that enum: armour, row 1, reads 981 and
// music, row 5, reads 980.
constexpr int32_t kRowTextRows[kVariousSettingRows] = {830, 981, 831, 832, 833, 980};
// The light-preset file's records behind presets 0, 1 and 2.
constexpr int32_t kPresetRecords[kLightPresets] = {0, 2, 4};

constexpr int32_t kMenuDecide = 1;
constexpr int32_t kMenuCancel = 2;
constexpr int32_t kMenuLayer = 0;
constexpr float kMenuGlyph = 24.0f;
constexpr int32_t kMenuShadowColour = 14;

void OpenControl(CUIWindow* control) {
  control->Open(1, 0, 1);
  control->SetFocusWindow(true);
}

void ReopenMenu(void* window) { static_cast<CDominyVariousSettingWindow*>(window)->Reopen(); }

}  // namespace

const char* GetVariousSettingText(int32_t row) {
  if (row < 0 || row >= kVariousSettingRows) return GetSystemText(-1);
  return GetSystemText(kRowTextRows[row]);
}

namespace UiFilteringFunc {
namespace DominyVariousSetting {

// The officer index is read afresh on each call and both bounds are included: officer 849 loses
// the armour row, 850 keeps it.
bool IsOwn(int32_t row, int32_t) {
  if (row != VARIOUS_SETTING_ARMOUR) return true;
  const int32_t officer = GetPlayerOfficerIndex();
  return officer >= kFirstEditOfficer && officer <= kLastEditOfficer;
}

}  // namespace DominyVariousSetting
}  // namespace UiFilteringFunc

void CUiSimpleLineVariousSetting::Update() {
  const int32_t row = static_cast<int32_t>(item);
  text = GetVariousSettingText(row >= kVariousSettingRows ? 0 : row);
}

void CUiSimpleLineVariousSetting::Draw() {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + 106.0f, y + 14.0f}, TextPoint{kMenuGlyph, kMenuGlyph}, active ? 0 : 4, 0,
               kMenuShadowColour);
  font.SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font.SetHidden(false);
  PushDrawEntry(&font, &font + 1, kMenuLayer);
}

void CDominyVariousSettingWindow::SetUp() {
  menu.x = 97.0f;
  menu.y = 136.0f;
  menu.eventTarget = this;
  // The handler captures nothing; the window comes back through target, so eventTarget must stay a
  // CDominyVariousSettingWindow for the cast to hold.
  menu.eventHandler = [](void* target, int32_t code) {
    static_cast<CDominyVariousSettingWindow*>(target)->OnMenuEvent(code);
  };
  menu.SetUp();
  CCtrlWindow* controls[] = {&castle, &banner, &horse, &soldier, &music};
  for (CCtrlWindow* control : controls) {
    control->SetUp();
    SetWindowCallback(control, this, &ReopenMenu);
  }
  // The armour pointer has to be set before this point: its callback and its place among the
  // children are given here, and a control assigned later would get neither.
  if (armour != nullptr) SetWindowCallback(armour, this, &ReopenMenu);
  AddChild(&menu);
  for (CCtrlWindow* control : controls) AddCtrlChild(control);
  if (armour != nullptr) AddCtrlChild(armour);
  SetInputChild(&menu);
  armourPending = 0;
}

void CDominyVariousSettingWindow::TearDown() { armourRelease.Call(); }

void CDominyVariousSettingWindow::Open(int32_t open, int32_t, int32_t) {
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  if (open != 0) {
    menu.RebuildList();
    menu.Activate(0);
    menu.SetFocusWindow(true);
    ops.restartCharaRscPreload();
    return;
  }
  menu.Deactivate(13);
  ops.deletePreviewActor();
  ops.setSceneBlockWord(kVariousSettingSceneWord);
}

void CDominyVariousSettingWindow::OnMenuEvent(int32_t code) {
  // The menu is already down when the owner's callback runs, so the owner may close or reuse this
  // window from there.
  if (code == kMenuCancel) {
    Open(0, 0, 0);
    CallWindowCallback(this);
    return;
  }
  if (code != kMenuDecide) return;
  const int32_t row = static_cast<int32_t>(menu.GetCurrentItem());
  // The armour control comes from its owner; without one the row has
  // nothing to open, and closing the menu would leave no window to go on.
  if (row == VARIOUS_SETTING_ARMOUR && armour == nullptr) return;
  // Closing comes first because Open(0) also deletes the preview actor and writes the scene word;
  // the control and its light preset then go on top of that state.
  Open(0, 0, 0);
  switch (row) {
    case VARIOUS_SETTING_CASTLE:
      OpenControl(&castle);
      GetUiServices().setCurrentMessageOwner(kAppearanceMessageOwner, false);
      break;
    case VARIOUS_SETTING_ARMOUR:
      armourPending = 1;
      break;
    case VARIOUS_SETTING_BANNER:
      OpenControl(&banner);
      // The presets run against the row order: banner 2, horse 1, soldier 0, which come from file
      // records 4, 2 and 0.
      ApplyPreset(2);
      break;
    case VARIOUS_SETTING_HORSE:
      OpenControl(&horse);
      ApplyPreset(1);
      break;
    case VARIOUS_SETTING_SOLDIER:
      OpenControl(&soldier);
      ApplyPreset(0);
      break;
    case VARIOUS_SETTING_MUSIC:
      OpenControl(&music);
      break;
    default:
      // Rows the menu never offers leave it closed.
      break;
  }
}

void CDominyVariousSettingWindow::ApplyPreset(int32_t preset) {
  // The preset indexes lightPresets directly, so anything outside 0..2 must stop here.
  if (preset < 0 || preset >= kLightPresets) return;
  GetResidenceSceneOps().applyScenePosePreset(preset, lightPresets[preset]);
}

bool CDominyVariousSettingWindow::LoadLightPresets() {
  return LoadLightPresetRecords(kPresetRecords, kLightPresets, lightPresets);
}

void CDominyVariousSettingWindow::OnUpdate() {
  if (armourPending == 0) return;
  const ResidenceSceneOps& ops = GetResidenceSceneOps();
  // Returning with armourPending still set makes the next step try again.
  if (!ops.isCharaRscLoaderIdle()) return;
  // The focus goes first: a control that cannot open hands back at once,
  // and the menu it reopens then keeps the focus.
  if (armour != nullptr) armour->SetFocusWindow(true);
  armourStart.Call();
  ApplyPreset(0);
  armourPending = 0;
}
