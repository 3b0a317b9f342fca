// The related-entries window: the list of an entry's links by kind and the
// tab values it leaves available, the panel of the link under the cursor,
// the opening that needs links and the closing that gives the message
// owner and the focus back, and the round trip from an entry window.

#include "game/modes/dictionary/screens/dict_relative_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/dictionary/screens/dict_menu_win.h"
#include "tests/game/modes/dictionary/screens/dict_window_world.h"
#include "tests/game/ui/queued_range.h"
#include "tools/data_writers/dictionary_data_writer.h"

namespace {

using datawriters::DictionaryDataWriter;

// Runs the related-entries window on written link blocks, both directly and through the menu of a
// window world. FillDictRelativeWin loads a block, OpenClose shows it, and the chosen kind then
// decides which links are listed and which panel the detail shows. Filling has to come before
// opening, since a block without links keeps the window closed. The fixture puts its window into
// the menu while the menu is idle and takes it out in the same state.
constexpr uint32_t kRelativeNextKindKey = 0x80000;

// Word 0: a character, a word, another character, a link of an unknown
// kind. Word 1: only characters. Word 2: no links.
DictionaryDataWriter RelativeWinWriter() {
  DictionaryDataWriter writer;
  writer.Entry(DICT_SECTION_WORD, 0).links = {{1, 5}, {3, 2}, {1, 9}, {4, 0}};
  writer.Entry(DICT_SECTION_WORD, 1).links = {{1, 3}, {1, 4}};
  writer.Entry(DICT_SECTION_CHARA, 5).name = "\xA4\x40";
  writer.Entry(DICT_SECTION_CHARA, 9).name = "\xA4\x41";
  writer.Entry(DICT_SECTION_WORD, 2).name = "\xA4\x42";
  return writer;
}

const uint8_t* RelativeWordBlock(int32_t word) { return GetDictEntry(DICT_SECTION_WORD, word)->linkBlock; }

// The listed links as (kind, value).
std::vector<std::pair<int32_t, int32_t>> RelativeListed(const CDictRelativeList& list) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (uint32_t i = 0; i < list.visibleCount; ++i) {
    const auto* link = static_cast<const DictLink*>(list.items[i].visible);
    out.emplace_back(link->kind, link->value);
  }
  return out;
}

// A screen whose menu links a real related-entries window.
class DictRelativeWinTest : public ::testing::Test {
 protected:
  DictRelativeWinTest() : world_(RelativeWinWriter()), related_(std::make_unique<CDictRelativeWin>()) {
    CDictMenuWin& menu = world_.frame->menuWin;
    menu.CloseToIdle();
    menu.SetRelatedWindow(related_.get());
    EXPECT_EQ(menu.RestartFromIdle(), 0);
  }
  // Being declared after world_, related_ is destroyed before it, so the menu has to drop its
  // pointer here, in the destructor's body.
  ~DictRelativeWinTest() override {
    world_.frame->menuWin.CloseToIdle();
    world_.frame->menuWin.SetRelatedWindow(nullptr);
  }

  DictWindowWorld world_;
  std::unique_ptr<CDictRelativeWin> related_;
};

TEST_F(DictRelativeWinTest, TheListHoldsTheLinksOfTheChosenKindAndOnlyKindsItHolds) {
  CDictRelativeList& list = related_->list;
  FillDictRelativeWin(related_.get(), RelativeWordBlock(0));
  EXPECT_EQ(related_->linkCount, 4);
  // Bit n stands for tab value n: bit 0 for all, bit 1 for characters, bit 3 for words. Bit 2 is
  // clear for want of wars, and the link of kind 4 is counted and listed but sets no bit.
  EXPECT_EQ(list.tabMask, 0b1011u) << "all, characters and words; no wars";
  using Links = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(RelativeListed(list), (Links{{1, 5}, {3, 2}, {1, 9}, {4, 0}})) << "an unknown kind is listed too";
  struct Case {
    int32_t value;
    Links links;
  };
  // Value 2 is chosen directly here, although the keys would skip it, and gives an empty list.
  // Value 0 comes last so that the list is back at all before the second block is filled in.
  const Case cases[] = {{1, {{1, 5}, {1, 9}}}, {3, {{3, 2}}}, {2, {}}, {0, {{1, 5}, {3, 2}, {1, 9}, {4, 0}}}};
  for (const Case& c : cases) {
    list.OnSecondTabChanged(c.value);
    EXPECT_EQ(RelativeListed(list), c.links) << c.value;
    EXPECT_EQ(list.tab.enabledTabs, 0b1011u) << c.value;
  }

  // Only characters: the war and word values cannot be chosen, and the
  // character value lists what all lists.
  FillDictRelativeWin(related_.get(), RelativeWordBlock(1));
  EXPECT_EQ(list.tabMask, 0b11u);
  const Links all = RelativeListed(list);
  list.OnSecondTabChanged(1);
  EXPECT_EQ(RelativeListed(list), all);
}

TEST_F(DictRelativeWinTest, TheKindKeysSkipKindsTheBlockLacks) {
  FillDictRelativeWin(related_.get(), RelativeWordBlock(0));
  related_->OpenClose(true, true);
  // Twelve updates let the tab's slide end, so that the next kind key is taken.
  const auto settle = [&] {
    for (int32_t frame = 0; frame < 12; ++frame) related_->Update();
  };
  settle();
  ASSERT_TRUE(world_.Press(related_.get(), kRelativeNextKindKey, kRelativeNextKindKey))
      << "the tab slid into place";
  EXPECT_EQ(related_->list.tab.current, 1);
  settle();
  ASSERT_TRUE(world_.Press(related_.get(), kRelativeNextKindKey, kRelativeNextKindKey));
  // After value 1 the next set bit of 0b1011 is bit 3, so one press goes from 1 to 3.
  EXPECT_EQ(related_->list.tab.current, 3) << "no wars: past them";
  using Links = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(RelativeListed(related_->list), (Links{{3, 2}}));
  EXPECT_EQ(related_->detail.kind, 3) << "the detail follows the list";
  EXPECT_EQ(related_->detail.wordHidden, 0);
  related_->OpenClose(false, true);
}

TEST_F(DictRelativeWinTest, TheDetailShowsOnlyThePanelOfTheLinksKind) {
  CDictRelativeDetail& detail = related_->detail;
  struct Case {
    DictLink link;
    uint8_t chara, war, word;
  };
  // A flag of 0 means shown, so each known kind has one 0 in its row and kind 4 has none. The link
  // {1, 900} points past the last character and still gets the character panel, because the kind
  // alone decides.
  const Case cases[] = {
      {{1, 5}, 0, 1, 1}, {{2, 0}, 1, 0, 1}, {{3, 2}, 1, 1, 0}, {{4, 0}, 1, 1, 1}, {{1, 900}, 0, 1, 1},
  };
  for (const Case& c : cases) {
    ShowDictRelativeDetail(&c.link, &detail);
    EXPECT_EQ(detail.charaHidden, c.chara) << c.link.kind;
    EXPECT_EQ(detail.warHidden, c.war) << c.link.kind;
    EXPECT_EQ(detail.wordHidden, c.word) << c.link.kind;
  }
  // The loop ended on value 900, so the first link is shown again to make character 5 the current
  // pair before it is compared.
  ShowDictRelativeDetail(&cases[0].link, &detail);
  EXPECT_EQ(GetCurrentDictPair(DICT_SECTION_CHARA).entry, GetDictEntry(DICT_SECTION_CHARA, 5));
  ShowDictRelativeDetail(nullptr, &detail);
  EXPECT_EQ(detail.charaHidden + detail.warHidden + detail.wordHidden, 3) << "no link, no panel";
}

TEST_F(DictRelativeWinTest, LinesOfAnUnknownKindDrawNoName) {
  FillDictRelativeWin(related_.get(), RelativeWordBlock(0));
  related_->OpenClose(true, true);
  for (int32_t frame = 0; frame < 3; ++frame) {
    related_->Update();
    related_->Draw();
  }
  // A record proves that the fourth line holds a link, so its hidden name comes from kind 4 and
  // not from an empty line.
  ASSERT_NE(related_->list.lines[3].record, nullptr);
  EXPECT_FALSE(related_->list.lines[0].nameCells[0].IsHidden()) << "a character's name";
  EXPECT_TRUE(related_->list.lines[3].nameCells[0].IsHidden()) << "kind 4";
  EXPECT_TRUE(IsRangeQueued(&related_->dim, &related_->dim + 1)) << "the dim behind the list";
  related_->OpenClose(false, true);
}

TEST_F(DictRelativeWinTest, OpeningNeedsLinksAndClosingGivesOwnerAndFocusBack) {
  CDictWordWin& word = world_.frame->menuWin.wordWin;
  // A known focus and message owner are set up first: the refused opening must leave the owner
  // alone, and the later closing must bring both back.
  word.SetFocusWindow(true);
  SetCurFrameMessageOwner(kDictMessagePlain, false);

  FillDictRelativeWin(related_.get(), RelativeWordBlock(2));
  related_->OpenClose(true, true);
  EXPECT_EQ(related_->state, kWindowClosed) << "no links: stays closed";
  EXPECT_EQ(world_.Owner(), kDictMessagePlain);

  FillDictRelativeWin(related_.get(), RelativeWordBlock(0));
  related_->OpenClose(true, true);
  EXPECT_EQ(related_->state, kWindowOpen);
  EXPECT_EQ(world_.Focus(), related_.get());
  EXPECT_EQ(related_->detail.kind, 1) << "the first link's panel";
  related_->OpenClose(false, true);
  EXPECT_EQ(related_->state, kWindowClosed);
  EXPECT_EQ(world_.Owner(), kDictMessagePlain);
  EXPECT_EQ(world_.Focus(), &word);
}

TEST_F(DictRelativeWinTest, AWordsRelatedButtonFillsOpensAndCancelReturns) {
  CDictWordWin& word = world_.frame->menuWin.wordWin;
  word.OpenClose(true, true);
  // Word 0 is the one with four links, so the count after the button shows that the window was
  // filled from the word under the cursor.
  ASSERT_EQ(word.list.GetCurrentItem(), 0);
  ASSERT_TRUE(world_.Press(&word, kDictRelatedButton));
  EXPECT_EQ(related_->linkCount, 4);
  EXPECT_EQ(related_->state, kWindowOpen);
  EXPECT_EQ(word.busy, 1);
  EXPECT_EQ(world_.Focus(), related_.get());

  // Cancel goes to the related window, which now has the focus. Closing it calls back into the
  // word window, which stops being busy and takes the focus again.
  ASSERT_TRUE(world_.Press(related_.get(), world_.Cancel()));
  EXPECT_EQ(word.busy, 0) << "the word window's own callback ran";
  EXPECT_EQ(word.panelHidden, 0);
  EXPECT_NE(related_->state, kWindowOpen);
  EXPECT_EQ(world_.Focus(), &word);
}

}  // namespace
