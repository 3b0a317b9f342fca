/*
 * Checks the life of a link record, from its starting values through the id of a spawned actor to
 * its place in a table group. InitLinkRecord fills the record from an actor index and a link kind,
 * SetLinkSpawned may add a spawned index, and AppendLink copies the result into one group until
 * that group is full. The manager's generation bytes feed both ids.
 */
#include "game/actor/core/actor_link_table.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/actor/core/actor_manager.h"
#include "tests/game/actor/core/actor_fixture.h"

namespace {

using ActorLinkTableTest = ActorCoreTest;

TEST_F(ActorLinkTableTest, ARecordStartsWithItsConstructionValues) {
  // The generation becomes the top byte of the owner id: 0x5A above index 12 gives 0x5A00000C.
  manager_->generations[12] = 0x5A;
  ActorLinkRecord record;
  record.reserved0 = 7;
  record.a = 9;
  InitLinkRecord(manager_, &record, 12, kLinkSummon);
  EXPECT_EQ(record.reserved0, 0u);
  EXPECT_EQ(record.event, nullptr);
  EXPECT_EQ(record.reserved1, 0u);
  EXPECT_EQ(record.owner, 0x5A00000Cu);
  EXPECT_EQ(record.spawned, 0xFFFFFFFFu);
  EXPECT_EQ(record.a, 0);
  EXPECT_EQ(record.b, 0);
  EXPECT_EQ(record.spawnedIndex, -1);
  EXPECT_EQ(record.c, -1);
  EXPECT_EQ(record.d, -1);
  EXPECT_EQ(record.e, 255);
  EXPECT_EQ(record.linkKind, kLinkSummon);
  EXPECT_EQ(record.f, 255);
  EXPECT_EQ(record.g, 255);
  EXPECT_EQ(record.h, 0);
}

TEST_F(ActorLinkTableTest, OnlyIndicesUpTo299GetASpawnedId) {
  struct Case {
    int32_t index;
    uint32_t spawned;
  };
  manager_->generations[0] = 1;
  manager_->generations[299] = 2;
  // Index 300 has a generation too, so only the range check can refuse it. Index 299 is 0x12B,
  // which with generation 2 gives 0x0200012B.
  manager_->generations[300] = 3;
  const Case cases[] = {
      {0, 0x01000000u}, {299, 0x0200012Bu}, {300, 0xFFFFFFFFu}, {1702, 0xFFFFFFFFu}, {-1, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ActorLinkRecord record;
    InitLinkRecord(manager_, &record, 5, kLinkEventObject);
    SetLinkSpawned(manager_, &record, c.index);
    EXPECT_EQ(record.spawnedIndex, c.index);
    EXPECT_EQ(record.spawned, c.spawned);
  }
}

TEST(ActorLinkTable, AFullGroupOrAGroupOutsideTheTableDropsTheRecord) {
  auto table = std::make_unique<ActorLinkTable>();
  ActorLinkRecord record;
  InitLinkRecord(nullptr, &record, 1, kLinkObjectActor);
  for (int32_t i = 0; i < kActorLinksPerGroup; ++i) {
    // Numbering each copy in h lets the last stored record be told from the refused one.
    record.h = static_cast<uint16_t>(i);
    ASSERT_TRUE(AppendLink(table.get(), 2, record));
  }
  EXPECT_FALSE(AppendLink(table.get(), 2, record));
  EXPECT_EQ(table->groups[2].count, kActorLinksPerGroup);
  EXPECT_EQ(table->groups[2].records[299].h, 299);
  EXPECT_FALSE(AppendLink(table.get(), -1, record));
  EXPECT_FALSE(AppendLink(table.get(), kActorLinkGroupCount, record));
  for (int32_t g = 0; g < kActorLinkGroupCount; ++g) {
    if (g != 2) {
      EXPECT_EQ(table->groups[g].count, 0);
    }
  }
  ResetActorLinkTable(table.get());
  EXPECT_EQ(table->groups[2].count, 0);
}

}  // namespace
