// Copying a save's header into a slot's caption record: asterisks taken
// out of the caption and the long text, texts cut at their fields (never a
// half character, never past the field), the subtitle and the header words
// as they are.

#include "game/ui/save_load/save_slot_caption.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Every byte of the table set to `fill`, so that writes past a field show.
struct FilledTable {
  explicit FilledTable(uint8_t fill) { std::memset(&table, fill, sizeof table); }
  SaveSlotCaptionTable table;
};

TEST(SaveSlotCaption, CaptionsLoseTheirAsterisksAndFitTheirField) {
  struct Case {
    const char* caption;
    std::string stored;
  };
  const Case cases[] = {
      {"ab*cd*", "abcd"},
      {"***", ""},
      {"", ""},
      {"*a*b*c*d*e*f*g*h*i*j*k*l*m*", "abcdefghijkl"},  // 12 characters fit
      {"abcdefghijklmnop", "abcdefghijkl"},
      // Double-byte characters stay whole: the sixth would end at byte 13.
      {"\xA4\x40*\xA4\x41\xA4\x42\xA4\x43\xA4\x44x\xA4\x45", "\xA4\x40\xA4\x41\xA4\x42\xA4\x43\xA4\x44x"},
      {"a\xA4\x40\xA4\x41\xA4\x42\xA4\x43\xA4\x44\xA4\x45", "a\xA4\x40\xA4\x41\xA4\x42\xA4\x43\xA4\x44"},
      {"ab\xA4", "ab\xA4"},  // a lead byte at the end stands alone
  };
  for (const Case& c : cases) {
    FilledTable t(0x5A);
    SaveHeaderRecord source;
    source.caption = c.caption;
    ASSERT_TRUE(CopySaveSlotCaption(&t.table, 3, &source));
    const SaveSlotCaptionRecord& slot = t.table.slots[3];
    EXPECT_EQ(std::string(slot.caption), c.stored) << c.caption;
    // The rest of the field is cleared; the subtitle after it untouched by
    // the caption (it holds the copied empty subtitle).
    for (size_t i = c.stored.size(); i < sizeof slot.caption; ++i) EXPECT_EQ(slot.caption[i], 0) << i;
  }
}

TEST(SaveSlotCaption, LongTextIsCutAt462AndTheRestCopiedAsItIs) {
  FilledTable t(0x5A);
  std::string text = "*";
  for (int i = 0; i < 600; ++i) text += static_cast<char>('a' + i % 26);
  SaveHeaderRecord source;
  source.caption = "name";
  std::memcpy(source.subtitle, "0123456789012345678901234", 24);  // fills all 24 bytes
  source.text = text.c_str();
  source.values[0] = 7;
  source.values[1] = -1;
  source.values[2] = 0x12345678;
  source.values[3] = 0;
  ASSERT_TRUE(CopySaveSlotCaption(&t.table, 29, &source));
  const SaveSlotCaptionRecord& slot = t.table.slots[29];
  EXPECT_EQ(std::string(slot.caption), "name");
  EXPECT_EQ(std::string(slot.subtitle), "012345678901234567890123");
  EXPECT_EQ(std::string(slot.text), text.substr(1, 462));
  EXPECT_EQ(slot.text[462], 0);
  EXPECT_EQ(slot.header[0], 7);
  EXPECT_EQ(slot.header[1], -1);
  EXPECT_EQ(slot.header[2], 0x12345678);
  EXPECT_EQ(slot.header[3], 0);
  // The neighbours are untouched.
  const uint8_t* before = reinterpret_cast<const uint8_t*>(&t.table.slots[28]);
  for (size_t i = 0; i < sizeof(SaveSlotCaptionRecord); ++i) ASSERT_EQ(before[i], 0x5A) << i;
}

TEST(SaveSlotCaption, AShortSubtitleLeavesNothingOfTheOldOneAndNullTextsAreEmpty) {
  FilledTable t(0x5A);
  SaveHeaderRecord source;
  std::memcpy(source.subtitle, "ab\0zzzz", 7);
  ASSERT_TRUE(CopySaveSlotCaption(&t.table, 0, &source));
  const SaveSlotCaptionRecord& slot = t.table.slots[0];
  EXPECT_STREQ(slot.caption, "");
  EXPECT_STREQ(slot.text, "");
  EXPECT_STREQ(slot.subtitle, "ab");
  for (size_t i = 2; i < sizeof slot.subtitle; ++i) EXPECT_EQ(slot.subtitle[i], 0) << i;
}

TEST(SaveSlotCaption, RefusesASlotOutsideTheTableOrMissingRecords) {
  FilledTable t(0x5A);
  SaveHeaderRecord source;
  source.caption = "x";
  for (int32_t n : {-1, 30, 1000}) EXPECT_FALSE(CopySaveSlotCaption(&t.table, n, &source)) << n;
  EXPECT_FALSE(CopySaveSlotCaption(nullptr, 0, &source));
  EXPECT_FALSE(CopySaveSlotCaption(&t.table, 0, nullptr));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&t.table);
  for (size_t i = 0; i < sizeof t.table; ++i) ASSERT_EQ(bytes[i], 0x5A) << i;
}

}  // namespace
