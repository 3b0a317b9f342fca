/*
 * Turns edit officer records, master rows and ids into text rows and values, then lays them out as
 * panels. Each DrawContents calls its Describe function afresh, so a change in the tables or in
 * the window's fields shows at the next draw without any refresh call. Missing data travels as -1
 * in a content record and ends as an empty text in the text helpers, which spares the drawing code
 * most checks. The sheet holds bare pointers to its officer, while the other two windows hold only
 * ids.
 */
#include "game/modes/edit/edit_bushou_info.h"

// Sections: panel texts, the sheet, the named officer's kit, the
// description panel.

#include <cstring>

#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_items.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/emit_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/sheet_gauge.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"
#include "engine/core/format_text.h"

namespace {

constexpr int32_t kInfoUsedFlag = 0x1;
constexpr int32_t kSheetRowLimit = 2360;
constexpr int32_t kNamedOfficerLast = 82;
constexpr int32_t kTitleRows = 100;
constexpr int32_t kTitleFirstRow = 22286;
// The Ex type names and the two page blocks start 140 rows apart, with one row per Ex type in
// each.
constexpr int32_t kExTypeNameFirstRow = 18069;
// Names, descriptions and titles of moves are three blocks starting 468 rows apart. Move 5 has its
// name at 16670, its description at 17138 and its title at 17606; the sheet and the kit show the
// name, the description panel the title.
constexpr int32_t kMoveNameFirstRow = 16665;
constexpr int32_t kMoveTitleFirstRow = 17601;
constexpr int32_t kMoveDescriptionFirstRow = 17133;
constexpr int32_t kExPageFirstRows[2] = {18209, 18349};
constexpr int32_t kExPageTitleRow = 405;
// Indexed by the move kind, where 1 is aerial and 2 is second, not by the sheet's order of first,
// second, aerial.
constexpr int32_t kMoveKindRows[3] = {906, 907, 908};
constexpr int32_t kAbilityDescriptionFirstRow = 3354;
constexpr int32_t kAbilityTypes = 13;
constexpr int32_t kInfoWeaponTypes = 125;
constexpr int32_t kExTypes = kExTypeEntryCount;
// The ability type table's values the sheet shows, in drawing order.
constexpr int32_t kAbilityValueWords[kEditInfoAbilityValues] = {2, 0, 1, 7, 5};
// The row's move half-words (look words) of the first, second, aerial and
// awakening moves.
constexpr int32_t kMoveWords[kEditInfoMoves] = {0, 2, 1, 3};
// Shared by the sheet and the named officer's kit. The order has to match the value arrays both
// build: weapon type, Ex type, then the first, second, aerial and awakening moves.
constexpr int32_t kKitLabelRows[6] = {172, 263, 290, 292, 291, 1517};
constexpr int32_t kSheetLabelRows[3] = {569, 570, 577};
constexpr int32_t kSheetAbilityLabelRows[4] = {160, 161, 162, 400};
constexpr int32_t kSheetLastAbilityLabelRow = 156;
constexpr int32_t kInfoLabelColour = 4;
constexpr int32_t kInfoValueColour = 0;
constexpr float kSheetGlyph = 22.0f;
constexpr float kDescriptionWrap = 418.0f;
constexpr float kDescriptionSpacing = 6.0f;

// Both ends are included, which is why callers holding a count pass it less one.
bool InfoInRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// A row of -1 becomes the empty text here, before the table is asked.
const char* InfoGameText(int32_t row) { return row >= 0 ? GetMainText(row) : ""; }
const char* InfoSystemText(int32_t row) { return row >= 0 ? GetSystemText(row) : ""; }
const char* InfoWeaponTypeText(int32_t type) { return InfoInRange(type, 0, kInfoWeaponTypes - 1) ? GetWeaponTypeNameOfRecord(type) : ""; }

// The descriptions' texts: 22-pixel glyphs, wrapped with 6 pixels between
// their lines.
void QueueInfoText(CPrimFont* font, float x, float y, int32_t colour, TEXT_ALIGN_ID align, const char* text,
                   float wrap = 0.0f) {
  QueueEditPanelText(font, x, y, kSheetGlyph, colour, align, text, wrap, wrap > 0.0f ? kDescriptionSpacing : 0.0f);
}

void QueueInfoFrames(CPrimStretch9* frame, CPrimStretch9* inner, float x, float y, Point2D size, Point2D innerAt,
                 Point2D innerSize) {
  SetupSheetSprite141(frame, Point2D{x, y}, size);
  SetupSheetSprite142(inner, Point2D{x + innerAt.x, y + innerAt.y}, innerSize);
  // Room is tested again before the second push, because the first may have taken the last free
  // place.
  if (!Is2DDrawListFull()) PushDrawEntry(frame, frame + 1, kDrawLayerAll);
  if (!Is2DDrawListFull()) PushDrawEntry(inner, inner + 1, kDrawLayerAll);
}

int32_t InfoMoveRow(const CharacterRecord* row, int32_t i) {
  // The index is a drawing position, not a move kind: position 1, the second move, reads look word
  // 2.
  const int32_t move = row->lookWords[kMoveWords[i]];
  return move >= 0 ? kMoveNameFirstRow + move : -1;
}

}  // namespace

// ============================================================== panel texts

void QueueEditPanelText(CPrimFont* font, float x, float y, float glyph, int32_t colour, TEXT_ALIGN_ID align,
                        const char* text, float wrap, float spacing) {
  if (font == nullptr) return;
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{glyph, glyph}, colour, 0, 14);
  context.alignment = align;
  if (wrap > 0.0f) {
    context.wrap = 1;
    context.widthLimit = wrap;
    context.lineSpacing = spacing;
  }
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
  // With a full list the font is laid out and unhidden but not queued, so just this text is
  // missing from the frame.
  if (!Is2DDrawListFull()) PushDrawEntry(font, font + 1, kDrawLayerAll);
}

// ================================================================ the sheet

EditBushouSheetContent DescribeEditBushouSheet(const EditOfficerRecord* record, const CharacterRecord* row) {
  EditBushouSheetContent out;
  // An unused slot returns the default content, whose drawn is false, so the caller queues nothing
  // at all.
  if (record == nullptr || (record->data.flags & kInfoUsedFlag) == 0) return out;
  out.drawn = true;
  // The field may come without its terminator from a damaged save: the
  // shown copy stops at its end.
  (void)CopyEditText(record->data.name, kEditNameBytes, out.name, kEditNameBytes);
  const int32_t type = record->data.officerClass;
  // The type is checked before the lookup; type 13, for example, leaves the pointer null and all
  // five values 0.
  const Table13Record* ability = InfoInRange(type, 0, kAbilityTypes - 1) ? GetTable13Record(GetTable13Table(), type) : nullptr;
  for (int32_t i = 0; i < kEditInfoAbilityValues; ++i) {
    out.abilityValues[i] = ability != nullptr ? ability->words[kAbilityValueWords[i]] : 0;
  }
  // The record alone gives the name and the ability values. Without a master row the sheet is
  // still drawn, with voice, title and kit left empty.
  if (row == nullptr) return out;
  out.voiceName = GetEditVoiceName(row->model);
  const OfficerRecord* officer = IsOfficer(row->officer) ? GetOfficerRecord(GetOfficerTable(), row->officer) : nullptr;
  // Bounding the title byte keeps the row within 22286 to 22385, the hundred title rows.
  if (officer != nullptr && InfoInRange(officer->master.byteG, 0, kTitleRows - 1)) {
    out.titleRow = kTitleFirstRow + officer->master.byteG;
  }
  out.weaponType = InfoInRange(row->weaponType, 0, kInfoWeaponTypes - 1) ? row->weaponType : -1;
  out.exTypeRow = row->value18 >= 0 ? kExTypeNameFirstRow + row->value18 : -1;
  for (int32_t i = 0; i < kEditInfoMoves; ++i) out.moveRows[i] = InfoMoveRow(row, i);
  return out;
}

// Only the pointers are kept, so record and row have to stay valid until they are replaced or
// Rebuild drops them.
void CEditBushouInfoAllWin::SetShownOfficer(const EditOfficerRecord* shownRecord, const CharacterRecord* shownRow) {
  record = shownRecord;
  row = shownRow;
}

void CEditBushouInfoAllWin::Rebuild() {
  record = nullptr;
  row = nullptr;
}

void CEditBushouInfoAllWin::OnUpdate() { blink = (blink + 1) % kEditInfoBlinkTicks; }

void CEditBushouInfoAllWin::DrawContents() {
  const EditBushouSheetContent content = DescribeEditBushouSheet(record, row);
  if (!content.drawn) return;
  QueueInfoFrames(&frame, &innerFrame, x, y, Point2D{342.0f, 508.0f}, Point2D{20.0f, 20.0f}, Point2D{302.0f, 468.0f});
  const float left = x + 30.0f;
  const float right = x + 312.0f;
  int32_t t = 0;
  for (int32_t j = 0; j < 3; ++j) {
    QueueInfoText(&texts[t++], left, y + 32.0f + 31.0f * static_cast<float>(j), kInfoLabelColour, TEXT_ALIGN_LEFT,
                  InfoSystemText(kSheetLabelRows[j]));
  }
  for (int32_t j = 0; j < 4; ++j) {
    QueueInfoText(&texts[t++], left, y + 130.0f + 33.0f * static_cast<float>(j), kInfoLabelColour, TEXT_ALIGN_LEFT,
                  InfoSystemText(kSheetAbilityLabelRows[j]));
  }
  QueueInfoText(&texts[t++], left, y + 262.0f, kInfoLabelColour, TEXT_ALIGN_LEFT, InfoSystemText(kSheetLastAbilityLabelRow));
  for (int32_t j = 0; j < 6; ++j) {
    QueueInfoText(&texts[t++], left, y + 299.0f + 31.0f * static_cast<float>(j), kInfoLabelColour, TEXT_ALIGN_LEFT,
                  InfoSystemText(kKitLabelRows[j]));
  }
  QueueInfoText(&texts[t++], right, y + 32.0f, kInfoValueColour, TEXT_ALIGN_RIGHT, content.name);
  QueueInfoText(&texts[t++], right, y + 63.0f, kInfoValueColour, TEXT_ALIGN_RIGHT, content.voiceName);
  QueueInfoText(&texts[t++], right, y + 94.0f, kInfoValueColour, TEXT_ALIGN_RIGHT, InfoGameText(content.titleRow));
  char numbers[kEditInfoAbilityValues][16] = {};
  for (int32_t j = 0; j < kEditInfoAbilityValues; ++j) {
    (void)FormatText(numbers[j], sizeof numbers[j], "%4w", content.abilityValues[j]);
    // The fifth value sits at 262, which is 130 + 33 x 4, so it continues the spacing of the four
    // above although its label is drawn separately.
    const float at = j < 4 ? y + 130.0f + 33.0f * static_cast<float>(j) : y + 262.0f;
    QueueInfoText(&texts[t++], right, at, kInfoValueColour, TEXT_ALIGN_RIGHT, numbers[j]);
    // Each gauge starts 22 pixels below the top of its value, the height of one glyph.
    const float gaugeY = j < 4 ? y + 152.0f + 33.0f * static_cast<float>(j) : y + 284.0f;
    // A value of 450 fills 0.45 of the gauge. Its 282 pixels reach from the labels' left edge at
    // 30 to the values' right edge at 312.
    SetupTripleGauge(&gaugeFrames[j], gaugeLayers[j], Point2D{left, gaugeY}, 282.0f,
                     static_cast<float>(content.abilityValues[j]) / 1000.0f, 0.0f, 0.0f);
    if (!Is2DDrawListFull()) PushDrawEntry(&gaugeFrames[j], &gaugeFrames[j] + 1, kDrawLayerAll);
    if (!Is2DDrawListFull()) PushDrawEntry(&gaugeLayers[j][0], &gaugeLayers[j][3], kDrawLayerAll);
  }
  const char* kit[6] = {InfoWeaponTypeText(content.weaponType), InfoGameText(content.exTypeRow),
                        InfoGameText(content.moveRows[0]),       InfoGameText(content.moveRows[1]),
                        InfoGameText(content.moveRows[2]),       InfoGameText(content.moveRows[3])};
  for (int32_t j = 0; j < 6; ++j) {
    QueueInfoText(&texts[t++], right, y + 299.0f + 31.0f * static_cast<float>(j), kInfoValueColour, TEXT_ALIGN_RIGHT,
                  kit[j]);
  }
  // The running index t gives each text its own primitive and is not checked at run time. The sum
  // 14 + 3 + 5 + 6 = 28 therefore has to follow any text added or removed above, or t would run
  // past the array.
  static_assert(kEditInfoSheetTexts == 14 + 3 + kEditInfoAbilityValues + 6);
  DrawSheetGauge(Point2D{x + 176.0f, y + 294.0f}, icons, WINDOW_SHEET_MARK, content.weaponType, -1, 1.0f, 0);
  // The icons are queued only for a known weapon type, so the mark of an officer shown earlier
  // does not remain beside an empty name.
  if (content.weaponType >= 0 && !Is2DDrawListFull()) PushDrawEntry(&icons[0], &icons[3], kDrawLayerAll);
}

void PointEditBushouInfoAtSlot(CEditBushouInfoAllWin* window, int32_t n) {
  if (window == nullptr) return;
  const EditOfficerRecord* record = GetEditTableOfficer(n);
  // Slot 10 maps to master row 860, and slot 1509 is the last with a row below 2360. The test for
  // n >= 0 is needed because slot -1 would otherwise give row 849, ahead of the first created
  // officer.
  const int32_t rowId = n + kFirstCreatedOfficer;
  const CharacterRecord* row =
      n >= 0 && rowId < kSheetRowLimit ? GetCharacterRecord(GetCharacterTable(), rowId) : nullptr;
  window->SetShownOfficer(record, row);
}

// ===================================================== the named officer's kit

EditRecommendContent DescribeEditRecommend(int32_t officer) {
  EditRecommendContent out;
  if (!InfoInRange(officer, 0, kNamedOfficerLast)) return out;
  // The row the recommended set copies from, so that the kit shown is the
  // kit a decide gives.
  const CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
  if (row == nullptr) return out;
  out.drawn = true;
  const int32_t ex = row->value18;
  // The weapon type comes from the Ex type table here, whereas the sheet reads it from the row. An
  // Ex type outside the table is not looked up and gives -1, which the next line keeps as no
  // weapon type.
  const int32_t type = InfoInRange(ex, 0, kExTypes - 1) ? GetExTypeField(GetExTypeBlock(), EX_TYPE_A, ex) : -1;
  out.weaponType = InfoInRange(type, 0, kInfoWeaponTypes - 1) ? type : -1;
  out.exTypeRow = ex >= 0 ? kExTypeNameFirstRow + ex : -1;
  for (int32_t i = 0; i < kEditInfoMoves; ++i) out.moveRows[i] = InfoMoveRow(row, i);
  return out;
}

void CEditRecommendInfo::DrawContents() {
  // The place is set on every draw, so a position given to the window from outside does not last.
  x = kEditRecommendX;
  y = kEditRecommendY;
  const EditRecommendContent content = DescribeEditRecommend(shown);
  if (!content.drawn) return;
  QueueInfoFrames(&frame, &innerFrame, x, y, Point2D{342.0f, 256.0f}, Point2D{20.0f, 20.0f}, Point2D{302.0f, 216.0f});
  const char* values[6] = {InfoWeaponTypeText(content.weaponType), InfoGameText(content.exTypeRow),
                           InfoGameText(content.moveRows[0]),       InfoGameText(content.moveRows[1]),
                           InfoGameText(content.moveRows[2]),       InfoGameText(content.moveRows[3])};
  for (int32_t j = 0; j < 6; ++j) {
    const float at = y + 32.0f + 34.0f * static_cast<float>(j);
    QueueInfoText(&texts[j], x + 30.0f, at, kInfoLabelColour, TEXT_ALIGN_LEFT, InfoSystemText(kKitLabelRows[j]));
    // Labels take texts 0 to 5 and values 6 to 11, so the array has to hold twice the number of
    // rows.
    QueueInfoText(&texts[6 + j], x + 312.0f, at, kInfoValueColour, TEXT_ALIGN_RIGHT, values[j]);
  }
  DrawSheetGauge(Point2D{x + 178.0f, y + 27.0f}, icons, WINDOW_SHEET_MARK, content.weaponType, -1, 0.8f, 0);
  if (content.weaponType >= 0 && !Is2DDrawListFull()) PushDrawEntry(&icons[0], &icons[3], kDrawLayerAll);
}

// =================================================== the description panel

int32_t GetEditExTypePages(int32_t ex) { return GetExTypeKind(GetExTypeBlock(), ex) == 2 ? 2 : 1; }

EditActionInfoContent DescribeEditActionInfo(const CEditBushouActionInfo& panel) {
  EditActionInfoContent out;
  const int32_t mode = panel.mode;
  if (mode < EDIT_ACTION_INFO_WEAPON_TYPE || mode > EDIT_ACTION_INFO_ABILITY) return out;
  if (mode != EDIT_ACTION_INFO_ABILITY && panel.displayFlag == 0) return out;
  const int32_t id = panel.shownId;
  out.drawn = true;
  switch (mode) {
    case EDIT_ACTION_INFO_WEAPON_TYPE:
      out.weaponType = InfoInRange(id, 0, kInfoWeaponTypes - 1) ? id : -1;
      break;
    case EDIT_ACTION_INFO_EX_TYPE:
      if (id >= 0) {
        out.titleRow = kExTypeNameFirstRow + id;
        // Ex type 3 on page 1 takes title row 18072, description row 18352 and side row 406; on
        // page 0 they are 18072, 18212 and 405.
        out.descriptionRow = kExPageFirstRows[panel.page == 1 ? 1 : 0] + id;
      }
      out.sideRow = kExPageTitleRow + (panel.page == 1 ? 1 : 0);
      out.arrowsShown = GetEditExTypePages(id) >= 2;
      break;
    case EDIT_ACTION_INFO_MOVE:
      if (id >= 0) {
        out.titleRow = kMoveTitleFirstRow + id;
        out.descriptionRow = kMoveDescriptionFirstRow + id;
      }
      out.sideRow = InfoInRange(panel.moveKind, 0, 2) ? kMoveKindRows[panel.moveKind] : -1;
      break;
    // Only the ability mode can arrive here, as the range test at the top has turned away the
    // values outside 0..3.
    default:
      out.abilityRow = id >= 0 ? kAbilityDescriptionFirstRow + id : -1;
      break;
  }
  return out;
}

void CEditBushouActionInfo::ShowWeaponType(int32_t type) {
  mode = EDIT_ACTION_INFO_WEAPON_TYPE;
  shownId = type;
}

void CEditBushouActionInfo::ShowExType(int32_t ex) {
  // This has to be tested before the two assignments below, which would make the comparison equal
  // and keep the page of the previous Ex type.
  if (mode != EDIT_ACTION_INFO_EX_TYPE || shownId != ex) page = 0;
  mode = EDIT_ACTION_INFO_EX_TYPE;
  shownId = ex;
}

void CEditBushouActionInfo::SetPage(int32_t value) {
  // The limit depends on shownId, so ShowExType has to come first. With a two-page type a value of
  // 5 becomes 1; with a one-page type every value becomes 0.
  const int32_t last = GetEditExTypePages(shownId) - 1;
  page = value < 0 ? 0 : value > last ? last : value;
}

void CEditBushouActionInfo::ShowMove(int32_t move, int32_t kind) {
  // A rejected kind returns before any field is written, so mode, id and kind keep describing the
  // same item.
  if (!InfoInRange(kind, EDIT_MOVE_KIND_FIRST, EDIT_MOVE_KIND_AWAKENING)) return;
  mode = EDIT_ACTION_INFO_MOVE;
  shownId = move;
  moveKind = kind;
}

void CEditBushouActionInfo::ShowAbilityType(int32_t type) {
  mode = EDIT_ACTION_INFO_ABILITY;
  shownId = type;
}

// With mode -1 nothing is drawn until a mode is set, and with the flag clear modes 0 to 2 also
// wait for the owner to raise it.
void CEditBushouActionInfo::SetUp() {
  mode = EDIT_ACTION_INFO_NONE;
  blink = 0;
  shownId = -1;
  page = 0;
  moveKind = -1;
  displayFlag = 0;
}

void CEditBushouActionInfo::OnUpdate() { blink = (blink + 1) % kEditActionInfoBlinkTicks; }

void CEditBushouActionInfo::DrawContents() {
  const EditActionInfoContent content = DescribeEditActionInfo(*this);
  if (!content.drawn) return;
  QueueInfoFrames(&frame, &innerFrame, x, y, Point2D{488.0f, 130.0f}, Point2D{16.0f, 16.0f}, Point2D{456.0f, 98.0f});
  const float left = x + 24.0f;
  if (mode == EDIT_ACTION_INFO_WEAPON_TYPE) {
    QueueInfoText(&texts[0], left, y + 24.0f, kInfoValueColour, TEXT_ALIGN_LEFT, InfoWeaponTypeText(content.weaponType));
    // Nothing else is queued in this mode, so the other texts and the arrows keep what an earlier
    // mode gave them without being drawn.
    return;
  }
  if (mode == EDIT_ACTION_INFO_ABILITY) {
    QueueInfoText(&texts[0], left, y + 24.0f, kInfoValueColour, TEXT_ALIGN_LEFT, InfoSystemText(content.abilityRow),
                  kDescriptionWrap);
    return;
  }
  QueueInfoText(&texts[0], left, y + 24.0f, kInfoValueColour, TEXT_ALIGN_LEFT, InfoGameText(content.titleRow));
  QueueInfoText(&texts[1], x + 233.0f, y + 24.0f, kInfoValueColour, TEXT_ALIGN_LEFT, InfoSystemText(content.sideRow));
  QueueInfoText(&texts[2], left, y + 52.0f, kInfoValueColour, TEXT_ALIGN_LEFT, InfoGameText(content.descriptionRow),
                kDescriptionWrap);
  // Set anew on each draw, since a change from a two-page type to a one-page type or a move has to
  // take back arrows shown before.
  for (CPrimSprt& arrow : arrows) arrow.SetHidden(!content.arrowsShown);
  if (!content.arrowsShown) return;
  // The arrows pulse with the blink counter, over the panel's lower edge.
  const float scale = 1.0f + 0.1f * static_cast<float>(blink % 60) / 60.0f;
  // These are fixed coordinates, not offsets from x and y, so they have to be changed by hand if
  // the panel gets another place.
  SetSheetSprite(&arrows[0], WINDOW_SHEET_COMMON, 4, Point2D{99.0f, 525.0f}, scale);
  SetSheetSprite(&arrows[1], WINDOW_SHEET_COMMON, 5, Point2D{583.0f, 525.0f}, scale);
  if (!Is2DDrawListFull()) PushDrawEntry(&arrows[0], &arrows[2], kDrawLayerAll);
}
