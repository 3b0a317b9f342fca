/*
 * Checks the readers that turn realm-event files into tables, camera anchors, choices and pack
 * records. Most tests build a file image in memory with the project's writers, hand its bytes and
 * size straight to a reader, and compare single fields with the numbers put in. One group goes
 * through a real archive instead, to cover finding the file and returning its block. Targets start
 * at recognisable empty values, mostly -1, so a field still holding one shows that a short or
 * refused file did not reach it.
 */
#include "game/event/realm/realm_event_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/data/archive/linkdata_container.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/realm_event_files_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An empty vector may return a non-null pointer from data(), so null is passed explicitly to give
// the readers one definite form of "no file".
const uint8_t* Data(const Bytes& bytes) { return bytes.empty() ? nullptr : bytes.data(); }
uint32_t Size(const Bytes& bytes) { return static_cast<uint32_t>(bytes.size()); }

// ------------------------------------------------------------------ table file
class RealmEventTableTest : public ::testing::Test {
 protected:
  // The value rows are taken from the table's own allocator, so it has to be set before a read.
  void SetUp() override { table_->allocator = &allocator_; }
  // The rows must go back before the count is taken. This also runs after a test has already
  // released them or has had its file refused, so releasing a table without rows has to work.
  void TearDown() override {
    ReleaseRealmEventValueRows(table_.get());
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }
  TestAllocator allocator_;
  std::unique_ptr<RealmEventTable> table_ = std::make_unique<RealmEventTable>();
};

TEST_F(RealmEventTableTest, ScenesAndValueRowsAreRead) {
  // The table ends at entry 255, so 44 of these 300 rows have no place and must be dropped without
  // failing the read.
  std::vector<std::array<int16_t, 7>> scenes(300, {0, 1, 2, 30, -15, 4, 5});
  // Slot is the second column. The last entry that fits gets a value of its own, so a copy that
  // stops one row early would show 1 or -1 here instead of 49.
  scenes[255][1] = 49;
  std::vector<std::array<int16_t, 16>> values(3);
  values[2][8] = -7;
  const Bytes file = datawriters::RealmEventTableFile(scenes, values);
  EXPECT_TRUE(ReadRealmEventTableImage(Data(file), Size(file), table_.get())) << "rows past 256 are not an error";
  EXPECT_EQ(table_->scenes[255].slot, 49);
  EXPECT_FLOAT_EQ(table_->scenes[0].timeA, 30.0f);
  EXPECT_FLOAT_EQ(table_->scenes[0].timeB, -15.0f);
  ASSERT_EQ(table_->valueRowCount, 3);
  EXPECT_EQ(table_->valueRows[2].values[8], -7);
  for (const AllocTag& tag : allocator_.Tags()) EXPECT_EQ(tag.kind, kGameWorkTag.kind);

  // A second read gives the old rows back first.
  EXPECT_TRUE(ReadRealmEventTableImage(Data(file), Size(file), table_.get()));
  // All three value rows share one block. A second read that forgot the old rows would leave two.
  EXPECT_EQ(allocator_.LiveBlocks(), 1);
}

// A read table set empty again (as every realm-event load starts): the
// scene entries at their empty values, no rows, no allocator.
TEST_F(RealmEventTableTest, InitSetsAReadTableEmptyAgain) {
  std::vector<std::array<int16_t, 7>> scenes(2, {0, 1, 2, 30, -15, 4, 5});
  const Bytes file = datawriters::RealmEventTableFile(scenes, {{}});
  ASSERT_TRUE(ReadRealmEventTableImage(Data(file), Size(file), table_.get()));
  // The release has to come before the init, which clears both the row pointer and the allocator;
  // after that, nothing in the table could give the block back.
  ReleaseRealmEventValueRows(table_.get());
  InitRealmEventTable(table_.get());
  EXPECT_EQ(table_->allocator, nullptr);
  EXPECT_EQ(table_->valueRowCount, 0);
  EXPECT_EQ(table_->valueRows, nullptr);
  for (const RealmEventSceneEntry& e : table_->scenes) {
    EXPECT_EQ(e.leading, -1);
    EXPECT_EQ(e.slot, -1);
    EXPECT_EQ(e.castSet, -1);
    // The two times are empty at 0, unlike the other fields, so -1 cannot be used to recognise an
    // unset time.
    EXPECT_EQ(e.timeA, 0.0f);
    EXPECT_EQ(e.timeB, 0.0f);
    EXPECT_EQ(e.music, -1);
    EXPECT_EQ(e.trailing, -1);
  }
  InitRealmEventTable(nullptr);
}

TEST_F(RealmEventTableTest, TablesOfAnotherVersionOrABrokenFileAreSkipped) {
  // Only the third argument sets this file apart from one the reader accepts. The nines would show
  // up in the scene entry if any row were copied before the refusal.
  const Bytes old = datawriters::RealmEventTableFile({{0, 9, 9, 9, 9, 9, 9}}, {{}}, 18);
  EXPECT_FALSE(ReadRealmEventTableImage(Data(old), Size(old), table_.get()));
  EXPECT_EQ(table_->scenes[0].slot, -1);
  EXPECT_EQ(table_->valueRowCount, 0);
  EXPECT_EQ(table_->valueRows, nullptr);

  const Bytes file = datawriters::RealmEventTableFile({{0, 9, 9, 9, 9, 9, 9}}, {{}});
  EXPECT_FALSE(ReadRealmEventTableImage(nullptr, 0, table_.get()));
  // The buffer is whole and only the size says 30 bytes, so the refusal has to come from the size
  // passed in.
  EXPECT_FALSE(ReadRealmEventTableImage(file.data(), 30, table_.get()));
  EXPECT_EQ(table_->scenes[0].slot, -1);
}

// The table file through the archive: the file's block comes from the
// table's allocator and goes back to it.
class RealmEventTableLoadTest : public ArchiveFixture {
 protected:
  void TearDown() override {
    ReleaseRealmEventValueRows(table_.get());
    ShutdownFileSystem();
  }
  TestAllocator allocator_;
  std::unique_ptr<RealmEventTable> table_ = std::make_unique<RealmEventTable>();
};

TEST_F(RealmEventTableLoadTest, LoadsTheFileAndGivesItsBlockBack) {
  datawriters::LinkDataArchiveWriter archive;
  archive.AddStored(kRealmEventTableFile, datawriters::RealmEventTableFile({{0, 3, 1, 0, 0, 0, 0}}, {{}, {}}));
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());
  // The archive is already open and holds the file, which leaves the unset allocator as the one
  // reason to fail.
  EXPECT_FALSE(ReadRealmEventTables(table_.get())) << "no allocator";
  table_->allocator = &allocator_;
  ASSERT_TRUE(ReadRealmEventTables(table_.get()));
  EXPECT_EQ(table_->scenes[0].slot, 3);
  EXPECT_EQ(table_->valueRowCount, 2);
  EXPECT_EQ(allocator_.LiveBlocks(), 1) << "only the value rows stay";
}

TEST_F(RealmEventTableLoadTest, MissingFileFails) {
  datawriters::LinkDataArchiveWriter archive;
  // An entry under the next number keeps the archive valid and not empty, so what fails is the
  // lookup of the table file itself.
  archive.AddStored(kRealmEventTableFile + 1, {1, 2, 3, 4});
  ASSERT_TRUE(WriteArchive(archive));
  ASSERT_TRUE(InitFileSystem());
  table_->allocator = &allocator_;
  EXPECT_FALSE(ReadRealmEventTables(table_.get()));
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  EXPECT_EQ(table_->scenes[0].slot, -1);
}

// ------------------------------------------------------- camera anchors, choices
TEST(RealmEventCameraTest, AnchorsAreReadAndAShortFileKeepsTheRest) {
  std::vector<std::array<int32_t, 16>> rows(256);
  // The first 12 columns become values and the last 4 become words. -100000 needs more than 16
  // bits, and 65535 must not turn into -1.
  rows[255] = {-100000, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 65535, 14, 15, 16};
  auto anchors = std::make_unique<RealmEventCameraAnchor[]>(kRealmEventCameraAnchorCount);
  // The reader takes a reference to an array of fixed length, while the heap block is only known
  // by a pointer to its first anchor. The cast gives it the array type.
  auto& array = *reinterpret_cast<RealmEventCameraAnchor(*)[kRealmEventCameraAnchorCount]>(anchors.get());
  ClearRealmEventCameraAnchors(array);
  const Bytes file = datawriters::RealmEventCameraFile(rows);
  ASSERT_TRUE(ReadRealmEventCameraImage(Data(file), Size(file), array));
  EXPECT_EQ(array[255].values[0], -100000);
  EXPECT_EQ(array[255].words[0], 65535);
  EXPECT_EQ(array[255].words[3], 16);

  // The first read left zeros in row 10, so without this clear the check for -1 below would fail.
  ClearRealmEventCameraAnchors(array);
  rows.resize(10);
  const Bytes shortFile = datawriters::RealmEventCameraFile(rows);
  // The result is false, yet the ten rows present are stored: row 9 reads 0 and row 10 keeps its
  // -1.
  EXPECT_FALSE(ReadRealmEventCameraImage(Data(shortFile), Size(shortFile), array));
  EXPECT_EQ(array[9].values[0], 0);
  EXPECT_EQ(array[10].values[0], -1);
  EXPECT_FALSE(ReadRealmEventCameraImage(nullptr, 0, array));
}

TEST(RealmEventChoiceTest, TextsPointIntoTheFileAndANumberColumnGivesTheEmptyText) {
  std::vector<datawriters::RealmEventChoiceRow> rows(128, {1, 2, {"a", "b", "c", "d"}});
  rows[127] = {-5, 1, {"\xa4\x40", "yes", "no", "last"}};
  // The 2 picks the text column that is written as numbers. Row 127 therefore gives an empty
  // params[2] although "no" was set, while params[3] after it is still read.
  const Bytes file = datawriters::RealmEventChoiceFile(rows, 2);
  EventChoiceEntry choices[kEventChoiceCount];
  ClearEventChoices(choices);
  ASSERT_TRUE(ReadRealmEventChoiceImage(Data(file), Size(file), choices));
  EXPECT_EQ(choices[127].first, -5);
  EXPECT_EQ(choices[127].kind, 1);
  EXPECT_STREQ(choices[127].params[0], "\xa4\x40");
  EXPECT_STREQ(choices[127].params[2], "");
  EXPECT_STREQ(choices[127].params[3], "last");
  // The texts are not copied out of the image, so the choices are usable only as long as the
  // file's bytes stay in memory.
  EXPECT_GE(choices[0].params[0], reinterpret_cast<const char*>(file.data()));
  EXPECT_LT(choices[0].params[0], reinterpret_cast<const char*>(file.data() + file.size()));

  ClearEventChoices(choices);
  rows.resize(5);
  const Bytes shortFile = datawriters::RealmEventChoiceFile(rows);
  EXPECT_FALSE(ReadRealmEventChoiceImage(Data(shortFile), Size(shortFile), choices));
  EXPECT_EQ(choices[4].kind, 2);
  EXPECT_EQ(choices[5].kind, 255);
  EXPECT_STREQ(choices[5].params[0], "") << "a row past the table";
}

// ------------------------------------------------------------------ event pack
class RealmEventPackTest : public ::testing::Test {
 protected:
  // The built bytes are kept in a member so that the memory given to the container stays valid for
  // the whole test.
  bool Attach(const datawriters::RealmEventPackWriter& writer) {
    file_ = writer.Build();
    return pack_.Attach(0, file_.data(), Size(file_));
  }
  Bytes file_;
  LinkDataContainer pack_;
  std::unique_ptr<RealmEventPackTables> tables_ = std::make_unique<RealmEventPackTables>();
};

TEST_F(RealmEventPackTest, EveryTableIsPlacedInFileOrder) {
  datawriters::RealmEventPackWriter writer;
  // Column 8 holds a set's cast count. The larger count sits in set 2 and the smaller in the last
  // set, so the expected 30 proves a maximum and not the last value read.
  writer.castSets[63][8] = 12;
  writer.castSets[2][8] = 30;
  writer.talks[5] = {100, -1, 7, 6, 5, 4, 3};
  writer.moves[255] = {-300, 400, 1, 2, 3, 4, 5, 6, 7, 8};
  writer.cameras[0] = {0, 1, 2, 3, 4, 5, 6, 7};
  // One file row fills a step and the link of the same index. Words 4 to 9 are 10, 13, 14, 15, 11,
  // 12; in link order they read 10 to 15, so a missed reordering shows at once.
  writer.steps[9] = {9, 1, 2, 3, 10, 13, 14, 15, 11, 12};
  ASSERT_TRUE(Attach(writer));
  ASSERT_TRUE(ReadRealmEventPackTables(pack_, tables_.get()));

  EXPECT_EQ(GetEventCastCapacity(*tables_), 30);
  const EventTalkEntry& talk = tables_->talks[5];
  EXPECT_EQ(talk.text, 100);
  EXPECT_EQ(talk.speaker, -1);
  EXPECT_EQ(talk.flag, 1) << "any non-zero file byte is a set flag";
  EXPECT_EQ(talk.next, 6);
  EXPECT_EQ(talk.delay, 3);
  EXPECT_EQ(tables_->talks[0].flag, 0);
  const EventMoveEntry& move = tables_->moves[255];
  EXPECT_EQ(move.x, -300);
  EXPECT_EQ(move.z, 400);
  EXPECT_EQ(move.target, 2);
  EXPECT_EQ(move.delay, 8);
  EXPECT_EQ(tables_->cameras[0].group, 7);
  const EventStepEntry& step = tables_->steps[9];
  EXPECT_EQ(step.key, 9);
  EXPECT_EQ(step.camera, 3);
  const EventStepLink& link = tables_->stepLinks[9];
  EXPECT_EQ(link.reserved, 10);
  EXPECT_EQ(link.duration, 11) << "the last two file words are link words 1 and 2";
  EXPECT_EQ(link.branch, 12);
  EXPECT_EQ(link.next, 13);
  EXPECT_EQ(link.answer1, 14);
  EXPECT_EQ(link.answer2, 15);
}

TEST_F(RealmEventPackTest, ShortOrMissingTablesFailAndKeepTheEmptyValues) {
  datawriters::RealmEventPackWriter writer;
  // With 100 moves in the file, move 99 gets the writer's 0 and move 100 keeps its -1.
  writer.moves.resize(100);
  ASSERT_TRUE(Attach(writer));
  EXPECT_FALSE(ReadRealmEventPackTables(pack_, tables_.get()));
  EXPECT_EQ(tables_->moves[99].x, 0);
  EXPECT_EQ(tables_->moves[100].x, -1);
  EXPECT_EQ(tables_->steps[255].key, 0) << "the tables after the short one are still read";

  LinkDataContainer empty;
  auto fresh = std::make_unique<RealmEventPackTables>();
  EXPECT_FALSE(ReadRealmEventPackTables(empty, fresh.get()));
  EXPECT_EQ(fresh->stepLinks[0].duration, -1);
  EXPECT_EQ(fresh->talks[0].text, -1);
}

TEST_F(RealmEventPackTest, CastCountOutsideTheFormatIsRefused) {
  datawriters::RealmEventPackWriter writer;
  // Reading the tables still succeeds, because the count is judged only when the capacity is asked
  // for. A caller has to test for -1 before using the result as a size.
  writer.castSets[0][8] = 0x8000;
  ASSERT_TRUE(Attach(writer));
  ASSERT_TRUE(ReadRealmEventPackTables(pack_, tables_.get()));
  EXPECT_EQ(GetEventCastCapacity(*tables_), -1);
}

TEST_F(RealmEventPackTest, CastSourcesAndPropsAreRead) {
  datawriters::RealmEventPackWriter writer;
  writer.sourceTables.push_back({{-100, 200, 4, 2308, 1, 2, 90, 1, 5, 0, -1, 3, 7}});
  writer.props = {{10, -20, 0, 42, 180, 3, 0}, {1, 2, 0, 0, 0, 0, 0}};
  ASSERT_TRUE(Attach(writer));

  EventCastSource sources[2] = {};
  // Sub-file 5 is the first source table added to the writer.
  const uint8_t* table = static_cast<const uint8_t*>(pack_.GetSubFile(5));
  ASSERT_EQ(ReadCastSourceRows(table, pack_.GetSubFileSize(5), sources, 2), 1) << "the table has one row";
  EXPECT_EQ(sources[0].x, -100);
  EXPECT_EQ(sources[0].officerRow, 2308);
  // The resolved row starts out equal to the officer row from the file.
  EXPECT_EQ(sources[0].resolvedRow, 2308);
  EXPECT_EQ(sources[0].order, -1);
  EXPECT_EQ(sources[0].group, 7);
  EXPECT_EQ(ReadCastSourceRows(nullptr, 0, sources, 2), 0);

  EventPropEntry props[3] = {};
  // There is room for three props but the file has two, so the count returned is the number read,
  // not the room offered.
  ASSERT_EQ(ReadEventProps(pack_, props, 3), 2);
  EXPECT_EQ(props[0].words[1], 42);
  EXPECT_FLOAT_EQ(props[0].position[0], 10.0f);
  EXPECT_FLOAT_EQ(props[0].position[2], -20.0f);
  EXPECT_FLOAT_EQ(props[0].position[3], 1.0f);
  // The file gives the facing in whole degrees and the prop keeps radians: 180 becomes about
  // 3.1416.
  EXPECT_FLOAT_EQ(props[0].rotation[1], 180 * 0.017453292f);
  EXPECT_EQ(ReadEventProps(pack_, props, 0), 0) << "a prop count of zero reads nothing";
}

}  // namespace
