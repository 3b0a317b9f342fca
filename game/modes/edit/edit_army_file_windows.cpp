/*
 * Runs the army list's small command window and lays out the line of one army file. Up and down
 * move the window's cursor; decide and cancel write `command` before calling the owner, so the
 * result is in place when the callback starts. A line is made in two steps: its texts are looked
 * up in the edit table, then the mark and the font are laid out over them and queued as one range.
 */
#include "game/modes/edit/edit_army_file_windows.h"

// Sections: the command window, the file line.

#include <cstring>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"
#include "game/ui/window.h"
#include "game/ui/window_sheet.h"

// ====================================================== the command window

int32_t GetArmyFileCommandLabelRow(int32_t command) {
  constexpr int32_t kRows[kArmyFileCommandCount] = {76, 79, 80};
  return command >= 0 && command < kArmyFileCommandCount ? kRows[command] : -1;
}

CEditArmyFileCommandSelectWin::CEditArmyFileCommandSelectWin() {
  frame.SetHidden(true);
  for (auto& pair : cells) {
    pair[0].SetHidden(true);
    pair[1].SetHidden(true);
  }
  for (CPrimFont& label : labels) label.SetHidden(true);
}

void CEditArmyFileCommandSelectWin::SetUp() {
  cursor = 0;
  command = ARMY_FILE_COMMAND_CANCEL;
}

void CEditArmyFileCommandSelectWin::DrawContents() {
  // One phase is stepped per draw and kept across cursor moves, so the pulse runs on when another
  // command is chosen.
  blink = StepPhase(blink, kFileWindowBlinkTicks);
  SetupSheetSprite141(&frame, Point2D{x, y}, Point2D{260.0f, 200.0f});
  const CXLSBinary* texts = GetEditDataTextTable();
  for (int32_t i = 0; i < kArmyFileCommandCount; ++i) {
    const bool chosen = i == cursor;
    const float fi = static_cast<float>(i);
    SetupCursorFramePair(cells[i], chosen ? blink : 0, Point2D{x + 22.0f, y + 22.0f + 52.0f * fi},
                         Point2D{216.0f, 52.0f});
    cells[i][1].SetHidden(!chosen);
    LayOutFileWindowLabel(&labels[i], x + 130.0f, y + 36.0f + 52.0f * fi,
                          chosen ? kFileWindowChosenColour : kFileWindowOtherColour,
                          GetEditDataRowText(texts, GetArmyFileCommandLabelRow(i)));
  }
  // The entry is a range from the frame to one past the last label, so frame, cells and labels
  // must stay declared next to each other in this order.
  if (!Is2DDrawListFull()) PushDrawEntry(&frame, &labels[kArmyFileCommandCount - 1] + 1, kDrawLayerAll);
}

bool CEditArmyFileCommandSelectWin::OnDecide() {
  // The cursor index is used as the command id, so the id order and the label rows must change
  // together.
  command = cursor;
  CallWindowCallback(this);
  return true;
}

bool CEditArmyFileCommandSelectWin::OnCancel() {
  command = ARMY_FILE_COMMAND_CANCEL;
  CallWindowCallback(this);
  return true;
}

bool CEditArmyFileCommandSelectWin::OnUp(bool fresh) {
  return StepFileWindowCursor(&cursor, kArmyFileCommandCount - 1, -1, fresh);
}
bool CEditArmyFileCommandSelectWin::OnDown(bool fresh) {
  return StepFileWindowCursor(&cursor, kArmyFileCommandCount - 1, 1, fresh);
}

// ============================================================ the file line

namespace {

constexpr int32_t kEmptyArmyText = 272;  // system text

}  // namespace

bool GetArmyFileLineTexts(int32_t n, ArmyFileLineTexts* out) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof(*out));
  // `text` points into the struct itself: it is an empty string, not null, when the lookup fails,
  // and a copy of the struct would still point at the first one's `name`.
  out->text = out->name;
  const EditArmyRecord* army = n >= 0 && n < kEditArmyCount ? GetEditTableArmy(n) : nullptr;
  if (army == nullptr) return false;
  if (!IsEditArmyInUse(army)) {
    out->text = GetSystemText(kEmptyArmyText);
    return true;
  }
  static_assert(sizeof(out->name) > sizeof(army->name), "room for the terminator");
  // The memset left the bytes after the 13 at zero, so a name filling all 13 still ends at
  // name[13].
  std::memcpy(out->name, army->name, sizeof(army->name));
  out->protectedMark = IsEditFileMarked(GetEditTable(), EDIT_KIND_ARMY, n);
  return true;
}

void SetupEditArmyLinePrims(CPrimSprt* marker, CPrimFont* text, float x, float y, const ArmyFileLineTexts* texts,
                            bool cursor, bool disabled) {
  if (marker != nullptr) {
    if (texts != nullptr && texts->protectedMark) {
      SetSheetSprite(marker, WINDOW_SHEET_COMMON, kFileLineMarkRecord, Point2D{x + 16.0f, y + 14.0f}, 1.0f);
    } else {
      marker->SetHidden(true);
    }
  }
  if (text == nullptr) return;
  if (texts == nullptr) {
    text->SetHidden(true);
    return;
  }
  LayOutFileWindowLabel(text, x + 48.0f, y + 14.0f, FileWindowLineColour(cursor, disabled), texts->text);
}

void CUiLineEditArmyFileSel::Draw() {
  // The texts are a member, so the pointer given to the font stays valid after this call.
  const bool shown = GetArmyFileLineTexts(item, &texts_);
  SetupEditArmyLinePrims(&marker, &font, x, y, shown ? &texts_ : nullptr, cursor, disabled);
  if (shown && !Is2DDrawListFull()) PushDrawEntry(&marker, &font + 1, 0);
}
