// The weapon skill plate: where the name and level go for each kind of
// skill, the colour of a plate without its style flag, a plate of no skill
// hidden whole, and the plate queued on its owner's layer.

#include "game/ui/weapon_skill_plate.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/weapon_skill_record.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_services.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr int32_t kKindByte = 9;

bool SameColour(const PrimColor& a, const PrimColor& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Text colour i has red 10 x i, so a cell's red tells its colour index.
const uint32_t* IndexedTextColours() {
  static uint32_t table[kTextStyleColours] = {};
  for (int32_t i = 0; i < kTextStyleColours; ++i) table[i] = 0xFF000000u | static_cast<uint32_t>(10 * i);
  return table;
}

// Main rows read "M" + their number, so every skill has a six-glyph name
// (wider than the plate's 44-unit name field, which then fills it).
class WeaponSkillPlateTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    LoadNumberedTextTables({4, 4, 4, 4, 4, 13100, 4, 4, 4});
    ASSERT_TRUE(AllocateWeaponSkillTable());
    ui_->textColours = &IndexedTextColours;
    GetWeaponSkillRecord(GetWeaponSkillTable(), 3)->bytes[kKindByte] = 0;
    GetWeaponSkillRecord(GetWeaponSkillTable(), 4)->bytes[kKindByte] = 2;
  }
  void TearDown() override {
    DestroyDrawList();
    ReleaseWeaponSkillTable();
    TextTableFixture::TearDown();
  }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(WeaponSkillPlateTest, TheNameAndLevelStandWhereTheSkillsKindPutsThem) {
  struct Case {
    const char* name;
    int32_t skill;
    // Left edge of the name field (its centre less 22); whether a level
    // shows left of the level's right edge at x + 108.
    float nameLeft;
    bool level;
  };
  const Case cases[] = {
      {"kind 0: centred name, no level", 3, 36.0f, false},
      {"another kind: name to the left, the level", 4, 8.0f, true},
  };
  const Point2D at{100.0f, 200.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GallerySkillPanel plate;
    DrawGallerySkillPanel(0, &plate, c.skill, 7, at, true);
    for (const CPrimSprt& cell : plate.nameCells) EXPECT_FALSE(cell.IsHidden());
    for (const CPrimSprt& cell : plate.levelCells) EXPECT_FALSE(cell.IsHidden());
    EXPECT_FLOAT_EQ(plate.nameCells[0].x0, at.x + c.nameLeft);
    EXPECT_FLOAT_EQ(plate.nameCells[0].y0, at.y + 5.0f);
    EXPECT_EQ(plate.levelCells[1].x0 < at.x + 108.0f, c.level) << "the digit of \" 7\"";
    EXPECT_FLOAT_EQ(plate.levelCells[1].y0, at.y + 7.0f);
    EXPECT_TRUE(SameColour(plate.nameCells[0].colour, plate.levelCells[1].colour)) << "the level takes the name's colour";
    EXPECT_TRUE(plate.frame.IsHidden()) << "no frame drawer yet";
  }
}

TEST_F(WeaponSkillPlateTest, WithoutTheStyleFlagThePlateTakesColourFive) {
  struct Case {
    bool style;
    uint8_t red;
  };
  const Case cases[] = {{true, 10}, {false, 50}};
  for (const Case& c : cases) {
    GallerySkillPanel plate;
    DrawGallerySkillPanel(0, &plate, 4, 3, {0.0f, 0.0f}, c.style);
    EXPECT_EQ(plate.nameCells[0].colour.r, c.red) << c.style;
    EXPECT_EQ(plate.levelCells[1].colour.r, c.red) << c.style;
  }
}

TEST_F(WeaponSkillPlateTest, APlateOfNoSkillIsHiddenWhole) {
  for (int32_t skill : {50, -1, 1000}) {
    SCOPED_TRACE(skill);
    GallerySkillPanel plate;
    DrawGallerySkillPanel(0, &plate, 3, 5, {588.0f, 249.0f}, true);
    for (const CPrimSprt& cell : plate.nameCells) EXPECT_FALSE(cell.IsHidden());
    DrawGallerySkillPanel(0, &plate, skill, 5, {588.0f, 249.0f}, true);
    for (const CPrimSprt& cell : plate.nameCells) EXPECT_TRUE(cell.IsHidden());
    for (const CPrimSprt& cell : plate.levelCells) EXPECT_TRUE(cell.IsHidden());
    EXPECT_TRUE(plate.frame.IsHidden());
  }
  DrawGallerySkillPanel(0, nullptr, 3, 5, {0.0f, 0.0f}, true);
  HideGallerySkillPanel(nullptr);
}

TEST_F(WeaponSkillPlateTest, ThePlateIsQueuedOnItsOwnersLayer) {
  ASSERT_TRUE(Create2DDrawList());
  GallerySkillPanel plate;
  const int32_t before = Get2DDrawListCount();
  QueueGallerySkillPanel(&plate, 2);
  ASSERT_EQ(Get2DDrawListCount(), before + 3);
  const void* firsts[3] = {&plate.frame, &plate.nameCells[0], &plate.levelCells[0]};
  for (int32_t i = 0; i < 3; ++i) {
    const DrawEntry2D* entry = Get2DDrawEntry(before + i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->first, firsts[i]);
    EXPECT_EQ(entry->layer, 2);
    EXPECT_TRUE(entry->prims);
  }
}

}  // namespace
