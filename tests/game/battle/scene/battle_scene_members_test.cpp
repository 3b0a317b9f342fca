// What the battle scene's installation hands the stratagems, the escorts
// and the battle AI from the battle's own records: the players' gauges,
// the parameter rows' vision percentage and weather transitions, the fire
// notice's route zone command, the HUD maps' markers and the battle
// object table.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/ai/group_results_contact.h"
#include "game/battle/ai/influence_map.h"
#include "game/battle/behaviour/escort_behaviours.h"
#include "game/battle/mode/battle_map_views.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_player_records.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/scene/battle_reduced_step.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_scene_install.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_systems_update.h"
#include "game/battle/scene/battle_task_ops.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/event/runtime_battle_events.h"
#include "game/battle/stratagem/battle_objects.h"
#include "game/battle/stratagem/item_slot_services.h"
#include "game/battle/stratagem/stratagem_activation.h"
#include "game/battle/stratagem/stratagem_battle_services.h"
#include "game/battle/stratagem/stratagem_runner.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/effect/effect_services.h"
#include "game/render/view/view_services.h"
#include "game/stage/gimmick/gimmick_break.h"
#include "game/stage/gimmick/gimmick_kind.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_root.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stratagem_fixture.h"

namespace {

constexpr int32_t kGaugeStratagem = 9;
constexpr int32_t kPlayerArmy = 3;

class BattleSceneMembersTest : public StratagemFixture {
 protected:
  void SetUp() override {
    StratagemFixture::SetUp();
    escortsBefore_ = GetEscortOps();
    scriptBefore_ = GetBattleScriptServices();
    InstallBattleScene();
    // Player 1 takes part with army 3, a player's army on the field.
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
    players_->playerCount = 2;
    players_->players[1].army = kPlayerArmy;
    players_->players[1].gauge = {100, 1000, false};
    FieldArmy(kPlayerArmy, 0, 0.0f, 0.0f);
    data_->armies[kPlayerArmy].flagsB |= kPlayersArmy;
  }
  void TearDown() override {
    ResetBattlePlayerRecords(players_, false);
    ClearCurrentBattlePlayerBlock();
    InstallEscortOps(&escortsBefore_);
    InstallBattleScriptServices(scriptBefore_);
    StratagemFixture::TearDown();
  }
  // The gauge stratagem (kind 45, +`percent` of the maximum) cast by the
  // player's army and fired.
  void FillByCast(int16_t percent) {
    Effect(kGaugeStratagem, 0, 45, percent);
    ActiveStratagem& record = board_.records[0];
    record.state = kStratagemNew;
    record.stratagem = kGaugeStratagem;
    record.caster = kPlayerArmy;
    record.side = 0;
    (void)StratagemEffectHandlerOf(45)(&board_, 0, 0);
  }

  ScopedServices<&GetModeServices, &InstallModeServices> modes_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> simulation_;
  ScopedServices<&GetGimmickServices, &InstallGimmickServices> gimmicks_;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
  ScopedServices<&GetStratagemServices, &InstallStratagemServices> stratagems_;
  ScopedServices<&GetBattleRequestSetupOps, &InstallBattleRequestSetupOps> requestSetup_;
  ScopedServices<&GetBattleTaskOps, &InstallBattleTaskOps> tasks_;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene_;
  ScopedServices<&Effect::GetEffectServices, &Effect::InstallEffectServices> effects_;
  ScopedServices<&GetViewServices, &InstallViewServices> views_;
  EscortOps escortsBefore_;
  BattleScriptServices scriptBefore_;
  BattlePlayerBlock* players_ = nullptr;
};

// A scene start clears the stage effects unless the application is busy;
// the effects ask the battle's own busy test, which follows the main
// object's quit request.
TEST_F(BattleSceneMembersTest, TheEffectsBusyTestIsTheBattlesOwn) {
  const Effect::EffectServices& effects = Effect::GetEffectServices();
  EXPECT_EQ(effects.applicationBusy, &TestAppBusyState);
  GameSystem* system = GetGameSystem();
  ASSERT_NE(system, nullptr);
  const uint8_t quit = system->quit.exchange(0);
  EXPECT_FALSE(effects.applicationBusy());
  system->RequestQuit();
  EXPECT_TRUE(effects.applicationBusy());
  system->quit.store(quit);
}

// The turntable asks the battle whether a second player takes part: the
// player block's count.
TEST_F(BattleSceneMembersTest, TheViewsSecondPlayerIsThePlayerBlocksCount) {
  const ViewServices& views = GetViewServices();
  EXPECT_TRUE(views.battleHasSecondPlayer());
  players_->playerCount = 1;
  EXPECT_FALSE(views.battleHasSecondPlayer());
  ClearCurrentBattlePlayerBlock();
  EXPECT_FALSE(views.battleHasSecondPlayer()) << "no battle";
}

TEST_F(BattleSceneMembersTest, AGaugeStratagemFillsThePlayersRecordUnlessItIsBlocked) {
  PlayerGauge& gauge = players_->players[1].gauge;
  FillByCast(25);
  EXPECT_EQ(gauge.value, 350);
  FillByCast(90);
  EXPECT_EQ(gauge.value, 1000) << "never past the maximum";
  gauge = {100, 1000, true};
  FillByCast(25);
  EXPECT_EQ(gauge.value, 100) << "a blocked gauge keeps its value";
  // A player who does not take part has no gauge to fill.
  gauge = {100, 1000, false};
  players_->playerCount = 1;
  FillByCast(25);
  EXPECT_EQ(gauge.value, 100);
}

TEST_F(BattleSceneMembersTest, AStoredGaugeValueStaysWithinTheMaximum) {
  const StratagemServices& services = GetStratagemServices();
  PlayerGauge& gauge = players_->players[1].gauge;
  struct Case {
    int32_t maximum, stored, expected;
  } cases[] = {{1000, 640, 640}, {1000, 5000, 1000}, {1000, -3, 0}, {-5, 20, 0}};
  for (const Case& c : cases) {
    gauge = {100, c.maximum, false};
    services.setPlayerStratagemGauge(1, c.stored);
    EXPECT_EQ(gauge.value, c.expected) << c.maximum << " " << c.stored;
  }
  // No such player, or one who does not take part: nothing is read or
  // stored.
  gauge = {100, 1000, false};
  int32_t value = -1;
  int32_t maximum = -1;
  bool blocked = true;
  EXPECT_FALSE(services.playerStratagemGauge(2, &value, &maximum, &blocked));
  EXPECT_FALSE(services.playerStratagemGauge(-1, &value, &maximum, &blocked));
  players_->playerCount = 1;
  EXPECT_FALSE(services.playerStratagemGauge(1, &value, &maximum, &blocked));
  services.setPlayerStratagemGauge(1, 7);
  EXPECT_EQ(gauge.value, 100);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(services.playerGauge(1), 0);
}

// The player's army pays for a stratagem from its player's gauge, and the
// escorts refill that same gauge.
TEST_F(BattleSceneMembersTest, ThePlayersArmyPaysFromTheGaugeTheEscortsRefill) {
  constexpr int32_t kRow = 40;
  Row(kRow, 2, 250);  // the cost
  data_->sideSetup[kPlayerArmy].itemSlots[0] = kRow;
  PlayerGauge& gauge = players_->players[1].gauge;
  gauge.value = 249;
  EXPECT_FALSE(CanPayForItem(kPlayerArmy, 0));
  gauge.value = 250;
  EXPECT_TRUE(CanPayForItem(kPlayerArmy, 0));
  players_->playerCount = 1;
  EXPECT_FALSE(CanPayForItem(kPlayerArmy, 0)) << "the player no longer takes part";
  EXPECT_EQ(GetEscortOps().playerGauge(1), nullptr);
  players_->playerCount = 2;
  ASSERT_EQ(GetEscortOps().playerGauge(1), &gauge);
  // An escort's refill (2 x 100, unscaled) lands in the record.
  AddPlayerGauge(GetEscortOps().playerGauge(1), 2.0f, true);
  EXPECT_EQ(gauge.value, 450);
}

// The vision map scales its viewers by byte 0 of the parameter row the
// battle's situation names.
TEST_F(BattleSceneMembersTest, TheVisionPercentageIsTheSituationsParameterRowsFirstByte) {
  BattleParameterTables& loaded = GetBattleTables().parameters;
  const BattleParameterTables before = loaded;
  GameModeState* mode = GetGameModeState();
  const int32_t situation = mode->situation.load();
  loaded.parameterRows[4][0] = 60;
  loaded.parameterRows[4][1] = 99;
  loaded.parameterRows[20][0] = 255;
  const CBattleVisionMap map;
  struct Case {
    int32_t situation, expected;
  } cases[] = {{4, 60}, {20, 255}, {21, kVisionPercentWithoutTable}, {-1, kVisionPercentWithoutTable}};
  for (const Case& c : cases) {
    mode->situation.store(c.situation);
    EXPECT_EQ(map.VisionPercent(), c.expected) << c.situation;
  }
  int32_t out = 7;
  EXPECT_FALSE(GetBattleAiServices().visionPercent(21, &out));
  EXPECT_EQ(out, 7);
  EXPECT_FALSE(GetBattleAiServices().visionPercent(4, nullptr));
  mode->situation.store(situation);
  loaded = before;
}

// A retired army's markers leave both HUD maps; another army's stay.
TEST_F(BattleSceneMembersTest, ARetiredArmysMarkersLeaveBothMaps) {
  constexpr int32_t kRetired = 7;
  constexpr int32_t kOther = 8;
  BattleMapView views[kBattleMapViews] = {};
  SetBattleMapViews(views, nullptr, nullptr);
  ASSERT_EQ(PlaceMarker(0, 100.0f, 200.0f, kRetired), 0);
  ASSERT_EQ(PlaceMarker(0, 300.0f, 400.0f, kOther), 1);
  ASSERT_EQ(PlaceMarker(1, 100.0f, 200.0f, kRetired), 0);
  RetireArmy(kRetired);
  EXPECT_EQ(views[0].markers[0].state, kMarkerReleased);
  EXPECT_EQ(views[1].markers[0].state, kMarkerReleased);
  EXPECT_EQ(views[0].markers[1].state, kMarkerForId);
  EXPECT_EQ(views[0].liveMarkers, 1);
  EXPECT_EQ(views[1].liveMarkers, 0);
  SetBattleMapViews(nullptr, nullptr, nullptr);
}

// A weather asked for through the table becomes the parameter rows' entry
// (row the current weather, column the one asked for); an entry past the
// last weather, or a request past the row, changes nothing.
TEST_F(BattleSceneMembersTest, AWeatherChangeThroughTheTableTakesTheParameterRowsEntry) {
  BattleParameterTables& loaded = GetBattleTables().parameters;
  const BattleParameterTables before = loaded;
  loaded.parameterRows[4][7] = 9;
  loaded.parameterRows[4][3] = 21;
  loaded.parameterRows[9][24] = 0;
  struct Case {
    int32_t current, requested;
    bool changed;
    int32_t weather;
  } cases[] = {{4, 7, true, 9}, {4, 3, false, 4}, {4, 25, false, 4}, {9, 24, true, 0}, {21, 7, false, 21}};
  for (const Case& c : cases) {
    data_->weather = c.current;
    EXPECT_EQ(ChangeWeather(c.requested, &board_, 0, true), c.changed) << c.current << " " << c.requested;
    EXPECT_EQ(data_->weather, c.weather) << c.current << " " << c.requested;
  }
  EXPECT_EQ(GetStratagemServices().weatherTransition(-1, 7), -1);
  loaded = before;
}

// Every base's fire posts the route zone command on zone 0 with the
// casting side's mode and the values 2 and 1; its end posts mode 0.
TEST_F(BattleSceneMembersTest, TheFireNoticeIsTheRouteZoneCommandOfTheCastingSide) {
  constexpr int32_t kFireStratagem = 80;
  constexpr int32_t kFireEffectKind = 5;
  Effect(kFireStratagem, 0, kFireEffectKind);
  Row(kFireStratagem, 46, 5);  // every base of the enemy side
  ActiveStratagem& record = board_.records[0];
  record.state = kStratagemNew;
  record.stratagem = kFireStratagem;
  record.caster = kPlayerArmy;
  struct Case {
    int32_t side, mode;
  } cases[] = {{0, 2}, {1, 1}};
  for (const Case& c : cases) {
    ClearBattleEventSystem(GetBattleEventSystem());
    record.side = c.side;
    ASSERT_TRUE(StratagemEffectHandlerOf(kFireEffectKind)(&board_, 0, 0)) << c.side;
    EXPECT_EQ(EventWords(kArmyEventId), (std::vector<std::vector<int32_t>>{{730, 0, c.mode, 2, 1}})) << c.side;
  }
  ClearBattleEventSystem(GetBattleEventSystem());
  ConcludeBaseFireEffect(&board_, 0);
  EXPECT_EQ(EventWords(kArmyEventId), (std::vector<std::vector<int32_t>>{{730, 0, 0, 0, 0}}));
  ClearBattleEventSystem(GetBattleEventSystem());
  GetStratagemServices().postFireNotice(3, 2, 1);
  EXPECT_TRUE(EventWords(kArmyEventId).empty()) << "no zone mode for the code";
}

// The battle object table answers every reader the scene installs it for:
// a placed object is the stratagems' new index, the army AI's side list
// entry, point and side, and the behaviours' target point; a side change
// moves it between the AI's lists; the player records remove it.
TEST_F(BattleSceneMembersTest, TheBattleObjectsAnswerTheStratagemsTheAiTheBehavioursAndThePlayers) {
  ConstructBattleObjectTable(AllocBattleObjectTable());
  const float point[4] = {4000.0f, 0.0f, 6000.0f, 1.0f};
  const int32_t object = GetStratagemServices().createBattleObject(kPlayerArmy, 6, point, 0);
  ASSERT_EQ(object, 0);
  const BattleAiServices& ai = GetBattleAiServices();
  EXPECT_EQ(ai.sideBattleObject(0, 0), object);
  EXPECT_EQ(ai.battleObjectSide(object), 0);
  hxgl::S_VECTOR4 at{};
  ASSERT_TRUE(ai.battleObjectPoint(object, &at));
  EXPECT_EQ(at.z, 6000.0f);
  SimBattleObject target{};
  ASSERT_TRUE(GetBattleSimServices().battleObject(object, &target));
  EXPECT_EQ(target.use, 6);
  EXPECT_EQ(target.side, 0);

  GetStratagemServices().changeBattleObjectSide(1, object);
  EXPECT_EQ(ai.sideBattleObject(0, 0), 40);
  EXPECT_EQ(ai.sideBattleObject(1, 0), object);

  // An army without a side places nothing: the stratagem's record keeps -1.
  data_->armies[7].side = kBattleNoSide;
  EXPECT_EQ(GetStratagemServices().createBattleObject(7, 6, point, 0), -1);

  GetPlayerRecordOps().removeBattleObject(object);
  EXPECT_EQ(ai.battleObjectSide(object), kBattleNoSide);
  ASSERT_TRUE(GetBattleSimServices().battleObject(object, &target));
  EXPECT_EQ(target.use, -1);
  ReleaseBattleObjectTable();
}

// A battle shown without play steps its records with the running battle's
// own records' update.
TEST_F(BattleSceneMembersTest, TheReducedStepsBattleDataStepIsTheRecordsUpdate) {
  EXPECT_EQ(GetBattleSceneServices().stepBattleDataMain, &UpdateBattleData);
}

// The battle file's state of a base reaches the crate the current stage set
// files under the base's index: its content, or the crate taken away with
// -1. Object numbers outside the bases' range reach no crate.
TEST_F(BattleSceneMembersTest, ABasesStageObjectStateIsTheContentOfItsCrate) {
  ASSERT_EQ(GetStageRoot(), nullptr);
  StageGimmickSet* before = GetDefaultStageGimmickSet();
  auto set = std::make_unique<StageGimmickSet>();
  CGimmickBreak crate;
  crate.kind = kGimmickKindCrate;
  crate.state = CGimmickBreak::kIntact;
  set->breaksByIndex[3] = &crate;
  InstallDefaultStageGimmickSet(set.get());
  const auto setState = GetBattleScriptServices().setStageGimmickState;
  ASSERT_NE(setState, nullptr);

  setState(kFirstBaseGimmickObject + 3, 7);
  EXPECT_EQ(crate.content, 7);
  EXPECT_EQ(crate.state, CGimmickBreak::kIntact);
  setState(kFirstBaseGimmickObject + 2, 5);
  EXPECT_EQ(crate.content, 7) << "base 2 has no crate";
  for (int32_t object : {3, kFirstBaseGimmickObject - 1, kFirstBaseGimmickObject + kBattleBases}) {
    setState(object, 5);
    EXPECT_EQ(crate.content, 7) << object;
  }
  // The preparation's pass over the bases goes the same way.
  int16_t (&states)[kBattleBases] = GetBattleTables().baseGateStates;
  int16_t saved[kBattleBases];
  std::copy(std::begin(states), std::end(states), saved);
  std::fill(std::begin(states), std::end(states), int16_t{-1});
  states[3] = 6;
  ApplyBaseGimmickStates(data_.get());
  EXPECT_EQ(crate.content, 6);
  std::copy(std::begin(saved), std::end(saved), states);

  setState(kFirstBaseGimmickObject + 3, CGimmickBreak::kContentNone);
  EXPECT_EQ(crate.state, CGimmickBreak::kRemoved);
  InstallDefaultStageGimmickSet(before);
}

}  // namespace
