// The manager's embedded blocks: contact filters and damage pairs, timed
// effects, player links and unit groups, and their resets.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_manager.h"
#include "tests/game/actor/core/actor_fixture.h"

namespace {

// One list takes the calls of all four stubs, so their order across the different services can be
// checked as well as their handles. It outlives a single test and has to be cleared in SetUp.
std::vector<uint32_t>& EffectCalls() {
  static std::vector<uint32_t> calls;
  return calls;
}

class ActorBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetActorContactLists(lists_.get()); }
  std::unique_ptr<ActorContactLists> lists_ = std::make_unique<ActorContactLists>();
};

// Two objects can touch only when both have their group bit set and carry the same group id. With
// 1252 as the first object, 1260, 1261 and 1262 are bits 8, 9 and 10. 1260 and 1262 share the
// untouched id and may meet, 1261 has id 4 and is kept apart, and 1263 has no bit. An ignore bit
// works whichever way round the pair is given.
TEST_F(ActorBlocksTest, PairFilterFollowsIndicesGroupsAndIgnoreRows) {
  ActorContactLists* lists = lists_.get();
  SetObjectIgnoreBit(lists, 1300, 7);
  lists->objectGroupSet[0] |= (uint64_t{1} << (1260 - 1252)) | (uint64_t{1} << (1261 - 1252)) |
                              (uint64_t{1} << (1262 - 1252));
  lists->objectGroupIds[1261 - 1252] = 4;
  struct Case {
    int32_t a, b;
    bool ignored;
  } const cases[] = {
      {3, 3, true},         {3, 530, true},       {560, 3, true},       {3, 4, false},
      {1300, 7, true},      {7, 1300, true},      {1300, 8, false},     {1300, 1500, true},
      {1260, 1262, false},  {1260, 1261, true},   {1260, 1263, true},   {1300, 900, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsContactPairIgnored(lists, c.a, c.b), c.ignored) << c.a << " " << c.b;
  // Bit 31 of word 4 stands for index 4 * 32 + 31 = 159, the one the next check pairs with 1301.
  const uint32_t mask[5] = {0, 0, 0, 0, 0x80000000u};
  OrObjectIgnoreRow(lists, 1301, mask);
  EXPECT_TRUE(IsContactPairIgnored(lists, 159, 1301));
  SetActorMark(lists, 20);
  SetActorMark(lists, 530);  // outside the marked range: ignored
  EXPECT_TRUE(TestActorMark(lists, 20));
  EXPECT_FALSE(TestActorMark(lists, 530));
  EXPECT_FALSE(TestActorMark(lists, 5000));
  ResetContactFilters(lists);
  EXPECT_FALSE(IsContactPairIgnored(lists, 1300, 7));
  EXPECT_FALSE(TestActorMark(lists, 20));
  EXPECT_EQ(lists->objectGroupIds[1261 - 1252], -1);
}

// The same pair offered both ways round is stored once, with the object index first and the victim
// second. The hit matrix has a row per object and a bit per victim, and it is written even when
// the pair list has no room.
TEST_F(ActorBlocksTest, DamagePairsAreOfferedOncePerFrameAndFullListsKeepTheBit) {
  DamageRecord& record = lists_->damage;
  AddDamagePair(&record, 5, 1300);
  AddDamagePair(&record, 1300, 5);
  ASSERT_EQ(record.pairCount, 1);
  EXPECT_EQ(record.pairs[0][0], 1300);
  EXPECT_EQ(record.pairs[0][1], 5);
  // Setting the count to the capacity stands in for a full list without adding that many pairs.
  record.pairCount = kDamagePairCapacity;
  QueueDamagePair(&record, 1301, 6);
  EXPECT_EQ(record.pairCount, kDamagePairCapacity);
  // Row 1301 - 1252 = 49, and victim 6 is bit 6 of its first word.
  EXPECT_NE(record.hitMatrix[1301 - 1252][0] & (1u << 6), 0);
  QueueDamagePair(&record, 1301, 400);  // no victim of the matrix
  QueueDamagePair(&record, 20, 6);      // no object attacker
  ResetDamageRecord(&record);
  EXPECT_EQ(record.pairCount, 0);
  EXPECT_EQ(record.pairs[0][0], -1);
  EXPECT_EQ(record.reactions[3].w, 1.0f);
}

TEST_F(ActorBlocksTest, UnitGroupOutlinesHoldThirtyTwoCornersEach) {
  auto block = std::make_unique<UnitGroupBlock>();
  SetUpUnitGroupBlock(block.get());
  GroupOutline& outline = block->kinds[1].passing[4];
  EXPECT_EQ(outline.shapeClass, -1);
  EXPECT_EQ(outline.scale, 1.0f);
  // PushBack answers null once the list is full, so all 32 pushes must give a pointer and the one
  // after them must not.
  for (int i = 0; i < kOutlineCorners; ++i) ASSERT_NE(outline.corners.PushBack(i), nullptr) << i;
  EXPECT_EQ(outline.corners.PushBack(99), nullptr);
  EXPECT_EQ(block->spare[1].corners.capacity, static_cast<uint32_t>(kOutlineCorners));
  EXPECT_EQ(block->indexTables[19][149], -1);
  EXPECT_EQ(block->unitSlots[5][0], -1);
}

class ActorBlocksResetTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    // The base set-up runs first so that nothing it installs can replace the stubs below.
    ActorCoreTest::SetUp();
    EffectCalls().clear();
    services_->stopEffect = [](uint32_t handle) { EffectCalls().push_back(handle); };
    // The high bits tell the calls apart in the shared list: bit 31 marks an ended effect, bit 30
    // a stopped sound, bit 29 a released sound, and a plain handle a stopped effect.
    services_->endEffect = [](uint32_t handle) { EffectCalls().push_back(handle | 0x80000000u); };
    services_->stopLoopingSound = [](uint32_t handle) -> int32_t {
      EffectCalls().push_back(handle | 0x40000000u);
      // Only handle 7 stops successfully, with 0. The reset releases a sound only after such an
      // answer, so 8 is stopped but never released.
      return handle == 7 ? 0 : -1;
    };
    services_->releaseLoopingSound = [](uint32_t handle) { EffectCalls().push_back(handle | 0x20000000u); };
  }
};

TEST_F(ActorBlocksResetTest, ResetStopsTheBlocksEffectsAndSounds) {
  manager_->playerLinks.targetHandle[1] = 12;
  manager_->playerLinks.state[0] = 2;
  manager_->playerLinks.linkEffect[1][0] = 3;
  manager_->playerLinks.actionEffect[0][2] = 4;
  manager_->unitGroups.kinds[1].edgeEffects[2][5] = 5;
  manager_->unitGroups.indexTables[3][3] = 9;
  // A reference into the manager, so the checks after the reset read the block in place.
  TimedAreaEffect& running = manager_->timedEffects.areas[1];
  running.remaining = 10.0f;
  running.type = 4;
  running.soundHandle = 7;
  TimedAreaEffect& stopped = manager_->timedEffects.areas[2];
  stopped.remaining = 3.0f;
  stopped.soundHandle = 8;  // stop fails: not released
  TimedAreaEffect& idle = manager_->timedEffects.areas[3];
  idle.soundHandle = 9;  // not running: left alone
  // A running emitter makes no service call of its own here; the reset only puts its entry back to
  // -1.
  manager_->timedEffects.emitters[0].remaining = 5.0f;
  manager_->timedEffects.emitters[0].effectEntry = 3;
  manager_->contacts.count = 4;

  ResetActorSystem();
  // The exact order of the reset: the unit group's edge effect 5, the player links' action effect
  // 4, which is ended rather than stopped, their link effect 3, then the areas in index order.
  EXPECT_EQ(EffectCalls(), (std::vector<uint32_t>{5, 4 | 0x80000000u, 3, 7 | 0x40000000u, 7 | 0x20000000u,
                                                  8 | 0x40000000u}));
  EXPECT_EQ(manager_->playerLinks.targetHandle[1], kNoActorHandle);
  EXPECT_EQ(manager_->playerLinks.state[0], 0);
  EXPECT_EQ(manager_->unitGroups.indexTables[3][3], -1);
  EXPECT_EQ(running.type, -1);
  EXPECT_EQ(running.remaining, 0.0f);
  EXPECT_EQ(idle.soundHandle, 9u);
  EXPECT_EQ(manager_->timedEffects.emitters[0].effectEntry, -1);
  EXPECT_EQ(manager_->contacts.count, 0);
  EXPECT_EQ(manager_->contacts.contacts[0][0], 0xFFFF);
}

}  // namespace
