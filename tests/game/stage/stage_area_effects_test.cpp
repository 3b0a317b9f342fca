// The area-effect table: entries handed out round robin, the update spread
// over the three frame blocks, sub-effects chosen by weight, lit, hidden
// by the players' distance and stopped gradually or at once.

#include "game/stage/stage_area_effects.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/render/frame/render_queue.h"
#include "game/render/light/light_manager.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "tests/support/scoped_services.h"

namespace {

using hxgl::S_VECTOR4;
using StageServicesScope = ScopedServices<&GetStageServices, &InstallStageServices>;

// The effect objects the fake effect manager runs, by id.
struct Effects {
  // Holds the last position given for each live id. Stopping erases the id, so effectObjectExists
  // and the tests both read liveness from this map.
  std::map<int32_t, S_VECTOR4> running;
  std::vector<int32_t> startedIds;  // effect ids asked for
  // Ids count up from 100 and the fake never reuses one. The test about reused ids therefore has
  // to put an old id back into the map by hand.
  int32_t nextId = 100;
  int32_t stops = 0;
  int32_t moves = 0;
  // When set, a start returns -1 before anything is recorded, so startedIds holds successful
  // starts alone.
  bool fail = false;
  // Player 0 stands 2,000 units from the default centre (5000, 5000), inside the visible band of
  // 1,000 to 4,000. Player 1 is 45,000 away and sees nothing until a test moves it.
  float players[2][4] = {{5000, 0, 7000, 1}, {5000, 0, 50000, 1}};
  bool secondView = false;
  bool drift = false;
};
// The service hooks capture nothing and reach their state through this global. SetUp assigns a
// fresh value, so counters and ids do not carry over between tests.
Effects g_fx;

// Runs a real effect table on a private heap, with the effect manager, the players and the drift
// replaced by hooks over g_fx. Placing an entry starts nothing; its slots fill on the first
// UpdateAreaEffect, or one at a time through StartAreaSubEffect.
class StageAreaEffectsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 32u << 20;

  void SetUp() override {
    g_fx = Effects{};
    arena_ = std::make_unique<uint8_t[]>(kArenaBytes);
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena_.get(), kArenaBytes));
    InstallStageRoot(nullptr);
    services_->startEffectObject = [](int32_t effectId, const float p[4], bool) {
      if (g_fx.fail) return -1;
      g_fx.startedIds.push_back(effectId);
      const int32_t id = g_fx.nextId++;
      g_fx.running[id] = {p[0], p[1], p[2], p[3]};
      return id;
    };
    services_->effectObjectExists = [](int32_t id) { return g_fx.running.count(id) != 0; };
    services_->stopEffectObject = [](int32_t id) {
      ++g_fx.stops;
      g_fx.running.erase(id);
    };
    services_->moveEffectObject = [](int32_t id, const float p[4]) {
      ++g_fx.moves;
      g_fx.running[id] = {p[0], p[1], p[2], p[3]};
    };
    services_->playerActorPosition = [](int32_t view, float out[4]) {
      for (int32_t i = 0; i < 4; ++i) out[i] = g_fx.players[view][i];
      return true;
    };
    services_->secondViewActive = [] { return g_fx.secondView; };
    // Returning false means there is no drift at that point, and the slot then has to stay where
    // it is without a move call.
    services_->gimmickDriftAt = [](const float*, float out[4]) {
      if (!g_fx.drift) return false;
      out[0] = 10.0f;
      out[1] = 0.0f;
      out[2] = -5.0f;
      out[3] = 0.0f;
      return true;
    };
    // Measured after the heap is set up and before the table is created, so the check in TearDown
    // covers the table as well as a light manager or render queue made by a test.
    freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
    table_ = CreateStageAreaEffects();
    ASSERT_NE(table_, nullptr);
    // One row: effect 7, 10 s, no spread, no light, at the centre.
    Row(0) = {7, 10.0f, 0.0f, 17, 17, 0.0f, 0.0f, 0, 1};
    // The weight sum is stored beside the rows and not worked out from them, so a test that
    // changes the row weights has to set this too.
    table_->definitions[0].rowCount = 1;
    table_->definitions[0].weightSum = 1;
  }

  void TearDown() override {
    DestroyStageAreaEffects();
    DestroyLightManager();
    DestroyRenderQueue();
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore_);
    // Takes the heap off the arena before the fixture's destructor frees that memory.
    GetProgramHeap().heap.Init(nullptr, 0);
  }

  StageAreaEffectRow& Row(int32_t r) { return table_->definitions[0].rows[r]; }

  // The defaults put the centre within player 0's sight, so sub-effects start unless a test moves
  // someone. The w passed is 0, yet the stored centre has w 1.
  int32_t Place(float x = 5000.0f, float z = 5000.0f) {
    const S_VECTOR4 centre{x, 0.0f, z, 0.0f};
    return PlaceAreaEffect(table_, &centre);
  }

  int32_t RunningEffects(const StageAreaEffectEntry& entry) const {
    int32_t n = 0;
    // Counts what the entry believes is running. The fake's own view is g_fx.running, and the
    // tests compare the two where they could drift apart.
    for (const StageAreaSubEffect& slot : entry.slots) n += slot.effect != kAreaNoEffect ? 1 : 0;
    return n;
  }

  std::unique_ptr<uint8_t[]> arena_;
  uint32_t freeBefore_ = 0;
  StageServicesScope services_;
  StageAreaEffectTable* table_ = nullptr;
};

TEST_F(StageAreaEffectsTest, EntriesAreHandedOutRoundRobinFromOneAndTheFortyFirstStopsWhatRanThere) {
  EXPECT_EQ(Place(), 1);
  // Entry 1 needs running effects, or its reuse later would have nothing to stop.
  UpdateAreaEffect(table_, 1, 0.1f);
  EXPECT_EQ(RunningEffects(table_->entries[1]), kAreaSubEffectSlots);
  const StageAreaEffectEntry& first = table_->entries[1];
  EXPECT_FLOAT_EQ(first.centre.w, 1.0f);
  EXPECT_EQ(first.definition, &table_->definitions[0]);
  // The cursor moves on before an entry is handed out. From 0 it gives 1, 2 and so on up to 39,
  // then wraps to 0.
  for (int32_t i = 2; i < kAreaEffectEntries; ++i) EXPECT_EQ(Place(), i);
  EXPECT_EQ(Place(), 0);  // the 40th
  EXPECT_EQ(Place(), 1);  // the 41st reuses entry 1
  // Entry 1 is the one entry that was updated, so the stops add up to exactly one entry's slots.
  EXPECT_EQ(g_fx.stops, kAreaSubEffectSlots);
  EXPECT_TRUE(g_fx.running.empty());
  EXPECT_EQ(RunningEffects(table_->entries[1]), 0);

  // A reset starts the hand-out again from entry 1.
  ResetAreaEffects(table_);
  EXPECT_EQ(table_->entries[0].definition, nullptr);
  EXPECT_EQ(Place(), 1);
}

TEST_F(StageAreaEffectsTest, EachStepRunsTheEntriesOfTheWriteBlockWithThreeTimesTheStep) {
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  // Opens and closes frames until the write index is 1. The limit of six keeps a queue that never
  // gets there from hanging the test.
  for (int32_t i = 0; i < 6 && queue->GetWriteIndex() != 1; ++i) {
    ASSERT_TRUE(queue->BeginFrameBuffer());
    queue->EndFrameBuffer();
  }
  ASSERT_EQ(queue->GetWriteIndex(), 1u);
  // Puts the cursor so that the next two entries are 6 and 7. An entry's block is its index modulo
  // 3: 6 falls in block 0 and 7 in block 1, the current write block.
  table_->last = 5;
  EXPECT_EQ(Place(), 6);
  EXPECT_EQ(Place(), 7);

  UpdateAreaEffects(table_, 0.1f);  // entry 7 spawns, entry 6 (block 0) waits
  EXPECT_EQ(RunningEffects(table_->entries[7]), kAreaSubEffectSlots);
  EXPECT_EQ(RunningEffects(table_->entries[6]), 0);
  UpdateAreaEffects(table_, 0.1f);
  for (const StageAreaSubEffect& slot : table_->entries[7].slots) {
    // The first update spawns the slots at age 0 and the second ages them by 3 x 0.1 = 0.3. The
    // factor makes up for an entry having its turn in one frame block out of three.
    EXPECT_NEAR(slot.elapsed, 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(slot.duration, 10.0f);
  }
}

TEST_F(StageAreaEffectsTest, AGradualStopLetsEverySlotEndWithinThreeSecondsThenFreesTheEntry) {
  const int32_t index = Place();
  UpdateAreaEffect(table_, index, 0.1f);
  UpdateAreaEffect(table_, index, 0.1f);
  // Taken before the stop, so the same count at the end shows that no slot was started again when
  // its time ran out.
  const int32_t started = static_cast<int32_t>(g_fx.startedIds.size());
  StopAreaEffect(table_, index, true);
  const StageAreaEffectEntry& entry = table_->entries[index];
  EXPECT_EQ(entry.stopping, 1);
  for (const StageAreaSubEffect& slot : entry.slots) {
    // A gradual stop shortens each slot to its present age plus a remainder under 3 s. With an age
    // of 0.1 s, the new duration lies from 0.1 up to but not including 3.1.
    EXPECT_GE(slot.duration, slot.elapsed);
    EXPECT_LT(slot.duration, slot.elapsed + 3.0f);
  }
  // Steps of half a second: gone within 3 s and one more step, none new.
  for (int32_t step = 0; step < 8 && entry.definition != nullptr; ++step) UpdateAreaEffect(table_, index, 0.5f);
  // Eight steps cover 4 s, more than the 3 s a slot can have left, so the loop ends because the
  // entry was freed and not because the steps ran out.
  EXPECT_EQ(entry.definition, nullptr);
  EXPECT_EQ(entry.stopping, 0);
  EXPECT_EQ(static_cast<int32_t>(g_fx.startedIds.size()), started);
  EXPECT_TRUE(g_fx.running.empty());

  // Placed again, the entry spawns afresh.
  table_->last = index - 1;
  EXPECT_EQ(Place(), index);
  UpdateAreaEffect(table_, index, 0.1f);
  EXPECT_EQ(RunningEffects(entry), kAreaSubEffectSlots);
}

TEST_F(StageAreaEffectsTest, AnEntryPlacedAgainWhileWindingDownSpawnsAfresh) {
  const int32_t index = Place();
  UpdateAreaEffect(table_, index, 0.1f);
  StopAreaEffect(table_, index, true);
  // Steers the round robin back to the same entry while its slots are still ending. Placing has to
  // clear the stopping state, or the update would let the slots run out and start none.
  table_->last = index - 1;
  ASSERT_EQ(Place(7000.0f, 7000.0f), index);
  UpdateAreaEffect(table_, index, 0.1f);
  EXPECT_NE(table_->entries[index].definition, nullptr);
  EXPECT_EQ(RunningEffects(table_->entries[index]), kAreaSubEffectSlots);
}

TEST_F(StageAreaEffectsTest, ADefinitionWithoutWeightsOrWithTooManyRowsStartsNothingOutOfBounds) {
  // The row is picked by a random number modulo this sum, so a sum of 0 has to be caught before
  // the division.
  table_->definitions[0].weightSum = 0;
  StageAreaEffectEntry& entry = table_->entries[Place()];
  StartAreaSubEffect(&entry, 0);
  EXPECT_TRUE(g_fx.startedIds.empty());
  // A row count past the capacity is read as the capacity; weights short
  // of the sum fall to the last row.
  for (int32_t r = 0; r < kAreaEffectRowCapacity; ++r) Row(r) = {100 + r, 10.0f, 0.0f, -1, 3, 0.0f, 0.0f, 0, 0};
  table_->definitions[0].rowCount = 1000;
  table_->definitions[0].weightSum = 5;
  StartAreaSubEffect(&entry, 0);
  ASSERT_EQ(g_fx.startedIds.size(), 1u);
  // With all weights 0 no row claims the roll and the last row within the capacity is taken. Its
  // id is 100 plus its index, which tells the rows apart.
  EXPECT_EQ(g_fx.startedIds[0], 100 + kAreaEffectRowCapacity - 1);
  EXPECT_EQ(entry.slots[0].light, kAreaNoLight) << "a negative light index takes no light";
  // The slot count itself is one past the last slot and -1 is before the first. Both calls have to
  // return without touching the entry, so the number of starts stays 1.
  StartAreaSubEffect(&entry, kAreaSubEffectSlots);
  StopAreaSubEffect(&entry, -1, true);
  EXPECT_EQ(g_fx.startedIds.size(), 1u);
}

TEST_F(StageAreaEffectsTest, AnImmediateStopClearsTheEntryAndAnIndexOutOfRangeDoesNothing) {
  const int32_t index = Place(6000.0f, 6000.0f);
  UpdateAreaEffect(table_, index, 0.1f);
  StopAreaEffect(table_, kAreaEffectEntries, false);
  StopAreaEffect(table_, -1, true);
  EXPECT_EQ(RunningEffects(table_->entries[index]), kAreaSubEffectSlots);

  StopAreaEffect(table_, index, false);
  const StageAreaEffectEntry& entry = table_->entries[index];
  EXPECT_EQ(entry.definition, nullptr);
  EXPECT_FLOAT_EQ(entry.centre.x, 0.0f);
  EXPECT_FLOAT_EQ(entry.centre.w, 1.0f);
  EXPECT_TRUE(g_fx.running.empty());
  for (const StageAreaSubEffect& slot : entry.slots) {
    EXPECT_EQ(slot.light, kAreaNoLight);
    EXPECT_EQ(slot.layoutCell, -1);
    EXPECT_FLOAT_EQ(slot.scale, 1.0f);
  }
}

TEST_F(StageAreaEffectsTest, RowsAreChosenByWeightAndARowOfWeightZeroNeverStarts) {
  Row(0) = {11, 10.0f, 0.0f, 17, 17, 0.0f, 0.0f, 0, 1};
  Row(1) = {22, 10.0f, 0.0f, 17, 17, 0.0f, 0.0f, 0, 0};
  Row(2) = {33, 10.0f, 0.0f, 17, 17, 0.0f, 0.0f, 0, 3};
  table_->definitions[0].rowCount = 3;
  // The weights 1, 0 and 3 split the rolls 0 to 3: roll 0 takes row 0, rolls 1 to 3 take row 2,
  // and row 1 has no roll of its own.
  table_->definitions[0].weightSum = 4;
  const uint32_t seeds[] = {1u, 77u, 12345u, 0xDEADBEEFu, 42u};
  for (uint32_t seed : seeds) {
    SetRandomSeed(seed);
    // Repeats one step of the shared generator in wrapping 32-bit arithmetic. Seed 1 gives
    // 1103527590, whose upper half 16838 modulo 4 is 2, so effect 33 starts; seed 12345 gives
    // 54236, modulo 4 is 0, so effect 11. This holds only while the row roll is the first draw
    // after seeding, so placing must not draw.
    const uint32_t next = seed * 1103515245u + 12345u;
    const int32_t expected = ((next >> 16) % 4u) < 1u ? 11 : 33;
    g_fx.startedIds.clear();
    StageAreaEffectEntry& entry = table_->entries[Place()];
    StartAreaSubEffect(&entry, 0);
    ASSERT_EQ(g_fx.startedIds.size(), 1u) << seed;
    EXPECT_EQ(g_fx.startedIds[0], expected) << seed;
  }
}

TEST_F(StageAreaEffectsTest, PositionsStayWithinTheRowsBoundsAndDurationsWithinTheSpread) {
  Row(0) = {7, 10.0f, 4.0f, 17, 17, 200.0f, 600.0f, 0, 1};
  StageAreaEffectEntry& entry = table_->entries[Place()];
  SetRandomSeed(99);
  for (int32_t i = 0; i < 40; ++i) {
    // Forty starts go round the same slots, so occupied slots are started over. The values are
    // read straight after each start, before a later pass overwrites them.
    StartAreaSubEffect(&entry, i % kAreaSubEffectSlots);
    const StageAreaSubEffect& slot = entry.slots[i % kAreaSubEffectSlots];
    // The bounds 200 and 600 apply to each axis by itself and to either side of the centre, hence
    // the absolute offsets.
    const float dx = std::abs(slot.position.x - 5000.0f);
    const float dz = std::abs(slot.position.z - 5000.0f);
    EXPECT_GE(dx, 200.0f);
    EXPECT_LE(dx, 600.0f);
    EXPECT_GE(dz, 200.0f);
    EXPECT_LE(dz, 600.0f);
    // A duration of 10 with a spread of 4 gives 6 up to but not including 14.
    EXPECT_GE(slot.duration, 6.0f);
    EXPECT_LT(slot.duration, 14.0f);
  }
}

TEST_F(StageAreaEffectsTest, ARowWithLightIndicesTakesALightTenUnitsUpAndAStopGivesItBack) {
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  // Light indices 3 and 16 are both accepted; 16 is the highest that is.
  Row(0) = {7, 10.0f, 0.0f, 3, 16, 0.0f, 0.0f, 0, 1};
  StageAreaEffectEntry& entry = table_->entries[Place()];
  StartAreaSubEffect(&entry, 0);
  const uint32_t light = entry.slots[0].light;
  // The no-light marker lies above every usable light index, so this comparison also makes the
  // array access below valid.
  ASSERT_LT(light, kAreaNoLight);
  EXPECT_EQ(lights->PointLiveCount(), 1u);
  EXPECT_FLOAT_EQ(lights->state.pools.point[light].position[1], entry.slots[0].position.y + 10.0f);
  StopAreaSubEffect(&entry, 0, false);
  EXPECT_EQ(entry.slots[0].light, kAreaNoLight);
  EXPECT_EQ(lights->PointLiveCount(), 0u);

  // Indices above 16 start the effect without a light.
  Row(0).lightColour = 17;
  StartAreaSubEffect(&entry, 1);
  // One index out of range is enough to refuse the light, and the effect itself still has to
  // start.
  EXPECT_NE(entry.slots[1].effect, kAreaNoEffect);
  EXPECT_EQ(entry.slots[1].light, kAreaNoLight);
  EXPECT_EQ(lights->PointLiveCount(), 0u);
}

TEST_F(StageAreaEffectsTest, ASubEffectNoViewSeesBetweenOneAndFourThousandIsHiddenAndStartsNothing) {
  struct Case {
    float view0Z;
    float view1Z;
    bool secondView;
    bool hidden;
  };
  const Case cases[] = {
      {5500.0f, 50000.0f, false, true},   // 500 away
      {9500.0f, 50000.0f, false, true},   // 4,500 away
      {7000.0f, 50000.0f, false, false},  // 2,000 away
      {5500.0f, 7000.0f, false, true},    // view 1 sees it but is not in use
      {5500.0f, 7000.0f, true, false},
  };
  for (const Case& c : cases) {
    // The players share the centre's x and the row has no spread, so the distance is simply the
    // difference in z: 9500 - 5000 = 4,500, past the far limit.
    g_fx.players[0][2] = c.view0Z;
    g_fx.players[1][2] = c.view1Z;
    g_fx.secondView = c.secondView;
    g_fx.startedIds.clear();
    // A newly placed entry has empty slots, so an empty slot after the start means that this start
    // was refused.
    StageAreaEffectEntry& entry = table_->entries[Place()];
    StartAreaSubEffect(&entry, 0);
    // The test needs the slot's position, so a start has to set it even when the slot turns out
    // hidden and no effect follows.
    EXPECT_EQ(IsAreaSubEffectHidden(&entry.slots[0], &entry), c.hidden) << c.view0Z << " " << c.view1Z;
    EXPECT_EQ(g_fx.startedIds.empty(), c.hidden);
    EXPECT_EQ(entry.slots[0].effect == kAreaNoEffect, c.hidden);
  }
  // Outside the stage area no view sees it.
  StageAreaSubEffect outside;
  outside.position = {-10.0f, 0.0f, 7000.0f, 1.0f};
  EXPECT_TRUE(IsAreaSubEffectHidden(&outside, nullptr));
}

TEST_F(StageAreaEffectsTest, AVisibleSlotThatBecomesHiddenIsStoppedOnceAndKeepsAging) {
  const int32_t index = Place();
  UpdateAreaEffect(table_, index, 0.1f);
  ASSERT_EQ(RunningEffects(table_->entries[index]), kAreaSubEffectSlots);
  g_fx.players[0][2] = 5100.0f;  // too near now
  UpdateAreaEffect(table_, index, 0.5f);
  UpdateAreaEffect(table_, index, 0.5f);
  // The second update finds the slots already empty and must not stop them again.
  EXPECT_EQ(g_fx.stops, kAreaSubEffectSlots);
  for (const StageAreaSubEffect& slot : table_->entries[index].slots) {
    EXPECT_EQ(slot.effect, kAreaNoEffect);
    // Hidden slots keep their clock: two steps of 0.5 after the spawn make 1.0, so their lifetime
    // still runs out on time.
    EXPECT_NEAR(slot.elapsed, 1.0f, 1e-6f);
  }
}

TEST_F(StageAreaEffectsTest, AStoppedSlotForgetsItsEffectIdSoAReusedIdIsNeverStoppedAgain) {
  StageAreaEffectEntry& entry = table_->entries[Place()];
  StartAreaSubEffect(&entry, 0);
  const int32_t id = entry.slots[0].effect;
  ASSERT_NE(id, kAreaNoEffect);
  StopAreaSubEffect(&entry, 0, false);
  // The effect manager hands the id to another effect.
  g_fx.running[id] = {};
  StopAreaSubEffect(&entry, 0, false);
  // The empty slot has no id to pass on, so neither this move nor the second stop may reach the
  // effect that now owns the number.
  MoveAreaSubEffect(&entry.slots[0]);
  EXPECT_EQ(g_fx.stops, 1);
  EXPECT_EQ(g_fx.running.count(id), 1u);
}

TEST_F(StageAreaEffectsTest, ADriftMovesTheSlotAndItsEffect) {
  StageAreaEffectEntry& entry = table_->entries[Place()];
  StartAreaSubEffect(&entry, 0);
  const S_VECTOR4 before = entry.slots[0].position;
  // Without a drift both the slot and its effect are left alone.
  MoveAreaSubEffect(&entry.slots[0]);
  EXPECT_EQ(g_fx.moves, 0);
  g_fx.drift = true;
  MoveAreaSubEffect(&entry.slots[0]);
  EXPECT_FLOAT_EQ(entry.slots[0].position.x, before.x + 10.0f);
  EXPECT_FLOAT_EQ(entry.slots[0].position.z, before.z - 5.0f);
  EXPECT_EQ(g_fx.moves, 1);
  // The effect is sent the slot's new position, so the two stay together.
  EXPECT_FLOAT_EQ(g_fx.running[entry.slots[0].effect].x, before.x + 10.0f);
}

TEST_F(StageAreaEffectsTest, AnEffectThatCannotStartLeavesTheSlotEmptyAndNullTablesDoNothing) {
  g_fx.fail = true;
  const int32_t index = Place();
  UpdateAreaEffect(table_, index, 0.1f);
  EXPECT_EQ(RunningEffects(table_->entries[index]), 0);
  // Without a table there is no index to give, and -1 is one that StopAreaEffect ignores.
  EXPECT_EQ(PlaceAreaEffect(nullptr, &table_->entries[0].centre), -1);
  UpdateAreaEffects(nullptr, 0.1f);
  StopAreaEffect(nullptr, 0, true);
  ResetAreaEffects(nullptr);
  // Created once: a second create answers the table in place.
  EXPECT_EQ(CreateStageAreaEffects(), table_);
  EXPECT_EQ(GetStageAreaEffects(), table_);
}

}  // namespace
