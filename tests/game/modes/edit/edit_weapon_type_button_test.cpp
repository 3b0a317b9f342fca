// The officer editor's weapon-type rows: which weapon type's icon each
// item kind shows for the designed officer, no icon for values past the
// tables or for kinds that have none, and the value text with its alpha.

#include "game/modes/edit/edit_widgets.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/param_block.h"
#include "game/modes/edit/edit_bushou_action.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/modes/edit/edit_page_fixture.h"

namespace edit_weapon_type_button_test {

constexpr EditWeaponTypeButtonLayout kLayout{{300.0f, 20.0f, 14.0f, 150.0f, 16.0f, 280.0f, 16.0f},
                                             60.0f, 8.0f, 210.0f, 14.0f};

class EditWeaponTypeButtonTest : public edit_pages::EditPageTest<8> {
 protected:
  void SetUp() override {
    EditPageTest::SetUp();
    ASSERT_TRUE(Create2DDrawList());
    if (GetRanbuParamBlock() == nullptr) {
      ASSERT_TRUE(AllocateRanbuParamBlock());
      ownsRanbu_ = true;
    }
    CharacterRecord* row = Row();
    row->weaponType = 40;
    // Words: first 5, aerial 6, second 467, awakening 468 (past the moves).
    row->lookWords[0] = 5;
    row->lookWords[1] = 6;
    row->lookWords[2] = 467;
    row->lookWords[3] = 468;
    SetRanbuParamByte(GetRanbuParamBlock(), 5, 95);
    SetRanbuParamByte(GetRanbuParamBlock(), 6, 125);
    SetRanbuParamByte(GetRanbuParamBlock(), 467, 0);
  }
  void TearDown() override {
    if (ownsRanbu_) ReleaseRanbuParamBlock();
    DestroyDrawList();
    EditPageTest::TearDown();
  }
  bool ownsRanbu_ = false;
};

TEST_F(EditWeaponTypeButtonTest, EachKindShowsTheIconOfItsWeaponTypeOrNone) {
  struct Case {
    int32_t kind;
    int32_t type;
  };
  const Case cases[] = {
      {21, 40},  // the row's weapon type
      {23, 95},  // first move 5
      {24, 0},   // second move 467, the last move
      {25, -1},  // aerial move 6: an icon byte of 125 is none
      {26, -1},  // awakening move 468 is past the moves
      {22, -1}, {20, -1}, {27, -1}, {-1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetEditWeaponTypeIconCode(c.kind), c.type) << c.kind;

  Row()->weaponType = 125;
  EXPECT_EQ(GetEditWeaponTypeIconCode(21), -1);
  Row()->weaponType = -1;
  EXPECT_EQ(GetEditWeaponTypeIconCode(21), -1);
  // No designed officer: no row, no icon.
  SetSelectedEditOfficer(-1);
  EXPECT_EQ(GetEditWeaponTypeIconCode(21), -1);
  EXPECT_EQ(GetEditWeaponTypeIconCode(23), -1);
}

TEST_F(EditWeaponTypeButtonTest, TheRowShowsTheIconAndTheValueDimmedBelowTwoChoices) {
  struct Case {
    int32_t kind;
    int32_t count;
    bool icon;
    bool text;
    uint8_t alpha;
  };
  const Case cases[] = {{21, 5, true, true, 255}, {21, 1, true, true, 128}, {25, 3, false, true, 255},
                        {23, 0, true, false, 0}};
  for (const Case& c : cases) {
    EditParamDesc item;
    item.code = c.kind;
    item.count = c.count;
    item.valueText = "Halberd";
    item.flagC = 0;  // the dimming does not wait for the dim-single flag
    CEditSelectWeaponTypeButton button;
    button.SetLayout(&kLayout);
    button.Bind(&item, 0, 0);
    button.Update();
    EXPECT_EQ(!button.icon.IsHidden(), c.icon) << c.kind << " " << c.count;
    EXPECT_EQ(button.valueGlyphs > 0, c.text) << c.kind << " " << c.count;
    if (c.text) {
      EXPECT_EQ(button.value[0].colour.a, c.alpha) << c.kind << " " << c.count;
    }
  }
}

TEST_F(EditWeaponTypeButtonTest, WithoutLayoutOrRecordTheRowShowsNothing) {
  EditParamDesc item;
  item.code = 21;
  item.count = 5;
  item.valueText = "Halberd";
  CEditSelectWeaponTypeButton unplaced;
  unplaced.Bind(&item, 0, 0);
  unplaced.Update();
  EXPECT_TRUE(unplaced.icon.IsHidden());
  EXPECT_EQ(unplaced.valueGlyphs, 0);
  CEditSelectWeaponTypeButton unbound;
  unbound.SetLayout(&kLayout);
  unbound.activeIndex = 3;
  unbound.Update();
  EXPECT_TRUE(unbound.icon.IsHidden());
  EXPECT_EQ(unbound.valueGlyphs, 0);
}

TEST_F(EditWeaponTypeButtonTest, TheActionPagesItemRowsAreWeaponTypeRows) {
  CEditBushouActionWin window;
  for (int32_t b = 0; b < kActionItemButtons; ++b) {
    EXPECT_EQ(window.itemButtons[b].Active(), &window.items[b]) << b;
    EXPECT_EQ(window.itemButtons[b].id, b) << b;
  }
}

// The weapon type and move lines show the icon of their weapon type; a
// move's type comes from its special-move icon byte.
TEST_F(EditWeaponTypeButtonTest, TheTypeAndMoveLinesShowTheirWeaponTypesIcon) {
  struct Case {
    bool ranbu;
    int32_t item;
    int32_t type;
  };
  const Case cases[] = {{false, 40, 40}, {false, 124, 124}, {false, 125, -1}, {true, 5, 95},
                        {true, 467, 0},  {true, 6, -1},     {true, 468, -1}, {true, -1, -1}};
  for (const Case& c : cases) {
    if (c.ranbu) {
      EXPECT_EQ(GetRanbuLineIconType(c.item), c.type) << c.item;
    }
    CUiSimpleLineWeaponType typeLine;
    CUiSimpleLineRanbu moveLine;
    CUiLineBase* line = c.ranbu ? static_cast<CUiLineBase*>(&moveLine) : static_cast<CUiLineBase*>(&typeLine);
    CPrimSprt* icons = c.ranbu ? moveLine.icons : typeLine.icons;
    typeLine.item = c.item;
    moveLine.item = c.item;
    line->active = true;
    line->x = 100.0f;
    line->y = 50.0f;
    const int32_t before = Get2DDrawListCount();
    line->Draw();
    EXPECT_EQ(Get2DDrawListCount() - before, 2) << c.item;
    EXPECT_EQ(!icons[0].IsHidden(), c.type >= 0) << c.ranbu << " " << c.item;
    EXPECT_TRUE(icons[1].IsHidden());
    EXPECT_TRUE(icons[2].IsHidden());
  }
  // A line without an item queues nothing.
  CUiSimpleLineWeaponType idle;
  idle.item = 40;
  const int32_t before = Get2DDrawListCount();
  idle.Draw();
  EXPECT_EQ(Get2DDrawListCount(), before);
}

}  // namespace edit_weapon_type_button_test
