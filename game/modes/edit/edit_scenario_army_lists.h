#pragma once
// The scenario editor's three army lists: the scenario's 40 army slots for
// adding an army and for the alliance settings' army choice, and the
// user's 40 edit armies for deleting one. All three show every item
// (EditArmy::IsMatchCategory keeps them all), ten lines a page, in id
// order, without a visible tab or index.
//
// A scenario army slot is a realm army record of the edit table (the block
// that holds the edit slots); its line names the influence that holds it,
// or shows the unused-slot text.

#include <cstdint>

#include "game/app/edit_work_accessors.h"
#include "game/data/state/edit_army_record.h"
#include "game/modes/edit/edit_army_file_windows.h"
#include "game/modes/edit/edit_list_configs.h"
#include "game/modes/edit/edit_scenario_union_ctrl.h"
#include "game/ui/list_data_base.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"

using ScenarioArmySlot = RealmArmyRecord;
inline constexpr int32_t kScenarioArmySlots = 40;
inline constexpr int32_t kScenarioArmyLines = 10;
inline constexpr int32_t kScenarioArmyLayout = 9;
// The text of a slot that is not in use.
inline constexpr int32_t kScenarioArmyUnusedText = 272;

// Slot n (0..39) of the edit table; null outside that range or before the
// table exists.
const ScenarioArmySlot* GetScenarioArmySlot(int32_t n);
// The influence that holds the slot: its signed influence byte.
int32_t GetScenarioArmySlotInfluence(const ScenarioArmySlot& slot);
// What a slot's line shows: the name of its influence while it is in use
// (flag bit 0), else the unused-slot text.
const char* GetScenarioArmySlotText(const ScenarioArmySlot& slot);
// The line colour: 5 disabled, else 0 on the cursor line and 4 elsewhere.
int32_t GetScenarioArmyLineColour(bool cursor, bool disabled);

// The slot's text at (x + 48, y + 14), left-aligned, unfitted, in the line
// colour. The marker is the caller's and is not touched.
void SetupScenarioArmyLinePrims(const ScenarioArmySlot& slot, CPrimFont* text, float x, float y, bool cursor,
                                bool disabled);

// The line of army slot n: the marker (built hidden, never set) and the
// text. An item outside 0..39 or a missing table draws nothing.
class CUiLineScenarioArmySlot : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimSprt marker;
  CPrimFont text;
};
class CUiLineEditScenarioArmyAdd : public CUiLineScenarioArmySlot {};
class CUiLineEditScenarioArmySel : public CUiLineScenarioArmySlot {};
// The user's edit armies are drawn as the army editor's file lines.
class CUiLineEditScenarioArmyDel : public CUiLineEditArmyFileSel {};

template <class Line>
using ScenarioArmyList =
    CListMVCTmpl<kScenarioArmySlots, kScenarioArmyLines, Line, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>,
                 CListLayout<kScenarioArmyLayout>, EditArmyFileSelFiltering, EditUnsortedSorting>;
using EditScenarioArmyAddList = ScenarioArmyList<CUiLineEditScenarioArmyAdd>;
using EditScenarioArmySelList = ScenarioArmyList<CUiLineEditScenarioArmySel>;
using EditScenarioArmyDelList = ScenarioArmyList<CUiLineEditScenarioArmyDel>;

// Whether scenario army slot n (0..39) is in use (flag bit 0); false
// outside that range or before the edit table exists.
bool IsScenarioArmySlotInUse(int32_t n);

// The windows rebuild their list on set-up, so a slot filled or an army
// deleted since the last opening shows at once; each opening greys the
// items whose record is not in use.
template <class List, bool (*InUse)(int32_t)>
class CScenarioArmyListWin : public CListWindow<List, int32_t> {
 public:
  void SetUp() override {
    CListWindow<List, int32_t>::SetUp();
    this->RebuildList();
  }
  void OnActivate() override {
    CUiListBase* data = this->Data();
    if (data == nullptr) return;
    for (int32_t n = 0; n < data->capacity; ++n) UiListBase::SetDisabledBit(data, n, !InUse(n));
  }
};
class CUiEditScenarioArmyAddListWin : public CScenarioArmyListWin<EditScenarioArmyAddList, &IsScenarioArmySlotInUse> {
};
class CUiEditScenarioArmySelListWin : public CScenarioArmyListWin<EditScenarioArmySelList, &IsScenarioArmySlotInUse> {
};
class CUiEditScenarioArmyDelListWin : public CScenarioArmyListWin<EditScenarioArmyDelList, &IsEditArmyUsed> {};
