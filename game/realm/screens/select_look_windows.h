#pragma once
// The appearance window's three look controls: CSelectSoldierWindow (the
// soldiers' look), CSelectHorseWindow (the officer's horse) and
// CSelectFlagWindow (the army banner). Each shows a small current-look
// window and, on decide, a list of the player's edit designs; choosing a
// design copies it into the realm's custom look (entry 40 of the realm's
// design tables) and marks the officer as using it, and the design under
// the cursor is previewed in the residence scene once the cursor has
// rested for 16 ticks.
//
// The officer's three look bytes are the officer record's style bytes
// (soldier, horse, banner); the realm player record keeps the soldier and
// banner slots last chosen in its first and third small bytes.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/modes/edit/designer_list_predicates.h"
#include "game/modes/edit/edit_horse_create_ctrl.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

enum LOOK_KIND : int32_t { LOOK_SOLDIER = 0, LOOK_HORSE = 1, LOOK_BANNER = 2 };

// The look byte of the custom look, and of none (the default look).
inline constexpr int32_t kCustomLook = 40;
inline constexpr int32_t kPreviewLook = 41;
inline constexpr int32_t kNoLook = 255;
// Soldier previews of edit slot n run in entry 42 + n.
inline constexpr int32_t kSoldierPreviewBase = 42;
// The horse editor's work slot, rebuilt from the custom horse.
inline constexpr int32_t kHorseWorkSlot = 199;
inline constexpr int32_t kLookMessageOwner = 377;
inline constexpr int32_t kLookPreviewDelayTicks = 16;
inline constexpr int32_t kLookTextBytes = 16;
// Where the horse control shows the design under the list cursor.
inline constexpr float kHorseStatusX = 954.0f;
inline constexpr float kHorseStatusY = 184.0f;

// The edit-design counts the lists offer.
inline constexpr int32_t kLookListItems[3] = {50, 150, 20};

// The player officer's look byte of `kind` (255 reads back as -1; -1 too
// without the officer) and its setter (40, 255 or -1).
int32_t GetPlayerLook(LOOK_KIND kind);
void SetPlayerLook(LOOK_KIND kind, int32_t look);
// Whether edit slot n of `kind` holds a design.
bool HasEditDesign(LOOK_KIND kind, int32_t slot);
// Horse look entry 0..41 of the realm's design tables (40 the custom look)
// back to the default look (ResetHorseLook), and the residence scene's
// running horse entry of the same number given a whole initialised design
// (InitEditSlotRecord): the running entry holds all 76 bytes of a design,
// so the 28-byte look alone would leave the old design's tail there.
// Nothing for another entry; only the running entry without the table.
void ResetEditGroupSlot(int32_t entry);
// The label of edit slot n: the slot text of the soldier (built-in row 246)
// and banner (row 214) with n + 1, the horse's own name; system text 272
// for an empty slot or n = -1.
void GetLookSlotText(LOOK_KIND kind, int32_t slot, char* out, int32_t size);

// The small window naming the look in use.
class CCurrentLookWindow : public CDominyWindowBase {
 public:
  explicit CCurrentLookWindow(LOOK_KIND kind_) : kind(kind_) {}
  // The text, then the phase advanced by the frame's ticks modulo 60.
  void OnUpdate() override;
  // The pulsing selection frame (212 x 52, the phase) at the window's
  // position and the text at (+22, +14), queued as two entries.
  void DrawContents() override;
  // Decide, cancel and the clear button (pad bit 20, code 3) are reported.
  bool OnDecide() override { return true; }
  bool OnCancel() override { return true; }
  bool OnPadBit20(bool) override { return true; }

  LOOK_KIND kind;
  CPrimStretch9 frames[2];
  CPrimFont font;
  char text[kLookTextBytes] = {};
  int32_t shownSlot = -1;
  int32_t phase = 0;
};
class CCurrentSoldierWindow : public CCurrentLookWindow {
 public:
  CCurrentSoldierWindow() : CCurrentLookWindow(LOOK_SOLDIER) {}
};
class CCurrentHorseWindow : public CCurrentLookWindow {
 public:
  CCurrentHorseWindow() : CCurrentLookWindow(LOOK_HORSE) {}
};
class CCurrentFlagWindow : public CCurrentLookWindow {
 public:
  CCurrentFlagWindow() : CCurrentLookWindow(LOOK_BANNER) {}
};

// The list line of edit slot n: its label in 24 x 24 glyphs.
class CUiLineSelectLookFileSel : public CUiLineTmpl<int32_t> {
 public:
  explicit CUiLineSelectLookFileSel(LOOK_KIND kind_) : kind(kind_) {}
  void Draw() override;

  LOOK_KIND kind;
  CPrimFont font;
  char text[kLookTextBytes] = {};
};
class CUiLineSelectSoldierFileSel : public CUiLineSelectLookFileSel {
 public:
  CUiLineSelectSoldierFileSel() : CUiLineSelectLookFileSel(LOOK_SOLDIER) {}
};
class CUiLineSelectHorseFileSel : public CUiLineSelectLookFileSel {
 public:
  CUiLineSelectHorseFileSel() : CUiLineSelectLookFileSel(LOOK_HORSE) {}
};
class CUiLineSelectFlagFileSel : public CUiLineSelectLookFileSel {
 public:
  CUiLineSelectFlagFileSel() : CUiLineSelectLookFileSel(LOOK_BANNER) {}
};

// Browse states.
inline constexpr int32_t kBrowseCurrent = 0;
inline constexpr int32_t kBrowseList = 1;
inline constexpr int32_t kBrowseClosed = 2;

// The behaviour the three controls share; the list and the current window
// are the derived control's members.
class CSelectLookCtrl : public CCtrlWindow {
 public:
  explicit CSelectLookCtrl(LOOK_KIND kind_) : kind(kind_) {}

  void Open(int32_t open, int32_t a, int32_t b) override;
  void SetUp() override;
  void TearDown() override;
  // The preview rebuild while one is pending.
  void OnUpdate() override;

  void OnCurrentEvent(int32_t code);
  void OnListEvent(int32_t code);
  // Releases the loaded preview for `value` (a list slot or 40): nothing
  // for a value past the kind's list (49 soldier, 149 horse).
  void ReleasePreview(int32_t value);
  // Releases the loaded preview whatever its entry (the list's cancel).
  void ReleaseLoadedPreview();

  // The derived control's list window and its cursor item (-1 none).
  virtual CDominyWindowBase& ListWindow() = 0;
  virtual int32_t ListItem() const = 0;

  LOOK_KIND kind;
  CCurrentLookWindow* current = nullptr;
  // The horse control's status panel of the design under the list cursor
  // (null for the other kinds): opened with the list, closed when a design
  // is chosen or the list is left, hidden on an empty slot.
  CEditHorseInfoStatusWin* horseStatus = nullptr;
  int16_t refreshPending = 0;
  int32_t loadedPreview = -1;
  int32_t browseState = kBrowseClosed;
  uint8_t waitCounter = 0;

 private:
  void ShowCurrent();
  void ShowHorseStatus(int32_t slot);
  void ChooseSlot(int32_t slot);
  void ClearCustomLook();
  void RebuildPreview();
};

template <class Line, LOOK_KIND Kind>
using LookList = CListMVCTmpl<kLookListItems[Kind], 10, Line, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>, CListLayout<9>,
                              CFilteringManagerTmpl<CFilterTmpl<
                                  Kind == LOOK_SOLDIER ? &UiFilteringFunc::Soldier::IsMatchCategory
                                  : Kind == LOOK_HORSE ? &UiFilteringFunc::Horse::IsMatchCategory
                                                       : &UiFilteringFunc::Flag::IsMatchCategory,
                                  0, 0, 0>>,
                              CSortingManagerTmpl<>>;

template <class Line, class Current, LOOK_KIND Kind>
class CSelectLookWindowTmpl : public CSelectLookCtrl {
 public:
  CSelectLookWindowTmpl() : CSelectLookCtrl(Kind) { current = &currentWindow; }
  CDominyWindowBase& ListWindow() override { return list; }
  int32_t ListItem() const override { return list.GetCurrentItem(); }

  CListWindow<LookList<Line, Kind>> list;
  Current currentWindow;
};

class CSelectSoldierWindow
    : public CSelectLookWindowTmpl<CUiLineSelectSoldierFileSel, CCurrentSoldierWindow, LOOK_SOLDIER> {};
class CSelectHorseWindow : public CSelectLookWindowTmpl<CUiLineSelectHorseFileSel, CCurrentHorseWindow, LOOK_HORSE> {
 public:
  CSelectHorseWindow() { horseStatus = &status; }

  CEditHorseInfoStatusWin status;
};
class CSelectFlagWindow : public CSelectLookWindowTmpl<CUiLineSelectFlagFileSel, CCurrentFlagWindow, LOOK_BANNER> {};
