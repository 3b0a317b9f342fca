/*
 * Checks which event kinds can be built as commands, as conditions, as both or as neither, and
 * which words of a record each constructor writes. Records start out with a known filler, -7 words
 * or zero bytes, so a stray write shows up as a changed neighbour. Refused kinds and null pointers
 * must leave the record as it was.
 */
#include "game/battle/event/event_record_constructors.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using EventImage = std::array<int32_t, 8>;

// No test expects -7 to be written, so a word that still holds it was not touched.
EventImage FilledImage() {
  EventImage image;
  image.fill(-7);
  return image;
}

uint8_t* Bytes(EventImage& image) { return reinterpret_cast<uint8_t*>(image.data()); }

struct KindCase {
  int32_t kind;
  bool command;
  bool condition;
};

TEST(EventRecordConstructorsTest, KindsWithAConstructor) {
  // The two answers are independent: 10 has both constructors, 570 only the command, 3 only the
  // condition and 1470 neither. Close neighbours such as 10003 and 10004 differ, so support cannot
  // be read off a range of kinds.
  const KindCase cases[] = {
      {0, false, true},       {3, false, true},        {10, true, true},       {560, true, true},
      {570, true, false},     {1460, true, false},     {1470, false, false},   {755, false, false},
      {760, false, false},    {770, false, false},     {780, true, false},     {790, false, false},
      {870, false, false},    {880, false, false},     {910, true, false},     {920, false, false},
      {960, false, false},    {970, true, false},      {1080, false, false},   {1130, false, false},
      {1210, false, false},   {2000, true, true},      {2040, true, false},    {2050, false, false},
      {3000, true, true},     {3030, true, true},      {3040, true, false},    {3090, false, false},
      {3110, true, false},    {3120, false, false},    {4000, false, true},    {9980, false, true},
      {9990, false, true},    {10000, false, true},    {10003, false, true},   {10004, false, false},
      {50000, true, false},   {50001, false, false},   {50004, true, false},   {50005, false, false},
      {50006, false, false},  {50009, true, false},    {99998, false, true},   {99999, false, true},
      {-10, false, false},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(HasEventCommandConstructor(c.kind), c.command);
    EXPECT_EQ(HasEventConditionConstructor(c.kind), c.condition);
  }
}

TEST(EventRecordConstructorsTest, ConstructorStampsOnlyTheKindWord) {
  EventImage image = FilledImage();
  ASSERT_TRUE(ConstructEventCommand(Bytes(image), 3110));
  EXPECT_EQ(image[0], 3110);
  for (size_t i = 1; i < image.size(); ++i) EXPECT_EQ(image[i], -7) << i;

  image = FilledImage();
  ASSERT_TRUE(ConstructEventCondition(Bytes(image), 99999));
  EXPECT_EQ(image[0], 99999);
  EXPECT_EQ(image[1], -7);
}

TEST(EventRecordConstructorsTest, RefusedKindLeavesTheRecordAlone) {
  EventImage image = FilledImage();
  EXPECT_FALSE(ConstructEventCommand(Bytes(image), 760));
  EXPECT_FALSE(ConstructEventCondition(Bytes(image), 570));
  // Kind 10 has both constructors, so here only the null record can cause the refusal.
  EXPECT_FALSE(ConstructEventCommand(nullptr, 10));
  EXPECT_FALSE(ConstructEventCondition(nullptr, 10));
  EXPECT_EQ(image[0], -7);
}

TEST(EventRecordConstructorsTest, ConditionFromSourceReadsItsThirdWord) {
  EventImage source = FilledImage();
  EventImage record = FilledImage();
  source[2] = 4;
  // The kind comes from word 2 of the source: 4 gives kind 3, and 5 gives kind 0. Only word 0 of
  // the record is stamped, so word 1 keeps its filler.
  ConstructConditionFromSource(Bytes(record), Bytes(source));
  EXPECT_EQ(record[0], 3);
  EXPECT_EQ(record[1], -7);
  source[2] = 5;
  ConstructConditionFromSource(Bytes(record), Bytes(source));
  EXPECT_EQ(record[0], 0);
  ConstructConditionFromSource(nullptr, Bytes(source));
  ConstructConditionFromSource(Bytes(record), nullptr);
  EXPECT_EQ(record[0], 0);
}

TEST(EventRecordConstructorsTest, BodyFormsWriteTheirWordsOnly) {
  EventImage image = FilledImage();
  InitEventRecordBody(Bytes(image), 11, 22);
  // Word 0, the kind, is left to the constructors; the body clears word 1 and puts its arguments
  // in words 2 and 3.
  EXPECT_EQ(image, (EventImage{-7, 0, 11, 22, -7, -7, -7, -7}));

  image = FilledImage();
  InitEventRecordBodyLong(Bytes(image), 11, 22);
  EXPECT_EQ(image, (EventImage{-7, 0, 11, 22, 30, 1, -7, -7}));

  InitEventRecordBody(nullptr, 1, 2);
  InitEventRecordBodyLong(nullptr, 1, 2);
}

// An unaligned record is written byte for byte.
TEST(EventRecordConstructorsTest, UnalignedRecord) {
  std::array<uint8_t, 40> bytes{};
  // The kind fills bytes 1 to 4, so bytes 0 and 5 are the neighbours that must stay zero.
  ASSERT_TRUE(ConstructEventCommand(bytes.data() + 1, 50008));
  int32_t kind = 0;
  std::memcpy(&kind, bytes.data() + 1, sizeof kind);
  EXPECT_EQ(kind, 50008);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[5], 0);
}

}  // namespace
