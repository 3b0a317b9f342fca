// The story reader: the category list's layout and scrolling, the page
// moves with their message owners, the portrait table, and the related
// entries' round trip.

#include "game/modes/dictionary/screens/dict_story_win.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "tests/game/modes/dictionary/screens/dict_picture_holder.h"
#include "tests/game/modes/dictionary/screens/dict_window_world.h"

namespace {

using datawriters::DictionaryDataWriter;

// Takes a written story of 145 pages through the reader's two parts, the window with its category
// list and the page view. The window's keys choose a category and turn pages inside it, while the
// page view's own keys run on across categories; both work on the page view's category and page
// and set the message owner. The reader has to be opened before keys are pressed. The portrait,
// icon and page number functions need no window and are checked by themselves.
constexpr uint32_t kUp = 0x10, kDown = 0x40, kPrevPage = 0x40000, kNextPage = 0x80000, kRelated = 0x100000;

// Category 0 has one page (no links), category 1 three (the second with
// links), categories 2..13 share the rest; category 13 has 11 pages.
DictionaryDataWriter StoryWriter() {
  DictionaryDataWriter writer;
  for (uint32_t i = 0; i < 145; ++i) {
    // The integer division spreads pages 4 to 144 over twelve categories: page 4 gives 2 + 0, page
    // 144 gives 2 + 1680 / 141 = 2 + 11 = 13. Category 13 begins at page 134 and so has 11 pages,
    // and category 2 has the twelve pages 4 to 15.
    const uint32_t category = i == 0 ? 0 : i <= 3 ? 1 : 2 + (i - 4) * 12 / 141;
    writer.Entry(DICT_SECTION_STORY, i).fields32[kDictStoryCategoryField] = category;
  }
  writer.Entry(DICT_SECTION_STORY, 2).links = {{2, 5}};
  return writer;
}

class DictStoryTest : public ::testing::Test {
 protected:
  DictStoryTest() : world_(StoryWriter()), window_(world_.frame->menuWin.storyWin) {}
  void Open() { window_.OpenClose(true, true); }

  DictWindowWorld world_;
  // Refers into world_.frame, so world_ has to stay declared before it.
  CDictStoryWin& window_;
};

TEST_F(DictStoryTest, GroupsAndLinesAreLaidOutDownTheList) {
  Open();
  struct Case {
    int32_t category;
    float y;
  };
  // Lines in a group are 39 apart, and a step into the next group is 75 because of its heading:
  // category 2 is at 242, category 3 at 317. Groups begin at 0, 3, 6 and 10, so category 13 is at
  // 662 + 3 * 39 = 779.
  const Case cases[] = {{0, 164}, {2, 242}, {3, 317}, {6, 470}, {9, 587}, {10, 662}, {13, 779}};
  for (const Case& c : cases) EXPECT_EQ(window_.lines[c.category].y, c.y) << c.category;
  EXPECT_EQ(window_.groups[3].y, 634.0f);
  EXPECT_EQ(window_.groups[2].lines[3], &window_.lines[9]);
  EXPECT_EQ(window_.lines[0].selected, 1);
  EXPECT_EQ(window_.pageView.state, kWindowOpen) << "the page view follows the window";
  EXPECT_EQ(window_.pageView.pageCount, 1);
  EXPECT_EQ(world_.Owner(), kDictStoryFirstPageMessage + 1) << "first page, no links";
  EXPECT_EQ(world_.Focus(), &window_);
}

TEST_F(DictStoryTest, CategoryKeysStopAtTheEndsAndScrollALineIntoView) {
  Open();
  EXPECT_FALSE(world_.Press(&window_, kUp, kUp));
  EXPECT_EQ(window_.selected, 0);

  // 0 -> 8 stays in view; 8 -> 9 crosses the bottom and scrolls one line.
  for (int32_t i = 0; i < 8; ++i) world_.Press(&window_, kDown, kDown);
  ASSERT_EQ(window_.selected, 8);
  EXPECT_EQ(window_.scrollPending, 0);
  EXPECT_EQ(window_.pageView.category, 8);
  EXPECT_EQ(window_.pageView.page, 0);
  EXPECT_EQ(world_.Owner(), kDictStoryFirstPageMessage);
  // The press only leaves the scroll pending; AfterUpdate carries it out and gives the focus back,
  // so it has to run before the next key.
  world_.Press(&window_, kDown, kDown);
  EXPECT_EQ(window_.scrollPending, 1);
  EXPECT_NE(world_.Focus(), &window_) << "no input until the scroll step ran";
  window_.AfterUpdate();
  EXPECT_EQ(window_.lines[9].y, 548.0f);
  EXPECT_EQ(window_.scrollOffset, 1.0f);
  EXPECT_EQ(world_.Focus(), &window_);
  EXPECT_EQ(window_.lines[8].selected, 0);
  EXPECT_EQ(window_.lines[9].selected, 1);

  // Into the next group the step is a line and a heading.
  world_.Press(&window_, kDown, kDown);
  EXPECT_EQ(window_.groupChanged, 1);
  window_.AfterUpdate();
  EXPECT_EQ(window_.lines[10].y, 662.0f - 39.0f - 75.0f);
  while (window_.selected < 13) {
    world_.Press(&window_, kDown, kDown);
    window_.AfterUpdate();
  }
  const float last = window_.lines[13].y;
  EXPECT_FALSE(world_.Press(&window_, kDown, kDown));
  EXPECT_EQ(window_.selected, 13);
  EXPECT_EQ(window_.lines[13].y, last);
}

TEST_F(DictStoryTest, PageMovesInsideACategorySetTheMessageOwner) {
  Open();
  CDictStoryPageView& view = window_.pageView;
  struct Step {
    uint32_t pressed;
    int32_t page;
    int32_t owner;
  };
  // Category 0, one page without links: both ends refuse.
  world_.Press(&window_, kNextPage);
  EXPECT_EQ(view.page, 0);
  // A refused turn still sets the owner, to that of the end it ran into, so a single page changes
  // from first to last and back without moving.
  EXPECT_EQ(world_.Owner(), kDictStoryLastPageMessage + 1);
  world_.Press(&window_, kPrevPage);
  EXPECT_EQ(world_.Owner(), kDictStoryFirstPageMessage + 1);

  world_.Press(&window_, kDown, kDown);  // category 1: three pages, the second with links
  // The owner is raised by 1 for a page without links, so page 1 gets the bare middle-page owner.
  // Decide turns forward like the next-page key, and the repeated rows push against an end, where
  // the press still returns true.
  const Step steps[] = {
      {world_.Decide(), 1, kDictStoryMiddlePageMessage},
      {kNextPage, 2, kDictStoryLastPageMessage + 1},
      {kNextPage, 2, kDictStoryLastPageMessage + 1},
      {kPrevPage, 1, kDictStoryMiddlePageMessage},
      {kPrevPage, 0, kDictStoryFirstPageMessage + 1},
      {kPrevPage, 0, kDictStoryFirstPageMessage + 1},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(world_.Press(&window_, s.pressed));
    EXPECT_EQ(view.page, s.page);
    EXPECT_EQ(world_.Owner(), s.owner) << "page " << s.page;
  }
  EXPECT_EQ(view.category, 1) << "the window's keys stay in the category";
}

TEST_F(DictStoryTest, ThePageViewTurnsAcrossCategoriesAndStopsAtBothEnds) {
  Open();
  CDictStoryPageView& view = window_.pageView;
  EXPECT_TRUE(world_.Press(&view, kPrevPage));
  EXPECT_EQ(view.category, 0) << "page 0 of category 0";
  EXPECT_TRUE(world_.Press(&view, kNextPage));
  EXPECT_EQ(view.category, 1);
  EXPECT_EQ(view.page, 0);
  // In the page view, first and last mean the ends of the whole book, so page 0 of category 1
  // counts as a middle page, although the window's keys treat it as a first one.
  EXPECT_EQ(world_.Owner(), kDictStoryMiddlePageMessage + 1);
  EXPECT_TRUE(world_.Press(&view, kPrevPage));
  EXPECT_EQ(view.category, 0);
  EXPECT_EQ(world_.Owner(), kDictStoryFirstPageMessage + 1);
  EXPECT_TRUE(world_.Press(&view, kNextPage));
  EXPECT_TRUE(world_.Press(&view, kPrevPage));
  EXPECT_TRUE(world_.Press(&view, kNextPage));
  EXPECT_TRUE(world_.Press(&view, kNextPage));
  EXPECT_EQ(view.page, 1);
  EXPECT_EQ(world_.Owner(), kDictStoryMiddlePageMessage) << "the second page of category 1 has links";
  // The last page of category 13 ends the book; back from the first page
  // of a category lands on the last page of the one before.
  view.SelectCategory(13);
  view.page = view.pageCount - 1;
  EXPECT_EQ(view.pageCount, 11);
  EXPECT_TRUE(world_.Press(&view, kNextPage));
  EXPECT_EQ(view.category, 13);
  EXPECT_EQ(view.page, 10);
  view.SelectCategory(3);
  EXPECT_TRUE(world_.Press(&view, kPrevPage));
  EXPECT_EQ(view.category, 2);
  EXPECT_EQ(view.page, view.pageCount - 1);
}

TEST_F(DictStoryTest, TheRelatedButtonClosesTheReaderOnlyWhenTheRelatedEntriesOpen) {
  Open();
  ProbeRelated related;
  world_.frame->menuWin.SetRelatedWindow(&related);
  // A page without links: the reader stays in front.
  EXPECT_FALSE(world_.Press(&window_, kRelated));
  EXPECT_EQ(window_.state, kWindowOpen);
  EXPECT_EQ(window_.pageView.state, kWindowOpen);

  world_.Press(&window_, kDown, kDown);
  world_.Press(&window_, world_.Decide());  // category 1, page 1: links
  EXPECT_TRUE(world_.Press(&window_, kRelated));
  EXPECT_EQ(related.opens, 1);
  EXPECT_TRUE(related.lastImmediate);
  EXPECT_EQ(related.callback, &OnDictStoryRelativeClosed);
  EXPECT_EQ(window_.pageView.busy, 1);
  // The page view is closed at once while the window is still closing; on the way back the page
  // view is open at once and the window still opening.
  EXPECT_EQ(window_.pageView.state, kWindowClosed);
  EXPECT_EQ(window_.state, kWindowClosing);

  related.GoBack();
  EXPECT_EQ(window_.pageView.busy, 0);
  EXPECT_EQ(window_.pageView.state, kWindowOpen);
  EXPECT_EQ(window_.state, kWindowOpening);
  world_.frame->menuWin.SetRelatedWindow(nullptr);
}

TEST_F(DictStoryTest, ThePageViewsBackSelectsItsCategoryInView) {
  Open();
  // Only the page view moves to category 12, whose line is at 740 unscrolled. GoBack has to carry
  // the choice over to the window and scroll the line into view itself, as no AfterUpdate runs
  // here.
  window_.pageView.SelectCategory(12);
  window_.pageView.GoBack();
  EXPECT_EQ(window_.selected, 12);
  EXPECT_EQ(window_.lines[12].selected, 1);
  EXPECT_EQ(window_.lines[0].selected, 0);
  EXPECT_GE(window_.lines[12].y, kDictStoryViewTop);
  EXPECT_LE(window_.lines[12].y, kDictStoryViewBottom);
  EXPECT_EQ(window_.pageView.state, kWindowClosing);
}

TEST_F(DictStoryTest, CancelReturnsToTheMenu) {
  Open();
  // Open shows the window without the menu's part in it, so the menu's current window is set by
  // hand for cancel to clear.
  world_.frame->menuWin.current = &window_;
  EXPECT_TRUE(world_.Press(&window_, world_.Cancel()));
  EXPECT_EQ(world_.frame->menuWin.current, nullptr);
  EXPECT_EQ(window_.state, kWindowClosing);
  EXPECT_EQ(window_.pageView.state, kWindowClosing);
}

TEST(DictStoryPortraitTest, TableMapsCharactersToIcons) {
  struct Case {
    int32_t chara, icon;
  };
  // 89 is the icon for characters without one of their own, and also the answer for -1 and 255.
  const Case cases[] = {{0, 89}, {1, 89}, {2, 34}, {7, 89}, {9, 39}, {66, 89}, {67, 66},
                        {68, 89}, {82, 89}, {83, 89}, {-1, 89}, {255, 89}};
  for (const Case& c : cases) EXPECT_EQ(DictStoryPortraitIcon(c.chara), c.icon) << c.chara;
}

TEST(DictStoryIconTest, IconFieldsOutsideTheSheetShowNoIcon) {
  struct Case {
    int32_t field, record;
  };
  // The record is the field plus 67 for fields 0 to 956: 5 gives 72 and 956 gives 1023, while 957
  // would reach 1024 and gives -1. Adding 67 to INT32_MAX would overflow, so the range has to be
  // tested on the field itself.
  const Case cases[] = {{0, 67}, {5, 72}, {956, 1023}, {957, -1}, {-1, -1}, {INT32_MAX, -1}, {INT32_MIN, -1}};
  for (const Case& c : cases) EXPECT_EQ(DictStoryIconRecord(c.field), c.record) << c.field;
}

// Builds its own world instead of using the fixture, because the field must be in the writer
// before the world is made from it. Page 0 is the one changed because opening the reader shows it.
TEST(DictStoryIconTest, APageWithTheLargestIconFieldIsDrawnWithoutIcon) {
  DictionaryDataWriter writer = StoryWriter();
  writer.Entry(DICT_SECTION_STORY, 0).fields32[kDictStoryIconField] = 0x7fffffffu;
  DictWindowWorld world(writer);
  CDictStoryWin& window = world.frame->menuWin.storyWin;
  window.OpenClose(true, true);
  window.pageView.Update();
  window.pageView.Draw();
  EXPECT_FALSE(window.pageView.titleCells[0].IsHidden());
  EXPECT_TRUE(window.pageView.icon.IsHidden());
}

TEST(DictStoryPageNumberTest, TheRowTakesOnlyThePageAndTheCount) {
  struct Case {
    const char* format;
    const char* text;
  };
  // The first two strings asked for take the page and the count. A further %s comes out empty and
  // numbers come out as 0, hence the two spaces after 3/11, and %n adds nothing to the text.
  const Case cases[] = {
      {"%s/%s", "3/11"},
      {"%s", "3"},
      {"%s/%s %s %d %x", "3/11  0 0"},
      {"%*s%s%s%n", "311"},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    char out[16];
    FormatDictStoryPageNumber(out, sizeof out, c.format, 3, 11);
    EXPECT_STREQ(out, c.text) << (c.format != nullptr ? c.format : "(null)");
  }
  // Three bytes hold two characters and the terminator, so 12/15 is cut to 12.
  char small[3];
  FormatDictStoryPageNumber(small, sizeof small, "%s/%s", 12, 15);
  EXPECT_STREQ(small, "12");
}

}  // namespace

namespace {

TEST_F(DictStoryTest, ABusyPageShowsOnlyItsFrames) {
  Open();
  CDictStoryPageView& view = window_.pageView;
  for (int32_t frame = 0; frame < 2; ++frame) {
    window_.Update();
    window_.Draw();
    view.Update();
    view.Draw();
  }
  EXPECT_FALSE(view.titleCells[0].IsHidden());
  EXPECT_FALSE(window_.lines[0].titleCells[0].IsHidden());
  view.busy = 1;
  // No Update runs after busy is set, so Draw itself has to hide the cells shown by the frames
  // before.
  view.Draw();
  EXPECT_TRUE(view.titleCells[0].IsHidden());
  EXPECT_TRUE(view.textCells[0].IsHidden());
}

// The page's map stands at its place while the page is shown and its
// counter runs; a busy page hides it. No map table: the base alone.
TEST_F(DictStoryTest, ThePageDrawsItsMapAtItsPlace) {
  // The pictures are made before the page opens, so both textures are there when the map is first
  // drawn. A failed ASSERT inside Make ends only Make, not this test.
  PictureHolder pictures;
  pictures.Make();
  Open();
  CDictStoryPageView& view = window_.pageView;
  for (int32_t frame = 0; frame < 2; ++frame) {
    view.Update();
    view.Draw();
  }
  ASSERT_NE(view.CurrentPage(), nullptr);
  EXPECT_FALSE(view.map.base.IsHidden());
  EXPECT_FLOAT_EQ(view.map.base.x0, kDictStoryMapX);
  EXPECT_FLOAT_EQ(view.map.base.y0, kDictStoryMapY);
  EXPECT_TRUE(view.map.regions[0].IsHidden());
  EXPECT_TRUE(view.map.marker.IsHidden());
  EXPECT_GT(view.mapCounter, 0);
  view.busy = 1;
  view.Draw();
  EXPECT_TRUE(view.map.base.IsHidden());
}

}  // namespace
