#pragma once
// The officer editor's lists of existing characters: the named-officer
// presets (the 83 named officers by kingdom, gender and category) and the
// face templates' tab and cursor gate. The lists themselves (cursor,
// paging, filters) are the list windows'; here are their lines, tabs and
// the slots they override.
//
// Sections: named-officer presets, face templates.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_list_configs.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"

// ===================================================== named-officer presets

inline constexpr int32_t kPresetVordaBushouLayout = 45;
inline constexpr int32_t kPresetListLines = 10;

// The person that names officer `officer` on its preset line: for an
// officer whose record exists (0..1700 and 1702..2007), the person the
// officer-to-person map links, when below 2270; -1 otherwise (no text).
int32_t GetPresetVordaBushouPerson(int32_t officer);

// The line: the officer's person name in 24-pixel glyphs at (+131, +14)
// and an empty second text at (+178, +24); colour 4 when disabled.
class CUiLinePresetVordaBushou : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override;

 private:
  CPrimFont name_;
  CPrimFont second_;
};

using PresetVordaBushouList =
    CListMVCTmpl<kKingdomBushouItems, kPresetListLines, CUiLinePresetVordaBushou, CUiSimpleKingdomTab,
                 CUiIndexTmpl<0>, CListLayout<kPresetVordaBushouLayout>, PresetVordaBushouFiltering,
                 EditUnsortedSorting>;
using CPresetVordaBushouListWin = CListWindow<PresetVordaBushouList, int32_t>;

// ============================================================ face templates

// The face-template list's tab: edit text tab + 300.
const char* GetPresetEditBushouSelTabText(int32_t tab);

class CUiSimpleTabPresetEditBushouSel : public CUiSimpleTabTmpl<PRESET_FILTER_CATEGORY_ID> {
 public:
  void Update() override { title = GetPresetEditBushouSelTabText(value); }
};

// Whether a list whose cursor previews on the model viewer may move now:
// not while the viewer still loads, nor while a shown officer's character
// resources are not ready (RequestViewerActorRsc). The face page's decide
// and template list events wait the same way.
bool IsViewerListMoveAllowed();

// A list window whose cursor, page and category moves wait for the model
// viewer (IsViewerListMoveAllowed): until then they are refused (answer
// false) and the list stays where it is.
template <class List>
class CViewerGatedListWin : public CListWindow<List, int32_t> {
  using Base = CListWindow<List, int32_t>;

 public:
  bool OnUp(bool wrap) override { return IsViewerListMoveAllowed() && Base::OnUp(wrap); }
  bool OnDown(bool wrap) override { return IsViewerListMoveAllowed() && Base::OnDown(wrap); }
  bool OnLeft(bool fresh) override { return IsViewerListMoveAllowed() && Base::OnLeft(fresh); }
  bool OnRight(bool fresh) override { return IsViewerListMoveAllowed() && Base::OnRight(fresh); }
  bool OnPrevCategory(bool wrap) override { return IsViewerListMoveAllowed() && Base::OnPrevCategory(wrap); }
  bool OnNextCategory(bool wrap) override { return IsViewerListMoveAllowed() && Base::OnNextCategory(wrap); }
};

// A list window whose screen plays the decide and cancel sounds itself:
// both still report their codes, silently.
template <class TWindow>
class CSilentChoiceListWin : public TWindow {
 public:
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
  void GetCancelSound(int32_t* sound) override { *sound = -1; }
};
