#pragma once
// The windows the scenario editor's controllers share: the scenario menu's
// two panels (the explanation and the ruler overview), the officer card
// beside the placement windows and the officer chooser over the 2,103
// realm officers, with its line and tab.
//
// Sections: the panels, the officer card, the officer chooser.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_list_configs.h"
#include "game/modes/edit/edit_scenario_map.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_quad.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"

// ---------------------------------------------------------------- the panels
// The scenario's title 13 units and its explanation 53 units below the
// panel's top. The scenario menu points the texts at its copies of the
// scenario's; without them the panel draws nothing.
class CEditScenarioScenarioExplWin : public CDominyWindowBase {
 public:
  void DrawContents() override;

  const char* title = nullptr;
  const char* explanation = nullptr;

 private:
  CPrimFont title_;
  CPrimFont explanation_;
};

inline constexpr float kRulerOverviewColumnPitch = 194.0f;
inline constexpr float kRulerOverviewRowPitch = 28.0f;

// The title, then the influences 0..23 that have a ruler in a grid of
// four columns and six rows, each by its colour swatch and its name
// (GetRulerOverviewCell).
class CEditScenarioRulerInfoWin : public CDominyWindowBase {
 public:
  void DrawContents() override;

  const char* title = nullptr;

 private:
  CPrimFont title_;
  CPrimFont names_[kRulerOverviewInfluences];
  CPrimQuad swatches_[kRulerOverviewInfluences];
};

// ----------------------------------------------------------- the officer card
// The officer shown, the caption's officer and influence, and the slot the
// officer sits in (-1 none).
class CEditCharacterSelectInfoWin : public CDominyWindowBase {
 public:
  void DrawContents() override;
  // Officer `officer` (0..2102, else none) with the caption of officer
  // `caption` and influence `influence`, in slot `slot`.
  void Show(int32_t officer, int32_t caption, int32_t influence, int32_t slot);

  int32_t officer = -1;
  int32_t captionOfficer = -1;
  int32_t captionInfluence = -1;
  int32_t slot = -1;

 private:
  CPrimFont texts_[3];
};

// ------------------------------------------------------- the officer chooser
inline constexpr int32_t kEditSnrBushouLines = 10;

// The name colour of an officer line showing officer `officer`: 11 for a
// created officer (850..1699) whose slot copies a master character, else 5
// on a disabled line, 0 under the cursor and 4 elsewhere.
int32_t GetEditOfficerLineColour(int32_t officer, bool cursor, bool disabled);

// The line: the officer's name (GetScenarioOfficerName) at (+22, +14)
// fitted to 144, coloured as the recommended-officer line but for the
// disabled colour, which this list never shows.
class CUiEditSnrBushouSelLine : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimFont font;
};

// Category 0..4: system texts 8..12; 5: system text 71; 6..22 the player's
// names of the blocks of 50 created officers. Null (the tab keeps its
// label) otherwise.
const char* GetEditSnrCategoryTitle(int32_t category, char* buffer, int32_t bytes);

class CUiSimpleTabEditSnrBushouSel : public CUiSimpleTabTmpl<int32_t> {
 public:
  // As wide as the lines less the inset, set at every refresh.
  static constexpr bool kSpansList = true;

  void Update() override {
    if (const char* shown = GetEditSnrCategoryTitle(value, caption_, sizeof caption_)) title = shown;
  }

 private:
  char caption_[16] = {};
};

using EditSnrBushouSelList =
    CListMVCTmpl<kEditSnrBushouItems, kEditSnrBushouLines, CUiEditSnrBushouSelLine, CUiSimpleTabEditSnrBushouSel,
                 CUiIndexTmpl<0>, CListLayout<63>, EditSnrBushouSelFiltering, EditSnrBushouSelSorting>;

class CEditSnrBushouSelListWin : public CListWindow<EditSnrBushouSelList, int32_t> {
 public:
  // The base's binding, then the list built.
  void SetUp() override;
  // Hides officer 0..2102 from the list (or shows it again); the list is
  // rebuilt by the caller.
  void Hide(int32_t officer, bool hidden);
  bool IsHidden(int32_t officer) const;
  // The land and influence filters back to -1 (any), the list rebuilt.
  void ResetPlaceFilters();
  // Puts the cursor on officer `officer` when the list shows it.
  void FindOfficer(int32_t officer);
};
