#pragma once
// CInfoComBattle: the info menu's battle information command. Three
// windows open together over the paused battle: the list of the battle's
// armies and bases in three category tabs (side 0's armies, side 1's,
// the bases), the detail of the line under the cursor, and the battle's
// victory and defeat conditions, and the history page
// (battle_history_win.h) that the list's history button switches to, and
// the purpose page (battle_purpose_win.h) that the purpose button opens
// under game-mode flag 0x200. The scene's battle map window (CInfoMap)
// takes the layout of the page shown (UpdateArmyTargetRange) and, on the
// history page, the selected entry's marks; the purpose page's layout
// joins with the map window, which the command does not hold.
//
// Sections: the list (items, line, tab, window), the explain window, the
// condition window, the command.
//
// List items (the numbering of the army-order lists too): 0..249 entries
// of side 0, 250..499 entries of side 1, 500..519 bases 0..19, 520 never
// listed.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_list_predicates.h"
#include "game/modes/infomenu/battle_history_win.h"
#include "game/modes/infomenu/battle_purpose_win.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/ui/dominy_window.h"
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

class CInfoMap;

// ---------------------------------------------------------------- the list ---

enum BTL2D_BTLINFO_LIST_ID : int32_t {};
enum BTL2D_BTLINFO_CATEGORY_ID : int32_t {};

inline constexpr int32_t kBattleInfoTabSide0 = 0;
inline constexpr int32_t kBattleInfoTabSide1 = 1;
inline constexpr int32_t kBattleInfoTabBases = 2;

class CUiSBattleInfoListElement : public CUiLineTmpl<BTL2D_BTLINFO_LIST_ID> {
 public:
  // Slot 2: an army line (its officer's name, its status label and the
  // players' marker) or a base line (kind name, level, kind icon, level
  // label); an empty line for an item that names nothing (520 included).
  // Each kind of line fills and queues only its own group, so a line that
  // turns from an army into a base never shows the other's leftovers.
  void Draw() override;

  // The army group.
  CPrimFont name;
  CPrimFont status;
  CPrimSprt kindIcon;
  // The base group (DrawBaseInfoLine).
  CPrimFont baseName;
  CPrimFont baseLevel;
  CPrimSprt baseKindIcon;
  CPrimSprt levelLabel;
};

// A base line of the list: the owner-coloured base icon, the base kind's
// name (colour 3 or 10 by owner side, 4 or 16 while selected, 1 for no
// owner), the level mark and the level plus one. False (nothing laid out)
// for a base outside 0..19 or without its record.
bool DrawBaseInfoLine(CUiSBattleInfoListElement* line, int32_t base);

class CUiBattleInfoTab : public CUiSimpleTabTmpl<BTL2D_BTLINFO_CATEGORY_ID> {
 public:
  // Slot 1: system text 942 with the side's name for tabs 0 and 1, system
  // text 786 for the bases.
  void Update() override;

  char label[128] = {};
};

using BattleInfoFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::BattleInfo::IsMatchCategory, 0, 2, 0>>;
using BattleInfoSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BattleInfoSort, 0>>;
using BattleInfoList = CListMVCTmpl<kBattleListItems, 10, CUiSBattleInfoListElement, CUiBattleInfoTab,
                                    CUiIndexTmpl<0>, CListLayout<1>, BattleInfoFiltering, BattleInfoSorting,
                                    &IsDisableBattleInfoList>;

class CBattleInfoListWin : public CListWindow<BattleInfoList, int32_t> {
 public:
  // Slot 14: the managers bound, the items rebuilt, the visible ids copied.
  void SetUp() override;
  // Slots 24 and 36: decide and button 0x800000 do nothing on this list.
  bool OnDecide() override { return false; }
  bool OnPadBit23(bool) override { return false; }
  // Slot 37: the history button, except in the preparation phase.
  bool OnPadBit20(bool) override { return !InPreparation(); }

  // The category (first filter's parameter).
  int32_t CurrentCategory() const;
  // Marks the bases tab as passed over by the category keys, or clears
  // the mark.
  void SetBasesTabAvailable(bool available);
};

// ------------------------------------------------------ the explain window ---

// An order as the explain window shows it: kind 0 follow, 1 attack an
// army, 2 attack a base, 3 defend a base, 4 free action; the target (an
// army below 250, a base below 20, -1 none).
inline constexpr int32_t kBattleInfoOrderNone = 6;
struct BattleInfoOrder {
  int32_t kind = kBattleInfoOrderNone;
  int32_t target = -1;
};
// The order the army follows in the battle: its order word 0..4 with the
// target its AI pursues (kind 0 the army its follow request names while it
// runs, else its own target army; kind 1 its target army; kinds 2 and 3
// its target base); kind 6 for an army without a record or another word.
BattleInfoOrder ReadBattleInfoOrder(int32_t army);
// Whether an order's target exists: armies below 250, bases below 20;
// kind 4 has none.
bool HasBattleInfoOrderTarget(const BattleInfoOrder& order);

// The detail panels of the explain window, laid out from `origin` (the
// 516 x 82 frame's corner) into `texts` without queueing them.
inline constexpr int32_t kBattleDetailPanelTexts = 10;
// A base: its kind's name, the owner label with the owner side's name, the
// value label with the base's value and the garrison label with the
// figure the caller gives. False for a base outside 0..19 or without its
// record.
bool DrawBaseDetailPanel(CPrimFont texts[kBattleDetailPanelTexts], Point2D origin, int32_t base, int32_t garrison);
// An army on a side: its officer's name, the counts of its side set-up
// entry (system text 23 instead in siege battles), its grade icon, the
// name of `order` and its target. False for an army on no side.
bool DrawArmyDetailPanel(CPrimFont texts[kBattleDetailPanelTexts], CPrimSprt* gradeIcon, Point2D origin, int32_t army,
                         const BattleInfoOrder& order);

class CBattleInfoExplainWin : public CDominyWindowBase {
 public:
  // Slot 14: the frame and the state back to nothing shown.
  void SetUp() override;
  // Slot 18: the blink counter runs by the frame's ticks.
  void OnUpdate() override;
  // Slot 19: the detail of the shown tab and item.
  void DrawContents() override;
  // The target override back to none.
  void ResetOverride() { overrideOrder = {kBattleInfoOrderNone, kBattleNoArmy, -1}; }
  // The scene's battle map marks what the window details, pulsing by its
  // blink counter: the base of the bases tab, or an army that is in the
  // fight (neither out of action nor withdrawn); every other mark cleared.
  void MarkOnBattleMap() const;

  struct Override {
    int32_t kind;
    int32_t army;
    int32_t target;
  } overrideOrder = {kBattleInfoOrderNone, kBattleNoArmy, -1};
  int32_t tab = kBattleInfoTabSide0;
  int32_t item = kBattleNoArmy;
  int32_t blink = 0;

  CPrimStretch9 frame;
  static constexpr int32_t kTexts = kBattleDetailPanelTexts;
  CPrimFont texts[kTexts];
  CPrimSprt gradeIcon;
};

// ---------------------------------------------------- the condition window ---

// A 288 x 154 box with a title and a wrapped body text, queued.
struct TitledTextBox {
  CPrimStretch9 frame;
  CPrimStretch9 inner;
  CPrimFont title;
  CPrimFont body;
};
inline constexpr float kTitledTextBoxWidth = 288.0f;
inline constexpr float kTitledTextBoxHeight = 154.0f;
void DrawTitledTextBox(TitledTextBox* box, Point2D origin, const char* title, int32_t titleColour, const char* body);
// The victory box (system text 26, colour 13) with `victory` and under it
// the defeat box (system text 27, colour 4) with `defeat`.
void DrawBattleConditionPanel(TitledTextBox boxes[2], Point2D origin, const char* victory, const char* defeat);

class CBattleConditionInfoWin : public CDominyWindowBase {
 public:
  void SetUp() override;
  // Slot 19: the victory and defeat boxes.
  void DrawContents() override;

  TitledTextBox boxes[2];
};

// ------------------------------------------------------------- the command ---

// The scene's battle map under the info menu and its pages (ShowBattleMap,
// HideBattleMap); null without the scene's table or its map window.
CInfoMap* GetInfoMenuBattleMap();
// Every mark of the scene's battle map cleared, then base `base` (0..19)
// marked where it stands, pulsing at frame `blink`; another base marks
// nothing. Nothing without the map.
void MarkBaseOnInfoMenuBattleMap(int32_t base, int32_t blink);
// Whether the map is up or on its way (its state neither closed nor idle):
// a page opened then leaves the map as it finds it.
bool IsInfoMenuBattleMapShown();

class CInfoComBattle : public CIMSubMenu {
 public:
  // Slot 1: the 12-tick opening and the 8-tick closing.
  void Update() override;
  void Draw() override;
  // Slot 6, while open (3, 4 or 7): cancel goes back, the pause button
  // leaves the menu (goes back before the battle begins), button 0x800000
  // opens the purpose page under game-mode flag 0x200; while the history or
  // the purpose page opens or is up, it has the pad; else the list.
  bool Input() override;
  // Slot 9: see the source.
  void Open(int32_t open, int32_t immediate, int32_t notify) override;
  // Slot 13: before every opening.
  void SetUp() override;

  // The list's listener.
  static void OnListEvent(void* command, int32_t code);
  // The history page's callback: back to the situation page, or out of
  // the command when it was opened for the history only, or out of the
  // whole menu after the pause button.
  static void OnHistoryWindowEvent(void* command);
  // The purpose page's callback: back to the situation page, or out of
  // the whole menu after the pause button.
  static void OnPurposeWindowEvent(void* command);
  // Button 0x800000 of the situation page: the purpose page opens over
  // the stepped-back page.
  void OpenPurposePage();
  // The list's history button: the situation page steps back and the
  // history page opens.
  void OpenHistoryPage();
  // The current tab and item from the list.
  void ReadCurrent();

  CBattleConditionInfoWin condition;
  CBattleInfoExplainWin explain;
  CBattleInfoListWin list;
  CBattleHistoryListWin history;
  CBattlePurposeInfoWin purposePage;

  // Written by SetWindowModeWords before an opening: 0 from the command
  // list, 1 (the history only) from the 0x100000 shortcut; then the
  // pad-state entry (2 the combined pads) and the controlling pad (-1
  // any).
  uint8_t windowMode = 0;
  int32_t padWords[2] = {2, -1};
  int32_t currentTab = kBattleInfoTabSide0;
  int32_t currentItem = kBattleNoArmy;
  // Set on opening when the map was already up or moving: the command then
  // neither shows it nor takes it down.
  uint8_t mapAlreadyShown = 0;

 private:
  // The pad the screen guide names: the controlling pad when the menu
  // runs with two pads, else any pad (-1).
  int32_t GuidePad() const;
};
