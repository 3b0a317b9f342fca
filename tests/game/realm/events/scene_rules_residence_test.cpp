/*
 * Checks the rules behind the residence scenes, which are all reached through
 * RunResidenceSceneRule with a key made of event, step and scene. The fixture puts three officers
 * in slots 0 to 2 and a land in slot 10; tests that build or grant add the facility kind in slot
 * 12, the item in slot 14 or the weapon in slot 15. RunKey clears the request and runs one key,
 * after which a test reads the request, the realm records and the recorded achievements. Refusals
 * go through ExpectRefused, which also demands unchanged records. The friendship steps and the
 * retirement count are called directly.
 */
#include "game/realm/events/scene_rules_residence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/events/direction_scene_request.h"
#include "game/realm/events/strategy_event_resolution.h"
#include "tests/game/realm/events/scene_rule_world.h"

namespace {

using namespace scene_rule_world;

constexpr int32_t kResMain = 100;
constexpr int32_t kResSecond = 101;
constexpr int32_t kResThird = 102;
constexpr int32_t kResCandidate = 103;
constexpr int32_t kResLand = 7;
constexpr int32_t kResTerm = 12;

std::vector<int32_t> g_residenceAchievements;

// The step comes before the scene here, while SceneKey takes the scene before the step:
// ResKey(205, 2, 107) is event 205, step 2, scene 107.
int32_t ResKey(int32_t event, int32_t step, int32_t scene) { return SceneKey(event, scene, step); }

TEST(ResidenceFriendshipSteps, ChangeKeepsOneToTenAndNeverWraps) {
  // The sum is held between 1 and 10: 2 - 3 = -1 gives 1 and 9 + 3 = 12 gives 10. With the largest
  // int32_t, 5 + amount does not fit 32 bits, so the bound must not rest on a plain 32-bit sum.
  struct Case {
    int32_t friendship, amount, expected;
  } cases[] = {
      {2, -3, 1}, {5, -5, 1}, {5, -4, 1}, {10, -2, 8}, {4, 3, 7}, {9, 3, 10}, {10, 0, 10},
      {5, std::numeric_limits<int32_t>::min(), 1}, {5, std::numeric_limits<int32_t>::max(), 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangeFriendshipBy(c.friendship, c.amount), c.expected) << c.friendship << " by " << c.amount;
  }
}

TEST(ResidenceFriendshipSteps, StepUpStopsAtNineAndLeavesTen) {
  // The step is 2 with a stop at 9, so 7 and 8 both end at 9. Values of 10 and 12 are kept, which
  // a plain minimum with 9 would pull down.
  struct Case {
    int32_t friendship, expected;
  } cases[] = {{0, 2}, {1, 3}, {7, 9}, {8, 9}, {9, 9}, {10, 10}, {12, 12}};
  for (const Case& c : cases) EXPECT_EQ(RaiseFriendshipStep(c.friendship), c.expected) << c.friendship;
}

class SceneRulesResidence : public SceneRuleWorld {
 protected:
  void SetUp() override {
    SceneRuleWorld::SetUp();
    // Values are in thousandths, so -3000 is a change of -3. Rows 65 and 66 are the merit 3 and
    // land value 5 of key 277, row 63 the merit 4 for building and row 126 the merit 6 for
    // development. No two rows share a value, so reading the wrong row shows up as a different
    // result.
    Begin({{6, kResTerm * 1000},
           {63, 4000},
           {65, 3000},
           {66, 5000},
           {85, -4000},
           {91, 2000},
           {97, -1000},
           {103, -3000},
           {126, 6000}});
    g_residenceAchievements.clear();
    services_->achievement = [](int32_t event) { g_residenceAchievements.push_back(event); };
    for (int32_t officer : {kResMain, kResSecond, kResThird, kResCandidate}) OfficerAt(officer)->live.rank = 5;
    Slot(0, kResMain);
    Slot(1, kResSecond);
    Slot(2, kResThird);
    Slot(10, kResLand);
  }
  // The rule of the key on a request reset as the resolution resets it.
  bool RunKey(int32_t key) {
    request = DirectionSceneRequest{};
    request.position = request.land = request.firstEventText = request.secondEventText = -1;
    ResetDirectionSceneRequest(&request);
    return RunResidenceSceneRule(key, &context, &request);
  }
  // The key refuses and leaves the realm records and slot 0 as they were.
  void ExpectRefused(int32_t key) {
    const RealmBytes before = RealmBytes::Take();
    const int32_t slot0 = context.state.officerSlots[0];
    // Achievements from a grant earlier in the same test are dropped, so the check below sees only
    // what this refused key sent.
    g_residenceAchievements.clear();
    EXPECT_FALSE(RunKey(key));
    EXPECT_TRUE(RealmBytes::Take() == before);
    EXPECT_EQ(context.state.officerSlots[0], slot0);
    EXPECT_TRUE(g_residenceAchievements.empty());
  }
  static OfficerStateBlock& Live(int32_t officer) { return OfficerAt(officer)->live; }
};

// Every residence key of the resolution's table has a rule here, and no
// rule waits on a key the resolution never hands over.
TEST_F(SceneRulesResidence, KeysMatchTheResolutionTable) {
  int32_t count = 0;
  const SceneRuleEntry* table = GetSceneRuleTable(&count);
  std::set<int32_t> resolution;
  for (int32_t i = 0; i < count; ++i) {
    if (table[i].rule == SCENE_RULE_RESIDENCE_SCREENS) resolution.insert(table[i].key);
  }
  int32_t ownCount = 0;
  const int32_t* own = GetResidenceSceneRuleKeys(&ownCount);
  EXPECT_EQ(std::set<int32_t>(own, own + ownCount), resolution);
  // Comparing sets hides a key that is listed twice, so the length is checked on its own. A new
  // key changes this number and needs a case in the tests below.
  EXPECT_EQ(ownCount, 27);
}

TEST_F(SceneRulesResidence, SpeakerRulesNameTheirOfficers) {
  struct Case {
    int32_t key;
    int32_t first, second;
  } cases[] = {
      {ResKey(17, 0, 16), kResMain, kResSecond},   {ResKey(77, 0, 141), kResMain, kResSecond}, {ResKey(87, 0, 76), kResMain, kResSecond},
      {ResKey(105, 0, 80), kResMain, kResSecond},  {ResKey(106, 0, 83), kResMain, kResSecond}, {ResKey(34, 0, 52), kResMain, kResThird},
      {ResKey(35, 0, 52), kResMain, kResThird},    {ResKey(275, 0, 86), kResMain, kResSecond},
  };
  // The alliance key of event 275 must stay last in the table, because the two checks after the
  // loop read the request it left behind.
  for (const Case& c : cases) {
    const RealmBytes before = RealmBytes::Take();
    ASSERT_TRUE(RunKey(c.key)) << c.key;
    EXPECT_EQ(request.firstOfficer, c.first) << c.key;
    EXPECT_EQ(request.secondOfficer, c.second) << c.key;
    EXPECT_TRUE(RealmBytes::Take() == before) << c.key;
  }
  // Only the alliance scene shows the alliance term.
  EXPECT_EQ(request.firstNumber, kResTerm);
  EXPECT_EQ(request.secondNumber, 0);
}

TEST_F(SceneRulesResidence, SpeakerPairsRefuseAMissingOfficer) {
  for (int32_t bad : {-1, 2103}) {
    Slot(1, bad);
    ExpectRefused(ResKey(17, 0, 16));
    Slot(1, kResSecond);
    Slot(2, bad);
    ExpectRefused(ResKey(34, 0, 52));
    Slot(2, kResThird);
    Slot(0, bad);
    ExpectRefused(ResKey(105, 0, 80));
    Slot(0, kResMain);
  }
}

TEST_F(SceneRulesResidence, CandidateBecomesTheMainOfficer) {
  for (const int32_t key : {ResKey(448, 0, 47), ResKey(496, 0, 132)}) {
    Slot(0, kResMain);
    context.state.actionIndex = 3;
    context.paramSlots[3].words[0] = kResCandidate;
    ASSERT_TRUE(RunKey(key));
    EXPECT_EQ(context.state.officerSlots[0], kResCandidate);
    EXPECT_EQ(request.firstOfficer, -1);
    EXPECT_EQ(request.secondOfficer, kResCandidate);
  }
  Slot(0, kResMain);
  // An unusable candidate must be found before slot 0 is written: ExpectRefused demands that slot
  // 0 still holds officer 100.
  context.paramSlots[3].words[0] = -1;
  ExpectRefused(ResKey(448, 0, 47));
  context.paramSlots[3].words[0] = kResCandidate;
  // One past the last parameter record. Record 3 holds a good candidate again, so the index alone
  // is the reason for the refusal.
  context.state.actionIndex = kActionParamSlots;
  ExpectRefused(ResKey(448, 0, 47));
}

TEST_F(SceneRulesResidence, FriendshipChangesByTheRowOfItsKey) {
  // Rows with a negative value lower friendship and stop at 1: 3 - 4 = -1 gives 1. Row 91 raises
  // it up to 10, since 9 + 2 = 11 gives 10, unlike the step of the pair rule, which stops at 9.
  struct Case {
    int32_t key;
    int32_t friendship, expected;
  } cases[] = {
      {ResKey(205, 2, 107), 2, 1},  // row 103: -3 stops at 1
      {ResKey(215, 2, 214), 5, 2},  {ResKey(217, 2, 214), 4, 1},
      {ResKey(207, 2, 111), 5, 4},  // row 97: -1
      {ResKey(209, 2, 115), 9, 10},  // row 91: +2 stops at 10
      {ResKey(211, 2, 119), 3, 1},  // row 85: -4
  };
  for (const Case& c : cases) {
    Live(kResMain).rank = static_cast<uint8_t>(c.friendship);
    ASSERT_TRUE(RunKey(c.key)) << c.key;
    EXPECT_EQ(Live(kResMain).rank, c.expected) << c.key;
    EXPECT_EQ(request.firstOfficer, kResMain);
    EXPECT_EQ(request.secondOfficer, -1);
  }
  Slot(0, -1);
  ExpectRefused(ResKey(205, 2, 107));
}

TEST_F(SceneRulesResidence, PairFriendshipUpRaisesBothOrNeither) {
  Live(kResMain).rank = 8;
  Live(kResSecond).rank = 7;
  ASSERT_TRUE(RunKey(ResKey(16, 0, 16)));
  EXPECT_EQ(Live(kResMain).rank, 9);
  EXPECT_EQ(Live(kResSecond).rank, 9);
  EXPECT_EQ(request.secondOfficer, kResSecond);
  // One officer in both slots is raised once.
  Live(kResMain).rank = 3;
  // With officer 100 in both slots friendship 3 goes to 5; raising each slot in turn would give 7.
  Slot(1, kResMain);
  ASSERT_TRUE(RunKey(ResKey(16, 0, 16)));
  EXPECT_EQ(Live(kResMain).rank, 5);
  Slot(1, -1);
  ExpectRefused(ResKey(16, 0, 16));
}

TEST_F(SceneRulesResidence, GrantsOwnTheItemOrWeapon) {
  // The ids are the ends of the accepted ranges, 0 to 127 for items and 0 to 4943 for weapons,
  // with one from between for the quiet grants. The refusals just outside them are in the next
  // test.
  struct Case {
    int32_t key;
    bool weapon;
    bool named;
    int32_t id;
  } cases[] = {
      {ResKey(39, 0, 24), false, true, 127}, {ResKey(51, 0, 24), false, true, 0},  {ResKey(45, 0, 125), false, false, 64},
      {ResKey(38, 0, 23), true, true, 4943}, {ResKey(50, 0, 23), true, true, 0},   {ResKey(44, 0, 124), true, false, 2000},
  };
  for (const Case& c : cases) {
    Slot(c.weapon ? 15 : 14, c.id);
    // The quiet grants name no officer and need none.
    Slot(0, c.named ? kResMain : -1);
    g_residenceAchievements.clear();
    ASSERT_TRUE(RunKey(c.key)) << c.key;
    if (c.weapon) {
      EXPECT_TRUE(TestOwnedWeapon(Player(), c.id)) << c.key;
      EXPECT_EQ(request.weapon, c.id);
    } else {
      EXPECT_TRUE(TestOwnedEquipItem(Player(), c.id)) << c.key;
      EXPECT_EQ(request.equipItem, c.id);
    }
    EXPECT_EQ(request.secondOfficer, c.named ? kResMain : -1) << c.key;
    EXPECT_EQ(g_residenceAchievements, std::vector<int32_t>{c.weapon ? kAchievementOwnedWeapon : kAchievementOwnedEquipItem});
  }
}

TEST_F(SceneRulesResidence, GrantsRefuseBadIdsAndAMissingOfficer) {
  // Both slots start with a good id and are set back to 5 after each loop, so each refusal has one
  // cause: the bad id, or in the end the missing officer.
  Slot(14, 5);
  Slot(15, 5);
  for (int32_t bad : {-1, 128}) {
    Slot(14, bad);
    ExpectRefused(ResKey(39, 0, 24));
    ExpectRefused(ResKey(45, 0, 125));
  }
  Slot(14, 5);
  for (int32_t bad : {-1, 4944}) {
    Slot(15, bad);
    ExpectRefused(ResKey(38, 0, 23));
    ExpectRefused(ResKey(44, 0, 124));
  }
  Slot(15, 5);
  Slot(0, -1);
  ExpectRefused(ResKey(39, 0, 24));
  ExpectRefused(ResKey(38, 0, 23));
}

TEST_F(SceneRulesResidence, LandValueAndMeritKeepsTheValueInRange) {
  // The land gains 5 and is held at 29: 27 + 5 = 32 gives 29, while -30 becomes -25. The officer
  // gets the full merit of 3 in both counters, even where the land was already at its bound.
  struct Case {
    int32_t value, expected;
  } cases[] = {{0, 5}, {27, 29}, {29, 29}, {-30, -25}};
  for (const Case& c : cases) {
    GetLandRecord(kResLand)->adjustment = static_cast<int8_t>(c.value);
    Live(kResMain).counterB = 10;
    Live(kResMain).sumB = 20;
    ASSERT_TRUE(RunKey(ResKey(277, 0, 74)));
    EXPECT_EQ(GetLandAdjustment(GetLandRecord(kResLand)), c.expected) << c.value;
    EXPECT_EQ(Live(kResMain).counterB, 13u);
    EXPECT_EQ(Live(kResMain).sumB, 23u);
    EXPECT_EQ(request.land, kResLand);
    EXPECT_EQ(request.firstOfficer, kResMain);
  }
  // The land changes even without an officer to credit.
  Slot(0, -1);
  GetLandRecord(kResLand)->adjustment = 0;
  ASSERT_TRUE(RunKey(ResKey(277, 0, 74)));
  EXPECT_EQ(GetLandAdjustment(GetLandRecord(kResLand)), 5);
}

TEST_F(SceneRulesResidence, BuildingTakesTheFirstEmptyPlace) {
  // The places in use are limited by the land's byte12 and by the two bytes of the record,
  // whichever is less. A new facility's slot is land times 8 plus the place, so place 1 of land 7
  // is 57. Kinds 16 and -1 build nothing, but the merit is paid in every case.
  struct Case {
    int32_t places;
    uint8_t before[2];
    int32_t kind;
    uint8_t after[2];
    int32_t facilitySlot;
  } cases[] = {
      {2, {0, 0}, 7, {7, 0}, kResLand * 8},
      {2, {3, 0}, 7, {3, 7}, kResLand * 8 + 1},
      {2, {3, 4}, 7, {3, 4}, -1},  // both taken: counters only
      {1, {3, 0}, 7, {3, 0}, -1},  // the second place is not the land's
      {6, {3, 4}, 7, {3, 4}, -1},  // a record holds two places
      {2, {0, 0}, 16, {0, 0}, -1},
      {2, {0, 0}, -1, {0, 0}, -1},
  };
  for (const Case& c : cases) {
    GetRealmTable2Record(GetRealmTable2(), kResLand)->byte12 = static_cast<uint8_t>(c.places);
    LandRecord* land = GetLandRecord(kResLand);
    land->stateBytes[0] = c.before[0];
    land->stateBytes[1] = c.before[1];
    Slot(12, c.kind);
    Live(kResMain).counterB = 999'998;
    Live(kResMain).sumB = 0;
    ASSERT_TRUE(RunKey(ResKey(261, 0, 72)));
    EXPECT_EQ(land->stateBytes[0], c.after[0]);
    EXPECT_EQ(land->stateBytes[1], c.after[1]);
    EXPECT_EQ(request.facilitySlot, c.facilitySlot);
    EXPECT_EQ(request.land, kResLand);
    // Merit 4 would take 999,998 past the limit, so the counter gains only 1. The running sum
    // still gets the full 4, not the counter's actual gain.
    EXPECT_EQ(Live(kResMain).counterB, 999'999u);
    EXPECT_EQ(Live(kResMain).sumB, 4u);
  }
}

// The running sum of counter B takes the merit twice: once with the
// counter, once more on its own while that keeps it within 999,999.
TEST_F(SceneRulesResidence, LandDevelopmentRaisesTheLandAndTheMerit) {
  SetLandTrailingByte(GetLandRecord(kResLand), 3);
  ASSERT_TRUE(RunKey(ResKey(262, 0, 143)));
  EXPECT_EQ(GetLandTrailingByte(GetLandRecord(kResLand)), 4);
  EXPECT_EQ(Live(kResMain).counterB, 6u);
  EXPECT_EQ(Live(kResMain).sumB, 12u);
  // The two gains of 6 meet the limit differently. The first is cut off at 999,999, but a second
  // one that does not fit is dropped whole: 999,990 ends at 999,996 and not at 999,999.
  struct Case {
    uint32_t sumBefore;
    uint32_t sumAfter;
  } const cases[] = {
      {999'987, 999'999},  // 999,993 after the counter's gain, 999,999 after the second
      {999'990, 999'996},  // the second gain would pass 999,999: left out
      {999'999, 999'999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sumBefore);
    Live(kResMain).counterB = 0;
    Live(kResMain).sumB = c.sumBefore;
    ASSERT_TRUE(RunKey(ResKey(262, 0, 143)));
    EXPECT_EQ(Live(kResMain).counterB, 6u);
    EXPECT_EQ(Live(kResMain).sumB, c.sumAfter);
  }
  EXPECT_EQ(request.land, kResLand);
  // The value is a single byte, so one more step from 255 would wrap to 0; it has to stay at 255.
  SetLandTrailingByte(GetLandRecord(kResLand), 255);
  ASSERT_TRUE(RunKey(ResKey(262, 0, 143)));
  EXPECT_EQ(GetLandTrailingByte(GetLandRecord(kResLand)), 255);
}

TEST_F(SceneRulesResidence, LandRulesRefuseALandOutOfRange) {
  // Two places and a valid kind leave the land index as the only reason to refuse. Lands run from
  // 0 to 23, so 24 is the first one too many.
  GetRealmTable2Record(GetRealmTable2(), kResLand)->byte12 = 2;
  Slot(12, 3);
  for (int32_t bad : {-1, 24}) {
    Slot(10, bad);
    ExpectRefused(ResKey(277, 0, 74));
    ExpectRefused(ResKey(261, 0, 72));
    ExpectRefused(ResKey(262, 0, 143));
  }
}

TEST_F(SceneRulesResidence, Officer1700GenderTakesOneDraw) {
  for (uint32_t seed : {1u, 77u, 123456u, 987654321u}) {
    SetRandomSeed(seed);
    // Works out the expected value with the same generator and seed: a draw whose remainder by 100
    // is 50 or more gives 1, anything lower gives 0. The seed kept afterwards shows that the rule
    // took exactly one draw, so later random results do not shift.
    const int8_t expected = NextRandom() % 100 >= 50 ? 1 : 0;
    const uint32_t afterOneDraw = GetRandomSeed();
    SetRandomSeed(seed);
    OfficerAt(1700)->master.byteD = -1;
    ASSERT_TRUE(RunKey(ResKey(21, 0, 44)));
    EXPECT_EQ(OfficerAt(1700)->master.byteD, expected) << seed;
    EXPECT_EQ(GetRandomSeed(), afterOneDraw) << seed;
    EXPECT_EQ(request.firstOfficer, kResMain);
  }
  SetRandomSeed(5);
  Slot(0, -1);
  ExpectRefused(ResKey(21, 0, 44));
  EXPECT_EQ(GetRandomSeed(), 5u);
}

TEST_F(SceneRulesResidence, UnknownKeysAndMissingRequestsRefuse) {
  ExpectRefused(ResKey(18, 0, 16));
  ExpectRefused(-1);
  EXPECT_FALSE(RunResidenceSceneRule(ResKey(17, 0, 16), &context, nullptr));
  EXPECT_FALSE(RunResidenceSceneRule(ResKey(17, 0, 16), nullptr, &request));
}

TEST_F(SceneRulesResidence, RetirementCountStopsAtFive) {
  if (GetGameProgressData() == nullptr) {
    ASSERT_TRUE(AllocateGameProgressData());
  }
  GameProgressCopy* live = SelectProgressCopy(GetGameProgressData(), false);
  ASSERT_NE(live, nullptr);
  // Only the live copy may be counted up. The other copy's countA is noted here and compared at
  // the end, after four calls on the live one.
  const uint8_t saved = SelectProgressCopy(GetGameProgressData(), true)->countA;
  struct Case {
    uint8_t before;
    int32_t after;
  } cases[] = {{0, 1}, {3, 4}, {4, 5}, {5, 5}};
  for (const Case& c : cases) {
    live->countA = c.before;
    EXPECT_EQ(CountOfficer1700Retirement(), c.after) << int{c.before};
    EXPECT_EQ(live->countA, c.after);
  }
  EXPECT_EQ(SelectProgressCopy(GetGameProgressData(), true)->countA, saved);
}

}  // namespace
