// The edit table: where its records lie, its constructed state, its reset
// from generated files 52..64 (sound, short and malformed), the two views
// the game data reads it through, its accessors, and its life on the
// program heap.

#include "game/app/edit_table.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/app/edit_picture_requests.h"
#include "game/app/edit_systems.h"
#include "game/app/edit_table_access.h"
#include "game/app/game_services.h"
#include "game/app/game_system.h"
#include "game/app/portrait_camera.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_screen_work_block.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/edit_work_officer_ops.h"
#include "game/data/state/officer_start_values.h"
#include "sound/managers/sound_managers_services.h"
#include "game/data/state/state_services.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/edit_files_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::EditFilesWriter;
using datawriters::LinkDataContainerWriter;

// The bytes of the part file `id` fills, and their cleared value.
struct PartBytes {
  // Points into the live table and copies nothing, so it shows whatever the table holds at the
  // moment of comparison and must not be used after the table is destroyed.
  const uint8_t* data;
  size_t size;
  uint8_t cleared;
};

// Takes the part by reference so that sizeof gives the size of the whole array or struct. Passed
// as a pointer, an array would measure only the pointer.
template <typename T>
PartBytes Span(const T& part, uint8_t cleared) {
  return {reinterpret_cast<const uint8_t*>(&part), sizeof(part), cleared};
}

// File 59 has no case because its texts are kept in a package, not in a part of the block. An id
// without a case gives an empty span, which FirstDifference reports as a difference at byte 0
// against any non-empty expectation, so it cannot pass by accident.
PartBytes PartOf(const EditTableBlock& block, int32_t id) {
  switch (id) {
    case 52: return Span(block.horseModels, 0xFF);
    case 53: return Span(block.bodySizes, 0xFF);
    case 54: return Span(block.weaponTypes, 0xFF);
    case 55: return Span(block.palettes, 0xFF);
    case 56: return Span(block.partRecords, 0);
    case 57: return Span(block.extraPartRecords, 0);
    case 58: return Span(block.partCells, 0);
    case 60: return Span(block.faceTemplates, 0);
    case 61: return Span(block.partModels, 0xFF);
    case 62: return Span(block.modelWords, 0xFF);
    case 63: return Span(block.mixRecords, 0xFF);
    case 64: return Span(block.mixTables, 0xFF);
    default: return {nullptr, 0, 0};
  }
}

// Index of the first byte where the part differs from `expected`, or -1.
int64_t FirstDifference(const PartBytes& part, const Bytes& expected) {
  // A part whose size differs from the expected bytes counts as different at byte 0, even if the
  // bytes they share agree.
  if (part.size != expected.size()) return 0;
  for (size_t k = 0; k < part.size; ++k) {
    if (part.data[k] != expected[k]) return static_cast<int64_t>(k);
  }
  return -1;
}

// The table's fixture over `Base`, which provides the program heap.
template <typename Base>
class EditTableFixture : public Base {
 protected:
  // Runs after every test, including those that have already destroyed the table or never got one,
  // so DestroyEditSystems has to accept both states.
  void TearDown() override { DestroyEditSystems(); }

  // A failed ASSERT leaves only this helper, not the test that called it. The table pointer is
  // kept because most checks look at the block directly instead of going through the accessors.
  void MakeTable() {
    ASSERT_TRUE(CreateEditTable());
    table_ = GetEditTable();
    ASSERT_NE(table_, nullptr);
  }

  // Valid only after MakeTable has succeeded, and the reference dies with the table. Tests that
  // destroy the table must not use it afterwards.
  EditTableBlock& block() { return table_->block; }

  EditTable* table_ = nullptr;
};

// A program heap over an arena of its own, room for the table and a little
// more; no archive.
class HeapOnly : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 2u << 20;
  // Initialises the heap again before each test over the same static arena, so one test's blocks
  // do not count against the next.
  void SetUp() override { ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes)); }
  static uint8_t* Arena() {
    // Static because two megabytes are too much for a stack frame and because the heap keeps using
    // the memory after this call returns. The lifecycle test hands the same arena to the heap
    // again with a smaller size.
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
};

using EditTableTest = EditTableFixture<HeapOnly>;

// With the archive: the edit files are written into it before the table is
// made.
class EditTableFileTest : public EditTableFixture<ArchiveFixture> {
 protected:
  void Open(const EditFilesWriter& edit) {
    datawriters::LinkDataArchiveWriter archive;
    for (auto& [id, bytes] : edit.BuildAll()) archive.AddStored(id, bytes);
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    MakeTable();
  }
};

// ------------------------------------------------------------------ layout

// The offsets themselves are checked where the block is declared; this
// shows that the accessors hand out the records at those offsets.
TEST_F(EditTableTest, RecordsWrittenThroughAccessorsLandAtTheirOffsets) {
  MakeTable();
  const uint8_t* base = reinterpret_cast<const uint8_t*>(&block());
  // Reads two bytes at a raw offset of the block. The memcpy avoids any assumption about alignment
  // or about the type that really lies there.
  auto word = [base](size_t offset) {
    uint16_t value;
    std::memcpy(&value, base + offset, sizeof(value));
    return value;
  };
  // Every record gets a value of its own, so a write that landed in another record's place would
  // show up as the wrong number and not just as a missing one.
  GetEditTableOfficer(1199)->data.flags = 0x1101;
  GetEditTableSoldier(3)->word = 0x2202;
  GetEditTableHorse(199)->look.word = 0x3303;
  GetEditTableFlag(41)->word = 0x4404;
  GetEditTableArmy(1)->armyWord = 0x5505;
  GetEditWorkHorse(2)->look.word = 0x6606;
  GetEditWorkArmy(1)->armyWord = 0x7707;
  SetEditCurrent(EDIT_CURRENT_ARMY, 0x8808);
  // Each array starts where the one before it ends: 1,200 officers of 216 bytes end at 259,200,
  // 100 soldiers of 20 at 261,200, 200 horses of 76 at 276,400 and 42 flags of 16 at 277,072. An
  // army takes 64 bytes with its army word at byte 20.
  EXPECT_EQ(word(1199 * 216), 0x1101);
  EXPECT_EQ(word(259200 + 3 * 20), 0x2202);
  EXPECT_EQ(word(261200 + 199 * 76), 0x3303);
  EXPECT_EQ(word(276400 + 41 * 16), 0x4404);
  EXPECT_EQ(word(277072 + 64 + 20), 0x5505);
  // The work area has five slots of each kind in the order officer, soldier, horse, flag, army.
  // After 40 armies it starts at 279,632; five officers bring it to 280,712, five soldiers to
  // 280,812, and two horses of 76 bytes to 280,964.
  EXPECT_EQ(word(280964), 0x6606);
  EXPECT_EQ(word(281336 + 20), 0x7707);
  EXPECT_EQ(word(543972), 0x8808);
}

// ------------------------------------------------------- constructed state

TEST_F(EditTableTest, ANewTableHoldsTheConstructedState) {
  MakeTable();
  EditTableBlock& b = block();
  EditOfficerData defaults;
  EditOfficer::Init(&defaults);
  for (int32_t i = 0; i < kEditMixSourceCount; ++i) {
    EXPECT_EQ(std::memcmp(&b.mixSources.cores[i], &defaults, sizeof(defaults)), 0);
    // Bytes 0 to 1 and 16 to 21 start as 0xFF and the rest as zero, so a plain memset with either
    // value would not reproduce this block.
    const uint8_t expected[24] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0,    0,    0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(std::memcmp(&b.mixSources.officerBlocks[i], expected, sizeof(expected)), 0);
  }
  // These checks all see the same 0xFF fill through different types: -1 in the signed fields,
  // 0xFFFF in the unsigned model words and 0xFF in a palette channel.
  EXPECT_EQ(b.horseModels[59], -1);
  EXPECT_EQ(b.weaponTypes[124].exTypes[4], -1);
  EXPECT_EQ(b.partModels[0].scale, -1);
  EXPECT_EQ(b.modelWords[0], 0xFFFF);
  EXPECT_EQ(b.mixTables[9].bytes[199], -1);
  EXPECT_EQ(b.palettes[0].c0, 0xFF);
  EXPECT_EQ(b.palettes[GetEditPaletteFirst(9) + 10].c2, 0xFF);
  EXPECT_EQ(b.palettes[GetEditPaletteFirst(1)].c0, 0) << "palette 1 keeps the new table's zero";
  for (int32_t current : b.current) EXPECT_EQ(current, -1);
  EXPECT_EQ(b.savedWords[kEditSavedRecordCount - 1], 0u);
  EXPECT_TRUE(table_->savedOfficers[0].IsEmpty());
  EXPECT_TRUE(table_->savedSoldiers[kEditSoldierCount - 1].IsEmpty());
  // EXPECT_STREQ tells a null pointer from an empty string, so the lookup has to return a real
  // string even while no text package is attached.
  EXPECT_STREQ(GetEditText(0, 0), "");

  // Constructing again clears the records and the data but keeps palette 1.
  b.palettes[GetEditPaletteFirst(1) + 255] = {1, 2, 3};
  // Palettes 1 and 2 get the same colour before the second construction, so the checks after it
  // show that the fill passes over the one and covers the other.
  b.palettes[GetEditPaletteFirst(2)] = {1, 2, 3};
  SetEditOfficerInUse(&b.officers[5].data, true);
  ConstructEditTable(table_);
  EXPECT_EQ(b.palettes[GetEditPaletteFirst(1) + 255].c2, 3);
  EXPECT_EQ(b.palettes[GetEditPaletteFirst(2)].c0, 0xFF);
  EXPECT_EQ(b.officers[5].data.flags, 0);
}

// ------------------------------------------------------------------- reset

TEST_F(EditTableFileTest, AResetFillsEveryPartFromItsFile) {
  Open(EditFilesWriter{});
  EditTableBlock& b = block();
  // The table is made dirty first, at the far end of several parts. Without this the zeros checked
  // after the reset could simply be those of a new table.
  SetEditOfficerInUse(&b.officers[1199].data, true);
  b.work.armies[4].armyWord = 1;
  b.savedWords[kEditSavedRecordCount - 1] = 5;
  // Each current word gets a different value, so the check after the reset also notices words that
  // were swapped and not only words that were cleared.
  for (int32_t i = 0; i < EDIT_CURRENT_COUNT; ++i) b.current[i] = 10 + i;
  // The body shapes lie beside the block, not inside it. No file for them is in this archive, so
  // the reset has nothing to put over its zeros.
  table_->bodyShapes.shape[11].rows[111][8] = 2.0f;

  ASSERT_TRUE(ResetEditTable(table_));
  for (int32_t id = EditFilesWriter::kFirstFileId; id <= EditFilesWriter::kLastFileId; ++id) {
    // The text file has no part to compare; its contents are checked through GetEditText below.
    if (id == EditFilesWriter::kTextFileId) continue;
    EXPECT_EQ(FirstDifference(PartOf(b, id), EditFilesWriter::Part(id)), -1) << "file " << id;
  }
  // Table t holds the texts 0 to t, so its last one is "Et.t" and index t + 1 is already outside.
  // Table 12, for example, ends with "E12.12", and index 13 gives an empty string.
  for (int32_t t = 0; t < kEditTextTableCount; ++t) {
    const std::string last = "E" + std::to_string(t) + "." + std::to_string(t);
    EXPECT_STREQ(GetEditText(t, t), last.c_str());
    EXPECT_STREQ(GetEditText(t, t + 1), "");
  }
  EXPECT_EQ(b.officers[1199].data.flags, 0);
  EXPECT_EQ(b.work.armies[4].armyWord, 0);
  EXPECT_EQ(b.savedWords[kEditSavedRecordCount - 1], 0u);
  // A reset keeps the selections: with 10 + i stored, word 0 still reads 10 afterwards. Only the
  // extra word goes back to -1.
  for (int32_t i = 0; i < EDIT_CURRENT_EXTRA; ++i) EXPECT_EQ(b.current[i], 10 + i);
  EXPECT_EQ(b.current[EDIT_CURRENT_EXTRA], -1);
  EXPECT_EQ(table_->bodyShapes.shape[11].rows[111][8], 0.0f);
  for (int32_t id = EditFilesWriter::kFirstFileId; id <= EditFilesWriter::kLastFileId; ++id) {
    EXPECT_TRUE(IsEditFileLoaded(table_, id)) << id;
  }

  // Releasing the data puts the parts back and frees the text package.
  ReleaseEditSystems();
  EXPECT_EQ(table_->texts.package, nullptr);
  EXPECT_STREQ(GetEditText(12, 0), "");
  // Releasing fills palette 1 with 0xFF like the other palettes, whereas constructing the table
  // leaves it alone.
  EXPECT_EQ(b.palettes[GetEditPaletteFirst(1)].c0, 0xFF);
  EXPECT_EQ(b.partCells[kEditPartCellCount - 1].Word(0), 0);
  // The loaded mark has to go together with the data, because readers use it to tell a cleared
  // weapon table from one that was read.
  EXPECT_FALSE(IsEditFileLoaded(table_, kEditWeaponTypeFileId));
}

// A file that is missing, short or malformed leaves its part (or the one
// table of it that is wrong) cleared; the loaders never read past a file.
struct BrokenFileCase {
  const char* name;
  int32_t fileId;
  std::function<Bytes()> build;  // null: the file is not in the archive
  // Byte ranges of the part left cleared: {offset, size}.
  std::function<std::vector<std::pair<uint32_t, uint32_t>>()> cleared;

  // GoogleTest finds this by argument-dependent lookup and prints the case's name. Without it a
  // failing case would be shown as a dump of the struct's raw bytes.
  friend void PrintTo(const BrokenFileCase& c, std::ostream* os) { *os << c.name; }
};

// One range over the whole part, for files that are refused as a unit. The size comes from the
// writer's expected bytes, so it follows the part if that grows.
std::vector<std::pair<uint32_t, uint32_t>> Whole(int32_t id) {
  return {{0, static_cast<uint32_t>(EditFilesWriter::Part(id).size())}};
}

// An empty list says two things to the test below: every byte must arrive, and the file must be
// marked as loaded.
std::vector<std::pair<uint32_t, uint32_t>> Nothing() { return {}; }

// Works on its own copy, so the caller's bytes stay whole. The amount must not exceed the size,
// because the unsigned subtraction would wrap to a huge length.
Bytes Shortened(Bytes bytes, size_t by) {
  bytes.resize(bytes.size() - by);
  return bytes;
}

// Word `index` of a file (its count word is word 0) set to `value`.
Bytes Patched(Bytes bytes, size_t index, uint32_t value) {
  // Writes in the byte order of the machine and does not check the index, so the word must lie
  // within the file.
  std::memcpy(bytes.data() + 4 * index, &value, sizeof(value));
  return bytes;
}

// The position in the vector becomes the index in the container, and that index decides which
// table a sub-file fills. A sub-file that is to be broken must therefore stay in its place.
Bytes Container(const std::vector<Bytes>& subFiles) {
  LinkDataContainerWriter writer(0);
  for (const Bytes& subFile : subFiles) writer.Add(subFile);
  return writer.Build();
}

// A group of the atlas with `tables` tables: the sound ones, then filler.
Bytes AtlasGroup(uint32_t group, uint32_t tables) {
  std::vector<Bytes> slices;
  for (uint32_t t = 0; t < tables; ++t) {
    // The filler tables are 64 bytes of 0xEE, so a loader that copied one of them into the part
    // would leave a visible difference. With 17 tables there is no filler and table 17 of that
    // group is simply absent, which leaves its 160 bytes cleared.
    slices.push_back(t < 18 ? EditFilesWriter::Slice(58, t, group) : Bytes(64, 0xEE));
  }
  return Container(slices);
}

// A flat file that is too short is refused whole, even when only the last 146-byte face template
// is missing. In a container file a bad or absent table costs only its own range, but a count that
// runs past the file costs the whole part. Bytes or tables beyond what the part needs are ignored.
const BrokenFileCase kBrokenFileCases[] = {
    {"HorseModelsOneByteShort", 52, [] { return Shortened(EditFilesWriter::Part(52), 1); }, [] { return Whole(52); }},
    {"BodySizesEmpty", 53, [] { return Bytes{}; }, [] { return Whole(53); }},
    {"PartModelsMissing", 61, nullptr, [] { return Whole(61); }},
    {"FaceTemplatesShortByARecord", 60, [] { return Shortened(EditFilesWriter::Part(60), 146); },
     [] { return Whole(60); }},
    {"ModelWordsInALongerFile", 62,
     [] {
       Bytes bytes = EditFilesWriter::Part(62);
       // Three bytes too many do no harm: the loader takes the part's size from the front, and the
       // file still counts as loaded.
       bytes.insert(bytes.end(), {1, 2, 3});
       return bytes;
     },
     Nothing},
    {"PaletteFiveOneByteShort", 55,
     [] {
       std::vector<Bytes> palettes;
       for (uint32_t i = 0; i < 10; ++i) palettes.push_back(EditFilesWriter::Slice(55, i, 0));
       // Palette 5 is 18 entries of three bytes, 54 in all. At 53 bytes it is refused as a whole,
       // so the 17 entries that are still complete are cleared too, while the other nine palettes
       // load.
       palettes[5].pop_back();
       return Container(palettes);
     },
     [] { return std::vector<std::pair<uint32_t, uint32_t>>{{EditFilesWriter::SliceOffset(55, 5, 0), 54}}; }},
    {"PaletteCountPastTheFile", 55, [] { return Patched(EditFilesWriter().Build(55), 0, 0xFFFF); },
     [] { return Whole(55); }},
    {"PartRecordsWithOneGroup", 56, [] { return Patched(EditFilesWriter().Build(56), 0, 1); },
     [] {
       // With the count set to 1 the second group is never reached, although its bytes are still
       // in the file. All 14 of its tables stay cleared and group 0 is filled as usual.
       std::vector<std::pair<uint32_t, uint32_t>> ranges;
       for (uint32_t t = 0; t < 14; ++t) {
         ranges.push_back({EditFilesWriter::SliceOffset(56, t, 1),
                           static_cast<uint32_t>(EditFilesWriter::Slice(56, t, 1).size())});
       }
       return ranges;
     }},
    {"ExtraPartsGroupPastTheEnd", 57,
     [] {
       // Entry 1's offset word is word 3 of the file.
       return Patched(EditFilesWriter().Build(57), 3, 1u << 20);
     },
     [] {
       // Only the offset of group 1 is wrong, pointing 1,048,576 bytes in. Its five tables stay
       // cleared, and group 0 must still load from the same file.
       std::vector<std::pair<uint32_t, uint32_t>> ranges;
       for (uint32_t t = 0; t < 5; ++t) {
         ranges.push_back({EditFilesWriter::SliceOffset(57, t, 1),
                           static_cast<uint32_t>(EditFilesWriter::Slice(57, t, 1).size())});
       }
       return ranges;
     }},
    {"AtlasGroupsOfTwentyTables", 58, [] { return Container({AtlasGroup(0, 20), AtlasGroup(1, 20)}); }, Nothing},
    {"AtlasGroupOfSeventeenTables", 58, [] { return Container({AtlasGroup(0, 17), AtlasGroup(1, 18)}); },
     [] { return std::vector<std::pair<uint32_t, uint32_t>>{{EditFilesWriter::SliceOffset(58, 17, 0), 160}}; }},
    {"MixRecordOneByteShort", 63,
     [] {
       std::vector<Bytes> records;
       for (uint32_t i = 0; i < 4; ++i) records.push_back(EditFilesWriter::Slice(63, i, 0));
       // Leaves 46 of the 47 bytes of record 2. The cleared range therefore starts at 2 * 47 = 94,
       // and records 0, 1 and 3 are still expected.
       records[2].pop_back();
       return Container(records);
     },
     [] { return std::vector<std::pair<uint32_t, uint32_t>>{{2 * 47, 47}}; }},
    {"MixTablesTruncated", 64, [] { return Shortened(EditFilesWriter().Build(64), 1); },
     [] { return std::vector<std::pair<uint32_t, uint32_t>>{{9 * 200, 200}}; }},
};

// Uses WithParamInterface and not TestWithParam, because the fixture already derives from the
// GoogleTest base class and must not get a second copy of it.
class EditTableBrokenFileTest : public EditTableFileTest, public ::testing::WithParamInterface<BrokenFileCase> {};

TEST_P(EditTableBrokenFileTest, LeavesItsPartClearedAndTheOthersFilled) {
  const BrokenFileCase& c = GetParam();
  EditFilesWriter edit;
  // An empty function means that the file is absent from the archive. That is a different case
  // from a function returning no bytes, which stores a file of length zero.
  if (c.build) {
    edit.Replace(c.fileId, c.build());
  } else {
    edit.Omit(c.fileId);
  }
  Open(edit);
  // A broken edit file does not make the reset fail; it shows only in the cleared range and in the
  // missing loaded mark.
  ASSERT_TRUE(ResetEditTable(table_));

  const PartBytes part = PartOf(block(), c.fileId);
  // Starts from the sound contents and clears only the listed ranges, so one comparison proves
  // both that the bad tables stayed cleared and that nothing around them was lost.
  Bytes expected = EditFilesWriter::Part(c.fileId);
  // For the truncated file 64, for example, the range is {1800, 200}: the missing byte is the last
  // one of table 9, so that table goes and the nine before it stay.
  for (const auto& [offset, size] : c.cleared()) {
    ASSERT_LE(offset + size, expected.size());
    std::memset(expected.data() + offset, part.cleared, size);
  }
  EXPECT_EQ(FirstDifference(part, expected), -1);
  // The mark belongs to the whole file. One refused table is enough to leave it unset, even though
  // the other tables were filled.
  EXPECT_EQ(IsEditFileLoaded(table_, c.fileId), c.cleared().empty());
  // The loaders after it still ran.
  const int32_t other = c.fileId == 64 ? 63 : 64;
  // Compares the part of file 64, or of file 63 when 64 is itself the broken one. File 59 is in no
  // broken case, so its texts must be there every time.
  EXPECT_EQ(FirstDifference(PartOf(block(), other), EditFilesWriter::Part(other)), -1);
  EXPECT_STREQ(GetEditText(12, 12), "E12.12");
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Files, EditTableBrokenFileTest, ::testing::ValuesIn(kBrokenFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The text package is one container of exactly 13 sound tables, the only
// language of file 59; anything else leaves every edit text empty and the
// package is not kept.
Bytes PackageWithABrokenTable() {
  // The package has the right number of tables and each is well formed apart from table 6, whose
  // magic is wrong. If the package is refused, the cause can only be that one table, not the
  // count.
  std::vector<Bytes> tables;
  for (uint32_t t = 0; t < 13; ++t) {
    datawriters::XLTableWriter table({0});
    table.AddRow({"Y"});
    if (t == 6) table.SetMagic(0x1234);
    tables.push_back(table.Build());
  }
  return Container(tables);
}

struct TextCase {
  const char* name;
  std::function<Bytes()> file;
  // Expected outcome of the load: whether a package is kept, whether the texts can be read, and
  // what LoadEditTexts returns.
  bool attached;

  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

// The last two cases end before the loader can reach a table. Three bytes of value 7 are too few
// even for a four-byte count word, and the lone count word promises one language but has no entry
// behind it.
const TextCase kTextCases[] = {
    {"OneLanguage", [] { return EditFilesWriter::TextFile({EditFilesWriter::TextPackage(13)}); }, true},
    {"TwoLanguages",
     [] { return EditFilesWriter::TextFile({EditFilesWriter::TextPackage(13), EditFilesWriter::TextPackage(13)}); },
     false},
    {"TwelveTables", [] { return EditFilesWriter::TextFile({EditFilesWriter::TextPackage(12)}); }, false},
    {"FourteenTables", [] { return EditFilesWriter::TextFile({EditFilesWriter::TextPackage(14)}); }, false},
    {"ABrokenTable", [] { return EditFilesWriter::TextFile({PackageWithABrokenTable()}); }, false},
    {"PackageNotAContainer", [] { return EditFilesWriter::TextFile({Bytes(3, 7)}); }, false},
    {"CountWordOnly", [] { return Bytes{1, 0, 0, 0}; }, false},
};

class EditTextTest : public EditTableFileTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(EditTextTest, AttachOnlyOneLanguageOfThirteenTables) {
  const TextCase& c = GetParam();
  EditFilesWriter edit;
  edit.Replace(EditFilesWriter::kTextFileId, c.file());
  Open(edit);
  // The reset succeeds even when the text file is refused, since the texts are then just empty.
  ASSERT_TRUE(ResetEditTable(table_));
  EXPECT_STREQ(GetEditText(12, 12), c.attached ? "E12.12" : "");
  EXPECT_STREQ(GetEditText(0, 0), c.attached ? "E0.0" : "");
  // Table 13 is one past the last, so it gives an empty string whether or not a package is
  // attached.
  EXPECT_STREQ(GetEditText(13, 0), "");
  EXPECT_EQ(table_->texts.package != nullptr, c.attached);
  // A second load releases the first package before it reads again.
  EXPECT_EQ(LoadEditTexts(table_), c.attached);
}

INSTANTIATE_TEST_SUITE_P(Files, EditTextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------- views

// The game data reads the table through two state services that exist
// while the table does: officers in use count as usable persons, the work
// block answers with the table's parts, file 54 names the substitute
// weapons and file 62 the model values.
// The shell's services for one scope.
struct GameServicesScope {
  // The system is initialised before the services that point to it are installed. In the
  // destructor the services go first, because the member itself is destroyed only after the
  // destructor's body has run.
  GameServicesScope() {
    InitGameSystem(&system);
    InstallGameServices(&system);
  }
  ~GameServicesScope() { RemoveGameServices(); }
  GameSystem system;
};

TEST_F(EditTableTest, TheGameDataSeesTheTableOnlyWhileItExists) {
  GameServicesScope services;
  EditWorkBlockView view{};
  // Run once before the table is made and once after it is destroyed, so the services must notice
  // both changes without being installed again.
  auto seesNothing = [&view] {
    EXPECT_FALSE(GetEditWorkBlock(&view));
    EXPECT_FALSE(IsPersonUsable(850));
    EXPECT_EQ(GetEditWeaponSubstituteLookup(), nullptr);
    EXPECT_EQ(GetEditScreenModelValue(149), -1);
    EXPECT_EQ(GetWorkOfficerShapeFactor(0), 1.0f);
  };
  seesNothing();

  MakeTable();
  EditTableBlock& b = block();
  SetEditOfficerInUse(&b.officers[0].data, true);
  // Officer 1 is person 851, since persons count from 850. Its variant bit is set without the
  // in-use bit, so it must stay unusable.
  b.officers[1].data.flags = 2;  // the variant bit alone is no use
  b.weaponTypes[3].defaultWeapon = 77;
  b.modelWords[0] = 1234;
  EXPECT_TRUE(IsPersonUsable(850));
  EXPECT_FALSE(IsPersonUsable(851));
  ASSERT_TRUE(GetEditWorkBlock(&view));
  EXPECT_EQ(view.officers, b.officers);
  EXPECT_EQ(view.flags, b.flags);
  EXPECT_EQ(view.armyCount, kEditWorkArmyCount);
  EXPECT_EQ(view.reference, &b.work.officers[0]);
  ASSERT_NE(GetEditWeaponSubstituteLookup(), nullptr);
  // Until file 54 is read no row names a substitute, not even -1 (which
  // would take the weapon away).
  EXPECT_EQ(GetEditWeaponSubstituteLookup()(3), INT32_MIN);
  // Sets the mark by hand in place of reading the file. The lookup depends on the mark and not on
  // the contents: row 3 already held 77 when the answer was still INT32_MIN.
  SetEditFileLoaded(table_, kEditWeaponTypeFileId, true);
  EXPECT_EQ(GetEditWeaponSubstituteLookup()(3), 77);
  EXPECT_EQ(GetEditWeaponSubstituteLookup()(125), INT32_MIN);
  EXPECT_EQ(GetEditScreenModelValue(149), 1234);
  // The 80 model words cover models 149 to 228, so 149 reads word 0 and 229 is the first model
  // past the end.
  EXPECT_EQ(GetEditScreenModelValue(229), -1);

  // Until file 53 is read there are no sizes: every factor is 1.0.
  EditOfficerData& officer = b.officers[0].data;
  // The selector picks selectorSizes[2] and colourStyle[4] picks styleSizes[1]. Every other size
  // is set to a different number, so a factor built from the wrong entry cannot come out as 1.5 *
  // 0.75 = 1.125.
  officer.selector = 2;
  officer.colourStyle[2] = 10;
  officer.colourStyle[4] = 1;
  for (float& size : b.bodySizes.selectorSizes) size = 2.0f;
  for (float& size : b.bodySizes.styleSizes) size = 0.5f;
  for (auto& triple : b.bodySizes.shapeTriples) triple[0] = triple[1] = triple[2] = 3.0f;
  b.bodySizes.selectorSizes[2] = 1.5f;
  b.bodySizes.styleSizes[1] = 0.75f;
  // The sizes are already in place here, but without the loaded mark they must not be used.
  EXPECT_EQ(GetWorkOfficerShapeFactor(0), 1.0f);
  SetEditFileLoaded(table_, kEditBodySizeFileId, true);
  EXPECT_EQ(GetWorkOfficerShapeFactor(0), 1.5f * 0.75f);

  // Only the table goes; the services stay installed and have to answer as they did at the start.
  DestroyEditTable();
  seesNothing();
}

// --------------------------------------------------------------- accessors

struct AccessorCase {
  const char* name;
  std::function<void(EditTableBlock&)> set;
  // Takes no table because the accessors find it themselves. Returning double lets integers,
  // packed colours and fractions share one column of the case table.
  std::function<double()> read;
  double expected;

  friend void PrintTo(const AccessorCase& c, std::ostream* os) { *os << c.name; }
};

EditOfficerData& Officer(EditTableBlock& b, int32_t n) { return b.officers[n].data; }

// All palettes lie in one array, so an entry is the palette's first index plus its own. The index
// is not checked here, and one that is too large would land in the next palette.
void SetPaletteEntry(EditTableBlock& b, int32_t palette, int32_t index, EditPaletteEntry entry) {
  b.palettes[GetEditPaletteFirst(palette) + index] = entry;
}

// Each row writes one raw field and names what the accessor must make of it. Quarter values divide
// by four: level 2 gives 0.5, but level 9 stops at 1.0 and not 2.25, while the horse value -3
// gives -0.75.
const AccessorCase kAccessorCases[] = {
    {"MappedIdNone", [](EditTableBlock& b) { Officer(b, 3).option121 = 0xFF; },
     [] { return GetEditOfficerMappedId(3); }, -1},
    {"MappedId59", [](EditTableBlock& b) { Officer(b, 3).option121 = 59; }, [] { return GetEditOfficerMappedId(3); },
     159},
    {"MappedId59Variant",
     [](EditTableBlock& b) {
       // Values below 60 map to 100 plus the value, and the body variant adds 60. So 59 gives 159,
       // and 219 with the variant.
       Officer(b, 3).option121 = 59;
       SetEditOfficerBodyVariant(&Officer(b, 3), true);
     },
     [] { return GetEditOfficerMappedId(3); }, 219},
    {"MappedId60", [](EditTableBlock& b) { Officer(b, 3).option121 = 60; }, [] { return GetEditOfficerMappedId(3); },
     220},
    {"MappedId60Variant",
     [](EditTableBlock& b) {
       // At 60 the rule changes: the plain id is 220, and the variant adds 7, not 60, to give 227.
       Officer(b, 3).option121 = 60;
       SetEditOfficerBodyVariant(&Officer(b, 3), true);
     },
     [] { return GetEditOfficerMappedId(3); }, 227},
    // Only 0xFF is "none": the other negative bytes map by the same rule.
    {"MappedIdMinus128", [](EditTableBlock& b) { Officer(b, 3).option121 = 0x80; },
     [] { return GetEditOfficerMappedId(3); }, -28},
    {"MappedIdMinus128Variant",
     [](EditTableBlock& b) {
       // The byte is read as signed, so 0x80 is -128: 100 - 128 = -28, and the variant's 60 brings
       // it to 32. In the same way 0xFE is -2 and gives 98.
       Officer(b, 3).option121 = 0x80;
       SetEditOfficerBodyVariant(&Officer(b, 3), true);
     },
     [] { return GetEditOfficerMappedId(3); }, 32},
    {"MappedIdMinus2", [](EditTableBlock& b) { Officer(b, 3).option121 = 0xFE; },
     [] { return GetEditOfficerMappedId(3); }, 98},
    {"LevelScaleOf4", [](EditTableBlock& b) { Officer(b, 8).bodySteps[26] = 4; },
     [] { return GetEditOfficerLevelScale(8); }, 0.0},
    {"LevelScaleOf10", [](EditTableBlock& b) { Officer(b, 8).bodySteps[26] = 10; },
     [] { return GetEditOfficerLevelScale(8); }, 1.0},
    {"QuarterLevelOf2", [](EditTableBlock& b) { Officer(b, 8).bodySteps[26] = 2; },
     [] { return GetEditOfficerQuarterLevel(8); }, 0.5},
    {"QuarterLevelOf9", [](EditTableBlock& b) { Officer(b, 8).bodySteps[26] = 9; },
     [] { return GetEditOfficerQuarterLevel(8); }, 1.0},
    {"HorseQuarterOfMinus3", [](EditTableBlock& b) { b.horses[7].look.bytes[7] = static_cast<uint8_t>(-3); },
     [] { return GetEditHorseQuarterValue(7); }, -0.75},
    {"PaletteFiveIndex18IsEntry0", [](EditTableBlock& b) { SetPaletteEntry(b, 5, 0, {51, 102, 204}); },
     [] { return GetEditPaletteColorF(5, 18).x; }, 51 / 255.0f},
    {"PaletteThreeIndex14IsEntry0", [](EditTableBlock& b) { SetPaletteEntry(b, 3, 0, {51, 102, 204}); },
     [] { return GetEditPaletteColorF(3, 14).z; }, 204 / 255.0f},
    {"PaletteThreeIndex13IsItself", [](EditTableBlock& b) { SetPaletteEntry(b, 3, 13, {1, 2, 3}); },
     [] { return GetEditPaletteColor(3, 13); }, 0xFF030201u},
    {"PaletteTwoPastItsEnd", [](EditTableBlock& b) { SetPaletteEntry(b, 2, 0, {1, 2, 3}); },
     [] { return GetEditPaletteColor(2, 15); }, 0},
    {"SoldierEmblemColor",
     [](EditTableBlock& b) {
       // The byte picks entry 200 of palette 1. A packed colour has 0xFF on top and the first
       // channel in the lowest byte, so {0x10, 0x20, 0x30} becomes 0xFF302010.
       b.soldiers[99].tail[2] = 200;
       SetPaletteEntry(b, 1, 200, {0x10, 0x20, 0x30});
     },
     [] { return GetSoldierEmblemColor(99); }, 0xFF302010u},
    {"FlagEmblemColor",
     [](EditTableBlock& b) {
       b.flags[41].bytes[1] = 255;
       SetPaletteEntry(b, 1, 255, {0xAA, 0xBB, 0xCC});
     },
     [] { return GetFlagEmblemColor(41); }, 0xFFCCBBAAu},
    {"SoldierEmblemIdIsByte15", [](EditTableBlock& b) { b.soldiers[99].tail[1] = 131; },
     [] { return GetSoldierEmblemId(99); }, 131},
    {"CurrentSoldierEmblemKindIsByte14",
     [](EditTableBlock& b) {
       // The tail begins at byte 14 of the record. The accessors for the current soldier take no
       // index, so the current word has to be set as well as the field.
       b.soldiers[7].tail[0] = 3;
       SetEditCurrent(EDIT_CURRENT_SOLDIER, 7);
     },
     [] { return GetCurrentSoldierEmblemKind(); }, 3},
    {"FlagDesignIsByte7", [](EditTableBlock& b) { b.flags[41].bytes[2] = 21; }, [] { return GetFlagDesign(41); }, 21},
    {"CurrentFlagEmblemKindIsByte9",
     [](EditTableBlock& b) {
       b.flags[40].bytes[4] = 2;
       SetEditCurrent(EDIT_CURRENT_FLAG, 40);
     },
     [] { return GetCurrentFlagEmblemKind(); }, 2},
    {"CurrentFlagEmblemIdIsByte10",
     [](EditTableBlock& b) {
       // The value 155 is above 127, so it would come back negative if the byte were read as
       // signed.
       b.flags[40].bytes[5] = 155;
       SetEditCurrent(EDIT_CURRENT_FLAG, 40);
     },
     [] { return GetCurrentFlagEmblemId(); }, 155},
    {"NoFlagNoEmblemId", [](EditTableBlock&) { SetEditCurrent(EDIT_CURRENT_FLAG, 42); },
     [] { return GetCurrentFlagEmblemId(); }, -1},
    // The stored type as it is, past the 58 types too.
    {"HorseTypeIsByte15", [](EditTableBlock& b) { b.horses[12].look.bytes[0] = 61; },
     [] { return GetEditHorseType(12); }, 61},
    {"NoHorseNoType", [](EditTableBlock&) {}, [] { return GetEditHorseType(200); }, -1},
    {"InUseOfKind5IsFalse",
     [](EditTableBlock& b) {
       // Every officer is marked, so an unknown kind that fell back to the officers would answer
       // true.
       for (EditOfficerRecord& officer : b.officers) SetEditOfficerInUse(&officer.data, true);
     },
     [] { return IsEditRecordInUse(0, 5); }, 0},
    {"OfficerInUseIsBit0", [](EditTableBlock& b) { Officer(b, 1199).flags = 1; },
     [] { return IsEditRecordInUse(1199, EDIT_KIND_OFFICER); }, 1},
    {"OfficerThirdFlagIsNotInUse", [](EditTableBlock& b) { Officer(b, 1199).flags = 4; },
     [] { return IsEditRecordInUse(1199, EDIT_KIND_OFFICER); }, 0},
    {"SoldierInUseIsBit0", [](EditTableBlock& b) { b.soldiers[99].word = 1; },
     [] { return IsEditRecordInUse(99, EDIT_KIND_SOLDIER); }, 1},
    {"HorseMarkIsNotInUse", [](EditTableBlock& b) { b.horses[199].look.word = 2; },
     [] { return IsEditRecordInUse(199, EDIT_KIND_HORSE); }, 0},
    {"FlagInUseIsBit0", [](EditTableBlock& b) { b.flags[41].word = 1; },
     [] { return IsEditRecordInUse(41, EDIT_KIND_FLAG); }, 1},
    {"ArmyInUseIsBit0OfItsArmyWord", [](EditTableBlock& b) { b.armies[39].armyWord = 1; },
     [] { return IsEditRecordInUse(39, EDIT_KIND_ARMY); }, 1},
    {"PartColourFiveOf8ReadsZero", [](EditTableBlock& b) { Officer(b, 2).appearanceBytes[5] = 8; },
     [] { return GetEditTableOfficerPartByte(2, 5); }, 0},
    {"PartColourNineOf7", [](EditTableBlock& b) { Officer(b, 2).appearanceBytes[9] = 7; },
     [] { return GetEditTableOfficerPartByte(2, 9); }, 7},
    {"PartByteFourOf200", [](EditTableBlock& b) { Officer(b, 2).appearanceBytes[4] = 200; },
     [] { return GetEditTableOfficerPartByte(2, 4); }, 200},
    {"SoldierAttributeIsSigned", [](EditTableBlock& b) { b.soldiers[0].bytes[3] = 0xF0; },
     [] { return GetEditCharaAttribute(0, 3, 1); }, -16},
    {"OfficerAttribute", [](EditTableBlock& b) { Officer(b, 0).colourStyle[5] = 4; },
     [] { return GetEditCharaAttribute(0, 5, 0); }, 4},
    {"SoldierBodyShapeIsByte9", [](EditTableBlock& b) { b.soldiers[9].bytes[7] = 0xFB; },
     [] { return GetEditCharaBodyShape(9, 1); }, -5},
    {"OtherSourceHasNoBodyShape", [](EditTableBlock&) {}, [] { return GetEditCharaBodyShape(0, 2); }, -1},
    {"VariantOfficerIsNotMale", [](EditTableBlock& b) { SetEditOfficerBodyVariant(&Officer(b, 6), true); },
     [] { return IsEditCharaMale(6, 0); }, 0},
    {"SoldiersAreMale", [](EditTableBlock&) {}, [] { return IsEditCharaMale(6, 1); }, 1},
    {"ExTypeOfTheLastType", [](EditTableBlock& b) { b.weaponTypes[124].exTypes[4] = 321; },
     [] { return GetEditExType(124, 4); }, 321},
    {"PartModelScale", [](EditTableBlock& b) { b.partModels[467].scale = 250; },
     [] { return GetEditPartModelScale(467); }, 2.5},
    {"ModelWordOfModel228", [](EditTableBlock& b) { b.modelWords[79] = 0xFFFE; },
     [] { return GetEditModelWord(228); }, 0xFFFE},
    {"MixRecordByteIsSigned", [](EditTableBlock& b) { b.mixRecords[3].byte46 = 0x90; },
     [] { return GetEditMixRecordByte(1, 1, 46); }, -112},
    {"MixTableByteOfRow2bPlusA", [](EditTableBlock& b) { b.mixTables[5].bytes[199] = -7; },
     [] { return GetEditMixTableByte(1, 2, 199); }, -7},
    {"PartCellOfFemaleTable17", [](EditTableBlock& b) { b.partCells[kEditPartCellCount - 1].bytes[0] = 42; },
     [] { return GetEditPartCell(17, 1, 9)->Word(0); }, 42},
};

// Further rules in the cases above, by number: mix records are found at 2 * 1 + 1 = 3 and mix
// tables at 2 * b + a, so (1, 2) is table 5. A part scale is in hundredths, so 250 reads 2.5. In
// part bytes 5 and 9 a colour of 7 is kept and one of 8 reads as zero, while byte 4 returns 200
// unchanged.
class EditTableAccessorTest : public EditTableTest, public ::testing::WithParamInterface<AccessorCase> {};

TEST_P(EditTableAccessorTest, ReadsThroughTheRule) {
  // Each case gets a new table, so a field set by one case cannot affect the next.
  MakeTable();
  GetParam().set(block());
  EXPECT_FLOAT_EQ(GetParam().read(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditTableAccessorTest, ::testing::ValuesIn(kAccessorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The actor resources read the edit parts of the running game's table:
// the officer being edited, the current officer, the extra table, the
// scales of table 61 and the voice remap of the model words.
TEST_F(EditTableTest, TheActorResourcesReadTheirPartsOfTheTable) {
  GameServicesScope services;
  MakeTable();
  EditTableBlock& b = block();
  EditWorkBlockView view{};
  ASSERT_TRUE(GetEditWorkBlock(&view));
  EXPECT_EQ(view.preview, &b.work.officers[kEditPreviewSlot]);
  EXPECT_EQ(view.partCells, reinterpret_cast<const uint8_t*>(b.partCells));
  EXPECT_EQ(view.partCatalogue, reinterpret_cast<const uint8_t*>(b.partRecords));
  // The view leaves what the table does not hold as null, and its readers must check for that.
  EXPECT_EQ(view.soldierAppearanceRows, nullptr);  // no part of the table holds them
  EXPECT_EQ(view.voiceIds, nullptr);
  b.current[EDIT_CURRENT_OFFICER] = 7;
  // The view carries the current officer as a number, so it has to be fetched again after the
  // current word changes.
  ASSERT_TRUE(GetEditWorkBlock(&view));
  EXPECT_EQ(view.currentOfficer, 7);
  // With the preview flag set the edited officer's work slot is returned and the index -1 plays no
  // part; without it the index picks a row of the table.
  EXPECT_EQ(GetEditRscRecord(-1, true), &b.work.officers[kEditPreviewSlot]);
  EXPECT_EQ(GetEditRscRecord(7, false), &b.officers[7]);

  // Extra resource 2 of officer 7: row 3 of kind 1 (body row 0 starts at
  // byte 1,200 of the extra table), value 0.
  reinterpret_cast<uint8_t*>(&b.officers[7])[62] = 3;
  // The value is written at byte 1200 + 3 * 30 = 1,290, since a row takes 30 bytes and byte 62 of
  // the officer's record now names row 3.
  const uint16_t resource = 4321;
  std::memcpy(reinterpret_cast<uint8_t*>(b.extraPartRecords) + 1200 + 3 * 30, &resource, 2);
  EXPECT_EQ(GetEditExtraRsc(7, 2, false), 4321);

  // The factor is 100 divided by the stored scale: 50 gives 2.0 and 400 gives 0.25. A scale of
  // zero cannot divide and an index past the table has no scale, so both give 1.0.
  b.partModels[5].scale = 50;
  b.partModels[6].scale = 0;
  b.partModels[467].scale = 400;
  EXPECT_EQ(GetEditScaleFactor(5), 2.0f);
  EXPECT_EQ(GetEditScaleFactor(6), 1.0f);
  EXPECT_EQ(GetEditScaleFactor(467), 0.25f);
  EXPECT_EQ(GetEditScaleFactor(468), 1.0f);

  // Voice 200 of the record's own row maps to a basic voice through the
  // model word of voice 200.
  CharacterRecord row{};
  // Copies the appearance bytes into a full record to reach its model field, then copies them
  // back. Only the size of the appearance is copied each way, so the officer's other fields are
  // not touched.
  std::memcpy(&row, &b.officers[7].appearance, sizeof(b.officers[7].appearance));
  row.model = 200;
  std::memcpy(&b.officers[7].appearance, &row, sizeof(b.officers[7].appearance));
  // Model 200 is word 200 - 149 = 51.
  b.modelWords[200 - kEditFirstWordModel] = 5;
  SetEditFileLoaded(table_, kEditModelWordFileId, true);
  EXPECT_EQ(GetEditOfficerVoiceId(kCreatedCharacterFirst + 7, false, false), 200);
  // The last argument asks for the basic voice. The word 5 leads to voice 154, which is 149 + 5;
  // without the request the voice stays 200.
  EXPECT_EQ(GetEditOfficerVoiceId(kCreatedCharacterFirst + 7, false, true), 154);

  // Without file 62 (never read, or cleared after a bad read) the words are
  // not a remap: the voice stays its own rather than the first basic voice.
  SetEditFileLoaded(table_, kEditModelWordFileId, false);
  // Puts the words into the state a refused file leaves behind. The view then has to withhold the
  // remap altogether, so that 0xFFFF is never taken for a voice.
  std::memset(b.modelWords, 0xFF, sizeof(b.modelWords));
  ASSERT_TRUE(GetEditWorkBlock(&view));
  EXPECT_EQ(view.voiceRemap, nullptr);
  EXPECT_EQ(GetEditOfficerVoiceId(kCreatedCharacterFirst + 7, false, true), 200);
}

// The battle sound's edit officers, as the shell installs them: the voice
// bank is the officer's own voice, the voice value its voice byte scaled
// by the male or female step.
TEST_F(EditTableTest, TheBattleSoundReadsAnEditOfficersVoiceBankAndValue) {
  GameServicesScope services;
  const BattleSoundQueries& q = GetSoundManagersServices().battle;
  // The queries are installed before any table exists, so they must look for it on each call and
  // answer with -1 and 0.0 until it is there.
  EXPECT_EQ(q.editOfficerVoiceType(7), -1) << "no table";
  EXPECT_EQ(q.editOfficerVoiceValue(7), 0.0f);
  MakeTable();
  EditTableBlock& b = block();
  CharacterRecord row{};
  std::memcpy(&row, &b.officers[7].appearance, sizeof(b.officers[7].appearance));
  row.model = 12;
  std::memcpy(&b.officers[7].appearance, &row, sizeof(b.officers[7].appearance));
  EXPECT_EQ(q.editOfficerVoiceType(7), 12);
  EXPECT_EQ(q.editOfficerVoiceType(1200), -1);

  // The bank is the look block's voice even where a voice table is
  // described: the pitch byte must not pick the table's column.
  {
    ScopedServices<&GetStateServices, &InstallStateServices> state;
    // Replaces the description of the table with one whose voice table holds 99 everywhere. If the
    // bank were read from there the query would give 99 and not 12.
    state->editWorkBlock = [](EditWorkBlockView* view) {
      // Static because the view keeps a pointer to it after this function has returned.
      static int16_t voiceIds[kEditVoiceColumnCount * 2];
      for (int16_t& id : voiceIds) id = 99;
      // The real description is filled in first; setting the voice table before it could be undone
      // by this call.
      if (!DescribeEditTable(view)) return false;
      view->voiceIds = voiceIds;
      return true;
    };
    for (int8_t pitch : {int8_t{0}, int8_t{5}, int8_t{-10}}) {
      b.officers[7].data.option103 = static_cast<uint8_t>(pitch);
      EXPECT_EQ(q.editOfficerVoiceType(7), 12) << int{pitch};
    }
    b.officers[7].data.option103 = 0;
  }

  struct Case {
    int8_t voice;
    bool female;
    float value;
  };
  // The step is 0.025 for male and 0.015 for female officers: -5 gives -0.125 or -0.075, and 4
  // gives 0.1 for a male.
  const Case cases[] = {{-5, false, -0.125f}, {-5, true, -0.075f}, {4, false, 0.1f}, {0, true, 0.0f}};
  for (const Case& c : cases) {
    b.officers[7].data.option103 = static_cast<uint8_t>(c.voice);
    // Bit 0 marks the officer as in use and bit 1 as the variant, which the voice rule treats as
    // female.
    b.officers[7].data.flags = c.female ? 0x3 : 0x1;
    EXPECT_FLOAT_EQ(q.editOfficerVoiceValue(7), c.value) << int{c.voice} << " female " << c.female;
  }
  EXPECT_EQ(q.editOfficerVoiceValue(1200), 0.0f);
}

// Needs no fixture, because the rule works on its arguments alone and never looks at the table.
TEST(EditVoiceRule, ScaleLevelDifferenceShiftsOutsideTheMiddleBand) {
  struct Case {
    int32_t v;
    bool male, shift;
    float value;
  };
  // With the shift, values outside -3 to 3 move 7 toward zero before they are scaled: -5 becomes 2
  // and gives 2 * 0.025 = 0.05, and a female 10 becomes 3 and gives 0.045. The 3 lies inside the
  // band and is not moved, and without the shift -10 gives -0.15 directly.
  const Case cases[] = {{-5, true, true, 0.05f},  {5, true, true, -0.05f},   {3, false, true, 0.045f},
                        {-3, true, false, -0.075f}, {10, false, true, 0.045f}, {-10, false, false, -0.15f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ScaleLevelDifference(c.v, c.male, c.shift), c.value) << c.v << " " << c.male << " " << c.shift;
  }
}

TEST_F(EditTableTest, VoiceRateIsTwoToTheMinusShiftedVoiceValue) {
  // A rate of 1.0 leaves the pitch as it is, and it is the answer wherever there is no officer to
  // ask: no table, a null record or a number outside the officers.
  EXPECT_EQ(GetVoiceRateOfOfficer(857), 1.0f) << "no table";
  EXPECT_EQ(GetVoiceRate(nullptr), 1.0f);
  MakeTable();
  EditTableBlock& b = block();
  struct Case {
    int8_t voice;
    bool variant;
    float x;  // the shifted voice value
  };
  // Outside -3..3 the value moves 7 toward zero before it is scaled.
  const Case cases[] = {{0, false, 0.0f}, {2, false, 0.05f}, {-2, true, -0.03f}, {10, false, 0.075f}, {-10, true, -0.045f}};
  // For the variant -10, the value moves to -3 and scales to -0.045, so the rate is two to the
  // power 0.045, a little above 1.
  for (const Case& c : cases) {
    b.officers[7].data.option103 = static_cast<uint8_t>(c.voice);
    b.officers[7].data.flags = c.variant ? 0x3 : 0x1;
    EXPECT_FLOAT_EQ(GetVoiceRate(&b.officers[7]), std::exp2(-c.x)) << int{c.voice} << " variant " << c.variant;
    EXPECT_FLOAT_EQ(GetVoiceRateOfOfficer(857), std::exp2(-c.x)) << "row = officer - 850";
  }
  // Officers run from 850 to 2,049. The number 849 lies just below them and 2,103 would be row
  // 1,253, past the 1,200 rows.
  for (int32_t outside : {849, 2103, -1}) EXPECT_EQ(GetVoiceRateOfOfficer(outside), 1.0f) << outside;
}

TEST_F(EditTableTest, IndicesOutsideTheirPartsGiveNothing) {
  // Before the table every lookup is empty as well.
  EXPECT_EQ(GetEditTableOfficer(0), nullptr);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_OFFICER), -1);
  EXPECT_EQ(GetEditPaletteColor(1, 0), 0u);
  MakeTable();
  // Most of these indices are the first one past the end, such as 1,200 for the officers or 5 for
  // the work slots, so an off-by-one in a bound shows here.
  EXPECT_EQ(GetEditTableOfficer(1200), nullptr);
  EXPECT_EQ(GetEditTableOfficer(-1), nullptr);
  EXPECT_EQ(GetEditTableSoldier(100), nullptr);
  EXPECT_EQ(GetEditTableHorse(200), nullptr);
  EXPECT_EQ(GetEditTableFlag(42), nullptr);
  EXPECT_EQ(GetEditTableArmy(40), nullptr);
  EXPECT_EQ(GetEditWorkOfficer(5), nullptr);
  EXPECT_EQ(GetEditWorkArmy(-1), nullptr);
  EXPECT_EQ(GetEditSavedEntry(EDIT_KIND_FLAG, 20), nullptr);
  // Armies have no saved entries at all, so even index 0 finds nothing.
  EXPECT_EQ(GetEditSavedEntry(EDIT_KIND_ARMY, 0), nullptr);
  // The saved words of all kinds share one array, and soldier 49 has its very last word. Index 50
  // would therefore be outside the array and not merely in another kind's range.
  EXPECT_EQ(GetEditSavedWord(EDIT_KIND_SOLDIER, 49), &block().savedWords[kEditSavedRecordCount - 1]);
  EXPECT_EQ(GetEditSavedWord(EDIT_KIND_SOLDIER, 50), nullptr);
  EXPECT_EQ(GetEditCurrent(EDIT_CURRENT_COUNT), -1);
  EXPECT_EQ(GetEditPartCell(17, 1, 10), nullptr);
  EXPECT_EQ(GetEditPartRecord(14, 0, 0), nullptr);
  EXPECT_EQ(GetEditExtraPartRecord(4, 2, 0), nullptr);
  EXPECT_EQ(GetEditExType(125, 0), -1);
  // Models start at 149. The -1 for a model without a word stays distinct from 0xFFFF, which is
  // what a cleared word reads as.
  EXPECT_EQ(GetEditModelWord(148), -1);
  EXPECT_EQ(GetEditOfficerMappedId(1200), -1);
  EXPECT_FALSE(IsEditRecordInUse(1200, EDIT_KIND_OFFICER));
  EXPECT_EQ(GetEditPaletteColor(10, 0), 0u);
  EXPECT_EQ(GetEditPaletteColor(0, -1), 0u);
}

// The game data's edit officers, not the table's: they are there without
// the edit table and end at entry 1,199.
TEST_F(EditTableTest, EditOfficerRecordsComeFromTheGameDatasTable) {
  EXPECT_EQ(GetEditOfficerRecord(0), nullptr) << "before the game data made its table";
  ASSERT_TRUE(AllocateEditOfficerTable());
  EditOfficerTable* officers = GetEditOfficerTable();
  EXPECT_EQ(GetEditOfficerRecord(0), &officers->officers[0]);
  EXPECT_EQ(GetEditOfficerRecord(1199), &officers->officers[1199]);
  EXPECT_EQ(GetEditOfficerRecord(1200), nullptr);
  EXPECT_EQ(GetEditOfficerRecord(-1), nullptr);
  // Gives the table back so that the null check at the top of this test also holds when it runs
  // again in the same process.
  ReleaseEditOfficerTable();
}

TEST_F(EditTableTest, CurrentRecordsAndCopiesReachTheirKinds) {
  MakeTable();
  EditTableBlock& b = block();
  // Each kind copies from its own current record (the current words are
  // kept as officer, flag, horse, soldier, army).
  SetEditCurrent(EDIT_CURRENT_SOLDIER, 7);
  SetEditCurrent(EDIT_CURRENT_FLAG, 40);
  b.soldiers[7].word = 0x77;
  b.flags[40].word = 0x40;
  // The arguments are the work slot and the kind; the source is always the record named by that
  // kind's current word.
  CopyCurrentEditRecord(2, EDIT_KIND_SOLDIER);
  CopyCurrentEditRecord(1, EDIT_KIND_FLAG);
  EXPECT_EQ(b.work.soldiers[2].word, 0x77);
  EXPECT_EQ(b.work.flags[1].word, 0x40);
  CopyCurrentEditRecord(0, EDIT_KIND_HORSE);  // no current horse: nothing
  EXPECT_EQ(b.work.horses[0].look.word, 0);
  CopyCurrentEditRecord(5, EDIT_KIND_SOLDIER);  // no such slot: nothing

  EditHorseRecord horse{};
  SetHorseName(&horse.look, "Swift");
  CopyEditTableHorse(40, &horse);
  EXPECT_STREQ(GetEditTableHorseName(40), "Swift");
  // Fills the whole name field and leaves no room for a terminator. The accessor must notice this
  // instead of reading on into the next field.
  std::memset(b.horses[41].look.name, 'A', kHorseNameBytes);
  EXPECT_STREQ(GetEditTableHorseName(41), "") << "a name without its terminator";

  // Takes a person number, so 851 is row 1 and 849 is below the first officer. The part setter
  // that follows takes the row itself.
  EXPECT_TRUE(SetEditTableOfficerName(851, "AB"));
  EXPECT_STREQ(b.officers[1].data.name, "AB");
  EXPECT_FALSE(SetEditTableOfficerName(849, "AB"));
  SetEditTableOfficerPart(1, 13, -5);
  EXPECT_EQ(b.officers[1].data.appearanceWords[13], -5);
  // All 64 bits are set first, so a clear that covered only some of them would leave a remainder.
  SetEditOfficerBitsA(&b.officers[1].data, ~uint64_t{0});
  ClearEditTableOfficerBits(1);
  EXPECT_EQ(GetEditOfficerBitsA(&b.officers[1].data), 0u);

  ClearEditWeaponTypes();
  ClearEditFaceTemplates();
  EXPECT_EQ(GetEditDefaultWeapon(0), -1);
  EXPECT_EQ(GetEditFaceTemplate(255)->bytes[145], 0);
}

// ---------------------------------------------------------------- lifecycle

TEST_F(EditTableTest, AHeapWithoutRoomMakesNoTable) {
  CBlockHeap& heap = GetProgramHeap().heap;
  // Gives the heap exactly as many bytes as the table needs. Its own bookkeeping takes some of
  // them, so the table cannot fit, and the next check makes sure of this before creation is tried.
  ASSERT_TRUE(heap.Init(Arena(), kEditTableBlockBytes));
  EXPECT_LT(heap.GetFreeBytes(), kEditTableBlockBytes);
  EXPECT_FALSE(CreateEditSystems());
  EXPECT_EQ(GetEditTable(), nullptr);
  // After a failed creation the reset has to report failure, and release and destroy have to do
  // nothing, since there is no table for them to work on.
  EXPECT_FALSE(ResetEditSystems());
  ReleaseEditSystems();
  DestroyEditSystems();
}

// Destruction gives every owned buffer of the saved-record entries and the
// text package back: the heap is where it was before the table.
TEST_F(EditTableFileTest, DestructionReturnsTheHeapToItsBaseline) {
  Open(EditFilesWriter{});
  // Open has already made a table, so it is removed before the measurement. What remains in use
  // belongs to the archive and is part of the baseline.
  DestroyEditTable();
  const uint32_t baseline = Heap().GetFreeBytes();
  MakeTable();
  ASSERT_TRUE(CreateEditSystems()) << "a second creation keeps the table";
  EXPECT_EQ(GetEditTable(), table_);
  // The result is false because of the pictures alone. The table has still been reset from its
  // files, as the attached text package shows.
  EXPECT_FALSE(ResetEditSystems()) << "no picture containers here";
  ASSERT_NE(table_->texts.package, nullptr);
  EXPECT_EQ(table_->bodyShapes.shape[0].rows[0][0], 0.0f) << "no file 51 here";
  ASSERT_NE(GetPictureRequests(), nullptr);
  ASSERT_NE(GetPortraitCamera(), nullptr);

  // Puts a real heap block into a saved entry's buffer. The owned mark decides whether the table
  // frees the block when it is destroyed.
  auto give = [](auto& buffer, bool owned) {
    buffer.data = GetProgramHeap().heap.AllocAligned(100, 16);
    buffer.owned = owned ? 1 : 0;
    return buffer.data;
  };
  // The entries are chosen at the ends of their kinds, such as soldier 49 and horse 149, and use
  // both buffers, so a cleanup that stops early or skips one of the two leaves a block behind.
  give(GetEditSavedEntry(EDIT_KIND_OFFICER, 0)->bufferA, true);
  give(GetEditSavedEntry(EDIT_KIND_SOLDIER, 49)->bufferB, true);
  give(GetEditSavedEntry(EDIT_KIND_HORSE, 149)->bufferA, true);
  // This block stays the test's own. The table must leave it alone, and the test frees it before
  // comparing the heap.
  void* notOwned = give(GetEditSavedEntry(EDIT_KIND_FLAG, 19)->bufferB, false);
  ASSERT_NE(notOwned, nullptr);

  DestroyEditSystems();
  EXPECT_EQ(GetEditTable(), nullptr);
  GetProgramHeap().heap.Free(notOwned);
  // Equal only if each owned block was freed and the unowned one was left for the test to free.
  // Verify then checks that the heap is still consistent.
  EXPECT_EQ(Heap().GetFreeBytes(), baseline);
  EXPECT_TRUE(Heap().Verify());
}

}  // namespace
