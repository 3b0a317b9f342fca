#pragma once
// The tag windows of the exchange: one row per tag of a kind (officer 3,
// army 1, scenario 2), each showing its caption and the label of its
// value; left and right step the value, up and down the row. And the lines
// of the download lists, one per entry the leaderboard manager received.
//
// Sections: the tag windows, the download list lines.
//
// A window works on tag words its controller owns (`tags`, null until the
// controller points it there) and reports decide and cancel to its owner
// through the owner callback pair of CUIWindow; the owner then reads
// `active`: set by a decide, clear after a cancel. Threads: the thread that
// steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_exchange.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_line_tmpl.h"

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
  // Each row's caption and value label one under the other; the cursor
  // row's value label blinks between colours 0 and 4, the other labels
  // in 4; queued while the 2D draw list has room. Nothing without tags.
  void DrawContents() override;
  bool OnDecideRefused() override { return false; }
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

// ================================================== the download list lines

inline constexpr int32_t kExchangeLineIdBytes = 9;      // "%08x"
inline constexpr int32_t kExchangeLineTitleBytes = 22;  // a scenario title, terminated

// What a download list line shows of entry i: the uploader's id (the low
// 32 bits of the store user id as "%08x"), the officer name kept for the
// entry, the army name (detail bytes 4..16) or the scenario title (detail
// bytes 8..28), and the system text rows of its tags' labels (-1 for a
// row the kind does not have). Column headers: GetExchangeListHeaderText.
struct ExchangeLineTexts {
  char id[kExchangeLineIdBytes];
  char name[kExchangeLineTitleBytes];
  int32_t tagLabels[kExchangeTagRowsMax];
};
// False, `out` untouched, for a line that is no listed entry (i outside
// 0..min(entries received, 100) - 1), a null machine, or without the
// leaderboard manager.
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
