#pragma once
// CDominyVariousSettingWindow: the status menu's appearance entry, a
// six-row menu whose rows open the castle, armour, banner, horse, soldier
// and music controls. While a control runs the menu is closed; the
// control's closing brings it back through the re-open handler. Backing
// out of the menu closes the window and calls its owner's callback.
//
// The armour control belongs to the officer editor's screens: its owner
// hands this window the control and its start operation (the control is
// prepared and opened only once the character-resource loader is idle).
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/screens/light_preset_file.h"
#include "game/realm/screens/select_bgm_window.h"
#include "game/realm/screens/select_castle_window.h"
#include "game/realm/screens/select_look_windows.h"
#include "game/realm/screens/select_protector_win.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

enum VARIOUS_SETTING_ID : int32_t {
  VARIOUS_SETTING_CASTLE = 0,
  VARIOUS_SETTING_ARMOUR = 1,
  VARIOUS_SETTING_BANNER = 2,
  VARIOUS_SETTING_HORSE = 3,
  VARIOUS_SETTING_SOLDIER = 4,
  VARIOUS_SETTING_MUSIC = 5,
};
inline constexpr int32_t kVariousSettingRows = 6;
// The player-made officers, whose armour the menu offers.
inline constexpr int32_t kFirstEditOfficer = 850;
inline constexpr int32_t kLastEditOfficer = 2049;
inline constexpr int32_t kLightPresets = 3;
// What the actor core's shared scene word is set to when the window
// closes.
inline constexpr int32_t kVariousSettingSceneWord = 150;

// The row's text (system text rows 830, 981, 831, 832, 833, 980).
const char* GetVariousSettingText(int32_t row);

namespace UiFilteringFunc {
namespace DominyVariousSetting {
// Every row but the armour, which stays only while the player's officer
// is a player-made one (850..2049).
bool IsOwn(int32_t row, int32_t parameter);
}  // namespace DominyVariousSetting
}  // namespace UiFilteringFunc

class CUiSimpleLineVariousSetting : public CUiSimpleLineTmpl<VARIOUS_SETTING_ID> {
 public:
  // The row's text; an id of 6 or more shows row 0.
  void Update() override;
  // The text at (+106, +14), 24 x 24 glyphs, colour 0 on the active line
  // and 4 elsewhere.
  void Draw() override;
};

using VariousSettingFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::DominyVariousSetting::IsOwn, 0, 0, 1>>;
using VariousSettingList =
    CListMVCTmpl<kVariousSettingRows, kVariousSettingRows, CUiSimpleLineVariousSetting, CUiTabTmpl<int32_t>,
                 CUiIndexTmpl<0>, CListLayout<24>, VariousSettingFiltering, CSortingManagerTmpl<>>;

class CDominyVariousSettingWindow : public CCtrlWindow {
 public:
  // Slot 16: no input while the armour control waits to be opened.
  bool OnInput() override { return armourPending != 0; }
  // Slot 9: with `open` the menu comes up with the pad and the
  // character-resource preloading restarts; without, the menu goes down,
  // the preview actor is deleted and the scene word is set.
  void Open(int32_t open, int32_t a, int32_t b) override;
  void SetUp() override;
  void TearDown() override;
  // The deferred armour opening.
  void OnUpdate() override;

  void OnMenuEvent(int32_t code);
  // Light preset 0..2 into the residence scene.
  void ApplyPreset(int32_t preset);
  // The controls' callback: the menu comes back.
  void Reopen() { Open(1, 0, 1); }

  CListWindow<VariousSettingList, VARIOUS_SETTING_ID> menu;
  CSelectCastleWindow castle;
  CSelectFlagWindow banner;
  CSelectHorseWindow horse;
  CSelectSoldierWindow soldier;
  CSelectBGMWindow music;
  // Row 1's control. Its owner hands it to the menu (`armour`) with its
  // start (prepare and open) before SetUp; without a control row 1 only
  // closes the menu.
  CSelectProtectorWin armourSelect;
  CUIWindow* armour = nullptr;
  WindowHandler armourStart;
  // Releases what the armour control loaded; called on tear-down.
  WindowHandler armourRelease;
  // Presets 0..2 from records 0, 2 and 4 of the light-preset file, all or
  // none (false: the presets are kept as they were). The residence calls
  // it when it loads its strategy map data.
  bool LoadLightPresets();

  // Zero until the residence loads them.
  uint8_t lightPresets[kLightPresets][kLightPresetBytes] = {};
  uint8_t armourPending = 0;
};
