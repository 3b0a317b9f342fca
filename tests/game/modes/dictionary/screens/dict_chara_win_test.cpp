// The character window: the category and initial rows and the restricted
// list of the edit mode, the steps of the initial row past initials
// without characters, the reopening at all values, the lines' names and
// marks, and the related button's wait and return.

#include "game/modes/dictionary/screens/dict_chara_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/dictionary/screens/dict_menu_win.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/prim_font.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/game/modes/dictionary/screens/dict_window_world.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stepped_text_colours.h"
#include "tools/data_writers/dictionary_data_writer.h"

namespace {

using datawriters::DictionaryDataWriter;

// Drives the dictionary's character window over a written table in which seven characters differ
// in person, category and initial and the others share one set of values. CharaWriter builds the
// table, the fixture gives it to a window world, and Filter and Shown then set the two filter
// slots and read back the filtered sequence. The tests of lines and tabs build those objects
// themselves and call Update before checking them, because Update turns an id or value into a
// name, mark, title or width.
struct CharaSpec {
  int32_t item;
  int32_t person;
  int32_t category;
  int32_t initial;
};
// Every other character: person 500, category 4, initial 26.
const CharaSpec kCharas[] = {
    {0, 5, 0, 3},   {1, 99, 1, 3},  {2, 100, 0, 5}, {3, -1, 2, 5},
    {4, 83, 3, 3},  {5, 109, 0, 7}, {6, 838, 1, 7},
};

// The defaults go in first because assigning fields32 replaces an entry's whole field set, so the
// specs can then overwrite entries 0 to 6. Of the 815 entries, 808 keep the default values.
DictionaryDataWriter CharaWriter() {
  DictionaryDataWriter writer;
  for (uint32_t i = 0; i < kDictCharaEntryCount; ++i) {
    writer.Entry(DICT_SECTION_CHARA, i).fields32 = {
        {kDictCharaPersonField, 500}, {kDictCharaCategoryField, 4}, {kDictCharaInitialField, 26}};
  }
  for (const CharaSpec& c : kCharas) {
    writer.Entry(DICT_SECTION_CHARA, static_cast<uint32_t>(c.item)).fields32 = {
        {kDictCharaPersonField, static_cast<uint32_t>(c.person)},
        {kDictCharaCategoryField, static_cast<uint32_t>(c.category)},
        {kDictCharaInitialField, static_cast<uint32_t>(c.initial)}};
  }
  writer.Entry(DICT_SECTION_CHARA, 0).name = "\xA4\x40*\xA4\x41";
  writer.Entry(DICT_SECTION_CHARA, 1).links = {{3, 0}};
  return writer;
}

// The list's items as shown (the filtered sequence), the first `limit`.
std::vector<int32_t> Shown(const CDictCharaWin& window, int32_t limit = 8) {
  const CUiListBase* data = window.list.Data();
  std::vector<int32_t> out;
  for (int32_t i = 0; data != nullptr && i < data->count && i < limit; ++i) out.push_back(data->sequence[i]);
  return out;
}

int32_t ShownCount(const CDictCharaWin& window) { return window.list.Data()->count; }

// Kept outside the fixture so that the capture-free lambda installed as currentScreenFlag can read
// it. The constructor sets it to 0, or a flag raised by one test would still be up in the next.
uint32_t g_charaScreenFlags = 0;

class DictCharaWinTest : public ::testing::Test {
 protected:
  DictCharaWinTest() : world_(CharaWriter()) {
    ui_->currentScreenFlag = [](uint32_t mask) { return (g_charaScreenFlags & mask) != 0; };
    g_charaScreenFlags = 0;
  }
  CDictCharaWin& Window() { return world_.frame->menuWin.charaWin; }
  // A category value is one above the stored category, so 1 selects category 0 and 2 category 1; 0
  // lets all through and 6 goes by person id instead. For the initial, -1 means all.
  void Filter(int32_t category, int32_t initial) {
    Window().list.SetFilterParamAt(kDictCharaCategorySlot, category);
    Window().list.SetFilterParamAt(kDictCharaInitialSlot, initial);
  }

  DictWindowWorld world_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(DictCharaWinTest, CategoryAndInitialRowsChooseTheCharacters) {
  Window().OpenClose(true, true);
  struct Case {
    int32_t category;
    int32_t initial;
    std::vector<int32_t> shown;
  };
  // Both rows must agree: initial 3 alone gives characters 0, 1 and 4, and category value 1
  // narrows that to character 0, the one of the three stored in category 0.
  const Case cases[] = {
      {1, -1, {0, 2, 5}},  // category 0
      {2, -1, {1, 6}},
      {6, -1, {0, 1, 4}},  // person ids below 100; -1 is not
      {1, 3, {0}},
      {0, 7, {5, 6}},
      {0, 3, {0, 1, 4}},
  };
  for (const Case& c : cases) {
    Filter(c.category, c.initial);
    EXPECT_EQ(Shown(Window()), c.shown) << c.category << "/" << c.initial;
  }
  Filter(0, -1);
  EXPECT_EQ(ShownCount(Window()), kDictCharaEntryCount) << "the dictionary shows every entry";
}

TEST_F(DictCharaWinTest, TheEditModesFlagKeepsOnlyItsCharacters) {
  g_charaScreenFlags = kDictRestrictedScreenFlag;
  Window().OpenClose(true, true);
  Filter(0, -1);
  // Out: -1, 83, 99, 109, 838; in: 5, 100 and the 808 of person 500.
  EXPECT_EQ(Shown(Window(), 4), (std::vector<int32_t>{0, 2, 7, 8}));
  // 815 less the five left out is 810. The sequence above jumps from 2 to 7 because characters 3
  // to 6 are all out.
  EXPECT_EQ(ShownCount(Window()), kDictCharaEntryCount - 5);
}

TEST_F(DictCharaWinTest, TheInitialStepsPassOverInitialsWithoutCharacters) {
  CDictCharaWin& window = Window();
  window.OpenClose(true, true);
  Filter(1, -1);  // category 0: initials 3, 5, 7
  const CFilter* initial = GetListModelLinks(window.list.listObject).filtering->GetFilter(kDictCharaInitialSlot);
  std::vector<int32_t> seen;
  while (window.list.OnPadBit17(false)) seen.push_back(initial->parameter);
  // The walk starts at -1 and lands on 3, 5 and 7; the fourth step returns false and leaves 7 in
  // place. Initial 26 is passed over because the characters that have it are in category 4.
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 5, 7}));
  EXPECT_EQ(Shown(window), (std::vector<int32_t>{5}));
  EXPECT_TRUE(window.list.OnPadBit16(false));
  EXPECT_EQ(initial->parameter, 5);
  EXPECT_EQ(Shown(window), (std::vector<int32_t>{2}));
}

TEST_F(DictCharaWinTest, ReopeningStartsAtAllWithTheCursorAtTheTop) {
  CDictCharaWin& window = Window();
  window.OpenClose(true, true);
  Filter(6, 3);
  window.list.Data()->cursor = 1;
  window.OpenClose(false, true);
  window.OpenClose(true, true);
  EXPECT_EQ(ShownCount(window), kDictCharaEntryCount);
  EXPECT_EQ(window.list.GetCurrentItem(), 0);
  EXPECT_EQ(world_.Focus(), &window);
}

TEST_F(DictCharaWinTest, LinesShowThePlainNameAndTheMark) {
  CUiLineDictChara line;
  line.item = static_cast<DICT_CHARA_ID>(0);
  line.Update();
  EXPECT_STREQ(line.name, "\xA4\x40\xA4\x41") << "the '*' left out";
  EXPECT_EQ(line.markedChara, 0);
  SetDictCharaMark(0, 1);
  line.Update();
  EXPECT_EQ(line.markedChara, 1);
  // The same line object is used again, so the empty name also proves that the earlier name is
  // cleared.
  line.item = static_cast<DICT_CHARA_ID>(5000);
  line.Update();
  EXPECT_STREQ(line.name, "");
  EXPECT_FALSE(line.hasEntry);
  EXPECT_STREQ(GetDictCategoryTabTitle(7), "");
  EXPECT_STREQ(GetDictInitialTabTitle(27), "");
}

// The line's colour is the cursor's (0 on it, 4 elsewhere), whatever the
// line's disabled state; a marked character is 11 even on the cursor.
TEST_F(DictCharaWinTest, LineColourFollowsTheCursorAndTheMarkWins) {
  // The check below compares only the red of the first quad, so this colour table has to give the
  // indices 0, 4 and 11 different reds.
  ui_->textColours = &SteppedTextColours;
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextArena());
  struct Case {
    bool cursor, disabled, marked;
    int32_t colour;
  } cases[] = {
      {true, false, false, 0}, {false, false, false, 4}, {true, true, false, 0},
      {false, true, false, 4}, {true, false, true, 11}, {false, false, true, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    CUiLineDictChara line;
    line.item = static_cast<DICT_CHARA_ID>(0);
    // The mark is set before Update, which takes it into the line; cursor and disabled are set on
    // the line afterwards, in time for Draw.
    SetDictCharaMark(0, c.marked ? 1 : 0);
    line.Update();
    line.cursor = c.cursor;
    line.disabled = c.disabled;
    line.Draw();
    CPrimFont expected;
    LayFontText(&expected, 119.0f, 14.0f, 24.0f, c.colour, TEXT_ALIGN_CENTRE, line.name, 100.0f);
    // Without this stop, a line that drew nothing would have the next check read a quad that was
    // never laid out.
    ASSERT_GT(line.font.count, 0);
    EXPECT_EQ(line.font.quads[0].colour.r, expected.quads[0].colour.r);
  }
  ReleaseTextArena();
  DestroyDrawList();
}

// Only an entry of the table is drawn: an id outside 0..814 queues nothing,
// not even an empty name.
TEST_F(DictCharaWinTest, ALineOutsideTheTableQueuesNothing) {
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextArena());
  struct Case {
    int32_t item;
    bool drawn;
  } cases[] = {{0, true}, {814, true}, {815, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Emptied for each case, or quads queued by an earlier line would make the count positive for
    // 815 and -1.
    Reset2DDrawList();
    CUiLineDictChara line;
    line.item = static_cast<DICT_CHARA_ID>(c.item);
    line.Update();
    line.Draw();
    EXPECT_EQ(Get2DDrawListCount() > 0, c.drawn);
  }
  ReleaseTextArena();
  DestroyDrawList();
}

// Both rows start as plain simple tabs, 222 wide, the category row with
// bright arrows and the initial row with dim ones, until a known value
// gives them their title and 252.
TEST_F(DictCharaWinTest, TheTabRowsStartAsSimpleTabs) {
  auto list = std::make_unique<CDictCharaList>();
  EXPECT_FLOAT_EQ(list->tab.upperTab.width, 222.0f);
  EXPECT_FLOAT_EQ(list->tab.lowerTab.width, 222.0f);
  EXPECT_TRUE(list->tab.upperTab.active);
  EXPECT_FALSE(list->tab.lowerTab.active);
  // The filters are written directly, so UpdateView has to carry 3 and 26 into the tabs before
  // tab.Update can widen them.
  list->filteringManager.f0.parameter = 3;
  list->filteringManager.f1.parameter = 26;
  list->UpdateView();
  EXPECT_EQ(static_cast<int32_t>(list->tab.upperTab.value), 3);
  EXPECT_EQ(static_cast<int32_t>(list->tab.lowerTab.value), 26);
  list->tab.Update();
  EXPECT_FLOAT_EQ(list->tab.upperTab.width, 252.0f);
  EXPECT_FLOAT_EQ(list->tab.lowerTab.width, 252.0f);
  // The lines sit 35 below the initial row, which sits 32 below the
  // category row.
  EXPECT_FLOAT_EQ(list->listOffsetY, 67.0f);
  EXPECT_FLOAT_EQ(list->tabOffsetY, 32.0f);
  EXPECT_FLOAT_EQ(list->indexOffsetY, 0.0f);
}

TEST_F(DictCharaWinTest, TabsTakeTheirRowAndWidthAndKeepThemForOtherValues) {
  CUiSimpleDictCategoryTab category;
  // 100 is a width that neither state of a tab uses, so 252 afterwards proves that Update wrote
  // it, and 100 that Update left the tab alone.
  category.width = 100.0f;
  category.value = static_cast<DICT_CHARA_CATEGORY_ID>(6);
  category.Update();
  EXPECT_FLOAT_EQ(category.width, 252.0f);
  category.title = "kept";
  category.width = 100.0f;
  category.value = static_cast<DICT_CHARA_CATEGORY_ID>(7);
  category.Update();
  EXPECT_STREQ(category.title, "kept");
  EXPECT_FLOAT_EQ(category.width, 100.0f);

  CUiSimpleInitialNameTab initial;
  for (int32_t value : {-1, 0, 26}) {
    initial.width = 100.0f;
    initial.value = static_cast<INITIAL_ID>(value);
    initial.Update();
    EXPECT_FLOAT_EQ(initial.width, 252.0f) << value;
  }
  initial.title = "kept";
  initial.width = 100.0f;
  for (int32_t value : {-2, 27}) {
    initial.value = static_cast<INITIAL_ID>(value);
    initial.Update();
    EXPECT_STREQ(initial.title, "kept") << value;
    EXPECT_FLOAT_EQ(initial.width, 100.0f) << value;
  }
}

TEST_F(DictCharaWinTest, TheRelatedButtonWaitsForTheRelatedWindowAndReturns) {
  CDictCharaWin& window = Window();
  ProbeRelated related;
  world_.frame->menuWin.SetRelatedWindow(&related);
  window.OpenClose(true, true);
  EXPECT_FALSE(world_.Press(&window, 0));
  EXPECT_EQ(world_.Owner(), kDictMessagePlain) << "character 0 has no links";
  EXPECT_FALSE(world_.Press(&window, kDictRelatedButton));
  EXPECT_EQ(related.opens, 0);

  // In the unfiltered list place 1 is character 1, the one written with a link, so the message
  // owner changes on the next press and the button can open the related window.
  window.list.Data()->cursor = 1;
  EXPECT_FALSE(world_.Press(&window, 0));
  EXPECT_EQ(world_.Owner(), kDictMessageRelated);
  EXPECT_TRUE(world_.Press(&window, kDictRelatedButton));
  EXPECT_EQ(related.opens, 1);
  // While the related window is in front, this window is busy, its detail hidden and its list
  // frozen; GoBack has to undo all three.
  EXPECT_EQ(window.busy, 1);
  EXPECT_EQ(window.detail.hidden, 1);
  EXPECT_NE(window.list.frozen, 0);
  related.GoBack();
  EXPECT_EQ(window.busy, 0);
  EXPECT_EQ(window.detail.hidden, 0);
  EXPECT_EQ(window.list.frozen, 0);
  // The probe is a local of this test and dies before the fixture's world, so the menu must let go
  // of it here.
  world_.frame->menuWin.SetRelatedWindow(nullptr);
}

}  // namespace
