#pragma once
// The tag windows of the exchange: one row per tag of a kind (officer 3,
// army 1, scenario 2), each showing its caption and the label of its
// value; left and right step the value, up and down the row; the tag
// controllers that host such a window on their own tag words. And the
// lines of the download lists, one per entry the leaderboard manager
// received.
//
// Sections: the tag windows, the tag controllers, the download list lines,
// the download lists.
//
// A window works on tag words its controller owns (`tags`, null until the
// controller points it there) and reports decide and cancel to its owner
// through the owner callback pair of CUIWindow; the owner then reads
// `active`: set by a decide, clear after a cancel. Threads: the thread that
// steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_exchange.h"
#include "game/modes/edit/edit_list_configs.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

// ========================================================== the tag windows

// Pad slots: 14 reset, 16 cursor to the first enabled row, 18 the blink,
// 19 draw, 21 refuses nothing, 24 and 25 decide and cancel, 26 and 27 the
// previous and next enabled row, 28 and 29 the value down and up (past an
// end only on a fresh press).
class CEditULDLTagSelWin : public CDominyWindowBase {
 public:
  explicit CEditULDLTagSelWin(int32_t kind);

  // Row 0, blink 0, inactive, no tag words, every row enabled.
  void SetUp() override;
  void OnActivate() override;
  void OnUpdate() override;
  // The frame (window sheet record 141, 460 wide, 24 above and below
  // the rows of 40), each row's caption and value label one under the
  // other, and the cursor frames on the cursor row, the upper one pulsing
  // with the blink; the cursor row's value label blinks between colours 0
  // and 4, the other labels in 4. Queued as one range while the 2D draw
  // list has room. Nothing without tags.
  void DrawContents() override;
  bool IsDecideRefused() override { return false; }
  bool OnDecide() override;
  bool OnCancel() override;
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  // StepExchangeTag on the cursor row's word; true when the value changed.
  bool OnLeft(bool fresh) override;
  bool OnRight(bool fresh) override;

  int32_t GetKind() const { return kind_; }
  int32_t GetRows() const { return GetExchangeTagRows(kind_); }

  int32_t row = 0;
  int32_t blink = 0;  // 0..59
  uint8_t active = 0;
  int32_t* tags = nullptr;
  uint8_t enabled[kExchangeTagRowsMax] = {1, 1, 1};
  uint8_t upload = 0;  // set by the upload controllers
  // Queued as one range, in this order.
  CPrimStretch9 frame;
  CPrimStretch9 cursorFrames[2];
  CPrimFont captions[kExchangeTagRowsMax];
  CPrimFont values[kExchangeTagRowsMax];

 private:
  bool StepRow(int32_t step, bool fresh);
  bool StepValue(int32_t delta, bool fresh);

  int32_t kind_;
};

class CEditBushouULDLTagSelWin : public CEditULDLTagSelWin {
 public:
  CEditBushouULDLTagSelWin() : CEditULDLTagSelWin(EDIT_EXCHANGE_OFFICER) {}
};
class CEditArmyULDLTagSelWin : public CEditULDLTagSelWin {
 public:
  CEditArmyULDLTagSelWin() : CEditULDLTagSelWin(EDIT_EXCHANGE_ARMY) {}
};
class CEditScenarioULDLTagSelWin : public CEditULDLTagSelWin {
 public:
  CEditScenarioULDLTagSelWin() : CEditULDLTagSelWin(EDIT_EXCHANGE_SCENARIO) {}
};

// ====================================================== the tag controllers

// A tag controller: the tag window of its kind on the controller's own tag
// words, which start at the kind's initial values (GetExchangeTagInitial)
// and keep what was chosen last, for an upload (the specific values only)
// or a download (the "any" value too). The window's decide and cancel end
// the controller through the owner callback pair of CUIWindow; the owner
// then reads `decided` and the tag words.
inline constexpr float kExchangeTagWindowX = 97.0f;
inline constexpr float kExchangeTagWindowY = 136.0f;

class CEditULDLTagSelCtrl : public CCtrlWindow {
 public:
  // `window` is the derived controller's member of exchange kind `kind`,
  // not yet built while this runs.
  CEditULDLTagSelCtrl(CEditULDLTagSelWin* window, int32_t kind, bool upload);

  // Slot 14: the window a child on the tag words, its upload flag, placed
  // and hidden, its reports listened to.
  void SetUp() override;
  // Slot 15: the window removed.
  void TearDown() override;
  // Slot 9: non-zero shows the window active on its first row with the
  // input (nothing decided yet); zero hides it and gives the input up.
  void Open(int32_t open, int32_t, int32_t) override;

  bool IsUpload() const { return upload_; }
  int32_t GetKind() const { return kind_; }
  int32_t GetRows() const { return GetExchangeTagRows(kind_); }

  int32_t tags[kExchangeTagRowsMax] = {};
  uint8_t decided = 0;

 private:
  void OnWindowEnded();

  CEditULDLTagSelWin* window_;
  int32_t kind_;
  bool upload_;
};

template <class Window, int32_t Kind, bool Upload>
class CEditULDLTagSelCtrlTmpl : public CEditULDLTagSelCtrl {
 public:
  CEditULDLTagSelCtrlTmpl() : CEditULDLTagSelCtrl(&window, Kind, Upload) {}

  Window window;
};

using CEditBushouUpLoadTagSelCtrl = CEditULDLTagSelCtrlTmpl<CEditBushouULDLTagSelWin, EDIT_EXCHANGE_OFFICER, true>;
using CEditBushouDownLoadTagSelCtrl = CEditULDLTagSelCtrlTmpl<CEditBushouULDLTagSelWin, EDIT_EXCHANGE_OFFICER, false>;
using CEditArmyUpLoadTagSelCtrl = CEditULDLTagSelCtrlTmpl<CEditArmyULDLTagSelWin, EDIT_EXCHANGE_ARMY, true>;
using CEditArmyDownLoadTagSelCtrl = CEditULDLTagSelCtrlTmpl<CEditArmyULDLTagSelWin, EDIT_EXCHANGE_ARMY, false>;
using CEditScenarioUpLoadTagSelCtrl =
    CEditULDLTagSelCtrlTmpl<CEditScenarioULDLTagSelWin, EDIT_EXCHANGE_SCENARIO, true>;
using CEditScenarioDownLoadTagSelCtrl =
    CEditULDLTagSelCtrlTmpl<CEditScenarioULDLTagSelWin, EDIT_EXCHANGE_SCENARIO, false>;

// ================================================== the download list lines

inline constexpr int32_t kExchangeLineIdBytes = 9;      // "%08x"
inline constexpr int32_t kExchangeLineTitleBytes = 22;  // a scenario title, terminated

// What a download list line shows of entry i: the uploader's id (the low
// 32 bits of the store user id as "%08x"), the officer name kept for the
// entry, the army name (detail bytes 4..16) or the scenario title (detail
// bytes 8..28), and the system text rows of its tags' labels (officer tags
// from detail bytes 0..2, the others from bytes 0, 4; a value past the
// named ones shows the last named label, never "any"; -1 for a row the
// kind does not have). Column headers: GetExchangeListHeaderText.
struct ExchangeLineTexts {
  char id[kExchangeLineIdBytes];
  char name[kExchangeLineTitleBytes];
  int32_t tagLabels[kExchangeTagRowsMax];
};
// False, `out` untouched, for a line that is no listed entry (i outside
// 0..min(entries received, 100) - 1), one the leaderboard manager no
// longer holds (i at or past its requested or its downloaded count), a
// null machine, or without the leaderboard manager.
bool GetExchangeLineTexts(int32_t kind, const EditExchangeMachine* machine, int32_t i, ExchangeLineTexts* out);
// The system text of column c of a kind's list header (officer 351, 419,
// 593, 577, 578; army 351, 419, 578; scenario 351, 131, 103, 578); -1
// past the last column.
int32_t GetExchangeListHeaderText(int32_t kind, int32_t column);

// A download list's line: entry `item` of the machine the owning file list
// points it at, drawn in the list's focus colour (colour 0 under the
// cursor, else 4): the id, the name or title, the tag labels at fixed
// columns. Nothing for a line that is no listed entry.
class CUiLineDLEdit : public CUiLineTmpl<int32_t> {
 public:
  explicit CUiLineDLEdit(int32_t kind) : kind_(kind) {}
  void Draw() override;

  const EditExchangeMachine* machine = nullptr;
  CPrimFont fonts[2 + kExchangeTagRowsMax];

 private:
  int32_t kind_;
};

class CUiLineDLEditBushou : public CUiLineDLEdit {
 public:
  CUiLineDLEditBushou() : CUiLineDLEdit(EDIT_EXCHANGE_OFFICER) {}
};
class CUiLineDLEditArmy : public CUiLineDLEdit {
 public:
  CUiLineDLEditArmy() : CUiLineDLEdit(EDIT_EXCHANGE_ARMY) {}
};
class CUiLineDLEditScenario : public CUiLineDLEdit {
 public:
  CUiLineDLEditScenario() : CUiLineDLEdit(EDIT_EXCHANGE_SCENARIO) {}
};

// ====================================================== the download lists

inline constexpr int32_t kDownloadListLines = 9;
// The lists' geometry: the officer's and the army's lines 692 wide, the
// scenario's 716; the column heads sit on top, the first line 36 below.
inline constexpr int32_t kOfficerDownloadLayout = 25;
inline constexpr int32_t kArmyDownloadLayout = 64;
inline constexpr int32_t kScenarioDownloadLayout = 65;

// The column heads of a kind's download list at (x, y), laid out afresh
// on every draw: the header frame (window sheet entry 152, 682 x 36, 706
// wide for scenarios) and one head over each column of the lines
// (GetExchangeListHeaderText) at (x + its column, y + 7), 22 x 22 glyphs,
// colour 1, shadow 14, left-aligned. Frame and heads are queued as one
// range while the 2D draw list has room; `heads` holds `count` heads.
void DrawExchangeListHeads(int32_t kind, CPrimStretch9* frame, CPrimFont* heads, int32_t count, float x, float y);

// What a download list's event (1 decide, 2 cancel, 13..16 a cursor
// move) did to its file list's machine, the decide and refusal sounds
// played: a decide on a listed entry took it (DecideExchangeEntry; the
// list closes and the wait shows), one on another line was refused,
// cancel let the list go (CancelExchangeList; the list closes).
enum EXCHANGE_LIST_EVENT_ID : int32_t {
  EXCHANGE_LIST_IGNORED = 0,
  EXCHANGE_LIST_TAKEN,
  EXCHANGE_LIST_REFUSED,
  EXCHANGE_LIST_CANCELLED,
  EXCHANGE_LIST_MOVED,
};
EXCHANGE_LIST_EVENT_ID OnExchangeListEvent(EditExchangeMachine* machine, int32_t event, int32_t line);

template <int32_t Kind, int32_t Columns>
class CUiIndexDLEditTmpl : public CUiIndexTmpl<0> {
 public:
  void BeforeDraw() override { DrawExchangeListHeads(Kind, &frame, heads, Columns, x, y); }

  // The frame and the heads are one range: they stay adjacent.
  CPrimStretch9 frame;
  CPrimFont heads[Columns];
};

class CUiIndexDLEditBushou : public CUiIndexDLEditTmpl<EDIT_EXCHANGE_OFFICER, 5> {};
class CUiIndexDLEditArmy : public CUiIndexDLEditTmpl<EDIT_EXCHANGE_ARMY, 3> {};
class CUiIndexDLEditScenario : public CUiIndexDLEditTmpl<EDIT_EXCHANGE_SCENARIO, 4> {};

template <class Line, class Index, int32_t Layout, class Filtering>
using DLEditListTmpl = CListMVCTmpl<kDownloadItems, kDownloadListLines, Line, CUiTabTmpl<int32_t>, Index,
                                    CListLayout<Layout>, Filtering, EditUnsortedSorting>;
using DLEditBushouList =
    DLEditListTmpl<CUiLineDLEditBushou, CUiIndexDLEditBushou, kOfficerDownloadLayout, DLEditBushouFiltering>;
using DLEditArmyList = DLEditListTmpl<CUiLineDLEditArmy, CUiIndexDLEditArmy, kArmyDownloadLayout, DLEditArmyFiltering>;
using DLEditScenarioList =
    DLEditListTmpl<CUiLineDLEditScenario, CUiIndexDLEditScenario, kScenarioDownloadLayout, DLEditScenarioFiltering>;

// A download list's window. Its lines read the entries of the machine
// they are bound to; the filter keeps the lines of the leaderboard
// manager's request, the lines past the entries received draw nothing.
template <class List>
class CEditDLListWin : public CListWindow<List, int32_t> {
  using Base = CListWindow<List, int32_t>;

 public:
  // The lines pointed at `machine` (null: nothing shown).
  void Bind(const EditExchangeMachine* machine) {
    for (auto& line : this->listObject.lines) line.machine = machine;
  }
  // The base's binding, then the list built with the cursor on its first
  // line.
  void SetUp() override {
    Base::SetUp();
    this->RebuildList();
  }
  // The window's reports (decide 1, cancel 2, moves 13..16) go to
  // `onEvent` of `owner`, with the line under the cursor.
  using LineEventHandler = void (*)(void* owner, int32_t event, int32_t line);
  void Listen(void* owner, LineEventHandler onEvent) {
    lineOwner_ = owner;
    onLineEvent_ = onEvent;
    this->eventTarget = this;
    this->eventHandler = [](void* self, int32_t event) {
      auto* window = static_cast<CEditDLListWin*>(self);
      if (window->onLineEvent_ != nullptr) window->onLineEvent_(window->lineOwner_, event, window->GetCurrentItem());
    };
  }
  // Offered over the machine's entries: bound, built, shown and active.
  void Offer(const EditExchangeMachine* machine) {
    Bind(machine);
    SetUp();
    this->hidden = 0;
    this->Activate(kTransitionOpenAtOnce);
  }
  // Put away: inactive and hidden.
  void Withdraw() {
    this->Deactivate(kTransitionCloseAtOnce);
    this->hidden = 1;
  }
  // The owner plays the decide sound once it knows whether the entry can
  // be taken.
  void GetDecideSound(int32_t* sound) override { *sound = -1; }

 private:
  void* lineOwner_ = nullptr;
  LineEventHandler onLineEvent_ = nullptr;
};

using CEditBushouDLListWin = CEditDLListWin<DLEditBushouList>;
using CEditArmyDLListWin = CEditDLListWin<DLEditArmyList>;
using CEditScenarioDLListWin = CEditDLListWin<DLEditScenarioList>;
