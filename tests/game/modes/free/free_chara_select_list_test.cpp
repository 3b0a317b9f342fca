// The free battle's officer lists: which persons each category holds, who
// can take part, who carries the mark of an officer already placed, and
// when the costume button is offered.

#include "game/modes/free/free_chara_select_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/data/state/battle_setup.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/tables_services.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_services.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/window_sheet.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/scoped_text_arena.h"
#include "tests/support/shown_text.h"
#include "tests/support/stepped_text_colours.h"

namespace {

using UiFilteringFunc::FreeCaharacterSelect::IsFreeCharaCategory;

// Created officers 850 + n are in use for the n listed.
std::vector<int32_t> g_usedCreated;

// Stands in for the created officers' flags: n counts from officer 850, and a nonzero result means
// the entry is in use. The service takes a plain function, so the list it reads has to be global.
int32_t CreatedFlags(int32_t n) {
  for (int32_t used : g_usedCreated) {
    if (used == n) return 1;
  }
  return 0;
}

// SetUp checks the heap before it allocates the officer table and the battle set-up. TearDown
// releases both while heap_ and services_ still exist, since members are destroyed only after it.
class FreeCharaListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocateOfficerTable());
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    services_->editScreenWorkBlock.officerFlags = &CreatedFlags;
    // The list is global and would otherwise carry the created officers of one test into the next.
    g_usedCreated.clear();
  }
  void TearDown() override {
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    ReleaseOfficerTable();
  }

  // Categories 0 to 4 are decided by this byte of the officer's record.
  static void SetType(int32_t officer, int8_t type) {
    GetOfficerRecord(GetOfficerTable(), officer)->master.byteF = type;
  }

  ScopedProgramHeap heap_{8u << 20};
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

TEST_F(FreeCharaListTest, CategoriesHoldTheirPersons) {
  SetType(0, 2);
  SetType(82, 0);
  SetType(83, 1);  // not a typed officer: only in category 5
  SetType(100, 3);
  SetType(837, 7);  // any other type counts as 4
  SetType(838, 1);
  // The cases sit on the borders between ranges. Persons up to 82 and from 100 to 837 are sorted
  // by type, and 0 to 99 also belong to category 5, so 82 is in both 0 and 5. From 850 on each
  // category holds fifty created officers: 1650 is 800 past the start, which is 16 groups, giving
  // category 6 + 16 = 22.
  struct Case {
    int32_t person, category;
    bool member;
  };
  const Case cases[] = {
      {0, 2, true},     {0, 5, true},     {0, 1, false},   {82, 0, true},    {82, 5, true},
      {83, 1, false},   {83, 5, true},    {99, 5, true},   {99, 4, false},   {100, 3, true},
      {100, 5, false},  {837, 4, true},   {838, 1, false}, {849, 4, false},  {850, 6, true},
      {899, 6, true},   {900, 7, true},   {900, 6, false}, {1699, 22, true}, {1650, 22, true},
      {1700, 22, false}, {2102, 4, false}, {-1, 5, false},  {0, 23, false},   {0, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFreeCharaCategory(c.person, c.category), c.member) << c.person << " in " << c.category;
  }
}

TEST_F(FreeCharaListTest, AnEmptyCreatedOfficerIsNotListed) {
  // 0 and 49 are the first and last entries of the first group of fifty, and 51 is the second
  // entry of the next, so officers 850, 899 and 901 are listed. The third group has nobody in use
  // and must come out empty.
  g_usedCreated = {0, 49, 51};
  CFreeEventCharacterSelectListWin list;
  list.SetUp();
  list.SetFilterParam(kFreeCharaCategoryCreated);
  // The same data pointer is read after each change of category, as SetFilterParam refills the
  // list in place.
  const CUiListBase* data = list.Data();
  EXPECT_EQ(std::vector<int32_t>(data->sequence, data->sequence + data->count), (std::vector<int32_t>{850, 899}));
  list.SetFilterParam(kFreeCharaCategoryCreated + 1);
  EXPECT_EQ(std::vector<int32_t>(data->sequence, data->sequence + data->count), (std::vector<int32_t>{901}));
  list.SetFilterParam(kFreeCharaCategoryCreated + 2);
  EXPECT_EQ(data->count, 0);
}

TEST_F(FreeCharaListTest, PlacedOfficersCarryTheMarkInTheArmyList) {
  BattleSetup* setup = GetBattleSetup();
  InitFreeBattleSetup(0, setup);
  InitFreeBattleSetup(1, setup);
  // One officer is placed on each side, in slots well apart, to show that the search covers both
  // sides and goes beyond the first slots.
  SetSlotOfficer(setup, 0, 3, 12);
  SetSlotOfficer(setup, 1, 19, 1650);
  struct Case {
    int32_t person;
    bool marked;
  };
  const Case cases[] = {{12, true}, {1650, true}, {13, false}, {-1, false}, {2103, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsInFreeBattleSetup(c.person), c.marked) << c.person;
    CFreeCharacterSelectLine line;
    line.item = static_cast<BUSHOU_ID>(c.person);
    line.Update();
    EXPECT_EQ(line.markShown, c.marked) << c.person;
  }
  // Without a battle set-up nobody counts as placed. TearDown releases the singleton a second
  // time, so the release has to accept one that is already gone.
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  EXPECT_FALSE(IsInFreeBattleSetup(12));
}

TEST_F(FreeCharaListTest, TheCostumeButtonAndThePreviewTakeTheRightOfficers) {
  // The sequence holds item-table positions; the table holds the ids.
  CFreeCharacterSelectListWin list;
  CUiListBase* data = list.Data();
  struct Case {
    int32_t item;
    bool costume;
    int32_t preview;
  };
  // The costume button is for officers 0 to 99 only. The preview reaches further, to 849, and
  // gives -1 for created officers and for an empty item.
  const Case cases[] = {{0, true, 0},      {99, true, 99},   {100, false, 100}, {849, false, 849},
                        {850, false, -1},  {1699, false, -1}, {-1, false, -1}};
  for (const Case& c : cases) {
    data->count = 3;
    data->cursor = 0;
    data->scrollState = kListScrollIdle;
    // The cursor leads to position 0 of the sequence, whose value 0 is an index into the item
    // table, where the officer's id lies.
    data->sequence[0] = 0;
    data->itemTable[0] = c.item;
    EXPECT_EQ(list.OnPadBit20(true), c.costume) << c.item;
    EXPECT_EQ(GetFreeCharacterSelectOfficer(&list), c.preview) << c.item;
  }
  data->count = 0;
  EXPECT_FALSE(list.OnPadBit20(true));
  // Mid-scroll upwards from position 1: the item arriving from above.
  data->count = 3;
  data->sequence[0] = 0;
  data->sequence[1] = 1;
  data->itemTable[0] = 17;
  data->itemTable[1] = 900;
  // The cursor is on 900, which has no preview, so getting 17 proves that the arriving item was
  // used. The way there is position 0, then table index 0, then officer 17.
  data->cursor = 1;
  data->scrollState = kListScrollUp;
  data->scrollStage = 1;
  EXPECT_EQ(GetFreeCharacterSelectOfficer(&list), 17);
  EXPECT_EQ(GetFreeCharacterSelectOfficer(nullptr), -1);
}

TEST_F(FreeCharaListTest, LineNamesAndTabTitlesNeverFail) {
  char buffer[16];
  // The ids stand on both sides of each border: stock and created officers, the ids past the
  // created ones, and the values just outside 0 to 2102. A caller may thus use the name without a
  // null check.
  for (int32_t person : {-1, 0, 849, 850, 1699, 1700, 2102, 2103}) {
    const char* name = GetFreeCharaLineName(person, buffer, static_cast<int32_t>(sizeof(buffer)));
    ASSERT_NE(name, nullptr) << person;
  }
  // Without the created officers' table the name is empty.
  EXPECT_STREQ(GetFreeCharaLineName(850, buffer, static_cast<int32_t>(sizeof(buffer))), "");
  EXPECT_STREQ(GetFreeCharaLineName(850, nullptr, 0), "");
  // Starts one below the first category and ends one past the last, so titles are also asked for
  // where no category exists.
  for (int32_t category = -1; category <= kFreeCharaCategories; ++category) {
    ASSERT_NE(GetFreeCharaCategoryTitle(category), nullptr) << category;
  }
}

TEST_F(FreeCharaListTest, TheTabTakesItsWidthOnlyForAKnownCategory) {
  struct Case {
    int32_t value;
    bool known;
  } cases[] = {{0, true}, {4, true}, {5, true}, {6, true}, {22, true}, {23, false}, {100, false}, {-1, false}};
  for (const Case& c : cases) {
    CUiSimpleTabFreeCharaSel tab;
    // Recognisable values are set beforehand, so that an update that should change nothing can be
    // told from one that writes the same defaults. An unknown category has to leave both the title
    // and the width as they were.
    tab.title = "kept";
    tab.width = 376.0f;
    tab.value = static_cast<FREE_CHARA_CATEGORY_ID>(c.value);
    tab.Update();
    if (c.known) {
      EXPECT_FLOAT_EQ(tab.width, 294.0f) << c.value;
      EXPECT_STREQ(tab.title, GetFreeCharaCategoryTitle(c.value)) << c.value;
    } else {
      EXPECT_FLOAT_EQ(tab.width, 376.0f) << c.value;
      EXPECT_STREQ(tab.title, "kept") << c.value;
    }
  }
}

TEST_F(FreeCharaListTest, ALineWithoutAnOfficerRecordQueuesNothing) {
  ASSERT_TRUE(Create2DDrawList());
  SetSlotOfficer(GetBattleSetup(), 0, 0, 5);
  struct Case {
    int32_t item;
    bool drawn;
  } cases[] = {{5, true}, {2102, true}, {2103, false}, {-1, false}};
  // 2102 is the last officer with a record and 2103 the first without one. Both kinds of line must
  // skip drawing altogether for an item without a record, not just leave the name empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Reset2DDrawList();
    CFreeCharacterSelectLine line;
    line.item = static_cast<BUSHOU_ID>(c.item);
    line.active = true;
    line.Update();
    line.Draw();
    EXPECT_EQ(Get2DDrawListCount() > 0, c.drawn);
    CFreeEventCharacterSelectLine event;
    event.item = static_cast<BUSHOU_ID>(c.item);
    event.active = true;
    event.Update();
    // The list is emptied again before the second line draws, otherwise the sprites of the first
    // would make the count positive.
    Reset2DDrawList();
    event.Draw();
    EXPECT_EQ(Get2DDrawListCount() > 0, c.drawn);
  }
  // Officer 5 was drawn above, so the missing table is now the only reason to queue nothing. The
  // table is allocated again afterwards because TearDown releases it.
  ReleaseOfficerTable();
  Reset2DDrawList();
  CFreeEventCharacterSelectLine orphan;
  orphan.item = static_cast<BUSHOU_ID>(5);
  orphan.active = true;
  orphan.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0) << "no officer table";
  ASSERT_TRUE(AllocateOfficerTable());
  DestroyDrawList();
}

// Common sheet record e at texture x = 10 e, so the mark's entry shows in
// its texture origin; the mark sheet holds nothing.
TEST_F(FreeCharaListTest, ThePlacedMarkIsTheCommonSheetsCheckBesideTheName) {
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateLinkTexSet11());
  LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_11);
  for (int32_t e = 0; e < kWindowSheetRecords; ++e) {
    const SpriteSheetRecord r{0, 0, static_cast<uint16_t>(10 * e), 0, 16, 16, 1024, 1024};
    std::memcpy(set->dataA + e * sizeof(SpriteSheetRecord), &r, sizeof r);
  }
  SetSlotOfficer(GetBattleSetup(), 1, 7, 5);
  struct Case {
    int32_t item;
    bool marked;
  } cases[] = {{5, true}, {6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Reset2DDrawList();
    CFreeCharacterSelectLine line;
    line.item = static_cast<BUSHOU_ID>(c.item);
    line.active = true;
    line.x = 100.0f;
    line.y = 40.0f;
    line.Update();
    line.Draw();
    EXPECT_EQ(line.mark.IsHidden(), !c.marked);
    // The range spans a single sprite, so this asks whether the mark itself was queued and not
    // merely something from the line. The name is expected in both cases, as a missing mark must
    // not suppress it.
    EXPECT_EQ(IsRangeQueued(&line.mark, &line.mark + 1), c.marked);
    EXPECT_TRUE(IsRangeQueued(&line.nameFont, &line.nameFont + 1));
    if (c.marked) {
      // Record 3 starts at texture x = 10 * 3 = 30, on a sheet 1024 wide. The mark stands 15 right
      // of and 14 below the line's origin, so a line at (100, 40) puts it at (115, 54).
      EXPECT_FLOAT_EQ(line.mark.u0, 30.0f / 1024.0f) << "record 3";
      EXPECT_FLOAT_EQ(line.mark.x0, 115.0f);
      EXPECT_FLOAT_EQ(line.mark.y0, 54.0f);
    }
  }
  ReleaseLinkTexSet11();
  DestroyDrawList();
}

// Persons 1,020 and up name themselves through the created-officer names.
// The test maps every officer to person 1,100 and names only him, so a
// line that took the officer's name for a created officer would show his.
const char* FreeLinePersonName(int32_t person) {
  // Any other person gives null, so a lookup that skipped the mapping to 1100 could not produce
  // the long name.
  if (person != 1100) return nullptr;
  // Eight double-byte glyphs: 192 wide at glyph size 24, past the 144 a
  // line's name may take.
  return "\xA4\x40\xA4\x41\xA4\x42\xA4\x43\xA4\x44\xA4\x45\xA4\x46\xA4\x47";
}

// The name starts at (x + 47, y + 14), 24 high, in colour 0 under the
// cursor and 4 elsewhere, and a wider name is narrowed to 144. A created
// officer 850..1699 is named by his created-officer entry; 1700 and up,
// like the stock officers, by the officer's name.
TEST_F(FreeCharaListTest, TheNameIsLaidOutInTheCursorsColourAndNarrowedToTheLine) {
  ScopedServices<&GetTablesServices, &InstallTablesServices> tables;
  tables->officerPerson = [](int32_t) { return 1100; };
  tables->editOfficerName = &FreeLinePersonName;
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->textColours = &SteppedTextColours;
  // The officers a load would have placed.
  for (int32_t officer : {12, 853, 1700}) GetOfficerRecord(GetOfficerTable(), officer)->index = officer;
  ASSERT_TRUE(AllocateEditOfficerTable());
  // Entry 3 belongs to officer 850 + 3 = 853, the one created officer among the cases.
  ASSERT_TRUE(SetEditOfficerName(GetEditOfficerEntry(GetEditOfficerTable(), 3), "Edo"));
  ScopedTextArena arena;
  ASSERT_TRUE(arena.ok());
  const std::string longName = FreeLinePersonName(1100);
  struct Case {
    int32_t item;
    bool cursor;
    std::string name;
    int32_t colour;
  } cases[] = {{853, true, "Edo", 0}, {853, false, "Edo", 4}, {1700, false, longName, 4}, {12, true, longName, 0}};
  // 853 is drawn with and without the cursor to compare the colours on one name. 1700 is the first
  // id past the created officers and 12 a stock one, so both must take the long name through the
  // officer's person.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    CFreeCharacterSelectLine line;
    line.item = static_cast<BUSHOU_ID>(c.item);
    line.active = true;
    line.cursor = c.cursor;
    line.x = 100.0f;
    line.y = 40.0f;
    line.Update();
    Reset2DDrawList();
    line.Draw();
    EXPECT_EQ(ShownText(line.nameFont), c.name);
    // With no glyphs the last quad would be read at index -1, so the case is reported as failed
    // and the loop goes on to the next.
    if (line.nameFont.count <= 0) {
      ADD_FAILURE() << "no name laid out";
      continue;
    }
    const GlyphQuad& first = line.nameFont.quads[0];
    const GlyphQuad& last = line.nameFont.quads[line.nameFont.count - 1];
    // The line stands at (100, 40), so the name begins at 100 + 47 = 147 and 40 + 14 = 54.
    EXPECT_FLOAT_EQ(first.x0, 147.0f);
    EXPECT_FLOAT_EQ(first.y0, 54.0f);
    EXPECT_EQ(first.colour.r, SteppedTextColourOf(c.colour) & 0xFFu);
    if (c.name == longName) {
      // The eight glyphs would take 8 * 24 = 192, so they are squeezed by 144 / 192 = 0.75 to 18
      // each. The small tolerance allows for rounding in that scaling.
      EXPECT_NEAR(last.x1 - first.x0, 144.0f, 0.01f) << "narrowed to the line's name width";
    } else {
      EXPECT_LT(last.x1 - first.x0, 144.0f);
    }
  }
  ReleaseEditOfficerTable();
}

// The tab's width depends on which step ran last. UpdateView copies the filter's category into the
// tab and sets 376, and the tab's own Update then brings it down to 294, but only for a category
// that exists. With 23 it therefore stays at 376.
TEST_F(FreeCharaListTest, TheRefreshWidensTheTabToTheListAndTheUpdateNarrowsIt) {
  auto list = std::make_unique<CFreeCharaListTmpl<CFreeCharacterSelectLine>>();
  EXPECT_FLOAT_EQ(list->tab.width, 222.0f);
  list->filteringManager.f0.parameter = 23;
  list->UpdateView();
  EXPECT_FLOAT_EQ(list->tab.width, 376.0f);
  list->tab.Update();
  EXPECT_FLOAT_EQ(list->tab.width, 376.0f) << "no category 23";
  list->filteringManager.f0.parameter = 7;
  list->UpdateView();
  EXPECT_EQ(static_cast<int32_t>(list->tab.value), 7);
  list->tab.Update();
  EXPECT_FLOAT_EQ(list->tab.width, 294.0f);
  // A further refresh with the same category widens the tab again, so the tab's Update has to
  // follow each refresh to restore 294.
  list->UpdateView();
  EXPECT_FLOAT_EQ(list->tab.width, 376.0f);
}

}  // namespace
