// The small work records beside the realm work tables: bounded readers,
// initial states, setters that keep their accepted sets, the word bit
// sets, the program-wide flag and record, the vector presets and the
// 112-byte block's typed table.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "game/data/state/four_digit_counter.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/realm_work_flag.h"
#include "game/data/state/work_animal_record.h"
#include "game/data/state/work_bit_set_record.h"
#include "game/data/state/work_flag_record.h"
#include "game/data/state/work_id_pair_record.h"
#include "game/data/state/work_id_record.h"
#include "game/data/state/work_packed_record.h"
#include "game/data/state/work_static_record.h"
#include "game/data/state/work_triple_record.h"
#include "game/data/state/work_value_record.h"
#include "game/data/state/work_vector_preset.h"
#include "game/data/state/work_word_bits.h"
#include "game/data/state/work_word_table.h"
#include "tests/game/data/state/singleton_heap_fixture.h"

namespace {

// Views the raw test buffer as a record. The buffers are aligned to 16 bytes, and the const form
// serves the read side, so that an accessor under test is not handed a writable record.
template <typename R>
const R* AsSmallRecord(const uint8_t* bytes) {
  return reinterpret_cast<const R*>(bytes);
}
template <typename R>
R* AsSmallRecord(uint8_t* bytes) {
  return reinterpret_cast<R*>(bytes);
}

// ------------------------------------------------------------ bounded readers
// The record starts as the fill byte; `set` stores the value under test and
// `read` reads it back through the accessor.
struct SmallReadCase {
  const char* name;
  // A non-zero fill matters in the out-of-range cases: if the bound were missing, the reader would
  // return memory made of the fill and not the fallback.
  uint8_t fill;
  // Does nothing where the fill alone is the value under test.
  std::function<void(uint8_t*)> set;
  std::function<int32_t(const uint8_t*)> read;
  int32_t expected;
};

// Many cases pair the last accepted value or index with the first refused one: animal 279 reads
// back but 280 gives -1, and link 34 passes but 35 does not. Bit 99 lies in 32-bit word 99 / 32 =
// 3 at position 99 % 32 = 3, hence bits[3] = 1u << 3. The fills also tell signed from unsigned
// reads: 0xF0 is 240 as an unsigned byte and -16 as a signed one.
const SmallReadCase kSmallReadCases[] = {
    {"bit20 bit 99", 0, [](uint8_t* b) { AsSmallRecord<WorkBitSetRecord>(b)->bits[3] = 1u << 3; },
     [](const uint8_t* b) { return int32_t{TestWorkBitSetRecordBit(AsSmallRecord<WorkBitSetRecord>(b), 99)}; }, 1},
    {"bit20 bit 100 outside", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return int32_t{TestWorkBitSetRecordBit(AsSmallRecord<WorkBitSetRecord>(b), 100)}; }, 0},
    {"bit20 bit -1 outside", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return int32_t{TestWorkBitSetRecordBit(AsSmallRecord<WorkBitSetRecord>(b), -1)}; }, 0},
    {"bit20 id as stored", 0, [](uint8_t* b) { AsSmallRecord<WorkBitSetRecord>(b)->id = 120; },
     [](const uint8_t* b) { return GetWorkBitSetRecordId(AsSmallRecord<WorkBitSetRecord>(b)); }, 120},
    {"flag bit 9", 0, [](uint8_t* b) { AsSmallRecord<WorkFlagRecord>(b)->flags = 1u << 9; },
     [](const uint8_t* b) { return int32_t{TestWorkFlagRecordFlag(AsSmallRecord<WorkFlagRecord>(b), 9)}; }, 1},
    {"flag bit 10 outside", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return int32_t{TestWorkFlagRecordFlag(AsSmallRecord<WorkFlagRecord>(b), 10)}; }, 0},
    {"flag byte element 1 signed", 0xFE, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkFlagRecordField(AsSmallRecord<WorkFlagRecord>(b), WORK_FLAG_RECORD_BYTE, 1); }, -2},
    {"flag byte element 2", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkFlagRecordField(AsSmallRecord<WorkFlagRecord>(b), WORK_FLAG_RECORD_BYTE, 2); }, -1},
    {"flag byte A unsigned", 0xF0, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkFlagRecordField(AsSmallRecord<WorkFlagRecord>(b), WORK_FLAG_RECORD_BYTE_A); }, 240},
    {"flag byte B signed", 0xF0, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkFlagRecordField(AsSmallRecord<WorkFlagRecord>(b), WORK_FLAG_RECORD_BYTE_B); }, -16},
    {"flag value", 0, [](uint8_t* b) { AsSmallRecord<WorkFlagRecord>(b)->value = -70000; },
     [](const uint8_t* b) { return GetWorkFlagRecordField(AsSmallRecord<WorkFlagRecord>(b), WORK_FLAG_RECORD_VALUE); }, -70000},
    {"id pair id element 1", 0, [](uint8_t* b) { AsSmallRecord<WorkIdPairRecord>(b)->ids[1] = 77; },
     [](const uint8_t* b) { return GetWorkIdPairRecordId(AsSmallRecord<WorkIdPairRecord>(b), 1); }, 77},
    {"id pair id element 2", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkIdPairRecordId(AsSmallRecord<WorkIdPairRecord>(b), 2); }, -1},
    {"id pair value element 1", 0, [](uint8_t* b) { AsSmallRecord<WorkIdPairRecord>(b)->values[1] = 5; },
     [](const uint8_t* b) { return GetWorkIdPairRecordValue(AsSmallRecord<WorkIdPairRecord>(b), 1); }, 5},
    {"animal 279", 0, [](uint8_t* b) { AsSmallRecord<WorkAnimalRecord>(b)->animal = 279; },
     [](const uint8_t* b) { return GetWorkAnimalField(AsSmallRecord<WorkAnimalRecord>(b), WORK_ANIMAL_ANIMAL); }, 279},
    {"animal 280", 0, [](uint8_t* b) { AsSmallRecord<WorkAnimalRecord>(b)->animal = 280; },
     [](const uint8_t* b) { return GetWorkAnimalField(AsSmallRecord<WorkAnimalRecord>(b), WORK_ANIMAL_ANIMAL); }, -1},
    {"animal negative", 0, [](uint8_t* b) { AsSmallRecord<WorkAnimalRecord>(b)->animal = -5; },
     [](const uint8_t* b) { return GetWorkAnimalField(AsSmallRecord<WorkAnimalRecord>(b), WORK_ANIMAL_ANIMAL); }, -1},
    {"animal link 34", 0, [](uint8_t* b) { AsSmallRecord<WorkAnimalRecord>(b)->links[3] = 34; },
     [](const uint8_t* b) { return GetWorkAnimalField(AsSmallRecord<WorkAnimalRecord>(b), WORK_ANIMAL_LINK, 3); }, 34},
    {"animal link 35", 0, [](uint8_t* b) { AsSmallRecord<WorkAnimalRecord>(b)->links[0] = 35; },
     [](const uint8_t* b) { return GetWorkAnimalField(AsSmallRecord<WorkAnimalRecord>(b), WORK_ANIMAL_LINK, 0); }, -1},
    {"animal link element 4", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkAnimalField(AsSmallRecord<WorkAnimalRecord>(b), WORK_ANIMAL_LINK, 4); }, -1},
    {"animal value B unsigned", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkAnimalField(AsSmallRecord<WorkAnimalRecord>(b), WORK_ANIMAL_VALUE_B); }, 0xFFFF},
    {"animal entry value 89", 0, [](uint8_t* b) { AsSmallRecord<WorkAnimalEntry>(b)->value = 89; },
     [](const uint8_t* b) { return GetWorkAnimalEntryValue(AsSmallRecord<WorkAnimalEntry>(b)); }, 89},
    {"animal entry value 90", 0, [](uint8_t* b) { AsSmallRecord<WorkAnimalEntry>(b)->value = 90; },
     [](const uint8_t* b) { return GetWorkAnimalEntryValue(AsSmallRecord<WorkAnimalEntry>(b)); }, -1},
    {"animal entry value negative", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkAnimalEntryValue(AsSmallRecord<WorkAnimalEntry>(b)); }, -1},
    {"word table entry 39 signed", 0, [](uint8_t* b) { AsSmallRecord<WorkWordTable>(b)->words[39] = -300; },
     [](const uint8_t* b) { return GetWorkWordTableEntry(AsSmallRecord<WorkWordTable>(b), 39); }, -300},
    {"word table entry 40", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkWordTableEntry(AsSmallRecord<WorkWordTable>(b), 40); }, -1},
    {"word table entry -1", 0x01, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkWordTableEntry(AsSmallRecord<WorkWordTable>(b), -1); }, -1},
    {"value28 byte unsigned", 0xC8, [](uint8_t*) {},
     [](const uint8_t* b) { return GetWorkValueRecordField(AsSmallRecord<WorkValueRecord>(b), WORK_VALUE_RECORD_BYTE); }, 200},
    {"value28 value F", 0, [](uint8_t* b) { AsSmallRecord<WorkValueRecord>(b)->valueF = -9; },
     [](const uint8_t* b) { return GetWorkValueRecordField(AsSmallRecord<WorkValueRecord>(b), WORK_VALUE_RECORD_VALUE_F); }, -9},
    {"counter unsigned", 0xFF, [](uint8_t*) {},
     [](const uint8_t* b) { return GetFourDigitCounter(AsSmallRecord<FourDigitCounter>(b)); }, 0xFFFF},
};

TEST(RealmWorkSmallRecords, BoundedReaders) {
  for (const SmallReadCase& c : kSmallReadCases) {
    SCOPED_TRACE(c.name);
    // Shared by all record types, so it must be as large as the largest of them and aligned for
    // each.
    alignas(16) uint8_t record[80];
    std::memset(record, c.fill, sizeof record);
    // The setter runs after the fill, which would otherwise wipe out the stored value.
    c.set(record);
    EXPECT_EQ(c.read(record), c.expected);
  }
}

// The fallback differs by the kind of result: ids and fields give -1, bit tests false, the block
// getter null and the four-digit counter 0. A caller therefore can't tell a missing counter from
// one that stands at zero.
TEST(RealmWorkSmallRecords, NullRecordsReadTheirFallback) {
  EXPECT_FALSE(TestWorkBitSetRecordBit(nullptr, 0));
  EXPECT_EQ(GetWorkBitSetRecordId(nullptr), -1);
  EXPECT_FALSE(TestWorkFlagRecordFlag(nullptr, 0));
  EXPECT_EQ(GetWorkFlagRecordField(nullptr, WORK_FLAG_RECORD_VALUE), -1);
  // The cast gives the null a record type; a bare nullptr would fit a const and a non-const
  // overload equally well.
  EXPECT_EQ(GetWorkFlagRecordBlock(static_cast<WorkFlagRecord*>(nullptr)), nullptr);
  EXPECT_EQ(GetWorkIdRecordId(nullptr), -1);
  EXPECT_EQ(GetWorkId(nullptr), -1);
  EXPECT_EQ(GetWorkIdPairRecordId(nullptr, 0), -1);
  EXPECT_EQ(GetWorkAnimalField(nullptr, WORK_ANIMAL_ANIMAL), -1);
  EXPECT_EQ(GetWorkAnimalEntryValue(nullptr), -1);
  EXPECT_EQ(GetWorkWordTableEntry(nullptr, 0), -1);
  EXPECT_EQ(GetWorkValueRecordField(nullptr, WORK_VALUE_RECORD_VALUE_A), -1);
  EXPECT_EQ(GetFourDigitCounter(nullptr), 0);
  // Initialisers and setters must not touch memory through a null record.
  InitWorkBitSetRecord(nullptr);
  SetWorkBitSetRecordId(nullptr, 1);
  InitWorkIdRecord(nullptr);
  InitWorkIdPairRecord(nullptr);
  InitWorkId(nullptr);
  InitWorkAnimalRecord(nullptr);
  ConstructMarkedWorkTripleRecord(nullptr);
  ConstructWorkTripleRecord(nullptr);
  InitWorkValueRecord(nullptr);
  ConstructWorkValueEntry(nullptr);
  SetFourDigitCounter(nullptr, 1);
  ResetWorkPackedRecord(nullptr);
}

TEST(RealmWorkSmallRecords, FlagRecordBlockIsItsMember) {
  WorkFlagRecord record{};
  EXPECT_EQ(GetWorkFlagRecordBlock(&record), &record.block);
  // A const pointer must lead to the same member, not to a copy.
  const WorkFlagRecord& view = record;
  EXPECT_EQ(GetWorkFlagRecordBlock(&view), &record.block);
}

// ----------------------------------------------------------- initial states
// The record starts as garbage; after its initialiser every byte must be
// zero except the listed ones.
struct InitCase {
  const char* name;
  // Only this many bytes are compared; the byte after them serves as a guard.
  size_t size;
  std::function<void(uint8_t*)> init;
  // Offsets count from the start of the record, so a member that is not at the front is named
  // through offsetof.
  std::vector<std::pair<size_t, uint8_t>> nonZero;
};

// Describes a field of -1 in memory. All its bytes are 0xFF whatever its width, so Ones(0, 4)
// stands for one 32-bit -1 and Ones(0, 8) for two neighbouring ones.
std::vector<std::pair<size_t, uint8_t>> Ones(size_t first, size_t count) {
  std::vector<std::pair<size_t, uint8_t>> bytes;
  for (size_t i = first; i < first + count; ++i) bytes.emplace_back(i, 0xFF);
  return bytes;
}

TEST(RealmWorkSmallRecords, InitialStates) {
  // An empty list means that the record must be all zero. The marked and the plain triple differ
  // in byte 3 only, which the marked one sets to 0x50.
  const InitCase cases[] = {
      {"bit record 20", sizeof(WorkBitSetRecord), [](uint8_t* b) { InitWorkBitSetRecord(AsSmallRecord<WorkBitSetRecord>(b)); },
       Ones(offsetof(WorkBitSetRecord, id), 1)},
      {"id record", sizeof(WorkIdRecord), [](uint8_t* b) { InitWorkIdRecord(AsSmallRecord<WorkIdRecord>(b)); }, Ones(0, 4)},
      {"id pair record", sizeof(WorkIdPairRecord),
       [](uint8_t* b) { InitWorkIdPairRecord(AsSmallRecord<WorkIdPairRecord>(b)); }, Ones(0, 8)},
      {"single id", sizeof(WorkId), [](uint8_t* b) { InitWorkId(AsSmallRecord<WorkId>(b)); }, Ones(0, 4)},
      {"animal record", sizeof(WorkAnimalRecord),
       [](uint8_t* b) { InitWorkAnimalRecord(AsSmallRecord<WorkAnimalRecord>(b)); },
       Ones(offsetof(WorkAnimalRecord, animal), 2)},
      {"marked triple", sizeof(WorkTripleRecord),
       [](uint8_t* b) { ConstructMarkedWorkTripleRecord(AsSmallRecord<WorkTripleRecord>(b)); }, {{3, 0x50}}},
      {"plain triple", sizeof(WorkTripleRecord),
       [](uint8_t* b) { ConstructWorkTripleRecord(AsSmallRecord<WorkTripleRecord>(b)); }, {}},
      {"value record 28", sizeof(WorkValueRecord),
       [](uint8_t* b) { InitWorkValueRecord(AsSmallRecord<WorkValueRecord>(b)); }, {}},
      {"value entry", sizeof(WorkValueEntry),
       [](uint8_t* b) { ConstructWorkValueEntry(AsSmallRecord<WorkValueEntry>(b)); }, {}},
      {"packed record 16", sizeof(WorkPackedRecord),
       [](uint8_t* b) { ResetWorkPackedRecord(AsSmallRecord<WorkPackedRecord>(b)); }, {}},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to be larger than every record listed, since the byte at c.size is read as well.
    alignas(16) uint8_t record[40];
    // 0x5A is neither 0 nor 0xFF, so a byte that the initialiser leaves out shows up in the
    // comparison.
    std::memset(record, 0x5A, sizeof record);
    c.init(record);
    std::vector<uint8_t> expected(c.size, 0);
    for (const auto& [offset, value] : c.nonZero) expected[offset] = value;
    EXPECT_EQ(std::vector<uint8_t>(record, record + c.size), expected);
    EXPECT_EQ(record[c.size], 0x5A) << "wrote past the record";
  }
}

TEST(RealmWorkSmallRecords, InitialisedRecordsReadAsNone) {
  WorkBitSetRecord bits;
  // All bits are set first, so that the loop below proves that the initialiser clears them.
  std::memset(&bits, 0xFF, sizeof bits);
  InitWorkBitSetRecord(&bits);
  for (int32_t bit = 0; bit < kWorkBitSetRecordBits; ++bit) EXPECT_FALSE(TestWorkBitSetRecordBit(&bits, bit));
  EXPECT_EQ(GetWorkBitSetRecordId(&bits), -1);

  WorkAnimalRecord animal;
  InitWorkAnimalRecord(&animal);
  EXPECT_EQ(GetWorkAnimalField(&animal, WORK_ANIMAL_ANIMAL), -1);
  // A cleared link reads as 0, which lies inside the accepted range, so a fresh record is told by
  // its animal of -1 and not by its links.
  EXPECT_EQ(GetWorkAnimalField(&animal, WORK_ANIMAL_LINK, 0), 0);

  WorkIdPairRecord pair;
  InitWorkIdPairRecord(&pair);
  EXPECT_EQ(GetWorkIdPairRecordId(&pair, 1), -1);
  EXPECT_EQ(GetWorkIdPairRecordValue(&pair, 1), 0);
}

// --------------------------------------------------------------- setters
TEST(RealmWorkSmallRecords, SettersKeepTheirAcceptedSets) {
  struct Case {
    const char* name;
    int32_t value;
    int32_t expected;  // read back after the set, from the initial state
    std::function<int32_t(int32_t)> setAndRead;
  };
  const auto bitId = [](int32_t value) {
    WorkBitSetRecord record;
    InitWorkBitSetRecord(&record);
    // A refused value must leave what was there. The 7 tells that apart from the initial -1, which
    // is itself an accepted value.
    record.id = 7;
    SetWorkBitSetRecordId(&record, value);
    return GetWorkBitSetRecordId(&record);
  };
  const auto counter = [](int32_t value) {
    FourDigitCounter record{123};
    SetFourDigitCounter(&record, value);
    return GetFourDigitCounter(&record);
  };
  // The id takes -1 to 99, where -1 empties it; the counter takes 0 to 9998 and already refuses
  // 9999. The counter is 16 bits wide, so 65535 would fit and -1 would turn into 65535 if it were
  // cut down without a check.
  const Case cases[] = {
      {"bit20 id 99", 99, 99, bitId},       {"bit20 id 0", 0, 0, bitId},
      {"bit20 id -1", -1, -1, bitId},       {"bit20 id 100", 100, 7, bitId},
      {"bit20 id -2", -2, 7, bitId},        {"counter 9998", 9998, 9998, counter},
      {"counter 0", 0, 0, counter},         {"counter 9999", 9999, 123, counter},
      {"counter 65535", 65535, 123, counter}, {"counter -1", -1, 123, counter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.setAndRead(c.value), c.expected);
  }
}

// ------------------------------------------------------ word bit sets
TEST(RealmWorkSmallRecords, WordBitsAddressWordAndBit) {
  struct Case {
    int32_t bit;
    int32_t word;       // -1: outside the set
    uint16_t mask;
  };
  // The word is bit / 16 and the mask 1 << (bit % 16): bit 47 gives word 2 and position 15, so
  // 0x8000. With three words the set ends at bit 47, and 48 and -1 lie outside.
  const Case cases[] = {{0, 0, 0x0001}, {15, 0, 0x8000}, {16, 1, 0x0001}, {47, 2, 0x8000},
                        {48, -1, 0},    {-1, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    uint16_t words[4] = {};  // the fourth word is not part of the set
    SetWorkWordBit(words, 3, c.bit, true);
    // For an outside bit c.word is -1, which no w equals, so all four words must stay 0.
    for (int32_t w = 0; w < 4; ++w) EXPECT_EQ(words[w], w == c.word ? c.mask : 0) << w;
    EXPECT_EQ(TestWorkWordBit(words, 3, c.bit), c.word >= 0);
    // The second half starts from all ones, so that clearing has to remove exactly one bit.
    std::memset(words, 0xFF, sizeof words);
    SetWorkWordBit(words, 3, c.bit, false);
    for (int32_t w = 0; w < 4; ++w) {
      // The ~ works on int and gives 0xFFFFFFFE for mask 1; the cast brings it back to 0xFFFE
      // before the comparison.
      EXPECT_EQ(words[w], w == c.word ? static_cast<uint16_t>(~c.mask) : 0xFFFF) << w;
    }
    // For bit 48 the word behind the set is still all ones, so false can only come from the bound
    // check.
    EXPECT_FALSE(TestWorkWordBit(words, 3, c.bit));
  }
  EXPECT_FALSE(TestWorkWordBit(nullptr, 3, 0));
  SetWorkWordBit(nullptr, 3, 0, true);
}

// ------------------------------------------- program-wide flag and record
TEST(RealmWorkSmallRecords, FlagIsRaisedUntilCleared) {
  // The flag is shared by the whole program, so the test brings it to a known state first and
  // leaves it cleared at the end.
  ClearRealmWorkFlag();
  EXPECT_FALSE(IsRealmWorkFlagSet());
  SetRealmWorkFlag();
  // Raised twice but cleared once below: the flag does not count.
  SetRealmWorkFlag();
  EXPECT_TRUE(IsRealmWorkFlagSet());
  ClearRealmWorkFlag();
  EXPECT_FALSE(IsRealmWorkFlagSet());
}

TEST(RealmWorkSmallRecords, StaticRecordResetReturnsItCleared) {
  WorkStaticRecord* record = GetWorkStaticRecord();
  ASSERT_NE(record, nullptr);
  // Each member checked below is made non-zero first. The reset must clear them in place and
  // return the address that the getter gave, so that pointers already held still lead to the
  // record.
  record->flag = 1;
  record->words[0] = 0xDEADBEEF;
  record->words[1] = 5;
  EXPECT_EQ(ResetWorkStaticRecord(), record);
  EXPECT_EQ(record->flag, 0);
  EXPECT_EQ(record->words[0], 0u);
  EXPECT_EQ(record->words[1], 0u);
}

// ----------------------------------------------------------- vector presets
TEST(RealmWorkSmallRecords, VectorPresetsAreTheNearestFloats) {
  // Bit patterns of the floats for 0.8, 0.75, 0.92, 0.96 and 1. Comparing bits and not values
  // catches a constant that is off by one in the last place.
  constexpr uint32_t k08 = 0x3F4CCCCD, k075 = 0x3F400000, k092 = 0x3F6B851F, k096 = 0x3F75C28F,
                     k1 = 0x3F800000;
  struct Case {
    int32_t id;
    uint32_t bits[4];
  };
  const Case cases[] = {
      {WORK_VECTOR_PRESET_0, {k08, k1, k1, 0}},     {WORK_VECTOR_PRESET_1, {k075, k1, k1, 0}},
      {WORK_VECTOR_PRESET_2, {k08, k1, k1, 0}},     {WORK_VECTOR_PRESET_3, {k092, k1, k1, 0}},
      {WORK_VECTOR_PRESET_4, {k096, k096, k096, 0}}, {WORK_VECTOR_PRESET_5, {k092, k092, k092, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // All four parts start at 9, a value that no preset uses, so a part left unwritten is noticed;
    // this matters for w, which has to become 0.
    hxgl::S_VECTOR4 v{9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(ConstructWorkVectorPreset(&v, c.id), &v);
    const float got[4] = {v.x, v.y, v.z, v.w};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::bit_cast<uint32_t>(got[i]), c.bits[i]) << i;
  }
  // One below and one past the valid ids. A refused id gives null and must leave the vector alone.
  for (int32_t bad : {-1, int32_t{WORK_VECTOR_PRESET_COUNT}}) {
    hxgl::S_VECTOR4 v{9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(ConstructWorkVectorPreset(&v, bad), nullptr);
    EXPECT_EQ(v.x, 9.0f);
  }
  EXPECT_EQ(ConstructWorkVectorPreset(nullptr, WORK_VECTOR_PRESET_0), nullptr);
}

// ------------------------------------------------- the 112-byte block
TEST(RealmWorkSmallRecords, ValueRecordGetterCoversFourRecords) {
  // The valid positions are 0 to 3. Anything else gives null, which the field reader in turn reads
  // as -1.
  WorkValueTable table{};
  EXPECT_EQ(GetWorkValueRecord(&table, 0), &table.records[0]);
  EXPECT_EQ(GetWorkValueRecord(&table, 3), &table.records[3]);
  EXPECT_EQ(GetWorkValueRecord(&table, 4), nullptr);
  EXPECT_EQ(GetWorkValueRecord(&table, -1), nullptr);
  EXPECT_EQ(GetWorkValueRecord(static_cast<WorkValueTable*>(nullptr), 0), nullptr);
}

using WorkValueSingletonTest = SingletonHeapTest;

// Four records of 28 bytes make up the 112. The size registered for the singleton must equal that
// of the typed table, since the getter hands out the raw block as that type.
TEST_F(WorkValueSingletonTest, TableIsThe112ByteBlockAndStartsCleared) {
  EXPECT_EQ(GetGameSingletonSize(GAME_SINGLETON_WORK_VALUE_TABLE), sizeof(WorkValueTable));
  ASSERT_EQ(GetWorkValueTable(), nullptr);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_WORK_VALUE_TABLE));
  WorkValueTable* table = GetWorkValueTable();
  ASSERT_EQ(static_cast<void*>(table), GetGameSingleton(GAME_SINGLETON_WORK_VALUE_TABLE));
  // Each field has to read 0 right after creation. A record that could not be found would read as
  // -1 and fail here too.
  for (int32_t n = 0; n < kWorkValueRecordCount; ++n) {
    const WorkValueRecord* record = GetWorkValueRecord(table, n);
    for (int32_t id = 0; id < WORK_VALUE_RECORD_FIELD_COUNT; ++id) {
      EXPECT_EQ(GetWorkValueRecordField(record, static_cast<WORK_VALUE_RECORD_FIELD_ID>(id)), 0);
    }
  }
  // The typed getter follows the singleton: null before creation and null again after the release.
  ReleaseGameSingleton(GAME_SINGLETON_WORK_VALUE_TABLE);
  EXPECT_EQ(GetWorkValueTable(), nullptr);
}

}  // namespace
