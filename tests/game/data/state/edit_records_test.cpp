// Edit data: the save forms of the edit stores in every archive mode, the
// officer's full and preset forms, the resets that leave bytes alone, the
// accessors' bounds, the global tables' life and the earlier edition's
// payload.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/legacy_edit_payload.h"
#include "game/data/tables/serial_stream.h"
#include "tests/game/data/state/singleton_heap_fixture.h"

namespace {

// The memory is cleared before the defaults go in because the record resets skip some bytes.
// Without the memset those bytes would hold whatever the allocation left, and tests comparing
// contents could vary from run to run.
std::unique_ptr<EditDataBlock> MakeBlock() {
  auto block = std::make_unique<EditDataBlock>();
  std::memset(static_cast<void*>(block.get()), 0, sizeof(EditDataBlock));
  InitEditDataBlock(block.get());
  return block;
}

// Built the same way as the block: zeros first, then the defaults, so entries start with selector
// 2 and bytes that the resets skip are 0.
std::unique_ptr<EditOfficerTable> MakeEditTable() {
  auto table = std::make_unique<EditOfficerTable>();
  std::memset(static_cast<void*>(table.get()), 0, sizeof(EditOfficerTable));
  InitEditOfficerTable(table.get());
  return table;
}

const uint8_t* RawBytes(const void* p) { return static_cast<const uint8_t*>(p); }

// ------------------------------------------------ save forms in every mode

// One store form: how to serialise a fresh copy, its size, and a marker
// word placed at a known stream offset by the record it belongs to.
struct FormCase {
  const char* name;
  // Exact length of the whole form. The test requires the archive to stop there and a stream one
  // byte shorter to be refused.
  uint32_t bytes;
  // Stream position of the marker word, counted from the start of the form. It has no effect when
  // marker is null.
  uint32_t markerOffset;
  // Gets both stores although a form uses at most one of them, so that one signature serves the
  // whole table.
  std::function<bool(CArchive&, EditDataBlock&, EditOfficerTable&)> serialize;
  // Returns the word in memory that must meet markerOffset in the stream. Null means that only the
  // size is checked.
  std::function<uint16_t*(EditDataBlock&, EditOfficerTable&)> marker;
};

// The block offsets add up from the record counts and saved sizes: 850 officers of 192 bytes end
// at 163200, 50 soldiers of 20 at 164200, 150 horses of 76 at 175600, and 20 flags of 16 at
// 175920. Armies take 64 bytes each with their word at 20. A changed record size or count moves
// every later offset, so these rows must be changed together.
const FormCase kForms[] = {
    {"BlockOfficer0", kEditDataBlockSavedBytes, 0,
     [](CArchive& a, EditDataBlock& b, EditOfficerTable&) { return SerializeEditDataBlock(a, &b); },
     [](EditDataBlock& b, EditOfficerTable&) { return &b.officers[0].data.flags; }},
    {"BlockSoldiers", kEditDataBlockSavedBytes, 163200,
     [](CArchive& a, EditDataBlock& b, EditOfficerTable&) { return SerializeEditDataBlock(a, &b); },
     [](EditDataBlock& b, EditOfficerTable&) { return &b.soldiers[0].word; }},
    {"BlockHorses", kEditDataBlockSavedBytes, 164200,
     [](CArchive& a, EditDataBlock& b, EditOfficerTable&) { return SerializeEditDataBlock(a, &b); },
     [](EditDataBlock& b, EditOfficerTable&) { return &b.horses[0].look.word; }},
    {"BlockFlags", kEditDataBlockSavedBytes, 175600,
     [](CArchive& a, EditDataBlock& b, EditOfficerTable&) { return SerializeEditDataBlock(a, &b); },
     [](EditDataBlock& b, EditOfficerTable&) { return &b.flags[0].word; }},
    {"BlockArmies", kEditDataBlockSavedBytes, 175920 + 20,
     [](CArchive& a, EditDataBlock& b, EditOfficerTable&) { return SerializeEditDataBlock(a, &b); },
     [](EditDataBlock& b, EditOfficerTable&) { return &b.armies[0].armyWord; }},
    {"BlockLastArmyWord", kEditDataBlockSavedBytes, 175920 + 39 * 64 + 20,
     [](CArchive& a, EditDataBlock& b, EditOfficerTable&) { return SerializeEditDataBlock(a, &b); },
     [](EditDataBlock& b, EditOfficerTable&) { return &b.armies[39].armyWord; }},
    {"Table1200Soldiers", kEditOfficerTableSavedBytes, 153600,
     [](CArchive& a, EditDataBlock&, EditOfficerTable& t) { return SerializeEditOfficerTable(a, &t); },
     [](EditDataBlock&, EditOfficerTable& t) { return &t.soldiers[0].word; }},
    {"Table1200RealmArmy", kEditOfficerTableSavedBytes, 156288 + 8,
     [](CArchive& a, EditDataBlock&, EditOfficerTable& t) { return SerializeEditOfficerTable(a, &t); },
     [](EditDataBlock&, EditOfficerTable& t) {
       // Officer slots are signed words while the marker is unsigned. The cast only changes the
       // view, and the slots start 8 bytes into the realm army, which is the 8 in the offset.
       return reinterpret_cast<uint16_t*>(&t.armies[0].officers[0]);
     }},
    {"Table850Soldiers", kEditOfficerTableSaved850Bytes, 850 * 128,
     [](CArchive& a, EditDataBlock&, EditOfficerTable& t) {
       // This form stores 850 entries instead of 1200, so the soldiers follow at 850 * 128 =
       // 108800 rather than at 153600.
       return SerializeEditOfficerTableForScenario(a, &t);
     },
     [](EditDataBlock&, EditOfficerTable& t) { return &t.soldiers[0].word; }},
    {"ArmyPackageSoldier", kEditArmyPackageSavedBytes, 2096 - 20,
     [](CArchive& a, EditDataBlock& b, EditOfficerTable&) {
       // The army serialiser returns a byte count, not a success flag. Comparing it with the full
       // size turns a partial transfer into false, as the short-stream check expects.
       return SerializeEditArmy(a, &b.package) == kEditArmyPackageSavedBytes;
     },
     [](EditDataBlock& b, EditOfficerTable&) { return &b.package.soldier.word; }},
    {"ScenarioHeader", 144, 142,
     [](CArchive& a, EditDataBlock&, EditOfficerTable&) {
       // The header belongs to neither store, so the row supplies its own. It is static and keeps
       // its contents between cases, which does no harm because the row checks no marker.
       static EditScenarioHeader header{};
       return SerializeEditScenarioHeader(a, &header);
     },
     nullptr},
};

struct EditModeCase {
  const char* name;
  int32_t mode;
};
const EditModeCase kEditModes[] = {{"Write", ARCHIVE_MODE_WRITE},
                           {"Read", ARCHIVE_MODE_READ},
                           {"WriteSwapped", ARCHIVE_MODE_WRITE_SWAPPED},
                           {"ReadSwapped", ARCHIVE_MODE_READ_SWAPPED}};

// Combine pairs each of the 11 forms with the 4 modes, giving 44 tests. A new row in either table
// extends the suite without further code.
class EditFormTest : public ::testing::TestWithParam<std::tuple<FormCase, EditModeCase>> {};

// One body covers both directions. When storing, the marker is set in memory and looked for in the
// stream; when reading, it is planted in the stream and looked for in memory. Field order and
// sizes are thus checked against fixed offsets, which a plain round trip could not do if writer
// and reader shared the same mistake.
TEST_P(EditFormTest, SizeAndMarkerOffset) {
  const FormCase& form = std::get<0>(GetParam());
  const int32_t mode = std::get<1>(GetParam()).mode;
  // Relies on the two swapped modes being numbered after the two plain ones.
  const bool swapped = mode >= ARCHIVE_MODE_WRITE_SWAPPED;
  const bool storing = mode == ARCHIVE_MODE_WRITE || mode == ARCHIVE_MODE_WRITE_SWAPPED;
  auto block = MakeBlock();
  auto table = MakeEditTable();
  // The 16 spare bytes let a form that runs too far do so, and the position check then reports it
  // instead of the archive's end hiding it.
  std::vector<uint8_t> buffer(form.bytes + 16, 0);
  if (form.marker != nullptr) {
    if (storing) {
      *form.marker(*block, *table) = 0x1234;
    } else {
      // Plain order puts the low byte first, so 0x1234 lies as 34 12. Swapped order puts the high
      // byte first, as 12 34, and the two indices trade places.
      buffer[form.markerOffset + (swapped ? 1 : 0)] = 0x34;
      buffer[form.markerOffset + (swapped ? 0 : 1)] = 0x12;
    }
  }
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer.data(), static_cast<uint32_t>(buffer.size()), mode));
  EXPECT_TRUE(form.serialize(archive, *block, *table));
  // Exact equality matters: whatever follows this form in a longer stream would be misread if the
  // form took one byte too many or too few.
  EXPECT_EQ(archive.GetPosition(), form.bytes);
  if (form.marker != nullptr) {
    if (storing) {
      EXPECT_EQ(buffer[form.markerOffset + (swapped ? 1 : 0)], 0x34);
      EXPECT_EQ(buffer[form.markerOffset + (swapped ? 0 : 1)], 0x12);
    } else {
      EXPECT_EQ(*form.marker(*block, *table), 0x1234);
    }
  }

  // One byte short: the form does not fit and says so.
  std::vector<uint8_t> shortBuffer(form.bytes - 1, 0);
  // New stores are used so that the failing call cannot lean on what the successful call left
  // behind.
  auto block2 = MakeBlock();
  auto table2 = MakeEditTable();
  ASSERT_TRUE(archive.Open(shortBuffer.data(), form.bytes - 1, mode));
  EXPECT_FALSE(form.serialize(archive, *block2, *table2));
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, EditFormTest, ::testing::Combine(::testing::ValuesIn(kForms), ::testing::ValuesIn(kEditModes)),
    [](const auto& info) {
      // Builds names such as BlockFlags_ReadSwapped. They must stay unique and free of spaces and
      // punctuation, or the test framework rejects them.
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// ------------------------------------------------------------ officer forms

TEST(EditOfficerFormTest, FreshDataPartBytes) {
  // The 0xAA fill makes a byte that Init forgets stand out, because none of the expected defaults
  // is 0xAA.
  EditOfficerData data;
  std::memset(&data, 0xAA, sizeof(data));
  EditOfficer::Init(&data);
  uint8_t buffer[kEditOfficerDataBytes];
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer, sizeof(buffer), ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(SerializeEditOfficer(archive, &data));
  EXPECT_EQ(archive.GetPosition(), kEditOfficerDataBytes);
  // These 33 bytes cover stream positions 70 to 102: the 27 body steps first, then the six bytes
  // that follow them. Body step 12, for instance, lies at 82 and starts at 10.
  const uint8_t kSteps[] = {5, 5, 5, 5, 3, 3, 3, 3, 3, 5, 6, 5, 10, 6, 5, 2, 2,
                            5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 1, 10, 10, 1, 4, 2};
  EXPECT_EQ(std::memcmp(buffer + 70, kSteps, sizeof(kSteps)), 0);
  EXPECT_EQ(buffer[15], 2);                     // selector
  EXPECT_EQ(buffer[16], 0xFF);                  // reference -1
  // Appearance words start at 18 and take two bytes each, so word 9 lies at 36 and word 10 at 38.
  EXPECT_EQ(buffer[18 + 2 * 9], 0);             // appearance word 9
  EXPECT_EQ(buffer[18 + 2 * 10], 0xFF);         // appearance word 10: -1
  EXPECT_EQ(buffer[121], 255);
  EXPECT_EQ(buffer[122], 255);
  EXPECT_EQ(buffer[123], 0);
}

// Each step adds 7, which is odd, so values repeat only after 256 bytes and the 216 bytes of a
// record all differ from one another. A byte that lands in the wrong place therefore cannot match
// by accident.
EditOfficerRecord MakeFilledOfficer(uint8_t seed) {
  EditOfficerRecord record;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&record);
  for (size_t i = 0; i < sizeof(record); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return record;
}

// Writes one pattern and reads it over a record holding another, so each field of the result shows
// where it came from: the source if it was saved, the earlier contents if it was not.
TEST(EditOfficerFormTest, SwappedRoundTripKeepsUnsavedBytes) {
  const EditOfficerRecord source = MakeFilledOfficer(3);
  // The serialiser takes a mutable pointer because the same function also reads. Writing from a
  // copy keeps the source fit for comparison.
  EditOfficerRecord written = source;
  uint8_t buffer[kEditOfficerSavedBytes];
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer, sizeof(buffer), ARCHIVE_MODE_WRITE_SWAPPED));
  ASSERT_TRUE(SerializeEditOfficerFull(archive, &written));
  EXPECT_EQ(archive.GetPosition(), kEditOfficerSavedBytes);
  // The flags word leads, big-endian.
  EXPECT_EQ(buffer[0], RawBytes(&source.data.flags)[1]);
  EXPECT_EQ(buffer[1], RawBytes(&source.data.flags)[0]);
  // Bit field A: its highest byte first.
  EXPECT_EQ(buffer[104], RawBytes(&source.data.bitsA)[7]);

  // Seeds 3 and 101 put the two records 98 apart at every position. No byte is equal in both, so a
  // kept field cannot be mistaken for a loaded one.
  EditOfficerRecord read = MakeFilledOfficer(101);
  const EditOfficerRecord before = read;
  ASSERT_TRUE(archive.Open(buffer, sizeof(buffer), ARCHIVE_MODE_READ_SWAPPED));
  ASSERT_TRUE(SerializeEditOfficerFull(archive, &read));

  // The data part is saved in full, so it can be compared as one piece. The appearance and officer
  // parts have gaps and need the field checks below.
  EXPECT_EQ(std::memcmp(&read.data, &source.data, sizeof(read.data)), 0);
  const EditAppearanceBlock& a = read.appearance;
  const EditAppearanceBlock& s = source.appearance;
  const EditAppearanceBlock& b = before.appearance;
  EXPECT_EQ(a.person, s.person);
  EXPECT_EQ(a.model, s.model);
  EXPECT_EQ(a.kind, s.kind);
  EXPECT_EQ(std::memcmp(a.lookBytes, s.lookBytes, sizeof(a.lookBytes)), 0);
  EXPECT_EQ(a.typeCode, s.typeCode);
  EXPECT_EQ(std::memcmp(a.lookWords, s.lookWords, sizeof(a.lookWords)), 0);
  EXPECT_EQ(a.weapon, s.weapon);
  EXPECT_EQ(a.value18, s.value18);
  // Index 4 is left out because that entry is not saved; it is compared with the earlier contents
  // further down.
  for (int i : {0, 1, 2, 3, 5, 6, 7}) EXPECT_EQ(a.stats[i], s.stats[i]) << i;
  EXPECT_EQ(a.officer, s.officer);
  EXPECT_EQ(a.byte30, s.byte30);
  EXPECT_EQ(a.byte32, s.byte32);
  EXPECT_EQ(a.byte34, s.byte34);
  EXPECT_EQ(a.costume, s.costume);
  // Not in the saved form: as they were before the read.
  EXPECT_EQ(a.rank, b.rank);
  EXPECT_EQ(a.stats[4], b.stats[4]);
  EXPECT_EQ(a.value27, b.value27);
  EXPECT_EQ(a.value29, b.value29);
  EXPECT_EQ(a.byte31, b.byte31);
  EXPECT_EQ(a.animal, b.animal);
  EXPECT_EQ(a.byte35, b.byte35);
  EXPECT_EQ(a.byte36, b.byte36);
  EXPECT_EQ(a.flags, b.flags);

  const OfficerMasterPart& o = read.officer;
  EXPECT_EQ(o.wordB, source.officer.wordB);
  EXPECT_EQ(o.wordC, source.officer.wordC);
  EXPECT_EQ(std::memcmp(o.byteGroup1, source.officer.byteGroup1, 4), 0);
  EXPECT_EQ(std::memcmp(o.byteGroup2, source.officer.byteGroup2, 2), 0);
  EXPECT_EQ(std::memcmp(o.byteGroup3, source.officer.byteGroup3, 3), 0);
  EXPECT_EQ(o.byteD, source.officer.byteD);
  EXPECT_EQ(o.byteG, source.officer.byteG);
  EXPECT_EQ(o.byteH, source.officer.byteH);
  // These officer fields are not saved either, so reading must leave the values that the record
  // held before.
  EXPECT_EQ(o.wordA, before.officer.wordA);
  EXPECT_EQ(std::memcmp(o.valueGroup, before.officer.valueGroup, 4), 0);
  EXPECT_EQ(o.byteE, before.officer.byteE);
  EXPECT_EQ(o.byteF, before.officer.byteF);
}

// Where each field lands in the byte-swapped exchange forms: a field wider
// than a byte most significant byte first, a run of bytes as it lies, and
// the fields that do not travel taking no room.
struct WireField {
  // Position in the exchanged bytes. It can be lower than the record position once unsaved fields
  // have been skipped.
  uint32_t wire;
  uint32_t record;
  uint32_t width;  // 1: a run of `count` bytes; 2, 4, 8: `count` values
  uint32_t count;
};

// For wide values the record index runs backwards while the wire index runs forwards. The row
// {104, 104, 8, 1} compares wire 104 with record 111, then 105 with 110, down to 111 with 104.
// Runs of single bytes keep their order.
void ExpectWireFields(const uint8_t* wire, const uint8_t* record, const WireField* fields, size_t n,
                      const char* what) {
  for (size_t f = 0; f < n; ++f) {
    const WireField& field = fields[f];
    for (uint32_t i = 0; i < field.count; ++i) {
      for (uint32_t k = 0; k < field.width; ++k) {
        const uint32_t from = field.record + i * field.width + (field.width == 1 ? k : field.width - 1 - k);
        const uint32_t to = field.wire + i * field.width + k;
        EXPECT_EQ(wire[to], record[from]) << what << ": wire " << to << " from record " << from;
      }
    }
  }
}

// The rows fill wire positions 0 to 191 without a gap, while the record spans 216 bytes. Both
// sides agree up to 129; then the first skipped bytes shift wire 130 to record 132. The order is
// not purely ascending either: wire 180 comes from record 206, ahead of wire 182 from record 198.
const WireField kOfficerWire[] = {
    {0, 0, 2, 1},      {2, 2, 1, 13},     {15, 15, 1, 1},    {16, 16, 2, 1},    {18, 18, 2, 14},
    {46, 46, 1, 24},   {70, 70, 1, 27},   {97, 97, 1, 6},    {103, 103, 1, 1},  {104, 104, 8, 1},
    {112, 112, 8, 1},  {120, 120, 1, 1},  {121, 121, 1, 1},  {122, 122, 1, 6},  {128, 128, 2, 1},
    {130, 132, 2, 1},  {132, 134, 2, 1},  {134, 136, 1, 6},  {140, 142, 2, 12}, {164, 168, 2, 1},
    {166, 170, 2, 1},  {168, 172, 2, 1},  {170, 176, 2, 1},  {172, 180, 1, 1},  {173, 182, 1, 1},
    {174, 184, 1, 1},  {175, 187, 1, 1},  {176, 194, 2, 1},  {178, 196, 2, 1},  {180, 206, 1, 2},
    {182, 198, 1, 4},  {186, 208, 1, 4},  {190, 214, 1, 2},
};

TEST(EditExchangeFormTest, AnOfficerTravelsFieldByField) {
  EditOfficerRecord record = MakeFilledOfficer(11);
  const EditOfficerRecord source = record;
  uint8_t wire[kEditOfficerSavedBytes] = {};
  CArchive archive;
  ASSERT_TRUE(archive.Open(wire, sizeof(wire), ARCHIVE_MODE_WRITE_SWAPPED));
  ASSERT_TRUE(SerializeEditOfficerFull(archive, &record));
  EXPECT_EQ(archive.GetPosition(), kEditOfficerSavedBytes);
  ExpectWireFields(wire, RawBytes(&source), kOfficerWire, std::size(kOfficerWire), "officer");
}

// A package is an army, ten officers, a flag, a horse and a soldier in sequence. Its parts must
// use the same layouts as when they travel alone, so the officer table above is reused for the
// members.
TEST(EditExchangeFormTest, AnArmyTravelsWithItsMembersAndDesigns) {
  auto package = std::make_unique<EditArmyPackage>();
  auto* bytes = reinterpret_cast<uint8_t*>(package.get());
  for (size_t i = 0; i < sizeof(EditArmyPackage); ++i) bytes[i] = static_cast<uint8_t>(5 + i * 3);
  // A snapshot taken before the call, so that the expectations do not depend on the serialiser
  // leaving the package unchanged.
  const std::vector<uint8_t> source(bytes, bytes + sizeof(EditArmyPackage));
  // Filled with 0xEE rather than zeros, so that a zero found later must have been written by the
  // serialiser.
  std::vector<uint8_t> wire(kEditArmyPackageSavedBytes, 0xEE);
  CArchive archive;
  ASSERT_TRUE(archive.Open(wire.data(), kEditArmyPackageSavedBytes, ARCHIVE_MODE_WRITE_SWAPPED));
  EXPECT_EQ(SerializeEditArmy(archive, package.get()), kEditArmyPackageSavedBytes);

  const WireField kArmy[] = {{0, 0, 2, 11}, {22, 22, 1, 18}, {40, 40, 8, 1}, {48, 48, 8, 1}, {56, 56, 1, 8}};
  ExpectWireFields(wire.data(), source.data(), kArmy, std::size(kArmy), "army");
  // Members are 192 bytes apart on the wire but 216 in memory. The last one, k = 9, starts at 1792
  // on the wire and at 2008 in the package.
  for (uint32_t k = 0; k < kArmyOfficerSlots; ++k) {
    ExpectWireFields(wire.data() + 64 + 192 * k, source.data() + 64 + 216 * k, kOfficerWire, std::size(kOfficerWire),
                     "member");
  }
  // Ten members have each saved 24 bytes by now, so from here on the wire lies 10 * 24 = 240
  // behind memory: 1984 against 2224.
  const WireField kFlag[] = {{1984, 2224, 2, 1}, {1986, 2226, 1, 14}};
  ExpectWireFields(wire.data(), source.data(), kFlag, std::size(kFlag), "flag");
  constexpr uint32_t kHorse = 2240;
  constexpr uint32_t kHorseWire = 2000;
  // The gaps between these rows, such as position 35 between 34 and 36, are the filler bytes
  // checked separately below. They still take up room, which keeps the horse at 76 bytes in both
  // places.
  const WireField kHorseFields[] = {
      {kHorseWire + 0, kHorse + 0, 2, 1},   {kHorseWire + 2, kHorse + 2, 1, 26},  {kHorseWire + 28, kHorse + 28, 2, 3},
      {kHorseWire + 34, kHorse + 34, 1, 1}, {kHorseWire + 36, kHorse + 36, 2, 5}, {kHorseWire + 46, kHorse + 46, 1, 4},
      {kHorseWire + 52, kHorse + 52, 4, 1}, {kHorseWire + 56, kHorse + 56, 1, 1}, {kHorseWire + 58, kHorse + 58, 2, 1},
      {kHorseWire + 60, kHorse + 60, 1, 1}, {kHorseWire + 64, kHorse + 64, 4, 3},
  };
  ExpectWireFields(wire.data(), source.data(), kHorseFields, std::size(kHorseFields), "horse");
  // The horse's filler bytes travel as zeros whatever memory holds there.
  for (const uint32_t filler : {35u, 50u, 51u, 57u, 61u, 62u, 63u}) {
    // The memory pattern is not zero at these places and the wire began as 0xEE, so a zero here
    // proves that the filler was neither copied nor skipped.
    EXPECT_EQ(wire[kHorseWire + filler], 0) << "horse filler " << filler;
  }
  const WireField kSoldier[] = {{2076, 2316, 2, 1}, {2078, 2318, 1, 18}};
  ExpectWireFields(wire.data(), source.data(), kSoldier, std::size(kSoldier), "soldier");
}

// The preset form carries less of the data part than the full form but the whole of the other two
// parts. The test loads into an initialised record and checks both what arrives and what keeps its
// default.
TEST(EditOfficerFormTest, PresetRoundTripInBothByteOrders) {
  for (int32_t writeMode : {ARCHIVE_MODE_WRITE, ARCHIVE_MODE_WRITE_SWAPPED}) {
    SCOPED_TRACE(writeMode);
    EditOfficerRecord source = MakeFilledOfficer(9);
    uint8_t buffer[kEditOfficerPresetBytes];
    CArchive archive;
    ASSERT_TRUE(archive.Open(buffer, sizeof(buffer), writeMode));
    ASSERT_TRUE(SerializeEditOfficerPreset(archive, &source));
    EXPECT_EQ(archive.GetPosition(), kEditOfficerPresetBytes);
    for (int i = 115; i < 120; ++i) EXPECT_EQ(buffer[i], 0) << i;  // reserved
    EXPECT_EQ(buffer[112], source.data.officerClass);
    EXPECT_EQ(buffer[114], source.data.option123);

    EditOfficerRecord read;
    EditOfficer::InitWithParts(&read);
    // A copy of the defaults, needed because the fields outside the preset must still hold them
    // after loading.
    const EditOfficerRecord empty = read;
    // Depends on each read mode being numbered directly after its write mode. Renumbering the
    // archive modes would break this line.
    ASSERT_TRUE(archive.Open(buffer, sizeof(buffer), writeMode + 1));
    ASSERT_TRUE(SerializeEditOfficerPreset(archive, &read));
    EXPECT_EQ(archive.GetPosition(), kEditOfficerPresetBytes);
    // The first 104 bytes are everything ahead of bit field A, which is compared on its own in the
    // next check.
    EXPECT_EQ(std::memcmp(&read.data, &source.data, 104), 0);
    EXPECT_EQ(LoadEditBits64(read.data.bitsA), LoadEditBits64(source.data.bitsA));
    EXPECT_EQ(read.data.officerClass, source.data.officerClass);
    EXPECT_EQ(read.data.option121, source.data.option121);
    EXPECT_EQ(read.data.option123, source.data.option123);
    // Bit field B, option 122 and the trailing bytes are not part of a preset, so loading one must
    // not disturb them.
    EXPECT_EQ(LoadEditBits64(read.data.bitsB), LoadEditBits64(empty.data.bitsB));
    EXPECT_EQ(read.data.option122, empty.data.option122);
    EXPECT_EQ(std::memcmp(read.data.trailing, empty.data.trailing, 4), 0);
    // Unlike the full form, this covers all 64 appearance bytes, including rank and the fifth
    // stat, which the full form drops.
    EXPECT_EQ(std::memcmp(&read.appearance, &source.appearance, 64), 0);
    EXPECT_EQ(std::memcmp(&read.officer, &source.officer, 24), 0);
  }
}

// ------------------------------------------------- resets keep their bytes

TEST(EditResetTest, ResetsSetDefaultsAndLeaveNamedBytes) {
  EditSoldierRecord soldier;
  std::memset(&soldier, 0x77, sizeof(soldier));
  ResetEditSoldier(&soldier);
  // Bytes 12, 13, 18 and 19 are left alone. The six looks at positions 2 to 7 become 1, 10, 10, 1,
  // 4 and 255.
  const uint8_t kSoldier[20] = {0, 0, 1, 10, 10, 1, 4, 255, 0, 2, 0, 0, 0x77, 0x77,
                                0, 0, 0, 0, 0x77, 0x77};
  EXPECT_EQ(std::memcmp(&soldier, kSoldier, 20), 0);

  EditHorseRecord horse;
  std::memset(&horse, 0x77, sizeof(horse));
  InitEditSlotRecord(&horse);
  const uint8_t* h = RawBytes(&horse);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(h[i], 0) << i;
  // The seven horse looks at 16 to 22 do not start at zero: three become 1 and four become 2.
  const uint8_t k16[7] = {1, 1, 1, 2, 2, 2, 2};
  EXPECT_EQ(std::memcmp(h + 16, k16, 7), 0);
  EXPECT_EQ(h[23] | h[24], 0);
  for (int i = 25; i < 28; ++i) EXPECT_EQ(h[i], 0x77) << i;
  // Within this zeroed stretch the four bytes at 46 to 49 are set to 0xFF instead.
  for (int i = 28; i < 68; ++i) EXPECT_EQ(h[i], (i >= 46 && i < 50) ? 0xFF : 0) << i;
  for (int i = 68; i < 76; ++i) EXPECT_EQ(h[i], 0x77) << i;

  EditFlagRecord flag;
  std::memset(&flag, 0x77, sizeof(flag));
  ResetEditFlag(&flag);
  const uint8_t* f = RawBytes(&flag);
  for (int i = 0; i < 16; ++i) {
    // Byte 9 and bytes 13 to 15 survive a flag reset; the other twelve become 0.
    const bool kept = i == 9 || i >= 13;
    EXPECT_EQ(f[i], kept ? 0x77 : 0) << i;
  }

  EditArmyRecord army;
  std::memset(&army, 0x77, sizeof(army));
  InitEditArmyRecord(&army);
  const uint8_t* r = RawBytes(&army);
  // Ten officer slots of two bytes each become -1, which marks them as empty.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(r[i], 0xFF) << i;
  EXPECT_EQ(army.armyWord, 0);
  EXPECT_EQ(r[22], 0x77);
  EXPECT_EQ(r[23], 0x77);
  for (int i = 24; i < 37; ++i) EXPECT_EQ(r[i], 0) << i;
  // The three bytes before position 40 get 0xFF as well, while everything from 40 on keeps its
  // contents.
  for (int i = 37; i < 40; ++i) EXPECT_EQ(r[i], 0xFF) << i;
  for (int i = 40; i < 64; ++i) EXPECT_EQ(r[i], 0x77) << i;

  RealmArmyRecord realm;
  std::memset(&realm, 0x77, sizeof(realm));
  InitRealmArmyRecord(&realm);
  // Bytes 8 to 31, where the officer slots begin, become 0xFF and the rest 0. Unlike the other
  // records here, this one has no skipped bytes.
  for (int i = 0; i < 56; ++i) EXPECT_EQ(RawBytes(&realm)[i], (i >= 8 && i < 32) ? 0xFF : 0) << i;
}

// ----------------------------------------------------------- part accessors

TEST(EditAccessorTest, IndicesBeyondThePartsGiveNone) {
  auto block = MakeBlock();
  auto table = MakeEditTable();
  struct Case {
    const char* name;
    std::function<const void*(int32_t)> get;
    // Also the first index that must give null, since valid ones run from 0 to count - 1.
    int32_t count;  // records that exist
    int32_t asked;  // largest index the program asks for
  };
  const Case kCases[] = {
      {"officer", [&](int32_t n) { return GetEditOfficerRecord(block.get(), n); }, 850, 1199},
      {"soldier", [&](int32_t n) { return GetEditSoldier(block.get(), n); }, 50, 99},
      {"horse", [&](int32_t n) { return GetEditHorse(block.get(), n); }, 150, 199},
      {"flag", [&](int32_t n) { return GetEditFlag(block.get(), n); }, 20, 41},
      {"army", [&](int32_t n) { return GetEditArmy(block.get(), n); }, 40, 40},
      {"entry", [&](int32_t n) { return GetEditOfficerEntry(table.get(), n); }, 1200, 1200},
      {"realmSoldier", [&](int32_t n) { return GetRealmEditSoldier(table.get(), n); }, 42, 99},
      {"realmHorse", [&](int32_t n) { return GetRealmHorseLook(table.get(), n); }, 42, 199},
      {"realmFlag", [&](int32_t n) { return GetRealmEditFlag(table.get(), n); }, 42, 42},
      {"realmArmy", [&](int32_t n) { return GetRealmArmy(table.get(), n); }, 40, 40},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(c.get(0), nullptr);
    EXPECT_NE(c.get(c.count - 1), nullptr);
    EXPECT_EQ(c.get(c.count), nullptr);
    EXPECT_EQ(c.get(c.asked), nullptr);
    EXPECT_EQ(c.get(-1), nullptr);
  }
  EXPECT_EQ(GetEditSoldier(static_cast<EditDataBlock*>(nullptr), 0), nullptr);
  // Person numbers start at 850 for entry 0, so 2049 - 850 = 1199 is the last entry and 2050 has
  // none.
  EXPECT_EQ(GetEditOfficerEntryOfPerson(table.get(), 850), &table->officers[0]);
  EXPECT_EQ(GetEditOfficerEntryOfPerson(table.get(), 2049), &table->officers[1199]);
  EXPECT_EQ(GetEditOfficerEntryOfPerson(table.get(), 2050), nullptr);
}

// A slot leads to an officer only if its number is below 850, the officers held by the block,
// although slots can physically store larger numbers.
TEST(EditAccessorTest, ArmyOfficerSlotsNameOnlyHeldOfficers) {
  auto block = MakeBlock();
  EditArmyRecord* army = GetEditArmy(block.get(), 3);
  // Written straight into the slots, because the setter would refuse 850 and 1199. This stands for
  // numbers that arrive without passing through the setter.
  army->officers[0] = 849;
  army->officers[1] = 850;   // no created officer of the block
  army->officers[2] = 1199;
  EXPECT_EQ(GetEditArmyOfficerRecord(block.get(), 3, 0), &block->officers[849]);
  EXPECT_EQ(GetEditArmyOfficer(army, 1), -1);
  EXPECT_EQ(GetEditArmyOfficerRecord(block.get(), 3, 1), nullptr);
  EXPECT_EQ(GetEditArmyOfficerRecord(block.get(), 3, 2), nullptr);
  EXPECT_EQ(GetEditArmyOfficerRecord(block.get(), 3, 3), nullptr);  // empty
  EXPECT_EQ(GetEditArmyOfficerRecord(block.get(), 3, 10), nullptr);
  SetEditArmyOfficer(army, 4, 850);
  // The refused number must leave the slot empty, not store it for the getter to hide later.
  EXPECT_EQ(army->officers[4], -1);
  SetEditArmyOfficer(army, 4, 12);
  EXPECT_EQ(GetEditArmyOfficer(army, 4), 12);
}

// Each row stores its largest allowed value, then tries one above it and -2. Both bad values must
// be dropped without clamping: body step 12 stays at 18 when 19 is offered. The look-byte setters
// clamp instead, so the two kinds should not be confused.
TEST(EditAccessorTest, SettersIgnoreValuesOutsideTheirSets) {
  struct Case {
    const char* name;
    std::function<void(EditOfficerData&, EditArmyRecord&, int32_t)> set;
    std::function<int32_t(const EditOfficerData&, const EditArmyRecord&)> get;
    int32_t good;
    int32_t bad;
  };
  // Limits belong to the individual field: body step 12 goes up to 18 but step 15 only to 4. The
  // army rows accept indices beyond the stored records, such as soldier 99, and leave it to the
  // accessors to return null.
  const Case kCases[] = {
      {"bodyStep12", [](auto& d, auto&, int32_t v) { SetEditOfficerBodyStep(&d, 12, v); },
       [](const auto& d, const auto&) { return GetEditOfficerBodyStep(&d, 12); }, 18, 19},
      {"bodyStep15", [](auto& d, auto&, int32_t v) { SetEditOfficerBodyStep(&d, 15, v); },
       [](const auto& d, const auto&) { return GetEditOfficerBodyStep(&d, 15); }, 4, 5},
      {"colour1", [](auto& d, auto&, int32_t v) { SetEditOfficerColourStyle(&d, 1, v); },
       [](const auto& d, const auto&) { return GetEditOfficerColourStyle(&d, 1); }, 20, 21},
      {"class", [](auto& d, auto&, int32_t v) { SetEditOfficerField(&d, EDIT_OFFICER_CLASS, v); },
       [](const auto& d, const auto&) { return GetEditOfficerField(&d, EDIT_OFFICER_CLASS); }, 12,
       13},
      {"flagIndex", [](auto&, auto& a, int32_t v) { SetEditArmyFlag(&a, v); },
       [](const auto&, const auto& a) { return GetEditArmyFlag(&a); }, 41, 42},
      {"horseIndex", [](auto&, auto& a, int32_t v) { SetEditArmyHorse(&a, v); },
       [](const auto&, const auto& a) { return GetEditArmyHorse(&a); }, 199, 200},
      {"soldierIndex", [](auto&, auto& a, int32_t v) { SetEditArmySoldier(&a, v); },
       [](const auto&, const auto& a) { return GetEditArmySoldier(&a); }, 99, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EditOfficerData data;
    EditOfficer::Init(&data);
    EditArmyRecord army;
    InitEditArmyRecord(&army);
    c.set(data, army, c.good);
    EXPECT_EQ(c.get(data, army), c.good);
    c.set(data, army, c.bad);
    EXPECT_EQ(c.get(data, army), c.good);
    c.set(data, army, -2);
    EXPECT_EQ(c.get(data, army), c.good);
  }
  // A stored class outside 0..12 counts as 0.
  EditOfficerData data;
  EditOfficer::Init(&data);
  // Set directly, since the setter would refuse it. The getter has to handle such a value by
  // itself.
  data.officerClass = 200;
  EXPECT_EQ(GetEditOfficerField(&data, EDIT_OFFICER_CLASS), 0);
}

TEST(EditAccessorTest, TextsStayInsideTheirFields) {
  EditOfficerData data;
  EditOfficer::Init(&data);
  // Lengths are counted in bytes, so this text reports 6.
  EXPECT_TRUE(SetEditOfficerName(&data, "\xA4\x40\xA4\x41\xA4\x42"));
  // The name field has 13 bytes and one is needed for the terminator, so 12 is the longest name. A
  // longer one is refused as a whole, not shortened.
  EXPECT_FALSE(SetEditOfficerName(&data, "ABCDEFGHIJKLM"));  // 13 bytes: no room
  char out[32];
  EXPECT_EQ(GetEditOfficerName(&data, out, sizeof(out)), 6);
  EXPECT_STREQ(out, "\xA4\x40\xA4\x41\xA4\x42");
  // A loaded name without its terminator is cut at the field's end.
  std::memset(data.name, 'x', sizeof(data.name));
  EXPECT_EQ(GetEditOfficerName(&data, out, sizeof(out)), 13);
  // An output of 4 bytes receives three characters and the terminator, and the result is the
  // length copied, not the length stored.
  EXPECT_EQ(GetEditOfficerName(&data, out, 4), 3);
  EXPECT_STREQ(out, "xxx");

  EditSoldierRecord soldier{};
  EXPECT_TRUE(SetEditSoldierText(&soldier, "AB"));
  // Soldier texts hold two bytes at most, and a third is refused.
  EXPECT_FALSE(SetEditSoldierText(&soldier, "ABC"));
}

TEST(EditAccessorTest, BitFieldsAndFlagBits) {
  EditOfficerData data;
  EditOfficer::Init(&data);
  // Setting the highest and the lowest bit shows that neither half of the 64 bits is lost. The
  // value for field B has eight different bytes, so a swapped order would show too.
  SetEditOfficerBitsA(&data, uint64_t{0x8000000000000001});
  SetEditOfficerBitsB(&data, uint64_t{0x0123456789ABCDEF});
  EXPECT_EQ(GetEditOfficerBitsA(&data), uint64_t{0x8000000000000001});
  EXPECT_EQ(GetEditOfficerBitsB(&data), uint64_t{0x0123456789ABCDEF});
  SetEditOfficerInUse(&data, true);
  SetEditOfficerBodyVariant(&data, true);
  // In use is bit 0 and the body variant bit 1, giving 1 + 2 = 3. Clearing the first afterwards
  // must leave the second set.
  EXPECT_EQ(GetEditOfficerFlags(&data), 3);
  SetEditOfficerInUse(&data, false);
  EXPECT_FALSE(IsEditOfficerInUse(&data));
  EXPECT_TRUE(IsEditOfficerBodyVariant(&data));

  RealmArmyRecord realm;
  InitRealmArmyRecord(&realm);
  SetRealmArmyFlag(&realm, 1, true);
  SetRealmArmyFlag(&realm, 2, true);  // not a flag of the record
  // Flag 1 is stored as 1 << 1 = 2. Flag 2 is ignored; had it been accepted, the word would read
  // 6.
  EXPECT_EQ(realm.flags, 2);
  SetRealmArmyOfficer(&realm, 0, 2102);
  SetRealmArmyOfficer(&realm, 1, 2103);
  EXPECT_EQ(GetRealmArmyOfficer(&realm, 0), 2102);
  // 2102 is the highest officer index a realm army accepts, so 2103 leaves slot 1 at the -1 from
  // its initialisation.
  EXPECT_EQ(GetRealmArmyOfficer(&realm, 1), -1);
  ResetRealmArmyOfficer(&realm, 0);
  EXPECT_EQ(realm.officers[0], -1);
  SetRealmArmyBits(&realm, 1, uint64_t{0xFF} << 56);
  EXPECT_EQ(GetRealmArmyBits(&realm, 1), uint64_t{0xFF} << 56);
  // Only fields 0 and 1 exist; asking for another gives 0.
  EXPECT_EQ(GetRealmArmyBits(&realm, 2), 0u);
}

// Every kind marks a record in use with bit 0 of its first word; bit 1 is
// the editors' own mark and never counts.
TEST(EditAccessorTest, DesignsAreInUseByBitZeroOnly) {
  EditSoldierRecord soldier{};
  EditHorseRecord horse{};
  EditFlagRecord flag{};
  soldier.word = 2;
  horse.look.word = 2;
  flag.word = 2;
  EXPECT_FALSE(IsEditSoldierInUse(&soldier));
  EXPECT_FALSE(IsEditHorseInUse(&horse));
  EXPECT_FALSE(IsEditFlagInUse(&flag));
  SetEditSoldierInUse(&soldier, true);
  SetEditHorseInUse(&horse, true);
  SetEditFlagInUse(&flag, true);
  // Marking sets bit 0 and leaves bit 1 alone, so 2 becomes 3. Assigning 1 would wipe the editors'
  // mark.
  EXPECT_EQ(soldier.word, 3);
  EXPECT_EQ(horse.look.word, 3);
  EXPECT_EQ(flag.word, 3);
  EXPECT_TRUE(IsEditSoldierInUse(&soldier));
  EXPECT_TRUE(IsEditHorseInUse(&horse));
  EXPECT_TRUE(IsEditFlagInUse(&flag));
  SetEditHorseInUse(&horse, false);
  EXPECT_EQ(horse.look.word, 2);
  EXPECT_FALSE(IsEditSoldierInUse(nullptr));
  SetEditFlagInUse(nullptr, true);  // nothing to mark: no crash
}

// ------------------------------------------------------ short streams

TEST(EditStreamTest, ShortStreamLeavesLaterRecordsAsTheyWere) {
  auto source = MakeEditTable();
  // The in-use bit is what tells loaded entries from fresh ones, since a new table has it clear.
  for (int i = 0; i < kEditOfficerEntryCount; ++i) SetEditOfficerInUse(&source->officers[i], true);
  std::vector<uint8_t> buffer(kEditOfficerTableSavedBytes);
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer.data(), kEditOfficerTableSavedBytes, ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(SerializeEditOfficerTable(archive, source.get()));

  // Ends half-way through entry 10.
  auto table = MakeEditTable();
  // 10 * 128 + 64 = 1344 bytes hold entries 0 to 9 in full and half of entry 10. The call must
  // report failure, yet the ten whole entries stay loaded.
  ASSERT_TRUE(archive.Open(buffer.data(), 10 * 128 + 64, ARCHIVE_MODE_READ));
  EXPECT_FALSE(SerializeEditOfficerTable(archive, table.get()));
  EXPECT_TRUE(IsEditOfficerInUse(&table->officers[9]));
  // The in-use bit sits in the first word and was present in the stream. That it is still clear
  // shows that a partly available entry is not applied.
  EXPECT_FALSE(IsEditOfficerInUse(&table->officers[10]));
  EXPECT_EQ(table->officers[10].selector, 2);

  // The 850 form leaves entries 850..1199 alone.
  ASSERT_TRUE(archive.Open(buffer.data(), kEditOfficerTableSaved850Bytes, ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(SerializeEditOfficerTableForScenario(archive, source.get()));
  auto other = MakeEditTable();
  // A name on entry 850 makes overwriting visible even if the loaded data matched the defaults.
  SetEditOfficerName(&other->officers[850], "kept");
  ASSERT_TRUE(archive.Open(buffer.data(), kEditOfficerTableSaved850Bytes, ARCHIVE_MODE_READ));
  ASSERT_TRUE(SerializeEditOfficerTableForScenario(archive, other.get()));
  EXPECT_TRUE(IsEditOfficerInUse(&other->officers[849]));
  EXPECT_FALSE(IsEditOfficerInUse(&other->officers[850]));
  char out[16];
  GetEditOfficerName(&other->officers[850], out, sizeof(out));
  EXPECT_STREQ(out, "kept");
}

// A block officer is saved as 192 bytes, of which the first 128 are the data part. An officer
// counts as read only when all 192 are there; otherwise it would mix loaded data with default
// looks.
TEST(EditStreamTest, ShortBlockKeepsTheOfficerThatDidNotFitWhole) {
  EditDataBlock* source = MakeBlock().release();
  std::unique_ptr<EditDataBlock> owner(source);
  source->officers[1].data.selector = 77;
  source->officers[1].officer.wordB = 500;
  std::vector<uint8_t> buffer(kEditDataBlockSavedBytes);
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer.data(), kEditDataBlockSavedBytes, ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(SerializeEditDataBlock(archive, source));

  auto block = MakeBlock();
  // Officer 0 fits completely. Officer 1 has 150 of its 192 bytes, enough for the data part but 42
  // short of the end.
  ASSERT_TRUE(archive.Open(buffer.data(), 192 + 150, ARCHIVE_MODE_READ));
  EXPECT_FALSE(SerializeEditDataBlock(archive, block.get()));
  EXPECT_EQ(block->officers[1].data.selector, 2);  // its data part fitted, but not the rest
}

// ------------------------------------------------------------ global tables

class EditTablesHeapTest : public SingletonHeapTest {
 protected:
  // Releases all three globals after every test, including ones the test did not allocate or has
  // already released, so no store carries over into the next test.
  void TearDown() override {
    ReleaseEditDataBlock();
    ReleaseEditOfficerTable();
    ReleaseEditScenarioHeader();
  }
};

// The reset must reach the 40 armies and also the package, with its own army and member officers,
// and must do nothing while no block exists.
TEST_F(EditTablesHeapTest, ResetEditArmiesEmptiesArmiesAndPackage) {
  ResetEditArmies();  // no block: nothing happens
  ASSERT_TRUE(AllocateEditDataBlock());
  EditDataBlock* block = GetEditDataBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->armies[0].flagIndex, kArmyNoIndex);
  SetEditArmyInUse(&block->armies[5], true);
  SetEditArmyOfficer(&block->package.army, 0, 7);
  // A member officer's selector starts at 2, so 9 shows whether the reset restores the package's
  // officers too.
  block->package.officers[2].data.selector = 9;
  ResetEditArmies();
  EXPECT_FALSE(IsEditArmyInUse(&block->armies[5]));
  EXPECT_EQ(GetEditArmyOfficer(&block->package.army, 0), -1);
  EXPECT_EQ(block->package.officers[2].data.selector, 2);
  // Comparing free heap space before and after shows that the release returns the memory, not just
  // that the global pointer is cleared.
  const uint32_t freeBefore = Heap().GetFreeBytes();
  ReleaseEditDataBlock();
  EXPECT_EQ(GetEditDataBlock(), nullptr);
  EXPECT_GT(Heap().GetFreeBytes(), freeBefore);
}

// Goes through the operation tables, so their allocate and reset entries are checked together with
// the stores behind them. Allocation must already leave the defaults in place, up to the last
// entry and the last army slot tested.
TEST_F(EditTablesHeapTest, TablesAllocateWithDefaultsAndReset) {
  ASSERT_TRUE(kEditOfficerTableOps.allocate());
  ASSERT_TRUE(kEditScenarioHeaderOps.allocate());
  EditOfficerTable* table = GetEditOfficerTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->officers[1199].selector, 2);
  EXPECT_EQ(table->armies[39].officers[9], -1);
  SetRealmArmyName(table, 2, "name");
  table->officers[4].selector = 0;
  ResetEditOfficerData(4);
  // 1200 is one past the last entry and must be ignored.
  ResetEditOfficerData(1200);  // outside: nothing
  EXPECT_EQ(table->officers[4].selector, 2);
  kEditOfficerTableOps.reset();
  char out[16];
  GetRealmArmyName(table, 2, out, sizeof(out));
  EXPECT_STREQ(out, "name");  // the reset leaves names alone

  EditScenarioHeader* header = GetEditScenarioHeader();
  ASSERT_NE(header, nullptr);
  std::memset(header, 0x55, sizeof(*header));
  kEditScenarioHeaderOps.reset();
  // The reset clears 142 of the 144 header bytes and leaves the last two as they were.
  for (int i = 0; i < 144; ++i) EXPECT_EQ(RawBytes(header)[i], i < 142 ? 0 : 0x55) << i;
}

// ------------------------------------------------------------ legacy payload

TEST(LegacyPayloadTest, RunsMoveWholeAndReversedInSwappedModes) {
  std::vector<uint8_t> stream(kLegacySystemPayloadBytes);
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 13 + 1);
  for (int32_t mode : {ARCHIVE_MODE_READ, ARCHIVE_MODE_READ_SWAPPED}) {
    SCOPED_TRACE(mode);
    const bool swapped = mode == ARCHIVE_MODE_READ_SWAPPED;
    auto record = std::make_unique<LegacyWorkRecord>();
    CArchive archive;
    ASSERT_TRUE(archive.Open(stream.data(), static_cast<uint32_t>(stream.size()), mode));
    ASSERT_TRUE(ReadLegacySystemPayload(archive, record.get()));
    EXPECT_EQ(archive.GetPosition(), kLegacySystemPayloadBytes);
    // Officer 0's first run lies at 4,850..4,951 of the stream.
    const uint8_t* officer = record->officers[0].bytes;
    // The first run has 102 bytes. Officer byte 0 comes from 4850 in plain order and from 4951
    // when swapped.
    EXPECT_EQ(officer[0], stream[swapped ? 4850 + 101 : 4850]);
    EXPECT_EQ(officer[101], stream[swapped ? 4850 : 4850 + 101]);
    // The second run covers officer bytes 102 to 173 and is reversed separately: swapped, byte 102
    // comes from 4850 + 173 = 5023.
    EXPECT_EQ(officer[102], stream[swapped ? 4850 + 173 : 4850 + 102]);
    // The last record is a run of 894 bytes ending at 84350, so its first byte comes from 83456 in
    // plain order and from 84349 when swapped. Any wrong size earlier in the payload would shift
    // this position.
    EXPECT_EQ(record->records[49][0], stream[swapped ? 84350 - 1 : 84350 - 894]);
  }
}

// Both readers must turn down a stream that is too short without storing anything, unlike the
// table forms above, which keep the entries that fitted.
TEST(LegacyPayloadTest, ShortStreamsAreRefusedUntouched) {
  std::vector<uint8_t> stream(kLegacyEditPayloadBytes, 0x5A);
  auto record = std::make_unique<LegacyWorkRecord>();
  std::memset(record.get(), 0, sizeof(LegacyWorkRecord));
  CArchive archive;
  ASSERT_TRUE(archive.Open(stream.data(), kLegacyEditPayloadBytes - 1, ARCHIVE_MODE_READ));
  EXPECT_FALSE(ReadLegacyEditPayload(archive, record.get()));
  EXPECT_EQ(record->stamp, 0u);
  ASSERT_TRUE(archive.Open(stream.data(), kLegacyEditPayloadBytes, ARCHIVE_MODE_READ));
  // The edit payload's length is too short for the system payload, so offering it to the wrong
  // reader fails and leaves the record at zero.
  EXPECT_FALSE(ReadLegacySystemPayload(archive, record.get()));
  EXPECT_EQ(record->editOfficer.bytes[0], 0);
  ASSERT_TRUE(archive.Open(stream.data(), kLegacyEditPayloadBytes, ARCHIVE_MODE_READ));
  EXPECT_TRUE(ReadLegacyEditPayload(archive, record.get()));
  // Four bytes of 0x5A give the same number in either byte order, so this checks only that the
  // stamp was loaded.
  EXPECT_EQ(record->stamp, 0x5A5A5A5Au);
  EXPECT_EQ(record->editOfficer.bytes[173], 0x5A);
}

}  // namespace
