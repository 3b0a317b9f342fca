// Sections: fixtures, fixed tables, container tables, flags and plain
// fields, look word 4, the whole record.

#include "game/data/state/legacy_edit_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/data/archive/linkdata_container.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/legacy_edit_payload.h"
#include "game/data/state/param_block.h"
#include "tests/game/data/state/singleton_heap_fixture.h"
#include "tools/data_writers/linkdata_container_writer.h"

namespace {

// ------------------------------------------------------------------ fixtures

// A legacy officer written field by field at the positions the earlier
// edition uses; 16-bit fields little-endian.
class LegacyOfficerBuilder {
 public:
  // Starts from zeros, so a test states only the fields it is about and all other keys read 0.
  LegacyOfficerBuilder() { std::memset(officer_.bytes, 0, sizeof officer_.bytes); }

  LegacyOfficerBuilder& Byte(uint32_t at, uint8_t value) {
    officer_.bytes[at] = value;
    return *this;
  }
  // Writes the low byte first. A negative value keeps its two's complement bits, so -1 becomes
  // 0xFF 0xFF and reads back as the 16-bit -1.
  LegacyOfficerBuilder& Word(uint32_t at, int32_t value) {
    officer_.bytes[at] = static_cast<uint8_t>(value & 0xFF);
    officer_.bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    return *this;
  }
  LegacyOfficerBuilder& Flags(int32_t flags) { return Word(LEGACY_OFFICER_FLAGS, flags); }
  // The keys are numbered from 1 and take two bytes each, so key 1 sits at the start of the group
  // and key 12 at 22 bytes past it.
  LegacyOfficerBuilder& KeyL(int32_t n, int32_t key) {
    return Word(LEGACY_OFFICER_KEYS_L + 2 * (n - 1), key);
  }
  LegacyOfficerBuilder& Name(const char* text, size_t length) {
    // Copies exactly the given bytes without a terminator, so a 13-byte name can fill the legacy
    // field completely. A shorter one is ended by the zeros already there.
    std::memcpy(officer_.bytes + LEGACY_OFFICER_NAME, text, length);
    return *this;
  }
  // Returns a reference into the builder, which therefore has to outlive the use of the officer.
  const LegacyEditOfficer& Get() const { return officer_; }

 private:
  LegacyEditOfficer officer_;
};

// The 26 sub-files of a conversion container, filled entry by entry.
class ConversionContainerBuilder {
 public:
  // Unfilled sub-files stay empty but keep their place, so the numbers 0..25 used by the
  // conversion remain right.
  ConversionContainerBuilder() : subFiles_(26) {}

  ConversionContainerBuilder& Words(uint32_t subFile, std::initializer_list<int32_t> words) {
    for (const int32_t word : words) {
      // Entries are written as little-endian 16-bit words and appended, so repeated calls for one
      // sub-file add entries in call order.
      subFiles_[subFile].push_back(static_cast<uint8_t>(word & 0xFF));
      subFiles_[subFile].push_back(static_cast<uint8_t>((word >> 8) & 0xFF));
    }
    return *this;
  }
  ConversionContainerBuilder& Pair(uint32_t subFile, int32_t legacy, int32_t current) {
    return Words(subFile, {legacy, current});
  }
  // Indexed tables: entry k carries its value in byte 2.
  ConversionContainerBuilder& Indexed(uint32_t subFile, int32_t key, uint8_t value) {
    std::vector<uint8_t>& bytes = subFiles_[subFile];
    // Grows the table with zero bytes up to the key's 4-byte entry and does not shrink it. Key 40
    // needs 41 x 4 = 164 bytes, and its value goes to byte 162; entries in between hold the value
    // 0.
    if (bytes.size() < size_t(key + 1) * 4) bytes.resize(size_t(key + 1) * 4, 0);
    bytes[size_t(key) * 4 + 2] = value;
    return *this;
  }
  ConversionContainerBuilder& Range(uint32_t subFile, int32_t low, int32_t high) {
    // One range entry is 8 bytes: low, high and two words of zero.
    return Words(subFile, {low, high, 0, 0});
  }

  std::vector<uint8_t> Build(uint32_t kind = 0) const {
    datawriters::LinkDataContainerWriter writer(kind);
    // Sub-files are added in index order, because their position in the container is their number.
    for (const std::vector<uint8_t>& bytes : subFiles_) writer.Add(bytes);
    return writer.Build();
  }

 private:
  std::vector<std::vector<uint8_t>> subFiles_;
};

// A container record over an image the test keeps alive.
struct ConversionContainer {
  // The container is attached to the buffer owned by this object, so the image must not be changed
  // or replaced while the container is in use. EXPECT_TRUE is used because a fatal assertion
  // cannot return from a constructor.
  explicit ConversionContainer(std::vector<uint8_t> bytes, uint32_t kind = 0)
      : image(std::move(bytes)) {
    EXPECT_TRUE(container.Attach(kind, image.data(), static_cast<uint32_t>(image.size())));
  }
  // Declared before the container, so it is destroyed after it.
  std::vector<uint8_t> image;
  LinkDataContainer container;
};

// Gives a record in its initial state, which is the baseline for tests that check whether a field
// was left as it was.
EditOfficerRecord EmptyRecord() {
  EditOfficerRecord record{};
  EditOfficer::InitWithParts(&record);
  return record;
}

// Converts into a fresh record. Tests that need to see a field being kept build their own record,
// change it and call the conversion directly.
EditOfficerRecord Convert(const LegacyEditOfficer& legacy, const LinkDataContainer* tables,
                          bool fillReference = false) {
  EditOfficerRecord record = EmptyRecord();
  ConvertLegacyEditOfficer(&record, &legacy, tables, fillReference);
  return record;
}

// --------------------------------------------------------------- fixed tables

TEST(LegacyConversionFixedTables, WeaponKindGivesTypeWeaponAndLookWords) {
  // One row gives the weapon kind and the second look key, followed by the weapon type, the weapon
  // and look words 2 and 3 expected from them.
  struct Case {
    int32_t kind;
    int32_t lookKey2;
    int32_t type;
    int32_t weapon;
    int32_t lookWord2;
    int32_t lookWord3;
  };
  // In these rows the weapon is 24 x type + 6, so type 91 gives 2190. The default look word 2 is
  // 102 + type, so 91 gives 193. The default word 3 is 194 + type for types 1 and 13, but 195 +
  // type for 83 and 91.
  const Case cases[] = {
      // Look value 0 lies outside 102..193: the type's defaults go first.
      {36, 0, 91, 2190, 193, 0},
      // Look value 118 lies inside: it is look word 2, the default word 3.
      {36, 89, 91, 2190, 118, 286},
      {0, 89, 1, 30, 118, 195},
      {11, 89, 83, 1998, 118, 278},  // types 83..91 take 195 + t
      {10, 89, 13, 318, 118, 207},
      {55, 0, 0, 6, 102, 0},  // kinds 55..61 give type 0
      {62, 0, 47, 1134, 149, 0},  // outside 0..61: type 47
      {-1, 0, 47, 1134, 149, 0},
      {36, 136, 91, 2190, 193, 286},  // look value 193, the top of the range
      {36, 102, 91, 2190, 193, 278},  // look value 278 goes to word 3
      {36, 144, 91, 2190, 193, 0},    // a key outside 0..143 reads 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " key " << c.lookKey2);
    LegacyOfficerBuilder legacy;
    legacy.Word(LEGACY_OFFICER_WEAPON_KIND, c.kind).Word(LEGACY_OFFICER_LOOK_KEY_2, c.lookKey2);
    // No container is passed: weapon kinds and look keys are translated without one.
    const EditOfficerRecord record = Convert(legacy.Get(), nullptr);
    EXPECT_EQ(record.appearance.weaponType, c.type);
    EXPECT_EQ(record.appearance.weapon, c.weapon);
    // Array elements count from 0, so look word 2 is element 1 and look word 3 is element 2.
    EXPECT_EQ(record.appearance.lookWords[1], c.lookWord2);
    EXPECT_EQ(record.appearance.lookWords[2], c.lookWord3);
  }
}

TEST(LegacyConversionFixedTables, KeysTranslateOrKeepTheField) {
  struct Case {
    const char* what;
    uint32_t at;
    int32_t key;
    int32_t expected;  // for the look word and value 18; keep = -100
  };
  // A marker that differs from all results listed below; it stands for a field that must keep its
  // earlier value.
  constexpr int32_t kKeep = -100;
  // The two tables end differently. A look key past 143 stores 0, whereas a value key outside
  // 0..98 stores nothing. Keys 83 and 98 are still inside and give 0.
  const Case cases[] = {
      {"look 0", LEGACY_OFFICER_LOOK_KEY_1, 0, 0},
      {"look 28", LEGACY_OFFICER_LOOK_KEY_1, 28, 28},
      {"look 76", LEGACY_OFFICER_LOOK_KEY_1, 76, 197},
      {"look 89", LEGACY_OFFICER_LOOK_KEY_1, 89, 118},
      {"look 107", LEGACY_OFFICER_LOOK_KEY_1, 107, 228},
      {"look 141", LEGACY_OFFICER_LOOK_KEY_1, 141, 287},
      {"look 143", LEGACY_OFFICER_LOOK_KEY_1, 143, 290},
      {"look 144", LEGACY_OFFICER_LOOK_KEY_1, 144, 0},
      {"value 0", LEGACY_OFFICER_VALUE_KEY, 0, 0},
      {"value 2", LEGACY_OFFICER_VALUE_KEY, 2, 92},
      {"value 30", LEGACY_OFFICER_VALUE_KEY, 30, 30},
      {"value 40", LEGACY_OFFICER_VALUE_KEY, 40, 85},
      {"value 70", LEGACY_OFFICER_VALUE_KEY, 70, 107},
      {"value 82", LEGACY_OFFICER_VALUE_KEY, 82, 116},
      {"value 83", LEGACY_OFFICER_VALUE_KEY, 83, 0},
      {"value 98", LEGACY_OFFICER_VALUE_KEY, 98, 0},
      {"value 99", LEGACY_OFFICER_VALUE_KEY, 99, kKeep},
      {"value -1", LEGACY_OFFICER_VALUE_KEY, -1, kKeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LegacyOfficerBuilder legacy;
    legacy.Word(c.at, c.key);
    EditOfficerRecord record = EmptyRecord();
    // 777 is not a result of the value table, so finding it again proves that the field was not
    // written.
    record.appearance.value18 = 777;
    ConvertLegacyEditOfficer(&record, &legacy.Get(), nullptr, false);
    // The key position tells which of the two fields the row is about.
    const int32_t got = c.at == LEGACY_OFFICER_LOOK_KEY_1 ? record.appearance.lookWords[0]
                                                          : record.appearance.value18;
    EXPECT_EQ(got, c.expected == kKeep ? 777 : c.expected);
  }
}

TEST(LegacyConversionFixedTables, ClassIndexAndOffsetValue) {
  struct Case {
    int32_t classIndex;
    int32_t officerClass;  // expected; 12 = kept
    int32_t offset;
    int32_t option;
  };
  // Class indices 0..5 map to 0, 1, 3, 7, 9 and 11, and a larger index leaves the class alone. The
  // offset is a signed byte held to -10..10, so -20 gives -10 and 127 gives 10.
  const Case cases[] = {
      {0, 0, -20, -10}, {1, 1, 15, 10}, {2, 3, -10, -10}, {3, 7, 10, 10},
      {4, 9, 0, 0},     {5, 11, -3, -3}, {6, 12, 127, 10}, {255, 12, -128, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classIndex);
    LegacyOfficerBuilder legacy;
    legacy.Byte(LEGACY_OFFICER_CLASS_INDEX, static_cast<uint8_t>(c.classIndex))
        .Byte(LEGACY_OFFICER_OFFSET_VALUE, static_cast<uint8_t>(c.offset));
    EditOfficerRecord record = EmptyRecord();
    // 12 is not a result of the class table, so it marks the rows in which the class must be kept.
    record.data.officerClass = 12;
    ConvertLegacyEditOfficer(&record, &legacy.Get(), nullptr, false);
    EXPECT_EQ(record.data.officerClass, c.officerClass);
    // The option is a raw byte; read as signed, a stored 246 is the expected -10.
    EXPECT_EQ(static_cast<int8_t>(record.data.option103), c.option);
  }
}

// ----------------------------------------------------------- container tables

TEST(LegacyConversionTables, AppearanceFollowsTheBodyTypeTables) {
  ConversionContainerBuilder tables;
  // Every pair table n maps key k to 100 n + k.
  for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 12u, 13u, 15u}) {
    // With this rule each expected word names its origin: 603 can only be key 3 looked up in table
    // 6.
    for (int32_t k = 1; k <= 12; ++k) tables.Pair(n, k, int32_t(100 * n) + k);
  }
  // Table 14 has entries of four words, a key and three results. The entry for key 11 stands
  // before the one needed, so taking the first entry blindly would fail.
  tables.Words(14, {11, 1411, 1421, 1431}).Words(14, {12, 1412, 1422, 1432});
  tables.Indexed(16, 40, 77);
  for (int32_t k = 0; k < 5; ++k) tables.Indexed(19, 50 + k, uint8_t(190 + k));
  const ConversionContainer container(tables.Build());

  struct Case {
    bool bodyType;
    int32_t words[14];
    bool bytes13And14FromByte5;
  };
  // Words 1..5 come from tables 4..8 for both body types. After that the body type decides: key 6
  // uses table 0 or 2, keys 7..10 table 1 or 3, and key 11 table 12 or 13. Key 12 gives three
  // words from table 14 when the body type is set; otherwise table 15 gives one and the last two
  // are -1.
  const Case cases[] = {
      {true, {401, 502, 603, 704, 805, 6, 107, 108, 109, 110, 1211, 1412, 1422, 1432}, true},
      {false, {401, 502, 603, 704, 805, 206, 307, 308, 309, 310, 1311, 1512, -1, -1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bodyType);
    LegacyOfficerBuilder legacy;
    // Bit 0 marks the officer as in use and bit 1 is the body type, so 3 sets both.
    legacy.Flags(c.bodyType ? 3 : 1);
    // Each key holds its own number, so two swapped keys would change the result.
    for (int32_t n = 1; n <= 12; ++n) legacy.KeyL(n, n);
    legacy.Byte(LEGACY_OFFICER_BYTE_A, 21)
        .Byte(LEGACY_OFFICER_BYTES_BCD, 22)
        .Byte(LEGACY_OFFICER_BYTES_BCD + 1, 23)
        .Byte(LEGACY_OFFICER_BYTES_BCD + 2, 24)
        .Byte(LEGACY_OFFICER_INDEX_X, 40)
        .Byte(LEGACY_OFFICER_BYTE_E, 31);
    for (int32_t k = 0; k < 5; ++k) legacy.Byte(LEGACY_OFFICER_INDICES_Y + k, uint8_t(50 + k));
    const EditOfficerRecord record = Convert(legacy.Get(), &container.container);

    for (int32_t w = 0; w < 14; ++w) EXPECT_EQ(record.data.appearanceWords[w], c.words[w]) << w;
    // The bytes 21..24 and 31 are copied unchanged. 77 is entry 40 of table 16, and 190..194 are
    // entries 50..54 of table 19.
    const uint8_t expectedBytes[11] = {21, 22, 23, 24, 77, 190, 191, 192, 193, 194, 31};
    EXPECT_EQ(std::memcmp(record.data.appearanceBytes, expectedBytes, 11), 0);
    EXPECT_EQ(record.data.appearanceBytes[11], 0);
    // With the body type set, the looked-up byte 5 is repeated in bytes 13 and 14; otherwise both
    // remain 0.
    EXPECT_EQ(record.data.appearanceBytes[12], c.bytes13And14FromByte5 ? 77 : 0);
    EXPECT_EQ(record.data.appearanceBytes[13], c.bytes13And14FromByte5 ? 77 : 0);
  }
}

TEST(LegacyConversionTables, PartBytesTakeTheirTablesAndFirstMatch) {
  ConversionContainerBuilder tables;
  tables.Pair(17, 1, 11).Pair(17, 1, 99).Pair(17, 2, 12);  // the first match decides
  // Keys and results differ in each table, so a key looked up in the wrong one finds no entry. The
  // value 0x1FF does not fit a byte.
  tables.Pair(9, 3, 13).Pair(11, 4, 14).Pair(10, 5, 15).Pair(10, 6, 16).Pair(18, 7, 0x1FF);
  const ConversionContainer container(tables.Build());

  LegacyOfficerBuilder legacy;
  // Keys 1 and 2 go through table 17 and key 3 through table 9.
  for (int32_t n = 0; n < 3; ++n) legacy.Byte(LEGACY_OFFICER_KEYS_P1 + n, uint8_t(1 + n));
  // Key 4 goes through table 11 into the last element of the first group; 5 and 6 use table 10 and
  // 7 uses table 18 for the start of the second group.
  for (int32_t n = 0; n < 4; ++n) legacy.Byte(LEGACY_OFFICER_KEYS_P4 + n, uint8_t(4 + n));
  legacy.Byte(LEGACY_OFFICER_BYTES_Q, 8).Byte(LEGACY_OFFICER_BYTES_Q + 1, 9);
  EditOfficerRecord record = EmptyRecord();
  // Conversion has no source for this element, so a value set beforehand must survive.
  record.data.partBytes1[3] = 42;
  ConvertLegacyEditOfficer(&record, &legacy.Get(), &container.container, false);

  const uint8_t first[5] = {11, 12, 13, 42, 14};  // element 3 keeps
  const uint8_t second[5] = {15, 16, 0xFF, 8, 9};  // a 16-bit value keeps its low byte
  EXPECT_EQ(std::memcmp(record.data.partBytes1, first, 5), 0);
  EXPECT_EQ(std::memcmp(record.data.partBytes2, second, 5), 0);
}

TEST(LegacyConversionTables, ColourAndStyleBytesRescaleOrLookUpByVariant) {
  ConversionContainerBuilder tables;
  // Entries 0, 1, 3 and 5 of range table 21 (2 and 4 are not read).
  tables.Range(21, 0, 10).Range(21, 10, 20).Range(21, 0, 0).Range(21, 0, 3).Range(21, 0, 0)
      .Range(21, 7, 7);
  // An entry holds a key, the result for body variant 0 and the result for variant 1. Values 2 and
  // 4 are looked up here and are not rescaled, which is why their range entries are not read.
  tables.Words(23, {30, 5, 25}).Words(24, {40, 3, 9});
  const ConversionContainer container(tables.Build());

  struct Case {
    int32_t legacyFlags;  // bit 1 clear: the target is body variant 1
    uint8_t values[6];
    uint8_t expected[6];
  };
  // Rescaling is (value - low) / (high - low) times the maximum, cut to a whole number. In the
  // second row 5 lies below the low end 10 and gives 0; in the third 40 lies above 20 and gives
  // the full 20.
  const Case cases[] = {
      // 7/10 x 4 = 2.8 -> 2; (15-10)/10 x 20 = 10; 30 -> 25, held to 20;
      // 1/3 x 4 = 1.33 -> 1; 40 -> 9, held to 4; a one-point range gives 0.
      {1, {7, 15, 30, 1, 40, 9}, {2, 10, 20, 1, 4, 0}},
      // Variant 0 takes the first column; values past the range are held.
      {3, {10, 5, 30, 3, 40, 7}, {4, 0, 5, 4, 3, 0}},
      // Lookups without a match store nothing.
      {3, {0, 40, 31, 0, 41, 0}, {0, 20, 10, 0, 4, 0}},
  };
  for (const Case& c : cases) {
    LegacyOfficerBuilder legacy;
    legacy.Flags(c.legacyFlags);
    for (int32_t i = 0; i < 6; ++i) legacy.Byte(LEGACY_OFFICER_BODY_VALUES + i, c.values[i]);
    // Starts from an empty record, so the 10 and 4 in the third row are the defaults that remain
    // when a lookup finds no key.
    const EditOfficerRecord record = Convert(legacy.Get(), &container.container);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(record.data.colourStyle[i], c.expected[i]) << i;
  }
}

TEST(LegacyConversionTables, BodyShapeStepsRescaleToTheirMaxima) {
  ConversionContainerBuilder tables;
  // All 26 ranges are 0..255, so a value of 255 yields the maximum of its step and the expected
  // list below shows those maxima directly.
  for (int32_t i = 0; i < 26; ++i) tables.Range(22, 0, 255);
  const ConversionContainer container(tables.Build());
  LegacyOfficerBuilder legacy;
  for (int32_t i = 0; i < 26; ++i) legacy.Byte(LEGACY_OFFICER_PART_SIZES + i, 255);
  legacy.Byte(LEGACY_OFFICER_PART_SIZES + 12, 128);  // 128/255 x 18 = 9.03
  legacy.Byte(LEGACY_OFFICER_PART_SIZES + 0, 127);   // 127/255 x 10 = 4.98
  EditOfficerRecord record = EmptyRecord();
  // There are 26 legacy sizes but 27 steps; the last one has no source and must stay as it was.
  record.data.bodySteps[26] = 33;
  ConvertLegacyEditOfficer(&record, &legacy.Get(), &container.container, false);

  // Elements 0 and 12 are the two partial values. Both are cut, not rounded: 4.98 gives 4 although
  // 5 is nearer, and 9.03 gives 9.
  const uint8_t expected[27] = {4,  10, 10, 10, 10, 6,  6,  10, 10, 8,  6,  10, 9, 12,
                                8,  4,  4,  8,  10, 10, 10, 10, 10, 10, 10, 10, 33};
  for (int32_t i = 0; i < 27; ++i) EXPECT_EQ(record.data.bodySteps[i], expected[i]) << i;
}

TEST(LegacyConversionTables, ReferenceWordOnlyWhileTheFlagIsSet) {
  ConversionContainerBuilder tables;
  // Entries exist for 791 and for 0xFFFF as well, so the -1 expected for those keys comes from the
  // key's bound at 790 and not from a missing entry.
  tables.Pair(20, 5, 600).Pair(20, 790, 601).Pair(20, 791, 602).Pair(20, 0xFFFF, 603);
  const ConversionContainer container(tables.Build());
  struct Case {
    bool flag;
    int32_t key;
    int32_t expected;
  };
  const Case cases[] = {
      {true, 5, 600}, {true, 790, 601}, {false, 5, -1}, {true, 791, -1}, {true, -1, -1},
      {true, 6, -1},  // no entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flag << " " << c.key);
    LegacyOfficerBuilder legacy;
    legacy.Word(LEGACY_OFFICER_REFERENCE, c.key);
    // With the flag clear the reference stays -1 even for a key that has an entry.
    EXPECT_EQ(Convert(legacy.Get(), &container.container, c.flag).data.reference, c.expected);
  }
}

TEST(LegacyConversionTables, ModelKeyOutsideItsRangeLooksUpNone) {
  ConversionContainerBuilder tables;
  // The entry for 0xFFFF is the one a key of none finds, since -1 has that value in 16 bits.
  tables.Pair(25, 3, 200).Pair(25, 0xFFFF, 7).Pair(25, 4, 239).Pair(25, 5, 0xFFFF);
  const ConversionContainer container(tables.Build());
  struct Case {
    int32_t key;
    int32_t model;
  };
  // Key 128 is out of range and is looked up as none, giving 7. Result 239 is not accepted as a
  // model and key 6 has no entry, so both keep 55. A result of 0xFFFF is accepted and stores -1.
  const Case cases[] = {{3, 200}, {128, 7}, {-1, 7}, {4, 55}, {5, -1}, {6, 55}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    LegacyOfficerBuilder legacy;
    legacy.Word(LEGACY_OFFICER_MODEL_KEY, c.key);
    EditOfficerRecord record = EmptyRecord();
    record.appearance.model = 55;
    ConvertLegacyEditOfficer(&record, &legacy.Get(), &container.container, false);
    EXPECT_EQ(record.appearance.model, c.model);
  }
}

TEST(LegacyConversionTables, ByteSwappedContainerStillReadsItsEntries) {
  ConversionContainerBuilder tables;
  tables.Pair(4, 9, 1234);
  // The same kind has to be given to the writer and to Attach, as the reader learns the layout
  // from it.
  const ConversionContainer container(tables.Build(3), 3);
  LegacyOfficerBuilder legacy;
  legacy.KeyL(1, 9);
  EXPECT_EQ(Convert(legacy.Get(), &container.container).data.appearanceWords[0], 1234);
}

TEST(LegacyConversionTables, MissingOrShortTablesLeaveFieldsAsTheyWere) {
  ConversionContainerBuilder tables;
  // The lone key equals the officer's key 9, so a reader that skipped the length check would match
  // it and read a result past the end.
  tables.Words(4, {9});                 // half an entry
  tables.Words(21, {0, 10, 0});         // short of one 8-byte range
  // The officer asks for entry 4, the first one past the end of this table.
  tables.Indexed(16, 3, 5);             // entries 0..3 only
  const ConversionContainer broken(tables.Build());
  // Runs the same checks without a container and with the damaged one, as both must leave the same
  // fields alone. The cast gives both list elements one type.
  for (const LinkDataContainer* container : {static_cast<const LinkDataContainer*>(nullptr),
                                             &broken.container}) {
    LegacyOfficerBuilder legacy;
    legacy.Flags(1).KeyL(1, 9).Byte(LEGACY_OFFICER_INDEX_X, 4).Word(LEGACY_OFFICER_REFERENCE, 5);
    for (int32_t i = 0; i < 6; ++i) legacy.Byte(LEGACY_OFFICER_BODY_VALUES + i, 200);
    // A second empty record supplies the expected values, so the test does not depend on what the
    // defaults are.
    const EditOfficerRecord empty = EmptyRecord();
    const EditOfficerRecord record = Convert(legacy.Get(), container, true);
    EXPECT_EQ(std::memcmp(record.data.appearanceWords, empty.data.appearanceWords,
                          sizeof empty.data.appearanceWords),
              0);
    EXPECT_EQ(record.data.appearanceBytes[4], 0);
    EXPECT_EQ(std::memcmp(record.data.colourStyle, empty.data.colourStyle, 6), 0);
    EXPECT_EQ(std::memcmp(record.data.bodySteps, empty.data.bodySteps, 27), 0);
    // The reference is requested, but with no table to answer it the default -1 stays.
    EXPECT_EQ(record.data.reference, -1);
    EXPECT_EQ(record.appearance.model, 0);
  }
}

// -------------------------------------------------- flags and plain fields

TEST(LegacyConversionFields, FlagsNameAndSelector) {
  struct Case {
    int32_t legacyFlags;
    uint16_t targetFlags;
    uint16_t expected;
  };
  // The target's bit 1 is the inverse of the legacy body type, and bit 2 follows the legacy copied
  // bit. So 0x0007 gives 1 + 4 = 0x0005, and 0x0001 gives 1 + 2 = 0x0003 with the old bit 2
  // removed.
  const Case cases[] = {
      {0x0007, 0x0000, 0x0005},  // in use, body type, copied -> variant clear
      {0x0001, 0x0004, 0x0003},  // body type clear -> variant set; copied cleared
      {0x0000, 0x0020, 0x0023},  // other bits kept; in use always set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legacyFlags);
    LegacyOfficerBuilder legacy;
    legacy.Flags(c.legacyFlags).Byte(LEGACY_OFFICER_SELECTOR, 9).Name("Zhao", 4);
    EditOfficerRecord record = EmptyRecord();
    record.data.flags = c.targetFlags;
    record.appearance.flags = 0x10;
    // The old name fills all 12 bytes, so a short new name stored without its terminator would
    // show the old tail.
    StoreEditText(record.data.name, kEditNameBytes, "LongOldName1");
    ConvertLegacyEditOfficer(&record, &legacy.Get(), nullptr, false);
    EXPECT_EQ(record.data.flags, c.expected);
    // Conversion sets the top bit of the appearance flags and leaves the others, here 0x10, in
    // place.
    EXPECT_EQ(record.appearance.flags, 0x80000010u);
    EXPECT_STREQ(record.data.name, "Zhao");
    EXPECT_EQ(record.data.name[12], 0);
    EXPECT_EQ(record.data.selector, 9);
  }
}

// The current field holds 12 bytes and the terminator; a longer legacy name
// is cut before the first character that does not fit whole.
TEST(LegacyConversionFields, FullLegacyNameKeepsTheTerminator) {
  struct Case {
    const char* what;
    const char* legacy;  // 13 bytes
    const char* expected;
  };
  // A byte 0xA4 begins a two-byte character. In the second row the pair occupies bytes 12 and 13,
  // so it is dropped whole and 11 bytes remain; keeping its first half would leave a broken
  // character. In the last row six pairs fill the 12 bytes exactly.
  const Case cases[] = {
      {"single bytes", "ABCDEFGHIJKLM", "ABCDEFGHIJKL"},
      {"a pair across the cut", "ABCDEFGHIJK\xA4\x40", "ABCDEFGHIJK"},
      {"a pair before the cut", "ABCDEFGHIJ\xA4\x40Z", "ABCDEFGHIJ\xA4\x40"},
      {"pairs only", "\xA4\x40\xA4\x41\xA4\x42\xA4\x43\xA4\x44\xA4\x45\xA4",
       "\xA4\x40\xA4\x41\xA4\x42\xA4\x43\xA4\x44\xA4\x45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LegacyOfficerBuilder legacy;
    // All 13 bytes are filled, so the source has no terminator within them and the conversion must
    // stop by length.
    legacy.Name(c.legacy, 13);
    const EditOfficerRecord record = Convert(legacy.Get(), nullptr);
    EXPECT_STREQ(record.data.name, c.expected);
    EXPECT_EQ(record.data.name[12], 0);
  }
}

// ------------------------------------------------------------- look word 4

class LegacyConversionLookWord4 : public SingletonHeapTest {
 protected:
  // The base class has to prepare the heap before the parameter block can be allocated.
  void SetUp() override {
    SingletonHeapTest::SetUp();
    ASSERT_TRUE(AllocateRanbuParamBlock());
  }
  void TearDown() override { ReleaseRanbuParamBlock(); }
};

TEST_F(LegacyConversionLookWord4, FirstRunPositionOfTheWeaponType) {
  RanbuParamBlock* runs = GetRanbuParamBlock();
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> bytes;  // position, value
    int32_t expected;
  };
  // The search takes the first position in 291..387 whose byte equals the weapon type, and 291 if
  // there is none. In the third row the matching bytes sit just outside both ends, so they must
  // not be found.
  const Case cases[] = {
      {{}, 291},
      {{{300, 91}, {310, 91}}, 300},
      {{{290, 91}, {388, 91}}, 291},  // outside 291..387
      {{{387, 91}}, 387},
      {{{291, 90}, {295, 91}}, 295},
  };
  for (const Case& c : cases) {
    // Removes the bytes of the previous row, which could otherwise be found first.
    ResetRanbuParamBlock(runs);
    for (const auto& [at, value] : c.bytes) SetRanbuParamByte(runs, at, value);
    LegacyOfficerBuilder legacy;
    legacy.Word(LEGACY_OFFICER_WEAPON_KIND, 36);  // type 91
    EXPECT_EQ(Convert(legacy.Get(), nullptr).appearance.lookWords[3], c.expected);
  }
}

// ------------------------------------------------------------ the whole record

std::unique_ptr<LegacyWorkRecord> MakeWorkRecord() {
  auto record = std::make_unique<LegacyWorkRecord>();
  std::memset(record.get(), 0, sizeof(LegacyWorkRecord));
  return record;
}

std::unique_ptr<EditDataBlock> MakeLegacyEditBlock() {
  auto block = std::make_unique<EditDataBlock>();
  InitEditDataBlock(block.get());
  return block;
}

// Copies the whole block as bytes, so a test can prove that a call changed nothing in it.
std::vector<uint8_t> Snapshot(const EditDataBlock& block) {
  std::vector<uint8_t> bytes(sizeof block);
  std::memcpy(bytes.data(), &block, sizeof block);
  return bytes;
}

// The selector is copied through the conversion unchanged and so serves as a label that tells
// which legacy officer reached which slot.
void MarkLegacy(LegacyEditOfficer* officer, int32_t flags, int32_t selector) {
  officer->bytes[LEGACY_OFFICER_FLAGS] = static_cast<uint8_t>(flags);
  officer->bytes[LEGACY_OFFICER_SELECTOR] = static_cast<uint8_t>(selector);
}

TEST(LegacyConversionRecord, SystemDataFillsFreeSlotsInOrder) {
  auto work = MakeWorkRecord();
  MarkLegacy(&work->officers[0], 1, 10);
  MarkLegacy(&work->officers[1], 0, 11);  // not in use: not converted
  MarkLegacy(&work->officers[2], 1, 12);
  MarkLegacy(&work->officers[199], 1, 13);
  auto block = MakeLegacyEditBlock();
  // Slots 0 and 2 are occupied, so the conversion has to step over them and must not overwrite
  // them.
  SetEditOfficerInUse(&block->officers[0].data, true);
  SetEditOfficerInUse(&block->officers[2].data, true);

  ASSERT_TRUE(ConvertLegacyEditOfficers(block.get(), nullptr, kLegacyConvertSystemData,
                                        work.get(), false));
  struct Slot {
    int32_t n;
    bool inUse;
    int32_t selector;
  };
  // Officers 0, 2 and 199 land in the free slots 1, 3 and 4. Selector 2 is the initial value, so
  // it marks slots that were not written.
  const Slot slots[] = {{0, true, 2}, {1, true, 10}, {2, true, 2}, {3, true, 12},
                        {4, true, 13}, {5, false, 2}};
  for (const Slot& s : slots) {
    SCOPED_TRACE(s.n);
    EXPECT_EQ(IsEditOfficerInUse(&block->officers[s.n].data), s.inUse);
    EXPECT_EQ(block->officers[s.n].data.selector, s.selector);
  }
}

TEST(LegacyConversionRecord, NothingConvertedWhenEverySlotIsInUse) {
  auto work = MakeWorkRecord();
  for (LegacyEditOfficer& officer : work->officers) MarkLegacy(&officer, 1, 77);
  auto block = MakeLegacyEditBlock();
  for (EditOfficerRecord& officer : block->officers) SetEditOfficerInUse(&officer.data, true);
  const std::vector<uint8_t> before = Snapshot(*block);
  // A full block is not an error: the call reports success although no officer found room.
  EXPECT_TRUE(ConvertLegacyEditOfficers(block.get(), nullptr, kLegacyConvertSystemData,
                                        work.get(), true));
  EXPECT_TRUE(Snapshot(*block) == before);
}

TEST(LegacyConversionRecord, LastFreeSlotTakesTheFirstOfficerOnly) {
  auto work = MakeWorkRecord();
  MarkLegacy(&work->officers[3], 1, 30);
  MarkLegacy(&work->officers[4], 1, 40);
  auto block = MakeLegacyEditBlock();
  for (EditOfficerRecord& officer : block->officers) SetEditOfficerInUse(&officer.data, true);
  // Leaves slot 849 as the single free one, so the search must run past all slots before it.
  SetEditOfficerInUse(&block->officers[849].data, false);
  EXPECT_TRUE(ConvertLegacyEditOfficers(block.get(), nullptr, kLegacyConvertSystemData,
                                        work.get(), false));
  EXPECT_EQ(block->officers[849].data.selector, 30);
  // Officer 4 finds no room and is dropped; it must not spill over into the spare officer.
  EXPECT_EQ(block->spareOfficer.data.selector, 2);
}

TEST(LegacyConversionRecord, EditDataGoesIntoTheSpareOfficer) {
  auto work = MakeWorkRecord();
  MarkLegacy(&work->editOfficer, 0, 21);  // converted whatever its in-use bit
  // This officer is in use but belongs to the other mode, so it must not reach the slots.
  MarkLegacy(&work->officers[0], 1, 22);
  auto block = MakeLegacyEditBlock();
  ASSERT_TRUE(ConvertLegacyEditOfficers(block.get(), nullptr, kLegacyConvertEditData,
                                        work.get(), false));
  EXPECT_EQ(block->spareOfficer.data.selector, 21);
  // The conversion itself sets the in-use bit, as the legacy officer had it clear.
  EXPECT_TRUE(IsEditOfficerInUse(&block->spareOfficer.data));
  EXPECT_FALSE(IsEditOfficerInUse(&block->officers[0].data));
}

TEST(LegacyConversionRecord, RefusesWhatItCannotConvert) {
  auto work = MakeWorkRecord();
  // Both sources hold an officer that could be converted, so a refusal below is due to the mode or
  // the missing pointer.
  MarkLegacy(&work->officers[0], 1, 10);
  MarkLegacy(&work->editOfficer, 1, 10);
  auto block = MakeLegacyEditBlock();
  const std::vector<uint8_t> before = Snapshot(*block);
  struct Case {
    const char* what;
    EditDataBlock* block;
    int32_t mode;
    const LegacyWorkRecord* record;
  };
  const Case cases[] = {
      {"mode 2", block.get(), 2, work.get()},
      {"mode -1", block.get(), -1, work.get()},
      {"no record", block.get(), kLegacyConvertSystemData, nullptr},
      {"no block", nullptr, kLegacyConvertEditData, work.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ConvertLegacyEditOfficers(c.block, nullptr, c.mode, c.record, false));
  }
  // A refused call must leave the block exactly as it was, which also rules out a partial
  // conversion.
  EXPECT_TRUE(Snapshot(*block) == before);
}

class LegacyConversionGlobal : public SingletonHeapTest {
 protected:
  void TearDown() override { ReleaseEditDataBlock(); }
};

TEST_F(LegacyConversionGlobal, ConvertsIntoTheGlobalBlock) {
  auto work = MakeWorkRecord();
  MarkLegacy(&work->officers[0], 1, 10);
  // This overload works on the global block and reports failure while that block has not been
  // allocated.
  EXPECT_FALSE(ConvertLegacyEditOfficers(kLegacyConvertSystemData, work.get(), false));
  ASSERT_TRUE(AllocateEditDataBlock());
  EXPECT_TRUE(ConvertLegacyEditOfficers(kLegacyConvertSystemData, work.get(), false));
  EXPECT_EQ(GetEditDataBlock()->officers[0].data.selector, 10);
  // The zeroed legacy officer has weapon kind 0, which gives type 1.
  EXPECT_EQ(GetEditDataBlock()->officers[0].appearance.weaponType, 1);
}

}  // namespace
