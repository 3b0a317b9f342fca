// The weapon and skill panels and their shared draw routines: which
// sprites show for which ids, the preferred-type marker, the proficiency
// stars and bonus, the detail panel's weapon changes and skill plates, the
// plates both panels draw, the skill panel's descriptions, the skill view's open and cancel, and the
// type explanation's timers and texts.

#include "game/modes/infomenu/weapon_detail.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/skill_record.h"
#include "game/data/state/weapon_skill_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/modes/infomenu/weapon_draw.h"
#include "game/realm/battle/weapon_grade_stars.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/text_arena.h"
#include "game/ui/weapon_skill_plate.h"
#include "game/ui/ui_services.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// Officer 3 is character 10, whose preferred-type index 5 names type 7;
// person 1701 is mapped the same way but never shows the marker. Type 7 is
// of category 2, type 9 has none. Weapon 5 is of type 7, grade 2, power
// 45, skills in slots 0 (skill 3, level 12) and 4 (skill 4, level 2).
constexpr int32_t kOfficer = 3;
constexpr int32_t kType = 7;
constexpr int32_t kTypeWithoutCategory = 9;
constexpr int32_t kWeapon = 5;

// A font without a string reads as empty, so a text that was not set and one set to nothing
// compare alike.
std::string Text(const CPrimFont& font) { return font.string != nullptr ? font.string : ""; }

// Whether a flush would reach `prim`: some primitive range queued since
// entry `from` walks onto it.
bool Queued(const CPrim* prim, int32_t from) {
  for (int32_t i = from; i < Get2DDrawListCount(); ++i) {
    const DrawEntry2D* entry = Get2DDrawEntry(i);
    if (!entry->prims) continue;
    const auto* end = static_cast<const uint8_t*>(entry->end);
    auto* at = static_cast<IOverlayPrim*>(const_cast<CPrim*>(static_cast<const CPrim*>(entry->first)));
    // The walk ends at a null link or at the range's end address, whichever comes first, so a
    // primitive linked beyond the range does not count as queued.
    while (at != nullptr && reinterpret_cast<const uint8_t*>(at) < end) {
      if (at == prim) return true;
      at = at->Next();
    }
  }
  return false;
}

// Slot `slot`'s plate shows its name at `at` (its left edge `nameLeft`
// in) and is queued; an empty slot's plate is hidden whole.
void ExpectPlate(const GallerySkillPanel& plate, bool set, Point2D at, float nameLeft, int32_t from) {
  if (!set) {
    EXPECT_TRUE(plate.frame.IsHidden());
    for (const CPrimSprt& cell : plate.nameCells) EXPECT_TRUE(cell.IsHidden());
    for (const CPrimSprt& cell : plate.levelCells) EXPECT_TRUE(cell.IsHidden());
    return;
  }
  for (const CPrimSprt& cell : plate.nameCells) EXPECT_FALSE(cell.IsHidden());
  EXPECT_FLOAT_EQ(plate.nameCells[0].x0, at.x + nameLeft);
  EXPECT_FLOAT_EQ(plate.nameCells[0].y0, at.y + 5.0f);
  EXPECT_FLOAT_EQ(plate.levelCells[0].y0, at.y + 7.0f);
  // Checks the first name cell and the last level cell, the two ends of what has to be drawn, so a
  // range that stops short is noticed.
  EXPECT_TRUE(Queued(&plate.nameCells[0], from)) << "laid out but not drawn";
  EXPECT_TRUE(Queued(&plate.levelCells[kGallerySkillCells - 1], from));
}

class WeaponPanelTest : public TextTableFixture {
 protected:
  // The records form one chain. Officer 3 leads to character 10, its value18 of 5 picks entry 5 of
  // the ex type block, and that names type 7 as preferred. Type 7's group 2 then picks entry 2 of
  // the officer's caps and proficiencies, 70 and 57.
  void SetUp() override {
    TextTableFixture::SetUp();
    // The sixth table has to reach past text 13493, the highest one these tests expect.
    LoadNumberedTextTables({4, 4, 4, 4, 300, 13600, 4, 4, 4});
    ASSERT_TRUE(InitGameState());
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(SetFrameRate(1));
    for (int32_t officer : {kOfficer, 1701}) SetRootOfficerCharacter(officer, 10);
    GetCharacterRecord(GetCharacterTable(), 10)->value18 = 5;
    SetExTypeField(GetExTypeBlock(), EX_TYPE_A, 5, kType);
    GetWeaponTypeRecord(GetWeaponTypeTable(), kType)->group = 2;
    // A group of -1 means the type has no category, and so no cap or proficiency to look up.
    GetWeaponTypeRecord(GetWeaponTypeTable(), kTypeWithoutCategory)->group = -1;
    OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), kOfficer);
    officer->index = kOfficer;
    officer->master.valueGroup[2] = 70;
    officer->live.percentages[2] = 57;
    WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), kWeapon);
    weapon->index = kWeapon;
    weapon->type = kType;
    weapon->grade = 2;
    weapon->wordA = 45;
    // A skill value of 50 leaves a slot empty; the panels turn it into a plate with skill -1.
    for (int16_t& skill : weapon->skills) skill = 50;
    weapon->skills[0] = 3;
    // Above the ten levels a plate shows, so the panels' capping can be seen.
    weapon->skillLevels[0] = 12;
    weapon->skills[4] = 4;
    weapon->skillLevels[4] = 2;
    // This bit brings up the affinity icon; clearing the flags hides it again.
    weapon->flags = 0x2;
    // These are text indices, apart from the skill ids. Index 7 has a description, while 60 lies
    // beyond the 50 that do.
    GetWeaponSkillRecord(GetWeaponSkillTable(), 3)->index = 7;
    GetWeaponSkillRecord(GetWeaponSkillTable(), 4)->index = 60;
  }
  void TearDown() override {
    DestroyDrawList();
    ReleaseTextArena();
    ReleaseGameState();
    TextTableFixture::TearDown();
  }
};

// ------------------------------------------------------------ draw routines ---

TEST_F(WeaponPanelTest, TypeIconsShowTheMarkerOnlyForTheOwnPreferredType) {
  struct Case {
    const char* name;
    int32_t type, person;
    bool dim;
    bool icon, marker;
  };
  const Case cases[] = {
      {"preferred type", kType, kOfficer, false, true, true},
      {"another type", 8, kOfficer, false, true, false},
      {"a shared icon, not preferred", 100, kOfficer, false, true, false},
      {"person 1701 never", kType, 1701, false, true, false},
      {"no person", kType, -1, false, true, false},
      {"type out of range", 125, kOfficer, false, false, false},
      {"dimmed", kType, kOfficer, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPrimSprt sprites[3];
    // All three start visible, so a hidden sprite afterwards proves that the routine hid it and
    // did not merely leave it alone.
    ShowSprites(sprites, 3);
    DrawWeaponTypeIcon(Point2D{100.0f, 50.0f}, sprites, 0, c.type, c.person, 2.0f, c.dim);
    EXPECT_EQ(!sprites[0].IsHidden(), c.icon);
    EXPECT_EQ(!sprites[1].IsHidden(), c.marker);
    EXPECT_TRUE(sprites[2].IsHidden());
    if (c.icon) {
      // Dimming halves the alpha and does not affect whether the icon or the marker shows.
      EXPECT_EQ(sprites[0].colour.a, c.dim ? 128 : 255);
    }
    if (c.marker) {
      // The marker stands 36 to the left of and 32 below the given point, here at (64, 82).
      EXPECT_EQ(sprites[1].x0, 100.0f - 36.0f);
      EXPECT_EQ(sprites[1].y0, 50.0f + 32.0f);
    }
  }
}

// The same three sprites go through each call: 0 is the type icon, 1 the preferred marker and 2
// the affinity icon. Since they are not reset in between, each later check also shows that a
// sprite visible before is taken away again.
TEST_F(WeaponPanelTest, IconSetsAddTheAffinityIconAndTheOfficersMarker) {
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), kWeapon);
  CPrimSprt sprites[3];
  DrawWeaponIconSet(sprites, 0, weapon, kOfficer, Point2D{10.0f, 20.0f}, 1.0f);
  EXPECT_FALSE(sprites[0].IsHidden());
  EXPECT_FALSE(sprites[1].IsHidden());
  ASSERT_FALSE(sprites[2].IsHidden());
  // The affinity icon is 20 wide and offset by (28, 14) from the set's position, so (10, 20)
  // becomes (38, 34).
  EXPECT_EQ(sprites[2].x0, 38.0f);
  EXPECT_EQ(sprites[2].y0, 34.0f);
  EXPECT_EQ(sprites[2].x1 - sprites[2].x0, 20.0f);
  DrawWeaponIconSet(sprites, 0, weapon, 2103, Point2D{10.0f, 20.0f}, 1.0f);
  EXPECT_TRUE(sprites[1].IsHidden()) << "no officer, no marker";
  weapon->flags = 0;
  DrawWeaponIconSet(sprites, 0, weapon, kOfficer, Point2D{10.0f, 20.0f}, 1.0f);
  EXPECT_TRUE(sprites[2].IsHidden()) << "no affinity bit";
  // A null weapon is allowed and hides the whole set.
  DrawWeaponIconSet(sprites, 0, nullptr, kOfficer, Point2D{10.0f, 20.0f}, 1.0f);
  for (const CPrimSprt& sprite : sprites) EXPECT_TRUE(sprite.IsHidden());
}

// The number of stars follows the higher of the cap and the proficiency. Cap 70 with proficiency
// 40 gives three, while cap 20 with proficiency 100 gives four. Zero still earns one star, so no
// stars at all means that the officer, the type or its category is not valid.
TEST_F(WeaponPanelTest, ProficiencyStarsShowTheCapsStageAndHideOutOfRange) {
  OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), kOfficer);
  struct Case {
    const char* name;
    int32_t type, officer;
    uint8_t cap, proficiency;
    int32_t shown;
  };
  const Case cases[] = {
      {"cap 70: three stars", kType, kOfficer, 70, 40, 3},
      {"cap 0: one star", kType, kOfficer, 0, 0, 1},
      {"proficiency above the cap shows its stars", kType, kOfficer, 20, 100, 4},
      {"officer out of range", kType, 2103, 70, 40, 0},
      {"type out of range", 125, kOfficer, 70, 40, 0},
      {"type without a category", kTypeWithoutCategory, kOfficer, 70, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entry 2 is the one used, because type 7 is of group 2.
    officer->master.valueGroup[2] = c.cap;
    officer->live.percentages[2] = c.proficiency;
    CPrimSprt stars[4];
    DrawProficiencyStars(c.type, c.officer, 0, stars, Point2D{100.0f, 0.0f});
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(!stars[i].IsHidden(), i < c.shown) << i;
      if (i < c.shown) {
        // The stars are 24 apart, so the third one from x 100 stands at 148.
        EXPECT_EQ(stars[i].x0, 100.0f + 24.0f * static_cast<float>(i));
      }
    }
  }
}

// Officer 3 has proficiency 57 in type 7's category; the division drops the remainder and gives
// "+5".
TEST_F(WeaponPanelTest, TheBonusIsTheProficiencyOverTenOrNothing) {
  struct Case {
    int32_t officer, type;
    const char* text;
  };
  const Case cases[] = {
      {kOfficer, kType, "+5"},
      {2103, kType, ""},
      {kOfficer, kTypeWithoutCategory, ""},
      {kOfficer, 125, ""},
  };
  for (const Case& c : cases) {
    // Starts with other text, so an empty result shows that the buffer was cleared and not just
    // left untouched.
    char text[16] = "stale";
    FormatWeaponProficiencyBonus(c.officer, c.type, text, sizeof(text));
    EXPECT_STREQ(text, c.text) << c.officer << " " << c.type;
  }
}

// Grade g shows g + 1 pips, filled from the right: grade 0 lights one at seven pitches in, and
// grade 7 lights them all. Grade 8 is past the range and hides them.
TEST_F(WeaponPanelTest, GradePipsAreRightAlignedAndNoneFromGradeEight) {
  CPrimSprt pips[kWeaponGradePips];
  DrawWeaponGradeStars(pips, false, Point2D{0.0f, 0.0f}, 0, 0);
  EXPECT_FALSE(pips[0].IsHidden());
  EXPECT_EQ(pips[0].x0, 7.0f * kWeaponGradePipPitch) << "grade 0: one pip at the right end";
  for (int32_t i = 1; i < kWeaponGradePips; ++i) EXPECT_TRUE(pips[i].IsHidden());
  DrawWeaponGradeStars(pips, true, Point2D{0.0f, 0.0f}, 0, 7);
  for (const CPrimSprt& pip : pips) EXPECT_FALSE(pip.IsHidden());
  // The pips are still visible from the grade 7 call, so this one has to hide them itself.
  DrawWeaponGradeStars(pips, false, Point2D{0.0f, 0.0f}, 0, 8);
  for (const CPrimSprt& pip : pips) EXPECT_TRUE(pip.IsHidden());
}

TEST_F(WeaponPanelTest, SkillLinesPlaceTheNameByKindAndShowTheLevel) {
  SkillRecord* skill = GetSkillRecord(GetSkillTable(), 12);
  struct Case {
    const char* name;
    int32_t skill;
    bool levels;
    int32_t level;
    bool enabled;
    float nameX;
    const char* levelText;
  };
  // The name moves left to make room when the skill has levels, around x 63 instead of 85. Level 0
  // keeps that place but shows no number.
  const Case cases[] = {
      {"with levels", 12, true, 3, true, 63.0f, "3"},
      {"level 0 shows none", 12, true, 0, true, 63.0f, ""},
      {"without levels", 12, false, 3, false, 85.0f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSkillFlag(skill, 0, c.levels);
    SetSkillField(skill, SKILL_NEW_MARK, c.level);
    SkillLinePrims line;
    DrawSkillLine(0, Point2D{0.0f, 0.0f}, &line, c.skill, false, 0, c.enabled, false);
    // The name's text index is 13481 plus the skill id, so skill 12 gives 13493.
    EXPECT_EQ(Text(line.name), "M13493");
    // Has to stop the test, because the next lines read the first quad.
    ASSERT_GT(line.name.count, 0);
    // One unit of slack either way, since the name is centred and its first quad need not fall on
    // the exact position.
    EXPECT_GE(line.name.quads[0].x0, c.nameX - 1.0f);
    EXPECT_LE(line.name.quads[0].x0, c.nameX + 1.0f);
    EXPECT_EQ(Text(line.level), c.levelText);
    EXPECT_EQ(line.icon.colour.r, c.enabled ? 255 : 128);
    EXPECT_TRUE(line.frame.IsHidden());
    EXPECT_TRUE(line.cursor[1].IsHidden());
  }
  // Id 104 is outside the skill table. The icon and the name go, but the frame and the cursor
  // follow the arguments alone.
  SkillLinePrims line;
  DrawSkillLine(0, Point2D{0.0f, 0.0f}, &line, 104, true, 0, true, true);
  EXPECT_TRUE(line.icon.IsHidden());
  EXPECT_EQ(Text(line.name), "");
  EXPECT_FALSE(line.cursor[1].IsHidden()) << "the cursor is the caller's, whatever the skill";
  EXPECT_FALSE(line.frame.IsHidden());
}

// Each cell starts two units after the end of the one before. From x 10 the first begins at 29,
// the second at 29 + 100 + 2 = 131 and the third at 131 + 50 + 2 = 183. The top is three below the
// given y.
TEST_F(WeaponPanelTest, RowCellsStandSideBySideAtTheirHeight) {
  CPrimStretch9 cells[3][3];
  const float widths[3] = {100.0f, 50.0f, 30.0f};
  DrawRowCellHighlights(cells, Point2D{10.0f, 20.0f}, 2, widths, 0);
  const float lefts[3] = {29.0f, 131.0f, 183.0f};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(cells[i][0].IsHidden());
    EXPECT_EQ(cells[i][0].x0, lefts[i]);
    EXPECT_EQ(cells[i][0].x1 - cells[i][0].x0, widths[i]);
    EXPECT_EQ(cells[i][0].y0, 23.0f);
    EXPECT_EQ(cells[i][0].y1 - cells[i][0].y0, 60.0f) << "height index 2";
  }
  // Height index 4 is out of range and hides the cells that the first call had shown.
  DrawRowCellHighlights(cells, Point2D{0.0f, 0.0f}, 4, widths, 0);
  for (auto& cell : cells) EXPECT_TRUE(cell[0].IsHidden());
}

// ---------------------------------------------------------- the detail panel ---

TEST_F(WeaponPanelTest, SetWeaponTakesANewOrForcedWeaponAndCutsTheLabel) {
  CWeaponDetail panel;
  // Ten characters more than the label keeps, so the cut at 40 can be seen.
  const std::string longLabel(50, 'x');
  panel.SetWeapon(kOfficer, kWeapon, longLabel.c_str(), false);
  EXPECT_EQ(panel.weapon, kWeapon);
  EXPECT_EQ(panel.officer, kOfficer);
  EXPECT_EQ(std::string(panel.label), std::string(40, 'x'));
  // Serves as a recognisable pointer: it stays in place when a call is ignored and becomes null
  // when the weapon is taken again.
  WeaponRecord other{};
  panel.record = &other;
  panel.SetWeapon(1, kWeapon, "same", false);
  EXPECT_EQ(panel.officer, kOfficer) << "the same weapon without force changes nothing";
  EXPECT_EQ(panel.record, &other);
  panel.SetWeapon(1, 4944, "bad", false);
  EXPECT_EQ(panel.weapon, kWeapon) << "an invalid weapon changes nothing";
  panel.SetWeapon(1, kWeapon, "forced", true);
  EXPECT_EQ(panel.officer, 1);
  EXPECT_EQ(panel.record, nullptr);
  EXPECT_STREQ(panel.label, "forced");
  // Given a value first, so that the reset has something to clear.
  panel.skillMarkers[2] = 1;
  panel.Reset();
  EXPECT_EQ(panel.weapon, -1);
  EXPECT_EQ(panel.resourceSlot, kWeaponDetailDefaultSlot);
  EXPECT_EQ(panel.skillMarkers[2], 0);
  EXPECT_STREQ(panel.label, "");
}

// The plates stand in three columns and two rows, 120 and 38 apart, starting (201, 151) from the
// panel's corner. With the panel at (100, 10), slot 0 is at (301, 161) and slot 4, second column
// and second row, at (421, 199).
TEST_F(WeaponPanelTest, TheDetailPanelDrawsTheWeaponWithPlatesInTheirSlots) {
  CWeaponDetail panel;
  panel.x = 100.0f;
  panel.y = 10.0f;
  panel.SetWeapon(kOfficer, kWeapon, "", false);
  // Sets the marker of slot 4 alone; its plate then carries flag 0, while slot 0's carries 1.
  panel.skillMarkers[4] = 1;
  const int32_t before = Get2DDrawListCount();
  panel.DrawContents();
  // One entry for the frame and one for the weapon's own primitives; without a weapon only the
  // first is queued.
  EXPECT_EQ(Get2DDrawListCount(), before + 2);
  EXPECT_EQ(Text(panel.iconPrims.name), "M2757");
  // The power is padded to three characters, so 45 gets one leading space and 7 gets two.
  EXPECT_EQ(Text(panel.iconPrims.power), " 45");
  EXPECT_EQ(Text(panel.iconPrims.bonus), "+5");
  EXPECT_EQ(Text(panel.framePrims.labels[0]), "S161");
  EXPECT_TRUE(panel.iconPrims.picture.IsHidden()) << "no picture loaded";
  struct Plate {
    int32_t skill, level;
    uint8_t flag;
    float x, y;
  };
  // Slot 0 holds level 12 in the record but its plate shows 10, the cap. Empty slots keep their
  // positions with skill -1 and level 0.
  const Plate plates[kWeaponSkillSlots] = {{3, 10, 1, 301.0f, 161.0f}, {-1, 0, 0, 421.0f, 161.0f},
                                           {-1, 0, 0, 541.0f, 161.0f}, {-1, 0, 0, 301.0f, 199.0f},
                                           {4, 2, 0, 421.0f, 199.0f},  {-1, 0, 0, 541.0f, 199.0f}};
  for (int32_t i = 0; i < kWeaponSkillSlots; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(panel.plates[i].skill, plates[i].skill);
    EXPECT_EQ(panel.plates[i].level, plates[i].level);
    EXPECT_EQ(panel.plates[i].flag, plates[i].flag);
    EXPECT_EQ(panel.plates[i].position.x, plates[i].x);
    EXPECT_EQ(panel.plates[i].position.y, plates[i].y);
  }
  // A record of its own is drawn instead of the table's.
  WeaponRecord own = *GetWeaponRecord(GetWeaponTable(), kWeapon);
  own.wordA = 7;
  panel.record = &own;
  panel.DrawContents();
  EXPECT_EQ(Text(panel.iconPrims.power), "  7");
  panel.Reset();
  const int32_t empty = Get2DDrawListCount();
  panel.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), empty + 1) << "without a weapon only the frame";
  for (const WeaponSkillPlateSlot& plate : panel.plates) EXPECT_EQ(plate.skill, -1);
}

// The two panels lay their slots out differently, one as a grid and the other as a single column,
// but are held to the same plate checks. The name's left edge depends on the skill's kind and not
// on the panel, so both share one table of offsets.
TEST_F(WeaponPanelTest, BothPanelsDrawAPlateForEachSetSlotAtItsPlace) {
  // Skill 3 (slot 0) is of kind 0, its name centred further right than
  // skill 4's (slot 4), which has levels.
  GetWeaponSkillRecord(GetWeaponSkillTable(), 3)->bytes[9] = 0;
  GetWeaponSkillRecord(GetWeaponSkillTable(), 4)->bytes[9] = 1;
  // Indexed by slot: 36 for the skill of kind 0, 8 for the one with levels. The zeros belong to
  // empty slots and are not read.
  const float nameLeft[kWeaponSkillSlots] = {36.0f, 0.0f, 0.0f, 0.0f, 8.0f, 0.0f};
  const bool set[kWeaponSkillSlots] = {true, false, false, false, true, false};

  CWeaponDetail detail;
  detail.x = 100.0f;
  detail.y = 10.0f;
  detail.SetWeapon(kOfficer, kWeapon, "", false);
  // A slot emptied since the last draw must not keep its old plate.
  ShowSprites(detail.iconPrims.skillPlates[1].nameCells, kGallerySkillCells);
  // The draw list is not emptied between draws, so the search begins at the entries this draw
  // adds; an older entry could otherwise satisfy it.
  int32_t from = Get2DDrawListCount();
  detail.DrawContents();
  for (int32_t i = 0; i < kWeaponSkillSlots; ++i) {
    SCOPED_TRACE(i);
    // The row comes from an integer division before the conversion, so slots 0 to 2 share y 161
    // and slots 3 to 5 share 199.
    const Point2D at{301.0f + 120.0f * static_cast<float>(i % 3), 161.0f + 38.0f * static_cast<float>(i / 3)};
    ExpectPlate(detail.iconPrims.skillPlates[i], set[i], at, nameLeft[i], from);
  }

  CWeaponSkillDetail skills;
  skills.x = 50.0f;
  skills.y = 20.0f;
  skills.weapon = kWeapon;
  from = Get2DDrawListCount();
  skills.DrawContents();
  for (int32_t j = 0; j < kWeaponSkillSlots; ++j) {
    SCOPED_TRACE(j);
    // The skill panel puts its plates in one column, (24, 23) from its corner and 38 apart. At
    // (50, 20) slot 4 falls at y 195.
    const Point2D at{74.0f, 43.0f + 38.0f * static_cast<float>(j)};
    ExpectPlate(skills.prims.skillPlates[j], set[j], at, nameLeft[j], from);
  }
  // Drawing again without a weapon has to hide the plates the previous draw left visible.
  skills.weapon = -1;
  skills.DrawContents();
  for (const GallerySkillPanel& plate : skills.prims.skillPlates) ExpectPlate(plate, false, {}, 0.0f, 0);
}

// ------------------------------------------------------------- the skill view ---

TEST_F(WeaponPanelTest, TheSkillPanelDescribesEachSetSlotAndLeavesGaps) {
  CWeaponSkillDetail panel;
  panel.weapon = kWeapon;
  panel.DrawContents();
  EXPECT_EQ(Text(panel.prims.descriptions[0]), "M13120");
  EXPECT_EQ(Text(panel.prims.descriptions[1]), "");
  EXPECT_EQ(Text(panel.prims.descriptions[4]), "") << "a text index of 50 or more has no description";
  EXPECT_EQ(panel.plates[4].skill, 4);
  // This panel has no slot markers, so slot 4's flag is 1 here although the detail panel test gets
  // 0 for it.
  EXPECT_EQ(panel.plates[4].flag, 1);
  EXPECT_EQ(panel.plates[0].level, 10);
  panel.weapon = -1;
  panel.DrawContents();
  EXPECT_EQ(Text(panel.prims.descriptions[0]), "");
  EXPECT_EQ(panel.plates[0].skill, -1);
}

TEST_F(WeaponPanelTest, TheSkillViewOpensOnItsWeaponAndClosesOnCancel) {
  ScopedServices<&GetUiServices, &InstallUiServices> services;
  // Static, because the callback lambda cannot capture a local; it is cleared since it outlives
  // the test body.
  static std::vector<int32_t> sounds;
  sounds.clear();
  services->playSystemSe = [](int32_t id, float) { sounds.push_back(id); };
  PadStateBlock* pads = CreatePadStateBlock();
  ASSERT_NE(pads, nullptr);
  SetButtonMasks(pads, 0x8000, 0x4000);
  CInfoWeaponSkillWin window;
  window.OnOpen();
  EXPECT_EQ(window.panel.x, kWeaponSkillWinX);
  EXPECT_EQ(window.panel.y, kWeaponSkillWinY);
  window.weapon = kWeapon;
  // Set by hand to show that opening the view releases it.
  window.panel.hold = 1;
  window.OpenInfoWeaponSkillWin();
  EXPECT_EQ(window.state, kWindowOpening);
  EXPECT_EQ(window.panel.weapon, kWeapon);
  EXPECT_EQ(window.panel.hold, 0);
  int32_t closed = 0;
  // The counter travels through the callback's untyped argument, so the test can tell that closing
  // calls back exactly once.
  SetWindowCallback(&window, &closed, [](void* count) { ++*static_cast<int32_t*>(count); });
  pads->pads[0].pressed = 0x8000;
  // The decide button must neither close the view nor make a sound; the single sound expected at
  // the end covers that as well.
  EXPECT_FALSE(window.Input()) << "only cancel is read";
  pads->pads[0].pressed = 0x4000;
  EXPECT_TRUE(window.Input());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(sounds, std::vector<int32_t>{kUiSeCancel});
  DestroyPadStateBlock();
}

// Order in the draw list is what counts here: the transform has to be queued before the panel and
// its closing entry after it, or the panel would be drawn without the slide and the fade.
TEST_F(WeaponPanelTest, TheSkillViewsTransformWrapsThePanel) {
  CInfoWeaponSkillWin window;
  window.OnOpen();
  window.weapon = kWeapon;
  window.OpenInfoWeaponSkillWin();
  const DrawList* list = GetDrawList();
  // Entries queued earlier are left out of the search, which covers what this Draw adds.
  const int32_t before = list->count;
  window.Draw();
  // Where each range landed in the queue (-1: not queued).
  auto position = [&](const void* first) {
    for (int32_t i = before; i < list->count; ++i) {
      if (list->entries[i].first == first) return i;
    }
    return -1;
  };
  const int32_t push = position(&window.transform);
  const int32_t panel = position(&window.panel.prims.frame);
  const int32_t pop = position(&window.closeTransform);
  // Missing ranges give -1, and -1 would pass the first comparison below, so push and panel are
  // checked beforehand. The closing transform needs no check of its own, since -1 would fail
  // against the panel's position.
  ASSERT_GE(push, 0) << "an opening view slides in";
  ASSERT_GE(panel, 0);
  EXPECT_LT(push, panel) << "the panel slides and fades with its window";
  EXPECT_LT(panel, pop);
}

// -------------------------------------------------------- the type explanation ---

TEST_F(WeaponPanelTest, TheExplanationsTimersOpenCloseAndDim) {
  struct Case {
    const char* name;
    int32_t state, dimState, frames;
    int32_t stateAfter, dimAfter;
  };
  const Case cases[] = {
      {"opening takes 12", kExplainOpening, kExplainDimNone, 11, kExplainOpening, kExplainDimNone},
      {"then open", kExplainOpening, kExplainDimNone, 12, kExplainOpen, kExplainDimNone},
      {"closing takes 8", kExplainClosing, kExplainDimNone, 8, kExplainClosed, kExplainDimNone},
      {"dimming takes 8", kExplainOpen, kExplainDimming, 8, kExplainOpen, kExplainDimmed},
      {"undimming back to normal", kExplainOpen, kExplainUndimming, 8, kExplainOpen, kExplainDimNone},
      {"closed: nothing runs", kExplainClosed, kExplainDimming, 20, kExplainClosed, kExplainDimming},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so no timer carries over from the one before.
    CWeaponTypeExplain explain;
    explain.state = c.state;
    explain.dimState = c.dimState;
    for (int32_t i = 0; i < c.frames; ++i) explain.Update();
    EXPECT_EQ(explain.state, c.stateAfter);
    EXPECT_EQ(explain.dimState, c.dimAfter);
  }
  CWeaponTypeExplain explain;
  explain.dimState = kExplainDimming;
  EXPECT_EQ(explain.Brightness(), 255);
  // Halfway through the eight ticks. A straight line from 255 to 127 would give 191, so 164 shows
  // that most of the change comes in the first half when dimming.
  explain.dimTimer = 4;
  EXPECT_EQ(explain.Brightness(), 164) << "dims as the part windows do, quickly first";
  explain.dimState = kExplainUndimming;
  // Undimming climbs from 127, and at the same tick has gained 37 of its 128 steps.
  EXPECT_EQ(explain.Brightness(), 164) << "and comes back slowly first";
  explain.dimState = kExplainDimming;
  explain.dimTimer = 8;
  EXPECT_EQ(explain.Brightness(), 127);
  explain.dimState = kExplainDimmed;
  EXPECT_EQ(explain.Brightness(), 127);
  // The type and state are moved off their resting values, and the dim state is still
  // kExplainDimmed, so the reset has all three to put back.
  explain.type = 3;
  explain.state = 1;
  ResetWeaponTypeExplain(&explain);
  EXPECT_EQ(explain.type, -1);
  EXPECT_EQ(explain.state, kExplainClosed);
  EXPECT_EQ(explain.dimState, kExplainDimNone);
}

// Proficiency is read from entry 2, type 7's category. At 99 the mastery lines stay empty and at
// 100 they appear, so the limit is the full value. The bonus reads "+0" here and does not follow
// the proficiency as the detail panel's does.
TEST_F(WeaponPanelTest, TheExplanationShowsPlusZeroAndTheMasteryOnlyWhenMastered) {
  // Without a battle the current pad's officer falls back to officer 0.
  ResetBattleRequest();
  OfficerRecord* officer = GetOfficerRecord(GetOfficerTable(), 0);
  officer->index = 0;
  SetRootOfficerPerson(0, 0);
  CWeaponTypeExplain explain;
  const int32_t before = Get2DDrawListCount();
  explain.Draw();
  EXPECT_EQ(Get2DDrawListCount(), before) << "closed: nothing";
  explain.state = kExplainOpen;
  explain.type = kType;
  officer->live.percentages[2] = 99;
  explain.Draw();
  EXPECT_EQ(Get2DDrawListCount(), before + 3);
  EXPECT_EQ(Text(explain.prims.bonus), "+0");
  // The type name is text 12638 plus the type, and the mastery text further down is 13162 plus the
  // type: 12645 and 13169 for type 7.
  EXPECT_EQ(Text(explain.prims.typeName), "M12645");
  EXPECT_EQ(Text(explain.prims.masteryTitle), "");
  officer->live.percentages[2] = 100;
  explain.Draw();
  EXPECT_EQ(Text(explain.prims.masteryTitle), "S255");
  EXPECT_EQ(Text(explain.prims.masteryText), "M13169");
  // A type out of range must clear the name and the stars that the previous draw had filled in,
  // even while the explanation stays open.
  explain.type = 125;
  explain.Draw();
  EXPECT_EQ(Text(explain.prims.typeName), "");
  EXPECT_TRUE(explain.prims.stars[0].IsHidden());
}

}  // namespace
