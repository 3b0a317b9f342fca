/*
 * Draws the seven posts of the appointment window and moves a cursor over those that may be
 * chosen. The list belongs to someone else: rows is only a pointer, read again at each draw and
 * key test, and a null one shows every post as vacant. The key handlers answer whether a press
 * counts and, apart from the cursor, change nothing. Drawing lays out primitives that persist
 * between frames and then queues each group as one range.
 */
#include "game/realm/screens/dominy_command_appointment_position_sel.h"

#include "engine/core/format_text.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kColourCursor = 0;
constexpr int32_t kColourLine = 4;
constexpr int32_t kTextShadowColour = 14;
constexpr int32_t kRowLayer = 0;
constexpr float kTextGlyph = 24.0f;
constexpr float kFirstRowY = 35.0f;
constexpr float kRowPitch = 38.0f;
constexpr Point2D kRowPanelSize{552.0f, 52.0f};
constexpr int32_t kBlinkPeriod = 60;
constexpr Point2D kPositionIconAt{37.0f, 41.0f};
constexpr Point2D kNameAt{120.0f, 49.0f};
constexpr Point2D kLandAt{312.0f, 49.0f};
constexpr Point2D kMinionsAt{426.0f, 49.0f};
constexpr Point2D kLandsAt{516.0f, 49.0f};
constexpr int32_t kPositionIconFirst = 6;
constexpr int32_t kVacantText = 23;
constexpr int32_t kHeaderColour = 14;
constexpr Point2D kHeaderAt{5.0f, 0.0f};
constexpr Point2D kHeaderSize{542.0f, 36.0f};
constexpr int32_t kHeadingTexts[] = {932, 951, 952};
constexpr float kHeadingX[] = {276.0f, 366.0f, 456.0f};
constexpr float kHeadingY = 6.0f;

}  // namespace

// Ends by showing the text, which DrawContents relies on: it hides the land and count texts of
// every row first, and only those laid out again through here reappear.
void LayAppointmentText(CPrimFont* font, Point2D at, int32_t colour, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{at.x, at.y}, TextPoint{kTextGlyph, kTextGlyph}, colour, 0, kTextShadowColour);
  context.alignment = TEXT_ALIGN_LEFT;
  font->SetString(&context, text != nullptr ? text : "", true, 0.0f);
  font->SetHidden(false);
}

// The range test comes before the table lookup, so the number in a vacant post is never used as an
// index. Created officers are named from their own source, and a null from either source becomes
// the empty text.
const char* GetAppointmentOfficerName(int32_t officer) {
  if (!IsOfficer(officer)) return "";
  const char* name = officer >= kFirstCreatedOfficer && officer <= kLastCreatedOfficer
                         ? GetEditOfficerName(officer)
                         : GetOfficerName(GetOfficerRecord(GetOfficerTable(), officer));
  return name != nullptr ? name : "";
}

void DrawAppointmentPostHeader(AppointmentPostHeaderPrims* prims, float x, float y) {
  if (prims == nullptr) return;
  SetupSheetSprite152(&prims->frame, Point2D{x + kHeaderAt.x, y + kHeaderAt.y}, kHeaderSize);
  for (int32_t i = 0; i < 3; ++i) {
    LayAppointmentText(&prims->headings[i], Point2D{x + kHeadingX[i], y + kHeadingY}, kHeaderColour,
                       GetSystemText(kHeadingTexts[i]));
  }
  // The range runs from frame to the end of the struct, so frame must stay the first member and
  // the struct must hold primitives only.
  PushDrawEntry(&prims->frame, prims + 1, kRowLayer);
}

void CDominyCommandAppointmentPositionSel::SetUp() {
  cursorRow = 0;
  for (int32_t row = 0; row < kAppointmentPostRows; ++row) rowKinds[row] = GetAppointmentRowPosition(row);
}

// One row more than the filled count, so the next vacant post can be chosen. A count of 2 gives 3,
// rows 0 to 2; a count of 6 or more gives 7; a negative count is treated as 0.
int32_t CDominyCommandAppointmentPositionSel::ReachableRows() const {
  const int32_t count = rows != nullptr && rows->count > 0 ? rows->count : 0;
  return count + 1 < kAppointmentPostRows ? count + 1 : kAppointmentPostRows;
}

int32_t CDominyCommandAppointmentPositionSel::CursorOfficer() const {
  if (rows == nullptr || cursorRow < 0 || cursorRow >= kAppointmentPostRows) return -1;
  const int32_t officer = rows->rows[cursorRow].officer;
  return IsOfficer(officer) ? officer : -1;
}

// The wrap goes to the last reachable row, not the last drawn one: with a count of 2, a fresh
// press on row 0 lands on row 2. With a single reachable row the answer is false, so no move is
// reported.
bool CDominyCommandAppointmentPositionSel::OnUp(bool fresh) {
  if (cursorRow > 0) {
    --cursorRow;
    return true;
  }
  if (!fresh || ReachableRows() <= 1) return false;
  cursorRow = ReachableRows() - 1;
  return true;
}

// A cursor left below the last reachable row after the list shrank is not moved further down; a
// fresh press takes it to row 0.
bool CDominyCommandAppointmentPositionSel::OnDown(bool fresh) {
  const int32_t last = ReachableRows() - 1;
  if (cursorRow < last) {
    ++cursorRow;
    return true;
  }
  if (!fresh || cursorRow == 0) return false;
  cursorRow = 0;
  return true;
}

bool CDominyCommandAppointmentPositionSel::OnPadBit20(bool) { return CursorOfficer() >= 0; }

// The row test refuses the posts above the member posts even when they are filled.
bool CDominyCommandAppointmentPositionSel::OnPadBit23(bool) {
  return cursorRow >= kAppointmentFirstPrefectRow && CursorOfficer() >= 0;
}

void CDominyCommandAppointmentPositionSel::OnUpdate() { blink = StepPhase(blink, kBlinkPeriod); }

void CDominyCommandAppointmentPositionSel::DrawContents() {
  DrawAppointmentPostHeader(&header, x, y);
  for (int32_t row = 0; row < kAppointmentPostRows; ++row) {
    AppointmentPostRowPrims& prims = rowPrims[row];
    // Rows are 38 apart and their panels 52 high, so neighbours overlap by 14. Row 3 starts at y +
    // 35 + 114 = y + 149.
    const Point2D origin{x, y + kFirstRowY + kRowPitch * static_cast<float>(row)};
    auto at = [&origin](Point2D offset) { return Point2D{origin.x + offset.x, origin.y + offset.y}; };
    const int32_t colour = row == cursorRow ? kColourCursor : kColourLine;
    DrawBlinkRowFrame(prims.frames, blink, origin, kRowPanelSize, row == cursorRow);
    SetSheetSprite(&prims.positionIcon, WINDOW_SHEET_MARK, kPositionIconFirst + rowKinds[row], at(kPositionIconAt),
                   1.0f);
    const AppointmentPostRow* entry = rows != nullptr ? &rows->rows[row] : nullptr;
    const bool filled = entry != nullptr && IsOfficer(entry->officer);
    // The primitives keep their last state, so without this a post that has lost its officer would
    // still show his land and counts beside the vacant text.
    prims.land.SetHidden(true);
    prims.minions.SetHidden(true);
    prims.lands.SetHidden(true);
    if (!filled) {
      LayAppointmentText(&prims.name, at(kNameAt), colour, GetSystemText(kVacantText));
    } else {
      LayAppointmentText(&prims.name, at(kNameAt), colour, GetAppointmentOfficerName(entry->officer));
      LayAppointmentText(&prims.land, at(kLandAt), colour, GetLandName(entry->land));
      FormatText(minionText[row], sizeof(minionText[row]), "%w", entry->minions);
      FormatText(landCountText[row], sizeof(landCountText[row]), "%w", entry->lands);
      LayAppointmentText(&prims.minions, at(kMinionsAt), colour, minionText[row]);
      LayAppointmentText(&prims.lands, at(kLandsAt), colour, landCountText[row]);
    }
    PushDrawEntry(&prims.frames[0], &prims + 1, kRowLayer);
  }
}
