// The word and war windows of the dictionary: their panels built from the
// dictionary data (names, years, pictures, maps), the help text the
// related links choose, the lines, the related button's wait and return,
// and the menu that opens them.

#include "game/modes/dictionary/screens/dict_word_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "game/modes/dictionary/dict_map.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/dictionary/screens/dict_menu_win.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/prim_font.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/modes/dictionary/screens/dict_picture_holder.h"
#include "tests/game/modes/dictionary/screens/dict_window_world.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stepped_text_colours.h"
#include "tools/data_writers/dictionary_data_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::DictionaryDataWriter;

// ----------------------------------------------------------- the year line ---

TEST(DictYearLineTest, RowsAreFormatsOnlyForAtMostTwoNumbers) {
  struct Case {
    const char* format;
    bool accepted;
    const char* text;
  };
  // The formatter has just two numbers to give, so a third %d, or the extra width argument that
  // %*d reads, is refused, as are conversions other than %d. %% uses up no number, a format may
  // use only the first year, and a lone % at the end is dropped.
  const Case cases[] = {
      {"%d-%d", true, "184-220"},
      {"%d~", true, "184~"},
      {"100%% %d", true, "100% 184"},
      {"%s", false, ""},
      {"%d %s", false, ""},
      {"%*d", false, ""},
      {"%d%d%d", false, ""},
      {"%n", false, ""},
      {"tail %", true, "tail "},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that a refused format is seen to clear the buffer and not merely leave
    // it alone.
    char out[32] = "junk";
    EXPECT_EQ(FormatDictYearRow(out, sizeof(out), c.format, 184, 220), c.accepted) << c.format;
    EXPECT_STREQ(out, c.text) << c.format;
  }
}

TEST(DictYearLineTest, EqualYearsShowOnceAndTheOtherCasesTakeTheirRows) {
  char out[32];
  // Equal years are written as a plain number without any text table row, which is why this works
  // with no tables loaded.
  FormatDictWarYears(out, sizeof(out), 208, 208);
  EXPECT_STREQ(out, "208");
  // Without the text tables every row is the empty text: a format without
  // conversions, shown as it is.
  for (const auto& [first, second] : {std::pair{0, 0}, std::pair{184, 220}, std::pair{0, 220}, std::pair{184, 0}}) {
    // The pair 0, 0 is equal too but does not print "0": a zero year sends it to a table row like
    // the other cases. The junk shows that the buffer is really written.
    std::strcpy(out, "junk");
    FormatDictWarYears(out, sizeof(out), first, second);
    EXPECT_STREQ(out, "") << first << " " << second;
  }
}

TEST(DictWarPanelTest, PictureNumbersFromOneHundredFiftyShowTheFirstPicture) {
  // The picture is 27715 plus the number for 0 to 149, so 149 gives 27715 + 149 = 27864. Anything
  // outside that range, negative numbers included, falls back to 27715.
  EXPECT_EQ(DictWarPictureId(0), 27715);
  EXPECT_EQ(DictWarPictureId(149), 27864);
  EXPECT_EQ(DictWarPictureId(150), 27715);
  EXPECT_EQ(DictWarPictureId(-3), 27715);
}

// ---------------------------------------------------------- with the data ---

class DictWordWinTest : public ArchiveFixture {
 protected:
  // Undoes Load in reverse order: the dictionary data goes first, then the file system it was read
  // through.
  void TearDown() override {
    ReleaseDictionaryData();
    ShutdownFileSystem();
  }

  // Puts a dictionary image and a small map table into an archive and loads the data from there.
  // The order matters: the archive must be written before the file system starts, and the file
  // system must run before the data is loaded. Entries have to be filled in on the writer before
  // this call, since Build takes the image here.
  void Load(const DictionaryDataWriter& writer) {
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kDictionaryDataFile, writer.Build());
    archive.AddStored(kDictMapFile, datawriters::XLTableWriter({1}).AddRow({0}).Build());
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_NE(LoadDictionaryData(), nullptr);
  }
};

TEST_F(DictWordWinTest, HelpTextFollowsWhetherTheEntryHasRelatedLinks) {
  DictionaryDataWriter writer;
  writer.Entry(DICT_SECTION_WORD, 2).links = {{kDictLinkChara, 4}};
  writer.Entry(DICT_SECTION_WAR, 7).links = {{kDictLinkWord, 2}, {kDictLinkWar, 1}};
  Load(writer);
  // The texts follow from the links alone: a character link on a word and word or war links on a
  // war all choose the related text.
  EXPECT_EQ(DictEntryMessage(DICT_SECTION_WORD, 2), kDictMessageRelated);
  EXPECT_EQ(DictEntryMessage(DICT_SECTION_WAR, 7), kDictMessageRelated);
  EXPECT_EQ(DictEntryMessage(DICT_SECTION_WORD, 0), kDictMessagePlain) << "a block starting with kind 5";
  EXPECT_EQ(DictEntryMessage(DICT_SECTION_WORD, -1), kDictMessagePlain) << "no entry under the cursor";
  // The words run from 0 to 54, so 55 is the first id without an entry. Like -1, it gets the plain
  // text.
  EXPECT_EQ(DictEntryMessage(DICT_SECTION_WORD, 55), kDictMessagePlain) << "past the words";
}

TEST_F(DictWordWinTest, PanelsTakeTheEntrysTextsAndMapAndMakeItCurrent) {
  DictionaryDataWriter writer;
  writer.Entry(DICT_SECTION_WORD, 3).name = "\xa4\x40\xa4\x48";
  writer.Entry(DICT_SECTION_WORD, 3).fields32[kDictWordMapField] = 12;
  writer.Entry(DICT_SECTION_WAR, 4).fields32[kDictWarMapField] = 301;
  writer.Entry(DICT_SECTION_WAR, 5).fields32[kDictWarMapField] = 302;
  // The field is stored unsigned and the panel keeps it signed, so this value comes back as -1,
  // the war panel's "no map".
  writer.Entry(DICT_SECTION_WAR, 6).fields32[kDictWarMapField] = 0xFFFFFFFFu;
  Load(writer);

  auto word = std::make_unique<DictEntryPanel>();
  BuildDictWordPanel(3, word.get(), Point2D{kDictPanelX, kDictPanelY}, false);
  EXPECT_EQ(GetCurrentDictPair(DICT_SECTION_WORD).entry, GetDictEntry(DICT_SECTION_WORD, 3));
  EXPECT_EQ(word->mapId, 12);
  EXPECT_EQ(word->mapCounter, 0);
  EXPECT_FALSE(word->title[0].IsHidden());
  EXPECT_FALSE(word->outer.IsHidden());
  // Building sets the map counter to 0 and each step moves it on. The step is needed here, or the
  // check after the rebuild would pass without any reset.
  StepDictWordPanel(word.get());
  EXPECT_GT(word->mapCounter, 0);
  BuildDictWordPanel(3, word.get(), Point2D{kDictPanelX, kDictPanelY}, false);
  EXPECT_EQ(word->mapCounter, 0) << "a rebuilt panel starts its map again";

  struct Case {
    int32_t item;
    int32_t map;
  };
  auto war = std::make_unique<DictWarPanel>();
  for (const Case& c : {Case{4, 301}, Case{5, 302}, Case{6, -1}}) {
    BuildDictWarPanel(war.get(), Point2D{kDictPanelX, kDictPanelY}, c.item, false);
    EXPECT_EQ(war->mapId, c.map) << c.item;
    // The panel keeps the map id even when nothing can be drawn: no picture holder exists in this
    // test, so the base stays hidden for valid ids too.
    EXPECT_TRUE(war->map.base.IsHidden()) << c.item;
    EXPECT_EQ(war->pictureShown, 0) << "no picture slot holds it";
    EXPECT_TRUE(war->picture.IsHidden());
  }
  // Items that are no entry: empty texts, no crash, the current pair kept.
  BuildDictWordPanel(55, word.get(), Point2D{kDictPanelX, kDictPanelY}, true);
  BuildDictWarPanel(war.get(), Point2D{kDictPanelX, kDictPanelY}, -1, true);
  // The two panels mark "no map" differently: the word panel falls back to 0, the war panel to -1.
  // Entry 3 stays current because neither call found an entry to put in its place.
  EXPECT_EQ(word->mapId, 0);
  EXPECT_EQ(war->mapId, -1);
  EXPECT_EQ(GetCurrentDictPair(DICT_SECTION_WORD).entry, GetDictEntry(DICT_SECTION_WORD, 3));
}

// With the picture holder in, a panel's map stands at its place; the map
// table of the fixture has no row for these ids, so the base stands alone.
TEST_F(DictWordWinTest, PanelsDrawTheirMapAtItsPlaceOrHideIt) {
  DictionaryDataWriter writer;
  writer.Entry(DICT_SECTION_WORD, 3).fields32[kDictWordMapField] = 12;
  writer.Entry(DICT_SECTION_WAR, 4).fields32[kDictWarMapField] = 301;
  writer.Entry(DICT_SECTION_WAR, 5).fields32[kDictWarMapField] = 302;
  writer.Entry(DICT_SECTION_WAR, 6).fields32[kDictWarMapField] = 0xFFFFFFFFu;
  Load(writer);
  // This holder is what lets the map base be shown; in the test before, the war maps stayed hidden
  // without it.
  PictureHolder pictures;
  pictures.Make();

  auto word = std::make_unique<DictEntryPanel>();
  BuildDictWordPanel(3, word.get(), Point2D{kDictPanelX, kDictPanelY}, false);
  EXPECT_FALSE(word->map.base.IsHidden());
  EXPECT_FLOAT_EQ(word->map.base.x0, kDictPanelX + 368.0f);
  EXPECT_FLOAT_EQ(word->map.base.y0, kDictPanelY + 74.0f);
  EXPECT_TRUE(word->map.marker.IsHidden());
  // The step draws it again at the same place.
  word->map.base.SetHidden(true);
  StepDictWordPanel(word.get());
  EXPECT_FALSE(word->map.base.IsHidden());
  EXPECT_FLOAT_EQ(word->map.base.x0, kDictPanelX + 368.0f);
  // Entry 0 was given no map, and it is built into the panel that still shows the map of entry 3,
  // so the base has to be hidden actively.
  BuildDictWordPanel(0, word.get(), Point2D{kDictPanelX, kDictPanelY}, false);
  StepDictWordPanel(word.get());
  EXPECT_TRUE(word->map.base.IsHidden()) << "map id 0 is no map";

  struct Case {
    int32_t item;
    bool shown;
  };
  auto war = std::make_unique<DictWarPanel>();
  // One panel is reused in this order on purpose to the check: item 4 shows its map first, so
  // items 5 and 6 must hide it again. Map 301 is drawn while 302 is not, although the panel stores
  // 302 as its map id.
  for (const Case& c : {Case{4, true}, Case{5, false}, Case{6, false}}) {
    BuildDictWarPanel(war.get(), Point2D{kDictPanelX, kDictPanelY}, c.item, false);
    StepDictWarPanel(war.get());
    EXPECT_EQ(war->map.base.IsHidden(), !c.shown) << c.item;
    if (c.shown) {
      EXPECT_FLOAT_EQ(war->map.base.x0, kDictPanelX + 368.0f);
      // War maps sit at the same x offset as word maps but lower, 216 below the panel's top and
      // not 74.
      EXPECT_FLOAT_EQ(war->map.base.y0, kDictPanelY + 216.0f);
    }
  }
}

TEST_F(DictWordWinTest, LinesShowTheirEntrysName) {
  DictionaryDataWriter writer;
  writer.Entry(DICT_SECTION_WORD, 54).name = "last word";
  writer.Entry(DICT_SECTION_WAR, 0).name = "first war";
  Load(writer);
  CUiLineDictWord word;
  // 54 is the last word id, so together with the loop below both sides of the table's end are
  // covered.
  word.item = static_cast<DICT_WORD_ID>(54);
  word.Update();
  EXPECT_STREQ(word.text, "last word");
  EXPECT_FLOAT_EQ(word.width, kDictEntryLineWidth);
  CUiLineDictWar war;
  war.item = static_cast<DICT_WAR_ID>(0);
  war.Update();
  EXPECT_STREQ(war.text, "first war");
  // An id past the table leaves the line as it was.
  for (int32_t id : {-1, 55}) {
    war.item = static_cast<DICT_WAR_ID>(id);
    war.Update();
    EXPECT_STREQ(war.text, "first war") << id;
    word.item = static_cast<DICT_WORD_ID>(id);
    word.Update();
    EXPECT_STREQ(word.text, "last word") << id;
  }
}

// The war line draws its own text: centred on x + 187 like the word line,
// in the cursor's colour (0 on it, 4 elsewhere) whatever its disabled
// state.
TEST_F(DictWordWinTest, TheWarLineColourFollowsTheCursor) {
  DictionaryDataWriter writer;
  writer.Entry(DICT_SECTION_WAR, 3).name = "ABCD";
  Load(writer);
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  // Gives the colour numbers distinct colours, so that comparing one channel of a quad is enough
  // to tell colour 0 from colour 4.
  ui->textColours = &SteppedTextColours;
  // The draw list and the text arena have to exist before a line draws its text; they are released
  // in reverse order at the end.
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextArena());
  struct Case {
    bool cursor, disabled;
    int32_t colour;
  } cases[] = {{true, false, 0}, {false, false, 4}, {true, true, 0}, {false, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    CUiLineDictWar war;
    war.item = static_cast<DICT_WAR_ID>(3);
    war.Update();
    war.x = 100.0f;
    war.y = 50.0f;
    war.cursor = c.cursor;
    war.disabled = c.disabled;
    war.Draw();
    CPrimFont expected;
    // The expected text is laid out from the line's place: x is 100 + 187 = 287 and y is 50 + 14 =
    // 64. The colour comes from the case, so a disabled line must match an enabled one with the
    // same cursor state.
    LayFontText(&expected, 287.0f, 64.0f, 24.0f, c.colour, TEXT_ALIGN_CENTRE, "ABCD");
    // Fatal, because the checks below read the first quad and would otherwise compare quads that
    // were never laid.
    ASSERT_GT(war.font.count, 0);
    ASSERT_EQ(war.font.count, expected.count);
    EXPECT_FLOAT_EQ(war.font.quads[0].x0, expected.quads[0].x0);
    EXPECT_EQ(war.font.quads[0].colour.r, expected.quads[0].colour.r);
  }
  ReleaseTextArena();
  DestroyDrawList();
}

// ------------------------------------------------------- the related button ---

TEST(DictWordWinRelatedTest, TheRelatedCallbackEndsTheWait) {
  // The window is never opened: the three waiting marks are set by hand, so the callback alone is
  // seen to clear them.
  auto window = std::make_unique<CDictWordWin>();
  window->busy = 1;
  window->panelHidden = 1;
  window->list.Freeze();
  ASSERT_NE(window->list.frozen, 0);
  CDictWordWin::OnDictRelativeClosed(window.get());
  EXPECT_EQ(window->busy, 0);
  EXPECT_EQ(window->panelHidden, 0);
  EXPECT_EQ(window->list.frozen, 0) << "the list takes input again";
  // A null user pointer must be accepted and do nothing; the test passes if the call returns.
  CDictWordWin::OnDictRelativeClosed(nullptr);
}

// The related button on the word and war windows of a running menu: an
// entry whose link block starts with kind 5 opens nothing and keeps help
// text 14; one with links opens the related window at once, hides the
// panel and locks the list until the related window goes back.
template <class Window>
void PressRelatedOn(Window& window, DictWindowWorld& world, ProbeRelated& related) {
  window.OpenClose(true, true);
  // A step without keys still updates the help text for the entry under the cursor, so the text
  // can be checked before the button is pressed.
  EXPECT_FALSE(world.Press(&window, 0));
  EXPECT_EQ(world.Owner(), kDictMessagePlain) << "entry 0 has no links";
  EXPECT_FALSE(world.Press(&window, kDictRelatedButton));
  EXPECT_EQ(related.opens, 0);
  EXPECT_EQ(window.busy, 0);

  // Set straight in the list's data without any cursor key. These lists are not filtered, so place
  // 2 is entry 2, the one the caller must have given links.
  window.list.Data()->cursor = 2;
  EXPECT_FALSE(world.Press(&window, 0));
  EXPECT_EQ(world.Owner(), kDictMessageRelated);
  EXPECT_TRUE(world.Press(&window, kDictRelatedButton));
  EXPECT_EQ(related.opens, 1);
  EXPECT_TRUE(related.lastImmediate);
  // Each window class has its own static callback, so any type used with this template must
  // provide OnDictRelativeClosed.
  EXPECT_EQ(related.callback, &Window::OnDictRelativeClosed);
  EXPECT_EQ(window.busy, 1);
  EXPECT_EQ(window.panelHidden, 1);
  EXPECT_NE(window.list.frozen, 0);
  // Runs the callback, which must undo all three marks; if one stayed set, the window would keep
  // its panel hidden or its list locked.
  related.GoBack();
  EXPECT_EQ(window.busy, 0);
  EXPECT_EQ(window.panelHidden, 0);
  EXPECT_EQ(window.list.frozen, 0);
}

TEST(DictWordWinRelatedTest, TheRelatedButtonOpensOnlyForEntriesWithLinks) {
  DictionaryDataWriter writer;
  // Both sections get their links on entry 2, because the shared helper puts the cursor there for
  // either window.
  writer.Entry(DICT_SECTION_WORD, 2).links = {{kDictLinkChara, 4}};
  writer.Entry(DICT_SECTION_WAR, 2).links = {{kDictLinkWord, 1}};
  DictWindowWorld world(writer);
  ProbeRelated related;
  world.frame->menuWin.SetRelatedWindow(&related);
  {
    SCOPED_TRACE("words");
    PressRelatedOn(world.frame->menuWin.wordWin, world, related);
  }
  // The same probe serves both windows, and the helper expects the count to go from 0 to 1 each
  // time.
  related.opens = 0;
  {
    SCOPED_TRACE("wars");
    PressRelatedOn(world.frame->menuWin.warWin, world, related);
  }
  // The probe is destroyed before the world, so the menu has to drop its pointer here.
  world.frame->menuWin.SetRelatedWindow(nullptr);
}

TEST(DictWordWinRelatedTest, TheListLeavesCancelDecideAndCategoriesToTheWindow) {
  auto window = std::make_unique<CDictWarWin>();
  CDominyWindowBase& list = window->list;
  // A false answer means the list did not take the key, which leaves it to the window around the
  // list.
  EXPECT_FALSE(list.OnCancel()) << "else the list would swallow the cancel the window goes back with";
  EXPECT_FALSE(list.OnDecide());
  EXPECT_FALSE(list.OnPrevCategory(true));
  EXPECT_FALSE(list.OnNextCategory(true));
}

TEST(DictWordWinRelatedTest, TheMenuOpensTheWarAndWordWindows) {
  // The lookup only pairs an item with a window the menu holds as a member, so it works on a menu
  // that was never set up.
  auto menu = std::make_unique<CDictMenuWin>();
  EXPECT_EQ(menu->EntryWindow(kDictItemWars), &menu->warWin);
  EXPECT_EQ(menu->EntryWindow(kDictItemWords), &menu->wordWin);
  EXPECT_EQ(menu->EntryWindow(kDictItemStories), &menu->storyWin);
  EXPECT_EQ(menu->EntryWindow(kDictItemTables), &menu->tableWin);
  EXPECT_EQ(menu->EntryWindow(kDictItemCharacters), &menu->charaWin);
}

}  // namespace
