#include "game/modes/edit/edit_bushou_file_list.h"

// Sections: the line, the tabs, the list, received officers.

#include <cstring>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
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

// ======================================================= received officers

namespace {
constexpr uint16_t kReceptFemaleBit = 0x2;
constexpr uint16_t kReceptMarkBit = 0x4;
constexpr uint16_t kReceptOwnValuesBit = 0x40;
constexpr uint8_t kReceptPickedAlpha = 128;

const EditOfficerData* ReceptEntry(int32_t i) {
  return GetEditOfficerEntry(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), i);
}
}  // namespace

bool GetReceptBushouLineTexts(int32_t i, bool picked, ReceptBushouLineTexts* out) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof(*out));
  out->text = out->name;
  out->gender = -1;
  const EditOfficerData* record = ReceptEntry(i);
  if (record == nullptr) return false;
  const bool used = (record->flags & kOfficerUsedBit) != 0;
  // The link is a 16-bit row number: "none" (-1) reads as 65535.
  const auto character = static_cast<uint16_t>(record->reference);
  if (character < kCharacterCount) {
    const int32_t person =
        GetCharacterField(GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), character),
                          CHARACTER_PERSON);
    out->text = GetPersonName(person);
    out->dimmed = picked;
  } else if (used) {
    CopyEditText(record->name, kEditNameBytes, out->name, sizeof(out->name));
  } else {
    out->text = GetSystemText(kEmptyOfficerText);
  }
  out->marked = used && (record->flags & kReceptMarkBit) != 0;
  if (used) out->gender = (record->flags & kReceptFemaleBit) != 0 ? 1 : 0;
  out->keepsOwnValues = (record->flags & kReceptOwnValuesBit) != 0;
  return true;
}

void CUiLineReceptBushouFileSel::Update() { record = ReceptEntry(item); }

void CUiLineReceptBushouFileSel::Draw() {
  if (record == nullptr || !GetReceptBushouLineTexts(item, marked, &texts_)) {
    font.SetHidden(true);
    return;
  }
  LayOutFileWindowLabel(&font, x + 48.0f, y + 14.0f, cursor ? kFileWindowChosenColour : kFileWindowOtherColour,
                        texts_.text);
  font.alpha = texts_.dimmed ? kReceptPickedAlpha : 255;
  if (!Is2DDrawListFull()) PushDrawEntry(&font, &font + 1, 0);
}

void CReceptBushouFileListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}
