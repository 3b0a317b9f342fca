// The emplacement and reinforcement tables over a real battle data block,
// simulation block and vision marker pool: the tables' rings, the start of
// an emplacement, the shots' countdowns at 60 and 30 frames a second,
// their targets and draws, and the reinforcements' 600-tick steps and
// removal.

#include "game/battle/scene/companion_tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/battle/ai/vision_map_set.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "tests/support/battle_companion_fixture.h"
#include "tests/support/scoped_engine_allocator.h"

namespace {

// Record of what the emplacement and reinforcement updates asked for. The operations below are
// lambdas that capture nothing, so they reach the fixture's log through g_companionLog.
struct CompanionLog {
  std::vector<int32_t> started;
  std::vector<int32_t> joined;
  std::vector<int32_t> generic;
  std::vector<int32_t> unitShots;  // the target unit per shot
  std::vector<int32_t> baseShots;  // the target base per shot
  std::vector<int32_t> sentArmies;
  std::vector<int32_t> released;
  // The answer startTest gives: true makes a new emplacement join the AI and stay unstarted, false
  // lets it start.
  bool waitsForAi = false;
  // The group refreshTargetGroup answers with. The default 600 stands for no target group, so a
  // test that wants an army sent must set a real one.
  int32_t refreshedGroup = 600;
};
CompanionLog* g_companionLog = nullptr;

EmplacementOps LoggingEmplacementOps() {
  EmplacementOps ops;
  ops.startTest = [](int32_t) { return g_companionLog->waitsForAi; };
  ops.joinAi = [](int32_t i) { g_companionLog->joined.push_back(i); };
  ops.startStep = [](int32_t i) { g_companionLog->started.push_back(i); };
  ops.genericStep = [](int32_t i) { g_companionLog->generic.push_back(i); };
  // Distance and kind are checked here on each shot, so every test that fires at a unit covers
  // them without logging them.
  ops.launchAtUnit = [](int32_t, int32_t unit, float distance, int32_t kind) {
    EXPECT_EQ(distance, kEmplacementShotDistance);
    EXPECT_EQ(kind, kEmplacementShotKind);
    g_companionLog->unitShots.push_back(unit);
  };
  ops.launchAtBase = [](int32_t, int32_t base, float, int32_t) { g_companionLog->baseShots.push_back(base); };
  return ops;
}

// Needs g_companionLog to be set by the time an operation is called, not when the operations are
// built.
ReinforcementOps LoggingReinforcementOps() {
  ReinforcementOps ops;
  ops.refreshTargetGroup = [](int32_t, int32_t) { return g_companionLog->refreshedGroup; };
  ops.sendArmy = [](int32_t army, const hxgl::S_VECTOR4&) { g_companionLog->sentArmies.push_back(army); };
  ops.releaseArmyUnits = [](int32_t army) { g_companionLog->released.push_back(army); };
  return ops;
}

class CompanionTablesTest : public BattleCompanionFixture {
 protected:
  // The tables are members of the fixture, set up afresh for each test and separate from the ones
  // on the program heap. The base fixture goes first because it provides the battle data that the
  // updates read.
  void SetUp() override {
    BattleCompanionFixture::SetUp();
    InitEmplacementTable(&emplacements_);
    InitReinforcementTable(&reinforcements_);
    InitVisionMarkerPool(&markers_);
    g_companionLog = &log_;
  }
  void TearDown() override {
    // The log dies with the fixture, so the pointer is dropped before anything else is torn down.
    g_companionLog = nullptr;
    BattleCompanionFixture::TearDown();
  }

  // A started emplacement of `type` and `side` at (x, z), range in
  // hundreds of units, ready to fire.
  int32_t StartedEmplacement(int32_t type, int32_t side, float x, float z, int32_t range) {
    // The entry is taken the usual way, then filled by hand and marked started, so the tests skip
    // the start step and its AI question. Range is in hundreds: 20 reaches 2000 units, so a unit
    // at 1900 is hit and one at 2100 is not.
    const int32_t i = TakeEmplacementEntry(&emplacements_, type, side);
    EmplacementEntry& entry = emplacements_.entries[i];
    entry.position[0] = x;
    entry.position[2] = z;
    entry.range = range;
    entry.started = 1;
    entry.markerRadius = 800.0f;
    entry.markerDuration = 90;
    return i;
  }

  BattleBaseRecord& PlaceBase(int32_t b, int32_t owner, float x, float z) {
    BattleBaseRecord& base = battle_->bases[b];
    base.owner = owner;
    base.position[0] = x;
    base.position[1] = 0.0f;
    base.position[2] = z;
    return base;
  }

  // The frames until the log's unit or base shots grow past `shots`.
  int32_t FramesUntilShot(size_t shots, int32_t frameTicks, int32_t limit = 2000) {
    const EmplacementOps ops = LoggingEmplacementOps();
    // Counting begins at 1, so a result of 1 means that the very first update fired. Unit and base
    // shots are added together, and the caller passes how many are already logged. Without a shot
    // inside the limit the result is -1, which no expected frame count equals.
    for (int32_t frame = 1; frame <= limit; ++frame) {
      UpdateEmplacements(&emplacements_, &markers_, frameTicks, ops);
      if (log_.unitShots.size() + log_.baseShots.size() > shots) return frame;
    }
    return -1;
  }

  CompanionLog log_;
  EmplacementTable emplacements_;
  ReinforcementTable reinforcements_;
  VisionMarkerPool markers_;
};

TEST_F(CompanionTablesTest, EmplacementRingHandsOutEveryEntryOnceAndRefusesBadArguments) {
  // A type below 0 or above the maximum, a side other than 0 or 1, and a missing table are each
  // refused with -1. The refusals must use up nothing, since the loop below still gets the full
  // number of entries.
  EXPECT_EQ(TakeEmplacementEntry(&emplacements_, -1, 0), -1);
  EXPECT_EQ(TakeEmplacementEntry(&emplacements_, kEmplacementMaxType + 1, 0), -1);
  EXPECT_EQ(TakeEmplacementEntry(&emplacements_, 2, 2), -1);
  EXPECT_EQ(TakeEmplacementEntry(nullptr, 2, 0), -1);
  std::vector<bool> seen(kEmplacementEntries, false);
  // Types and sides are varied while the ring is drained, so that neither limits which entries can
  // be had. An index given out twice fails on its seen mark, and once all are taken the next
  // request gets -1.
  for (int32_t n = 0; n < kEmplacementEntries; ++n) {
    const int32_t i = TakeEmplacementEntry(&emplacements_, n % (kEmplacementMaxType + 1), n % 2);
    ASSERT_GE(i, 0);
    EXPECT_FALSE(seen[i]);
    seen[i] = true;
    EXPECT_EQ(emplacements_.entries[i].started, 0);
  }
  EXPECT_EQ(TakeEmplacementEntry(&emplacements_, 2, 0), -1);
}

TEST_F(CompanionTablesTest, NewEmplacementStartsOrJoinsTheAiAndTypesPickTheirStep) {
  const int32_t a = TakeEmplacementEntry(&emplacements_, 0, 0);
  const EmplacementOps ops = LoggingEmplacementOps();
  // While the test answers true, the update calls joinAi and leaves the entry unstarted, so the
  // next update asks again. Once it answers false the entry starts, and its step first runs one
  // update later.
  log_.waitsForAi = true;
  UpdateEmplacements(&emplacements_, &markers_, 1, ops);
  EXPECT_EQ(log_.joined, std::vector<int32_t>{a});
  EXPECT_EQ(emplacements_.entries[a].started, 0);
  log_.waitsForAi = false;
  UpdateEmplacements(&emplacements_, &markers_, 1, ops);
  EXPECT_EQ(log_.started, std::vector<int32_t>{a});
  EXPECT_TRUE(log_.generic.empty()) << "the start frame runs no step";
  UpdateEmplacements(&emplacements_, &markers_, 1, ops);
  EXPECT_EQ(log_.generic, std::vector<int32_t>{a});

  // Without the AI's test an emplacement starts at once.
  EmplacementTable fresh;
  InitEmplacementTable(&fresh);
  const int32_t b = TakeEmplacementEntry(&fresh, 6, 1);
  // With no operations set and no marker pool, the update must still work: a missing startTest
  // counts as nothing to wait for.
  UpdateEmplacements(&fresh, nullptr, 1, EmplacementOps{});
  EXPECT_EQ(fresh.entries[b].started, 1);
}

TEST_F(CompanionTablesTest, UnitShotsCome600TicksApartAtBothFrameRates) {
  PlaceCompanionUnit(7, 1, 1000.0f, 1000.0f);
  for (const int32_t frameTicks : {1, 2}) {
    SCOPED_TRACE(frameTicks);
    // The table is cleared for each rate, so the new emplacement lands in entry 0, the entry
    // checked at the end of the loop.
    InitEmplacementTable(&emplacements_);
    log_ = CompanionLog{};
    StartedEmplacement(2, 0, 0.0f, 0.0f, 20);
    EXPECT_EQ(FramesUntilShot(0, frameTicks), 1) << "a started emplacement fires at once";
    // This count begins with the update after the first shot, so it is the exact gap between the
    // shots: 600 frames at one tick and 300 at two.
    EXPECT_EQ(FramesUntilShot(1, frameTicks), kEmplacementReloadTicks / frameTicks);
    EXPECT_EQ(log_.unitShots, (std::vector<int32_t>{7, 7}));
    EXPECT_EQ(emplacements_.entries[0].fired, 1);
  }
}

TEST_F(CompanionTablesTest, UnitShotDrawsOnceAmongOtherSidesUnitsInRange) {
  struct Case {
    const char* name;
    int32_t side;
    float x;
    bool target;
  };
  const Case cases[] = {
      {"enemy in range", 1, 1900.0f, true},
      {"own side", 0, 100.0f, false},
      {"out of range", 1, 2100.0f, false},
      {"no side", 2, 100.0f, false},
  };
  // Unit numbers equal row numbers, so the unit that was shot can be looked up in the table below.
  for (int32_t u = 0; u < 4; ++u) PlaceCompanionUnit(u, cases[u].side, cases[u].x, 0.0f);
  // A second valid target, 1500 units away along z. With two candidates the choice really depends
  // on the draw, which is why either unit 0 or unit 4 is accepted.
  PlaceCompanionUnit(4, 1, 0.0f, 1500.0f);
  StartedEmplacement(3, 0, 0.0f, 0.0f, 20);
  const uint32_t before = GetRandomSeed();
  ASSERT_EQ(FramesUntilShot(0, 1), 1);
  // One draw is spent on the choice as a whole, not one per candidate. The number matters because
  // further draws would shift all later random results that follow from the same seed.
  EXPECT_EQ(DrawsSince(before), 1);
  const int32_t shot = log_.unitShots[0];
  EXPECT_TRUE(shot == 0 || shot == 4) << shot;
  for (int32_t u = 0; u < 4; ++u) {
    if (!cases[u].target) {
      EXPECT_NE(shot, u) << cases[u].name;
    }
  }
}

TEST_F(CompanionTablesTest, EmplacementWithNothingInRangeLooksAgainAfter60TicksWithoutDrawing) {
  PlaceCompanionUnit(5, 0, 100.0f, 0.0f);  // its own side
  const int32_t i = StartedEmplacement(2, 0, 0.0f, 0.0f, 20);
  // The seed is noted before the update, to show that a search without candidates leaves the
  // random sequence untouched.
  const uint32_t before = GetRandomSeed();
  UpdateEmplacements(&emplacements_, &markers_, 1, LoggingEmplacementOps());
  EXPECT_EQ(emplacements_.entries[i].countdown, kEmplacementRetryTicks);
  EXPECT_EQ(emplacements_.entries[i].fired, 0);
  EXPECT_EQ(DrawsSince(before), 0);
  // A hostile unit walks in: the next look comes 60 ticks later.
  PlaceCompanionUnit(6, 1, 100.0f, 0.0f);
  // The countdown of 60 set by the failed look is not cut short by the arriving unit. At two ticks
  // a frame it runs out after 30 frames.
  EXPECT_EQ(FramesUntilShot(0, 2), kEmplacementRetryTicks / 2);
}

TEST_F(CompanionTablesTest, BaseShotStrikesTheOtherSidesBaseAndLeavesAMarkerOfThatSide) {
  PlaceBase(0, 0, 500.0f, 0.0f);   // own side
  PlaceBase(1, 1, 1500.0f, 0.0f);  // the target
  PlaceBase(2, 1, 5000.0f, 0.0f);  // out of range
  PlaceBase(3, 2, 600.0f, 0.0f);   // no owner
  // Types 2 and 3 fired at units in the tests above, while type 4 here and type 5 below fire at
  // bases. Just base 1 is hostile, owned and within 2000 units, yet choosing it still costs one
  // draw.
  StartedEmplacement(4, 0, 0.0f, 0.0f, 20);
  const uint32_t before = GetRandomSeed();
  ASSERT_EQ(FramesUntilShot(0, 1), 1);
  EXPECT_EQ(DrawsSince(before), 1);
  EXPECT_EQ(log_.baseShots, std::vector<int32_t>{1});
  ASSERT_EQ(markers_.lists[0].count, 1);
  // The list holds indices into the pool, not markers. The marker takes its position from the
  // struck base and its radius and duration from the emplacement's entry.
  const VisionMarker& marker = markers_.markers[markers_.lists[0].entries[0]];
  EXPECT_EQ(marker.position[0], 1500.0f);
  EXPECT_EQ(marker.radius, 800.0f);
  EXPECT_EQ(marker.duration, 90);
  EXPECT_EQ(marker.sideFlag, 0) << "side 1 was struck";
  EXPECT_EQ(marker.delay, kVisionMarkerDelay);

  // Side 1's emplacement strikes side 0 and sets the flag.
  PlaceBase(0, 0, 10500.0f, 0.0f);
  // From x = 10000 this one reaches base 0, moved to 10500, while the bases near the origin and at
  // 5000 are too far off. The first emplacement is still reloading, so the one new shot must come
  // from here.
  StartedEmplacement(5, 1, 10000.0f, 0.0f, 20);
  ASSERT_EQ(FramesUntilShot(1, 1), 1);
  ASSERT_EQ(markers_.lists[0].count, 2);
  EXPECT_EQ(markers_.markers[markers_.lists[0].entries[1]].sideFlag, 1);
}

TEST_F(CompanionTablesTest, ReinforcementStepsCome600TicksApartAtBothFrameRates) {
  // The army needs a side, and the refreshed group must be a real one, or the steps would pass
  // without sending anything that the log could show.
  battle_->armies[243].side = 0;
  battle_->groups[12].position[0] = 4000.0f;
  log_.refreshedGroup = 12;
  const ReinforcementOps ops = LoggingReinforcementOps();
  for (const int32_t frameTicks : {1, 2}) {
    SCOPED_TRACE(frameTicks);
    InitReinforcementTable(&reinforcements_);
    log_.sentArmies.clear();
    const int32_t i = TakeReinforcementEntry(&reinforcements_, 0, 243);
    ASSERT_GE(i, 0);
    // The first update just starts the entry. Frames are counted after it, so the steps fall on
    // whole periods: 600 and 1200 at one tick, 300 and 600 at two.
    UpdateReinforcements(&reinforcements_, frameTicks, ops);
    EXPECT_EQ(reinforcements_.entries[i].started, 1);
    std::vector<int32_t> stepFrames;
    // 1300 ticks leave room for the second step at 1200 but not for a third at 1800.
    for (int32_t frame = 1; frame <= 1300 / frameTicks; ++frame) {
      UpdateReinforcements(&reinforcements_, frameTicks, ops);
      if (log_.sentArmies.size() > stepFrames.size()) stepFrames.push_back(frame);
    }
    const int32_t period = kReinforcementStepTicks / frameTicks;
    EXPECT_EQ(stepFrames, (std::vector<int32_t>{period, 2 * period}));
    EXPECT_EQ(reinforcements_.entries[i].targetGroup, 12);
  }
}

TEST_F(CompanionTablesTest, ReinforcementArmyStepByItsState) {
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t group;
    bool sent;
    bool removed;
    bool released;
  };
  // Flag 0x2 skips the step but keeps the entry, while 0x1 and 0x4 give the entry up. No row
  // expects a release: this step frees the entry without calling releaseArmyUnits, unlike
  // RemoveReinforcementArmy in the next test.
  const Case cases[] = {
      {"in play", 0x0, 12, true, false, false},
      {"no target group", 0x0, 600, false, false, false},
      {"busy", 0x2, 12, false, false, false},
      {"out of play", 0x1, 12, false, true, false},
      {"withdrawn", 0x4, 12, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitReinforcementTable(&reinforcements_);
    log_ = CompanionLog{};
    log_.refreshedGroup = c.group;
    battle_->armies[245].side = 1;
    battle_->armies[245].flags = c.flags;
    const int32_t i = TakeReinforcementEntry(&reinforcements_, 1, 245);
    // The step is called directly, so neither the entry's start nor its 600-tick countdown plays a
    // part.
    StepReinforcementArmy(&reinforcements_, i, LoggingReinforcementOps());
    EXPECT_EQ(log_.sentArmies.size(), c.sent ? 1u : 0u);
    EXPECT_EQ(reinforcements_.entries[i].side == kReinforcementFree, c.removed);
    // The count is the number of free entries: one below the full number while the army holds its
    // entry, full again once it is removed.
    EXPECT_EQ(reinforcements_.count, c.removed ? kReinforcementEntries : kReinforcementEntries - 1);
    EXPECT_EQ(log_.released.size(), c.released ? 1u : 0u);
  }
}

TEST_F(CompanionTablesTest, RemovedArmyReleasesItsUnitsLeavesItsSideAndFreesItsEntry) {
  battle_->armies[249].side = 0;
  // Army 5 shares the list with 249 and must survive the removal and move up to the front. Army
  // 249 also stands in the special list, so the removal has to clear both.
  battle_->sides[0].regularArmies.Add(5);
  battle_->sides[0].regularArmies.Add(249);
  battle_->sides[0].specialArmies.Add(249);
  const int32_t i = TakeReinforcementEntry(&reinforcements_, 0, 249);
  EXPECT_EQ(TakeReinforcementEntry(&reinforcements_, 0, 249), -1) << "an army has one entry";
  RemoveReinforcementArmy(&reinforcements_, 248, LoggingReinforcementOps());
  EXPECT_EQ(reinforcements_.entries[i].army, 249) << "another army leaves nothing";
  RemoveReinforcementArmy(&reinforcements_, 249, LoggingReinforcementOps());
  EXPECT_EQ(log_.released, std::vector<int32_t>{249});
  EXPECT_EQ(battle_->sides[0].regularArmies.count, 1);
  EXPECT_EQ(battle_->sides[0].regularArmies.entries[0], 5);
  EXPECT_EQ(battle_->sides[0].specialArmies.count, 0);
  EXPECT_EQ(reinforcements_.entries[i].side, kReinforcementFree);
  // The freed entry no longer names army 249, so a later search for that army cannot match it.
  EXPECT_EQ(reinforcements_.entries[i].army, 250);
  // Every entry can be taken again, and no more.
  for (int32_t army = kReinforcementFirstArmy; army <= kReinforcementLastArmy; ++army) {
    EXPECT_GE(TakeReinforcementEntry(&reinforcements_, 1, army), 0) << army;
  }
  EXPECT_EQ(TakeReinforcementEntry(&reinforcements_, 1, 241), -1);
  // Without a release operation the removal must still free the entry. Army 242 can then be taken
  // again, this time for the other side.
  RemoveReinforcementArmy(&reinforcements_, 242, ReinforcementOps{});
  EXPECT_GE(TakeReinforcementEntry(&reinforcements_, 0, 242), 0);
}

TEST_F(CompanionTablesTest, BattleTablesLiveOnTheProgramHeapUntilReleased) {
  // The free space at the start is compared with that at the end, so a table that gave back less
  // than it took would show.
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  EmplacementTable* emplacements = AllocEmplacementTable();
  ReinforcementTable* reinforcements = AllocReinforcementTable();
  ASSERT_NE(emplacements, nullptr);
  ASSERT_NE(reinforcements, nullptr);
  // A second allocation hands back the existing table rather than a new block, so one release is
  // enough however often it was asked for.
  EXPECT_EQ(AllocEmplacementTable(), emplacements);
  EXPECT_EQ(GetReinforcementTable(), reinforcements);
  EXPECT_EQ(emplacements->freeCount, kEmplacementEntries);
  EXPECT_EQ(reinforcements->count, kReinforcementEntries);
  ReleaseReinforcementTable();
  ReleaseEmplacementTable();
  // A repeated release must do nothing, neither freeing the block twice nor upsetting the heap's
  // free count.
  ReleaseEmplacementTable();
  EXPECT_EQ(GetEmplacementTable(), nullptr);
  EXPECT_EQ(GetReinforcementTable(), nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
}

TEST_F(CompanionTablesTest, VisionTargetTestWantsASideZeroTypeSixEmplacementCoveringThePoint) {
  ScopedEngineAllocator allocator;
  const hxgl::S_VECTOR4 point{20500.0f, 0.0f, 30500.0f, 1.0f};
  EXPECT_FALSE(IsVisionTargetEntry6(point));  // no battle systems yet
  EmplacementTable* table = AllocEmplacementTable();
  VisionMapSet* vision = AllocVisionMapSet();
  ASSERT_NE(table, nullptr);
  ASSERT_NE(vision, nullptr);
  InitVisionMapSet(vision);
  // Entry 3 type 6 of side 1, entry 5 type 5 of side 0, entry 7 type 6 of
  // side 0 but not covering the point.
  table->entries[3].type = 6;
  table->entries[3].side = 1;
  table->entries[5].type = 5;
  table->entries[5].side = 0;
  table->entries[7].type = 6;
  table->entries[7].side = 0;
  // Bit n of a mask stands for emplacement entry n, so this object covers the point for entries 3
  // and 5. Both fail: entry 3 belongs to side 1 and entry 5 has type 5. The far point is covered
  // by entry 7, which passes both tests.
  AddMaskedGridObject(&vision->objectLayer, point, 1, 1, (1u << 3) | (1u << 5), -1);
  AddMaskedGridObject(&vision->objectLayer, {60500.0f, 0.0f, 60500.0f, 1.0f}, 1, 1, 1u << 7, -1);
  vision->objectLayer.Refresh();
  EXPECT_FALSE(IsVisionTargetEntry6(point));
  EXPECT_TRUE(IsVisionTargetEntry6({60500.0f, 0.0f, 60500.0f, 1.0f}));
  // Entry 3 handed to side 0 makes the first point a target too.
  table->entries[3].side = 0;
  // No refresh is needed after the change of side: the layer holds just the masks, while type and
  // side are read from the table on each call.
  EXPECT_TRUE(IsVisionTargetEntry6(point));
  ReleaseVisionMapSet();
  ReleaseEmplacementTable();
}

}  // namespace
