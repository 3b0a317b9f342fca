#pragma once
// CDominyScenarioSelectWindow: the first window of a new realm game. An
// eight-item wheel offers the five built-in scenarios, the hero scenario,
// the edit scenario and, on the eighth item, a list of the
// additional-content scenarios; a land map, a ruler grid and a description
// preview the highlighted scenario. Deciding or cancelling stores the
// result (a scenario id, -1 cancelled) and calls the owner's callback.
//
// Sections: constants, the wheel, the previews, the content list, the
// edit scenario info, the window.
//
// Each preview works out the colour of every land (-1 hidden) beside its
// map and hands it to the map.
//
// Threads: the thread that steps the set-up frame (the main thread).

#include <cstdint>

#include "game/data/state/edit_scenario_header.h"
#include "game/realm/startup/scenario_data.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

// ------------------------------------------------------------------- constants

inline constexpr int32_t kWheelItems = 8;
inline constexpr int32_t kWheelEditItem = 6;
inline constexpr int32_t kWheelDlcItem = 7;
inline constexpr int32_t kWheelTurnFrames = 15;
inline constexpr int32_t kWheelBlinkFrames = 60;
inline constexpr int32_t kWheelPositions = 10;
inline constexpr int32_t kWheelFirstOffset = -4;
inline constexpr int32_t kScenarioSelectModeMain = 0;
inline constexpr int32_t kScenarioSelectModeDlc = 2;
inline constexpr int32_t kScenarioSelectResultCancelled = -1;
inline constexpr int32_t kRulerCells = 24;
inline constexpr int32_t kRulerColumns = 4;
inline constexpr int32_t kFirstDlcScenarioItem = 6423;
inline constexpr int32_t kNoDlcText = 1389;
inline constexpr int32_t kScenarioSelectResource = 25920;
// The screen guide's entry, whose picture is that resource.
inline constexpr int32_t kScenarioSelectGuideEntry = 30;
inline constexpr int32_t kBuiltinHelpOwner = 255;
inline constexpr int32_t kOtherHelpOwner = 8;

// Whether any of the 50 additional-content scenarios is registered.
bool IsAnyDlcScenarioRegistered();

// ------------------------------------------------------------------- the wheel

class CDominyScenarioSelectMenuWin : public CDominyWindowBase {
 public:
  // Swallows every input while the save manager works.
  bool IsInputLocked() override;
  void SetUp() override;
  void OnActivate() override;
  void OnUpdate() override;
  void DrawContents() override;

  // Decide only once the turn is over (event 1); cancel at any time
  // (event 2, the item -1); up and down only after the turn (events 13,
  // 14), wrapping 0 <-> 7; pad bit 0x100000 is event 3. The handler plays
  // the sounds, so the dispatcher is silent.
  bool OnDecide() override { return IsTurnOver(); }
  bool OnCancel() override;
  bool OnUp(bool) override { return Turn(false); }
  bool OnDown(bool) override { return Turn(true); }
  bool OnPadBit20(bool) override { return true; }
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
  void GetCancelSound(int32_t* sound) override { *sound = -1; }
  void GetUpSound(int32_t* sound) override { *sound = -1; }
  void GetDownSound(int32_t* sound) override { *sound = -1; }
  void GetPadBit20Sound(int32_t* sound) override { *sound = -1; }

  bool IsTurnOver() const { return timer >= kWheelTurnFrames * FrameStep(); }
  // The frame step the timers advance by: the frame's ticks, at least 1.
  static int32_t FrameStep();

  int32_t item = 0;  // 0..7, -1 after cancel
  int32_t timer = 0;
  int32_t blink = 0;
  uint8_t direction = 0;  // 0 up, 1 down

 private:
  bool Turn(bool down);

  CPrimSprt items_[kWheelPositions];
  CPrimStretch9 cursor_[2];
  CPrimFont caption_;
  CPrimFont name_;
};

// The scale of the wheel position `offset` from the centre (-4..5): 1.0 at
// the centre, 0.15 less per step, never below 0.4.
float WheelItemScale(int32_t offset);

// Where an item of the wheel lies, relative to the wheel's centre.
struct WheelPose {
  float x = 0.0f;
  float y = 0.0f;
  float scale = 1.0f;
};
// Position `offset` (-4..5) at rest: the items lie on an arc bending away
// to the right from the centre.
WheelPose WheelRestPose(int32_t offset);
// The item now at `offset` while the wheel turns: moving linearly, by
// `progress` 0..1, from the position it held before the turn (one further
// on the side it came from: below after a turn down, above after one up).
WheelPose WheelTurnPose(int32_t offset, uint8_t direction, float progress);

// ---------------------------------------------------------------- the previews

// The description of a wheel item: system text row 3333 + item.
class CDominyScenarioSelectInfoWin : public CDominyWindowBase {
 public:
  void DrawContents() override;

  int32_t item = -1;

 private:
  CPrimStretch9 frame_;
  CPrimFont text_;
};

// One cell of the ruler grid.
struct RulerCell {
  int32_t colour = -1;  // 0..23
  const char* name = nullptr;
};

// The rulers of scenario `id` into `cells` (at most 24, row by row); the
// count. Nothing for id 5 or an id outside 0..127. Ids below 78 walk the
// realm's influences whose leader is a valid officer, except a leader
// with a person holding position 7; ids 78..127 the scenario's entries of
// `tables` (null: none) whose officer is valid. Names by the name id
// rule: influence names, the user forces, past them the ruler's name.
int32_t CollectRulerCells(int32_t id, const DlcScenarioTables* tables, RulerCell (&cells)[kRulerCells]);

class CDominyScenarioSelectRulerInfoWin : public CDominyWindowBase {
 public:
  void DrawContents() override;

  int32_t scenario = -1;
  const DlcScenarioTables* tables = nullptr;
  // 128-unit cells in the 510-unit main window, 194 in the wider ones.
  float cellWidth = 128.0f;

 private:
  CPrimStretch9 frame_;
  CPrimFont names_[kRulerCells];
};

// The texts additional content brings for scenario `id` (78..127): the
// title (also its list name), the short text and the description; empty
// texts for another id or without the content texts.
struct DlcScenarioTexts {
  const char* title = "";
  const char* shortText = "";
  const char* description = "";
};
DlcScenarioTexts GetDlcScenarioTexts(int32_t id);

// The information of an additional-content scenario (its content texts)
// or of the loaded edit scenario (its title and system text row 3324).
class CDominyScenarioSelectDLCEditInfoWin : public CDominyWindowBase {
 public:
  void DrawContents() override;
  // Takes `id` only while the current id is 28..127 or -1.
  void Show(int32_t id);

  int32_t scenario = -1;

 private:
  CPrimStretch9 frame_;
  CPrimFont title_;
  CPrimFont caption_;
  CPrimFont shortText_;
  CPrimFont description_;
  char editTitle_[kEditScenarioTitleBytes + 1] = {};
};

// The land colours a map shows for a scenario: -1 hidden.
struct ScenarioMapPreview {
  int32_t colours[kScenarioLands];
};
// Wheel item 0..4: a built-in table colour 0..23 shows the land in it, a
// larger value hides it; any other item hides every land.
void PreviewScenarioLandMap(ScenarioMapPreview* preview, const DlcScenarioTables* tables, int32_t item);
// Additional-content scenario 78..127: its colours, 0xFF hiding the land;
// any other id hides every land.
void PreviewDlcScenarioLandMap(ScenarioMapPreview* preview, const DlcScenarioTables* tables, int32_t id);

// ------------------------------------------------------------ the content list

namespace UiFilteringFunc {
namespace DominyScenarioSelect {
// Scenario `id` is in the content list when it is 78..127 and its content
// item is registered.
bool IsMatchCampaignScenarioForDLC(int32_t id, int32_t parameter);
// Scenario `id` is in the edit scenario list when it is one of the edit
// scenario slots 28..77.
bool IsMatchCampaignScenarioForEdit(int32_t id, int32_t parameter);
}  // namespace DominyScenarioSelect
}  // namespace UiFilteringFunc

class CDominyScenarioSelectLine : public CUiLineTmpl<CAMPAIGNSCENARIO_ID> {
 public:
  void Draw() override;

 private:
  CPrimFont name_;
};

using DominyScenarioFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::DominyScenarioSelect::IsMatchCampaignScenarioForDLC, 0, 0, 1>>;
using DominyScenarioList = CListMVCTmpl<128, 10, CDominyScenarioSelectLine, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>,
                                        CListLayout<30>, DominyScenarioFiltering, CSortingManagerTmpl<>>;
// The same list over the edit scenario slots: only its filter differs.
using DominyEditScenarioFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::DominyScenarioSelect::IsMatchCampaignScenarioForEdit, 0, 0, 1>>;
using DominyEditScenarioList = CListMVCTmpl<128, 10, CDominyScenarioSelectLine, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>,
                                            CListLayout<30>, DominyEditScenarioFiltering, CSortingManagerTmpl<>>;

// -------------------------------------------------- the edit scenario info

// The land colours of the realm as it stands: a land whose holder is a
// valid officer of an influence 0..39 takes that influence's colour, any
// other land is hidden.
void PreviewRealmLands(ScenarioMapPreview* preview);

// CDominyOriginalScenarioInfoCtrl: an edit scenario once it is loaded, its
// information, its lands and its rulers. Decide reports through the
// accept listener, cancel through the cancel listener.
class CDominyOriginalScenarioInfoCtrl : public CCtrlWindow {
 public:
  // The children set up, added and placed, the map shown for display.
  void SetUp() override;
  void TearDown() override;
  // The decide buttons (sound 3, accept listener) and the cancel buttons
  // (sound 5, cancel listener) of pad 0; true for either.
  bool OnInput() override;
  // The map from the realm's lands.
  void OnUpdate() override {
    PreviewRealmLands(&mapPreview);
    ShowLandColours(&map, mapPreview.colours);
  }

  // Shows the edit scenario `id` (28..77).
  void Activate(int32_t id);
  void Deactivate();

  CDominyScenarioSelectDLCEditInfoWin info;
  CLandMap map;
  CDominyScenarioSelectRulerInfoWin rulers;
  ScenarioMapPreview mapPreview{};
};

// ------------------------------------------------------------------ the window

class CDominyScenarioSelectWindow : public CCtrlWindow {
 public:
  using ResultCallback = void (*)(void* owner);

  // The children set up, added and placed, the listeners installed, the
  // flags clear; the tables reset with the built-in colours loaded; the
  // five built-in scenarios' set-up data read and stored (empty for a
  // file that cannot be read).
  void SetUp() override;
  // The eight children out of the child table.
  void TearDown() override;

  // Opens on `result` (outside 0..127: 0): ids 0..5 on their wheel item,
  // edit ids on item 6, content ids in the content list.
  void OpenScenarioSelect();
  // The flags clear, the current view's windows closed, the help owner
  // back to the frame's.
  void CloseScenarioSelect();

  // The listeners.
  void OnWheelEvent(int32_t event);
  void OnListEvent(int32_t event);

  void* owner = nullptr;
  ResultCallback onResult = nullptr;
  // The frame's tables; the window's own when the owner gives none.
  DlcScenarioTables* tables = &ownTables;

  uint8_t open = 0;
  uint8_t rulerShown = 0;
  int32_t result = 0;
  int32_t mode = kScenarioSelectModeMain;
  CDominyScenarioSelectMenuWin wheel;
  CLandMap map;
  CDominyScenarioSelectInfoWin info;
  CDominyScenarioSelectRulerInfoWin rulers;
  CListWindow<DominyScenarioList, int32_t> list;
  CDominyScenarioSelectDLCEditInfoWin dlcInfo;
  CLandMap dlcMap;
  CDominyScenarioSelectRulerInfoWin dlcRulers;
  ScenarioMapPreview mapPreview{};
  ScenarioMapPreview dlcMapPreview{};
  DlcScenarioTables ownTables{};
  ScenarioSetupData stored[kBuiltinScenarios]{};
  // Whether copy k came from its file (an unread one is kept empty).
  bool storedRead[kBuiltinScenarios]{};

 private:
  void Report(int32_t scenario);
  void PreviewWheelItem(int32_t item);
  void PreviewDlc(int32_t id);
  // Stored copy `slot` (0..4) into the global set-up data and applied to
  // the realm (ApplyScenarioStartData), whose influences the rulers' grid
  // reads. A copy that was never read, and any other slot, leave the realm
  // empty (ClearRealmState) instead.
  void LoadScenarioSnapshot(int32_t slot);
  void ShowMainView();
  void HideMainView();
  void ActivateDlcScenarioView();
  void HideDlcView();
  void SetHelpOwner();
};
