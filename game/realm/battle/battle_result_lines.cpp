/*
 * Fills the rows of two result lists, the weapons gained and the officers of side 0. For each list
 * a filter decides which item numbers get a row, and a line object lays out one row from its
 * number, a weapon id in the first list and a battle slot in the second. The lines look their data
 * up again at each draw and keep only fonts and sprites. These are pushed as pointer ranges over
 * neighbouring members, so the order in which the line classes declare them is part of how drawing
 * works.
 */
#include "game/realm/battle/battle_result_lines.h"

#include <cstdio>

#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/weapon_grade_stars.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

// Sections: weapon looks, the booty list, the allies' results.

namespace {

// The booty filter reads this many parameter words of the battle setup, starting at word 0.
constexpr int32_t kBootyIds = 20;
constexpr int32_t kSkillIds = 50;
constexpr int32_t kIconVariantBit = 3;
constexpr float kLineGlyph = 22.0f;
constexpr float kLineTextY = 14.0f;

// Grade label rows and colours, by the style of the weapon's flag bits.
constexpr WeaponGradeLabel kGradeLabels[3] = {{20, 3}, {21, 12}, {22, 10}};

// The booty line's columns.
constexpr Point2D kRankIconAt{24.0f, 26.0f};
// This and the other line columns are offsets from the line's own x and y.
constexpr float kWeaponNameX = 50.0f;
constexpr Point2D kSkillMarkAt{262.0f, 6.0f};
constexpr float kGradeLabelX = 300.0f;
// The heading's frame and titles; the frame spans the lines less 10.
constexpr float kBootyIndexWidth = 362.0f;
// The first and third titles share their x with the weapon name and grade label columns, so they
// should move together.
constexpr float kBootyTitleX[3] = {50.0f, 248.0f, 300.0f};
constexpr float kBootyTitleY = 6.0f;
constexpr TextPoint kBootyTitleGlyph{20.0f, 20.0f};

// The ally line's columns.
constexpr float kAllyNameX = 20.0f;
constexpr float kAllyFirstX = 250.0f;
constexpr Point2D kAllyIconAt{262.0f, 8.0f};
constexpr int32_t kAllyIconEntry = 180;
constexpr float kAllySecondX = 370.0f;
constexpr float kAllyScoreX = 450.0f;
constexpr float kAllyStatusX = 466.0f;
// The rows run opposite to the status codes, status 0 using 708 and status 1 using 707, so the row
// cannot be had by adding the code to a base.
constexpr int32_t kStatusCapturedRow = 708;
constexpr int32_t kStatusCommanderRow = 707;
// Status bits of a slot as the result controller reads them: bit 0 the
// capture (condition bit 0), bit 1 the side's commander (flag bit 1).
constexpr int32_t kCapturedConditionBit = 0;
constexpr int32_t kCommanderFlagBit = 1;

void LayNumber(CPrimFont* font, float x, float y, int32_t colour, int32_t value) {
  // The longest value, -2147483648, takes 11 characters and a terminator, which fits.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  LayFontText(font, x, y, kLineGlyph, colour, TEXT_ALIGN_RIGHT, text);
}

}  // namespace

// ------------------------------------------------------------ weapon looks ---

const WeaponRecord* GetResultWeapon(int32_t weapon) {
  // The range is checked before the table is asked, and null stands for both a bad id and a
  // missing table. The drawing helpers below accept that null.
  if (weapon < 0 || weapon >= kWeaponCount) return nullptr;
  WeaponTable* table = GetWeaponTable();
  return table != nullptr ? GetWeaponRecord(table, weapon) : nullptr;
}

WeaponGradeLabel GetWeaponGradeLabel(const WeaponRecord* record) {
  // The style indexes a table of three, so it has to be 0, 1 or 2. A null record takes style 0.
  return kGradeLabels[record != nullptr ? GetStyleFromBits(record) : 0];
}

void DrawWeaponGradeLabel(CPrimFont* font, Point2D position, const WeaponRecord* record) {
  if (font == nullptr) return;
  const WeaponGradeLabel label = GetWeaponGradeLabel(record);
  // Without a record the font is still laid, with an empty text in the colour of style 0.
  const char* text = record != nullptr ? GetSystemText(label.row) : "";
  LayFontText(font, position.x, position.y, kLineGlyph, label.colour, TEXT_ALIGN_LEFT, text);
}

void DrawWeaponRankIcon(CPrimSprt* sprite, Point2D position, int32_t sheet, const WeaponRecord* record) {
  if (sprite == nullptr) return;
  const int32_t rank = record != nullptr ? record->grade : -1;
  // A null record has become rank -1 and leaves here with the sprite hidden, so the flag test
  // below always has a record to read.
  if (rank < 0 || rank >= kWeaponRankIcons) {
    sprite->SetHidden(true);
    return;
  }
  DrawWeaponGradeIcon(position, rank, sprite, sheet, TestWeaponRecordFlag(record, kIconVariantBit));
}

// Counts every slot with a skill id in 0..49, and an empty slot does not stop the count: slots
// holding 4, -1 and 50 add 1, 0 and 0. A null record gives 0.
int32_t CountWeaponSkillSlots(const WeaponRecord* record) {
  int32_t count = 0;
  for (int32_t slot = 0; record != nullptr && slot < kWeaponSkillSlots; ++slot) {
    count += record->skills[slot] >= 0 && record->skills[slot] < kSkillIds ? 1 : 0;
  }
  return count;
}

// ---------------------------------------------------------- the booty list ---

bool UiFilteringFunc::BattleResultBooty::IsMatch(int32_t item, int32_t) {
  const BattleSetup* setup = GetBattleSetup();
  // Negative items are turned away before the search, so a negative word in the setup can never
  // match one. A weapon found in several words still matches just once.
  if (setup == nullptr || item < 0 || item >= kWeaponCount) return false;
  for (int32_t i = 0; i < kBootyIds; ++i) {
    if (GetSetupParamWord(setup, i) == item) return true;
  }
  return false;
}

void CUiBootyListLine::Draw() {
  const int32_t weapon = static_cast<int32_t>(item);
  const WeaponRecord* record = GetResultWeapon(weapon);
  // Returning before the pushes leaves the row blank when the item is no valid weapon.
  if (record == nullptr) return;
  const int32_t colour = TextColour();
  DrawWeaponRankIcon(&rankIcon, Point2D{x + kRankIconAt.x, y + kRankIconAt.y}, WINDOW_SHEET_COMMON, record);
  DrawSkillCountIcon(CountWeaponSkillSlots(record), Point2D{x + kSkillMarkAt.x, y + kSkillMarkAt.y},
                     WINDOW_SHEET_COMMON, &skillMark);
  for (CPrimSprt& icon : flagIcons) icon.SetHidden(true);
  LayFontText(&weaponName, x + kWeaponNameX, y + kLineTextY, kLineGlyph, colour, TEXT_ALIGN_LEFT,
              GetWeaponName(weapon));
  DrawWeaponGradeLabel(&font, Point2D{x + kGradeLabelX, y + kLineTextY}, record);
  PushDrawEntry(&font, &font + 1, kDrawLayerAll);
  // The range runs from rankIcon through weaponName and takes in whatever members are declared
  // between them. The label font lies outside it and has its own push above.
  PushDrawEntry(&rankIcon, &weaponName + 1, kDrawLayerAll);
}

void CUiBootyListIndex::SetUp() {
  // Entry 0 is the frame and entries 1 to 3 are the titles, which is why the loops here and in
  // BeforeDraw add 1.
  ListIndexEntry& frame = entryStore[0];
  frame.x = 0.0f;
  frame.y = 0.0f;
  frame.width = kBootyIndexWidth;
  frame.framed = true;
  for (int32_t i = 0; i < 3; ++i) {
    ListIndexEntry& title = entryStore[i + 1];
    title.x = kBootyTitleX[i];
    title.y = kBootyTitleY;
    title.glyphSize = kBootyTitleGlyph;
  }
}

void CUiBootyListIndex::BeforeDraw() {
  // The texts are fetched anew before each draw; SetUp fixes only places and sizes.
  for (int32_t i = 0; i < 3; ++i) entryStore[i + 1].text = GetSystemText(kBootyIndexTitleRows[i]);
}

// ---------------------------------------------------- the allies' results ---

bool UiFilteringFunc::AllyInfoAppreciate::IsMatchCategory(int32_t item, int32_t) {
  // Uses the same test as the line's Draw, so a slot the filter lets through is one the line can
  // show.
  return ReadBattleResultAllyRow(GetBattleSetup(), item).officer >= 0;
}

int32_t GetAllyResultStatus(const BattleSetup* setup, int32_t slot) {
  if (setup == nullptr || slot < 0 || slot >= kBattleSideSlots) return -1;
  // The capture is tested first, so a commander who was captured gets 0 and is shown as captured.
  if (TestSlotConditionBit(setup, 0, slot, kCapturedConditionBit)) return 0;
  if (TestSlotFlag(setup, 0, slot, kCommanderFlagBit)) return 1;
  return -1;
}

BattleResultAllyRow ReadBattleResultAllyRow(const BattleSetup* setup, int32_t slot) {
  BattleResultAllyRow row;
  if (setup == nullptr || slot < 0 || slot >= kBattleSideSlots) return row;
  const int32_t officer = GetSlotOfficer(setup, 0, slot);
  // An empty slot returns the row with its default values, so callers look at the officer before
  // using the rest.
  if (!IsOfficer(officer)) return row;
  row.officer = officer;
  row.first = GetSlotFirstValue(setup, 0, slot);
  row.second = GetSlotSecondValue(setup, 0, slot);
  row.score = GetSlotValue(setup, 0, slot);
  row.status = GetAllyResultStatus(setup, slot);
  return row;
}

int32_t GetAllyResultStatusRow(int32_t status) {
  if (status == 0) return kStatusCapturedRow;
  if (status == 1) return kStatusCommanderRow;
  return -1;
}

void CBattleResultAllyInfoLine::Draw() {
  const BattleResultAllyRow row = ReadBattleResultAllyRow(GetBattleSetup(), static_cast<int32_t>(item));
  if (row.officer < 0) return;
  const int32_t colour = cursor ? 0 : 4;
  const float textY = y + kLineTextY;
  LayFontText(&name, x + kAllyNameX, textY, kLineGlyph, colour, TEXT_ALIGN_LEFT, GetOfficerNameAlt(row.officer));
  LayNumber(&firstNumber, x + kAllyFirstX, textY, colour, row.first);
  SetSheetSprite(&icon, WINDOW_SHEET_COMMON, kAllyIconEntry, Point2D{x + kAllyIconAt.x, y + kAllyIconAt.y}, 1.0f);
  LayNumber(&secondNumber, x + kAllySecondX, textY, colour, row.second);
  LayNumber(&thirdNumber, x + kAllyScoreX, textY, colour, row.score);
  const int32_t statusRow = GetAllyResultStatusRow(row.status);
  if (statusRow >= 0) {
    LayFontText(&status, x + kAllyStatusX, textY, kLineGlyph, colour, TEXT_ALIGN_LEFT, GetSystemText(statusRow));
  } else {
    // The range pushed below includes the status text, so it has to be hidden; otherwise a text
    // laid for an earlier slot could remain in view.
    status.SetHidden(true);
  }
  PushDrawEntry(&name, &status + 1, kDrawLayerAll);
}
