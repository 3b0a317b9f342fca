// The achievement conditions that read the realm's records: each case
// builds its records on a fresh game state and tests one id; and events
// posted by the realm's writers reach the tracker.

#include <gtest/gtest.h>

#include <cstring>

#include "game/app/achievements.h"
#include "game/data/state/force_slot_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/work_record28.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_progress.h"
#include "tests/game/realm/realm_world.h"

namespace {

// The player officer and the influence it serves in the cases below.
constexpr int32_t kPlayer = 100;
constexpr int32_t kHome = 5;

// `prepare` is a plain function pointer, so the lambdas in the table must capture nothing and
// reach the game state through its global accessors. `name` becomes part of the generated test's
// name, so it must be unique in the table and hold only letters, digits and underscores.
struct RealmConditionCase {
  const char* name;
  int32_t id;
  void (*prepare)();
  bool holds;
};

class RealmConditions : public realm_world::RealmWorld,
                        public ::testing::WithParamInterface<RealmConditionCase> {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    InstallShell();
  }
};

GameProgressCopy* LiveCopy() { return SelectProgressCopy(GetGameProgressData(), false); }
// Some conditions count the realm's own records only in this mode. A case that leaves this call
// out checks that those records are then ignored.
void RunRealm() { state_rules::TheServices().runningMode = kRunningModeRealm; }
using realm_world::Serve;
// `status` is the byte that ids 41 and 42 test, for 0 and 4. Cases that never call this have no
// player officer set up, and id 41 must not take that for status 0.
void PlacePlayer(int32_t status = 0) {
  GetRealmPlayerRecord()->playerOfficer = kPlayer;
  Serve(kPlayer, kHome);
  GetOfficerRecord(GetOfficerTable(), kPlayer)->live.byte25 = static_cast<int8_t>(status);
}
// Officer 1700, the first partner slot (the second officer) and partner
// slot 2 serve the player's influence; slot 3 is `fourth`.
void PlaceFamily(int32_t fourth) {
  // With `fourth` at -1 the influence holds four officers: 100, 1700, 101 and 102. With 103 it
  // holds five. Id 22 compares this headcount with the family, so a case that adds or moves one
  // officer changes the outcome.
  PlacePlayer();
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  Serve(1700, kHome);
  player->secondOfficer = 101;
  Serve(101, kHome);
  player->officerPair[0] = 102;
  Serve(102, kHome);
  player->officerPair[1] = static_cast<int16_t>(fourth);
  if (fourth >= 0) Serve(fourth, kHome);
}
// A way of life or title that position 0 may take.
void DefineWayOfLife(int32_t row) { GetRealmTable0()->records[row].flagsB = 1; }
void DefineLifeTitle(int32_t title) { GetWorkRecord28Table()->records[title].flags = 1; }
void MarkForce(int32_t n) { MarkForceSlotAchieved(GetForceSlotRecord(GetForceSlotTable(), n)); }
// `count` includes the player, so the loop adds one officer fewer: 20 gives the player plus
// officers 200 to 218.
void FillInfluence(int32_t count) {
  PlacePlayer();
  for (int32_t officer = 200; officer < 200 + count - 1; ++officer) Serve(officer, kHome);
}

const RealmConditionCase kRealmConditionCases[] = {
    {"Difficulty4", 1, [] { SetRealmDifficulty(4); }, true},
    {"Difficulty3", 1, [] { SetRealmDifficulty(3); }, false},
    {"DifficultyWithoutCalendar", 1,
     [] {
       SetRealmDifficulty(4);
       // The difficulty is stored first and the calendar released afterwards, so the condition
       // must answer false without it even though 4 was set.
       ReleaseGameSingleton(GAME_SINGLETON_REALM_CALENDAR);
     },
     false},
    {"EveryDefinedWayOfLifeMergedOrInTheRealm", 2,
     [] {
       DefineWayOfLife(0);
       DefineWayOfLife(7);
       // Row 0 is marked only in the progress data and row 7 only in the player's record, so the
       // case holds only if the two sources are merged.
       SetProgressFlag(LiveCopy(), PROGRESS_SET_REALM_100, 0);
       SetValueBlockFlag(GetRealmPlayerRecord(), 7, true);
       RunRealm();
     },
     true},
    {"TheRealmSideCountsOnlyWhileTheRealmRuns", 2,
     [] {
       DefineWayOfLife(0);
       DefineWayOfLife(7);
       // These are the same marks as in the case above but without RunRealm, so row 7 no longer
       // counts and the set is incomplete.
       SetProgressFlag(LiveCopy(), PROGRESS_SET_REALM_100, 0);
       SetValueBlockFlag(GetRealmPlayerRecord(), 7, true);
     },
     false},
    {"WaysOfLifeWithoutTheirTable", 2, [] { ReleaseGameSingleton(GAME_SINGLETON_REALM_TABLE0); }, false},
    // The tables exist but hold no data (the realm master file not loaded):
    // no row is takable, which proves nothing.
    {"WaysOfLifeInAnEmptyTable", 2,
     [] {
       // A flag is set and the realm runs, so only the absence of takable rows can make this
       // false. A plain "every defined row is marked" test would pass on an empty table.
       SetProgressFlag(LiveCopy(), PROGRESS_SET_REALM_100, 0);
       RunRealm();
     },
     false},
    {"LifeTitlesInAnEmptyTable", 3,
     [] {
       SetProgressFlag(LiveCopy(), PROGRESS_SET_REALM_256, 0);
       RunRealm();
     },
     false},
    {"EveryDefinedLifeTitle", 3,
     [] {
       DefineLifeTitle(0);
       // Title 255 is covered by the progress data and title 0 by the player's statistics, which
       // tests both sources and a high index together.
       DefineLifeTitle(255);
       GetWorkRecord28Table()->records[7].wordA = 3;  // a condition, but no position may take it
       SetProgressFlag(LiveCopy(), PROGRESS_SET_REALM_256, 255);
       SetStatisticsFlag(GetRealmPlayerRecord(), 0);
       RunRealm();
     },
     true},
    {"ALifeTitleMissing", 3,
     [] {
       DefineLifeTitle(0);
       DefineLifeTitle(9);
       // Title 9 is marked in neither source, and one gap is enough to fail.
       SetStatisticsFlag(GetRealmPlayerRecord(), 0);
       RunRealm();
     },
     false},
    {"CategoriesFromTheRealmAndTheProgressData", 8,
     [] {
       for (int32_t n = 0; n <= 70; ++n) {
         // Categories 27, 46 and 58 stay unrecorded and the condition must still hold, so they are
         // not required. The rest are split at 35 between the realm and the progress data, and the
         // realm's share counts here without RunRealm.
         if (n == 27 || n == 46 || n == 58) continue;
         if (n < 35) {
           RecordRealmCategory(n);
         } else {
           SetProgressFlag(LiveCopy(), PROGRESS_SET_CALENDAR_100, n);
         }
       }
     },
     true},
    {"ACategoryMissing", 8,
     [] {
       // The loop stops at 69, so category 70 is the one left out.
       for (int32_t n = 0; n < 70; ++n) RecordRealmCategory(n);
     },
     false},
    {"GalleryEventsAndRealmUnlockRecords", 11,
     [] {
       for (int32_t n = 0; n < 10; ++n) SetProgressFlag(LiveCopy(), PROGRESS_SET_GALLERY_EVENT, n);
       for (int32_t n = 10; n <= 18; ++n) {
         // Records 16 and 17 are left unmarked and the condition still holds, so only 10 to 15 and
         // 18 are needed beside the ten gallery events.
         if (n != 16 && n != 17) MarkForce(n);
       }
       RunRealm();
     },
     true},
    {"UnlockRecordsCountOnlyWhileTheRealmRuns", 11,
     [] {
       for (int32_t n = 0; n < 10; ++n) SetProgressFlag(LiveCopy(), PROGRESS_SET_GALLERY_EVENT, n);
       for (int32_t n = 10; n <= 18; ++n) MarkForce(n);
     },
     false},
    {"UnlockRecord3", 14, [] { MarkForce(3); }, true},
    {"UnlockRecord5", 15, [] { MarkForce(5); }, true},
    {"UnlockRecord4", 16, [] { MarkForce(4); }, true},
    {"UnlockRecord2", 17, [] { MarkForce(2); }, true},
    {"AnotherUnlockRecord", 15, [] { MarkForce(3); }, false},
    {"FamilyOfFourWithoutAFourthPartner", 22, [] { PlaceFamily(-1); }, true},
    {"FamilyOfFiveWithAFourthPartner", 22, [] { PlaceFamily(103); }, true},
    {"FiveOfficersWithoutAFourthPartner", 22,
     [] {
       PlaceFamily(-1);
       // Officer 104 makes five in the influence while slot 3 is empty, which calls for exactly
       // four.
       Serve(104, kHome);
     },
     false},
    {"FourOfficersWithAFourthPartnerElsewhere", 22,
     [] {
       PlaceFamily(103);
       // Serving elsewhere takes 103 out of the home influence: four remain, but the filled slot 3
       // calls for five.
       Serve(103, kHome + 1);
     },
     false},
    {"TheCountMatchesButTheFirstServesElsewhere", 22,
     [] {
       PlaceFamily(-1);
       Serve(1700, kHome + 1);
       // Officer 104 replaces 1700, so the headcount is still four. The case fails only because
       // the members themselves are checked, not just their number.
       Serve(104, kHome);
     },
     false},
    {"TheThirdSlotMovesIntoAFreeSecond", 22,
     [] {
       PlaceFamily(-1);
       GetRealmPlayerRecord()->officerPair[0] = -1;
       // The same four officers still serve. Only 102's slot changes, so a partner in slot 3 with
       // slot 2 free must not be counted as a fifth member.
       GetRealmPlayerRecord()->officerPair[1] = 102;
     },
     true},
    {"NobodyOfTheFamilyInPlay", 22,
     [] {
       PlaceFamily(-1);
       for (int32_t officer : {1700, 101, 102}) GetOfficerRecord(GetOfficerTable(), officer)->live.state = 2;
     },
     false},
    {"FamilyWithoutThePlayersPerson", 22,
     [] {
       PlaceFamily(-1);
       SetRootOfficerPerson(kPlayer, -1);
     },
     false},
    {"B1Bit0", 23, [] { SetRealmProgressBit(REALM_PROGRESS_B1, 0); }, true},
    {"B1Bit1Only", 23, [] { SetRealmProgressBit(REALM_PROGRESS_B1, 1); }, false},
    {"B2Counted", 24, [] { IncrementRealmProgressCounter(REALM_PROGRESS_B2); }, true},
    {"B2Zero", 24, [] {}, false},
    {"B3FourBits", 26, [] { SetRealmProgressByte(REALM_PROGRESS_B3, 0x0F); }, true},
    {"B3ThreeBits", 26, [] { SetRealmProgressByte(REALM_PROGRESS_B3, 0x07); }, false},
    {"B4At100", 34, [] { SetRealmProgressByte(REALM_PROGRESS_B4, 100); }, true},
    {"B4At99", 34, [] { SetRealmProgressByte(REALM_PROGRESS_B4, 99); }, false},
    {"TwentyOfficersInTheInfluence", 39, [] { FillInfluence(20); }, true},
    {"NineteenOfficers", 39, [] { FillInfluence(19); }, false},
    {"TwentyOfficersButNoPlayerPerson", 39,
     [] {
       // One more than needed: even without the player, officers 200 to 219 make twenty. The false
       // result therefore comes from the missing person and not from a short count.
       FillInfluence(21);
       SetRootOfficerPerson(kPlayer, -1);
     },
     false},
    {"Status0", 41, [] { PlacePlayer(0); }, true},
    {"Status0WithoutThePlayersPerson", 41,
     [] {
       PlacePlayer(0);
       // Unlike ids 22 and 39, the status test does not depend on the player's person, so it still
       // holds.
       SetRootOfficerPerson(kPlayer, -1);
     },
     true},
    {"Status4", 42, [] { PlacePlayer(4); }, true},
    {"Status4IsNot0", 41, [] { PlacePlayer(4); }, false},
    {"NoPlayerOfficer", 41, [] {}, false},
    {"ThreeListedOfficers", 44,
     [] {
       int16_t* list = GetRealmPlayerRecord()->officerList;
       list[0] = 0;
       list[3] = 2102;
       list[7] = 55;
       // Officers 0, 55 and 2102 make the three, in slots with gaps between them. 2103 lies past
       // the last number that counts, as the next case shows by listing it in place of 2102.
       list[5] = 2103;
     },
     true},
    {"TwoListedOfficers", 44,
     [] {
       int16_t* list = GetRealmPlayerRecord()->officerList;
       list[0] = 0;
       list[3] = 2103;
       list[7] = 55;
     },
     false},
};

// This calls the condition directly, with no tracker or event involved. Each case gets a fresh
// fixture, so what one `prepare` releases or marks does not carry over to the next.
TEST_P(RealmConditions, HoldsOnItsRecords) {
  GetParam().prepare();
  EXPECT_EQ(TestAchievementCondition(GetParam().id), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(Ids, RealmConditions, ::testing::ValuesIn(kRealmConditionCases),
                         [](const ::testing::TestParamInfo<RealmConditionCase>& info) {
                           return std::string(info.param.name);
                         });

// The realm's writers post their events into the tracker, which then
// tests the condition: B4's saturating counter at 100 unlocks id 34, and the
// difficulty unlocks id 1 on its event.
class RealmEventsReachTheTracker : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // The realm's writers post through this service. Without it their events would not reach the
    // progress block and UpdateAchievements would have nothing to test.
    services_->achievement = &UnlockAchievementFlag;
    ASSERT_NE(CreateAchievementProgressBlock(), nullptr);
  }
  void TearDown() override {
    // The block is destroyed before the world it was created on top of, the reverse of SetUp.
    DestroyAchievementProgressBlock();
    RealmWorld::TearDown();
  }
  // The shift binds tighter than `&`, so this reads bit `id` of the mask. The progress block must
  // exist, as it is dereferenced unchecked.
  static bool Achieved(int32_t id) { return (GetAchievementProgressBlock()->achieved.load() >> id & 1u) != 0; }
};

TEST_F(RealmEventsReachTheTracker, TheCounterAndTheDifficulty) {
  // Starting at 98, the first increment gives 99 and must not unlock; the second gives 100 and
  // does. Each step needs its own UpdateAchievements, since the flag is set there and not by the
  // counter.
  SetRealmProgressByte(REALM_PROGRESS_B4, 98);
  IncrementRealmProgressCounter(REALM_PROGRESS_B4);
  UpdateAchievements();
  EXPECT_FALSE(Achieved(34)) << "99";
  IncrementRealmProgressCounter(REALM_PROGRESS_B4);
  UpdateAchievements();
  EXPECT_TRUE(Achieved(34)) << "100";

  SetRealmDifficulty(4);
  // The difficulty already meets the condition, but setting it posts no event, so the update
  // leaves id 1 alone.
  UpdateAchievements();
  EXPECT_FALSE(Achieved(1)) << "no event yet";
  // Despite its name, this call only posts the event. The following update tests the condition and
  // sets the achieved bit.
  UnlockAchievementFlag(1);
  UpdateAchievements();
  EXPECT_TRUE(Achieved(1));
  EXPECT_FALSE(Achieved(13)) << "the player officer is no edit officer";
}

}  // namespace
