#pragma once
// The scenario roster controller of the scenario menu: the three-item
// roster menu, the lists of the player's created officers to add and of
// the scenario's created-officer slots to remove, with the officer sheet
// beside them, and the list of the officers the player may choose as his
// own character, with the officer card. Adding and removing are written
// at once; the selectable flags are snapshotted when their list opens and
// put back when it is cancelled. The rules are edit_scenario_roster's.
//
// Sections: the created-officer lists, the selectable-officer list, the
// controller.
//
// Threads: the thread that steps the edit screens.

#include <array>
#include <cstdint>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/modes/edit/edit_bushou_file_list.h"
#include "game/modes/edit/edit_bushou_info.h"
#include "game/modes/edit/edit_list_configs.h"
#include "game/modes/edit/edit_scenario_map_ctrl.h"
#include "game/modes/edit/edit_scenario_panels.h"
#include "game/modes/edit/edit_scenario_roster.h"
#include "game/ui/command_menus.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_model/two_row_list_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_two_tab_tmpl.h"

inline constexpr int32_t kRosterMenuMessage = 160;
inline constexpr int32_t kRosterMenuMessageResource = 26050;
inline constexpr int32_t kHelpRosterMenu = 8;
inline constexpr int32_t kHelpSelectableOfficers = 310;
// The roster menu's items.
inline constexpr int32_t kRosterItemAdd = 0;
inline constexpr int32_t kRosterItemRemove = 1;
inline constexpr int32_t kRosterItemSelectable = 2;
// Edit-data text row of the removal question.
inline constexpr int32_t kEditTextRemoveCreatedOfficer = 6;

// ================================================== the created-officer lists
inline constexpr int32_t kEditScenarioBushouLines = 10;

// The add list's line over created-officer record `item` (0..1199),
// without the copy flag: always the record's own name (system text 272
// for one not in use), in the base colour.
class CUiLineEditScenarioBushouAdd : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimFont font;

 private:
  char name_[kEditNameBytes + 3] = {};
};
// Tab c: the player's name of the block of 50 records or slots.
// Both span the list: as wide as its lines less the inset, every refresh.
class CUiSimpleTabEditScenarioBushouAdd : public CUiSimpleTabEditBushouFileSel {
 public:
  static constexpr bool kSpansList = true;
};
class CUiSimpleTabEditScenarioBushouDel : public CUiSimpleTabEditBushouFileSel {
 public:
  static constexpr bool kSpansList = true;
};

// The own name of scenario slot `slot` (0..849), terminated within its
// field; the empty text for a slot not in use.
const char* GetScenarioSlotLineName(int32_t slot, char* out, int32_t outBytes);
// What a scenario officer line shows for `record` (null: nothing to show).
// With `copy` set, a record copying master character c shows the person
// name of c in colour 11, dimmed to alpha 128 on a disabled line; else a
// record in use shows its own name and one not in use system text 272,
// both in the base colour (5 disabled, 0 on the cursor, else 4).
struct ScenarioOfficerLineLook {
  const char* text;
  int32_t colour;
  uint8_t alpha;
};
ScenarioOfficerLineLook GetScenarioOfficerLineLook(const EditOfficerData* record, bool cursor, bool disabled, bool copy,
                                                   char* name, int32_t nameBytes);
// Lays that text out at (+48, +14) from the line, left-aligned.
void SetupScenarioOfficerLinePrims(CPrimFont* text, float x, float y, const EditOfficerData* record, bool cursor,
                                   bool disabled, bool copy, char* name, int32_t nameBytes);

// The remove list's line over scenario slot `item` (0..849), with the copy
// flag: a slot that copies a master character goes by that person's name.
class CUiLineEditScenarioBushouDel : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimFont font;

 private:
  char name_[kEditNameBytes + 3] = {};
};

using EditScenarioBushouAddList =
    CListMVCTmpl<kEditScenarioBushouItems, kEditScenarioBushouLines, CUiLineEditScenarioBushouAdd,
                 CUiSimpleTabEditScenarioBushouAdd, CUiIndexTmpl<0>, CListLayout<kEditBushouFileLayout>,
                 EditScenarioBushouAddFiltering, EditUnsortedSorting>;
using EditScenarioBushouDelList =
    CListMVCTmpl<kEditScenarioBushouItems, kEditScenarioBushouLines, CUiLineEditScenarioBushouDel,
                 CUiSimpleTabEditScenarioBushouDel, CUiIndexTmpl<0>, CListLayout<kEditBushouFileLayout>,
                 EditScenarioBushouDelFiltering, EditUnsortedSorting>;

// Both lists are built when set up and again on every opening, as the
// officers the scenario holds change between openings; the category keys
// walk the 17 tabs.
class CEditScenarioBushouAddListWin : public CListWindow<EditScenarioBushouAddList, int32_t> {
 public:
  void SetUp() override;
  void OnActivate() override { RebuildList(); }
};
class CEditScenarioBushouDelListWin : public CListWindow<EditScenarioBushouDelList, int32_t> {
 public:
  void SetUp() override;
  void OnActivate() override { RebuildList(); }
};

// ============================================== the selectable-officer list
inline constexpr int32_t kEditRecommendBushouLines = 10;

// The name of influence 0..39 on its tab: none (the empty text) without a
// ruler that is an officer; its own name for a name id 0..57; else its
// ruler's (GetScenarioOfficerName), none when the ruler has no person.
const char* GetRecommendInfluenceName(int32_t influence);
// Influence tab -3: system text 71, -2: 852, -1: 319, 0..39 the
// influence's name (GetRecommendInfluenceName), 40: system text 758; null
// (the tab keeps its label) otherwise.
const char* GetRecommendInfluenceTabTitle(int32_t tab);
// Position tab 0: system text 70, 1..10 the name of position tab - 1,
// 11..27 the player's name of block tab - 11; null (the tab keeps its
// label) otherwise.
const char* GetRecommendPositionTabTitle(int32_t tab, char* buffer, int32_t bytes);

inline constexpr float kRecommendTabWidth = 294.0f;
class CEditRecommendBushouSelectListInfluenceTab : public CUiSimpleTabTmpl<int32_t> {
 public:
  CEditRecommendBushouSelectListInfluenceTab() { width = kRecommendTabWidth; }
  void Update() override {
    width = kRecommendTabWidth;
    if (const char* shown = GetRecommendInfluenceTabTitle(value)) title = shown;
  }
};
class CEditRecommendBushouSelectListPositionTab : public CUiSimpleTabTmpl<DOMINY_CHARACTER_SELECT_LIST_TAB_ID> {
 public:
  CEditRecommendBushouSelectListPositionTab() { width = kRecommendTabWidth; }
  void Update() override {
    width = kRecommendTabWidth;
    if (const char* shown = GetRecommendPositionTabTitle(static_cast<int32_t>(value), caption_, sizeof caption_)) title = shown;
  }

 private:
  char caption_[16] = {};
};

// The line: the marker (common sheet entry 3) at (+15, +14) while the
// officer is selectable, and his name (GetScenarioOfficerName) at
// (+47, +14) fitted to 144, queued as one range. A created officer whose
// slot copies a master character is named in colour 11; any other name in
// 5 while the line is disabled, else 0 under the cursor and 4 elsewhere
// (being selectable shows as the marker only). An item outside the
// officers draws nothing.
inline constexpr int32_t kRecommendMarkRecord = 3;
inline constexpr int32_t kRecommendCopyColour = 11;
class CEditRecommendBushouSelectLine : public CUiLineTmpl<BUSHOU_ID> {
 public:
  void Draw() override;
  int32_t NameColour() const;

  // The marker and the name are one range: they stay adjacent.
  CPrimSprt marker;
  CPrimFont font;
};

using EditRecommendBushouSelectList =
    CListMVCTmpl<kEditRecommendBushouItems, kEditRecommendBushouLines, CEditRecommendBushouSelectLine,
                 CUiTwoTabTmpl<int32_t, DOMINY_CHARACTER_SELECT_LIST_TAB_ID, CEditRecommendBushouSelectListInfluenceTab,
                               CEditRecommendBushouSelectListPositionTab>,
                 CUiIndexTmpl<0>, CListLayout<43>, EditRecommendBushouSelectFiltering, EditSnrBushouSelSorting>;

// The category keys step the influence row, pad bits 0x10000 / 0x20000
// the position row (CTwoRowListWindow); start (event 11) is reported.
class CEditRecommendBushouSelectListWin
    : public CTwoRowListWindow<EditRecommendBushouSelectList, kRecommendInfluenceSlot, kRecommendPositionSlot,
                               BUSHOU_ID> {
 public:
  // The base's binding, then the list built.
  void SetUp() override;
  bool OnPadBit3() override { return true; }
};

// ================================================================ the controller

class CEditScenarioUnionMenuCtrl : public CEditScenarioMapCtrlWindow {
 public:
  // The menu and the windows registered, not shown, and placed (the lists
  // at (97, 136), the selectable list at (97, 138), the sheet and the card
  // beside them); the menu and the lists report to their handlers.
  void SetUp() override;
  void TearDown() override;

  // The roster in front: the snapshot cleared, the menu focused, screen
  // message 160, help 8.
  void OpenScenarioUnionMenu();
  // The shared message reset, every window closed, the menu inactive.
  void CloseScenarioUnionMenu();

  // 1 opens the item under the cursor, 2 ends the roster (the owner's
  // callback).
  void OnRosterMenuEvent(int32_t event);
  // 1 adds the created officer under the cursor (asking first when the
  // scenario holds it already), 2 back to the menu, 5, 6 and 13..16 the
  // sheet follows the cursor.
  void OnAddCreatedOfficerEvent(int32_t event);
  // 1 asks to remove the slot under the cursor unless it is refused (the
  // officer placed, too few officers in play), 2 back to the menu, 5, 6
  // and 13..16 the sheet follows the cursor.
  void OnRemoveCreatedOfficerEvent(int32_t event);
  // 1 flips the selectable flag under the cursor, 11 back to the menu
  // keeping the flags, 2 back to the menu with every flag as it was when
  // the list opened; other events the card follows the cursor.
  void OnSelectableOfficerEvent(int32_t event);
  void OnMessageAnswer(int32_t answer) override;

  CEditScenarioUnionMenu menu;
  CEditScenarioBushouAddListWin addList;
  CEditScenarioBushouDelListWin removeList;
  CEditBushouInfoAllWin sheet;
  CEditRecommendBushouSelectListWin selectableList;
  CEditCharacterSelectInfoWin card;
  SelectableSnapshot snapshot;
  // The created officer being added and the slot it replaces (-1 none).
  int32_t addingOfficer = -1;
  int32_t targetSlot = -1;

 private:
  void MenuInFront();
  // Window `list` in the menu's place with the sheet or the card.
  void ListInFront(CDominyWindowBase* list, CDominyWindowBase* beside);
  // The sheet on created officer `created` (its work record and its own
  // look) or on scenario slot `slot` (its edit record and the master row
  // it copies).
  void ShowCreatedOfficer(int32_t created);
  void ShowScenarioSlot(int32_t slot);
  void OpenSelectableList();
  // Every window but the menu closed.
  void CloseLists();
  std::array<CDominyWindowBase*, 6> Windows() {
    return {&menu, &addList, &removeList, &sheet, &selectableList, &card};
  }
  // The slot's record as the sheet reads it; only its data part is shown.
  EditOfficerRecord shownSlot_{};
  // The created officer's own look as the sheet reads a character row.
  CharacterRecord shownLook_{};
};
