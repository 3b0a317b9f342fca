// The dictionary character filter: open while the running screen's flag
// 0x40 is clear, the person-id rule while it is set, the current character
// pair it leaves behind, and entries it cannot read.

#include "game/modes/gallery/dictionary_list_context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/ui/ui_services.h"
#include "tests/support/scoped_services.h"

namespace {

using ScopedUiForDictionary = ScopedServices<&GetUiServices, &InstallUiServices>;

// Global because the lambda installed in SetUp captures nothing and so cannot reach a fixture
// member. SetUp clears it, so no test inherits another's flags.
uint32_t g_screenFlags = 0;

// One entry per person id given, in order.
class DictionaryFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_->currentScreenFlag = [](uint32_t mask) { return (g_screenFlags & mask) != 0; };
    g_screenFlags = 0;
  }
  // The context points into this fixture's vectors, so it is emptied before they are destroyed.
  void TearDown() override { GetDictionaryListContext() = DictionaryListContext{}; }

  // Points the shared context at fresh entries and clears the current pair. Both vectors get their
  // full size before any address is taken; resizing either one afterwards would leave dangling
  // pointers in the entries or the context.
  void Fill(const std::vector<int32_t>& ids) {
    blocks_.assign(ids.size(), DictLinkBlock{});
    entries_.assign(ids.size(), DictCharaEntry{});
    for (size_t i = 0; i < ids.size(); ++i) {
      blocks_[i].personId = ids[i];
      entries_[i].linkBlock = &blocks_[i];
    }
    DictionaryListContext& context = GetDictionaryListContext();
    context = DictionaryListContext{};
    context.entries = entries_.data();
    context.entryCount = static_cast<int32_t>(entries_.size());
  }

  ScopedUiForDictionary ui_;
  std::vector<DictLinkBlock> blocks_;
  std::vector<DictCharaEntry> entries_;
};

// A person id and whether the filter keeps it while the screen flag is set.
struct PersonCase {
  int32_t personId;
  bool kept;
};
// The cases probe both sides of each limit: 0 to 82 and 100 to 837 are kept, 83 to 99 and anything
// negative or above 837 are not. Single ids inside the upper range are refused too, such as 109,
// 110 and 833, while their neighbours 108, 111, 832 and 834 stay.
const PersonCase kPersonCases[] = {
    {0, true},     {82, true},    {83, false},   {99, false},  {100, true},   {837, true},
    {838, false},  {2000, false}, {-1, false},   {-100, false}, {109, false}, {110, false},
    {364, false},  {369, false},  {477, false},  {561, false}, {688, false},  {833, false},
    {108, true},   {111, true},   {832, true},   {834, true},  {50, true},    {500, true},
};

TEST_F(DictionaryFilterTest, EveryCharacterStaysWhileTheScreenFlagIsClear) {
  std::vector<int32_t> ids;
  for (const PersonCase& c : kPersonCases) ids.push_back(c.personId);
  Fill(ids);
  // With every bit but 0x40 set, a filter that looked at any other flag would start refusing
  // persons here.
  g_screenFlags = 0xFFFFFFBFu;  // every other bit set
  for (int32_t item = 0; item < static_cast<int32_t>(ids.size()); ++item) {
    EXPECT_TRUE(UiFilteringFunc::Dictionary::IsValid(item, 0)) << ids[item];
  }
  EXPECT_TRUE(UiFilteringFunc::Dictionary::IsValid(-1, 0)) << "not even looked up";
  EXPECT_TRUE(UiFilteringFunc::Dictionary::IsValid(5000, 0));
  EXPECT_EQ(GetDictionaryListContext().currentEntry, nullptr) << "no lookup, no current pair";
}

// Being refused does not keep an entry from becoming current: the pair is checked after every
// item, kept or not. The second argument has no effect on the answer.
TEST_F(DictionaryFilterTest, WithTheFlagSetOnlyUsablePersonsStayAndEachBecomesCurrent) {
  std::vector<int32_t> ids;
  for (const PersonCase& c : kPersonCases) ids.push_back(c.personId);
  Fill(ids);
  g_screenFlags = kDictRestrictedScreenFlag;
  for (int32_t item = 0; item < static_cast<int32_t>(ids.size()); ++item) {
    SCOPED_TRACE(ids[item]);
    for (const int32_t parameter : {0, 7, -3}) {
      EXPECT_EQ(UiFilteringFunc::Dictionary::IsValid(item, parameter), kPersonCases[item].kept);
    }
    EXPECT_EQ(GetDictionaryListContext().currentEntry, &entries_[item]);
    EXPECT_EQ(GetDictionaryListContext().currentRecord, &blocks_[item]);
  }
}

// An item the table does not hold is refused without touching the current
// pair; so is an entry without its link block.
TEST_F(DictionaryFilterTest, UnreadableItemsAreRefusedAndLeaveTheCurrentPair) {
  Fill({5, 6, 7});
  entries_[2].linkBlock = nullptr;
  g_screenFlags = kDictRestrictedScreenFlag;
  // Makes entry 1 the current pair, which the loop then expects to find untouched.
  ASSERT_TRUE(UiFilteringFunc::Dictionary::IsValid(1, 0));
  // In turn: below the table, one past its end, the entry without a link block, and the two
  // extremes of the index type.
  for (const int32_t item : {-1, 3, 2, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(item);
    EXPECT_FALSE(UiFilteringFunc::Dictionary::IsValid(item, 0));
    EXPECT_EQ(GetDictionaryListContext().currentEntry, &entries_[1]);
    EXPECT_EQ(GetDictionaryListContext().currentRecord, &blocks_[1]);
  }
  GetDictionaryListContext() = DictionaryListContext{};
  EXPECT_FALSE(UiFilteringFunc::Dictionary::IsValid(0, 0)) << "before the dictionary is loaded";
}

// Without a running screen (the services' default) nothing is restricted.
TEST(DictionaryFilter, NoScreenKeepsEveryCharacter) {
  // The first argument is an item index, not a person id, and this test fills no table. Both items
  // can pass only because nothing is looked up.
  ScopedUiForDictionary defaults;
  *defaults = UiServices{};
  EXPECT_TRUE(UiFilteringFunc::Dictionary::IsValid(83, 0));
  EXPECT_TRUE(UiFilteringFunc::Dictionary::IsValid(-1, 0));
}

}  // namespace

namespace {

// Entries as (person id, category, initial).
struct CharaRow {
  int32_t person;
  int32_t category;
  int32_t initial;
};

class DictionaryTabFilterTest : public DictionaryFilterTest {
 protected:
  // Fill comes first because it replaces every block; categories and initials written before it
  // would be lost.
  void FillRows(const std::vector<CharaRow>& rows) {
    std::vector<int32_t> ids;
    for (const CharaRow& r : rows) ids.push_back(r.person);
    Fill(ids);
    for (size_t i = 0; i < rows.size(); ++i) {
      blocks_[i].category = rows[i].category;
      blocks_[i].initial = rows[i].initial;
    }
  }
  // Gives item indices, not person ids, in table order. The predicates may move the current pair,
  // so a check on the pair depends on which calls came before.
  std::vector<int32_t> Kept(bool (*predicate)(int32_t, int32_t), int32_t parameter) {
    std::vector<int32_t> kept;
    for (int32_t item = 0; item < GetDictionaryListContext().entryCount; ++item) {
      if (predicate(item, parameter)) kept.push_back(item);
    }
    return kept;
  }
};

}  // namespace

// Row 0 keeps everybody, and rows 1 to 5 keep the category one below their number, so row 5 keeps
// category 4, items 1 and 4. Row 6 ignores the category and keeps persons 0 to 99: items 0, 1 and
// 5, but neither person 100 nor person -1. Any other row tested keeps nobody.
TEST_F(DictionaryTabFilterTest, CategoryRowKeepsItsCategoryOrThePersonsBelowOneHundred) {
  FillRows({{5, 0, 0}, {99, 4, 1}, {100, 0, 2}, {-1, 1, 3}, {700, 4, 4}, {40, 2, 5}});
  struct Case {
    int32_t parameter;
    std::vector<int32_t> kept;
  };
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4, 5}}, {1, {0, 2}}, {2, {3}},     {3, {5}}, {4, {}},
      {5, {1, 4}},             {6, {0, 1, 5}}, {7, {}}, {-1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Kept(&UiFilteringFunc::IsMatchDictCategory, c.parameter), c.kept) << c.parameter;
  // The tested entry is the current character afterwards.
  EXPECT_FALSE(UiFilteringFunc::IsMatchDictCategory(4, 1));
  EXPECT_EQ(GetDictionaryListContext().currentRecord, &blocks_[4]);
  EXPECT_FALSE(UiFilteringFunc::IsMatchDictCategory(99, 1)) << "outside the table";
  EXPECT_EQ(GetDictionaryListContext().currentRecord, &blocks_[4]) << "the pair is kept";
}

// Unlike the category row, the value for all is -1 here, and 0 is an ordinary initial that none of
// these entries has. The check for an empty pair must come before the other calls, since those do
// look entries up.
TEST_F(DictionaryTabFilterTest, InitialRowKeepsItsInitialAndAllWithoutALookUp) {
  FillRows({{1, 0, 3}, {2, 0, 26}, {3, 0, 3}});
  EXPECT_EQ(Kept(&UiFilteringFunc::IsMatchNameInitial, -1), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(GetDictionaryListContext().currentRecord, nullptr) << "all looks nothing up";
  EXPECT_EQ(Kept(&UiFilteringFunc::IsMatchNameInitial, 3), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(Kept(&UiFilteringFunc::IsMatchNameInitial, 26), (std::vector<int32_t>{1}));
  EXPECT_EQ(Kept(&UiFilteringFunc::IsMatchNameInitial, 0), (std::vector<int32_t>{}));
}

// ------------------------------------------------------------ entry lookup ---

TEST_F(DictionaryFilterTest, FindDictEntryGivesTheFirstEntryOfThePersonAndLeavesThePairAlone) {
  // Person 700 stands at 1 and 3, and the search must give 1. Person 0 loses its link block below,
  // so it is skipped, not found at 2. The key -1 is matched like any other id and found at 4,
  // although -1 is also the answer for nothing found.
  Fill({40, 700, 0, 700, -1, 82});
  entries_[2].linkBlock = nullptr;  // an entry the reader could not resolve
  const struct {
    int32_t key;
    int32_t index;
  } cases[] = {{40, 0}, {700, 1}, {82, 5}, {-1, 4}, {0, -1}, {83, -1}, {849, -1}};
  for (const auto& c : cases) EXPECT_EQ(FindDictEntry(c.key), c.index) << c.key;
  EXPECT_EQ(GetDictionaryListContext().currentEntry, nullptr);
  EXPECT_EQ(GetDictionaryListContext().currentRecord, nullptr);
}

TEST_F(DictionaryFilterTest, FindDictEntryFindsNothingUnloadedNorPastTheEntryTable) {
  EXPECT_EQ(FindDictEntry(0), -1) << "nothing loaded";
  // Five entries more than the table's fixed size, and Fill sets entryCount to the larger number,
  // so the search has to stop at the fixed size by itself.
  std::vector<int32_t> ids(kDictCharaEntryCount + 5, 5);
  ids[kDictCharaEntryCount - 1] = 814;
  ids[kDictCharaEntryCount + 2] = 900;  // beyond the 815 entries: never read
  Fill(ids);
  // The last index still searched. Person 900, three places further on, is not found.
  EXPECT_EQ(FindDictEntry(814), kDictCharaEntryCount - 1);
  EXPECT_EQ(FindDictEntry(900), -1);
  EXPECT_EQ(FindDictEntry(5), 0);
}
