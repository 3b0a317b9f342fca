// The officer information windows: what the full sheet shows of an edit
// officer and when it shows nothing, a named officer's kit and its weapon
// type through the Ex type table, and the description panel's modes,
// pages, move kinds and waiting for the viewer.

#include "game/modes/edit/edit_bushou_info.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/table13_record.h"
#include "tests/game/app/edit_work_fixture.h"

namespace edit_bushou_info_test {

// Gives each test one used edit officer in slot 6, made of an edit record and the character row
// 850 + 6 = 856. The base SetUp runs first because the record and the texts are reached through
// the work data it prepares.
class EditBushouInfoTest : public EditWorkFixture {
 protected:
  static constexpr int32_t kSlot = 6;
  void SetUp() override {
    EditWorkFixture::SetUp();
    LoadEditTexts();
    EditOfficer::InitWithParts(Record());
    // Bit 0x1 marks the record as used. The sheet draws nothing while it is clear.
    Record()->data.flags |= 0x1;
  }
  static EditOfficerRecord* Record() { return GetEditTableOfficer(kSlot); }
  // The default is the edit officer's row. The recommendation test passes a named officer's id
  // instead.
  static CharacterRecord* Row(int32_t id = 850 + kSlot) { return GetCharacterRecord(GetCharacterTable(), id); }
};

TEST_F(EditBushouInfoTest, TheSheetShowsAUsedOfficersKitFromItsRecordAndRow) {
  ASSERT_TRUE(StoreEditText(Record()->data.name, kEditNameBytes, "Guan"));
  Record()->data.officerClass = 5;
  Table13Record* ability = GetTable13Record(GetTable13Table(), 5);
  ASSERT_NE(ability, nullptr);
  // Word w holds 100 * w + 1, so each value on the sheet tells which word it was read from: 201
  // can only be word 2.
  for (int32_t w = 0; w < 10; ++w) ability->words[w] = static_cast<int16_t>(100 * w + 1);
  CharacterRecord* row = Row();
  row->model = 150;  // an edit voice named by edit text 150 + 98
  row->weaponType = 17;
  row->value18 = 33;
  const int16_t moves[4] = {5, 110, 200, 300};  // look words: first, aerial, second, awakening
  std::memcpy(row->lookWords, moves, sizeof moves);
  // The title takes two steps: the row's officer number picks an officer record, and that record's
  // byteG is the offset into the title texts, here 22286 + 42 = 22328.
  row->officer = 1200;
  GetOfficerRecord(GetOfficerTable(), 1200)->master.byteG = 42;

  const EditBushouSheetContent c = DescribeEditBushouSheet(Record(), row);
  ASSERT_TRUE(c.drawn);
  EXPECT_STREQ(c.name, "Guan");
  // The row's model 150 plus 98 is 248, and the loaded edit text of that number reads R248.
  EXPECT_STREQ(c.voiceName, "R248");
  EXPECT_EQ(c.titleRow, 22286 + 42);
  // Ability values 2, 0, 1, 7 and 5 of the type.
  const int32_t kValues[kEditInfoAbilityValues] = {201, 1, 101, 701, 501};
  for (int32_t i = 0; i < kEditInfoAbilityValues; ++i) EXPECT_EQ(c.abilityValues[i], kValues[i]) << i;
  EXPECT_EQ(c.weaponType, 17);
  EXPECT_EQ(c.exTypeRow, 18069 + 33);
  // First, second, aerial, awakening.
  const int32_t kMoves[kEditInfoMoves] = {16665 + 5, 16665 + 200, 16665 + 110, 16665 + 300};
  for (int32_t i = 0; i < kEditInfoMoves; ++i) EXPECT_EQ(c.moveRows[i], kMoves[i]) << i;
}

TEST_F(EditBushouInfoTest, TheSheetLeavesOutWhatTheOfficerHasNot) {
  // In the expected columns -1 means nothing to show, except in firstAbility, where it means the
  // value is not checked. Title 7 gives 22286 + 7 = 22293. Weapon type 125 is past the table and
  // is shown as -1.
  const struct {
    const char* what;
    int32_t title, weaponType, exType, officer, abilityType;
    int32_t titleRow, shownType, exRow, firstAbility;
  } kCases[] = {
      {"no title", -1, 17, 3, 1200, 0, -1, 17, 18069 + 3, -1},
      {"title 100 is none", 100, 17, 3, 1200, 0, -1, 17, 18069 + 3, -1},
      {"no realm officer", 7, 17, 3, -1, 0, -1, 17, 18069 + 3, -1},
      {"no weapon type", 7, 125, -1, 1200, 0, 22293, -1, -1, -1},
      {"an ability type past the table reads 0", 7, 0, 0, 1200, 13, 22293, 0, 18069, 0},
  };
  for (const auto& k : kCases) {
    // The cases share one record and row, so each writes every field again. Without an officer no
    // title is written, and the one left by an earlier case must not show.
    CharacterRecord* row = Row();
    row->officer = static_cast<int16_t>(k.officer);
    if (k.officer >= 0) GetOfficerRecord(GetOfficerTable(), k.officer)->master.byteG = static_cast<int8_t>(k.title);
    row->weaponType = static_cast<int16_t>(k.weaponType);
    row->value18 = static_cast<int16_t>(k.exType);
    Record()->data.officerClass = static_cast<uint8_t>(k.abilityType);
    const EditBushouSheetContent c = DescribeEditBushouSheet(Record(), row);
    ASSERT_TRUE(c.drawn) << k.what;
    EXPECT_EQ(c.titleRow, k.titleRow) << k.what;
    EXPECT_EQ(c.weaponType, k.shownType) << k.what;
    EXPECT_EQ(c.exTypeRow, k.exRow) << k.what;
    if (k.firstAbility >= 0) {
      EXPECT_EQ(c.abilityValues[0], k.firstAbility) << k.what;
    }
  }
}

TEST_F(EditBushouInfoTest, TheSheetDrawsNothingForAnUnusedOrMissingRecord) {
  // The cast brings the inverted mask, which is an int, back to the width of the flags. The row
  // stays valid here, so the clear bit alone stops the drawing.
  Record()->data.flags &= static_cast<uint16_t>(~0x1);
  EXPECT_FALSE(DescribeEditBushouSheet(Record(), Row()).drawn);
  EXPECT_FALSE(DescribeEditBushouSheet(nullptr, Row()).drawn);
  Record()->data.flags |= 0x1;
  // Without its row the record's own values still show.
  std::memset(Record()->data.name, 'N', sizeof Record()->data.name);
  const EditBushouSheetContent c = DescribeEditBushouSheet(Record(), nullptr);
  EXPECT_TRUE(c.drawn);
  EXPECT_EQ(std::string(c.name), std::string(12, 'N')) << "a name without terminator stops at its field";
  // The Ex type is read from the character row, so without a row there is no text for it.
  EXPECT_EQ(c.exTypeRow, -1);

  // The menu's pointing: record n and row 850 + n; reset forgets both.
  CEditBushouInfoAllWin window;
  PointEditBushouInfoAtSlot(&window, kSlot);
  EXPECT_EQ(window.record, Record());
  EXPECT_EQ(window.row, Row());
  PointEditBushouInfoAtSlot(&window, 1510);  // row 2360: none
  EXPECT_EQ(window.row, nullptr);
  // Points at a valid slot again, because the row was already null and Rebuild would otherwise
  // have nothing to forget.
  PointEditBushouInfoAtSlot(&window, kSlot);
  window.Rebuild();
  EXPECT_EQ(window.record, nullptr);
  EXPECT_EQ(window.row, nullptr);
  // The blink count wraps: after 61 updates it reads 1, not 61.
  for (int32_t i = 0; i < 61; ++i) window.OnUpdate();
  EXPECT_EQ(window.blink, 1);
}

TEST_F(EditBushouInfoTest, ANamedOfficersKitTakesItsWeaponTypeFromTheExTypeTable) {
  // EX_TYPE_A is the field the kit takes its weapon type from; -1 there means the Ex type has
  // none.
  SetExTypeField(GetExTypeBlock(), EX_TYPE_A, 10, 7);
  SetExTypeField(GetExTypeBlock(), EX_TYPE_A, 11, -1);
  // An Ex type past the table loses only its weapon type; its text row is still the base plus the
  // id, 18069 + 140 = 18209.
  const struct {
    const char* what;
    int32_t officer, exType;
    bool drawn;
    int32_t weaponType, exRow;
  } kCases[] = {
      {"an Ex type of weapon type 7", 5, 10, true, 7, 18069 + 10},
      {"an Ex type without a weapon type", 5, 11, true, -1, 18069 + 11},
      {"an Ex type past the table", 82, 140, true, -1, 18069 + 140},
      {"officer 83 is no named officer", 83, 10, false, -1, -1},
      {"none", -1, 10, false, -1, -1},
  };
  for (const auto& k : kCases) {
    if (k.officer >= 0) {
      // Ties each officer to the character row of the same id, so the row written next is the one
      // the kit reads. Officer 83 gets the same setup, which leaves its id as the reason for the
      // blank result.
      SetRootOfficerCharacter(k.officer, k.officer);
      Row(k.officer)->value18 = static_cast<int16_t>(k.exType);
    }
    const EditRecommendContent c = DescribeEditRecommend(k.officer);
    EXPECT_EQ(c.drawn, k.drawn) << k.what;
    EXPECT_EQ(c.weaponType, k.weaponType) << k.what;
    EXPECT_EQ(c.exTypeRow, k.exRow) << k.what;
  }
  // SetUp must drop the officer chosen before it, so callers set the officer afterwards.
  CEditRecommendInfo kit;
  kit.SetShownOfficer(5);
  kit.SetUp();
  EXPECT_EQ(kit.shown, -1);
}

TEST_F(EditBushouInfoTest, ThePanelsPagesFollowItsExType) {
  // Ex type 20 has two pages (its second kind is marked), 21 one.
  SetExTypeField(GetExTypeBlock(), EX_TYPE_A, 20, 4);
  // EX_TYPE_C decides the page count: a value of 2 adds the second page, -1 leaves one. Ids
  // without a table entry, such as 140 and -1, still count as one page.
  SetExTypeField(GetExTypeBlock(), EX_TYPE_C, 20, 2);
  SetExTypeField(GetExTypeBlock(), EX_TYPE_A, 21, 4);
  SetExTypeField(GetExTypeBlock(), EX_TYPE_C, 21, -1);
  const struct {
    int32_t ex, pages;
  } kPages[] = {{20, 2}, {21, 1}, {140, 1}, {-1, 1}};
  for (const auto& p : kPages) EXPECT_EQ(GetEditExTypePages(p.ex), p.pages) << p.ex;

  CEditBushouActionInfo panel;
  panel.SetUp();
  // SetUp clears this flag, so it has to be set afterwards.
  panel.displayFlag = 1;
  panel.ShowExType(20);
  // Requests are clamped to the pages there are: with two pages 5 becomes 1 and -3 becomes 0. The
  // last request goes back to page 1, which the checks below rely on.
  const struct {
    int32_t request, page;
  } kRequests[] = {{1, 1}, {5, 1}, {-3, 0}, {1, 1}};
  for (const auto& r : kRequests) {
    panel.SetPage(r.request);
    EXPECT_EQ(panel.page, r.page) << r.request;
  }
  EditActionInfoContent c = DescribeEditActionInfo(panel);
  EXPECT_TRUE(c.arrowsShown);
  EXPECT_EQ(c.titleRow, 18069 + 20);
  EXPECT_EQ(c.sideRow, 406);
  // Each page has its own block of description texts, 140 rows apart: page 0 starts at 18209 and
  // page 1 at 18349. The side text moves along, from 405 to 406.
  EXPECT_EQ(c.descriptionRow, 18349 + 20);
  panel.ShowExType(20);
  EXPECT_EQ(panel.page, 1) << "the same Ex type keeps its page";
  panel.ShowExType(21);
  EXPECT_EQ(panel.page, 0) << "another one starts on its first";
  // Ex type 21 has a single page, so a request for page 1 is clamped to 0.
  panel.SetPage(1);
  EXPECT_EQ(panel.page, 0);
  c = DescribeEditActionInfo(panel);
  EXPECT_FALSE(c.arrowsShown);
  EXPECT_EQ(c.sideRow, 405);
  EXPECT_EQ(c.descriptionRow, 18209 + 21);
}

TEST_F(EditBushouInfoTest, ThePanelsModesAndTheirWaitForTheViewer) {
  // A move's title is 17601 + id and its description 17133 + id, whatever its kind. The side text
  // is 906 + kind for kinds 0 to 2, so an aerial move (kind 1) gives 907. A weapon type of 125
  // still selects the mode but is shown as -1.
  const struct {
    const char* what;
    void (*fill)(CEditBushouActionInfo& p);
    int32_t mode;
    bool drawnWhileLoading;
    int32_t weaponType, titleRow, sideRow, descriptionRow, abilityRow;
  } kCases[] = {
      {"weapon type", [](CEditBushouActionInfo& p) { p.ShowWeaponType(30); }, 0, false, 30, -1, -1, -1, -1},
      {"weapon type past the table", [](CEditBushouActionInfo& p) { p.ShowWeaponType(125); }, 0, false, -1, -1, -1,
       -1, -1},
      {"first move", [](CEditBushouActionInfo& p) { p.ShowMove(12, 0); }, 2, false, -1, 17601 + 12, 906, 17133 + 12,
       -1},
      {"aerial move", [](CEditBushouActionInfo& p) { p.ShowMove(150, 1); }, 2, false, -1, 17601 + 150, 907,
       17133 + 150, -1},
      {"second move", [](CEditBushouActionInfo& p) { p.ShowMove(200, 2); }, 2, false, -1, 17601 + 200, 908,
       17133 + 200, -1},
      {"awakening move: no kind text", [](CEditBushouActionInfo& p) { p.ShowMove(300, 3); }, 2, false, -1,
       17601 + 300, -1, 17133 + 300, -1},
      {"ability type", [](CEditBushouActionInfo& p) { p.ShowAbilityType(4); }, 3, true, -1, -1, -1, -1, 3354 + 4},
  };
  for (const auto& k : kCases) {
    CEditBushouActionInfo panel;
    panel.SetUp();
    EXPECT_FALSE(DescribeEditActionInfo(panel).drawn) << "after a reset: nothing";
    k.fill(panel);
    EXPECT_EQ(panel.mode, k.mode) << k.what;
    // The flag is still 0 from SetUp, as it is while the viewer loads. Weapon types and moves hold
    // back their whole content until it is 1; the ability type does not wait.
    EXPECT_EQ(DescribeEditActionInfo(panel).drawn, k.drawnWhileLoading) << k.what << ": viewer loading";
    panel.displayFlag = 1;
    const EditActionInfoContent c = DescribeEditActionInfo(panel);
    EXPECT_TRUE(c.drawn) << k.what;
    EXPECT_EQ(c.weaponType, k.weaponType) << k.what;
    EXPECT_EQ(c.titleRow, k.titleRow) << k.what;
    EXPECT_EQ(c.sideRow, k.sideRow) << k.what;
    EXPECT_EQ(c.descriptionRow, k.descriptionRow) << k.what;
    EXPECT_EQ(c.abilityRow, k.abilityRow) << k.what;
    // A reset forgets everything.
    panel.SetUp();
    // Clearing the viewer flag with the rest makes the next weapon type or move wait for the
    // viewer again.
    EXPECT_EQ(panel.mode, EDIT_ACTION_INFO_NONE);
    EXPECT_EQ(panel.shownId, -1);
    EXPECT_EQ(panel.moveKind, -1);
    EXPECT_EQ(panel.displayFlag, 0);
  }
  // A move kind outside 0..3 leaves the panel as it was.
  CEditBushouActionInfo panel;
  panel.SetUp();
  panel.ShowWeaponType(3);
  // The kind is checked before anything is stored: kind 4 changes neither the mode nor the id, so
  // weapon type 3 stays and id 9 is dropped.
  panel.ShowMove(9, 4);
  EXPECT_EQ(panel.mode, EDIT_ACTION_INFO_WEAPON_TYPE);
  EXPECT_EQ(panel.shownId, 3);
  // This count wraps as well: 181 updates leave it at 1.
  for (int32_t i = 0; i < 181; ++i) panel.OnUpdate();
  EXPECT_EQ(panel.blink, 1);
}

// Drawn without the screen's text tables or sheets: every text of the
// sheet is laid out, and a one-page Ex type hides the panel's arrows.
TEST_F(EditBushouInfoTest, DrawingLaysOutEveryTextOfTheSheet) {
  CEditBushouInfoAllWin sheet;
  // Hidden first, so that a text found visible afterwards was laid out by DrawContents.
  for (CPrimFont& text : sheet.texts) text.SetHidden(true);
  PointEditBushouInfoAtSlot(&sheet, kSlot);
  sheet.DrawContents();
  for (int32_t i = 0; i < kEditInfoSheetTexts; ++i) EXPECT_FALSE(sheet.texts[i].IsHidden()) << i;
  // The sheet keeps a pointer to this record, so the next draw sees the cleared bit without being
  // pointed again. The texts are hidden once more because the first draw left them visible.
  Record()->data.flags &= static_cast<uint16_t>(~0x1);
  for (CPrimFont& text : sheet.texts) text.SetHidden(true);
  sheet.DrawContents();
  EXPECT_TRUE(sheet.texts[0].IsHidden()) << "an unused record draws nothing";

  CEditBushouActionInfo panel;
  panel.SetUp();
  panel.displayFlag = 1;
  // (Two pages show the arrows from the UI sheet, which is not loaded here.)
  panel.ShowExType(150);  // past the table: one page
  // Shown first, so that finding them hidden proves the draw itself hides them for a one-page Ex
  // type.
  for (CPrimSprt& arrow : panel.arrows) arrow.SetHidden(false);
  panel.DrawContents();
  EXPECT_FALSE(panel.texts[2].IsHidden());
  for (const CPrimSprt& arrow : panel.arrows) EXPECT_TRUE(arrow.IsHidden());
  CEditRecommendInfo kit;
  // No SetUp follows here, since it would set the shown officer back to -1 before the draw.
  kit.SetShownOfficer(3);
  kit.DrawContents();
  EXPECT_FLOAT_EQ(kit.x, kEditRecommendX);
  EXPECT_FLOAT_EQ(kit.y, kEditRecommendY);
  EXPECT_FALSE(kit.texts[kEditRecommendTexts - 1].IsHidden());
}

}  // namespace edit_bushou_info_test
