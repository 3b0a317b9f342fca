// The group sort worker: distance bands, the group pass's classes, order
// and member budget, the unit pass's verdicts, the entries published from
// the battle records, and the kick and wait across the real worker thread.

#include "game/battle/sim/sort_group_unit_work.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "tests/engine/core/threads/thread_test_env.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

namespace {

// Stands for a broken position. The tests expect it to count as farthest away and as out of view,
// so a comparison that NaN makes false must not put it near.
constexpr float kSortTestNaN = std::numeric_limits<float>::quiet_NaN();

// A work record with the thresholds of a battle, one player at the origin,
// both views seeing everything and no entry valid.
std::unique_ptr<SortGroupUnitWork> MakeSortWork() {
  // The record starts out zeroed. An all-zero plane gives 0 for each point, which is not behind
  // it, and that is why the views see everything until a test changes them.
  auto work = std::make_unique<SortGroupUnitWork>();
  ConstructPositionTables(work.get());
  // The first three limits split the distance bands into classes: band 2 lies under 4 and is class
  // A, band 10 lies under 11 and is class B, band 12 is class D. The second and third limits are
  // equal, so no band falls between them.
  const uint8_t thresholds[4] = {4, 11, 11, 128};
  for (int32_t i = 0; i < 4; ++i) work->thresholds[i] = thresholds[i];
  work->period = 60;
  work->playerCount = 1;
  work->viewCount = 1;
  return work;
}

// A view that no box reaches.
void BlindView(SortViewRecord* view) {
  *view = SortViewRecord{};
  // The first plane has no direction and a distance of -1, so each point comes out at -1 and the
  // size of a box adds nothing to it.
  view->planes[3] = -1.0f;
}

// Writes a group entry directly, without going through the battle records. The returned reference
// lets a test replace the masks or the state afterwards.
SortGroupEntry& PlaceGroup(SortGroupUnitWork* work, int32_t g, float x, float z, uint16_t flags,
                           uint8_t members = 10) {
  SortGroupEntry& entry = work->groups[g];
  entry.position[0] = x;
  entry.position[2] = z;
  entry.slotState = static_cast<uint16_t>(flags | kSortGroupValid);
  entry.memberCount = members;
  // Sets one low bit per member, so 10 members give 0x3FF. Shifting a 32-bit value by 32 is
  // undefined, hence the separate full mask from 32 members up.
  entry.memberMasks[0] = members >= 32 ? 0xFFFFFFFFu : (1u << members) - 1u;
  entry.memberMasks[1] = 0;
  return entry;
}

// Writes a unit entry directly. The group is just an index here and need not have been placed.
SortUnitEntry& PlaceUnit(SortGroupUnitWork* work, int32_t u, float x, float z, int32_t group, int32_t slot,
                         uint16_t flags = 0) {
  SortUnitEntry& entry = work->units[u];
  entry.position[0] = x;
  entry.position[2] = z;
  entry.groupIndex = static_cast<uint16_t>(group);
  entry.memberSlot = static_cast<uint16_t>(slot);
  entry.slotState = static_cast<uint16_t>(flags | kSortUnitValid);
  return entry;
}

// List G's pairs up to -1.
std::vector<std::pair<uint32_t, uint32_t>> GroupList(const SortGroupUnitWork& work) {
  std::vector<std::pair<uint32_t, uint32_t>> list;
  // Two words per group: the index with its flag bits, then the member mask. The list ends at the
  // end mark or when the array is full, and the bound comes first so that a full list is not read
  // past its end.
  for (int32_t i = 0; i < kBattleGroups && work.groupResults[2 * i] != kSortResultEnd; ++i) {
    list.emplace_back(static_cast<uint32_t>(work.groupResults[2 * i]),
                      static_cast<uint32_t>(work.groupResults[2 * i + 1]));
  }
  return list;
}

std::vector<uint32_t> UnitList(const SortGroupUnitWork& work) {
  std::vector<uint32_t> list;
  for (int32_t i = 0; i < kBattleUnits && work.unitResults[i] != kSortResultEnd; ++i) {
    list.push_back(static_cast<uint32_t>(work.unitResults[i]));
  }
  return list;
}

// Returns a pointer into the list it is given, or null if the group is not listed. The callers
// therefore keep the list in a named variable for as long as they use the pair.
const std::pair<uint32_t, uint32_t>* FindGroup(const std::vector<std::pair<uint32_t, uint32_t>>& list,
                                               uint32_t group) {
  for (const auto& pair : list) {
    if ((pair.first & kSortResultIndexMask) == group) return &pair;
  }
  return nullptr;
}

TEST(SortGroupUnitBandTest, TheBandCountsEveryPartStepOf512AndIsCapped) {
  auto work = MakeSortWork();
  work->playerPoints[1][0] = 10000.0f;
  // The band is the distance over x and z divided by 512 and rounded up: 512 gives 1, 513 gives 2,
  // and (600, 800) is 1000 away and gives 2. Very far and NaN positions both end at the cap of
  // 126.
  struct Case {
    int32_t player;
    float x, z;
    uint8_t band;
  } const cases[] = {
      {0, 0.0f, 0.0f, 0},          {0, 512.0f, 0.0f, 1},     {0, 513.0f, 0.0f, 2},   {0, 1000.0f, 0.0f, 2},
      {0, 0.0f, 6000.0f, 12},      {0, 600.0f, 800.0f, 2},   {0, 1.0e9f, 0.0f, 126}, {0, kSortTestNaN, 0.0f, 126},
      {1, 10000.0f, 1000.0f, 2},   {5, 10000.0f, 0.0f, 0},  // a player out of range reads the second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // The height of 123 must not count: the first case sits on the player's x and z and has to
    // give band 0.
    const float position[4] = {c.x, 123.0f, c.z, 1.0f};
    EXPECT_EQ(SortDistanceBand(work.get(), c.player, position), c.band);
  }
}

TEST(SortGroupUnitBandTest, ABoxIsInViewUnlessWhollyBehindOnePlane) {
  // Looking along +z from the origin: x >= 0 and z >= 100.
  SortViewRecord view{};
  // Each plane is a normal and a distance, and a point is in front when normal times point plus
  // distance is not negative. The third plane repeats the second.
  const float planes[12] = {1, 0, 0, 0, 0, 0, 1, -100, 0, 0, 1, -100};
  for (int32_t i = 0; i < 12; ++i) view.planes[i] = planes[i];
  // Half the box size is added to the distance from the plane: at x = -40 a half of 50 leaves 10
  // and the box is seen, at x = -60 it leaves -10 and it is not. For z = -801 even 800 is too
  // little, as -801 - 100 + 800 is -101.
  struct Case {
    float x, z, half;
    bool seen;
  } const cases[] = {
      {500.0f, 500.0f, 0.0f, true},   {-40.0f, 500.0f, 50.0f, true},  {-60.0f, 500.0f, 50.0f, false},
      {500.0f, 60.0f, 50.0f, true},   {500.0f, -801.0f, 800.0f, false}, {kSortTestNaN, 500.0f, 800.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const float position[4] = {c.x, 0.0f, c.z, 1.0f};
    EXPECT_EQ(SortBoxInView(view, position, c.half), c.seen);
  }
}

TEST(SortGroupPassTest, GroupsAreClassedByTheirBandAfterSideAndCombatAdjustments) {
  // The flags move the band before it is compared with the limits. Side 0 adds 4, so band 2
  // becomes 6 and class B, unless the group has a special leader. Combat with a player takes off
  // 4, so 12 becomes 8 and class B, and a special leader brings that down to class A. Special
  // combat counts as band 0 at any distance, even without the on-field flag.
  struct Case {
    float distance;
    uint16_t flags;
    uint32_t groupClass;  // 0: not listed
  } const cases[] = {
      {1000.0f, kSortGroupOnField | kSortGroupSide1, kSortGroupClassA},                 // band 2
      {5000.0f, kSortGroupOnField | kSortGroupSide1, kSortGroupClassB},                 // band 10
      {6000.0f, kSortGroupOnField | kSortGroupSide1, kSortGroupClassD},                 // band 12
      {1000.0f, kSortGroupOnField | kSortGroupSide0, kSortGroupClassB},                 // 2 + 4
      {1000.0f, kSortGroupOnField | kSortGroupSide0 | kSortGroupSpecialLeader, kSortGroupClassA},
      {3000.0f, kSortGroupOnField | kSortGroupPlayerCombat, kSortGroupClassA},          // 6 - 4
      {6000.0f, kSortGroupOnField | kSortGroupPlayerCombat, kSortGroupClassB},          // 12 - 4
      {6000.0f, kSortGroupOnField | kSortGroupPlayerCombat | kSortGroupSpecialLeader, kSortGroupClassA},
      {60000.0f, kSortGroupSpecialCombat, kSortGroupClassA},                            // band 0 anywhere
      {1000.0f, 0, 0},                                                                  // not on the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    auto work = MakeSortWork();
    // Nothing is in view, so the class has to come from the distance and the flags alone.
    BlindView(&work->views[0]);
    PlaceGroup(work.get(), 7, c.distance, 0.0f, c.flags);
    SortGroupPass(work.get());
    const auto list = GroupList(*work);
    const auto* pair = FindGroup(list, 7);
    if (c.groupClass == 0) {
      EXPECT_EQ(pair, nullptr);
      continue;
    }
    ASSERT_NE(pair, nullptr);
    // The word also carries the index and other flags, so the class bits are cut out before
    // comparing.
    EXPECT_EQ(pair->first & kSortGroupClasses, c.groupClass);
  }
}

TEST(SortGroupPassTest, TheListRunsByBandWithTiesInIndexOrderAndSpecialCombatFirst) {
  auto work = MakeSortWork();
  // The groups are placed out of order on purpose. The bands are 12 for group 40, 2 for groups 30
  // and 10, 0 for group 50 through its special combat, and 126 for group 20, whose distance is
  // over the cap. Groups 10 and 30 tie and must follow their indexes.
  PlaceGroup(work.get(), 40, 6000.0f, 0.0f, kSortGroupOnField | kSortGroupSide1);
  PlaceGroup(work.get(), 30, 1000.0f, 0.0f, kSortGroupOnField | kSortGroupSide1);
  PlaceGroup(work.get(), 10, 1000.0f, 0.0f, kSortGroupOnField | kSortGroupSide1);
  PlaceGroup(work.get(), 50, 90000.0f, 0.0f, kSortGroupSpecialCombat);
  PlaceGroup(work.get(), 20, 90000.0f, 0.0f, kSortGroupOnField | kSortGroupSide1);
  SortGroupPass(work.get());
  const auto list = GroupList(*work);
  std::vector<uint32_t> order;
  for (const auto& pair : list) order.push_back(pair.first & kSortResultIndexMask);
  EXPECT_EQ(order, (std::vector<uint32_t>{50, 10, 30, 40, 20}));
  // Five pairs fill words 0 to 9, so the end mark belongs in word 10.
  EXPECT_EQ(work->groupResults[2 * 5], kSortResultEnd);
}

TEST(SortGroupPassTest, NearGroupsAreInViewAndFarOnesOnlyWithASpecialLeader) {
  // Being inside the view is not enough: band 12 is too far unless a special leader is present,
  // while band 10 still counts. The last case shows that a near group is not in view by distance
  // alone.
  struct Case {
    float distance;
    uint16_t flags;
    bool blind;
    bool inView;
  } const cases[] = {
      {1000.0f, kSortGroupOnField, false, true},
      {5000.0f, kSortGroupOnField, false, true},   // band 10
      {6000.0f, kSortGroupOnField, false, false},  // band 12
      {6000.0f, kSortGroupOnField | kSortGroupSpecialLeader, false, true},
      {1000.0f, kSortGroupOnField, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    auto work = MakeSortWork();
    if (c.blind) BlindView(&work->views[0]);
    PlaceGroup(work.get(), 3, c.distance, 0.0f, c.flags);
    SortGroupPass(work.get());
    const auto list = GroupList(*work);
    const auto* pair = FindGroup(list, 3);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ((pair->first & kSortResultInView) != 0, c.inView);
  }
}

TEST(SortGroupPassTest, OnePlayerHandsOutAtMost150MembersSpreadOverTheNearGroups) {
  auto work = MakeSortWork();
  // Ten groups of 30 in the same band want 300 places. The shortage of 150 has to be shared out
  // evenly, not taken wholly from the groups at the end of the list.
  for (int32_t g = 0; g < 10; ++g) PlaceGroup(work.get(), g, 1000.0f, 0.0f, kSortGroupOnField | kSortGroupSide1, 30);
  SortGroupPass(work.get());
  const auto list = GroupList(*work);
  ASSERT_EQ(list.size(), 10u);
  int32_t handedOut = 0;
  for (const auto& [word, mask] : list) {
    SCOPED_TRACE(word & kSortResultIndexMask);
    // 300 members for 150: each group owes 15 and keeps 15.
    EXPECT_NE(word & kSortGroupSlotsGiven, 0u);
    // 15 members kept means the 15 lowest bits set.
    EXPECT_EQ(mask, 0x7FFFu);
    handedOut += std::popcount(mask);
  }
  EXPECT_EQ(handedOut, 150);
}

TEST(SortGroupPassTest, TwoPlayersGetSeventyFiveEachAndTheListAlternates) {
  auto work = MakeSortWork();
  work->playerCount = 2;
  work->viewCount = 2;
  // The second player stands far from the first, and groups 100 to 109 are placed 1000 units from
  // that player. Each set of ten is thus in band 2 for one player and at the cap for the other.
  work->playerPoints[1][0] = 100000.0f;
  work->playerPoints[1][2] = 100000.0f;
  for (int32_t g = 0; g < 10; ++g) {
    PlaceGroup(work.get(), g, 1000.0f, 0.0f, kSortGroupOnField | kSortGroupSide1, 30);
    PlaceGroup(work.get(), 100 + g, 100000.0f, 99000.0f, kSortGroupOnField | kSortGroupSide1, 30);
  }
  SortGroupPass(work.get());
  const auto list = GroupList(*work);
  ASSERT_EQ(list.size(), 20u);
  for (int32_t i = 0; i < 10; ++i) {
    // The two players' lists are merged in turns, giving 0, 100, 1, 101 and so on. Both players
    // could list all twenty groups, but each may appear just once.
    EXPECT_EQ(list[2 * i].first & kSortResultIndexMask, static_cast<uint32_t>(i));
    EXPECT_EQ(list[2 * i + 1].first & kSortResultIndexMask, static_cast<uint32_t>(100 + i));
  }
  int32_t perPlayer[2] = {0, 0};
  // The group index tells whose budget was used: from 100 up it is the second player's.
  for (const auto& [word, mask] : list) perPlayer[(word & kSortResultIndexMask) >= 100 ? 1 : 0] += std::popcount(mask);
  EXPECT_EQ(perPlayer[0], 75);
  EXPECT_EQ(perPlayer[1], 75);
  // The budget is spent after five groups a player.
  EXPECT_EQ(list[8].first & kSortGroupSlotsGiven, kSortGroupSlotsGiven);
  // Entry 8 is the first player's fifth group and entry 10 the sixth. The five served groups share
  // the 75 places, and the sixth gets none though it is just as near.
  EXPECT_EQ(list[10].first & kSortGroupSlotsGiven, 0u);
}

TEST(SortGroupPassTest, TheMemberMaskFollowsTheGroupsKindAndItsSettledLeader) {
  // The share for side 0 is cut to a whole number: 30 times 0.67 is 20.1, so 20 bits, and 30 times
  // 0.33 is 9.9, so 9 bits. In the settled case bit 0, the leader, is in 0x101, and joining it
  // with 0xFE gives 0x1FF. In the unsettled case 0xF0 and 0x100 join to 0x1F0, with no bit for the
  // leader.
  struct Case {
    const char* name;
    uint16_t flags;
    uint32_t present, settled;
    bool reduced;
    uint32_t mask;
  } const cases[] = {
      // Side 0: 0.67 of 30 members, or 0.33 with the reduced setting.
      {"side0", kSortGroupSide0 | kSortGroupSpecialLeader, 0x3FFFFFFF, 0, false, 0xFFFFF},
      {"side0 reduced", kSortGroupSide0 | kSortGroupSpecialLeader, 0x3FFFFFFF, 0, true, 0x1FF},
      // Type 10: none but the leader's bit.
      {"type10", kSortGroupType10, 0x3FFFFFFF, 0, false, 0x1},
      // A settled leader keeps the settled members and adds the present ones.
      {"settled", 0, 0xFE, 0x101, false, 0x1FF},
      // Otherwise only members present or settled.
      {"unsettled", 0, 0xF0, 0x100, false, 0x1F0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop, so the reduced setting belongs to one case and not to those after
    // it.
    ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services;
    if (c.reduced) services->isReducedDetail = [] { return true; };
    auto work = MakeSortWork();
    SortGroupEntry& entry = PlaceGroup(work.get(), 4, 1000.0f, 0.0f, static_cast<uint16_t>(kSortGroupOnField | c.flags), 30);
    // Replaces the masks the helper made, while the member count stays 30. Bit n of either mask
    // stands for member slot n.
    entry.memberMasks[0] = c.present;
    entry.memberMasks[1] = c.settled;
    SortGroupPass(work.get());
    const auto list = GroupList(*work);
    const auto* pair = FindGroup(list, 4);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->second, c.mask);
  }
}

TEST(SortGroupPassTest, MiddleGroupsTakePartOnlyInViewAndFarOnesNever) {
  struct Case {
    // The distances are bands 10, 10, 12 and 2. Just the middle band depends on the view: a near
    // group gets its members even when unseen, and a far one gets none even though the view is
    // open.
    float distance;
    bool blind;
    bool given;
  } const cases[] = {{5000.0f, false, true}, {5000.0f, true, false}, {6000.0f, false, false}, {1000.0f, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    auto work = MakeSortWork();
    if (c.blind) BlindView(&work->views[0]);
    PlaceGroup(work.get(), 9, c.distance, 0.0f, kSortGroupOnField);
    SortGroupPass(work.get());
    const auto list = GroupList(*work);
    const auto* pair = FindGroup(list, 9);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ((pair->first & kSortGroupSlotsGiven) != 0, c.given);
  }
}

TEST(SortUnitPassTest, EachUnitGetsOneVerdictFromItsClassViewAndGroupMask) {
  // A unit is handed out when its slot's bit is set in its group's mask: slot 2 matches 0x4 but
  // not 0x1. Handed-out units show, except far ones, which are hidden as far. The rest are decided
  // by distance, view and flags: near and seen is enough on side 1, while side 0 also needs the
  // event flag. Group 700 and slot 40 lie outside the table and the 32-bit mask and must be caught
  // before they are used as an index or a shift.
  struct Case {
    const char* name;
    float distance;
    bool blind;
    uint16_t groupFlags;
    uint32_t groupMask;
    int32_t group, slot;
    uint16_t unitFlags;
    uint32_t verdict;
  } const cases[] = {
      {"near, handed out", 1000.0f, true, kSortGroupSide1, 0x4, 5, 2, 0, kSortUnitShow},
      {"middle, handed out", 4000.0f, true, kSortGroupSide1, 0x4, 5, 2, 0, kSortUnitShow},
      {"far, handed out", 9000.0f, true, kSortGroupSide1, 0x4, 5, 2, 0, kSortUnitHideFar},
      {"far, not handed out", 9000.0f, true, kSortGroupSide1, 0x1, 5, 2, 0, kSortUnitRefresh},
      {"near and seen", 1000.0f, false, kSortGroupSide1, 0, 5, 2, 0, kSortUnitShow},
      {"near and seen, side 0", 1000.0f, false, kSortGroupSide0, 0, 5, 2, 0, kSortUnitRefresh},
      {"near and seen, side 0 event", 1000.0f, false, kSortGroupSide0, 0, 5, 2, kSortUnitEvent, kSortUnitShow},
      {"far, seen special", 9000.0f, false, kSortGroupSpecialLeader, 0, 5, 2, 0, kSortUnitHideFar},
      {"middle, not handed out, no slot in combat", 4000.0f, false, kSortGroupSpecialLeader, 0, 5, kUnitNoSlot,
       kSortUnitNoSlotInCombat, kSortUnitShow},
      {"group index out of range", 1000.0f, true, 0, 0, 700, 2, 0, kSortUnitRefresh},
      {"slot out of range", 1000.0f, true, kSortGroupSide1, 0xFFFFFFFF, 5, 40, 0, kSortUnitRefresh},
  };
  constexpr uint32_t kVerdicts = kSortUnitShow | kSortUnitHide | kSortUnitHideFar | kSortUnitRefresh;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto work = MakeSortWork();
    if (c.blind) BlindView(&work->views[0]);
    work->groups[5].slotState = static_cast<uint16_t>(c.groupFlags | kSortGroupValid | kSortGroupOnField);
    // Writes by hand what the group pass would have left: one pair for group 5 and the end mark.
    // The unit pass reads this list, so in normal use the group pass has to run first.
    work->groupResults[0] = 5 | kSortGroupSlotsGiven;
    work->groupResults[1] = static_cast<int32_t>(c.groupMask);
    work->groupResults[2] = kSortResultEnd;
    PlaceUnit(work.get(), 12, c.distance, 0.0f, c.group, c.slot, c.unitFlags);
    SortUnitPass(work.get());
    const auto list = UnitList(*work);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0] & kSortResultIndexMask, 12u);
    // Compared over all the verdict bits at once, so a second verdict set beside the right one
    // fails too.
    EXPECT_EQ(list[0] & kVerdicts, c.verdict);
  }
}

TEST(SortUnitPassTest, TheUnitWordCarriesItsClassNearMarkAndView) {
  // 2500 / 512 is 4.88, which rounds up to band 5 and still carries the near mark; 2600 / 512 is
  // 5.08, band 6, and does not. The near mark therefore ends inside class B and is not the same as
  // class A. At 9000 the class is D, yet the unit still counts as in view.
  struct Case {
    float distance;
    uint32_t bits;
  } const cases[] = {
      {1000.0f, kSortUnitClassA | kSortUnitNear | kSortResultInView},   // band 2
      {2500.0f, kSortUnitClassB | kSortUnitNear | kSortResultInView},   // band 5
      {2600.0f, kSortUnitClassB | kSortResultInView},                   // band 6
      {9000.0f, kSortUnitClassD | kSortResultInView},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    auto work = MakeSortWork();
    PlaceUnit(work.get(), 0, c.distance, 0.0f, 1, 0);
    SortUnitPass(work.get());
    const auto list = UnitList(*work);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0] & (kSortUnitClasses | kSortUnitNear | kSortResultInView), c.bits);
  }
}

TEST(SortUnitPassTest, InvalidUnitsAreLeftOutAndTwoPlayersAlternateWithoutRepeats) {
  auto work = MakeSortWork();
  work->playerCount = 2;
  // The second player stands at x = 50000. The first player's order is 4, 5, 3, 6 and the second's
  // is 3, 5, 4, 6. Taking turns gives 4, then 3, then 5; on its next turn the second player finds
  // 5 and 4 already taken and adds 6.
  work->playerPoints[1][0] = 50000.0f;
  PlaceUnit(work.get(), 3, 49000.0f, 0.0f, 1, 0);  // near player 1
  PlaceUnit(work.get(), 4, 1000.0f, 0.0f, 1, 1);   // near player 0
  PlaceUnit(work.get(), 5, 2000.0f, 0.0f, 1, 2);
  PlaceUnit(work.get(), 6, kSortTestNaN, 0.0f, 1, 3);  // farthest for both
  // The helper marks each unit valid, so the state is cleared through the returned reference. The
  // unit is the nearest to the first player and would lead the list if it were let in.
  PlaceUnit(work.get(), 7, 500.0f, 0.0f, 1, 4).slotState = 0;
  SortUnitPass(work.get());
  std::vector<uint32_t> order;
  for (uint32_t word : UnitList(*work)) order.push_back(word & kSortResultIndexMask);
  EXPECT_EQ(order, (std::vector<uint32_t>{4, 3, 5, 6}));
}

// ------------------------------------------------------------ publishing

class SortPublishTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  void SetUp() override {
    // The simulation block is allocated from the program heap, so the heap has to be set up first.
    // It is set up again for each test over the same memory.
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    ASSERT_NE(AllocSimBlock(), nullptr);
    // Takes the old flags and clears them in one step; the teardown puts them back, as they are
    // shared by the whole process.
    savedA_ = GetGameModeState()->flagsA.exchange(0);
    work_ = MakeSortWork();
  }
  void TearDown() override {
    GetGameModeState()->flagsA.store(savedA_);
    FreeSimBlock();
  }

  static uint8_t* Arena() {
    // 16 MB is too much for a typical stack, so the memory is static and is kept between tests.
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  BattleGroupRecord& Group(int32_t g, int32_t army, int32_t side) {
    // The side is stored on the army, not on the group, so calling this for one group changes the
    // side of all groups of that army.
    data_->armies[army].side = side;
    BattleGroupRecord& group = data_->groups[g];
    group.army = army;
    // The fractions, one of them on a negative value, show how the position is rounded when it is
    // published.
    group.position[0] = 1234.75f;
    group.position[2] = -20.5f;
    group.occupiedMask = 0x3F;
    group.boundMask = 0x5;
    group.size = 6;
    return group;
  }

  ScopedBattleData data_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services_;
  std::unique_ptr<SortGroupUnitWork> work_;
  uint32_t savedA_ = 0;
};

TEST_F(SortPublishTest, AGroupEntryTakesItsRecordsPlaceMasksSideAndField) {
  Group(3, 9, 0);
  PublishGroupForSort(work_.get(), 3);
  const SortGroupEntry& entry = work_->groups[3];
  // The army is on side 0 and the view is open, which gives the side and seen bits next to valid
  // and on-field.
  EXPECT_EQ(entry.slotState, kSortGroupValid | kSortGroupOnField | kSortGroupSide0 | kSortGroupSeen);
  EXPECT_EQ(entry.position[0], 1234.0f);
  // The fraction is cut off towards zero: -20.5 becomes -20, where rounding down would give -21.
  EXPECT_EQ(entry.position[2], -20.0f);
  EXPECT_EQ(entry.position[3], 1.0f);
  // The occupied members without the bound ones: 0x3F less 0x5 is 0x3A. The bound ones go into the
  // second mask, so no member is in both.
  EXPECT_EQ(entry.memberMasks[0], 0x3Au);
  EXPECT_EQ(entry.memberMasks[1], 0x5u);
  EXPECT_EQ(entry.memberCount, 6);

  struct Case {
    int32_t army, side;
    uint8_t groupFlags;
    uint16_t state;
  } const cases[] = {
      {9, 1, 0, kSortGroupValid | kSortGroupOnField | kSortGroupSide1},
      {9, 1, kGroupOut, kSortGroupValid | kSortGroupSide1},
      {9, 1, kGroupEmpty, kSortGroupValid | kSortGroupSide1},
      {kBattleArmies, 1, 0, 0},  // no army
  };
  // Keeps the seen bit out, so the whole state can be compared exactly in each case.
  BlindView(&work_->views[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // The helper is called with army 9 so that it has a real army to write the side to. The case's
    // own army is set afterwards, as it may be the value for no army, which is not an index to
    // write through.
    Group(4, 9, c.side).flags = c.groupFlags;
    data_->groups[4].army = c.army;
    PublishGroupForSort(work_.get(), 4);
    EXPECT_EQ(work_->groups[4].slotState, c.state);
  }
  PublishGroupForSort(work_.get(), -1);  // out of range: nothing
  PublishGroupForSort(work_.get(), kBattleGroups);
}

TEST_F(SortPublishTest, AGroupFightingAPlayersGroupSortsFirstWhenItsArmyIsSpecial) {
  services_->isPlayerGroup = [](int32_t group) { return group == 20; };
  // Fighting a player's group gives the first bit. The second also needs flag 0x100 or 0x400 on
  // the army, or army 141 itself. The last two cases show that the army's flags alone give
  // neither.
  struct Case {
    int32_t army;
    uint32_t flagsB;
    int32_t engaged;
    uint16_t combat;
  } const cases[] = {
      {9, 0, 20, kSortGroupPlayerCombat},
      {9, 0x100, 20, kSortGroupPlayerCombat | kSortGroupSpecialCombat},
      {9, 0x400, 20, kSortGroupPlayerCombat | kSortGroupSpecialCombat},
      {141, 0, 20, kSortGroupPlayerCombat | kSortGroupSpecialCombat},
      {9, 0x400, 21, 0},  // not a player's group
      {9, 0x400, -1, 0},  // no engaged group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.army);
    Group(5, c.army, 1);
    // Written in each case, zero included, because army 9 is used again and would otherwise keep
    // the flag of the case before.
    data_->armies[c.army].flagsB = c.flagsB;
    GroupAiRecord* ai = GetGroupAiRecord(5);
    ASSERT_NE(ai, nullptr);
    ai->flags = kGroupAiActive;
    // The engaged group is held as a pointer to its AI record, with null for none.
    ai->engagedGroup = c.engaged >= 0 ? GetGroupAiRecord(c.engaged) : nullptr;
    PublishGroupForSort(work_.get(), 5);
    EXPECT_EQ(work_->groups[5].slotState & (kSortGroupPlayerCombat | kSortGroupSpecialCombat), c.combat);
  }
}

TEST_F(SortPublishTest, AUnitEntryIsValidOnlyInAGroupOnASideAndNotDefeated) {
  // Publishing a unit reads the entry its group already has: the no-slot-in-combat bit depends on
  // the group's player-combat bit. Groups therefore have to be published before their units.
  work_->groups[8].slotState = kSortGroupValid | kSortGroupPlayerCombat;
  // Both the no-slot value and -1 count as having no slot, and that does not make the unit
  // invalid. The combat bit is missing for group 9 because that group is not fighting a player. A
  // bad group, a side of 2 or the defeated flag leaves the state at 0.
  struct Case {
    int32_t group, side, slot;
    uint8_t flags;
    uint16_t state;
  } const cases[] = {
      {8, 0, 3, 0, kSortUnitValid},
      {8, 1, kUnitNoSlot, 0, kSortUnitValid | kSortUnitNoSlot | kSortUnitNoSlotInCombat},
      {9, 1, -1, 0, kSortUnitValid | kSortUnitNoSlot},
      {kBattleNoGroup, 1, 3, 0, 0},
      {-5, 1, 3, 0, 0},
      {8, 2, 3, 0, 0},
      {8, 1, 3, kUnitFlagDefeated, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    BattleUnitRecord& unit = data_->units[17];
    unit.group = c.group;
    unit.side = c.side;
    unit.word30 = c.slot;
    unit.flags = c.flags;
    PublishUnitForSort(work_.get(), 17);
    EXPECT_EQ(work_->units[17].slotState, c.state);
    // For an invalid unit just the state is checked; its group index is left open.
    if (c.state != 0) {
      EXPECT_EQ(work_->units[17].groupIndex, c.group);
    }
  }
}

// ------------------------------------------------------------ the worker

class SortWorkerTest : public ThreadTestEnv {
 protected:
  void SetUp() override {
    ThreadTestEnv::SetUp();
    // Counted before the worker starts, so that the teardown can tell whether its thread and locks
    // have all been given back.
    baseline_ = SystemBlocks();
    savedA_ = GetGameModeState()->flagsA.exchange(0);
    // The record in use before the test is kept and put back at the end, as the installed record
    // is shared.
    before_ = GetSortGroupUnitWork();
    work_ = MakeSortWork();
    SetSortGroupUnitWork(work_.get());
    ASSERT_TRUE(InitSortGroupUnitWorker(work_.get()));
  }
  void TearDown() override {
    // The thread works on this record, so it has to end before the blocks are counted and before
    // the record is destroyed with the fixture.
    StopSortWorker(work_.get());
    EXPECT_EQ(SystemBlocks(), baseline_) << "thread or lock left behind";
    SetSortGroupUnitWork(before_);
    GetGameModeState()->flagsA.store(savedA_);
  }

  ScopedBattleData data_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services_;
  std::unique_ptr<SortGroupUnitWork> work_;
  SortGroupUnitWork* before_ = nullptr;
  uint32_t savedA_ = 0;
  int32_t baseline_ = 0;
};

TEST_F(SortWorkerTest, InitSetsTheThresholdsAndLeavesTheWorkerIdle) {
  EXPECT_EQ(work_->thresholds[0], 4);
  EXPECT_EQ(work_->thresholds[1], 11);
  EXPECT_EQ(work_->thresholds[2], 11);
  EXPECT_EQ(work_->thresholds[3], 128);
  EXPECT_EQ(work_->period, 60);
  EXPECT_EQ(work_->groups[599].groupIndex, 599);
  EXPECT_TRUE(work_->worker.IsIdle());
  // The set-up has already started the thread, so a second start on the same record must be
  // refused.
  EXPECT_FALSE(StartSortGroupUnitThread(work_.get()));  // one thread a record
}

TEST_F(SortWorkerTest, EveryKickSortsTheStateItPublishedBeforeTheWaitReturns) {
  // Two groups; the view decides which of them is in view, the frame's
  // players decide which is first.
  services_->playerCount = [] { return 2; };
  // Two players without a split screen share one view, which is why the loop expects two players
  // but a view count of 1.
  services_->isSplitScreen = [] { return false; };
  // Static, so that the callback can read it without a capture. It changes between rounds, when
  // the worker is idle.
  static int32_t frame = 0;
  services_->copyViewFrustum = [](int32_t slot, float* planes) {
    // Even frames look at +x only, odd frames at -x only.
    for (int32_t i = 0; i < 12; ++i) planes[i] = 0.0f;
    // One plane through the origin facing +x or -x. The groups stand at x = 3000 and -3000, so
    // exactly one of them is in front of it in each frame.
    planes[0] = (frame % 2 == 0) ? 1.0f : -1.0f;
    return slot == 0;
  };
  // The groups go straight into the work record and stay the same for all frames. Unit 0 is set in
  // the battle data instead and reaches the record through the kick.
  PlaceGroup(work_.get(), 1, 3000.0f, 0.0f, kSortGroupOnField);
  PlaceGroup(work_.get(), 2, -3000.0f, 0.0f, kSortGroupOnField);
  data_->units[0].group = 1;
  data_->units[0].side = 1;
  data_->units[0].word30 = 0;
  for (frame = 0; frame < 200; ++frame) {
    SCOPED_TRACE(frame);
    KickSortGroupUnit(work_.get());
    // The results may be read, and the frame changed, once this has returned. Before that the
    // worker may still be sorting.
    WaitSortGroupUnit(work_.get());
    ASSERT_TRUE(work_->worker.IsIdle());
    EXPECT_EQ(work_->playerCount, 2);
    EXPECT_EQ(work_->viewCount, 1);
    const auto groups = GroupList(*work_);
    ASSERT_EQ(groups.size(), 2u);
    // The visible group changes with each frame, so results left over from the round before would
    // fail here. As the indexes are 1 and 2, 3 minus one gives the other.
    const uint32_t seen = (frame % 2 == 0) ? 1u : 2u;
    EXPECT_NE(FindGroup(groups, seen)->first & kSortResultInView, 0u);
    EXPECT_EQ(FindGroup(groups, 3 - seen)->first & kSortResultInView, 0u);
    const auto units = UnitList(*work_);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0] & kSortResultIndexMask, 0u);
  }
}

TEST_F(SortWorkerTest, ASuspendedTickNeitherPublishesNorKicks) {
  data_->units[0].group = 1;
  data_->units[0].side = 1;
  data_->units[0].word30 = 0;
  // A value no round would leave here: if it is still there, nothing was sorted.
  work_->unitResults[0] = 77;
  GetGameModeState()->flagsA.store(0x80000);
  KickSortGroupUnit(work_.get());
  // With no round under way this has to return at once instead of waiting for one.
  WaitSortGroupUnit(work_.get());
  EXPECT_EQ(work_->units[0].slotState, 0);
  EXPECT_EQ(work_->unitResults[0], 77);
  GetGameModeState()->flagsA.store(0);
  KickSortGroupUnit(work_.get());
  WaitSortGroupUnit(work_.get());
  EXPECT_EQ(work_->units[0].slotState, kSortUnitValid);
  EXPECT_EQ(work_->unitResults[0] & static_cast<int32_t>(kSortResultIndexMask), 0);
}

TEST_F(SortWorkerTest, StoppingRightAfterAKickFinishesTheRoundFirst) {
  for (int32_t round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    work_->unitResults[0] = 77;
    KickSortGroupUnit(work_.get());
    // There is no wait in between, so the stop can arrive before the worker has begun. The end
    // mark found afterwards shows that the kicked round still ran; no unit was valid, so its list
    // is empty.
    StopSortWorker(work_.get());
    EXPECT_EQ(work_->unitResults[0], kSortResultEnd);
    // Gives the next round a thread again, and leaves one running for the teardown to stop.
    ASSERT_TRUE(StartSortGroupUnitThread(work_.get()));
  }
}

// The release form: a round kicked just before still finishes (it wrote
// the results it sorted), the thread ends, and only then are the tables
// written back, so no round reads half-reset entries.
TEST_F(SortWorkerTest, StopAndResetFinishesTheRoundThenResetsTheTables) {
  for (int32_t round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // Dirties fields that the reset must write back: the unit's group returns to none and its
    // position to the origin, and the group's index becomes its own place in the table again, 7
    // instead of 99.
    work_->units[3].groupIndex = 12;
    work_->units[3].position[0] = 4000.0f;
    work_->groups[7].groupIndex = 99;
    work_->groups[7].memberCount = 5;
    work_->unitResults[0] = 77;
    KickSortGroupUnit(work_.get());
    StopAndResetPositionTables(work_.get());
    EXPECT_TRUE(work_->worker.IsIdle());
    EXPECT_EQ(work_->units[3].groupIndex, kBattleNoGroup);
    EXPECT_EQ(work_->units[3].memberSlot, kUnitNoSlot);
    EXPECT_EQ(work_->units[3].position[0], 0.0f);
    EXPECT_EQ(work_->units[3].position[3], 1.0f);
    EXPECT_EQ(work_->groups[7].groupIndex, 7);
    EXPECT_EQ(work_->groups[7].memberCount, 0);
    EXPECT_EQ(work_->unitResults[0], kSortResultEnd);
    EXPECT_EQ(work_->groupResults[0], kSortResultEnd);
    // The thread was ended: a new one can be started on the same record.
    ASSERT_TRUE(InitSortGroupUnitWorker(work_.get()));
  }
}

TEST(SortWorkerNoThreadTest, ARecordWithoutAThreadIgnoresKicksAndWaits) {
  auto work = MakeSortWork();
  work->unitResults[0] = 77;
  // Without a thread the kick must not sort in the caller either, and the wait must not block for
  // a round that will not come. The marker is still there at the end.
  KickSortGroupUnit(work.get());
  WaitSortGroupUnit(work.get());
  StopSortWorker(work.get());
  EXPECT_EQ(work->unitResults[0], 77);
  KickSortGroupUnit(nullptr);
  SortGroupUnit(nullptr);
  EXPECT_FALSE(InitSortGroupUnitWorker(nullptr));
}

}  // namespace
