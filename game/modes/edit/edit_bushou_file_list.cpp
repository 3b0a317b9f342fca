/*
 * Fills and draws the lines of two officer lists that read the same edit officer table. A line
 * takes a record from the table and passes it to SetupEditOfficerLinePrims, which places or hides
 * four primitives, and the line then queues them as one range. The two text getters turn the same
 * records and flag bits into plain data without touching a primitive. Both windows run the base
 * SetUp before RebuildList, so the list is built on finished bindings.
 */
#include "game/modes/edit/edit_bushou_file_list.h"

// Sections: the line, the tabs, the list, received officers.

#include <cstring>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/edit_work_accessors.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/modes/edit/edit_file_ops.h"
#include "game/modes/edit/edit_scenario_union_ctrl.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

// ================================================================= the line

namespace {
constexpr int32_t kEmptyOfficerText = 272;  // system text
constexpr uint16_t kOfficerUsedBit = 0x1;
}  // namespace

bool GetOfficerFileLineTexts(int32_t n, OfficerFileLineTexts* out) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof(*out));
  // text points into the struct itself, so a plain copy of the struct still refers to the first
  // one's buffer. Being set before the lookup, it gives an empty string on a false return.
  out->text = out->name;
  const EditOfficerRecord* officer = n >= 0 && n < kEditOfficerLineSlots ? GetEditTableOfficer(n) : nullptr;
  if (officer == nullptr) return false;
  if ((officer->data.flags & kOfficerUsedBit) == 0) {
    out->text = GetSystemText(kEmptyOfficerText);
    return true;
  }
  CopyEditText(officer->data.name, kEditNameBytes, out->name, sizeof(out->name));
  // The range test comes first, so slots 850 to 1199 report unmarked without a query to the mark
  // lookup.
  out->marked = n < kEditBushouFileItems && IsEditFileMarked(GetEditTable(), EDIT_KIND_OFFICER, n);
  return true;
}

namespace {
// Masks for the bits the header gives by number: 0x4 is bit 2, 0x2 bit 1 and 0x40 bit 6.
constexpr uint16_t kOfficerMarkBit = 0x4;
constexpr uint16_t kOfficerFemaleBit = 0x2;
constexpr uint16_t kOfficerSecondMarkBit = 0x40;

void ShowLineMark(CPrimSprt* sprite, bool shown, int32_t record, float x, float y) {
  if (sprite == nullptr) return;
  if (shown) {
    SetSheetSprite(sprite, WINDOW_SHEET_COMMON, record, Point2D{x, y}, 1.0f);
  } else {
    sprite->SetHidden(true);
  }
}

void HideOfficerLine(const EditOfficerLinePrims& prims) {
  // The casts give the braced list a single element type; sprite and font pointers mixed would not
  // deduce one.
  for (CPrim* prim : {static_cast<CPrim*>(prims.marker), static_cast<CPrim*>(prims.text),
                      static_cast<CPrim*>(prims.sexMarker), static_cast<CPrim*>(prims.secondMarker)}) {
    if (prim != nullptr) prim->SetHidden(true);
  }
}
}  // namespace

void SetupEditOfficerLinePrims(const EditOfficerLinePrims& prims, float x, float y, const EditOfficerData* record,
                               bool cursor, bool disabled, bool copy, char* name, int32_t nameBytes) {
  if (record == nullptr) {
    HideOfficerLine(prims);
    return;
  }
  // Gates the first mark and the sex mark but not the second. Flags 0x7 show the mark and the
  // female sprite, 0x4 alone shows neither, and 0x40 alone shows just the second mark.
  const bool used = (record->flags & kOfficerUsedBit) != 0;
  const float top = y + 14.0f;
  ShowLineMark(prims.marker, used && (record->flags & kOfficerMarkBit) != 0, kFileLineMarkRecord, x + 28.0f, top);
  if (prims.text != nullptr) {
    const ScenarioOfficerLineLook look = GetScenarioOfficerLineLook(record, cursor, disabled, copy, name, nameBytes);
    LayOutFileWindowLabel(prims.text, x + kOfficerLineTextX, top, look.colour, look.text);
    // Written on every layout, so a line that scrolls from a dimmed record to a normal one does
    // not keep the old alpha.
    prims.text->alpha = look.alpha;
  }
  const bool female = (record->flags & kOfficerFemaleBit) != 0;
  ShowLineMark(prims.sexMarker, used, female ? kOfficerLineFemaleRecord : kOfficerLineMaleRecord, x + 228.0f, top);
  ShowLineMark(prims.secondMarker, (record->flags & kOfficerSecondMarkBit) != 0, kOfficerLineSecondMarkRecord,
               x + 254.0f, top);
}

void CUiLineEditBushouFileSel::Draw() {
  const EditOfficerRecord* officer = item >= 0 && item < kEditOfficerLineSlots ? GetEditTableOfficer(item) : nullptr;
  const EditOfficerLinePrims prims{&marker, &font, &sexMarker, &secondMarker};
  SetupEditOfficerLinePrims(prims, x, y, officer != nullptr ? &officer->data : nullptr, cursor, disabled, true, name_,
                            sizeof name_);
  // The end pointer is one past secondMarker, so a member declared between the four primitives
  // would fall inside the queued range. A full draw list drops the whole line, not part of it.
  if (officer != nullptr && !Is2DDrawListFull()) PushDrawEntry(&marker, &secondMarker + 1, 0);
}

// ================================================================= the tabs

void CUiSimpleTabEditBushouFileSel::Update() {
  GetEditFileCategoryName(value, caption_, sizeof caption_);
  title = caption_;
}

// ================================================================= the list

CEditBushouFileListWin::CEditBushouFileListWin() = default;
CEditBushouFileListWin::~CEditBushouFileListWin() = default;

void CEditBushouFileListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}

// Gates the delete, mark and test-battle buttons: with no selection or on an empty slot they
// report no event.
bool CEditBushouFileListWin::CurrentFileInUse() const {
  // The record accessors read -1 as the current officer; a line's -1 is
  // no file.
  const int32_t slot = GetCurrentItem();
  return slot >= 0 && slot < kEditBushouFileItems && IsEditOfficerUsed(slot);
}

// ======================================================= received officers

namespace {
// Passes i on unchecked; callers must handle a null result.
const EditOfficerData* ReceptEntry(int32_t i) {
  return GetEditOfficerEntry(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), i);
}
}  // namespace

bool GetReceptBushouLineTexts(int32_t i, bool picked, ReceptBushouLineTexts* out) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof(*out));
  out->text = out->name;
  // Set before the first lookup, because the cleared value 0 would read as a used, non-female
  // record.
  out->gender = -1;
  const EditOfficerData* record = ReceptEntry(i);
  if (record == nullptr) return false;
  const bool used = (record->flags & kOfficerUsedBit) != 0;
  // The link is a 16-bit row number: "none" (-1) reads as 65535.
  const auto character = static_cast<uint16_t>(record->reference);
  // The link outranks the used bit. With reference 12 and flags 0, the line shows the person's
  // name of row 12, yet gender stays -1 and marked false.
  if (character < kCharacterCount) {
    out->text = GetCharacterPersonName(character);
    // Only linked records dim; a picked record showing its own name does not.
    out->dimmed = picked;
  } else if (used) {
    CopyEditText(record->name, kEditNameBytes, out->name, sizeof(out->name));
  } else {
    out->text = GetSystemText(kEmptyOfficerText);
  }
  out->marked = used && (record->flags & kOfficerMarkBit) != 0;
  if (used) out->gender = (record->flags & kOfficerFemaleBit) != 0 ? 1 : 0;
  out->keepsOwnValues = (record->flags & kOfficerSecondMarkBit) != 0;
  return true;
}

// Draw uses this stored pointer, so a changed item shows only after the next Update. Before the
// first one it is null and the line stays hidden.
void CUiLineReceptBushouFileSel::Update() { record = ReceptEntry(item); }

void CUiLineReceptBushouFileSel::Draw() {
  const EditOfficerLinePrims prims{&marker, &font, &sexMarker, &secondMarker};
  SetupEditOfficerLinePrims(prims, x, y, record, cursor, disabled, true, name_, sizeof name_);
  if (record != nullptr && !Is2DDrawListFull()) PushDrawEntry(&marker, &secondMarker + 1, 0);
}

CReceptBushouFileListWin::CReceptBushouFileListWin() = default;
CReceptBushouFileListWin::~CReceptBushouFileListWin() = default;

void CReceptBushouFileListWin::SetUp() {
  CListWindow::SetUp();
  RebuildList();
}
