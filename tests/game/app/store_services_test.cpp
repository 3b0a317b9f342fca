// The store clients of the shell: achievements, the leaderboard exchanges,
// the user-storage files, the start-up statistics screen and the bonus
// table. Store answers come only through pf::store::RunCallbacks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/system_message_answer.h"
#include "game/app/achievements.h"
#include "game/app/auto_fetch.h"
#include "game/app/bonus_table.h"
#include "game/app/ranking_manager.h"
#include "game/app/startup_trophy_frame.h"
#include "game/app/store_date_time.h"
#include "game/app/tus_manager.h"
#include "game/data/save/save_manager.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/system_option_record.h"
#include "game/data/tables/serial_stream.h"
#include "game/ui/loading_windows.h"
#include "game/data/state/state_services.h"
#include "pf/os/time.h"
#include "pf/store.h"
#include "pf/store/backend.h"
#include "platform/testkit/sandbox.h"
#include "platform/testkit/store_script.h"
#include "tests/support/scoped_services.h"
#include "tests/support/scoped_time_zone.h"

namespace {

using pf::testkit::StoreScript;

// Base fixture for the store tests. SetUp leaves the store closed, so each test chooses its start:
// StartStore connects to script_, StartWithStats also waits for the statistics, and the offline
// tests call pf::store::Init without setting a backend. Requests made by the clients stay
// unanswered until Pump or Frame runs the callbacks.
class StoreWorld : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 8u << 20;

  void SetUp() override {
    // The arena is one static block shared by the tests of this fixture, so the heap is
    // initialised over it again before each test creates any block or manager.
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    // GetSteamAchievements hands out one client for the whole process. It is reset here and again
    // in TearDown, so statistics received in one test do not let a report through in the next.
    GetSteamAchievements().ResetForTests();
    // The store knows every achievement, none achieved.
    for (int32_t id = 0; id < kAchievementCount; ++id) {
      script_.SeedAchievement(GetAchievementRecord(id)->apiName, false);
    }
    // Events raised by the game data code reach the tracker through these hooks. Without them
    // GameDataEventsArriveThroughTheServices would see no event after setting a weapon flag.
    services_->achievement = &UnlockAchievementFlag;
    services_->achievementActive = AchievementActiveHook{&GetAchievementActiveByte, &SetAchievementActiveByte};
  }
  // Runs the same list after each test, whatever the test created: the offline tests make no
  // progress block, and some tests have already destroyed their managers or block. Each call here
  // must therefore cope with having nothing to release.
  void TearDown() override {
    DestroyStoreManagers();
    DestroyAchievementProgressBlock();
    DestroyBonusTable();
    ReleaseGameProgressData();
    ReleaseEditDataBlock();
    DestroySaveManager();
    GetSteamAchievements().ResetForTests();
  }

  void StartStore() {
    // The backend has to be in place before Init, because Init connects to whichever backend is
    // set at that moment. A failed ASSERT in this helper ends the helper but not the test that
    // called it.
    pf::store::SetBackendForTests(&script_);
    ASSERT_TRUE(pf::store::Init());
  }
  // Starts the store and waits for the first statistics answer.
  void StartWithStats() {
    // Init sends the statistics request and the three callback passes deliver its answer. Tests
    // that want a slow or missing answer change the latency after this call, so that this first
    // request still completes.
    StartStore();
    ASSERT_TRUE(GetSteamAchievements().Init());
    Pump(3);
    ASSERT_TRUE(GetSteamAchievements().IsStatsReceived());
  }
  void Pump(int passes) {
    // Delivers store answers without stepping the achievement tracker or the ranking manager.
    // Tests use it to finish a file transfer while the exchanges stand still.
    for (int i = 0; i < passes; ++i) pf::store::RunCallbacks();
  }
  // One frame: the tracker, then a message pass with the ranking step.
  void Frame() {
    // The tracker goes before the pump, so an answer delivered in one frame is first seen by the
    // tracker in the next. Tests that wait for statistics and then expect a report need more than
    // one frame for that reason.
    UpdateAchievements();
    PumpStoreCallbacks();
  }
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : script_.Calls()) {
      // rfind with position 0 can match at the very start and nowhere else, which makes this a
      // prefix test that does not search the rest of the string.
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
    }
    return out;
  }

  static uint8_t* Arena() {
    // 8u << 20 is 8388608 bytes. Static storage keeps that off the stack and out of the fixture
    // object, and the address stays the same from test to test.
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  StoreScript script_;  // outlives the sandbox
  pf::testkit::Sandbox sandbox_;
  // Members are destroyed in reverse order: this one first, then sandbox_, then script_.
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

// ------------------------------------------------------------ achievements

class AchievementTest : public StoreWorld {
 protected:
  void SetUp() override {
    // The base SetUp has to come first, since it prepares the heap and installs the hooks before
    // the progress block exists.
    StoreWorld::SetUp();
    ASSERT_NE(CreateAchievementProgressBlock(), nullptr);
  }
  // Reads the mask of posted events that no tracker pass has taken yet, one bit per event number.
  // It dereferences the progress block, so it cannot be used after a test has destroyed the block.
  uint64_t Events() const { return GetAchievementProgressBlock()->events.load(); }
};

TEST_F(AchievementTest, EventsOutsideTheRangeWhileInactiveOrWhileSavingAreLost) {
  // 44 and 63 would still fit in the 64-bit mask, so they show that the limit is the event range
  // and not the width of the word. For -1 and 64 a shift would be undefined, so they must be
  // turned away before the bit is formed.
  for (int32_t event : {44, 63, -1, 64}) UnlockAchievementFlag(event);
  EXPECT_EQ(Events(), 0u);

  // An event posted while the block is inactive is dropped, not kept for later: the mask is still
  // 0 after the block is active again.
  SetAchievementBlockActive(false);
  UnlockAchievementFlag(5);
  SetAchievementBlockActive(true);
  EXPECT_EQ(Events(), 0u);

  ASSERT_TRUE(CreateSaveManager());
  // A held save slot has two effects. Posting is refused, so this event 5 is lost, while an event
  // that was already in the mask before a slot was taken stays there until the slot is free.
  SaveData::SetSlotInUse(0, true);
  UnlockAchievementFlag(5);
  EXPECT_EQ(Events(), 0u);
  SaveData::SetSlotInUse(0, false);
  UnlockAchievementFlag(5);
  EXPECT_EQ(Events(), uint64_t{1} << 5);
  // No pass runs while a slot is held: the event waits for it.
  SaveData::SetSlotInUse(1, true);
  UpdateAchievements();
  EXPECT_EQ(Events(), uint64_t{1} << 5);
  SaveData::SetSlotInUse(1, false);
  UpdateAchievements();
  EXPECT_EQ(Events(), 0u);
  // Event 5 belongs to achievement id 30, hence bit 30 here against bit 5 in the event mask. No
  // store was started in this test, so the achieved mask is filled without any store answer.
  EXPECT_EQ(GetAchievementProgressBlock()->achieved.load(), uint64_t{1} << 30);
}

TEST_F(AchievementTest, GameDataEventsArriveThroughTheServices) {
  ASSERT_TRUE(AllocateGameProgressData());
  GetAchievementProgressBlock()->events.store(0);  // the new game's defaults post some
  // Setting the flag in the game data is the only action here; the event arrives in the mask
  // through the achievement hook installed by the fixture.
  SetWeaponFlag(SelectProgressCopy(GetGameProgressData(), false), 4943);
  EXPECT_EQ(Events(), uint64_t{1} << kAchievementWeaponFlag);
  EXPECT_EQ(GetStateServices().achievementActive.get(), 1);
  DestroyAchievementProgressBlock();
  // With the block gone the reader returns -1, which keeps "no block" distinct from the active
  // value 1 read just above.
  EXPECT_EQ(GetAchievementActiveByte(), -1);
}

TEST_F(AchievementTest, PendingIdsGoOneAFrameLowestFirst) {
  script_.SetLatency(1);
  StartWithStats();
  // The events are posted with the higher id first. The expected calls come out as 18 and then 30,
  // so the order follows the achievement id and not the time of posting.
  UnlockAchievementFlag(5);   // id 30
  UnlockAchievementFlag(24);  // id 18
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(CallsStartingWith("SetAchievement"),
            (std::vector<std::string>{"SetAchievement KANKOKUNOKI", "SetAchievement HAJIMETENOIRAI"}));
  // A pending bit is dropped once its report has been accepted, so after both calls the mask is
  // empty.
  EXPECT_EQ(GetAchievementProgressBlock()->pending.load(), 0u);
  EXPECT_TRUE(script_.Achievements().at("KANKOKUNOKI"));
}

TEST_F(AchievementTest, ARefusedReportStaysPendingAndGoesOnceStatisticsArrive) {
  StartStore();  // no statistics yet: the store client refuses
  UnlockAchievementFlag(5);
  Frame();
  EXPECT_TRUE(CallsStartingWith("SetAchievement").empty());
  // The refused report leaves its bit set, 1 << 30 for event 5, and that bit is what makes later
  // frames try again.
  EXPECT_EQ(GetAchievementProgressBlock()->pending.load(), uint64_t{1} << 30);
  ASSERT_TRUE(GetSteamAchievements().Init());
  // The statistics arrive in the pump at the end of a frame, so the retry can succeed in a
  // following one at the earliest. The spare frames also show that the report is sent once and not
  // repeated.
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(CallsStartingWith("SetAchievement"), std::vector<std::string>{"SetAchievement HAJIMETENOIRAI"});
}

TEST_F(AchievementTest, AnUnansweredRequestLetsAReportThroughOnceEvery3600Frames) {
  StartWithStats();
  // The latency is raised after the first statistics have arrived, so the client has its states
  // and is held up just by this second request, whose answer does not come within the test.
  script_.SetLatency(1000000);
  ASSERT_TRUE(GetSteamAchievements().RequestStats());
  UnlockAchievementFlag(5);
  // Runs one update less than the wait, 3599 for a wait of 3600, and nothing may be sent. The next
  // update completes the count and lets one report through. The callbacks are not pumped, so the
  // count depends on updates alone.
  for (uint32_t i = 0; i + 1 < kAchievementStatsWaitFrames; ++i) UpdateAchievements();
  EXPECT_TRUE(CallsStartingWith("SetAchievement").empty());
  UpdateAchievements();
  EXPECT_EQ(CallsStartingWith("SetAchievement").size(), 1u);
}

TEST_F(AchievementTest, TheStoreClientUnlocksCompleteOnceTheOthersAreAchieved) {
  // Starts at 1 so that id 0, COMPLETE, is the one achievement left open. The client unlocks it
  // from the received statistics, without any event being posted.
  for (int32_t id = 1; id < kAchievementCount; ++id) {
    script_.SeedAchievement(GetAchievementRecord(id)->apiName, true);
  }
  StartWithStats();
  Pump(3);
  EXPECT_TRUE(script_.Achievements().at("COMPLETE"));
  // Event-driven ids already achieved on the store are not sent again.
  UnlockAchievementFlag(5);
  Frame();
  // The list holds COMPLETE alone: event 5 stands for id 30, which the seeding above already
  // marked as achieved on the store.
  EXPECT_EQ(CallsStartingWith("SetAchievement"), std::vector<std::string>{"SetAchievement COMPLETE"});
}

TEST_F(AchievementTest, ConditionsOnTheGameData) {
  ASSERT_TRUE(AllocateGameProgressData());
  ASSERT_TRUE(AllocateEditDataBlock());
  // The table runs in order on this one copy and one edit block, and each prepare step builds on
  // what the earlier ones left. "one missing" clears a flag from the full set made just before it,
  // so rows cannot be reordered or removed on their own.
  GameProgressCopy* copy = SelectProgressCopy(GetGameProgressData(), false);
  EditDataBlock* edit = GetEditDataBlock();
  struct Case {
    const char* what;
    int32_t id;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get their
    // data through the two arguments.
    void (*prepare)(GameProgressCopy*, EditDataBlock*);
    bool holds;
  };
  const Case cases[] = {
      {"K1 at 99", 4, [](GameProgressCopy* c, EditDataBlock*) { c->countB = 99; }, false},
      {"K1 at 100", 4, [](GameProgressCopy* c, EditDataBlock*) { c->countB = 100; }, true},
      {"0..70 but the three skipped", 8,
       [](GameProgressCopy* c, EditDataBlock*) {
         // Sets 68 of the 71 flags from 0 to 70. The condition holds without 27, 46 and 58, while
         // the next row shows that clearing 70 is enough to fail it.
         for (int32_t n = 0; n <= 70; ++n) {
           if (n != 27 && n != 46 && n != 58) SetProgressFlag(c, PROGRESS_SET_CALENDAR_100, n);
         }
       },
       true},
      {"one missing", 8,
       [](GameProgressCopy* c, EditDataBlock*) { SetProgressFlag(c, PROGRESS_SET_CALENDAR_100, 70, false); },
       false},
      {"0..18 but 16 and 17", 11,
       [](GameProgressCopy* c, EditDataBlock*) {
         // Sets 17 of the 19 flags, leaving out 16 and 17, which the condition does not ask for.
         for (int32_t n = 0; n <= 18; ++n) {
           if (n != 16 && n != 17) SetProgressFlag(c, PROGRESS_SET_GALLERY_EVENT, n);
         }
       },
       true},
      {"no edit flag used", 33,
       [](GameProgressCopy*, EditDataBlock* e) {
         // Marks an officer, a horse and a soldier as used but no flag, so the condition fails.
         // The following row adds one flag to the same block and it holds, which shows that the
         // kinds are needed together.
         e->officers[849].data.flags = 1;
         reinterpret_cast<uint8_t*>(&e->horses[149])[0] = 1;
         reinterpret_cast<uint8_t*>(&e->soldiers[49])[0] = 1;
       },
       false},
      {"every kind used", 33,
       [](GameProgressCopy*, EditDataBlock* e) { reinterpret_cast<uint8_t*>(&e->flags[19])[0] = 1; }, true},
      {"event-only id", 18, [](GameProgressCopy*, EditDataBlock*) {}, true},
      {"COMPLETE", 0, [](GameProgressCopy*, EditDataBlock*) {}, false},
  };
  for (const Case& c : cases) {
    c.prepare(copy, edit);
    // Id 18 holds without any data because its event alone is enough. Id 0 is refused, since
    // COMPLETE is decided by the store client from the other achievements.
    EXPECT_EQ(TestAchievementCondition(c.id), c.holds) << c.what;
  }
}

TEST_F(AchievementTest, EventsWithoutARowUnlockNothing) {
  ASSERT_TRUE(AllocateGameProgressData());
  // These numbers lie inside the accepted range of 0 to 43 but unlock nothing; the pass still
  // clears them from the mask. Allocating the progress data posts some events of its own, so the
  // zero below covers those as well.
  for (int32_t event : {0, 10, 12, 14, 27, 43}) UnlockAchievementFlag(event);
  UpdateAchievements();
  EXPECT_EQ(GetAchievementProgressBlock()->achieved.load(), 0u);
  EXPECT_EQ(Events(), 0u);
}

// ------------------------------------------------------------------ boards

TEST(RankingBoards, NamesAndIndices) {
  EXPECT_EQ(RankingBoardName(5), "boads_TW_005");
  EXPECT_EQ(RankingBoardName(109), "boads_TW_109");
  // The officer values here and in the upload test fit 74 - (25a + 5b + c). (2, 4, 4) gives 74 -
  // 74 = 0, while (3, 0, 0) gives -1 and falls back to the first board.
  EXPECT_EQ(OfficerBoardIndex(2, 4, 4), 0);
  EXPECT_EQ(OfficerBoardIndex(3, 0, 0), 0);  // outside 0..74
  // The army values fit 79 minus the category: 4 gives 75 and 0 gives 79. Category -1 would give
  // 80, which is already a scenario board, so it falls back to 75.
  EXPECT_EQ(ArmyBoardIndex(4), 75);
  EXPECT_EQ(ArmyBoardIndex(0), 79);
  EXPECT_EQ(ArmyBoardIndex(-1), 75);
  // The scenario values fit 109 - (5a + b): (5, 4) gives 109 - 29 = 80. (6, 4) would give 75, an
  // army board, and falls back to 80.
  EXPECT_EQ(ScenarioBoardIndex(5, 4), 80);
  EXPECT_EQ(ScenarioBoardIndex(6, 4), 80);
  EXPECT_EQ(ScenarioBoardIndex(0, 0), 109);
}

// Copies a name into a 13-byte field: zero-filled, ended only when shorter.
void SetName(char (&field)[kEditNameBytes], const char* name) {
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, name, std::min(std::strlen(name), sizeof(field)));
}

// Adds a started scripted store and the two managers to the base fixture. The pointers are
// borrowed from the global getters and dangle once DestroyStoreManagers has run, so a test that
// destroys the managers early must not use them afterwards.
class RankingTest : public StoreWorld {
 protected:
  void SetUp() override {
    StoreWorld::SetUp();
    StartStore();
    ASSERT_TRUE(CreateStoreManagers());
    ranking_ = GetRankingManager();
    tus_ = GetTusManager();
    ASSERT_NE(ranking_, nullptr);
    ASSERT_NE(tus_, nullptr);
  }
  std::vector<int32_t> UploadBoards() const {
    std::vector<int32_t> boards;
    // Lists the target boards in the order in which the upload will visit them.
    for (int32_t i = 0; i < ranking_->GetUploadCount(); ++i) boards.push_back(ranking_->GetPending(i).boardIndex);
    return boards;
  }
  void RunUntilIdle() {
    // Steps whole frames until the exchange rests. The cap of 200 makes a stuck exchange fail the
    // step check that follows instead of hanging the test.
    for (int i = 0; i < 200 && !ranking_->IsIdle(); ++i) Frame();
  }
  CRankingManager* ranking_ = nullptr;
  CTusManager* tus_ = nullptr;
};

TEST_F(RankingTest, UploadsEnterTheBoardsOfTheirCategoriesInOrder) {
  EditOfficerData officer{};
  ranking_->PrepareOfficerUpload(&officer, 1, 2, 3);
  // Eight boards, because each of the three categories is entered both as itself and as its
  // highest value. For 1, 2, 3 the first is (2, 4, 4) = 0, the second (1, 4, 4) = 74 - 49 = 25,
  // and the last (1, 2, 3) = 74 - 38 = 36.
  EXPECT_EQ(UploadBoards(), (std::vector<int32_t>{0, 25, 10, 35, 1, 26, 11, 36}));
  // The three categories are packed into one word a byte each, here 0x030201. The mask leaves the
  // fourth byte out of the comparison.
  EXPECT_EQ(ranking_->GetPending(0).details[0] & 0xFFFFFF, 1 | 2 << 8 | 3 << 16);
  // Constructing in place empties the upload list and keeps the address, so the global getter and
  // the teardown still refer to the same object.
  ranking_ = new (ranking_) CRankingManager();  // no exchange is running
  const uint8_t scenario[63] = {};
  ranking_->PrepareScenarioUpload(scenario, 2, 1);
  // Four boards for categories 2 and 1: the shared (5, 4) = 80, then (2, 4) = 95, (5, 1) = 83 and
  // (2, 1) = 109 - 11 = 98.
  EXPECT_EQ(UploadBoards(), (std::vector<int32_t>{80, 95, 83, 98}));
  const EditArmyPackage army{};
  ranking_->PrepareArmyUpload(&army, 9);
  // Category 9 would give 79 - 9 = 70, outside the army boards, so the second entry falls back to
  // 75 as well and the same board is listed twice.
  EXPECT_EQ(UploadBoards(), (std::vector<int32_t>{75, 75}));
}

TEST_F(RankingTest, ScoresFollowTheClock) {
  // The officer score is built from the parts of the local date and time, so the zone is fixed to
  // keep the expected hour and day independent of the machine.
  const ScopedTimeZone utc("UTC");
  // 2026-03-01 12:34:56 UTC, day 59 of the year.
  const int64_t unix = 1772368496;
  // The system clock counts 100 ns units since 1601, so the Unix seconds are multiplied by
  // 10000000 and moved by the distance between the two epochs.
  pf::os::SetFixedSystemTime(pf::os::kFileTimeUnixEpoch + static_cast<uint64_t>(unix) * 10000000u);
  // 126 is the year counted from 1900, and 59 is the day of the year counted from 0: 31 days of
  // January plus 28 of February put 1 March at index 59.
  EXPECT_EQ(OfficerUploadScore(), 126 * 1000000 + 59 * 100000 + 12 * 1000 + 34 * 100 + 56);
  EXPECT_EQ(TimeUploadScore(), static_cast<int32_t>(unix));
  // 0 releases the pinned clock. The checks above are EXPECTs, so this line is reached even when a
  // score is wrong and later tests get a running clock.
  pf::os::SetFixedSystemTime(0);
}

TEST_F(RankingTest, AnUploadSharesThenEntersEveryBoardWithTheFile) {
  const char bytes[] = "army";
  // Takes four bytes of the array, without its terminator. The file has to be shared before the
  // upload starts, since the board entries carry the handle that the share returns.
  ASSERT_EQ(tus_->WriteAndShare(bytes, 1, 4), 0);
  for (int i = 0; i < 5 && tus_->IsBusy(); ++i) Pump(1);
  ASSERT_TRUE(tus_->HasSharedFile());
  const EditArmyPackage army{};
  ranking_->PrepareArmyUpload(&army, 2);
  RunUntilIdle();
  EXPECT_EQ(ranking_->GetStep(), RANKING_STEP_DONE);
  // Category 2 goes to the common army board 75 and to its own board, 79 - 2 = 77. Both entries
  // must point to the one shared file.
  for (const char* board : {"boads_TW_075", "boads_TW_077"}) {
    const std::vector<pf::store::LeaderboardEntry> entries = script_.Entries(board);
    ASSERT_EQ(entries.size(), 1u) << board;
    EXPECT_EQ(entries[0].ugc, tus_->GetSharedFile());
  }
}

TEST_F(RankingTest, FailuresEndInStepFourAndAnEmptyBoardInStepFive) {
  const EditArmyPackage army{};
  ranking_->PrepareArmyUpload(&army, 2);  // nothing was shared
  RunUntilIdle();
  EXPECT_EQ(ranking_->GetStep(), RANKING_STEP_FAILED);
  EXPECT_EQ(ranking_->GetErrorWord(), -1);

  // The error word is cleared so that the -1 checked after the download must come from that
  // failure and not from the upload before it.
  ranking_->SetErrorWord(0);
  script_.FailNext(StoreScript::Call::kFindLeaderboard, StoreScript::Failure::kResult);
  ranking_->SetArmyBoard(4);
  ranking_->StartDownload();
  RunUntilIdle();
  EXPECT_EQ(ranking_->GetStep(), RANKING_STEP_FAILED);
  EXPECT_EQ(ranking_->GetErrorWord(), -1);

  ranking_->SetScenarioBoard(5, 4);
  ranking_->StartDownload();
  RunUntilIdle();
  // An existing but empty board is a success with 0 entries, not a failure. The same manager also
  // starts this exchange right after two failed ones, without being rebuilt.
  EXPECT_EQ(ranking_->GetStep(), RANKING_STEP_DONE);
  EXPECT_EQ(ranking_->GetDownloadedCount(), 0);
}

TEST_F(RankingTest, ADownloadReadsEntriesWithDetails) {
  std::vector<int32_t> details(50, 0);
  details[0] = 3;
  script_.SeedEntry("boads_TW_075", 77, 100, details, "file");
  script_.SeedEntry("boads_TW_075", 78, 200, details);
  ranking_->SetArmyBoard(4);
  ranking_->StartDownload();
  RunUntilIdle();
  ASSERT_EQ(ranking_->GetStep(), RANKING_STEP_DONE);
  ASSERT_EQ(ranking_->GetDownloadedCount(), 2);
  // User 78 was seeded second but has the higher score, 200 against 100, and therefore comes first
  // in the table.
  EXPECT_EQ(ranking_->GetEntry(0).user, 78u);
  EXPECT_EQ(ranking_->GetEntryDetails(1)[0], 3);
}

// Each item's details are read back by the exchange lists: the categories
// first, then the item's own bytes; the words past them keep what the
// pending record held before.
TEST_F(RankingTest, UploadDetailsCarryTheCategoriesThenTheItem) {
  uint8_t scenario[80];
  // The bytes run from 0x40 to 0x8F and are never 0, so a 0 found in the details later means that
  // the byte was not copied. The array is longer than the 63 bytes an upload takes, which makes
  // the cut visible.
  for (int i = 0; i < 80; ++i) scenario[i] = static_cast<uint8_t>(0x40 + i);
  ranking_->PrepareScenarioUpload(scenario, -3, 200);
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t* details = ranking_->GetPending(i).details;
    EXPECT_EQ(details[0], -3) << i;
    // The second category goes through a signed byte: 200 - 256 = -56.
    EXPECT_EQ(details[1], -56) << "a sign-extended byte";
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(details) + 8, scenario, 63), 0) << i;
    // The item starts at byte 8, after two category words, and takes bytes 8 to 70. A 64th byte
    // would land at 8 + 63 = 71.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(details)[71], 0) << "the 64th byte is not taken";
  }
  ranking_ = new (ranking_) CRankingManager();

  EditArmyPackage army{};
  uint8_t* armyBytes = reinterpret_cast<uint8_t*>(&army);
  for (int i = 0; i < 100; ++i) armyBytes[i] = static_cast<uint8_t>(i + 1);
  ranking_->PrepareArmyUpload(&army, 3);
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t* details = ranking_->GetPending(i).details;
    EXPECT_EQ(details[0], 3);
    // An army has one category word, so its item starts at byte 4. The 63 bytes are taken from
    // offset 24 of the package, which ends at 87 and stays within the 100 bytes filled above.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(details) + 4, armyBytes + 24, 63), 0) << i;
  }

  // An officer after the army: its 148 bytes replace the army's, the
  // words after them are the army upload's.
  int32_t before[kRankingDetails];
  std::memcpy(before, ranking_->GetPending(0).details, sizeof(before));
  // An officer writes 148 bytes, which is 37 words. The words from 37 on get a marker that the
  // officer upload below must leave in place.
  std::memset(before + 37, 0x5A, sizeof(int32_t) * (kRankingDetails - 37));
  // The manager's own (non-const) record, reached through its reader: as
  // if an earlier, longer upload had filled it.
  std::memcpy(const_cast<int32_t*>(ranking_->GetPending(0).details), before, sizeof(before));
  EditOfficerRecord record;
  EditOfficer::InitWithParts(&record);
  SetName(record.data.name, "Tester");
  ranking_->PrepareOfficerUpload(&record.data, 1, 3, 2);
  const int32_t* details = ranking_->GetPending(0).details;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(details);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 3);
  EXPECT_EQ(bytes[2], 2);
  EXPECT_EQ(bytes[3], 0);
  // The record reads back from its byte-swapped form.
  EditOfficerData read{};
  CArchive archive;
  // The record occupies 128 bytes after the category word, bytes 4 to 131. It is read with the
  // swapping mode because the upload stores it byte-swapped; reading it back and comparing the
  // whole struct proves that no field was lost.
  ASSERT_TRUE(archive.Open(const_cast<uint8_t*>(bytes) + 4, 128, ARCHIVE_MODE_READ_SWAPPED));
  ASSERT_TRUE(SerializeEditOfficer(archive, &read));
  EXPECT_STREQ(read.name, "Tester");
  EXPECT_EQ(std::memcmp(&read, &record.data, sizeof(read)), 0);
  // Bytes 132 to 147 are zeroed by the officer upload, so nothing of the longer army item shows
  // through inside the 148 bytes.
  for (int k = 132; k < 148; ++k) EXPECT_EQ(bytes[k], 0) << k;
  for (int w = 37; w < kRankingDetails; ++w) EXPECT_EQ(details[w], before[w]) << w;
  for (int32_t i = 1; i < 8; ++i) {
    // The eight entries of one upload must carry the same item, as each board lists the officer on
    // its own. Only the first 148 bytes are compared, since the marker was written to entry 0
    // alone.
    EXPECT_EQ(std::memcmp(ranking_->GetPending(i).details, details, 148), 0) << i;
    EXPECT_EQ(ranking_->GetPending(i).score, ranking_->GetPending(0).score) << "one score per upload";
  }
}

TEST_F(RankingTest, ADownloadAsksForRanksFirstToFirstPlusCountAndReadsAtMost100) {
  // Five entries more than the 100 the download table keeps, so the cut at the table's end is
  // exercised.
  for (int32_t user = 1; user <= 105; ++user) {
    script_.SeedEntry("boads_TW_080", static_cast<pf::store::UserId>(user), user, std::vector<int32_t>(50, 0));
  }
  // The arguments are the board, the count and the first rank. A count of 1 from rank 7 reaches
  // the store as the range 7 to 8.
  ranking_->SetDownloadBoard(80, 1, 7);
  ranking_->StartDownload();
  RunUntilIdle();
  ASSERT_EQ(ranking_->GetStep(), RANKING_STEP_DONE);
  std::vector<std::string> downloads = CallsStartingWith("DownloadLeaderboardEntries");
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0].substr(downloads[0].size() - 6), " 0 7 8") << downloads[0];

  // 100 asked of 105: ranks 0..100 reach the store, the table keeps 100.
  ranking_->SetScenarioBoard(5, 4);
  ranking_->StartDownload();
  RunUntilIdle();
  ASSERT_EQ(ranking_->GetStep(), RANKING_STEP_DONE);
  downloads = CallsStartingWith("DownloadLeaderboardEntries");
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads[1].substr(downloads[1].size() - 8), " 0 0 100") << downloads[1];
  EXPECT_EQ(ranking_->GetDownloadedCount(), 100);
  EXPECT_EQ(ranking_->GetDownload().requestedCount, 100);
}

TEST_F(RankingTest, TheDownloadStartedByteIsSetOnceAndCleared) {
  EXPECT_FALSE(ranking_->IsDownloadStarted());
  // The return value does not tell whether the byte was already set: both calls give true. A
  // caller that must not start twice has to ask IsDownloadStarted first.
  EXPECT_TRUE(ranking_->MarkDownloadStarted());
  EXPECT_TRUE(ranking_->IsDownloadStarted());
  EXPECT_TRUE(ranking_->MarkDownloadStarted()) << "already set: still true";
  ranking_->ClearDownloadStarted();
  EXPECT_FALSE(ranking_->IsDownloadStarted());
}

// The message pump's pair: the store's answers, then one ranking step.
TEST_F(RankingTest, PumpingStoreCallbacksStepsTheExchange) {
  ranking_->SetArmyBoard(4);
  ranking_->StartDownload();
  // Starting a download just records the wish; the first store call is made by the ranking step
  // inside the next pump.
  EXPECT_TRUE(CallsStartingWith("FindLeaderboard").empty());
  PumpStoreCallbacks();
  EXPECT_EQ(CallsStartingWith("FindLeaderboard"), (std::vector<std::string>{"FindLeaderboard boads_TW_075"}));
  for (int i = 0; i < 20 && !ranking_->IsIdle(); ++i) PumpStoreCallbacks();
  EXPECT_EQ(ranking_->GetStep(), RANKING_STEP_DONE);
  DestroyStoreManagers();
  PumpStoreCallbacks();  // no manager: only the store's answers
}

// ---------------------------------------------------------- user storage

TEST_F(RankingTest, FilesAreNamedByDigitAndOneShareRunsAtATime) {
  EXPECT_EQ(TusFileName(0), "tusfileTW0.dat");
  ASSERT_EQ(tus_->WriteAndShare("abc", 0, 3), 0);
  // The second share is refused while the first has no answer, and it is refused before anything
  // is written: the file with digit 1 does not exist afterwards.
  EXPECT_EQ(tus_->WriteAndShare("def", 1, 3), -1);
  std::string bytes;
  EXPECT_TRUE(script_.UserFile("tusfileTW0.dat", &bytes));
  EXPECT_FALSE(script_.UserFile("tusfileTW1.dat", &bytes));
  EXPECT_EQ(tus_->GetTransferStatus(), 1);
}

TEST_F(RankingTest, ADownloadedFileLandsInTheBuffer) {
  const pf::store::UgcHandle file = script_.SeedEntry("boads_TW_000", 5, 1, std::vector<int32_t>(50, 0), "hello");
  char buffer[8] = {};
  // Five bytes are asked for and no terminator is among them. The zero-filled buffer of eight is
  // what ends the string compared below.
  ASSERT_EQ(tus_->DownloadShared(file, buffer, 5), 0);
  EXPECT_EQ(tus_->DownloadShared(file, buffer, 5), -1);
  for (int i = 0; i < 5 && tus_->IsBusy(); ++i) Pump(1);
  EXPECT_EQ(std::string(buffer), "hello");
  EXPECT_EQ(tus_->GetDownloadedSize(), 5);
  // A request the store does not take brings no file: the last one's size
  // is not this one's.
  script_.FailNext(StoreScript::Call::kUGCDownload, StoreScript::Failure::kAtOnce);
  // The call still returns 0 when the store turns the request down. The failure shows in the
  // manager being free at once and in the size of -1, so the return value alone is no proof of a
  // running transfer.
  EXPECT_EQ(tus_->DownloadShared(file, buffer, 5), 0);
  EXPECT_FALSE(tus_->IsBusy());
  EXPECT_EQ(tus_->GetDownloadedSize(), -1);
  // The script knows no file under this handle. The request is accepted and the failure arrives
  // later with the answer, leaving the transfer status at 2.
  EXPECT_EQ(tus_->DownloadShared(0x7777, buffer, 5), 0);
  for (int i = 0; i < 5 && tus_->IsBusy(); ++i) Pump(1);
  EXPECT_EQ(tus_->GetTransferStatus(), 2);
}

// ----------------------------------------------------------------- offline

TEST_F(StoreWorld, OfflineTheStartupScreenEndsAtOnce) {
  ASSERT_TRUE(pf::store::Init());  // the configured offline store
  CStartupTrophyFrame frame;
  int updates = 0;
  // The cap of 10 keeps a screen that does not end from hanging the test; the expected number of
  // updates is 4.
  while (!frame.IsDone() && updates < 10) {
    frame.Update();
    ++updates;
  }
  EXPECT_EQ(frame.resultCode.load(), kStartupTrophyReady);
  EXPECT_EQ(updates, 4);
}

// Without a store client every call fails at once: each exchange ends in
// step 4 with the error word -1 on the pass after it started.
TEST_F(StoreWorld, OfflineEveryExchangeFailsInStepFour) {
  ASSERT_TRUE(pf::store::Init());  // the configured offline store
  ASSERT_TRUE(CreateStoreManagers());
  CRankingManager* ranking = GetRankingManager();
  ASSERT_NE(ranking, nullptr);
  const EditArmyPackage army{};
  // Takes the download and the upload path in turn on one manager, so the second round also shows
  // that a failed exchange leaves it ready for another.
  for (const bool upload : {false, true}) {
    ranking->SetErrorWord(0);
    if (upload) {
      ranking->PrepareArmyUpload(&army, 1);
    } else {
      ranking->SetOfficerBoard(2, 4, 4);
      ranking->StartDownload();
    }
    PumpStoreCallbacks();
    EXPECT_EQ(ranking->GetStep(), RANKING_STEP_FAILED) << upload;
    PumpStoreCallbacks();
    EXPECT_TRUE(ranking->IsIdle()) << upload;
    EXPECT_EQ(ranking->GetErrorWord(), -1) << upload;
    // The failure empties the upload list too. Otherwise the entries of a failed upload would
    // still be queued when the next one is prepared.
    EXPECT_EQ(ranking->GetUploadCount(), 0) << upload;
  }
}

// The wait cursor turns only while no platform message is up.
TEST_F(StoreWorld, TheStartupScreensCursorWaitsBehindAPlatformMessage) {
  CStartupTrophyFrame frame;
  SystemMessageAnswer* answer = GetSystemMessageAnswer();
  // The message is closed, open and closed again, which shows that the cursor takes up its turning
  // afterwards.
  for (const bool open : {false, true, false}) {
    answer->open = open ? 1 : 0;
    const int32_t before = GetWaitCursorPhase();
    frame.PrepareDraw();
    frame.Draw();
    EXPECT_EQ(GetWaitCursorPhase() != before, !open) << open;
  }
  // The answer record is shared by the whole process, so it is cleared before the next test.
  ClearSystemMessageAnswer();
}

TEST(StoreDateTime, RecordsComeFromTheClockAndFromSystemTimes) {
  EXPECT_EQ(GetLocalDateTime(nullptr), -1);
  StoreDateTime now{};
  EXPECT_EQ(GetLocalDateTime(&now), 0);
  EXPECT_GE(now.month, 1);
  EXPECT_EQ(now.microseconds % 1000, 0u);
  // The fields are year, month, day of the week, day, hour, minute, second and milliseconds. The
  // 321 ms become 321000 microseconds.
  const pf::os::SystemTime source{2026, 12, 1, 14, 23, 5, 9, 321};
  StoreDateTime converted{};
  ConvertDateTime(&converted, &source);
  EXPECT_EQ(converted.year, 2026);
  EXPECT_EQ(converted.day, 14);  // the day of the week is skipped
  EXPECT_EQ(converted.second, 9);
  EXPECT_EQ(converted.microseconds, 321000u);
}

TEST(StoreDateTime, TheFileTimeIsTheSystemClockInHundredNanosecondsSince1601) {
  const uint64_t pinned = pf::os::kFileTimeUnixEpoch + uint64_t{1772368496} * 10000000u;
  pf::os::SetFixedSystemTime(pinned);
  const uint64_t read = GetSystemFileTime();
  pf::os::SetFixedSystemTime(0);
  EXPECT_GE(read, pinned);
  EXPECT_LT(read - pinned, uint64_t{60} * 10000000u) << "the pinned clock moves only with the counter";

  // The Unix clock is read before and after, because a second may turn over between the calls. The
  // division drops the part of a second, so the result must lie between the two readings, both
  // included.
  const int64_t unixBefore = pf::os::UnixTime();
  const uint64_t now = GetSystemFileTime();
  const int64_t unixAfter = pf::os::UnixTime();
  const int64_t seconds = static_cast<int64_t>((now - pf::os::kFileTimeUnixEpoch) / 10000000u);
  EXPECT_GE(seconds, unixBefore);
  EXPECT_LE(seconds, unixAfter);
}

// The fast clock moves by exactly what a sleep asks, so the rounding up to
// whole milliseconds shows as a lower bound on the clock's progress.
TEST(StoreDateTime, SleepsRoundUpToWholeMilliseconds) {
  const pf::ClockMode previous = pf::os::GetClockMode();
  pf::os::SetClockMode(pf::ClockMode::kFast);
  struct Case {
    uint32_t us;
    int64_t atLeastTicks;  // counter ticks of 100 ns (kQpcFrequency)
  };
  // One millisecond is 10000 ticks. 1 us is rounded up to 1 ms and 1001 us to 2 ms, while 1000 and
  // 25000 us are whole milliseconds already and stay as they are.
  for (const Case& c : {Case{1, 10000}, Case{1000, 10000}, Case{1001, 20000}, Case{25000, 250000}}) {
    const int64_t before = pf::os::QpcNow();
    SleepMicroseconds(c.us);
    const int64_t after = pf::os::QpcNow();
    EXPECT_GE(after - before, c.atLeastTicks) << c.us;
  }
  pf::os::SetClockMode(previous);
}

TEST_F(StoreWorld, TheInitialBonusTableGivesNoBonus) {
  CreateBonusTable();
  const BonusTable* table = GetBonusTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->kindLists[8][24], -1);
  // Both values of the flag must leave an amount unchanged: no active bonus, 0 percent and a
  // factor of exactly 1.0.
  for (bool apply : {false, true}) {
    EXPECT_FALSE(IsBonusActive(table, apply));
    EXPECT_EQ(GetBonusPercent(table, apply), 0u);
    EXPECT_EQ(GetBonusFactor(table, apply), 1.0f);
  }
}

// ------------------------------------------------------ automatic fetches

// An officer's exchange file and board details as an upload makes them.
struct OfficerExchange {
  std::string file;
  std::vector<int32_t> details;
};

OfficerExchange MakeOfficerExchange(const char* name, const char* listedName, uint8_t fileCategory,
                                    void (*change)(EditOfficerData*) = nullptr) {
  EditOfficerRecord record;
  EditOfficer::InitWithParts(&record);
  SetName(record.data.name, name);
  // The change is made before the file and the listing are built, so both carry the same value and
  // a refusal comes from the value, not from a mismatch between them.
  if (change != nullptr) change(&record.data);
  std::string file(kAutoFetchOfficerTransfer, '\0');
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
  // that returns one.
  EXPECT_TRUE(WriteOfficerExchangeFile(&record, fileCategory, 2, 3, reinterpret_cast<uint8_t*>(file.data()),
                                       static_cast<int32_t>(file.size())));
  EditOfficerData listed = record.data;
  // The listing gets its own name here and fixed categories 1, 2, 3 below. A test makes the file
  // and the listing disagree by passing another listedName or a fileCategory other than 1.
  SetName(listed.name, listedName);
  std::vector<int32_t> details(kRankingDetails, 0);
  BuildOfficerDetails(&listed, 1, 2, 3, details.data());
  return {file, details};
}


class AutoFetchTest : public RankingTest {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    ResetAutoFetch();
    // A kind that is marked as fetched starts no new fetch, so a mark left by an earlier test
    // would block the next one.
    GetAutoFetchState().fetched[0] = GetAutoFetchState().fetched[1] = 0;
    ASSERT_TRUE(AllocateEditDataBlock());
  }
  void TearDown() override {
    // The fetch is reset while the managers it works with still exist; the inherited TearDown
    // destroys them.
    ResetAutoFetch();
    ReleaseSystemOptionRecord();
    RankingTest::TearDown();
  }
  // Steps both kinds as the residence screen does, with a pump pass each.
  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      AutoFetchOfficerStep();
      AutoFetchArmyStep();
      Frame();
    }
  }
  // The army listed on the first army board with its file, as another
  // player's upload leaves them.
  void SeedArmy(EditArmyPackage* army) {
    std::string file(kAutoFetchArmyTransfer, '\0');
    ASSERT_TRUE(WriteArmyExchangeFile(army, 2, reinterpret_cast<uint8_t*>(file.data()),
                                      static_cast<int32_t>(file.size())));
    std::vector<int32_t> details(kRankingDetails, 0);
    BuildArmyDetails(army, 2, details.data());
    // Board 75 is the common army board, where an army is listed whatever its category. User 77
    // stands for another player.
    script_.SeedEntry("boads_TW_075", 77, 10, details, file);
  }
  // Lets a kind start on its next step.
  void Due(int32_t kind) { GetAutoFetchState().counter[kind] = kAutoFetchWaitFrames + 1; }
  void RunFetch() {
    // Ends when neither kind is running, or after 100 steps so that a stuck fetch fails the checks
    // that follow.
    for (int i = 0; i < 100 && (GetAutoFetchState().running[0] || GetAutoFetchState().running[1]); ++i) Steps(1);
  }
};

TEST_F(AutoFetchTest, AFetchStartsOnlyAfterTheWaitAndTheOptionStopsTheOfficerOnly) {
  // Runs one step more than the wait and nothing starts; the step after that does. This is why Due
  // sets the counter to the wait plus 1.
  for (uint32_t i = 0; i <= kAutoFetchWaitFrames; ++i) AutoFetchOfficerStep();
  EXPECT_EQ(GetAutoFetchState().running[0], 0);
  AutoFetchOfficerStep();
  EXPECT_EQ(GetAutoFetchState().running[0], 1);
  RunFetch();  // the board is empty: nothing comes
  EXPECT_EQ(GetAutoFetchState().fetched[0], 0);
  EXPECT_EQ(GetAutoFetchState().counter[0], 0u);  // the wait starts again

  ASSERT_TRUE(AllocateSystemOptionRecord());
  SetSystemOption(GetSystemOptionRecord(), kAutoFetchOfficerOption, 1);
  Due(0);
  Due(1);
  AutoFetchOfficerStep();
  AutoFetchArmyStep();
  EXPECT_EQ(GetAutoFetchState().running[0], 0);
  // Both kinds were due. The option keeps the officer from starting, which leaves the turn free
  // for the army.
  EXPECT_EQ(GetAutoFetchState().running[1], 1);
}

TEST_F(AutoFetchTest, AnOfficerOfAnotherPlayerIsReceived) {
  const OfficerExchange exchange = MakeOfficerExchange("Guest", "Guest", 1);
  script_.SeedEntry("boads_TW_000", 77, 10, exchange.details, exchange.file);
  Due(0);
  Steps(1);
  RunFetch();
  EXPECT_EQ(GetAutoFetchState().fetched[0], 1);
  // The low byte stands for a received officer and the high byte for an army, whose test expects
  // 0xFF00.
  EXPECT_EQ(GetAutoFetchState().received, 0x00FF);
  EXPECT_STREQ(GetEditSpareOfficer2(GetEditDataBlock())->data.name, "Guest");
  // The transfer buffer and the download mark are both given back at the end of the fetch, so the
  // other kind can use the managers.
  EXPECT_EQ(tus_->transferBuffers[0], nullptr);
  EXPECT_FALSE(ranking_->IsDownloadStarted());
  // A fetched kind starts no new fetch until the realm takes the item.
  Due(0);
  Steps(1);
  EXPECT_EQ(GetAutoFetchState().running[0], 0);
}

TEST_F(AutoFetchTest, AnArmyOfAnotherPlayerIsReceivedWhileNoOfficerFetchRuns) {
  EditArmyPackage army{};
  InitEditArmyPackage(&army);
  SetEditArmyInUse(&army.army, true);
  SetName(army.army.name, "Wanderers");
  SeedArmy(&army);

  GetAutoFetchState().running[0] = 1;  // an officer fetch holds the turn
  Due(1);
  AutoFetchArmyStep();
  EXPECT_EQ(GetAutoFetchState().running[1], 0);
  GetAutoFetchState().running[0] = 0;
  // Made due once more, so the start does not depend on what the blocked step did to the counter.
  Due(1);
  AutoFetchArmyStep();
  RunFetch();
  EXPECT_EQ(GetAutoFetchState().fetched[1], 1);
  EXPECT_EQ(GetAutoFetchState().received, 0xFF00);
  EXPECT_STREQ(GetEditArmyPackage(GetEditDataBlock())->army.name, "Wanderers");
}

// The fetch takes an army only as the army files' download would: one
// that is no army, names an officer twice or a design beyond the tables,
// or names a member whose record is no officer, is refused and the work
// copy stays as it was.
struct RefusedArmyCase {
  const char* what;
  void (*spoil)(EditArmyPackage*);
};

class RefusedArmyTest : public AutoFetchTest, public ::testing::WithParamInterface<RefusedArmyCase> {};

TEST_P(RefusedArmyTest, IsNotReceivedAndTheWorkCopyStaysAsItWas) {
  EditArmyPackage army{};
  InitEditArmyPackage(&army);
  SetEditArmyInUse(&army.army, true);
  SetName(army.army.name, "Wanderers");
  for (int32_t slot = 0; slot < 2; ++slot) {
    // Two listed members with distinct indices, 20 and 21, both in use. The army is complete
    // before spoil runs, so each case breaks a single rule.
    army.army.officers[slot] = static_cast<int16_t>(20 + slot);
    EditOfficer::InitWithParts(&army.officers[slot]);
    SetEditOfficerInUse(&army.officers[slot].data, true);
    SetName(army.officers[slot].data.name, slot == 0 ? "Lead" : "Second");
  }
  GetParam().spoil(&army);
  SeedArmy(&army);
  EditArmyPackage* workCopy = GetEditArmyPackage(GetEditDataBlock());
  // The pattern makes any write to the work copy visible, even one that stores zeros.
  std::memset(workCopy, 0x5A, sizeof(*workCopy));
  const EditArmyPackage before = *workCopy;
  Due(1);
  AutoFetchArmyStep();
  RunFetch();
  EXPECT_EQ(GetAutoFetchState().fetched[1], 0);
  EXPECT_EQ(GetAutoFetchState().received, 0);
  EXPECT_EQ(std::memcmp(&before, workCopy, sizeof(before)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RefusedArmyTest,
    ::testing::Values(
        RefusedArmyCase{"NotInUse", [](EditArmyPackage* p) { SetEditArmyInUse(&p->army, false); }},
        RefusedArmyCase{"OfficerTwice", [](EditArmyPackage* p) { p->army.officers[4] = p->army.officers[0]; }},
        RefusedArmyCase{"Banner42", [](EditArmyPackage* p) { p->army.flagIndex = 42; }},
        RefusedArmyCase{"MemberNotInUse", [](EditArmyPackage* p) { SetEditOfficerInUse(&p->officers[1].data, false); }}),
    [](const auto& info) { return std::string(info.param.what); });

struct DroppedCase {
  const char* what;
  uint64_t user;
  const char* listedName;
  uint8_t fileCategory;
  // When set, the name in the file fills its whole field with no terminator.
  bool cutName;
};

class DroppedItemTest : public AutoFetchTest, public ::testing::WithParamInterface<DroppedCase> {};

TEST_P(DroppedItemTest, IsNotReceivedAndTheWaitStartsAgain) {
  const DroppedCase& c = GetParam();
  OfficerExchange exchange = MakeOfficerExchange("Guest", c.listedName, c.fileCategory);
  if (c.cutName) {
    // The name field starts at byte 6 of the file and its 13 bytes are overwritten. The listing of
    // this case has the same 13 letters, so the names agree and the missing end is the remaining
    // reason to drop the item.
    for (int32_t i = 0; i < kEditNameBytes; ++i) exchange.file[4 + 2 + i] = 'G';
  }
  script_.SeedEntry("boads_TW_000", c.user, 10, exchange.details, exchange.file);
  Due(0);
  Steps(1);
  RunFetch();
  EXPECT_EQ(GetAutoFetchState().fetched[0], 0);
  EXPECT_EQ(GetAutoFetchState().received, 0);
  EXPECT_EQ(GetAutoFetchState().state[0], -1);
  EXPECT_EQ(tus_->transferBuffers[0], nullptr);
  // Retried once another wait has been counted.
  const uint32_t counted = GetAutoFetchState().counter[0];
  EXPECT_LE(counted, 2u);
  // Continues from the steps already counted after the fetch ended. With 2 counted, the loop runs
  // the wait minus 1 steps and brings the counter to the wait plus 1, the point from which the
  // next step starts a fetch.
  for (uint32_t i = counted; i <= kAutoFetchWaitFrames; ++i) AutoFetchOfficerStep();
  EXPECT_EQ(GetAutoFetchState().running[0], 0);
  AutoFetchOfficerStep();
  EXPECT_EQ(GetAutoFetchState().running[0], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Items, DroppedItemTest,
    ::testing::Values(DroppedCase{"OwnEntry", 0x0110000100000001ull, "Guest", 1, false},
                      DroppedCase{"OtherCategory", 77, "Guest", 0, false},
                      DroppedCase{"OtherName", 77, "Other", 1, false},
                      DroppedCase{"UnendedName", 77, "GGGGGGGGGGGGG", 1, true}),
    [](const auto& info) { return std::string(info.param.what); });

// A received officer (alone or in an army) whose values lie outside what
// the edit screens keep is refused, and the edit data stays as it was.
struct OutOfRangeCase {
  const char* what;
  void (*change)(EditOfficerData*);
};

class OutOfRangeItemTest : public AutoFetchTest, public ::testing::WithParamInterface<OutOfRangeCase> {};

TEST_P(OutOfRangeItemTest, IsRefusedAndTheEditDataStaysAsItWas) {
  const OutOfRangeCase& c = GetParam();
  const OfficerExchange fine = MakeOfficerExchange("Guest", "Guest", 1);
  const auto* fineFile = reinterpret_cast<const uint8_t*>(fine.file.data());
  // The unchanged officer has to pass first; otherwise a refusal below could come from the way the
  // exchange is built.
  ASSERT_TRUE(IsReceivedOfficerValid(fineFile, static_cast<int32_t>(fine.file.size()), fine.details.data()));

  const OfficerExchange bad = MakeOfficerExchange("Guest", "Guest", 1, c.change);
  EXPECT_FALSE(IsReceivedOfficerValid(reinterpret_cast<const uint8_t*>(bad.file.data()),
                                      static_cast<int32_t>(bad.file.size()), bad.details.data()));

  // Through the fetch: nothing of the record reaches the edit data.
  const EditOfficerRecord before = *GetEditSpareOfficer2(GetEditDataBlock());
  script_.SeedEntry("boads_TW_000", 77, 10, bad.details, bad.file);
  Due(0);
  Steps(1);
  RunFetch();
  EXPECT_EQ(GetAutoFetchState().fetched[0], 0);
  EXPECT_EQ(GetAutoFetchState().received, 0);
  EXPECT_EQ(std::memcmp(&before, GetEditSpareOfficer2(GetEditDataBlock()), sizeof(before)), 0);

  // The same officer inside an army refuses the army.
  EditArmyPackage army{};
  InitEditArmyPackage(&army);
  SetName(army.army.name, "Wanderers");
  // One member's record is changed after the package is initialised, so the army's own fields keep
  // their initial values and the refusal comes from the member.
  c.change(&army.officers[1].data);
  std::string file(kAutoFetchArmyTransfer, '\0');
  ASSERT_TRUE(WriteArmyExchangeFile(&army, 2, reinterpret_cast<uint8_t*>(file.data()),
                                    static_cast<int32_t>(file.size())));
  std::vector<int32_t> details(kRankingDetails, 0);
  BuildArmyDetails(&army, 2, details.data());
  EXPECT_FALSE(IsReceivedArmyValid(reinterpret_cast<const uint8_t*>(file.data()), static_cast<int32_t>(file.size()),
                                   details.data()));
}

INSTANTIATE_TEST_SUITE_P(
    Values, OutOfRangeItemTest,
    ::testing::Values(
        OutOfRangeCase{"Class13", [](EditOfficerData* d) { d->officerClass = 13; }},
        OutOfRangeCase{"ReferenceBeyondTheOfficers", [](EditOfficerData* d) { d->reference = kEditOfficerCount; }},
        OutOfRangeCase{"ReferenceBelowNone", [](EditOfficerData* d) { d->reference = -2; }},
        OutOfRangeCase{"ColourStyle0Above4", [](EditOfficerData* d) { d->colourStyle[0] = 5; }},
        OutOfRangeCase{"ColourStyle1Above20", [](EditOfficerData* d) { d->colourStyle[1] = 21; }},
        OutOfRangeCase{"LastColourStyleAt255", [](EditOfficerData* d) { d->colourStyle[5] = 255; }},
        OutOfRangeCase{"BodyStep12Above18", [](EditOfficerData* d) { d->bodySteps[12] = 19; }},
        OutOfRangeCase{"LastBodyStepAbove10", [](EditOfficerData* d) { d->bodySteps[26] = 11; }}),
    [](const auto& info) { return std::string(info.param.what); });

// An army listing an officer index outside the edit officers is refused.
TEST_F(AutoFetchTest, AnArmyWithAnOfficerIndexOutOfRangeIsRefused) {
  // The casts give both values the same type, which the braced list needs. They lie on either side
  // of the accepted range: the officer count is one past the last index.
  for (int16_t index : {static_cast<int16_t>(kEditOfficerCount), int16_t{-2}}) {
    EditArmyPackage army{};
    InitEditArmyPackage(&army);
    SetName(army.army.name, "Wanderers");
    army.army.officers[0] = index;
    std::string file(kAutoFetchArmyTransfer, '\0');
    ASSERT_TRUE(WriteArmyExchangeFile(&army, 2, reinterpret_cast<uint8_t*>(file.data()),
                                      static_cast<int32_t>(file.size())));
    std::vector<int32_t> details(kRankingDetails, 0);
    BuildArmyDetails(&army, 2, details.data());
    EXPECT_FALSE(IsReceivedArmyValid(reinterpret_cast<const uint8_t*>(file.data()),
                                     static_cast<int32_t>(file.size()), details.data()))
        << index;
  }
}

// The listing's tag is a whole word: a file whose tag byte matches only its
// low byte is another army's.
TEST_F(AutoFetchTest, AnArmyTaggedByTheLowByteOfTheListedTagIsRefused) {
  EditArmyPackage army{};
  InitEditArmyPackage(&army);
  SetName(army.army.name, "Wanderers");
  std::string file(kAutoFetchArmyTransfer, '\0');
  ASSERT_TRUE(WriteArmyExchangeFile(&army, 2, reinterpret_cast<uint8_t*>(file.data()),
                                    static_cast<int32_t>(file.size())));
  std::vector<int32_t> details(kRankingDetails, 0);
  BuildArmyDetails(&army, 2, details.data());
  EXPECT_TRUE(IsReceivedArmyValid(reinterpret_cast<const uint8_t*>(file.data()), static_cast<int32_t>(file.size()),
                                  details.data()));
  // The tag goes from 2 to 258, whose low byte is still 2 and equals the tag byte in the file. A
  // comparison of bytes would accept it; comparing the whole word refuses it.
  details[0] += 256;
  EXPECT_FALSE(IsReceivedArmyValid(reinterpret_cast<const uint8_t*>(file.data()), static_cast<int32_t>(file.size()),
                                   details.data()));
}

}  // namespace
