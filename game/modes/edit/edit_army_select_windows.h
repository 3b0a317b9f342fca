#pragma once
// The army editor's soldier, horse and banner selectors: one list of the
// kind's design files each, opened from the editor menu. The rules of
// their events are edit_army_menu's; these windows carry them out.
//
// Sections: the lines, the lists, the controllers.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/app/edit_table.h"
#include "game/modes/edit/designer_list_predicates.h"
#include "game/modes/edit/edit_army_menu.h"
#include "game/modes/edit/edit_bushou_file_list.h"
#include "game/modes/edit/edit_bushou_info.h"
#include "game/modes/edit/edit_design_files.h"
#include "game/modes/edit/edit_horse_create_ctrl.h"
#include "game/modes/edit/edit_list_configs.h"
#include "game/ui/list_data_base.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

inline constexpr int32_t kArmyDesignLines = 10;
inline constexpr int32_t kArmyDesignLayout = 9;
inline constexpr int32_t kArmyDesignPreviewRest = 15;

// ================================================================ the lines

// A design file line: the mark (kFileLineMarkRecord at (+16, +14)) of a
// used slot that carries its mark, hidden otherwise; the design file's
// label (GetEditDesignFileLabel) left-aligned at (+48, +14), colour 5 on a
// disabled line, kFileWindowPickedColour while the slot is the first pick
// of a copy or swap of `picks` (the design file list's words; null for
// the army editor's selectors), else 0 on the cursor line and 4
// elsewhere. Both are queued as one range, the mark first. A slot outside
// the kind's table draws nothing.
class CUiLineEditArmyDesignFileSel : public CUiLineTmpl<int32_t> {
 public:
  explicit CUiLineEditArmyDesignFileSel(int32_t kind_) : kind(kind_) {}
  void Draw() override;
  // The label's colour for the line's flags.
  int32_t LabelColour() const;

  int32_t kind;
  const EditDesignFileSel* picks = nullptr;
  // The mark and the label are one range: they stay adjacent.
  CPrimSprt marker;
  CPrimFont font;
  char text[32] = {};
};
class CUiLineEditSoldierFileSel : public CUiLineEditArmyDesignFileSel {
 public:
  CUiLineEditSoldierFileSel() : CUiLineEditArmyDesignFileSel(EDIT_KIND_SOLDIER) {}
};
class CUiLineEditHorseFileSel : public CUiLineEditArmyDesignFileSel {
 public:
  CUiLineEditHorseFileSel() : CUiLineEditArmyDesignFileSel(EDIT_KIND_HORSE) {}
};
class CUiLineEditFlagFileSel : public CUiLineEditArmyDesignFileSel {
 public:
  CUiLineEditFlagFileSel() : CUiLineEditArmyDesignFileSel(EDIT_KIND_FLAG) {}
};

// ================================================================ the lists

template <class Line, int32_t Count, bool (*Filter)(int32_t, int32_t)>
using EditArmyDesignList =
    CListMVCTmpl<Count, kArmyDesignLines, Line, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>, CListLayout<kArmyDesignLayout>,
                 CFilteringManagerTmpl<CFilterTmpl<Filter, 0, 0, 0>>, EditUnsortedSorting>;

// Lines of empty files are refused and raise no event at all; decide is
// taken only on a file that holds data.
template <class TList, int32_t Kind>
class CUiEditArmyDesignFileSelListWin : public CListWindow<TList, int32_t> {
 public:
  void SetUp() override {
    CListWindow<TList, int32_t>::SetUp();
    RebuildDesignList();
  }
  void RebuildDesignList() {
    this->RebuildList();
    MarkUnusedFiles();
  }
  // The files may have been saved or deleted while the list was closed.
  void OnActivate() override { MarkUnusedFiles(); }
  // Every empty file's line greyed, every used one's cleared.
  void MarkUnusedFiles() {
    CUiListBase* data = this->Data();
    if (data == nullptr) return;
    for (int32_t id = 0; id < data->capacity; ++id) UiListBase::SetDisabledBit(data, id, !IsEditFileUsed(Kind, id));
  }
  bool IsDecideRefused() override { return false; }
  bool OnDecide() override { return IsEditFileUsed(Kind, this->GetCurrentItem()); }
};

using CUiEditArmySoldierFileSelListWin =
    CUiEditArmyDesignFileSelListWin<EditArmyDesignList<CUiLineEditSoldierFileSel, kArmyEditorSoldierCount,
                                                       &UiFilteringFunc::Soldier::IsMatchCategory>,
                                    EDIT_KIND_SOLDIER>;
using CUiEditArmyHorseFileSelListWin =
    CUiEditArmyDesignFileSelListWin<EditArmyDesignList<CUiLineEditHorseFileSel, kArmyEditorHorseCount,
                                                       &UiFilteringFunc::Horse::IsMatchCategory>,
                                    EDIT_KIND_HORSE>;
using CUiEditArmyFlagFileSelListWin =
    CUiEditArmyDesignFileSelListWin<EditArmyDesignList<CUiLineEditFlagFileSel, kArmyEditorFlagCount,
                                                       &UiFilteringFunc::Flag::IsMatchCategory>,
                                    EDIT_KIND_FLAG>;

// ========================================================== the controllers

// What differs between the three selectors.
struct ArmyDesignSelectorLook {
  int32_t kind;
  int32_t screenGuide;
  bool previewAtOnce;  // the horse: no rest before the preview
};
// The kind's entry; null for any kind but soldier, horse and flag.
const ArmyDesignSelectorLook* GetArmyDesignSelectorLook(int32_t kind);

// The family's behaviour; the list is the derived selector's member. Ends
// through the window callback (the army editor's OnArmySubEditorClosed).
//
// A design is shown as the design file lists show theirs: a soldier or
// horse as the viewer's model, whose pose-cache reference the selector
// holds (`heldDesign`) until it shows another or closes; a banner on the
// stage's banner objects.
class CEditArmyDesignSelCtrl : public CCtrlWindow {
 public:
  explicit CEditArmyDesignSelCtrl(int32_t kind_) : kind(kind_) {}

  // Slot 14: held design -1, no preview pending; the list set up, placed
  // at (97, 136) and listened to; the horse's status panel registered at
  // (954, 184).
  void SetUp() override;
  // The held model let go.
  void TearDown() override;
  // Slot 9: `open` non-zero rebuilds the list, puts its cursor on the
  // army's design (the top without one), focuses it, shows the guide and
  // the design under the cursor (the horse's panel on it); zero closes the
  // list, lets the held model go and hides it.
  void Open(int32_t open, int32_t, int32_t) override;
  // A pending preview is shown once the cursor rested 15 ticks and the
  // viewer is not loading.
  void OnUpdate() override;
  void OnListEvent(int32_t event);

  virtual CDominyWindowBase& ListWindow() = 0;
  virtual int32_t ListItem() const = 0;
  virtual void RebuildDesignList() = 0;
  virtual CUiListBase* ListData() const = 0;
  // The horse's status panel; null for the other kinds.
  virtual CEditHorseInfoStatusWin* StatusPanel() { return nullptr; }

  int32_t kind;
  int32_t heldDesign = -1;
  int32_t shownDesign = -1;
  bool previewPending = false;
  int32_t previewCounter = 0;

 private:
  void ShowDesign(int32_t design);
  void ReleaseHeldDesign();
};

template <class ListWin, int32_t Kind>
class CEditArmyDesignSelCtrlTmpl : public CEditArmyDesignSelCtrl {
 public:
  CEditArmyDesignSelCtrlTmpl() : CEditArmyDesignSelCtrl(Kind) {}
  CDominyWindowBase& ListWindow() override { return list; }
  int32_t ListItem() const override { return list.GetCurrentItem(); }
  void RebuildDesignList() override { list.RebuildDesignList(); }
  CUiListBase* ListData() const override { return list.Data(); }

  ListWin list;
};

class CEditArmySoldierSelCtrl
    : public CEditArmyDesignSelCtrlTmpl<CUiEditArmySoldierFileSelListWin, EDIT_KIND_SOLDIER> {};
class CEditArmyHorseSelCtrl : public CEditArmyDesignSelCtrlTmpl<CUiEditArmyHorseFileSelListWin, EDIT_KIND_HORSE> {
 public:
  CEditHorseInfoStatusWin* StatusPanel() override { return &status; }

  CEditHorseInfoStatusWin status;
};
class CEditArmyFlagSelCtrl : public CEditArmyDesignSelCtrlTmpl<CUiEditArmyFlagFileSelListWin, EDIT_KIND_FLAG> {};

// ====================================================== the officer slots

// The ten slots of the current army and the OK row under them. Decide on
// any row and cancel are reported; the clear button (event 3) only on a
// fresh press over a filled slot; the jump button (event 11) moves the
// cursor to the OK row unless it is there.
//
// Read-only (the realm screens), the rows are army `readOnlyArmy` of the
// realm's copy of the edit armies (none shown for -1), there is no OK row,
// neither button does anything, and decide is raised only on a row whose
// officer's file holds data (the refused decide on the others).
class CEditArmyBushouSlotSelWin : public CDominyWindowBase {
 public:
  void Rebuild() override { cursor = 0; }
  bool IsDecideRefused() override;
  bool OnDecide() override;
  bool OnCancel() override { return true; }
  bool OnUp(bool fresh) override { return Step(-1, fresh); }
  bool OnDown(bool fresh) override { return Step(1, fresh); }
  bool OnPadBit20(bool fresh) override;
  bool OnPadBit3() override;
  // Rows 0..9 at (97, 131 + 38 r): the row's label and the officer's name
  // (system text 23 for an empty slot), then OK at (97, 550) unless
  // read-only; colour 0 on the cursor row, 4 elsewhere, 24-pixel glyphs.
  void DrawContents() override;

  // Read-only on army `army` of the realm's copy (-1 for another value).
  void SetReadOnlyArmy(int32_t army);
  // The edit officer (0..849) of row `row`; -1 for an empty slot, the OK
  // row or no army.
  int32_t RowOfficer(int32_t row) const;

  int32_t cursor = 0;
  bool readOnly = false;
  int32_t readOnlyArmy = -1;
  CPrimFont labels[kArmySlotOkRow + 1];
  CPrimFont names[kArmySlotOkRow];

 private:
  bool Step(int32_t step, bool fresh);
};

// The 850 officer files; an empty file or an officer standing in any army
// is refused. Decide-refused (information 1390) is raised for a taken
// officer, nothing at all for an empty file.
class CUiEditArmyBushouFileSelListWin : public CListWindow<EditBushouFileSelList, int32_t> {
 public:
  void SetUp() override;
  void RebuildOfficerList();
  // The officers may have joined or left armies while the list was closed.
  void OnActivate() override { MarkRefusedOfficers(); }
  // Every refused officer's line greyed, every other one's cleared.
  void MarkRefusedOfficers();
  bool IsDecideRefused() override;
  bool OnDecide() override;
};

// The officer page: the slot window, the officer list and the officer's
// sheet with his model on the viewer. Ends through the window callback
// after OK or cancel.
class CEditArmyBushouSlotCtrl : public CCtrlWindow {
 public:
  void SetUp() override;
  // The held officer's model let go.
  void TearDown() override;
  // `open` non-zero: the slots in front on row 0 with slot 0's officer and
  // his model; zero: all closed, the viewer without an officer and the
  // held model let go.
  void Open(int32_t open, int32_t, int32_t) override;
  // A pending preview's model is requested once the cursor rested 15
  // ticks and the viewer is not loading.
  void OnUpdate() override;

  void OnSlotEvent(int32_t event);
  void OnListEvent(int32_t event);

  EditArmySlotPage page;
  CEditArmyBushouSlotSelWin slots;
  CUiEditArmyBushouFileSelListWin list;
  CEditBushouInfoAllWin detail;
  // The officer whose pose-cache reference the page holds, -1 for none;
  // the officer the sheet shows and the pending preview is for.
  int32_t heldOfficer = -1;
  int32_t shownOfficer = -1;
  bool previewPending = false;
  int32_t previewCounter = 0;

 private:
  // The sheet and the viewer's officer on `officer` (-1: none, the held
  // model let go and the display off); with `load` his model at once,
  // else once the cursor rests.
  void PreviewOfficer(int32_t officer, bool load);
  void ReleaseHeldOfficer();
  void BackToSlots(int32_t slot);
};
