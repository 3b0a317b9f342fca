#pragma once
// The officer editor's armour page: five armour parts of the edited
// officer, each one of the 200 armour sets, with a colour 0..7 each. The
// entrance shows a part and a colour button per part and the completion
// button; a part's decide opens the armour set list, which dresses one
// part or the whole set, steps colours with the page keys and zooms the
// viewer onto a part.
//
// Sections: armour values, the list state, the set list, the entrance,
// the page controller.
//
// The edited officer is the selected edit officer (edit_items.h). Commit
// and cancel go through the record copies (edit_officer_look.h).
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_list_configs.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/edit_widgets.h"
#include "game/ui/button_manager.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_state.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

// =========================================================== armour values

inline constexpr int32_t kArmourColumns = 5;
inline constexpr int32_t kArmourColours = 8;
inline constexpr int32_t kArmourWholeSet = 5;  // the list category that dresses all five parts
inline constexpr int32_t kArmourFirstPartKind = 16;
inline constexpr int32_t kArmourFirstPageKind = 48;  // 48 + b on entrance button b
inline constexpr int32_t kArmourItemButtons = 10;
inline constexpr int32_t kArmourCompletionButton = 10;
inline constexpr int32_t kArmourGuide = 111;
// The viewer's framings: the page's and the list's normal ones.
inline constexpr int32_t kArmourPageFraming = 8;
inline constexpr int32_t kArmourListFraming = 1;

// Column c's part kind (16 + c), record part slot (5, 6, 8, 7, 9) and
// colour byte (51, 52, 54, 53, 55); -1 for another c.
int32_t GetArmourPartKind(int32_t column);
int32_t GetArmourPartSlot(int32_t column);
int32_t GetArmourColourByte(int32_t column);
// The close-up framings: the page's 10..14 for column 0..4 (8 for any
// other, the completion button's), the list's 3..7 for category 0..4 (1
// for the whole set and any other).
int32_t GetArmourPageCloseUp(int32_t column);
int32_t GetArmourListCloseUp(int32_t category);

// The set the edited officer wears on column c: a stored value outside
// 0..199, or 66 or 67 of a male officer, reads as 0. -1 without the
// record or for another c.
int32_t GetEditArmourPart(int32_t column);
// Dresses column c in set s (0..199; 66 and 67 for a female officer
// only); with `refresh` the look is stored and the model reloaded. True
// when the part changed; nothing for the set it wears already, a set
// out of range or without the record.
bool SetEditArmourPart(int32_t column, int32_t set, bool refresh);
// Column c's colour: a stored byte of 8 or more reads as 0; -1 without
// the record or for another c.
int32_t GetEditArmourColour(int32_t column);
// Writes colour 0..7 when it differs from the stored one as read above.
bool SetEditArmourColour(int32_t column, int32_t colour);
// One colour back or forward, 0 -> 7 and 7 -> 0.
int32_t StepArmourColour(int32_t colour, bool forward);

// ========================================================== the list state

// Program-wide: the category being dressed (0..4 a column, 5 the whole
// set) and the colour whole sets are dressed in; both persist between
// visits.
struct ArmourListState {
  int32_t category = 0;
  int32_t setColour = 0;
};
ArmourListState* GetArmourListState();
// One category back or forward; at the ends it wraps (5 -> 0, 0 -> 5)
// only with `wrap`. True when it moved.
bool StepArmourCategory(ArmourListState* state, bool forward, bool wrap);

// ============================================================ the set list

// What line `set`'s swatch of column c shows: full alpha (255) with the
// officer's colour + 1 when the officer wears the set there, else alpha
// 102 and no colour (0).
struct ArmourSwatch {
  int32_t alpha;
  int32_t colour;
};
ArmourSwatch GetArmourLineSwatch(int32_t set, int32_t column);

// One armour set: a bar, its label, a row of five swatches (one per part
// column), two frames and two sprites, back to back in that order; the
// armour page lays them out.
class CUiLineArmor : public CUiLineTmpl<int32_t> {
 public:
  void Draw() override {}

  CPrimStretch3 bar;
  CPrimFont label;
  CPrimSprt swatches[kArmourColumns];
  CPrimStretch9 frames[2];
  CPrimSprt sprites[2];
};

// The heading beside the armour list: no column entries, but a frame, a
// row of five swatch sprites and their five labels, which the armour page
// lays out. Its counter runs through 0..239 at the frame rate, one step
// per call of Hook2, so the heading can pulse in step with the lines.
inline constexpr int32_t kArmourIndexSwatches = 5;
inline constexpr int32_t kArmourIndexTickPeriod = 240;
class CUiEditArmorIndex : public CUiIndexTmpl<0> {
 public:
  void Hook2() override { counter = StepPhase(counter, kArmourIndexTickPeriod); }

  CPrimStretch9 frame;
  CPrimSprt swatches[kArmourIndexSwatches];
  CPrimFont labels[kArmourIndexSwatches];
  int32_t counter = 0;
};

inline constexpr int32_t kArmourListLines = 9;
using ArmorList = CListMVCTmpl<kArmorItems, kArmourListLines, CUiLineArmor, CUiTabTmpl<int32_t>, CUiEditArmorIndex,
                               CListLayout<2>, ArmorFiltering, EditUnsortedSorting>;

// Left and right step the category (wrapping only when asked), up and
// down one line without wrapping, pad bits 16 and 17 page the list, the
// page keys, the zoom key (0x100000) and start answer with their events.
class CUiArmorListWinDerived : public CListWindow<ArmorList, int32_t> {
 public:
  bool OnUp(bool) override;
  bool OnDown(bool) override;
  bool OnLeft(bool wrap) override { return StepArmourCategory(GetArmourListState(), false, wrap); }
  bool OnRight(bool wrap) override { return StepArmourCategory(GetArmourListState(), true, wrap); }
  bool OnPrevCategory(bool fresh) override { return fresh; }
  bool OnNextCategory(bool fresh) override { return fresh; }
  bool OnPadBit16(bool) override { return ListModelPageUp(Data()); }
  bool OnPadBit17(bool) override { return ListModelPageDown(Data()); }
  bool OnPadBit20(bool fresh) override { return fresh; }
  bool OnPadBit3() override { return true; }
};

// ============================================================ the entrance

class CEditBushouProtectorEntrance : public CEditPageWin {
 public:
  CEditBushouProtectorEntrance();
  ~CEditBushouProtectorEntrance() override;
  CEditBushouProtectorEntrance(const CEditBushouProtectorEntrance&) = delete;
  CEditBushouProtectorEntrance& operator=(const CEditBushouProtectorEntrance&) = delete;

  // Lays the buttons out once; the first part button takes the focus.
  void SetUp() override;
  // Button manager running; items 48..57 and the completion described
  // from the record.
  void OnActivate() override;

  // This frame's event (EDIT_PAGE_...: decide, cancel, zoom, up and
  // down), with its sound and noted kind; start moves the focus to the
  // completion button. Swallowed while the model wait or a pending
  // change runs.
  int32_t ReadPageInput() override;
  // Unless waiting for the model: a pending change goes to the model
  // once its left or right key is released (at once on the completion
  // button) and the viewer is idle; then each column's part item, or
  // else its colour item, is applied and a change noted as pending.
  void WriteBack() override;
  // The item kind noted at the last decide, zoom or focus move, cleared.
  int32_t TakeNotedKind();

  CEditSelectTButton partButtons[kArmourColumns];
  CEditColorSelectButton colourButtons[kArmourColumns];
  CEditCompletionButton completionButton;
  EditParamDesc items[kArmourItemButtons];
  EditParamDesc completionItem;
  uint8_t laidOut = 0;
  uint8_t pending = 0;
  uint32_t heldAtChange = 0;
  int32_t notedKind = -1;
  EditModelWait wait;
};

// ====================================================== the page controller

class CEditBushouProtectorCtrl : public CCtrlWindow {
 public:
  // Out of line: its list windows are built and destroyed in this unit
  // only.
  CEditBushouProtectorCtrl();
  ~CEditBushouProtectorCtrl() override;

  // The entrance and the set list as children with their listeners, both
  // set up; the list at (82, 104) with size (744, 632).
  void SetUp() override;
  void TearDown() override;
  // The model wait after a list choice, then a pending choice to the
  // model once the viewer is idle.
  void OnUpdate() override;

  // The menu's open and close steps: the list's gender filter set to the
  // record's when it changed since the last opening, the viewer at
  // framing 8, guide 111 and help 370, the entrance in front with its
  // first button focused; on close the guide and help hidden, entrance and list closed.
  void OpenArmourPage();
  void CloseArmourPage();

  void OnEntranceEvent(int32_t event);
  void OnListEvent(int32_t event);
  void CloseList();
  // The viewer's framing (the model display's camera mode) with the
  // display's refresh flag; `framing` keeps the last one asked for.
  void SetFraming(int32_t mode, uint8_t flag = 1);

  CEditBushouProtectorEntrance entrance;
  CUiArmorListWinDerived list;
  int32_t handedKind = -1;
  uint8_t zoomed = 0;
  uint8_t pending = 0;
  uint8_t listOpen = 0;
  int32_t listGender = -1;
  int32_t framing = kArmourPageFraming;
  EditModelWait wait;
};
