#pragma once
// The information menu's overview of the realm's influences
// (CDominyInfoAllianceWindow): a list of every influence with its land and
// officer counts, the land map with the selected influence's lands lit,
// and one of two pages about the influence under the list's cursor: the
// economy page (CDominyAllianceInfo063: funds, income per turn, land
// facilities) or the relations page (CDominyAllianceInfo064: allies, the
// friendliest and the most hostile influences). Button 20 flips the page;
// a cursor move refreshes the page and the map. Nothing in the realm
// changes.
//
// Sections: the list, the pages, the window.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/realm/realm_list_predicates.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

inline constexpr int32_t kInfluenceInfoItems = 40;
inline constexpr int32_t kInfluenceInfoLines = 10;
inline constexpr int32_t kInfluenceInfoAllySlots = 6;
inline constexpr int32_t kInfluenceInfoShortSlots = 3;
inline constexpr int32_t kInfluenceInfoFeatureKinds = 7;
inline constexpr int32_t kInfluenceInfoGuide = 42;
inline constexpr int32_t kInfluenceInfoMessageOwner = 256;

enum INFLUENCE_INFO_PAGE_ID : int32_t {
  INFLUENCE_INFO_PAGE_ECONOMY = 0,
  INFLUENCE_INFO_PAGE_RELATIONS = 1,
  INFLUENCE_INFO_PAGE_COUNT = 2,
};

// ------------------------------------------------------------------ the list

// One influence: its name, the lands it holds and its officers in play,
// counted each time the line is drawn; colour 0 under the cursor, else 4.
class CUiLineInfluenceInfo : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimFont name;
  CPrimFont lands;
  CPrimFont officers;
};

// The header over the list: a plate, the land mark over the land column
// and the officer column's caption.
class CUiIndexInfluenceInfo : public CUiIndexTmpl<0> {
 public:
  void BeforeDraw() override;

  CPrimStretch9 plate;
  CPrimSprt landMark;
  CPrimFont officerCaption;
};

using CInfluenceInfoFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Influence::IsValid, 0, 0, 1>>;
using CInfluenceInfoList =
    CListMVCTmpl<kInfluenceInfoItems, kInfluenceInfoLines, CUiLineInfluenceInfo, CUiTabTmpl<int32_t>,
                 CUiIndexInfluenceInfo, CListLayout<69>, CInfluenceInfoFiltering, CSortingManagerTmpl<>>;

// The influences in number order. Decide is never taken (no code 1);
// cancel gives 2 and a fresh press of button 20 gives 3 (the page button;
// holding it does not repeat).
class CUiInfluenceInfoListDriverd : public CListWindow<CInfluenceInfoList, int32_t> {
 public:
  bool OnDecide() override { return false; }
  bool OnCancel() override { return true; }
  bool OnPadBit20(bool fresh) override { return fresh; }
};

// ----------------------------------------------------------------- the pages

// The economy page of `influence` at (633, 341): its funds, its income per
// turn from the owner's table and how many facilities of each kind 1..7 its
// lands have, all read when drawn. Blank for an influence outside 0..39 or
// without a table.
class CDominyAllianceInfo063 : public CDominyWindowBase {
 public:
  void DrawContents() override;

  CPrimStretch9 frame;
  CPrimStretch9 plates[2];
  CPrimSprt headingLine;
  CPrimFont headings[3];
  CPrimSprt pictograms[6];
  CPrimFont amounts[6];
  CPrimSprt featureLines[kInfluenceInfoFeatureKinds];
  CPrimFont featureNames[kInfluenceInfoFeatureKinds];
  CPrimFont featureCounts[kInfluenceInfoFeatureKinds];
  int32_t influence = -1;
  // The owner's income table (kInfluenceIncomeEntries entries), null none.
  const CounterBlock* incomeTable = nullptr;
};

// The relations page of `influence` at (583, 341): up to six allies with
// the alliance term each holds, the three friendliest and the three most
// hostile influences. The lists are chosen by Load; the terms are read when
// drawn.
class CDominyAllianceInfo064 : public CDominyWindowBase {
 public:
  void DrawContents() override;
  // `influence` = s and its three lists chosen afresh; for an s outside
  // 0..39 only `influence` is taken (the page then draws nothing).
  void Load(int32_t s);

  CPrimStretch9 frame;
  CPrimStretch9 plates[3];
  CPrimSprt lines[9];
  CPrimFont headings[3];
  CPrimFont allyNames[kInfluenceInfoAllySlots];
  CPrimFont allyTerms[kInfluenceInfoAllySlots];
  CPrimFont allyUnits[kInfluenceInfoAllySlots];
  CPrimFont friendlyNames[kInfluenceInfoShortSlots];
  CPrimFont hostileNames[kInfluenceInfoShortSlots];
  int32_t influence = -1;
  // Influence numbers, -1 for an empty slot.
  int32_t allies[kInfluenceInfoAllySlots] = {-1, -1, -1, -1, -1, -1};
  int32_t friendliest[kInfluenceInfoShortSlots] = {-1, -1, -1};
  int32_t mostHostile[kInfluenceInfoShortSlots] = {-1, -1, -1};
};

// The pages' drawing at their fixed origins, everything but the relations
// page's lists read from the realm as it is now; nothing for a null page,
// an influence outside 0..39 or (economy) a page without an income table.
void DrawInfluenceEconomyPage(CDominyAllianceInfo063* page);
void DrawInfluenceRelationsPage(CDominyAllianceInfo064* page);

// The facilities of kind 1..7 on the lands of influence a (holder with a
// person, of influence a), counted by kind: counts[k - 1]. All 0 for an a
// outside 0..39.
void CountInfluenceFacilities(int32_t a, int32_t counts[kInfluenceInfoFeatureKinds]);

// ---------------------------------------------------------------- the window

class CDominyInfoAllianceWindow : public CCtrlWindow {
 public:
  CDominyInfoAllianceWindow() = default;
  CDominyInfoAllianceWindow(const CDominyInfoAllianceWindow&) = delete;
  CDominyInfoAllianceWindow& operator=(const CDominyInfoAllianceWindow&) = delete;

  // Slot 9 (open, a, b; only `open` is read). Opening: the list rebuilt
  // and shown (kind 5) with the focus, the map shown (kind 0) with the
  // selected influence's lands lit, the incomes computed, the current
  // page shown for the list's influence, screen guide 42, help owner 256.
  // Closing: the list (18), the map and the current page (13) close; the
  // page is kept for the next opening.
  void Open(int32_t open, int32_t a, int32_t b) override;
  // Slot 14: the four children set up, placed and added (map, list,
  // economy, relations); the list has the focus and reports here; the map
  // only shows, every land in its holder's colour; page 0.
  void SetUp() override;
  // Slot 15: the children emptied and removed.
  void TearDown() override;

  // The list's listener: 2 tells the owner, 3 flips the page, 13..16 (a
  // cursor move) refresh the page and the map.
  void OnInfluenceListEvent(int32_t code);
  // Every land whose holder serves the list's current influence lit on the
  // map, every other land dark.
  void RefreshInfluenceLandHighlight();

  CLandMap landMap;
  CUiInfluenceInfoListDriverd influenceList;
  CDominyAllianceInfo063 economyPage;
  CDominyAllianceInfo064 relationsPage;
  // INFLUENCE_INFO_PAGE_ID, -1 before the set-up.
  int32_t page = -1;
  CounterBlock incomeTable[kInfluenceInfoItems] = {};

 private:
  void ShowPageFor(int32_t influence);
};
