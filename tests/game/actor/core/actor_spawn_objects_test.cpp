/*
 * Checks how an object type turns into actors: SpawnObjectActor takes an index from pool 9's ring
 * and either spawns the object at once or appends a request to the manager's spawn queue. A weapon
 * type whose class calls for a variant normally does both, and the queued variant is linked to its
 * weapon in link group 0. The tests steer this through two table services, the frame flags and
 * passRunning, and judge it by the queue, the actor slots and the ring's count. A refused spawn
 * must leave the ring as full as before, so several checks compare that count.
 */
#include "game/actor/core/actor_spawn_objects.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_link_table.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_snapshot.h"
#include "game/actor/core/spawn_request.h"
#include "game/data/state/weapon_record.h"
#include "tests/game/actor/core/actor_fixture.h"

namespace {

// Object types of the test's table: 5 is an item, 20 a weapon on weapon
// record 100 (weapon type 8, class 9: no variant), 21 a weapon on record
// 101 (weapon type 3, class 7: a variant).
bool ObjectTableForSpawnTest(int32_t type, int16_t out[10]) {
  // Types 0 to 82 exist; the false for others is what makes the spawns of -1 and 83 fail. Items
  // keep ten zero words, while 20 and 21 name their weapon record in word 6.
  for (int32_t i = 0; i < 10; ++i) out[i] = 0;
  if (type == 20 || type == 21) {
    out[4] = 24;
    out[6] = static_cast<int16_t>(type == 20 ? 100 : 101);
  }
  return type >= 0 && type < 83;
}

bool WeaponClassForSpawnTest(int32_t type, int8_t* out) {
  *out = type == 3 ? 7 : 9;
  return true;
}

class ActorObjectSpawnTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    ASSERT_TRUE(AllocateWeaponTable());
    GetWeaponRecord(GetWeaponTable(), 100)->type = 8;
    GetWeaponRecord(GetWeaponTable(), 101)->type = 3;
    services_->objectTypeWords = ObjectTableForSpawnTest;
    services_->weaponTypeClass = WeaponClassForSpawnTest;
    GetActorSystemGlobals().frameFlags = 0;
  }
  void TearDown() override {
    ReleaseWeaponTable();
    // The flags belong to the global state, so a value set by a case must not reach the next test.
    GetActorSystemGlobals().frameFlags = 0;
    ActorCoreTest::TearDown();
  }
  const ObjectSpawnRequest& Queued(int32_t i) const { return manager_->objectSpawnQueue[i]; }
  int32_t RingCount() const { return manager_->indexRings[8].count; }  // pool 9's ring

  const hxgl::S_VECTOR4 point_{10.0f, 20.0f, 30.0f, 1.0f};
};

// Which kind an object type becomes, and whether it waits in the queue.
struct ObjectKindCase {
  const char* name;
  int32_t type;
  uint32_t actorFlags;
  int32_t force;
  int32_t spawnedKind;  // spawned at once (-1: none)
  int32_t queuedKind;   // the first queued request (-1: none)
};

TEST_F(ActorObjectSpawnTest, ObjectTypesBecomeItemsWeaponsAndVariants) {
  const ObjectKindCase cases[] = {
      {"an item waits for the next frame", 5, 0, 0, -1, 122},
      {"a forced item spawns at once", 5, 0, 1, 122, -1},
      {"a weapon", 20, 0, 0, -1, 123},
      {"a weapon under actor flag 0x4", 20, 0x4, 0, -1, 125},
      {"a weapon with a variant spawns at once and queues the variant", 21, 0, 0, 123, 124},
      {"the same under flag 0x4", 21, 0x4, 0, 125, 126},
  };
  for (const ObjectKindCase& c : cases) {
    SCOPED_TRACE(c.name);
    GetActorSystemGlobals().frameFlags = c.actorFlags;
    ClearSpawnQueues(manager_);
    // The ring starts with 100 indices from 1702 up and gives them out in order, so with 98 left
    // the next one is 1704. This holds as long as none has been returned.
    const int32_t first = 1702 + (100 - RingCount());
    const int32_t result = SpawnObjectActor(c.type, &point_, 0.5f, 1, c.force);
    if (c.spawnedKind >= 0) {
      EXPECT_EQ(result, 1);
      ASSERT_NE(manager_->actors[first], nullptr);
      EXPECT_EQ(manager_->actors[first]->GetStatus()->kind, c.spawnedKind);
    } else {
      EXPECT_EQ(result, 1);  // the queue's count
      EXPECT_EQ(manager_->actors[first], nullptr);
    }
    if (c.queuedKind < 0) {
      EXPECT_EQ(manager_->objectSpawnCount, 0);
      continue;
    }
    ASSERT_EQ(manager_->objectSpawnCount, 1);
    const ObjectSpawnRequest& request = Queued(0);
    EXPECT_EQ(request.base.kind, c.queuedKind);
    // A variant takes the index after its weapon's, so with the weapon spawned at first the
    // request carries first + 1.
    EXPECT_EQ(request.base.actorIndex, c.spawnedKind >= 0 ? first + 1 : first);
    EXPECT_EQ(request.base.position[1], 20.0f);
    EXPECT_EQ(request.itemValue, c.type);
    EXPECT_EQ(request.itemFloat, 0.5f);
    EXPECT_EQ(request.itemValueB, c.spawnedKind >= 0 ? -1 : 1);  // the variant has no side
  }
}

TEST_F(ActorObjectSpawnTest, RefusalsTakeNoIndexAndLoseNone) {
  const int32_t ringBefore = RingCount();
  EXPECT_EQ(SpawnObjectActor(-1, &point_, 0.0f, -1, 1), 0);
  EXPECT_EQ(SpawnObjectActor(83, &point_, 0.0f, -1, 1), 0);
  EXPECT_EQ(SpawnObjectActor(5, nullptr, 0.0f, -1, 1), 0);
  EXPECT_EQ(RingCount(), ringBefore);

  // A full queue drops the request and gives its index back.
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(SpawnObjectActor(5, &point_, 0.0f, -1, 0), i + 1);
  EXPECT_EQ(RingCount(), 0);
  EXPECT_EQ(SpawnObjectActor(5, &point_, 0.0f, -1, 0), 0);  // the ring is empty now
  ClearSpawnQueues(manager_);
  // Clearing the queues gives no index back, so one is returned by hand. With an index to take,
  // the refusal below can come from the full queue alone.
  ReturnActorIndex(manager_, 122, 1702);
  ASSERT_EQ(RingCount(), 1);
  for (int32_t i = 0; i < 100; ++i) AppendObjectSpawnRequest(manager_, Queued(0));
  EXPECT_EQ(SpawnObjectActor(5, &point_, 0.0f, -1, 0), 0);  // nothing queued: not a success
  EXPECT_EQ(RingCount(), 1);
}

TEST_F(ActorObjectSpawnTest, RefusedImmediateSpawnsGiveTheirIndicesBack) {
  // Pool 9 has no free block: the forced item and the weapon with a variant
  // are refused, their indices go back and no variant is queued.
  void* const freeHead = manager_->pools[9].head;
  // An empty free list has the effect of a full pool. The head is kept and put back so that the
  // second half can spawn.
  manager_->pools[9].head = nullptr;
  const int32_t ringBefore = RingCount();
  EXPECT_EQ(SpawnObjectActor(5, &point_, 0.0f, -1, 1), 0);
  EXPECT_EQ(RingCount(), ringBefore);
  EXPECT_EQ(SpawnObjectActor(21, &point_, 0.0f, -1, 0), 0);
  EXPECT_EQ(RingCount(), ringBefore);
  EXPECT_EQ(manager_->objectSpawnCount, 0);
  manager_->pools[9].head = freeHead;

  // The weapon spawns but the queue is full: the variant's index goes back.
  ObjectSpawnRequest filler;
  InitObjectSpawnRequest(&filler);
  for (int32_t i = 0; i < 100; ++i) AppendObjectSpawnRequest(manager_, filler);
  EXPECT_EQ(SpawnObjectActor(21, &point_, 0.0f, -1, 0), 1);
  // One index stays with the spawned weapon; the second, taken for the variant, is back in the
  // ring.
  EXPECT_EQ(RingCount(), ringBefore - 1);
  EXPECT_EQ(manager_->objectSpawnCount, 100);
}

TEST_F(ActorObjectSpawnTest, DuringAParallelPassEverythingIsQueued) {
  manager_->passRunning = 1;
  const int32_t first = 1702 + (100 - RingCount());
  // passRunning overrides force, so even the forced item waits. The return value is the queue's
  // count when the object itself was added: 2 for the weapon, though its variant then makes three.
  EXPECT_EQ(SpawnObjectActor(5, &point_, 0.0f, -1, 1), 1);
  EXPECT_EQ(SpawnObjectActor(21, &point_, 0.0f, -1, 0), 2);
  manager_->passRunning = 0;
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(manager_->actors[first + i], nullptr);
  ASSERT_EQ(manager_->objectSpawnCount, 3);
  EXPECT_EQ(Queued(0).base.kind, 122);
  EXPECT_EQ(Queued(1).base.kind, 123);
  EXPECT_EQ(Queued(2).base.kind, 124);
}

TEST_F(ActorObjectSpawnTest, StageObjectsComeBackOnTheirSides) {
  // The top two bits of the first word give the side, the rest the type: 0xC0000007 is type 7 with
  // both side bits set. 0xFFFFFFFF has both bits too but is skipped whole.
  ActorSnapshotStageObject entries[4] = {
      {0x80000000u | 5, 1.0f, 2.0f, 3.0f, 0.25f},
      {0x40000000u | 6, 4.0f, 5.0f, 6.0f, 0.25f},
      {0xFFFFFFFFu, 0.0f, 0.0f, 0.0f, 0.0f},  // none
      {0xC0000000u | 7, 7.0f, 8.0f, 9.0f, 0.25f},
  };
  SpawnStageObjectActors(entries, 4);
  ASSERT_EQ(manager_->objectSpawnCount, 3);
  const int32_t sides[3] = {0, 1, 0};  // bit 31 wins over bit 30
  const int32_t types[3] = {5, 6, 7};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Queued(i).itemValue, types[i]);
    EXPECT_EQ(Queued(i).itemValueB, sides[i]);
    // The 0.25 stored with the entry is not passed on as the item's float.
    EXPECT_EQ(Queued(i).itemFloat, kFullCircleRange);
    // The empty entry was skipped, so the third request comes from entry 3.
    EXPECT_EQ(Queued(i).base.position[0], entries[i == 2 ? 3 : i].x);
  }
}

TEST_F(ActorObjectSpawnTest, TheBattlesItemDropIsAnObjectSpawn) {
  EXPECT_EQ(SpawnDroppedItem(7, &point_, 3.0f, 1, 1), 1);
  CActDataBase* actor = manager_->actors[1702];
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->GetStatus()->kind, 122);
  EXPECT_EQ(SpawnDroppedItem(83, &point_, 3.0f, 1, 1), 0);
}

TEST_F(ActorObjectSpawnTest, TheWeaponStandIsTypeElevenAtTheOrigin) {
  // Goes through the queue like an unforced item, so the 1 returned is the queue's count and the
  // checks read the waiting request.
  EXPECT_EQ(SpawnWeaponStandObject(), 1);
  const ObjectSpawnRequest& request = Queued(0);
  EXPECT_EQ(request.base.kind, 122);
  EXPECT_EQ(request.itemValue, 11);
  EXPECT_EQ(request.itemValueB, -1);
  EXPECT_EQ(request.itemFloat, kFullCircleRange);
  EXPECT_EQ(request.base.position[0], 0.0f);
  EXPECT_EQ(request.base.position[3], 1.0f);
}

}  // namespace

namespace {

TEST_F(ActorObjectSpawnTest, AQueuedVariantIsLinkedToItsWeaponInGroupZero) {
  const int32_t first = 1702 + (100 - RingCount());
  // A generation other than 0 makes the owner's upper byte visible: for index 1702 the handle is
  // 0x030006A6.
  manager_->generations[first] = 3;
  ASSERT_EQ(SpawnObjectActor(21, &point_, 0.0f, -1, 0), 1);
  ASSERT_EQ(manager_->links.groups[0].count, 1);
  const ActorLinkRecord& link = manager_->links.groups[0].records[0];
  EXPECT_EQ(link.linkKind, kLinkObjectActor);
  EXPECT_EQ(link.owner, (3u << 24) | static_cast<uint32_t>(first));
  EXPECT_EQ(link.spawnedIndex, first + 1);
  EXPECT_EQ(link.spawned, 0xFFFFFFFFu);  // object indices are not looked up by id
  for (int32_t g = 1; g < kActorLinkGroupCount; ++g) EXPECT_EQ(manager_->links.groups[g].count, 0);

  // Items and variant-less weapons link nothing; a variant that could not
  // be queued is not linked either.
  SpawnObjectActor(5, &point_, 0.0f, -1, 1);
  SpawnObjectActor(20, &point_, 0.0f, -1, 0);
  ClearSpawnQueues(manager_);
  ObjectSpawnRequest filler;
  InitObjectSpawnRequest(&filler);
  for (int32_t i = 0; i < 100; ++i) AppendObjectSpawnRequest(manager_, filler);
  // With the queue full the weapon still spawns, so the group's count staying at 1 is the earlier
  // link alone.
  ASSERT_EQ(SpawnObjectActor(21, &point_, 0.0f, -1, 0), 1);
  EXPECT_EQ(manager_->links.groups[0].count, 1);

  ClearAllActors();
  EXPECT_EQ(manager_->links.groups[0].count, 0);
}

}  // namespace
