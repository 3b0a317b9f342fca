// The battle's player block as the actors and the event conditions read
// it: no block or a player not taking part answers nothing; the static
// block is reused and reset.

#include "game/battle/scene/battle_player_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_map_marks.h"
#include "game/battle/mode/game_mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/mode/stage_sub_data_request.h"
#include "game/battle/scene/battle_event_services.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "game/ui/shared_ui_records.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// The current block is reached through a shared pointer, so each test drops it at the end. The
// static records keep their contents when that happens, which is why the tests reset them after
// taking the block.
class PlayerBlockTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearCurrentBattlePlayerBlock(); }
};

TEST_F(PlayerBlockTest, TheActorsSeeOnlyThePlayersTakingPart) {
  ActorBattlePlayerRecord out;
  // A value no record holds here, so the check after the refused read shows that the output was
  // left untouched.
  out.actor = 77;
  ClearCurrentBattlePlayerBlock();
  EXPECT_FALSE(ReadActorBattlePlayerRecord(0, &out));
  EXPECT_EQ(out.actor, 77);

  BattlePlayerBlock* block = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(block, false);
  block->players[0].actor = 12;
  block->players[0].mountWord = 3;
  block->players[0].markerBits = 0x2000;
  block->players[0].specialMode = 17;
  block->players[0].trackedOfficer = 400;
  block->players[0].hasEquipment = 1;
  block->players[0].weaponIds[1] = 4000;
  // Record 1 is filled in while the count is still 1, so the refusal below comes from the player
  // count and not from an empty record.
  block->players[1].actor = 13;
  block->playerCount = 1;

  ASSERT_TRUE(ReadActorBattlePlayerRecord(0, &out));
  EXPECT_EQ(out.actor, 12);
  EXPECT_EQ(out.mountWord, 3);
  EXPECT_EQ(out.markerBits, 0x2000u);
  EXPECT_EQ(out.specialMode, 17);
  EXPECT_EQ(out.trackedOfficer, 400);
  EXPECT_TRUE(out.hasEquipment);
  // Slot 0 was not written by the test; the -1 is what the reset left there, copied over along
  // with the 4000 in slot 1.
  EXPECT_EQ(out.weaponIds[0], -1);
  EXPECT_EQ(out.weaponIds[1], 4000);
  // Player 1 is not in a one-player battle; out-of-range players never.
  for (int32_t player : {1, 2, -1}) {
    ActorBattlePlayerRecord other;
    EXPECT_FALSE(ReadActorBattlePlayerRecord(player, &other)) << player;
    EXPECT_EQ(other.actor, -1);
  }
  // Raising the count is enough to make record 1 visible; the actor 13 was stored before.
  block->playerCount = 2;
  ASSERT_TRUE(ReadActorBattlePlayerRecord(1, &out));
  EXPECT_EQ(out.actor, 13);
  EXPECT_FALSE(ReadActorBattlePlayerRecord(0, nullptr));
}

TEST_F(PlayerBlockTest, TheEventConditionsSeeThePlayersArmiesAndSidesAndArmy1ForAnAbsentSecondPlayer) {
  ClearCurrentBattlePlayerBlock();
  EXPECT_EQ(GetBattleEventPlayerArmy(0), kBattleNoArmy);
  BattlePlayerBlock* block = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(block, false);
  block->players[0].army = 30;
  block->players[1].army = 31;
  block->playerCount = 1;
  EXPECT_EQ(GetBattleEventPlayerArmy(0), 30);
  // The stored 31 is ignored while one player plays. The answer is army 1 and not kBattleNoArmy,
  // so a caller cannot tell from this value that the second player is absent. The unit and officer
  // queries below do answer their none values.
  EXPECT_EQ(GetBattleEventPlayerArmy(1), 1);
  EXPECT_EQ(GetBattleEventPlayerArmy(2), kBattleNoArmy);
  EXPECT_EQ(GetBattleEventPlayerArmy(-1), kBattleNoArmy);
  block->playerCount = 2;
  EXPECT_EQ(GetBattleEventPlayerArmy(1), 31);
  block->players[1].side = 1;
  EXPECT_EQ(GetBattleEventPlayerSide(1), 1);
  EXPECT_EQ(GetBattleEventPlayerSide(2), kBattleNoSide);
  // The players' units: the second player's only while two play.
  block->players[0].unit = 4;
  block->players[1].unit = 7;
  EXPECT_EQ(GetBattleEventPlayerUnit(1), 7);
  // The count drops while unit 7 stays in record 1, so the kBattleNoUnit answer below comes from
  // the count check.
  block->playerCount = 1;
  EXPECT_EQ(GetBattleEventPlayerUnit(0), 4);
  EXPECT_EQ(GetBattleEventPlayerUnit(1), kBattleNoUnit);
  EXPECT_EQ(GetBattleEventPlayerUnit(-1), kBattleNoUnit);
  block->players[0].officer = 12;
  block->players[1].officer = 13;
  EXPECT_EQ(GetBattleEventPlayerOfficer(0), 12);
  EXPECT_EQ(GetBattleEventPlayerOfficer(1), -1);
  block->playerCount = 2;
  EXPECT_EQ(GetBattleEventPlayerOfficer(1), 13);
  EXPECT_EQ(GetBattleEventPlayerOfficer(2), -1);
  // Without a current block the queries fall back to the none values, even though the static
  // records still hold side, unit and officer.
  ClearCurrentBattlePlayerBlock();
  EXPECT_EQ(GetBattleEventPlayerSide(0), kBattleNoSide);
  EXPECT_EQ(GetBattleEventPlayerUnit(0), kBattleNoUnit);
}

// The script releases an army's markers through the maps' own release, so
// the mini-map's button stops blinking once its last mark is gone, as it
// does for the stratagems' releases.
TEST(SceneEventServicesTest, TheScriptsArmyReleaseStopsTheMapButtonsBlink) {
  GameModeState* mode = GetGameModeState();
  // The word is saved and zeroed because flag 0x2 in it makes the map services ignore marks and
  // releases, as the next test shows. It is put back at the end for the tests that follow.
  const uint32_t flagsA = mode->flagsA.load();
  mode->flagsA.store(0);
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  BattleMapView views[kBattleMapViews];
  BattleMapDisplay display;
  display.setting = 1;
  // Publishes pointers to the local views, which the marker services then write to directly. They
  // have to be withdrawn before this function returns.
  SetBattleMapViews(views, &display, nullptr);
  services.addArmyMarker(7);
  services.addArmyMarker(8);
  // The blink is switched on by hand, so what follows is only about when it ends: releasing army 7
  // takes the live count from 2 to 1 and leaves it on, and releasing army 8 takes the count to 0
  // and stops it.
  views[0].buttonBlink[0] = 1;
  services.releaseMarkersOfId(7);
  EXPECT_EQ(views[0].liveMarkers, 1);
  EXPECT_EQ(views[0].buttonBlink[0], 1);  // a mark is left
  services.releaseMarkersOfId(8);
  // One release call has to free the mark in every view, since adding a marker puts it on both
  // maps.
  for (int32_t map = 0; map < kBattleMapViews; ++map) {
    EXPECT_EQ(views[map].liveMarkers, 0) << map;
    EXPECT_EQ(views[map].markers[1].state, kMapMarkFree) << map;
  }
  EXPECT_EQ(views[0].buttonBlink[0], 0);
  // The button is marked for redrawing in the same step that stops the blink.
  EXPECT_EQ(views[0].buttonRedraw[0], 1);
  services.releaseMarkersOfId(8);  // nothing left to release: no count below 0
  EXPECT_EQ(views[0].liveMarkers, 0);
  // The views and the display are locals, so the published pointers would dangle if they were left
  // in place.
  SetBattleMapViews(nullptr, nullptr, nullptr);
  mode->flagsA.store(flagsA);
}

TEST(SceneEventServicesTest, TheScriptsMapMarksReachBothMapsUnlessTheMapsAreQuiet) {
  GameModeState* mode = GetGameModeState();
  const uint32_t flagsA = mode->flagsA.load();
  mode->flagsA.store(0);
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  services.pingMap(0.0f, 0.0f);  // no HUD maps published: nothing kept
  BattleMapView views[kBattleMapViews];
  SetBattleMapViews(views, nullptr, nullptr);
  services.pingMap(1500.0f, 2500.0f);
  services.addArmyMarker(7);
  services.addPositionMarker(500.0f, 500.0f);
  // Removal by kind takes the position mark only, which leaves the army 7 mark as the one live
  // marker counted below.
  services.removeMarkersOfKind(kMapMarkPosition);
  // With 0x2 set the services change nothing: the ping at 9, 9 is not added, and the release of
  // army 7 leaves its mark in place.
  mode->flagsA.store(0x2);
  services.pingMap(9.0f, 9.0f);
  services.releaseMarkersOfId(7);
  for (int32_t map = 0; map < 2; ++map) {
    const BattleMapMarkState* marks = GetBattleMapMarks(map);
    ASSERT_NE(marks, nullptr);
    // Of the three pings one is kept. The first came before any maps were published and the third
    // came under flag 0x2, so only the ping at 1500, 2500 remains.
    EXPECT_EQ(marks->pingCount, 1) << map;
    EXPECT_FLOAT_EQ(marks->pings[0].z, 2500.0f) << map;
    EXPECT_EQ(marks->liveMarkers, 1) << map;
    EXPECT_EQ(marks->markers[0].army, 7) << map;
  }
  EXPECT_EQ(GetBattleMapMarks(2), nullptr);
  // Withdraws the local views; from here on asking for a map's marks gives null, as index 2 did
  // while the two maps were published.
  SetBattleMapViews(nullptr, nullptr, nullptr);
  EXPECT_EQ(GetBattleMapMarks(0), nullptr);
  // The players' flag words, read and changed by the script.
  BattlePlayerBlock* block = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(block, false);
  block->players[1].flagWord = 0x100;
  // The last argument picks the direction: true sets the given bits, false clears them. Player 1
  // starts with 0x100 so that the clear can be seen. Player 2 has no record, so the change is
  // dropped and the read gives 0.
  services.changePlayerFlags(0, 0x2, true);
  services.changePlayerFlags(1, 0x100, false);
  services.changePlayerFlags(2, 0x2, true);
  EXPECT_EQ(services.playerFlagWord(0), 0x2u);
  EXPECT_EQ(services.playerFlagWord(1), 0u);
  EXPECT_EQ(services.playerFlagWord(2), 0u);
  // The players' scores, which the script sums.
  block->playerCount = 2;
  block->players[0].score = 300;
  block->players[1].score = 45;
  EXPECT_EQ(services.playerTallyWord(0), 300);
  EXPECT_EQ(services.playerTallyWord(1), 45);
  // Record 1 still holds the score of 45, but with one player it reads as 0 and so adds nothing to
  // the script's sum.
  block->playerCount = 1;
  EXPECT_EQ(services.playerTallyWord(1), 0);
  // The players' mount indices; one not taking part reads as mounted.
  block->players[0].mount = 7;
  EXPECT_EQ(services.playerMount(0), 7);
  // The record itself holds the none value, so the 0 answered for player 1 on the next line comes
  // from the player count and not from the record.
  EXPECT_EQ(block->players[1].mount, kBattleNoUnit);
  EXPECT_EQ(services.playerMount(1), 0);
  // Record 0 still has 0x2 in its flag word, but without a current block the service answers 0.
  ClearCurrentBattlePlayerBlock();
  EXPECT_EQ(services.playerFlagWord(0), 0u);
  RestoreSceneEventServices();
  mode->flagsA.store(flagsA);
}

// The script's achievement command reaches the shell's tracker, and does
// nothing when the scene's services carry none.
std::vector<int32_t> g_scriptAchievements;

TEST(SceneEventServicesTest, TheScriptsAchievementReachesTheTrackerWhenThereIsOne) {
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene;
  // The list outlives the test, so it is emptied first in case the test runs more than once in a
  // process.
  g_scriptAchievements.clear();
  scene->unlockAchievement = [](int32_t id) { g_scriptAchievements.push_back(id); };
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  services.unlockAchievement(12);
  EXPECT_EQ(g_scriptAchievements, std::vector<int32_t>{12});
  // The entry is removed after the services were installed. The list staying at 12 alone shows
  // that the tracker is looked up at each call and not copied by the install, and that a null
  // entry is skipped.
  scene->unlockAchievement = nullptr;
  services.unlockAchievement(13);
  EXPECT_EQ(g_scriptAchievements, std::vector<int32_t>{12});
  RestoreSceneEventServices();
}

// The script's map-record area operation closes and opens a grid cell's
// link toward a route node, remembering the cell's mask as it stood.
TEST(SceneEventServicesTest, TheScriptsAreaOperationTogglesACellsLinkMask) {
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  {
    ScopedBattleData data;
    // Node 1 gets its links in the order 2, 3, so the link toward node 3 is the second one and
    // answers to bit 1 of the cell's mask.
    BattleRouteMap(data.get()).Link(1, 2).Link(1, 3).Cell(3, 4, 0, 1);
    // The grid is stored row by row: cell 3, 4 is entry 4 * kBattleGridSide + 3. The reference
    // points into the scoped battle data and is good only inside this block.
    uint8_t& mask = data->grid[4 * kBattleGridSide + 3].baseBytes[1];
    mask = 0x3;
    // With false the link is closed: 0x3 loses bit 1 and becomes 0x1. With true the same bit
    // returns and the mask is 0x3 again.
    services.mapRecordArea(3, 4, 3, false);
    EXPECT_EQ(mask, 0x1);
    // The edit entry holds the mask from before the first change, 0x3, and not the 0x1 now in the
    // grid.
    EXPECT_EQ(data->map.linkEdits.entries[0].firstMask, 0x3);
    services.mapRecordArea(3, 4, 3, true);
    EXPECT_EQ(mask, 0x3);
    services.mapRecordArea(300, 4, 2, false);  // outside the grid: nothing
    EXPECT_EQ(mask, 0x3);
  }
  // Drops the current battle explicitly, so the call that follows meets a null data block.
  SetBattleDataBlock(nullptr);
  services.mapRecordArea(3, 4, 3, false);  // no battle: nothing
  RestoreSceneEventServices();
}

TEST(SceneEventServicesTest, TheScriptReadsTheRealmBattleSetupsKindAndTwoBytes) {
  // Static because the program heap keeps using this memory after Init; a local array would be
  // gone once the test returned.
  alignas(16) static uint8_t arena[1u << 16];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof arena));
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  // Released first so that the answers below are those without a set-up, whatever an earlier test
  // left behind.
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  EXPECT_EQ(services.realmBattleKind(), -1);  // no set-up
  EXPECT_EQ(services.battleSetupByte(0), 0);
  EXPECT_EQ(services.battleSetupByte(1), 0);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  // This pointer belongs to the singleton and must not be used after the release at the end of the
  // test.
  BattleSetup* setup = GetBattleSetup();
  setup->params.battleType = 11;
  setup->params.twoBytes[0] = 1;
  setup->params.twoBytes[1] = static_cast<int8_t>(200);  // read as stored, not -56
  EXPECT_EQ(services.realmBattleKind(), 11);
  EXPECT_EQ(services.battleSetupByte(0), 1);
  EXPECT_EQ(services.battleSetupByte(1), 200);
  // Only indices 0 and 1 exist. Others answer 0, the same as a missing set-up, so a 0 here does
  // not prove that a set-up is there; the battle kind does, since it answers -1 without one.
  EXPECT_EQ(services.battleSetupByte(2), 0);
  EXPECT_EQ(services.battleSetupByte(-1), 0);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  RestoreSceneEventServices();
}

TEST(SceneEventServicesTest, TheScriptWaitsWhileTheSharedFadeRuns) {
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  // Removes a fade an earlier test may have left, so the first question is asked with no fade
  // object.
  DestroyScreenFade();
  EXPECT_FALSE(services.fadeRunning());  // no fade object
  ScopedProgramHeap heap{1u << 20};  // the fade lives on the program heap
  ASSERT_TRUE(heap.ok());
  ASSERT_TRUE(CreateScreenFade());
  // Creating the fade does not start it; only startFade makes it count as running.
  EXPECT_FALSE(services.fadeRunning());
  services.startFade(1);  // the script's quarter-second fade-out
  EXPECT_TRUE(services.fadeRunning());
  // Fifteen ticks are the whole quarter second at 60 ticks a second, so this one step completes
  // the fade.
  StepScreenFade(15);
  EXPECT_FALSE(services.fadeRunning());  // black stays, but nothing runs
  // The fade must go before the scoped heap it was allocated from, which is destroyed when the
  // test returns.
  DestroyScreenFade();
  RestoreSceneEventServices();
}

// The script's map image set switch (1200) asks the battle maps' own
// request for the set: the set already shown queues nothing, another one
// queues the read on reader 0, whose job loads that set.
std::vector<int32_t> g_mapSetLoads;

TEST(SceneEventServicesTest, TheScriptsMapImageSetSwitchQueuesTheBattleMapsRead) {
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> modeServices;
  // Replaces the real load: it notes the set and hands the number back, so no map images are
  // needed.
  modeServices->loadMapImageSet = [](int32_t n) {
    g_mapSetLoads.push_back(n);
    return n;
  };
  g_mapSetLoads.clear();
  StageSubDataRequest& maps = GetStageSubDataRequest();
  ResetStageSubDataRequest(&maps);
  // Makes set 4 the one already shown, which is why the first request below has nothing to do.
  maps.current.store(4);
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  services.requestMapImageSet(4);
  // A back read is identified by its reader number and its job function together, so this asks
  // whether this very job is waiting on reader 0.
  EXPECT_EQ(GetBackReadResult(0, &OnStageSubDataRead), kBackReadFree);
  services.requestMapImageSet(6);
  // The request only records the wanted set and queues the read; the current set changes once the
  // job has run.
  EXPECT_EQ(maps.requested.load(), 6);
  EXPECT_EQ(GetBackReadResult(0, &OnStageSubDataRead), kBackReadQueued);
  // The job is called directly here in place of the reader. It takes the set from the request,
  // loads 6 and then makes it the current one.
  OnStageSubDataRead();
  EXPECT_EQ(g_mapSetLoads, std::vector<int32_t>{6});
  EXPECT_EQ(maps.current.load(), 6);
  RestoreSceneEventServices();
  // The queued read was not run by the reader, so it is cancelled to keep it from reaching a later
  // test.
  CancelBackRead(0, &OnStageSubDataRead);
  ResetStageSubDataRequest(&maps);
}

TEST_F(PlayerBlockTest, TheEventConditionsSeeThePlayersDefeatedArmiesAndTheStratagemBoard) {
  // Read through the services the scene installs for the conditions.
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  BattlePlayerBlock* block = UseStaticPlayerBlock();
  ResetBattlePlayerRecords(block, false);
  // Armies are packed 32 to a word. Army 250 is bit 26 of word 7, since 250 = 7 * 32 + 26, and
  // army 3 in the next line is bit 3 of word 0.
  block->players[0].defeatedArmies[250 / 32] |= 1u << (250 % 32);
  block->players[1].defeatedArmies[0] |= 1u << 3;
  block->playerCount = 1;
  EXPECT_TRUE(services.playerArmyMarked(0, 250));
  // The marks are kept per player: army 3 is marked in player 1's record only, so player 0 answers
  // false for it.
  EXPECT_FALSE(services.playerArmyMarked(0, 3));
  EXPECT_FALSE(services.playerArmyMarked(1, 3));  // the second player is not playing
  block->playerCount = 2;
  EXPECT_TRUE(services.playerArmyMarked(1, 3));
  // The bits cover armies 0 to 255. 256 is the first that would fall into a word past 250's word
  // 7, so it must be refused before the array is read, as must -1.
  for (int32_t army : {-1, 256, 1000}) EXPECT_FALSE(IsBattleEventArmyMarked(0, army)) << army;
  ClearCurrentBattlePlayerBlock();
  EXPECT_FALSE(IsBattleEventArmyMarked(0, 250));

  int32_t state = 9, stratagem = 9, caster = 9;
  EXPECT_FALSE(ReadBattleEventStratagem(0, &state, &stratagem, &caster));  // no board
  // Static for the same reason as any memory given to the program heap: the heap still refers to
  // it after the test.
  alignas(16) static uint8_t arena[1u << 16];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof arena));
  StratagemBoard* board = AllocStratagemBoard();
  ASSERT_NE(board, nullptr);
  // Record 19 is the last index the service accepts; 20 is refused below with the same board in
  // place.
  board->records[19].state = 1;
  board->records[19].stratagem = 3;
  board->records[19].caster = 12;
  ASSERT_TRUE(services.stratagemRecord(19, &state, &stratagem, &caster));
  EXPECT_EQ(state, 1);
  EXPECT_EQ(stratagem, 3);
  EXPECT_EQ(caster, 12);
  EXPECT_FALSE(services.stratagemRecord(20, &state, &stratagem, &caster));
  ReleaseStratagemBoard();
  RestoreSceneEventServices();
}

TEST_F(PlayerBlockTest, TheStaticBlockIsReusedAndItsResetKeepsBit8OnRequest) {
  BattlePlayerBlock* first = UseStaticPlayerBlock();
  // 0x1FF has bits 0 to 8 set and 0x0FF has bits 0 to 7. A reset that keeps bit 8 therefore leaves
  // 0x100 in the first record and 0 in the second: it preserves the bit and does not set it.
  first->players[0].flagWord = 0x1FF;
  first->players[1].flagWord = 0x0FF;
  first->players[0].army = 3;
  first->playerCount = 2;
  // Only the current pointer is dropped. The storage stays, so a pointer taken earlier still names
  // the same block once it is in use again.
  ClearCurrentBattlePlayerBlock();
  EXPECT_EQ(GetCurrentBattlePlayerBlock(), nullptr);

  BattlePlayerBlock* second = UseStaticPlayerBlock();
  EXPECT_EQ(second, first);
  EXPECT_EQ(GetCurrentBattlePlayerBlock(), first);
  ResetBattlePlayerRecords(second, true);
  EXPECT_EQ(second->players[0].flagWord, 0x100);
  EXPECT_EQ(second->players[1].flagWord, 0);
  EXPECT_EQ(second->players[0].army, kBattleNoArmy);
  EXPECT_EQ(second->players[0].unit, kBattleNoUnit);
  EXPECT_EQ(second->players[0].delays[1], kBattlePlayerDelayTicks);
  // The reset also returns the player count to 0, so a caller must set the count after it, or
  // every query limited by the count treats the players as absent.
  EXPECT_EQ(second->playerCount, 0);
  // The same starting word again, this time reset with false: bit 8 goes with the others.
  second->players[0].flagWord = 0x1FF;
  ResetBattlePlayerRecords(second, false);
  EXPECT_EQ(second->players[0].flagWord, 0);
}

// A player taking part answers its own flag bits; an index at or past the
// player count, a negative one, one past the two records and no block all
// answer true.
TEST(PlayerFlagBitsTest, PresentPlayersAnswerTheirBitsAndAbsentOnesTrue) {
  // A local block is enough here, since the function takes the block as an argument and does not
  // look up the current one.
  BattlePlayerBlock block;
  block.playerCount = 1;
  block.players[0].flagWord = 0x8u;
  // Record 1 has no bits at all, so the true answer for player 1 in the table comes from its
  // absence. Once the count is 2 the same record answers false.
  block.players[1].flagWord = 0;
  struct Case {
    int32_t player;
    uint16_t bits;
    bool set;
  };
  // One common bit is enough: 0x48 against the stored 0x8 is true although 0x40 is not set. The
  // rows for players 1, -1 and 2 never reach a flag word.
  const Case cases[] = {
      {0, 0x8u, true},   {0, 0x10u, false}, {0, 0x40u | 0x8u, true}, {0, 0x80u, false},
      {1, 0x10u, true},  // equal to the player count
      {-1, 0x8u, true},  {2, 0x8u, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TestPlayerFlagBits(&block, c.player, c.bits), c.set) << c.player << " " << c.bits;
  }
  block.playerCount = 2;
  EXPECT_FALSE(TestPlayerFlagBits(&block, 1, 0x10u)) << "taking part now";
  // With a count of 5, index 2 passes the comparison with the count, so a second limit at the two
  // records has to stop it.
  block.playerCount = 5;
  EXPECT_TRUE(TestPlayerFlagBits(&block, 2, 0x10u)) << "a corrupt count reads no third record";
  EXPECT_TRUE(TestPlayerFlagBits(nullptr, 0, 0x8u));
}

TEST(BattlePlayerBlockTest, HeldWeaponSlotToggleAndId) {
  BattlePlayerRecord record;
  ConstructPlayerRecord(&record);
  record.weaponIds[0] = 17;
  record.weaponIds[1] = -1;
  // Without an equipment record the held weapon is none, whatever the slots.
  EXPECT_EQ(GetPlayerHeldWeaponId(&record), -1);
  // The slots are unchanged; this flag alone turns the answer from -1 to the 17 in slot 0.
  record.hasEquipment = 1;
  EXPECT_EQ(GetPlayerHeldWeaponId(&record), 17);
  // Moves the held slot from 0 to 1. An empty slot holds -1, so the answer is the same as for no
  // equipment or no record.
  TogglePlayerWeaponSlot(&record);
  EXPECT_EQ(record.heldWeaponSlot, 1);
  EXPECT_EQ(GetPlayerHeldWeaponId(&record), -1);  // the empty slot
  TogglePlayerWeaponSlot(&record);
  EXPECT_EQ(record.heldWeaponSlot, 0);
  // A damaged slot byte names no slot, and the toggle brings it back to 0.
  record.heldWeaponSlot = 7;
  EXPECT_EQ(GetPlayerHeldWeaponId(&record), -1);
  TogglePlayerWeaponSlot(&record);
  EXPECT_EQ(record.heldWeaponSlot, 0);
  // Both functions accept a null record: the toggle does nothing and the lookup answers -1.
  TogglePlayerWeaponSlot(nullptr);
  EXPECT_EQ(GetPlayerHeldWeaponId(nullptr), -1);
}

// A used record back to the defaults the player steps test for: no side,
// group, unit or army, no order, no stratagem or mount choice, both delays
// running from 1800 and the scale 1.0.
TEST(PlayerRecordTest, ResetGivesTheNoneValuesOverAUsedRecord) {
  BattlePlayerRecord record;
  // The fields checked below are first moved away from their reset values, so a field the reset
  // forgot would show up and not pass on its constructor default.
  record.side = 0;
  record.group = 5;
  record.unit = 7;
  record.mount = 8;
  record.lockedUnit = 9;
  record.army = 140;
  record.officer = 12;
  record.orderKind = 2;
  record.orderArmy = 3;
  record.targetArmy = 4;
  record.targetBase = 6;
  record.orderWord = 1;
  record.orderEndTick = 99;
  record.delays[0] = 5;
  record.scale = 2.0f;
  record.stratagemSlots[5] = 11;
  record.mountChoice = 45;
  record.killCount = 30;
  ResetPlayerRecord(&record);
  // All values are held as double so that the integer fields and the float scale fit one table.
  // Numbers this small convert exactly, which makes the plain equality check below sound.
  struct Field {
    const char* name;
    double value;
    double expected;
  };
  const Field fields[] = {
      {"side", static_cast<double>(record.side), kBattleNoSide},
      {"group", static_cast<double>(record.group), kBattleNoGroup},
      {"unit", static_cast<double>(record.unit), kBattleNoUnit},
      {"mount", static_cast<double>(record.mount), kBattleNoUnit},
      {"locked unit", static_cast<double>(record.lockedUnit), kBattleNoUnit},
      {"army", static_cast<double>(record.army), kBattleNoArmy},
      {"officer", static_cast<double>(record.officer), -1},
      {"order kind", static_cast<double>(record.orderKind), -1},
      {"order army", static_cast<double>(record.orderArmy), kBattleNoArmy},
      {"target army", static_cast<double>(record.targetArmy), kBattleNoArmy},
      {"target base", static_cast<double>(record.targetBase), kBattleNoBase},
      {"order entry", static_cast<double>(record.orderWord), -1},
      {"order end", static_cast<double>(record.orderEndTick), 0},
      {"delay", static_cast<double>(record.delays[0]), kBattlePlayerDelayTicks},
      {"scale", static_cast<double>(record.scale), 1.0},
      {"stratagem slot", static_cast<double>(record.stratagemSlots[5]), -1},
      {"mount choice", static_cast<double>(record.mountChoice), -1},
      {"kills", static_cast<double>(record.killCount), 0},
  };
  for (const Field& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
  // Constructing or resetting no record must be harmless; these two calls only have to return.
  ConstructPlayerRecord(nullptr);
  ResetPlayerRecord(nullptr);
}

TEST(PlayerFinderTest, EachIdFindsThePlayerHoldingItAndNoneValuesNeverMatch) {
  BattlePlayerBlock block;
  for (BattlePlayerRecord& record : block.players) ConstructPlayerRecord(&record);
  // Player 1 only is bound; player 0 keeps every none value.
  block.players[1].officer = 2102;
  block.players[1].group = 9;
  block.players[1].unit = 149;
  // Actor 0 is a real actor, so id 0 has to find player 1 and must not be taken for an unset
  // value.
  block.players[1].actor = 0;
  struct Case {
    const char* name;
    int32_t id;
    int32_t byActor;
    int32_t byGroup;
    int32_t byUnit;
    bool officer;
  };
  // Each id is put to every finder and may match in one column only: 9 is found as a group but not
  // as an actor or a unit. In the last three rows player 0 holds the very value asked for, so a
  // bare comparison would wrongly find it.
  const Case cases[] = {
      {"0", 0, 1, -1, -1, false},
      {"9", 9, -1, 1, -1, false},
      {"149", 149, -1, -1, 1, false},
      {"2102", 2102, -1, -1, -1, true},
      // The records' none values: -1 (officer, actor), 600 (group), 150 (unit).
      {"-1", -1, -1, -1, -1, false},
      {"no group", kBattleNoGroup, -1, -1, -1, false},
      {"no unit", kBattleNoUnit, -1, -1, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindPlayerIndexByActor(c.id, &block), c.byActor) << c.name;
    EXPECT_EQ(FindPlayerIndexBySecondRef(c.id, &block), c.byGroup) << c.name;
    EXPECT_EQ(FindPlayerIndexByThirdRef(c.id, &block), c.byUnit) << c.name;
    // The yes-or-no forms must agree with the finders for the same id. The first reference is the
    // officer, the second the group and the third the unit.
    EXPECT_EQ(IsPlayerSecondRef(c.id, &block), c.byGroup >= 0) << c.name;
    EXPECT_EQ(IsPlayerThirdRef(c.id, &block), c.byUnit >= 0) << c.name;
    EXPECT_EQ(IsPlayerFirstRef(c.id, &block), c.officer) << c.name;
  }
  // Both holding an id: player 0 is found first.
  block.players[0].group = 9;
  EXPECT_EQ(FindPlayerIndexBySecondRef(9, &block), 0);
  EXPECT_EQ(FindPlayerIndexByActor(0, nullptr), -1);
  EXPECT_FALSE(IsPlayerFirstRef(2102, nullptr));
}

}  // namespace

TEST(SetArmyStratagemSlot, WritesTheArmyEntrysSlotAndDropsWhatHasNoPlace) {
  ScopedBattleData data;
  BattlePlayerRecord record;
  ConstructPlayerRecord(&record);
  record.army = 41;
  // The slots are written to the army's set-up entry in the battle data, not to the player record;
  // the record only supplies the army number.
  SideSetupEntry* entry = GetSideSetupEntry(41);
  ASSERT_NE(entry, nullptr);
  for (int16_t& slot : entry->itemSlots) slot = 3;
  struct Case {
    int32_t slot;
    int32_t stratagem;
    // Says which slot is expected to change, so a rejected write can be told from one that landed
    // in another slot.
    int32_t slotRead;  // -1: every slot keeps 3
    int32_t expected;
  };
  // Slots 0 to 5 and stratagems -1 to 127 are accepted, with -1 stored as it is. The other rows
  // step just outside: slots 6 and -1, then stratagems 128 and -2.
  const Case cases[] = {
      {0, 127, 0, 127}, {5, -1, 5, -1}, {6, 9, -1, 0}, {-1, 9, -1, 0}, {2, 128, -1, 0}, {2, -2, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // Refilled for every row because an accepted write from the row before would still be there.
    for (int16_t& slot : entry->itemSlots) slot = 3;
    SetArmyStratagemSlot(&record, c.slot, c.stratagem);
    // Every slot is compared, not only the target, so a write to a neighbouring slot fails as
    // well.
    for (int32_t n = 0; n < kSideSetupItemSlots; ++n) {
      EXPECT_EQ(entry->itemSlots[n], n == c.slotRead ? c.expected : 3) << n;
    }
  }
  // An army without a set-up entry, or no record, writes nothing anywhere.
  record.army = 42;
  SetArmyStratagemSlot(&record, 0, 9);
  SetArmyStratagemSlot(nullptr, 0, 9);
  EXPECT_EQ(entry->itemSlots[0], 3);
}
