/*
 * Checks the dictionary's data file from raw bytes to the shared state that is read from it.
 * Images made by a writer are first parsed directly: sections become pointers into the image, and
 * a refused file must leave no section resolved. Later tests go through an archive and the program
 * heap, where loading creates one global object and the map, selections move its cursors, and the
 * field getters read the entry selected last in a section. The bytes must stay alive as long as
 * entries are in use. A last test covers paging up in a list.
 */
#include "game/modes/dictionary/dictionary_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/modes/dictionary/dict_map.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/dictionary_data_writer.h"
#include "tools/data_writers/le_bytes.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::DictionaryDataWriter;

// The reader over an image of the test's own; the character list's table
// is emptied again afterwards.
class DictionaryImageTest : public ::testing::Test {
 protected:
  // The shared list context points into data_, which is destroyed after TearDown, so the context
  // is emptied first.
  void TearDown() override { GetDictionaryListContext() = DictionaryListContext{}; }

  // The parser keeps pointers into the bytes it is given, so they are moved into the fixture
  // before the parse. The next Parse replaces them, and entries from the parse before must no
  // longer be used.
  bool Parse(std::vector<uint8_t> image) {
    image_ = std::move(image);
    return ParseDictionaryImage(data_.get(), image_.data(), static_cast<uint32_t>(image_.size()));
  }

  std::unique_ptr<DictionaryData> data_ = std::make_unique<DictionaryData>();
  std::vector<uint8_t> image_;
};

TEST_F(DictionaryImageTest, MinimalFileResolvesEverySectionAndTheCharacterList) {
  DictionaryDataWriter writer;
  // Character 814 is the last one (815 is refused further down), so a section read one entry short
  // would show here.
  writer.Entry(DICT_SECTION_CHARA, 814).name = "\xa4\x40\xa4\x48";
  writer.Entry(DICT_SECTION_CHARA, 814).fields32[kDictCharaPersonField] = 77;
  writer.Entry(DICT_SECTION_TABLE, 227).name = "last row";
  ASSERT_TRUE(Parse(writer.Build()));

  for (int32_t section = 0; section < DICT_SECTION_COUNT; ++section) {
    // The same address, not just the same content: the sections lie in the image itself and are
    // not copied out of it.
    EXPECT_EQ(data_->sections[section], image_.data() + writer.SectionOffset(section)) << section;
  }
  EXPECT_STREQ(data_->charas[814].name, "\xa4\x40\xa4\x48");
  EXPECT_STREQ(data_->charas[814].description, "text");
  EXPECT_STREQ(data_->tables[227].name, "last row");
  EXPECT_STREQ(data_->stories[0].second, "second") << "a story page's second text is its page";
  // Default runs: 145 pages over 14 categories, 11 pages in the first five.
  int32_t total = 0;
  for (int32_t c = 0; c < kDictStoryCategoryCount; ++c) total += data_->categoryCounts[c];
  EXPECT_EQ(total, kDictStoryEntryCount);
  EXPECT_EQ(data_->categoryCounts[0], 11);
  EXPECT_EQ(data_->categoryCounts[13], 10);

  const DictionaryListContext& context = GetDictionaryListContext();
  ASSERT_EQ(context.entries, data_->charaList);
  EXPECT_EQ(context.entryCount, kDictCharaEntryCount);
  EXPECT_EQ(context.entries[814].linkBlock->personId, 77) << "the list reads the same block";
}

TEST_F(DictionaryImageTest, RefusesBrokenFilesAndLeavesNothingHalfResolved) {
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> build;
  };
  const Case cases[] = {
      {"empty", [] { return std::vector<uint8_t>{}; }},
      {"header only", [] { return std::vector<uint8_t>(kDictFileHeaderBytes, 0); }},
      {"truncated in the table section",
       [] {
         std::vector<uint8_t> image = DictionaryDataWriter().Build();
         image.resize(DictionaryDataWriter().SectionOffset(DICT_SECTION_TABLE) + 100);
         return image;
       }},
      {"truncated by one byte",
       [] {
         std::vector<uint8_t> image = DictionaryDataWriter().Build();
         image.pop_back();  // the last text loses its terminator
         return image;
       }},
      {"section offset past the end",
       [] { return DictionaryDataWriter().SetSectionOffset(DICT_SECTION_WAR, 0xFFFFFFF0u).Build(); }},
      {"entries run past the end",
       [] {
         std::vector<uint8_t> image = DictionaryDataWriter().Build();
         // The table section's offset is overwritten with a place 1216 bytes before the end (16 +
         // 12 * 100). The offset itself is inside the file, so the refusal has to come from the
         // length of the entries behind it.
         datawriters::PutLe(&image, DICT_SECTION_TABLE * 4, image.size() - 16 - 12 * 100, 4);
         return image;
       }},
      {"link block offset past the end",
       [] {
         DictionaryDataWriter writer;
         writer.Entry(DICT_SECTION_WORD, 3).rawFields[0] = 0x7FFFFFF0u;
         return writer.Build();
       }},
      {"link block not aligned",
       [] {
         DictionaryDataWriter writer;
         // 18 is inside the file but leaves 2 over when divided by 4.
         writer.Entry(DICT_SECTION_CHARA, 0).rawFields[0] = 18;
         return writer.Build();
       }},
      {"text offset past the end",
       [] {
         DictionaryDataWriter writer;
         // The largest 32-bit value: adding a base to it in 32 bits would wrap round to a small
         // offset that looks valid.
         writer.Entry(DICT_SECTION_CHARA, 9).rawFields[3] = 0xFFFFFFFFu;
         return writer.Build();
       }},
      {"link list without an end",
       [] {
         DictionaryDataWriter writer;
         writer.Entry(DICT_SECTION_TABLE, 5).closeLinks = false;
         return writer.Build();
       }},
      {"story category skipped",
       [] {
         DictionaryDataWriter writer;
         for (uint32_t i = 0; i < 145; ++i) {
           uint32_t& category = writer.Entry(DICT_SECTION_STORY, i).fields32[kDictStoryCategoryField];
           // Categories 3 to 12 move up by one and 13 stays, so the numbers still rise to 13 but 3
           // has no page.
           if (category >= 3) category = category == 13 ? 13 : category + 1;
         }
         return writer.Build();
       }},
      {"story category past 13",
       [] {
         DictionaryDataWriter writer;
         // This is the last page, so the order still rises and the value 14 alone is wrong.
         writer.Entry(DICT_SECTION_STORY, 144).fields32[kDictStoryCategoryField] = 14;
         return writer.Build();
       }},
      {"story categories out of order",
       [] {
         DictionaryDataWriter writer;
         // By default page 30 is in category 2 (pages 22 to 32), so the 0 falls back behind
         // categories already passed.
         writer.Entry(DICT_SECTION_STORY, 30).fields32[kDictStoryCategoryField] = 0;
         return writer.Build();
       }},
      {"a category of 16 pages",
       [] {
         DictionaryDataWriter writer;
         for (uint32_t i = 0; i < 145; ++i) {
           // Category 0 gets pages 0 to 15. The other 129 are spread over 1 to 13: page 16 gives 1
           // + 0, page 144 gives 1 + 128 * 13 / 129 = 1 + 12. Each category is present and in
           // order, which leaves the count of 16 as the one thing to refuse.
           writer.Entry(DICT_SECTION_STORY, i).fields32[kDictStoryCategoryField] = i < 16 ? 0 : 1 + (i - 16) * 13 / 129;
         }
         return writer.Build();
       }},
  };
  for (const Case& c : cases) {
    // One data_ serves all the cases, and the image of the case before is already gone, so a
    // pointer left in place would dangle.
    EXPECT_FALSE(Parse(c.build())) << c.name;
    for (const uint8_t* section : data_->sections) EXPECT_EQ(section, nullptr) << c.name;
    EXPECT_EQ(data_->charas[0].linkBlock, nullptr) << c.name;
    EXPECT_EQ(GetDictionaryListContext().entries, nullptr) << c.name;
  }
}

TEST(DictionaryTextTest, PlainCopiesDropStarsAndNeverSplitACharacter) {
  struct Case {
    const char* text;
    size_t capacity;
    const char* plain;
  };
  const Case cases[] = {
      {"***", 32, ""},
      {"\xa4\x40*\xa4\x48*", 32, "\xa4\x40\xa4\x48"},
      {"abc", 3, "ab"},
      {"a\xa4\x40", 3, "a"},  // the double-byte character does not fit whole
      {"", 32, ""},
  };
  for (const Case& c : cases) {
    char out[64];
    // Filled with x so that a missing terminator shows up in the comparison. The capacity counts
    // the terminator: abc into 3 bytes gives ab.
    std::memset(out, 'x', sizeof(out));
    CopyDictTextPlain(c.text, out, c.capacity);
    EXPECT_STREQ(out, c.plain) << c.text;
  }
}

TEST(DictionaryLinkTest, CountsLinksBeforeTheEnd) {
  uint8_t block[100] = {};
  block[0] = 5;
  EXPECT_EQ(CountDictLinks(block), 0) << "an end link first: no related entries";
  // Links are four bytes apart, and the first byte decides: 1 and 2 are counted, the 5 at byte 8
  // ends the list and is not counted itself.
  block[0] = 1;
  block[4] = 2;
  block[8] = 5;
  EXPECT_EQ(CountDictLinks(block), 2);
  EXPECT_EQ(CountDictLinks(nullptr), 0);
}

// The whole load through the archive: the data object, the map table, the
// shared cursors and the release.
class DictionaryLoadTest : public ArchiveFixture {
 protected:
  void TearDown() override {
    ReleaseDictionaryData();
    ShutdownFileSystem();
  }

  void Load(const DictionaryDataWriter& writer, bool withFile = true) {
    datawriters::LinkDataArchiveWriter archive;
    if (withFile) archive.AddStored(kDictionaryDataFile, writer.Build());
    // withFile leaves out the dictionary file alone; the map table is there in both cases. Its
    // single cell of 12 is enough to tell that it was loaded.
    archive.AddStored(kDictMapFile, datawriters::XLTableWriter({1}).AddRow({12}).Build());
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    // Not null even without the dictionary file: the object is made all the same and stays empty.
    ASSERT_NE(LoadDictionaryData(), nullptr);
  }
};

TEST_F(DictionaryLoadTest, LoadsTheFileAndTheMapAndReleasesBoth) {
  DictionaryDataWriter writer;
  Load(writer);
  DictionaryData* data = GetDictionaryData();
  ASSERT_NE(data->buffer, nullptr);
  EXPECT_NE(data->sections[DICT_SECTION_TABLE], nullptr);
  ASSERT_NE(GetDictMap(), nullptr);
  EXPECT_EQ(GetDictMap()->table.GetInt32(0, 0), 12);
  const uint32_t freeBefore = Heap().GetFreeBytes();
  ReleaseDictionaryData();
  EXPECT_EQ(GetDictionaryData(), nullptr);
  EXPECT_EQ(GetDictMap(), nullptr);
  EXPECT_EQ(GetDictionaryListContext().entries, nullptr);
  EXPECT_GT(Heap().GetFreeBytes(), freeBefore);
}

TEST_F(DictionaryLoadTest, MissingFileLeavesAnEmptyObject) {
  Load(DictionaryDataWriter(), false);
  DictionaryData* data = GetDictionaryData();
  EXPECT_EQ(data->buffer, nullptr);
  for (const uint8_t* section : data->sections) EXPECT_EQ(section, nullptr);
  EXPECT_EQ(GetDictEntry(DICT_SECTION_CHARA, 0), nullptr);
  EXPECT_EQ(SelectDictStoryCategory(0)[0].entry, nullptr);
  EXPECT_EQ(GetDictionaryData()->storyPageCount, 0);
  EXPECT_STREQ(GetDictEntryNamePlain(), "");
}

TEST_F(DictionaryLoadTest, SelectionsMoveTheSharedCursorsAndFieldsReadTheCurrentBlock) {
  DictionaryDataWriter writer;
  writer.Entry(DICT_SECTION_CHARA, 3).name = "*\xa4\x40*";
  writer.Entry(DICT_SECTION_CHARA, 3).description = "a*b";
  writer.Entry(DICT_SECTION_CHARA, 3).fields16 = {{kDictCharaFirstYearField, 184}, {kDictCharaSecondYearField, 220}};
  writer.Entry(DICT_SECTION_CHARA, 3).fields32[kDictCharaCategoryField] = 4;
  writer.Entry(DICT_SECTION_WAR, 54).fields16 = {{kDictWarFirstYearField, 208}};
  writer.Entry(DICT_SECTION_WAR, 54).fields32[kDictWarMapField] = 9;
  // 0x0042 sets bits 1 and 6. Bit 1 is event 1; kingdoms start at bit 3, so kingdom 3 is bit 6 and
  // kingdom 5 would be bit 8, which is clear.
  writer.Entry(DICT_SECTION_TABLE, 10).fields16 = {{kDictTableBitsField, 0x0042}, {kDictTableYearField, 200}};
  writer.Entry(DICT_SECTION_WORD, 1).links = {{1, 3}, {2, 54}};
  Load(writer);

  EXPECT_EQ(SelectDictEntry(DICT_SECTION_CHARA, 815), nullptr);
  ASSERT_NE(SelectDictEntry(DICT_SECTION_CHARA, 3), nullptr);
  EXPECT_EQ(GetDictionaryListContext().currentEntry, &GetDictionaryData()->charaList[3]);
  EXPECT_STREQ(GetDictEntryNamePlain(), "\xa4\x40");
  EXPECT_STREQ(GetDictEntryTextPlain(), "ab");
  EXPECT_EQ(GetDictCharaYear(true), 184);
  EXPECT_EQ(GetDictCharaYear(false), 220);
  EXPECT_EQ(GetCurrentDictField(DICT_SECTION_CHARA, kDictCharaCategoryField), 4);

  ASSERT_NE(SelectDictEntry(DICT_SECTION_WAR, 54), nullptr);
  EXPECT_EQ(GetDictWarYear(true), 208);
  EXPECT_EQ(GetDictWarYear(false), 0);
  EXPECT_EQ(GetCurrentDictField(DICT_SECTION_WAR, kDictWarMapField), 9);
  EXPECT_EQ(GetCurrentDictField(DICT_SECTION_WAR, 96), 0) << "past a war block";

  ASSERT_NE(SelectDictEntry(DICT_SECTION_TABLE, 10), nullptr);
  EXPECT_EQ(GetDictTableYear(), 200);
  EXPECT_TRUE(IsDictTableEvent(1));
  EXPECT_FALSE(IsDictTableEvent(0));
  EXPECT_TRUE(IsDictTableKingdom(3)) << "bit 6 is the fourth kingdom";
  EXPECT_FALSE(IsDictTableKingdom(5));

  ASSERT_NE(SelectDictEntry(DICT_SECTION_WORD, 1), nullptr);
  EXPECT_EQ(CountDictLinks(GetCurrentDictPair(DICT_SECTION_WORD).linkBlock), 2);
  EXPECT_EQ(GetCurrentDictPair(DICT_SECTION_WAR).entry, GetDictEntry(DICT_SECTION_WAR, 54)) << "other pairs stay";
}

TEST_F(DictionaryLoadTest, StoryCategoriesAndMarks) {
  DictionaryDataWriter writer;
  // Category 0 one page, category 1 fifteen, the rest spread.
  for (uint32_t i = 0; i < 145; ++i) {
    // Page 16 gives 2 + 0 and page 144 gives 2 + 128 * 12 / 129 = 2 + 11 = 13, so no category is
    // left out. The fifteen pages of category 1 are accepted, where a category of sixteen is
    // refused.
    uint32_t category = i == 0 ? 0 : i <= 15 ? 1 : 2 + (i - 16) * 12 / 129;
    writer.Entry(DICT_SECTION_STORY, i).fields32[kDictStoryCategoryField] = category;
  }
  writer.Entry(DICT_SECTION_STORY, 16).name = "first of 2";
  Load(writer);
  const DictPair* pages = SelectDictStoryCategory(1);
  EXPECT_EQ(GetDictionaryData()->storyPageCount, 15);
  EXPECT_EQ(pages[0].entry, GetDictEntry(DICT_SECTION_STORY, 1));
  pages = SelectDictStoryCategory(2);
  EXPECT_STREQ(pages[0].entry->name, "first of 2");
  // Categories end at 13; 14 selects nothing and sets the page count to 0 instead of leaving the
  // count of category 2.
  SelectDictStoryCategory(14);
  EXPECT_EQ(GetDictionaryData()->storyPageCount, 0);

  SetDictCharaMark(814, 1);
  SetDictCharaMark(815, 1);
  SetDictCharaMark(-1, 1);
  EXPECT_EQ(GetDictCharaMark(814), 1);
  EXPECT_EQ(GetDictCharaMark(815), 0);
  EXPECT_EQ(GetDictCharaMark(-1), 0);
}

TEST_F(DictionaryLoadTest, ReadingTheFileAgainFreesTheEarlierCopy) {
  Load(DictionaryDataWriter());
  const uint32_t freeAfterLoad = Heap().GetFreeBytes();
  ASSERT_TRUE(ParseDictionaryData());
  // Equal free bytes mean that the new copy took the place of the old one. The second round shows
  // that this holds for a copy made by reading again, too.
  EXPECT_EQ(Heap().GetFreeBytes(), freeAfterLoad);
  ASSERT_TRUE(ParseDictionaryData());
  EXPECT_EQ(Heap().GetFreeBytes(), freeAfterLoad);
  EXPECT_EQ(GetDictionaryData()->sections[DICT_SECTION_STORY], GetDictionaryData()->buffer + DictionaryDataWriter().SectionOffset(DICT_SECTION_STORY))
      << "the entries read the copy the object keeps";
}

TEST_F(DictionaryLoadTest, MarksBelongToTheObjectAndOutliveAnUnloadAndAReadAgain) {
  Load(DictionaryDataWriter());
  SetDictCharaMark(7, 1);
  ASSERT_TRUE(ParseDictionaryData());
  EXPECT_EQ(GetDictCharaMark(7), 1);
  // Unloading clears the entries but keeps the object, and the marks live in the object rather
  // than in the file's buffer. ReleaseDictionaryData below ends the object, and the marks with it.
  UnloadDictionaryData();
  EXPECT_EQ(GetDictionaryData()->sections[DICT_SECTION_CHARA], nullptr);
  EXPECT_EQ(GetDictEntry(DICT_SECTION_CHARA, 7), nullptr);
  EXPECT_EQ(GetDictCharaMark(7), 1);
  ASSERT_TRUE(ParseDictionaryData());
  EXPECT_EQ(GetDictCharaMark(7), 1);
  // A new object starts unmarked.
  ReleaseDictionaryData();
  ASSERT_NE(LoadDictionaryData(), nullptr);
  EXPECT_EQ(GetDictCharaMark(7), 0);
}

}  // namespace

#include "game/modes/dictionary/dict_list_ctrl.h"

namespace {

TEST(DictListTest, PageUpMovesAPageOnTheTopLineAndElseToTheTopLine) {
  struct Case {
    uint32_t top, cursor, lineCount, visibleCount;
    uint32_t wantTop, wantCursor;
    bool moved;
  };
  const Case cases[] = {
      {20, 24, 11, 60, 20, 20, true},  // below the top line: to the top line
      {20, 20, 11, 60, 11, 11, true},  // on it: ten visible lines, nine up
      {5, 5, 11, 60, 0, 0, true},      // near the start: to line 0
      {0, 0, 11, 60, 0, 0, false},     // at the start: nothing
  };
  for (const Case& c : cases) {
    CDictListCtrl list;
    ResetDictListLayout(&list);
    EXPECT_EQ(list.spacing, kDictListSpacing);
    // The four numbers are set by hand, with no lines or items added, since paging up works on
    // them alone. Eleven lines are ten visible and one that slides in, so a page is nine: 20 - 9 =
    // 11, and 5 - 9 stops at 0.
    list.top = c.top;
    list.cursor = c.cursor;
    list.lineCount = c.lineCount;
    list.visibleCount = c.visibleCount;
    EXPECT_EQ(PageUpDictList(&list), c.moved) << c.top << "/" << c.cursor;
    EXPECT_EQ(list.top, c.wantTop) << c.top << "/" << c.cursor;
    EXPECT_EQ(list.cursor, c.wantCursor) << c.top << "/" << c.cursor;
  }
}

}  // namespace
