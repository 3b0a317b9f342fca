// The HUD's sprite records built in storage that held anything before:
// every primitive as its constructor makes it, the words as stated.

#include "game/battle/hud/hud_support_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Storage for a record, filled with a pattern the constructors must not
// leave in any word they set.
template <typename Record>
struct Dirty {
  // Aligned for Record because the Construct functions build the record inside these bytes and
  // hand back a typed pointer to it.
  alignas(Record) unsigned char bytes[sizeof(Record)];
  // With 0xAB in each byte, a word that later reads 0 must have been written by the constructor.
  Dirty() { std::memset(bytes, 0xAB, sizeof bytes); }
};

// The expected headers are taken from default-made primitives, so the checks follow whatever those
// constructors set.
const uint32_t kSprite = CPrimSprt{}.header;
const uint32_t kTransform = CPrimVSTrans2D{}.header;
const uint32_t kStretch = CPrimStretch3{}.header;

TEST(HudSupportRecordsTest, RecordsBuildTheirPrimitivesAndClearTheirWords) {
  Dirty<HudMapMarkerSet> markerStorage;
  HudMapMarkerSet* markers = ConstructMapMarkerSet(markerStorage.bytes);
  ASSERT_NE(markers, nullptr);
  // An element past the first is read, because building only the first would leave the 0xAB
  // pattern here.
  EXPECT_EQ(markers->triples[2][2].header, kSprite);
  EXPECT_EQ(markers->singles[2].header, kSprite);

  Dirty<HudGaugeRecord> gaugeStorage;
  HudGaugeRecord* gauge = ConstructGaugeRecord(gaugeStorage.bytes);
  EXPECT_EQ(gauge->open.header, kTransform);
  EXPECT_EQ(gauge->close.header, kTransform);
  EXPECT_EQ(gauge->sprites[1].header, kSprite);
  EXPECT_EQ(gauge->words[0], 0);
  EXPECT_EQ(gauge->words[1], 0);

  Dirty<HudIconRow> rowStorage;
  HudIconRow* row = ConstructIconRow(rowStorage.bytes, 42);
  EXPECT_EQ(row->rows[5][8].header, kSprite);
  EXPECT_EQ(row->value, 42);

  Dirty<HudPairRecord> pairStorage;
  HudPairRecord* pair = ConstructPairRecord(pairStorage.bytes);
  EXPECT_EQ(pair->second[1].header, kSprite);
  EXPECT_EQ(pair->flag, 0);
  EXPECT_EQ(pair->words[0], 0);
  EXPECT_EQ(pair->words[1], 0);

  Dirty<HudStretchRows> stretchStorage;
  // A negative value shows that the sign survives the trip into the record's value.
  HudStretchRows* stretch = ConstructStretchRows(stretchStorage.bytes, -3);
  EXPECT_EQ(stretch->rows[2].frame.header, kStretch);
  EXPECT_EQ(stretch->rows[2].cells[31].header, kSprite);
  EXPECT_EQ(stretch->value, -3);
  EXPECT_EQ(stretch->flag, 0);

  Dirty<HudValueSprite> valueStorage;
  HudValueSprite* value = ConstructValueSprite(valueStorage.bytes, 7);
  EXPECT_EQ(value->sprite.header, kSprite);
  EXPECT_EQ(value->value, 7);

  // Null storage gives null back, so a caller can pass on a failed allocation and test the result
  // once.
  EXPECT_EQ(ConstructIconRow(nullptr, 1), nullptr);
  EXPECT_EQ(ConstructMapMarkerSet(nullptr), nullptr);
  // The byte arrays run no destructor for what was built in them, so each record is ended by hand
  // while its storage still exists.
  std::destroy_at(markers);
  std::destroy_at(gauge);
  std::destroy_at(row);
  std::destroy_at(pair);
  std::destroy_at(stretch);
  std::destroy_at(value);
}

}  // namespace
