/*
 * Checks SerializePayload, which moves one save type's tables between the game state and an
 * archive, in the direction the archive's mode gives. The fixture fills the tables with a known
 * pattern, writes a payload, puts the complement in the tables and reads the payload back, so a
 * field that is not restored shows as a difference. The root's DataVersionStamp is shared by these
 * steps: a write ORs bits into it and a read overwrites it, so loops over types call
 * StampGameStateRoot before writing. Other tests pin block offsets, stamp checks, refused types,
 * short buffers and released tables.
 */
#include "game/data/save/save_payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/save/save_types.h"
#include "game/data/state/battle_snapshot_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_scenario_block.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/force_slot_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_catalogue.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_name_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/serial_stream.h"
#include "platform/testkit/sandbox.h"
#include "tests/game/data/state/game_state_arena_fixture.h"

namespace {

// Sections: fixture, round trips, stamps, type 10 and bad types, short and
// missing data.

// The edit-scenario payload: the stamp, the scenario header (144), the
// edit-scenario block (36,700), 850 edit officer entries with the realm
// designs (114,248), state and officer blocks of officers 850..1699
// (850 x 108) and their appearance blocks (850 x 48). The save table gives
// the type 2,556 bytes more, which stay zero.
constexpr uint32_t kEditScenarioPayloadBytes = 283696;

// ------------------------------------------------------------------ fixture

struct Region {
  void* data;
  size_t bytes;
};

// Gives each test a newly initialised game state with helpers to pattern, copy, write and read it.
// Write and Read each open their own CArchive on a plain byte buffer, so a test can alter the
// payload between the two.
class SavePayloadTest : public GameStateArenaTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before InitGameState runs. A failed ASSERT here makes gtest skip
    // the test body, so tests use root_ without checking it.
    GameStateArenaTest::SetUp();
    ASSERT_TRUE(InitGameState());
    root_ = GetGameStateRoot();
    ASSERT_NE(root_, nullptr);
  }

  // Every table some payload carries, whole.
  std::vector<Region> SavedTables() const {
    // freePlayWord lives in the root itself and is listed on its own. DataVersionStamp is left
    // out, so a table comparison can hold although a read has changed the stamp.
    std::vector<Region> regions = {
        {&root_->freePlayWord, sizeof root_->freePlayWord},
        {GetSystemOptionRecord(), sizeof(SystemOptionRecord)},
        {GetGameProgressData(), sizeof(GameProgressData)},
        {GetEditDataBlock(), sizeof(EditDataBlock)},
        {GetEditOfficerTable(), sizeof(EditOfficerTable)},
        {GetCharacterTable(), sizeof(CharacterTable)},
        {GetOfficerTable(), sizeof(OfficerTable)},
        {GetRealmPlayerRecord(), sizeof(RealmPlayerRecord)},
        {GetRealmCalendarBlock(), sizeof(RealmCalendarBlock)},
        {GetLandTable(), sizeof(LandTable)},
        {GetForceSlotTable(), sizeof(ForceSlotTable)},
        {GetInfluenceTable(), sizeof(InfluenceTable)},
        {GetInfluenceNameTable(), sizeof(InfluenceNameTable)},
        {GetRealmOfficerSlotTable(), sizeof(RealmOfficerSlots)},
        {GetBattleSnapshotBlock(), sizeof(BattleSnapshotBlock)},
        {GetEditScenarioHeader(), sizeof(EditScenarioHeader)},
        {GetEditScenarioBlock(), sizeof(EditScenarioBlock)},
    };
    // EXPECT is used because an ASSERT cannot appear in a function that returns a value; the same
    // goes for Write and Read.
    for (const Region& region : regions) EXPECT_NE(region.data, nullptr);
    return regions;
  }

  // A recognisable pattern; `flip` 0xFF gives a pattern that differs from
  // the plain one in every byte.
  void FillTables(uint8_t flip) const {
    for (const Region& region : SavedTables()) {
      auto* p = static_cast<uint8_t*>(region.data);
      // The pattern restarts at index 0 of each region: bytes 0, 1 and 2 become 7, 38 and 69, or
      // 248, 217 and 186 with flip 0xFF. As 31 is odd, the values repeat only after 256 bytes.
      for (size_t i = 0; i < region.bytes; ++i) p[i] = static_cast<uint8_t>((i * 31u + 7u) ^ flip);
    }
  }

  // Joins the regions in the order of SavedTables, so two copies are equal exactly when no listed
  // byte has changed.
  std::vector<uint8_t> CopyTables() const {
    std::vector<uint8_t> copy;
    for (const Region& region : SavedTables()) {
      const auto* p = static_cast<const uint8_t*>(region.data);
      copy.insert(copy.end(), p, p + region.bytes);
    }
    return copy;
  }

  // Writes the payload into a buffer of `bytes`.
  static std::vector<uint8_t> Write(int32_t type, uint32_t bytes, int32_t mode, bool* ok,
                                    uint32_t* position = nullptr) {
    // `bytes` sizes the buffer and is also the archive's limit, which is how a test makes a write
    // run out of room.
    std::vector<uint8_t> buffer(bytes);
    CArchive archive;
    EXPECT_TRUE(archive.Open(buffer.data(), bytes, mode));
    *ok = SerializePayload(archive, type);
    if (position != nullptr) *position = archive.GetPosition();
    return buffer;
  }

  // `bytes` may be smaller than the buffer: the archive then ends early although the buffer holds
  // the complete payload. It must not be larger, as nothing here checks it.
  static bool Read(int32_t type, std::vector<uint8_t>& buffer, uint32_t bytes, int32_t mode,
                   uint32_t* position = nullptr) {
    CArchive archive;
    EXPECT_TRUE(archive.Open(buffer.data(), bytes, mode));
    const bool ok = SerializePayload(archive, type);
    // Taken after a failure too, so a test can see how far a refused read got.
    if (position != nullptr) *position = archive.GetPosition();
    return ok;
  }

  // Needs at least four bytes in the buffer. In a swapped payload the host reads 0x140828F1 as
  // 0xF1280814, and the byte swap turns it back.
  static uint32_t StampOf(const std::vector<uint8_t>& buffer, bool swapped) {
    uint32_t stamp = 0;
    std::memcpy(&stamp, buffer.data(), sizeof stamp);
    return swapped ? __builtin_bswap32(stamp) : stamp;
  }

  // Stores the stamp in host byte order, so it suits a payload read back with ARCHIVE_MODE_READ
  // and not one in the swapped mode.
  static void SetStamp(std::vector<uint8_t>& buffer, uint32_t stamp) {
    std::memcpy(buffer.data(), &stamp, sizeof stamp);
  }

  pf::testkit::Sandbox sandbox_;
  GameStateRoot* root_ = nullptr;
};

// --------------------------------------------------------------- round trips

struct PayloadCase {
  int32_t type;
  // The bytes the payload moves, stamp included; for type 5 this is less than GetSaveSize returns.
  uint32_t bytes;
};

// Type 3 is the 4-byte stamp plus 128 + 48 + 16, so 196. Type 6 is type 0 with the 4 bytes of
// freePlayWord added: 217,676 + 4 = 217,680. Type 10 moves no bytes and has its own test.
const PayloadCase kPayloads[] = {
    {0, 217676}, {1, 1075640}, {2, 1075640}, {3, 4 + 128 + 48 + 16},
    {4, 4 + 64}, {5, kEditScenarioPayloadBytes}, {6, 217680}, {7, 178708},
    {8, 196},    {9, 196},
};

// Every type fills its buffer exactly, carries its type's stamp, and reads
// back into tables of another pattern so that writing again gives the same
// bytes: every field that is written is also read.
TEST_F(SavePayloadTest, EveryTypeRoundTripsInBothByteOrders) {
  struct ModePair {
    int32_t write;
    int32_t read;
  };
  const ModePair modes[] = {{ARCHIVE_MODE_WRITE, ARCHIVE_MODE_READ},
                            {ARCHIVE_MODE_WRITE_SWAPPED, ARCHIVE_MODE_READ_SWAPPED}};
  for (const PayloadCase& c : kPayloads) {
    // The edit-scenario payload is the one the save table does not size
    // exactly (below).
    if (c.type != 5) {
      EXPECT_EQ(GetSaveSize(c.type), c.bytes) << "type " << c.type;
    }
    for (const ModePair& mode : modes) {
      SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << mode.write);
      // The previous pass ended with a read that left its type's stamp in the root. After types 6
      // to 9 that is 0x140904F0, which the OR of the next write would keep, and the check for
      // kSaveStampCurrent below would fail.
      StampGameStateRoot();
      FillTables(0);
      bool ok = false;
      uint32_t position = 0;
      std::vector<uint8_t> first = Write(c.type, c.bytes, mode.write, &ok, &position);
      ASSERT_TRUE(ok);
      EXPECT_EQ(position, c.bytes);
      const bool swapped = mode.write == ARCHIVE_MODE_WRITE_SWAPPED;
      // The stamp in the stream and the one in the root are separate: for types 6 to 9 the stream
      // carries 0x140904F0 while the root holds the current stamp.
      EXPECT_EQ(StampOf(first, swapped), GetSaveTypeInfo(c.type)->requiredStamp);
      EXPECT_EQ(root_->DataVersionStamp, kSaveStampCurrent);

      // With the complement in place, a byte the read misses cannot pass for a restored one: index
      // 0 of a region holds 248 until the read brings back 7.
      FillTables(0xFF);
      StampGameStateRoot();
      ASSERT_TRUE(Read(c.type, first, c.bytes, mode.read, &position));
      EXPECT_EQ(position, c.bytes);
      EXPECT_EQ(root_->DataVersionStamp, GetSaveTypeInfo(c.type)->requiredStamp);
      if (c.type == 5) {
        // An edit-scenario read must leave the defaults equal to the records. The comparison spans
        // the whole array, though the payload carries only the appearance blocks of officers
        // 850..1699.
        const CharacterTable* characters = GetCharacterTable();
        EXPECT_EQ(std::memcmp(characters->defaults, characters->records,
                              sizeof characters->records),
                  0);
      }

      // Written without restamping the root. Types 0 to 5 left 0x140828F1 there, which the OR does
      // not change, and types 6 to 9 write their own stamp whatever the root holds.
      const std::vector<uint8_t> second = Write(c.type, c.bytes, mode.write, &ok);
      ASSERT_TRUE(ok);
      EXPECT_TRUE(first == second);
    }
  }
}

// Round trips cannot see blocks written in the wrong order: each block's
// leading bytes, in memory order in mode 0, sit where the type's layout
// puts them.
TEST_F(SavePayloadTest, BlocksSitAtTheirPlaceInTheStream) {
  FillTables(0);
  const CharacterTable* characters = GetCharacterTable();
  const OfficerTable* officers = GetOfficerTable();
  EditDataBlock* edit = GetEditDataBlock();
  struct Spot {
    int32_t type;
    uint32_t offset;
    const void* expected;
    uint32_t bytes;
  };
  // Offsets count from the stamp, so the first block sits at 4. Type 6 has freePlayWord there,
  // which moves the type 0 offsets up by 4 (228 to 232, 39196 to 39200). In type 5 the saved parts
  // run from 151,096 to 229,296, which is 850 x 92, and the master parts on to 242,896, which is
  // 850 x 16; together they are the 108 bytes per officer.
  const Spot spots[] = {
      {0, 4, GetSystemOptionRecord(), 4},
      {0, 228, &GetGameProgressData()->copies[1], 2},
      {0, 39196, &edit->officers[0].data, 2},
      {1, 4, GetRealmPlayerRecord(), 2},
      {1, 10504, GetRealmCalendarBlock(), 2},
      {1, 15004, GetLandTable(), 2},
      {1, 15196, GetForceSlotTable(), 2},
      {1, 16956, GetInfluenceTable(), 2},
      {1, 26076, GetInfluenceNameTable(), 13},
      {1, 26716, GetRealmOfficerSlotTable(), 2},
      {1, 26796, GetEditOfficerTable(), 2},
      {1, 185844, &characters->records[850], 2},
      {1, 243444, &officers->records[0].saved, 4},
      {1, 436920, &officers->records[850].master.wordB, 2},
      {1, 456120, GetBattleSnapshotBlock(), kBattleSnapshotBytes},
      {2, 456120, GetBattleSnapshotBlock(), kBattleSnapshotBytes},
      {3, 4, GetEditSpareOfficer(edit), 15},
      {4, 4, GetEditSpareArmy(edit), 64},
      {5, 4, GetEditScenarioHeader(), 21},
      {5, 148, GetEditScenarioBlock(), 4},
      {5, 36848, GetEditOfficerTable(), 2},
      {5, 151096, &officers->records[850].saved, 4},
      {5, 229296, &officers->records[850].master.wordB, 2},
      {5, 242896, &characters->records[850], 2},
      {6, 4, &root_->freePlayWord, 4},
      {6, 8, GetSystemOptionRecord(), 4},
      {6, 232, &GetGameProgressData()->copies[1], 2},
      {6, 39200, &edit->officers[0].data, 2},
      {7, 4, GetSystemOptionRecord(), 4},
      {7, 228, &edit->officers[0].data, 2},
      {8, 4, GetEditSpareOfficer(edit), 15},
  };
  // No spot has type -1, so the first one writes a payload. Later spots reuse it until the type
  // changes; keeping rows of a type together avoids extra writes.
  int32_t written = -1;
  std::vector<uint8_t> payload;
  for (const Spot& spot : spots) {
    SCOPED_TRACE(testing::Message() << "type " << spot.type << " offset " << spot.offset);
    if (spot.type != written) {
      StampGameStateRoot();
      bool ok = false;
      payload = Write(spot.type, GetSaveSize(spot.type), ARCHIVE_MODE_WRITE, &ok);
      ASSERT_TRUE(ok);
      written = spot.type;
    }
    // Must come before the memcmp, which would otherwise read past the payload when an offset is
    // wrong.
    ASSERT_LE(spot.offset + spot.bytes, payload.size());
    EXPECT_EQ(std::memcmp(payload.data() + spot.offset, spot.expected, spot.bytes), 0);
  }
}

TEST_F(SavePayloadTest, EditScenarioPayloadFitsItsSaveBufferWithAZeroTail) {
  const uint32_t bytes = GetSaveSize(5);
  ASSERT_GT(bytes, kEditScenarioPayloadBytes);
  FillTables(0);
  // Filled with 0xCC, unlike the zeroed buffer of the Write helper, so a zero tail shows that
  // opening and writing cleared it.
  std::vector<uint8_t> buffer(bytes, 0xCC);
  CArchive writer;
  ASSERT_TRUE(writer.Open(buffer.data(), bytes, ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(SerializePayload(writer, 5));
  EXPECT_EQ(writer.GetPosition(), kEditScenarioPayloadBytes);
  EXPECT_TRUE(std::all_of(buffer.begin() + kEditScenarioPayloadBytes, buffer.end(),
                          [](uint8_t b) { return b == 0; }));

  FillTables(0xFF);
  const EditScenarioHeader* header = GetEditScenarioHeader();
  uint32_t position = 0;
  // The archive is given the full save size, 286,252 bytes, yet the read stops at 283,696 and
  // leaves the 2,556 bytes of tail alone.
  EXPECT_TRUE(Read(5, buffer, bytes, ARCHIVE_MODE_READ, &position));
  EXPECT_EQ(position, kEditScenarioPayloadBytes);
  // 7 is the pattern's value at index 0; before the read the complement had 248 there.
  EXPECT_EQ(header->title[0], 7);
}

// --------------------------------------------------------------------- stamps

TEST_F(SavePayloadTest, OnlyTheTypesRequiredStampReads) {
  struct Case {
    int32_t type;
    uint32_t stamp;
    bool reads;
  };
  // A stamp must match exactly. 0x14082801 is what the root holds before a write ORs in 0xF0 to
  // make 0x140828F1, and type 0 refuses it in that unmarked form.
  const Case cases[] = {
      {0, 0x140828F1u, true},  {0, 0x140904F0u, false}, {0, 0x14082801u, false},
      {4, 0x140828F1u, true},  {3, 0x140904F0u, false}, {6, 0x140904F0u, true},
      {6, 0x140828F1u, false}, {7, 0x140904F0u, true},  {8, 0x140904F0u, true},
      {9, 0x140904F0u, true},  {9, 0x140828F1u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " stamp " << std::hex << c.stamp);
    const uint32_t bytes = GetSaveSize(c.type);
    // The last row's read left its stamp in the root. With 0x140904F0 there, a write of type 0, 3
    // or 4 would fail before this row's stamp is tested.
    StampGameStateRoot();
    FillTables(0);
    bool ok = false;
    std::vector<uint8_t> payload = Write(c.type, bytes, ARCHIVE_MODE_WRITE, &ok);
    ASSERT_TRUE(ok);
    SetStamp(payload, c.stamp);

    FillTables(0xFF);
    const std::vector<uint8_t> before = CopyTables();
    uint32_t position = 0;
    EXPECT_EQ(Read(c.type, payload, bytes, ARCHIVE_MODE_READ, &position), c.reads);
    // The stamp read is kept whatever it was.
    EXPECT_EQ(root_->DataVersionStamp, c.stamp);
    if (!c.reads) {
      // A refused read has consumed the 4-byte stamp and nothing more, so the tables still hold
      // the complement.
      EXPECT_EQ(position, 4u);
      EXPECT_TRUE(CopyTables() == before);
    }
  }
}

TEST_F(SavePayloadTest, WritingOrsTheMarkIntoTheRootButWritesTheTypesStamp) {
  // A word already marked with another release's stamp makes the current
  // types' write stop after the stamp.
  root_->DataVersionStamp = 0x14090400u;
  // Starts as true so that the expected false can only come from the write.
  bool ok = true;
  // 68 bytes are the stamp and the 64-byte record. 0x14090400 | 0xF0 gives 0x140904F0, which is
  // not the 0x140828F1 that type 4 requires, so the record is not written.
  std::vector<uint8_t> payload = Write(4, 68, ARCHIVE_MODE_WRITE, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(root_->DataVersionStamp, 0x140904F0u);
  EXPECT_EQ(StampOf(payload, false), 0x140904F0u);
  EXPECT_TRUE(std::all_of(payload.begin() + 4, payload.end(), [](uint8_t b) { return b == 0; }));

  // The later types always carry their own stamp.
  StampGameStateRoot();
  payload = Write(8, 196, ARCHIVE_MODE_WRITE, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(root_->DataVersionStamp, 0x140828F1u);
  EXPECT_EQ(StampOf(payload, false), 0x140904F0u);
}

// ------------------------------------------------------ type 10 and bad types

TEST_F(SavePayloadTest, TypeTenMovesNothing) {
  FillTables(0);
  const std::vector<uint8_t> before = CopyTables();
  // 0xCC bytes show that the buffer is cleared even though the payload has no bytes to write.
  std::vector<uint8_t> buffer(kLegacySystemSaveSize, 0xCC);
  CArchive writer;
  ASSERT_TRUE(writer.Open(buffer.data(), kLegacySystemSaveSize, ARCHIVE_MODE_WRITE));
  EXPECT_TRUE(SerializePayload(writer, 10));
  EXPECT_EQ(writer.GetPosition(), 0u);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0; }));

  // Non-zero input, so a read that moved anything would have something to bring into the tables.
  buffer.assign(kLegacySystemSaveSize, 0x5A);
  EXPECT_TRUE(Read(10, buffer, kLegacySystemSaveSize, ARCHIVE_MODE_READ));
  EXPECT_TRUE(CopyTables() == before);
  // Neither direction touched the root: a write of another type would have turned 0x14082801 into
  // 0x140828F1.
  EXPECT_EQ(root_->DataVersionStamp, 0x14082801u);
}

TEST_F(SavePayloadTest, TypesOutsideTheTableAreRefused) {
  std::vector<uint8_t> buffer(1024);
  // Type 11 is refused here although GetSaveTypeInfo has a row and a size for it, so having a size
  // does not mean having a payload.
  for (int32_t type : {-1, 11, 12, 100}) {
    SCOPED_TRACE(type);
    for (int32_t mode : {ARCHIVE_MODE_WRITE, ARCHIVE_MODE_READ}) {
      CArchive archive;
      ASSERT_TRUE(archive.Open(buffer.data(), 1024, mode));
      EXPECT_FALSE(SerializePayload(archive, type));
      EXPECT_EQ(archive.GetPosition(), 0u);
    }
  }
  EXPECT_EQ(root_->DataVersionStamp, 0x14082801u);
}

// ---------------------------------------------------- short and missing data

TEST_F(SavePayloadTest, ABufferOneByteShortFails) {
  for (const PayloadCase& c : kPayloads) {
    SCOPED_TRACE(c.type);
    FillTables(0);
    StampGameStateRoot();
    bool ok = true;
    // The returned buffer is dropped because only the failure matters; what a failed write leaves
    // behind is not checked.
    Write(c.type, c.bytes - 1, ARCHIVE_MODE_WRITE, &ok);
    EXPECT_FALSE(ok);

    StampGameStateRoot();
    std::vector<uint8_t> payload = Write(c.type, c.bytes, ARCHIVE_MODE_WRITE, &ok);
    ASSERT_TRUE(ok);
    FillTables(0xFF);
    const std::vector<uint8_t> before = CopyTables();
    // The buffer is complete and correctly stamped, so the missing last byte is the one reason to
    // fail.
    EXPECT_FALSE(Read(c.type, payload, c.bytes - 1, ARCHIVE_MODE_READ));
    // A payload of one record leaves it as it was.
    if (c.type == 3 || c.type == 4 || c.type == 8) {
      EXPECT_TRUE(CopyTables() == before);
    }
  }
}

TEST_F(SavePayloadTest, NoGameStateMeansNoPayload) {
  // root_ is not used after this call, since the state it was fetched from has been released.
  ReleaseGameState();
  std::vector<uint8_t> buffer(196);
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer.data(), 196, ARCHIVE_MODE_WRITE));
  EXPECT_FALSE(SerializePayload(archive, 3));
  EXPECT_EQ(archive.GetPosition(), 0u);
}

TEST_F(SavePayloadTest, AMissingTableFailsItsPayload) {
  // Type 1 carries the battle snapshot at offset 456,120 and must fail without it. Type 0 does not
  // contain that table, so its write below still succeeds.
  ReleaseTable(GAME_STATE_TABLE_BATTLE_SNAPSHOT);
  bool ok = true;
  Write(1, 1075640, ARCHIVE_MODE_WRITE, &ok);
  EXPECT_FALSE(ok);
  Write(0, 217676, ARCHIVE_MODE_WRITE, &ok);
  EXPECT_TRUE(ok);
}

}  // namespace
