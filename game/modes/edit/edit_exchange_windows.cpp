#include "game/modes/edit/edit_exchange_windows.h"

#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"
#include "game/ui/window.h"

namespace {

constexpr float kTagIndent = 24.0f;
constexpr float kTagValueColumn = 220.0f;
constexpr float kTagLineStep = 40.0f;

}  // namespace

CEditULDLTagSelWin::CEditULDLTagSelWin(int32_t kind) : kind_(kind) {
  for (int32_t r = 0; r < kExchangeTagRowsMax; ++r) {
    captions[r].SetHidden(true);
    values[r].SetHidden(true);
  }
}

void CEditULDLTagSelWin::SetUp() {
  row = 0;
  blink = 0;
  active = 0;
  tags = nullptr;
  for (uint8_t& on : enabled) on = 1;
}

void CEditULDLTagSelWin::OnActivate() {
  for (int32_t r = 0; r < GetRows(); ++r) {
    if (enabled[r] != 0) {
      row = r;
      return;
    }
  }
}

void CEditULDLTagSelWin::OnUpdate() { blink = StepPhase(blink, kFileWindowBlinkTicks); }

void CEditULDLTagSelWin::DrawContents() {
  const int32_t rows = GetRows();
  for (int32_t r = 0; r < kExchangeTagRowsMax; ++r) {
    if (tags == nullptr || r >= rows) {
      captions[r].SetHidden(true);
      values[r].SetHidden(true);
      continue;
    }
    const float line = y + kTagIndent + kTagLineStep * static_cast<float>(r);
    const bool lit = r == row && blink < kFileWindowBlinkTicks / 2;
    LayOutFileWindowLabel(&captions[r], x + kTagIndent, line, kFileWindowOtherColour,
                          GetSystemText(GetExchangeTagCaptionText(kind_, r)));
    LayOutFileWindowLabel(&values[r], x + kTagValueColumn, line, lit ? kFileWindowChosenColour : kFileWindowOtherColour,
                          GetSystemText(GetExchangeTagLabelText(kind_, r, tags[r])));
  }
  if (!Is2DDrawListFull()) {
    PushDrawEntry(&captions[0], &captions[kExchangeTagRowsMax - 1] + 1, kDrawLayerAll);
    PushDrawEntry(&values[0], &values[kExchangeTagRowsMax - 1] + 1, kDrawLayerAll);
  }
}

bool CEditULDLTagSelWin::OnDecide() {
  active = 1;
  CallWindowCallback(this);
  return true;
}

bool CEditULDLTagSelWin::OnCancel() {
  active = 0;
  CallWindowCallback(this);
  return true;
}

bool CEditULDLTagSelWin::StepRow(int32_t step, bool fresh) {
  const int32_t rows = GetRows();
  int32_t next = row;
  // At most one pass over the rows: past an end only on a fresh press.
  for (int32_t tried = 0; tried < rows; ++tried) {
    if (!StepFileWindowCursor(&next, rows - 1, step, fresh)) return false;
    if (next == row) return false;
    if (enabled[next] != 0) {
      row = next;
      return true;
    }
  }
  return false;
}

bool CEditULDLTagSelWin::StepValue(int32_t delta, bool fresh) {
  if (tags == nullptr || row < 0 || row >= GetRows()) return false;
  return StepExchangeTag(kind_, row, &tags[row], delta, upload != 0, fresh);
}

bool CEditULDLTagSelWin::OnUp(bool fresh) { return StepRow(-1, fresh); }
bool CEditULDLTagSelWin::OnDown(bool fresh) { return StepRow(1, fresh); }
bool CEditULDLTagSelWin::OnLeft(bool fresh) { return StepValue(-1, fresh); }
bool CEditULDLTagSelWin::OnRight(bool fresh) { return StepValue(1, fresh); }
