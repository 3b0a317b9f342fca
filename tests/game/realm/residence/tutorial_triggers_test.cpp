/*
 * Checks which tutorials the residence and the campaign offer the player, and whether the triggers
 * really hand them to the frame on screen. The fixture builds a small realm and makes a recording
 * scene the turn controller's frame. Each test then changes state such as the month, the player's
 * position, the refresh flags, the purse or the seen bits, and compares the exact ordered list
 * that comes back. State piles up within a test: a tutorial once marked seen stays seen, so the
 * order of the steps matters.
 */
#include "game/realm/residence/tutorial_triggers.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/data/state/counter_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/tutorial_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_refresh_flags.h"
#include "game/realm/realm_services.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/strategy_ctrl/strategy_command_rules.h"
#include "tests/game/realm/realm_world.h"
#include "tests/game/realm/residence/ready_residence_scene.h"
#include "tests/support/scoped_services.h"

namespace tutorial_triggers_test {

// The triggers use two ways into the frame, and the scene records them apart: lists go to
// `queued`, a single hint shown at once goes to `shown`.
class TutorialScene : public residence_test::ReadyResidenceScene {
 public:
  bool IsTutorialBusy() override { return busy; }
  bool QueueTutorials(const int32_t* tutorials, int32_t count) override {
    // Copies the numbers, as the caller's array need not outlive the call. One inner vector per
    // call keeps two lists of one tutorial distinct from one list of two.
    queued.emplace_back(tutorials, tutorials + count);
    // True tells the trigger that the frame took the list, and the trigger passes that answer on
    // to its caller.
    return true;
  }
  bool ShowTutorialNow(int32_t tutorial) override {
    shown.push_back(tutorial);
    return true;
  }

  bool busy = false;
  std::vector<std::vector<int32_t>> queued;
  std::vector<int32_t> shown;
};

class TutorialTest : public realm_world::RealmWorld {
 protected:
  static constexpr int32_t kPlayer = 10;
  static constexpr int32_t kInfluence = 3;

  void SetUp() override {
    RealmWorld::SetUp();
    // Cleared here and in TearDown, so that a bit one test raises cannot add a tutorial to the
    // next one's list.
    RealmRefreshFlags() = 0;
    ASSERT_TRUE(CreateResidenceTurnController());
    GetResidenceTurnController()->windows.frame = &scene;
    // Entry i of the table is tutorial i's page 0, except entry 0, which
    // is tutorial 0's second page: tutorial 0's first page is entry 200.
    TutorialTable* table = GetTutorialTable();
    ASSERT_NE(table, nullptr);
    for (int32_t i = 0; i < kTutorialRecordCount; ++i) {
      table->records[i].bytes[4] = static_cast<uint8_t>(i);
      table->records[i].bytes[5] = 0;
    }
    // Entry 0 becomes page 1 of tutorial 0. Entry 200, whose page byte the loop left at 0, becomes
    // its first page, so marking tutorial 0 seen takes See(200), not See(0).
    table->records[0].bytes[5] = 1;
    table->records[200].bytes[4] = 0;
    Serve(kPlayer, kInfluence);
    SetPlayerOfficer(kPlayer);
    // Position 5 is what a test gets unless it sets another; the council, for one, has no tutorial
    // for it.
    SetOfficerPosition(kPlayer, 5);
    // Month 0 keeps the monthly tutorials out of the player phase, so a test that leaves it sees
    // just what it sets up itself.
    Calendar()->monthCount = 0;
    // A purse that wants for nothing.
    *GetPlayerPurse() = CounterBlock{5000, 5000, 5000};
  }
  void TearDown() override {
    // The controller's frame points at the fixture's own scene, so the controller goes while that
    // scene still exists.
    DeleteResidenceTurnController();
    RealmRefreshFlags() = 0;
    RealmWorld::TearDown();
  }
  // Takes a table entry, not a tutorial number. The two agree in this table except for tutorial 0.
  static void See(int32_t entry) {
    SetProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_TUTORIAL, entry);
  }
  static std::vector<int32_t> Due(int32_t context) {
    int32_t due[kTutorialDueCapacity];
    const int32_t count = BuildDueTutorials(context, due);
    // The array starts uninitialised, so the -1 in each unused place must have been written by the
    // call: with two tutorials due, due[2] onward has to read -1.
    for (int32_t i = count; i < kTutorialDueCapacity; ++i) EXPECT_EQ(due[i], -1);
    return std::vector<int32_t>(due, due + count);
  }

  TutorialScene scene;
};

TEST_F(TutorialTest, ATutorialIsSeenByTheBitOfItsFirstPage) {
  See(0);
  EXPECT_FALSE(IsTutorialSeen(0)) << "entry 0 is another page of tutorial 0";
  See(200);
  EXPECT_TRUE(IsTutorialSeen(0));
  // 256 cut to a byte would be 0, which has just been seen, so this fails if the number is
  // narrowed before the lookup.
  EXPECT_FALSE(IsTutorialSeen(256));
  EXPECT_FALSE(IsTutorialSeen(-1));
}

TEST_F(TutorialTest, ThePlayerPhaseNamesThePositionsTutorialsAfterTheFirstMonth) {
  EXPECT_TRUE(Due(kTutorialContextPlayerPhase).empty()) << "month 0 adds nothing";
  Calendar()->monthCount = 3;
  struct Case {
    int32_t position;
    std::vector<int32_t> due;
  };
  // Positions 1..4 also get tutorial 70 unless the purse is full; it is.
  const Case cases[] = {
      {1, {0, 8, 9, 50}}, {2, {1, 8, 9, 50}}, {4, {2, 10, 8, 9, 50}},
      {6, {3, 10, 8, 9, 50}}, {8, {4, 8, 9, 50}}, {0, {8, 9, 50}},
  };
  for (const Case& k : cases) {
    SetOfficerPosition(kPlayer, k.position);
    EXPECT_EQ(Due(kTutorialContextPlayerPhase), k.due) << k.position;
  }
  // Position 4 gave 2, 10, 8, 9, 50 above. Marking 2 seen takes 10 away with it, though 10 itself
  // is still unseen.
  SetOfficerPosition(kPlayer, 4);
  See(2);
  EXPECT_EQ(Due(kTutorialContextPlayerPhase), (std::vector<int32_t>{8, 9, 50})) << "10 only follows 2";
  // In month 1 both 8 and 9 are missing and 50 is already there. Position 5 names the unseen 3, so
  // 10 is back behind it.
  Calendar()->monthCount = 1;
  SetOfficerPosition(kPlayer, 5);
  EXPECT_EQ(Due(kTutorialContextPlayerPhase), (std::vector<int32_t>{3, 10, 50}));
}

TEST_F(TutorialTest, TheMonthsSituationsAddTheirTutorials) {
  Calendar()->monthCount = 2;
  // 3 takes 10 with it. Tutorial 8 is left unseen, so the empty list below also shows that month 2
  // is too early for it.
  for (const int32_t seen : {3, 9, 50}) See(seen);
  SetOfficerPosition(kPlayer, 5);
  EXPECT_TRUE(Due(kTutorialContextPlayerPhase).empty());

  // The flag brings 51. Officer 20 of another influence, at rank 6, adds 53 while his byteD
  // differs from the player's and 52 once they are equal; at rank 5 he adds neither.
  RealmRefreshFlags() = kRealmRefreshVirtueBand;
  GetRealmOfficer(kPlayer)->master.byteD = 0;
  Serve(20, 7);
  GetRealmOfficer(20)->master.byteD = 1;
  GetRealmOfficer(20)->live.rank = 6;
  EXPECT_EQ(Due(kTutorialContextPlayerPhase), (std::vector<int32_t>{51, 53}));
  See(53);
  GetRealmOfficer(20)->master.byteD = 0;
  EXPECT_EQ(Due(kTutorialContextPlayerPhase), (std::vector<int32_t>{51, 52}));
  GetRealmOfficer(20)->live.rank = 5;
  EXPECT_EQ(Due(kTutorialContextPlayerPhase), (std::vector<int32_t>{51}));

  // A plain officer's poor friendships and empty purse are not his worry;
  // a strategist's are.
  RealmRefreshFlags() = 0;
  *GetPlayerPurse() = CounterBlock{5000, 999, 5000};
  Serve(21, kInfluence);
  GetRealmOfficer(21)->live.rank = 1;
  EXPECT_TRUE(Due(kTutorialContextPlayerPhase).empty());
  // Only the position changes the outcome here: the same officer 21 and the same purse gave
  // nothing at position 5. One counter at 999 is enough for 70, with the other two still at 5000.
  SetOfficerPosition(kPlayer, 3);
  See(1);
  EXPECT_EQ(Due(kTutorialContextPlayerPhase), (std::vector<int32_t>{69, 70}));
}

TEST_F(TutorialTest, AThreatToThePlayersLandsIsTheMonthsLastTutorial) {
  Calendar()->monthCount = 2;
  for (const int32_t seen : {1, 9, 50}) See(seen);
  SetOfficerPosition(kPlayer, 3);
  SetLandHolder(4, kPlayer);
  *GetPlayerPurse() = CounterBlock{0, 0, 0};
  EXPECT_EQ(Due(kTutorialContextPlayerPhase), std::vector<int32_t>{70});
  GetInfluenceTable()->records[9].state.landBytes[0] = 5;
  EXPECT_EQ(Due(kTutorialContextPlayerPhase), std::vector<int32_t>{70}) << "only the land aimed at counts";
  // Land 4 is the player's, so 54 now comes and 70 is dropped although the purse is still empty.
  // Once 54 is seen, the list runs on to 70 again.
  GetInfluenceTable()->records[9].state.landBytes[1] = 4;
  EXPECT_EQ(Due(kTutorialContextPlayerPhase), std::vector<int32_t>{54});
  See(54);
  EXPECT_EQ(Due(kTutorialContextPlayerPhase), std::vector<int32_t>{70}) << "a seen 54 skips nothing";
}

TEST_F(TutorialTest, ThePlanCommandsTutorialNeedsItsPositionAndItsTest) {
  ScopedServices<&GetStrategyCommandRules, &InstallStrategyCommandRules> commands;
  commands->getCommand = [](int32_t k, StrategyCommandInfo* out) {
    out->positionMask = 1u << 5;
    return k == 62;
  };
  // Static because a lambda used as a plain function pointer cannot capture. It outlives the test
  // body, hence the explicit reset before use.
  static bool available;
  available = false;
  commands->isCommandAvailable = [](int32_t k) { return k == 62 && available; };
  EXPECT_TRUE(Due(kTutorialContextPlayerPhase).empty());
  available = true;
  EXPECT_EQ(Due(kTutorialContextPlayerPhase), std::vector<int32_t>{68});
  // The mask has bit 5 alone, so position 6 fails it while the command is still available.
  SetOfficerPosition(kPlayer, 6);
  EXPECT_TRUE(Due(kTutorialContextPlayerPhase).empty());
}

TEST_F(TutorialTest, TheOtherContextsNameOneTutorialEach) {
  struct Case {
    int32_t context;
    int32_t position;
    std::vector<int32_t> due;
  };
  const Case cases[] = {
      {kTutorialContextCouncil, 1, {57}}, {kTutorialContextCouncil, 4, {58}}, {kTutorialContextCouncil, 5, {}},
      {2, 5, {59}}, {3, 5, {6}}, {5, 5, {7}}, {kTutorialContextTurnEnd, 5, {}}, {6, 5, {}}, {-1, 5, {}},
  };
  for (const Case& k : cases) {
    SetOfficerPosition(kPlayer, k.position);
    EXPECT_EQ(Due(k.context), k.due) << k.context << " " << k.position;
  }
  // The turn end gave nothing in the table above; this flag alone brings its tutorial 5.
  RealmRefreshFlags() = kRealmRefreshLifeTitleShown;
  EXPECT_EQ(Due(kTutorialContextTurnEnd), std::vector<int32_t>{5});
}

TEST_F(TutorialTest, TriggersQueueOnTheFrameOnlyWhileItsTutorialManagerIsFree) {
  EXPECT_TRUE(ShowTutorials(kTutorialContextCouncil) == false) << "a plain officer's council has none";
  EXPECT_TRUE(ShowTutorials(3));
  EXPECT_TRUE(ShowCommandTutorial(8));
  EXPECT_FALSE(ShowCommandTutorial(7));
  EXPECT_TRUE(ShowCategoryHint(5));
  EXPECT_FALSE(ShowCategoryHint(4));
  EXPECT_EQ(scene.queued, (std::vector<std::vector<int32_t>>{{6}, {60}}));
  EXPECT_EQ(scene.shown, std::vector<int32_t>{67});

  // The same three calls succeeded a moment ago, so the busy manager is the sole reason they fail
  // now.
  scene.busy = true;
  EXPECT_FALSE(ShowTutorials(3));
  EXPECT_FALSE(ShowCommandTutorial(8));
  EXPECT_FALSE(ShowCategoryHint(5));
  EXPECT_EQ(scene.queued.size(), 2u);

  scene.busy = false;
  // With the manager free again, the seen bits of 60 and 67 are what stops the command and the
  // category hint.
  See(60);
  See(67);
  EXPECT_FALSE(ShowCommandTutorial(8));
  EXPECT_FALSE(ShowCategoryHint(5));
  GetResidenceTurnController()->windows.frame = nullptr;
  EXPECT_FALSE(ShowTutorials(3)) << "no frame to show it on";
}

TEST_F(TutorialTest, AFrameWithoutATutorialListShowsNothingAndTheTriggersSaySo) {
  // A frame that keeps no tutorial list drops what it is given.
  class PlainScene : public TutorialScene {
   public:
    bool QueueTutorials(const int32_t* tutorials, int32_t count) override {
      // The qualified call skips the recording override and runs the interface's own default. The
      // inherited busy flag stays false, so the triggers fail on the frame's refusal and not on a
      // busy manager.
      return IResidenceScene::QueueTutorials(tutorials, count);
    }
    bool ShowTutorialNow(int32_t tutorial) override { return IResidenceScene::ShowTutorialNow(tutorial); }
  } plain;
  GetResidenceTurnController()->windows.frame = &plain;
  EXPECT_FALSE(ShowTutorials(3));
  EXPECT_FALSE(ShowCommandTutorial(8));
  EXPECT_FALSE(ShowCategoryHint(5));
}

TEST_F(TutorialTest, TheCampaignHintsNameTheAllianceAndALargeInfluenceAmongTheLands) {
  // Influence 12 holds lands 4, 5 and 6, influence 13 lands 7 and 8.
  for (auto [officer, influence, land] : {std::array<int32_t, 3>{40, 12, 4}, {41, 12, 5}, {42, 12, 6},
                                          {50, 13, 7}, {51, 13, 8}}) {
    // An influence is not given lands directly: it has those held by the officers who serve it.
    Serve(officer, influence);
    SetLandHolder(land, officer);
  }
  auto hints = [](uint32_t lands) {
    int32_t due[kCampaignHints];
    const int32_t count = BuildCampaignTutorialHints(lands, due);
    for (int32_t i = count; i < kCampaignHints; ++i) EXPECT_EQ(due[i], -1);
    return std::vector<int32_t>(due, due + count);
  };
  EXPECT_TRUE(hints(1u << 7 | 1u << 8).empty()) << "an influence of two lands is not large";
  // The mask names one land of influence 12, yet 71 comes: size is counted over the lands the
  // influence holds, three here, not over those in the mask.
  EXPECT_EQ(hints(1u << 7 | 1u << 5), std::vector<int32_t>{71});
  EXPECT_TRUE(hints(0).empty());
  // An alliance between the player's influence and influence 13. Its hint 56 does not hang on the
  // lands asked about: it comes for land 6 of influence 12 too.
  GetInfluenceTable()->records[kInfluence].relations[13].byte2 = 1;
  EXPECT_EQ(hints(1u << 7), std::vector<int32_t>{56});
  EXPECT_EQ(hints(1u << 6), (std::vector<int32_t>{56, 71}));
  See(56);
  EXPECT_EQ(hints(1u << 6), std::vector<int32_t>{71}) << "a seen hint is not named again";
  See(71);
  EXPECT_TRUE(hints(1u << 6).empty());
}

TEST_F(TutorialTest, TheCampaignHintsQueueOnTheFrameOnlyWhileItsTutorialManagerIsFree) {
  GetInfluenceTable()->records[kInfluence].relations[13].byte2 = 1;
  scene.busy = true;
  EXPECT_FALSE(ShowCampaignTutorialHints(0));
  EXPECT_TRUE(scene.queued.empty());
  scene.busy = false;
  // An empty land mask still queues 56, since that hint needs just the alliance.
  EXPECT_TRUE(ShowCampaignTutorialHints(0));
  EXPECT_EQ(scene.queued, (std::vector<std::vector<int32_t>>{{56}}));
  See(56);
  EXPECT_FALSE(ShowCampaignTutorialHints(0)) << "nothing left to queue";
  EXPECT_EQ(scene.queued.size(), 1u);
  // Installed, the realm services reach the same trigger.
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  ScopedServices<&GetStrategyCommandRules, &InstallStrategyCommandRules> commands;
  InstallTutorialTriggers();
  GetInfluenceTable()->records[kInfluence].relations[13].byte2 = 0;
  // Influence 12 holds lands 4, 5 and 6.
  for (auto [officer, land] : {std::array<int32_t, 2>{40, 4}, {41, 5}, {42, 6}}) {
    Serve(officer, 12);
    SetLandHolder(land, officer);
  }
  // Land 4 alone leads to influence 12 and its three lands, so 71 is queued through the installed
  // service.
  EXPECT_TRUE(GetRealmServices().showCampaignTutorialHints(1u << 4));
  EXPECT_EQ(scene.queued.back(), std::vector<int32_t>{71});
}

TEST_F(TutorialTest, TheAllianceCommandsTutorialWaitsForARunningAlliance) {
  EXPECT_EQ(CommandTutorial(49), -1);
  // Index 3 is the player's own influence, which the search for an alliance must pass over. The
  // same value at index 12 counts.
  GetInfluenceTable()->records[kInfluence].relations[kInfluence].byte2 = 3;
  EXPECT_EQ(CommandTutorial(49), -1) << "the influence's own entry is no alliance";
  GetInfluenceTable()->records[kInfluence].relations[12].byte2 = 3;
  EXPECT_EQ(CommandTutorial(49), 56);
  struct Case {
    int32_t command;
    int32_t tutorial;
  };
  for (const Case& k : {Case{9, 61}, Case{10, 62}, Case{11, 63}, Case{23, 64}, Case{50, 66}, Case{52, 65},
                        Case{62, 68}, Case{0, -1}}) {
    // Tutorials do not follow command order: 50 gives 66 and 52 gives 65. A command without one
    // gives -1.
    EXPECT_EQ(CommandTutorial(k.command), k.tutorial) << k.command;
  }
}

}  // namespace tutorial_triggers_test
