#include "game/modes/edit/edit_bushou_file_list.h"

// Sections: the line, the tabs, the list.

#include <cstring>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/ui/draw_list_2d.h"

// ================================================================= the line

namespace {
constexpr int32_t kEmptyOfficerText = 272;  // system text
constexpr uint16_t kOfficerUsedBit = 0x1;
}  // namespace

bool GetOfficerFileLineTexts(int32_t n, OfficerFileLineTexts* out) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof(*out));
  out->text = out->name;
  const EditOfficerRecord* officer = n >= 0 && n < kEditOfficerLineSlots ? GetEditTableOfficer(n) : nullptr;
  if (officer == nullptr) return false;
  if ((officer->data.flags & kOfficerUsedBit) == 0) {
    out->text = GetSystemText(kEmptyOfficerText);
    return true;
  }
  CopyEditText(officer->data.name, kEditNameBytes, out->name, sizeof(out->name));
  out->marked = n < kEditBushouFileItems && IsEditFileMarked(GetEditTable(), EDIT_KIND_OFFICER, n);
  return true;
}

void CUiLineEditBushouFileSel::Draw() {
  if (!GetOfficerFileLineTexts(item, &texts_)) {
    font.SetHidden(true);
    return;
  }
  LayOutFileWindowLabel(&font, x + 48.0f, y + 14.0f, cursor ? kFileWindowChosenColour : kFileWindowOtherColour,
                        texts_.text);
  if (!Is2DDrawListFull()) PushDrawEntry(&font, &font + 1, 0);
}

// ================================================================= the tabs

void CUiSimpleTabEditBushouFileSel::Update() {
  GetEditFileCategoryName(value, caption_, sizeof caption_);
  title = caption_;
}

// ================================================================= the list

void CEditBushouFileListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}
