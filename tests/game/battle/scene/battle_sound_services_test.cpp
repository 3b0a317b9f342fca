// What the battle sound manager reads of the game, through the members the
// shell installs at start-up and the battle scene installs while a battle
// runs, each answered by its real owner: the actor manager's actors, the
// render manager's camera slots and view modules, the main object's
// screen, the stage information records, the battle's player block, unit
// records and the character table. Then a player's voice and officer
// action sound, refused while only the shell's set is in, play once the
// battle scene's set is.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/app/frame.h"
#include "game/app/game_services.h"
#include "game/app/game_system.h"
#include "game/app/scene_main.h"
#include "game/battle/event/presentation_commands.h"
#include "game/battle/mode/battle_geometry.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_actor_services.h"
#include "game/battle/scene/battle_main.h"
#include "game/battle/scene/battle_phase.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_event_services.h"
#include "game/battle/scene/battle_hud_services.h"
#include "game/battle/scene/battle_sound_services.h"
#include "game/battle/event/battle_event_services.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/character_record.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/tables/message_text_store.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/view_module_arms_operate.h"
#include "game/render/view/view_module_slots.h"
#include "game/stage/stage_layout.h"
#include "game/ui/loading_windows.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/bgm_manager.h"
#include "sound/managers/se_manager.h"
#include "sound/managers/sound_manager.h"
#include "sound/managers/voice_manager.h"
#include "tests/sound/managers/sound_device_fixture.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stage_layout_fixture.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

// An action whose current motion (its node) and answered action events a
// test sets.
class SoundQueryAction : public CActModuleActionBase {
 public:
  int32_t GetNodeId() override { return node; }
  bool TestActionState(int32_t code) override {
    lastQuery = code;
    return code >= 0 && code < 64 && ((events >> code) & 1u) != 0;
  }
  int32_t node = -1;
  uint64_t events = 0;
  int32_t lastQuery = -1;
};
using SoundQueryActor = CActDataTmpl<SoundQueryAction, FakeCollision, FakeInput, FakeModel, FakeMotion, FakePosition,
                                     FakeEffect, FakeBehavior, FakeStatus>;

class SoundQueryFrame : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return true; }
  void Draw() override {}
};

constexpr int32_t kPlayerRow = kBattlePlayerModelRow0;

class BattleSoundServicesTest : public SoundDeviceFixture {
 protected:
  // The shell's battle queries, taken while the game services are in (the
  // fixture's own sound set replaces the shell's afterwards).
  static void SetUpTestSuite() {
    GameSystem system;
    InitGameSystem(&system);
    InstallGameServices(&system);
    shellBattle_ = GetSoundManagersServices().battle;
    RemoveGameServices();
  }
  void SetUp() override {
    SoundDeviceFixture::SetUp();
    soundServices_->battle = shellBattle_;
    actorServices_->kindSize = [](int32_t) -> uint32_t { return sizeof(SoundQueryActor); };
    actorServices_->constructKind = [](int32_t, void* block) -> CActDataBase* { return new (block) SoundQueryActor(); };
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
    ASSERT_TRUE(AllocateCharacterTable());
    ASSERT_TRUE(AllocateStageInfoTable());
  }
  void TearDown() override {
    // A test stopped by a failed assertion leaves the scene's sets in place.
    RestoreSceneEventServices();
    RestoreBattleActorServices();
    RestoreBattleSoundServices();
    ClearCurrentBattlePlayerBlock();
    ReleaseBattleSoundManager();
    ReleaseSoundManagers();
    DestroyViewModuleSlots();
    DestroyRenderMgr();
    ReleaseStageInfoTable();
    ReleaseCharacterTable();
    DestroyActorSystem();
    ResetActorSystem();
    ActorLog().clear();
    SoundDeviceFixture::TearDown();
  }
  static const BattleSoundQueries& Q() { return GetSoundManagersServices().battle; }
  SoundQueryActor* Place(int32_t kind, int32_t index, const hxgl::S_VECTOR4& at) {
    auto* actor = static_cast<SoundQueryActor*>(PlaceTestActor(manager_, kind, index));
    if (actor != nullptr) actor->position.Position = at;
    return actor;
  }
  // Player 0 (and 1) take part, player 0 bound to unit 0 and its actor,
  // its unit's master row the player's model row. Bound by hand: in the
  // game only the unit binding of the sort results writes them.
  BattlePlayerBlock* OnePlayer() {
    BattlePlayerBlock* block = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(block, false);
    block->playerCount = 1;
    block->players[0].unit = 0;
    block->players[0].actor = 0;
    block->players[0].modelRow = kPlayerRow;
    block->players[1].unit = 1;
    return block;
  }
  static CharacterRecord* Row(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }

  static BattleSoundQueries shellBattle_;
  ScopedServices<&GetActorServices, &InstallActorServices> actorServices_;
  ActorManager* manager_ = nullptr;
};
BattleSoundQueries BattleSoundServicesTest::shellBattle_;

// ------------------------------------------------------- the shell's set ---

TEST_F(BattleSoundServicesTest, TheActorQueriesAnswerFromTheActorManager) {
  SoundQueryActor* unit = Place(5, 7, {100.0f, 20.0f, -300.0f, 1.0f});
  SoundQueryActor* horse = Place(47, 160, {90.0f, 0.0f, -290.0f, 1.0f});
  SoundQueryActor* other = Place(47, 161, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_TRUE(unit && horse && other);
  horse->status.rider = unit;

  hxsl::Vec4 at{};
  ASSERT_TRUE(Q().actorPosition(7, &at));
  EXPECT_EQ(at.x, 100.0f);
  EXPECT_EQ(at.y, 20.0f);
  EXPECT_EQ(at.z, -300.0f);
  EXPECT_FALSE(Q().actorPosition(8, &at)) << "an empty slot";
  EXPECT_FALSE(Q().actorPosition(-1, &at));

  EXPECT_EQ(Q().actorLinkedIndex(160), 7) << "a mount answers its rider";
  EXPECT_EQ(Q().actorLinkedIndex(161), 161) << "a mount without a rider answers itself";
  EXPECT_EQ(Q().actorLinkedIndex(7), 7);

  unit->action.node = 1541;
  unit->action.actionTime = 37.5f;
  unit->action.events = (1u << 20);
  EXPECT_EQ(Q().actorMotion(7), 1541);
  EXPECT_EQ(Q().actorMotionTime(7), 37.5f);
  EXPECT_TRUE(Q().actorActionEvent(7, 20));
  EXPECT_FALSE(Q().actorActionEvent(7, 58));
  horse->action.node = 1541;
  EXPECT_EQ(Q().actorMotion(160), -1) << "only unit kinds have motions";
  EXPECT_EQ(Q().actorMotion(8), -1);
  EXPECT_EQ(Q().actorMotionTime(8), -1.0f);
  EXPECT_FALSE(Q().actorActionEvent(8, 20));
}

TEST_F(BattleSoundServicesTest, CameraSlotsAndTheSiegeCameraComeFromTheRenderManager) {
  BattleCameraSlot slot;
  EXPECT_FALSE(Q().cameraSlot(0, &slot)) << "no render manager";
  EXPECT_FALSE(Q().cameraKind3Mode2());
  RenderMgr* render = CreateRenderMgr();
  ASSERT_NE(render, nullptr);
  CView& view = render->cameraSlots[1];
  view.params.eye = {10.0f, 20.0f, 30.0f, 1.0f};
  view.params.target = {40.0f, 50.0f, 60.0f, 1.0f};
  view.orientation[0] = 0.25f;  // pitch
  view.orientation[1] = 1.5f;   // yaw
  view.orientation[2] = -0.5f;  // roll
  ASSERT_TRUE(Q().cameraSlot(1, &slot));
  EXPECT_EQ(slot.firstPoint.x, 10.0f);
  EXPECT_EQ(slot.firstPoint.z, 30.0f);
  EXPECT_EQ(slot.secondPoint.y, 50.0f);
  EXPECT_EQ(slot.pitch, 0.25f);
  EXPECT_EQ(slot.yaw, 1.5f);
  EXPECT_EQ(slot.roll, -0.5f);
  EXPECT_FALSE(Q().cameraSlot(2, &slot));

  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  slots->AllocateStorage();
  RequestViewModule(slots, 0, 3, 1);
  ApplyViewModuleRequest(slots, 0, &render->cameraSlots[0]);
  auto* arms = ActiveViewModuleAs<CViewModuleArmsOperate>(slots, 0, [](int32_t kind) { return kind == 3; });
  ASSERT_NE(arms, nullptr);
  for (int32_t phase : {kArmsPhaseIdle, kArmsPhaseAiming, kArmsPhaseTracking, kArmsPhaseReturn}) {
    arms->phase = phase;
    EXPECT_EQ(Q().cameraKind3Mode2(), phase == kArmsPhaseTracking) << phase;
  }
}

TEST_F(BattleSoundServicesTest, TheBattleFlagStageMusicAndUnsetMembersAnswerFromTheirOwners) {
  SoundQueryFrame frame;
  GetGameSystem()->currentFrame.store(&frame);
  EXPECT_FALSE(Q().inBattle()) << "a screen that is not a 3D scene";
  frame.flags = kSceneFrameFlags;
  EXPECT_TRUE(Q().inBattle());
  GetGameSystem()->currentFrame.store(nullptr);
  EXPECT_FALSE(Q().inBattle()) << "no screen";

  StageInfoRecord* stage = GetStageInfoRecord(GetStageInfoTable(), 12);
  SetStageField(stage, STAGE_INDEX, 12);
  SetStageField(stage, STAGE_VALUE2, 41);
  EXPECT_EQ(Q().stageDefaultMusic(12), 41);
  EXPECT_EQ(Q().stageDefaultMusic(13), -1) << "a record not loaded (reset: index -1)";
  stage->value2 = 180;
  EXPECT_EQ(Q().stageDefaultMusic(12), -1) << "180: no value";
  EXPECT_EQ(Q().stageDefaultMusic(256), -1);

  // Owned by the battle scene, or by owners not built: their defaults.
  EXPECT_EQ(Q().playerUnit(0), -1);
  BattleUnitVoiceInfo info;
  EXPECT_FALSE(Q().unitVoiceInfo(0, &info));
  EXPECT_EQ(Q().characterVoiceCue(0, 0), -1);
  float distance = 0.0f;
  EXPECT_FALSE(Q().targetDistance(&distance));
}

// The script's music fade ramps one of the music manager's three faders;
// without a manager it does nothing.
TEST_F(BattleSoundServicesTest, TheScriptsMusicFadeRampsTheManagersTrackFader) {
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  services.fadeMusic(1, 30, 0.25f, 0.75f);  // no manager
  ASSERT_TRUE(CreateBgmManager());
  struct Case {
    int32_t track, frames;
    float start, target;
    uint32_t duration;  // of fader `track` afterwards
  };
  const Case cases[] = {{1, 30, 0.25f, 0.75f, 30}, {0, 0, 0.5f, 1.0f, 1}, {2, -5, 0.0f, 1.0f, 1}};
  for (const Case& c : cases) {
    services.fadeMusic(c.track, c.frames, c.start, c.target);
    const BgmFaders faders = GetBgmManager()->GetFaders();
    EXPECT_EQ(faders.duration[c.track], c.duration) << c.track;
    EXPECT_FLOAT_EQ(faders.start[c.track], c.start) << c.track;
    EXPECT_FLOAT_EQ(faders.target[c.track], c.target) << c.track;
    EXPECT_EQ(faders.elapsed[c.track], 0u) << c.track;
  }
  // A negative start level starts where the fader stands; a fader past the
  // three changes nothing.
  const BgmFaders before = GetBgmManager()->GetFaders();
  services.fadeMusic(1, 10, -1.0f, 0.5f);
  services.fadeMusic(3, 10, 0.1f, 0.1f);
  const BgmFaders after = GetBgmManager()->GetFaders();
  EXPECT_FLOAT_EQ(after.start[1], before.current[1]);
  EXPECT_EQ(after.duration[0], before.duration[0]);
  EXPECT_EQ(after.duration[2], before.duration[2]);
  DestroyBgmManager();
  RestoreSceneEventServices();
}

// The script's music plays the battle sound manager's request in place of
// its own track and leaves the track as the manager's default music,
// chosen again at once; a request outside 0..849 is no request.
TEST_F(BattleSoundServicesTest, TheScriptsMusicPlaysTheManagersRequestAndBecomesItsDefault) {
  InstallSceneEventServices();
  ScopedBattleData battle;
  const BattleEventServices& services = GetBattleEventServices();
  EXPECT_EQ(services.storedMusicTrack(), kNoMusicTrack) << "no battle sound manager";
  services.recordMusicTrack(12);  // no manager: nothing to record in
  ASSERT_TRUE(CreateBattleSoundManager());
  CBattleSoundManager* manager = GetBattleSoundManager();
  struct Case {
    int32_t request, pending, played;
  };
  const Case cases[] = {{-1, 20, 20}, {30, 20, 30}, {850, 21, 21}, {0, 22, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(CreateBgmManager());  // a fresh one: a play waits behind the one before
    SetBattleBgmRequest(c.request);
    SetBattleBgmDefault(-1);
    manager->bgmCountdown = 90;
    battle->pendingMusicTrack = c.pending;
    StartPendingBattleMusic();
    EXPECT_EQ(GetBgmManager()->GetNumberToPlay(), c.played) << c.request;
    EXPECT_EQ(GetBattleBgmDefault(), c.played) << c.request;
    EXPECT_EQ(manager->bgmCountdown, 0) << c.request;
    EXPECT_EQ(battle->pendingMusicTrack, kNoMusicTrack) << c.request;
    DestroyBgmManager();
  }
  RestoreSceneEventServices();
}

// An officer's picture word is the first word of his character row; rows
// past the persons' have none.
TEST_F(BattleSoundServicesTest, AnOfficersPictureIsTheFirstWordOfHisRow) {
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  Row(0)->person = 7;
  Row(2269)->person = 2269;
  Row(2270)->person = 5;
  struct Case {
    int32_t row, picture;
  };
  const Case cases[] = {{0, 7}, {2269, 2269}, {2270, -1}, {-1, -1}, {2360, -1}};
  for (const Case& c : cases) EXPECT_EQ(services.officerPicture(c.row), c.picture) << c.row;
  ReleaseCharacterTable();
  EXPECT_EQ(services.officerPicture(0), -1) << "no character table";
  ASSERT_TRUE(AllocateCharacterTable());
  RestoreSceneEventServices();
}

// A voice line's text and voice are the message store's text and voice
// number of its id: none until the message table is read, and for an id
// it does not hold.
TEST_F(BattleSoundServicesTest, AVoiceLinesTextComesFromTheMessageStore) {
  datawriters::XLTableWriter table({XL_KIND_INT32, XL_KIND_TEXT});
  for (int32_t r = 0; r < 8; ++r) table.AddRow({100 + r, "m" + std::to_string(r)});
  datawriters::LinkDataContainerWriter language(0);
  language.SetAlignment(16).Add(datawriters::BuildCompressedEntry(table.Build(), 0x4000));
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kMessageTextFileId, language.Build());
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  EXPECT_STREQ(services.messageText(3), "") << "no store";
  EXPECT_EQ(services.messageVoiceId(3), -1) << "no store";
  MessageTextStore* store = CreateMessageTextStore();
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(LoadMessageTexts(store));
  EXPECT_STREQ(services.messageText(3), "m3");
  EXPECT_STREQ(services.messageText(7), "m7");
  EXPECT_STREQ(services.messageText(8), "") << "past the table";
  EXPECT_STREQ(services.messageText(-1), "");
  EXPECT_EQ(services.messageVoiceId(3), 103) << "the voice number, not the id";
  EXPECT_EQ(services.messageVoiceId(8), -1) << "past the table";
  ReleaseMessageTextStore();
  RestoreSceneEventServices();
}

// The script's voices need the voice manager's data for their id, and the
// battle's voice notices wait while the battle's speech plays or starts.
TEST_F(BattleSoundServicesTest, TheScriptsVoicesAskTheVoiceManagerAndTheBattlesSpeech) {
  datawriters::LinkDataContainerWriter voices(0);
  voices.Add({1, 2, 3, 4}).Add(Bytes{});
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kVoiceFirstFile, voices.Build());
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  InstallSceneEventServices();
  const BattleEventServices& services = GetBattleEventServices();
  EXPECT_FALSE(services.loadVoiceData(0)) << "no voice manager";
  EXPECT_FALSE(services.battleVoicePlaying()) << "no battle sound manager";

  ASSERT_TRUE(CreateBattleSoundManager());
  EXPECT_FALSE(services.battleVoicePlaying());
  PlayVoiceLineOnChannel(0, 0, 0.0f);  // without a voice manager the line stays starting
  EXPECT_TRUE(services.battleVoicePlaying());
  GetBattleSoundManager()->ResetVoiceSlots();
  EXPECT_FALSE(services.battleVoicePlaying()) << "the active channel neither plays nor starts";

  ASSERT_TRUE(InitSoundManagers());
  LoadSoundManagersInitialData();
  struct Case {
    int32_t id;
    bool loaded;
  };
  const Case cases[] = {{0, true}, {1, false}, {2, false}, {23300, false}, {-1, false}};
  for (const Case& c : cases) EXPECT_EQ(services.loadVoiceData(c.id), c.loaded) << c.id;
  RestoreSceneEventServices();
}

// An item of effect kind 4..6 reaches the leader's own actor as an item
// to apply (not a read of its action state); a unit bound to no group has
// no actor.
TEST_F(BattleSoundServicesTest, AnItemForTheLeaderReachesItsActorsAction) {
  static CActDataBase* given = nullptr;
  static int32_t givenItem = -1;
  given = nullptr;
  givenItem = -1;
  actorServices_->applyItemToActor = [](CActDataBase* actor, CActModuleActionBase*, int32_t item) {
    given = actor;
    givenItem = item;
  };
  ScopedBattleData battle;
  InstallBattleActorServices();
  InstallSceneEventServices();
  SoundQueryActor* actor = Place(5, 7, {0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_NE(actor, nullptr);
  BattleUnitRecord& unit = battle->units[7];
  unit.index = 7;
  unit.side = 0;
  unit.group = kBattleNoGroup;
  const BattleEventServices& services = GetBattleEventServices();
  services.passItemToLeader(7, 45);
  EXPECT_EQ(given, nullptr) << "not bound to a group";
  unit.group = 12;
  services.passItemToLeader(7, 45);
  EXPECT_EQ(given, actor);
  EXPECT_EQ(givenItem, 45);
  EXPECT_EQ(actor->action.lastQuery, -1) << "the item is applied, not asked about";
  RestoreSceneEventServices();
  RestoreBattleActorServices();
}

// The active layout's sound points and the nearest sound line of a group,
// in the sound layer's vectors; nothing without a stage.
TEST_F(BattleSoundServicesTest, TheStagesSoundPointsAndLinesComeFromTheActiveLayout) {
  hxsl::Vec4 at{-1.0f, -1.0f, -1.0f, -1.0f};
  float distance = 0.0f;
  EXPECT_EQ(Q().soundPointCount(), 0) << "no stage";
  EXPECT_EQ(Q().soundPoint(0, &at), -1);
  EXPECT_EQ(Q().nearestGroundFeature(hxsl::Vec4{250.0f, 0.0f, 250.0f, 1.0f}, 0, &distance, &at), 854);
  EXPECT_EQ(distance, FLT_MAX);
  EXPECT_EQ(at.x, FLT_MAX);

  StageLayoutFixture stage;
  ASSERT_TRUE(stage.Make(4, 4));
  StageSoundPoint points[1] = {{1, 2, 6, 0}};
  StageSoundLine lines[1] = {{0, 0, 0, 3, 2, {}}};
  stage.layout.soundPoints = points;
  stage.layout.soundLines = lines;
  const uint16_t one = 1;
  std::memcpy(stage.layout.header + kStageHeaderSoundPointCount, &one, sizeof(one));
  std::memcpy(stage.layout.header + kStageHeaderSoundLineCount, &one, sizeof(one));
  EXPECT_EQ(Q().soundPointCount(), 1);
  EXPECT_EQ(Q().soundPoint(0, &at), 863);
  EXPECT_EQ(at.x, 750.0f);
  EXPECT_EQ(at.z, 1250.0f);
  EXPECT_EQ(at.w, 1.0f);
  EXPECT_EQ(Q().soundPoint(1, &at), -1) << "beyond the count";
  EXPECT_EQ(Q().nearestGroundFeature(hxsl::Vec4{1000.0f, 30.0f, 1000.0f, 1.0f}, 2, &distance, &at), 856);
  EXPECT_FLOAT_EQ(distance, 750.0f);
  EXPECT_EQ(at.x, 250.0f);
  EXPECT_EQ(at.z, 1000.0f);
  EXPECT_EQ(Q().nearestGroundFeature(hxsl::Vec4{1000.0f, 30.0f, 1000.0f, 1.0f}, 4, &distance, &at), -1);
  stage.layout.soundPoints = nullptr;
  stage.layout.soundLines = nullptr;
}

// ------------------------------------------------- the battle scene's set ---

TEST_F(BattleSoundServicesTest, ThePlayersUnitsAndTheirVoiceInfoComeFromThePlayerBlockAndTheirRows) {
  ScopedBattleData battle;
  battle->units[0].index = 0;
  battle->units[0].word30 = 3;
  BattlePlayerBlock* block = OnePlayer();
  ASSERT_NE(Place(5, 0, {500.0f, 0.0f, 700.0f, 1.0f}), nullptr);
  CharacterRecord* row = Row(kPlayerRow);
  row->officer = 120;
  row->model = 7;
  row->value18 = 45;
  const int16_t bands[4] = {8, 500, 229, 365};
  for (int32_t i = 0; i < 4; ++i) row->lookWords[i] = bands[i];

  const SoundManagersServices* before = &GetSoundManagersServices();
  InstallBattleSoundServices();
  EXPECT_NE(&GetSoundManagersServices(), before);
  EXPECT_EQ(Q().actorPosition, shellBattle_.actorPosition) << "the shell's members stay";

  EXPECT_EQ(Q().playerUnit(0), 0);
  EXPECT_EQ(Q().playerUnit(1), -1) << "player 1 takes no part with a player count of 1";
  hxsl::Vec4 at{};
  ASSERT_TRUE(Q().playerPosition(0, &at));
  EXPECT_EQ(at.x, 500.0f);
  EXPECT_EQ(at.z, 700.0f);
  EXPECT_FALSE(Q().playerPosition(1, &at));

  BattleUnitVoiceInfo info;
  ASSERT_TRUE(Q().unitVoiceInfo(0, &info));
  EXPECT_EQ(info.actor, 0);
  EXPECT_EQ(info.fourthWord, 3);
  EXPECT_TRUE(info.hasRow);
  EXPECT_EQ(info.characterId, 120);
  EXPECT_EQ(info.modelIndex, 7);
  EXPECT_EQ(info.motionKey, 45);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(info.bandKeys[i], bands[i]) << i;
  EXPECT_FALSE(Q().unitVoiceInfo(1, &info)) << "a unit that is no player's has no known row";
  EXPECT_FALSE(Q().unitVoiceInfo(150, &info));

  // The second player joins; a row outside the table is no row.
  block->playerCount = 2;
  block->players[1].modelRow = kCharacterCount;
  EXPECT_EQ(Q().playerUnit(1), 1);
  ASSERT_TRUE(Q().unitVoiceInfo(1, &info));
  EXPECT_FALSE(info.hasRow);

  // Without a current block nobody takes part.
  ClearCurrentBattlePlayerBlock();
  EXPECT_EQ(Q().playerUnit(0), -1);
  EXPECT_FALSE(Q().unitVoiceInfo(0, &info));

  RestoreBattleSoundServices();
  EXPECT_EQ(&GetSoundManagersServices(), before);
  RestoreBattleSoundServices();
  EXPECT_EQ(&GetSoundManagersServices(), before) << "a second restore changes nothing";
}

// A unit that is no player's speaks while the binding holds it in a group
// slot: through the actor of its own index, with the master row the
// binding gave it; off the field it has nothing to say.
TEST_F(BattleSoundServicesTest, ABoundUnitSpeaksThroughItsOwnActorWithItsMasterRow) {
  ScopedBattleData battle;
  OnePlayer();
  BattleUnitRecord& unit = battle->units[7];
  unit.index = 7;
  unit.word30 = 4;
  unit.masterRow = kPlayerRow;
  CharacterRecord* row = Row(kPlayerRow);
  row->officer = 300;
  row->model = 11;
  InstallBattleSoundServices();

  BattleUnitVoiceInfo info;
  EXPECT_FALSE(Q().unitVoiceInfo(7, &info)) << "not bound to a group";
  unit.group = 12;
  ASSERT_TRUE(Q().unitVoiceInfo(7, &info));
  EXPECT_EQ(info.actor, 7);
  EXPECT_EQ(info.fourthWord, 4);
  EXPECT_TRUE(info.hasRow);
  EXPECT_EQ(info.characterId, 300);
  EXPECT_EQ(info.modelIndex, 11);
  unit.masterRow = -1;
  ASSERT_TRUE(Q().unitVoiceInfo(7, &info));
  EXPECT_FALSE(info.hasRow) << "a unit without a master row has no bank";
  unit.index = kBattleNoUnit;
  EXPECT_FALSE(Q().unitVoiceInfo(7, &info)) << "a record that names no unit";
  RestoreBattleSoundServices();
}

// The crowd counts both sides' units on the field within 10 coarse cells
// of the player's actor, the player's own unit at the player's actor.
TEST_F(BattleSoundServicesTest, TheUnitsNearAPlayerAreThoseOnTheFieldWithinTenCells) {
  ScopedBattleData battle;
  BattlePlayerBlock* block = OnePlayer();
  block->players[0].actor = 20;  // not the actor numbered like its unit
  ASSERT_NE(Place(5, 20, {500.0f, 0.0f, 700.0f, 1.0f}), nullptr);  // cell (2, 2)
  struct Case {
    int32_t unit, side, group;
    uint8_t flags;
    float x, z;
    bool placed, counted;
  };
  const Case cases[] = {
      {0, 0, kBattleNoGroup, 0, 0.0f, 0.0f, false, true},  // the player's own, at actor 20
      {3, 1, 5, 0, 3249.0f, 3249.0f, true, true},           // cell (12, 12): the reach's edge
      {4, 0, 5, 0, 3250.0f, 700.0f, true, false},           // cell 13: beyond
      {5, 1, 5, 0, 0.0f, 0.0f, true, true},                 // cell (0, 0)
      {6, 0, 5, kUnitFlagDefeated, 500.0f, 700.0f, true, false},
      {7, 0, kBattleNoGroup, 0, 500.0f, 700.0f, true, false},  // not bound
      {8, 2, 5, 0, 500.0f, 700.0f, true, false},               // no side
      {9, 0, 5, 0, 0.0f, 0.0f, false, false},                  // no actor
  };
  int32_t expected = 0;
  for (const Case& c : cases) {
    BattleUnitRecord& unit = battle->units[c.unit];
    unit.index = c.unit;
    unit.side = c.side;
    unit.group = c.group;
    unit.flags = c.flags;
    if (c.placed) {
      ASSERT_NE(Place(5, c.unit, {c.x, 0.0f, c.z, 1.0f}), nullptr) << c.unit;
    }
    if (c.counted) ++expected;
  }
  InstallBattleSoundServices();
  EXPECT_EQ(Q().unitsNearPlayer(0), expected);
  EXPECT_EQ(CountUnitsNearCell(2, 2, 0), 1) << "the player's unit";
  EXPECT_EQ(CountUnitsNearCell(2, 2, 1), 2);
  EXPECT_EQ(CountUnitsNearCell(2, 2, 2), 0);
  EXPECT_EQ(CountUnitsNearCell(23, 2, 1), 0) << "unit 3 is 11 cells off";
  EXPECT_EQ(Q().unitsNearPlayer(1), 0) << "player 1 takes no part";
  battle->units[3].index = kBattleNoUnit;
  EXPECT_EQ(Q().unitsNearPlayer(0), expected - 1) << "a record that names no unit";
  ClearCurrentBattlePlayerBlock();
  EXPECT_EQ(Q().unitsNearPlayer(0), 0) << "no player";
  RestoreBattleSoundServices();
}

// Positions far off the field or not numbers, and cells at the ends of the
// int range, neither count nor overflow while the cells are worked out.
TEST_F(BattleSoundServicesTest, FarOffPositionsAndExtremeCellsCountNothingWithoutOverflow) {
  ScopedBattleData battle;
  OnePlayer();
  ASSERT_NE(Place(5, 0, {500.0f, 0.0f, 700.0f, 1.0f}), nullptr);
  battle->units[0].index = 0;
  battle->units[0].side = 0;
  const float far[] = {1e30f, -1e30f, 3e9f, -3e9f};
  for (int32_t i = 0; i < 4; ++i) {
    BattleUnitRecord& unit = battle->units[3 + i];
    unit.index = 3 + i;
    unit.side = 1;
    unit.group = 5;
    ASSERT_NE(Place(5, 3 + i, {far[i], 0.0f, far[3 - i], 1.0f}), nullptr);
  }
  InstallBattleSoundServices();
  EXPECT_EQ(Q().unitsNearPlayer(0), 1) << "only the player's own unit";
  EXPECT_EQ(CountUnitsNearCell(INT32_MIN, INT32_MIN, 1), 0);
  EXPECT_EQ(CountUnitsNearCell(INT32_MAX, INT32_MAX, 1), 0);
  EXPECT_EQ(CountUnitsNearCell(INT32_MAX, INT32_MIN, 0), 0);
  // Such a position reads a coarse cell far past the field on both axes.
  int32_t x = 0;
  int32_t z = 0;
  WorldToCoarseCell(hxgl::S_VECTOR4{1e30f, 0.0f, -1e30f, 1.0f}, &x, &z);
  EXPECT_GT(x, 1000000);
  EXPECT_GT(z, 1000000);
  RestoreBattleSoundServices();
}

// A player's voice is placed on the player's own actor (the listener's),
// not on the actor numbered like its unit, and the unit record's fourth
// word counts only while the record names a unit.
TEST_F(BattleSoundServicesTest, APlayersVoiceInfoNamesThePlayersOwnActor) {
  ScopedBattleData battle;
  battle->units[4].word30 = 2;  // still "no unit" (index 150)
  BattlePlayerBlock* block = OnePlayer();
  block->players[0].unit = 4;
  block->players[0].actor = 9;
  ASSERT_NE(Place(5, 9, {10.0f, 0.0f, 20.0f, 1.0f}), nullptr);
  ASSERT_NE(Place(5, 4, {900.0f, 0.0f, 900.0f, 1.0f}), nullptr);
  InstallBattleSoundServices();

  BattleUnitVoiceInfo info;
  ASSERT_TRUE(Q().unitVoiceInfo(4, &info));
  EXPECT_EQ(info.actor, 9);
  EXPECT_EQ(info.fourthWord, 0) << "a record that names no unit";
  hxsl::Vec4 voiceAt{};
  hxsl::Vec4 listenerAt{};
  ASSERT_TRUE(Q().actorPosition(info.actor, &voiceAt));
  ASSERT_TRUE(Q().playerPosition(0, &listenerAt));
  EXPECT_EQ(voiceAt.x, listenerAt.x);
  EXPECT_EQ(voiceAt.z, listenerAt.z);
  battle->units[4].index = 4;
  ASSERT_TRUE(Q().unitVoiceInfo(4, &info));
  EXPECT_EQ(info.fourthWord, 2);
  EXPECT_FALSE(Q().unitVoiceInfo(0, &info)) << "the actor's number is no unit of the player's";
  EXPECT_FALSE(Q().unitVoiceInfo(4, nullptr));

  // Player indexes outside 0..1 and a null output name nothing.
  block->playerCount = 2;
  for (int32_t player : {-1, 2, kBattlePlayerCount + 5}) {
    EXPECT_EQ(GetBattlePlayerUnit(player), -1) << player;
    float point[4];
    EXPECT_FALSE(GetBattlePlayerActorPosition(player, point)) << player;
    hxsl::Vec4 at{};
    EXPECT_FALSE(Q().playerPosition(player, &at)) << player;
  }
  EXPECT_FALSE(GetBattlePlayerActorPosition(0, nullptr));
  EXPECT_FALSE(Q().playerPosition(0, nullptr));
}

TEST_F(BattleSoundServicesTest, ASecondInstallationKeepsTheSetToPutBack) {
  const SoundManagersServices* before = &GetSoundManagersServices();
  InstallBattleSoundServices();
  InstallBattleSoundServices();
  EXPECT_EQ(Q().playerUnit, &GetBattlePlayerUnit);
  RestoreBattleSoundServices();
  EXPECT_EQ(&GetSoundManagersServices(), before);
}

// A set installed over the battle's while it runs stays when the battle's
// is restored, and the battle's remembered set is forgotten: a later
// restore changes nothing and a new installation starts afresh.
TEST_F(BattleSoundServicesTest, ASetInstalledAfterTheBattlesStaysAtTheRestore) {
  const SoundManagersServices* before = &GetSoundManagersServices();
  InstallBattleSoundServices();
  SoundManagersServices later = GetSoundManagersServices();
  later.battle.playerUnit = [](int32_t) { return 42; };
  later.battle.characterVoiceCue = [](int32_t, int32_t) { return 7; };
  InstallSoundManagersServices(&later);
  RestoreBattleSoundServices();
  EXPECT_EQ(&GetSoundManagersServices(), &later);
  RestoreBattleSoundServices();
  EXPECT_EQ(&GetSoundManagersServices(), &later);

  InstallBattleSoundServices();
  EXPECT_EQ(Q().playerUnit, &GetBattlePlayerUnit);
  EXPECT_EQ(Q().characterVoiceCue(0, 0), 7) << "copied from the set then in place";
  RestoreBattleSoundServices();
  EXPECT_EQ(&GetSoundManagersServices(), &later);
  InstallSoundManagersServices(before);
}

// ------------------------------------------------------ the scene's calls ---

// When a battle's resources have loaded, its ambience starts anew from the
// stage's ambient table; the in-battle menu pauses the battle's sound and
// going back to the battle from it (or from an event) resumes it, while
// leaving through the menu's exit keeps it paused.
TEST_F(BattleSoundServicesTest, TheLoadedBattleReloadsItsAmbienceAndTheMenuPausesItsSound) {
  datawriters::XLTableWriter table({3, 3, 3, 3, 3, 3});
  table.AddRow({2, 0, 1, 0, 0, 0});
  const Bytes image = table.Build();
  datawriters::LinkDataArchiveWriter writer;
  writer.AddStored(kAmbientTableFile, image);
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(CreateBattleSoundManager());
  CBattleSoundManager* sound = GetBattleSoundManager();
  sound->ambientTable[1] = {3, 0x1F};  // an earlier battle's row
  sound->ambientHandles[4] = 1234;

  CBattleMain scene;
  scene.SetSceneState(PhaseWord(BattlePhase::ResourceLoad));
  scene.ChangePhase(PhaseWord(BattlePhase::Preparation));
  CancelBackRead(0, &PreparationJob);
  EXPECT_EQ(sound->ambientTable[0].value, 2);
  EXPECT_EQ(sound->ambientTable[0].flags, 0x2);
  EXPECT_EQ(sound->ambientTable[1].value, 255) << "the earlier battle's row is gone";
  EXPECT_EQ(sound->ambientTable[1].flags, 0);
  EXPECT_EQ(sound->ambientHandles[4], 0);

  struct Step {
    BattlePhase from, to;
    bool suspended;
  };
  const Step steps[] = {
      {BattlePhase::Running, BattlePhase::Menu, true},     {BattlePhase::Menu, BattlePhase::Running, false},
      {BattlePhase::Running, BattlePhase::Event, false},   {BattlePhase::Running, BattlePhase::Menu, true},
      {BattlePhase::Menu, BattlePhase::MenuExit, true},    {BattlePhase::MenuExit, BattlePhase::Running, true},
      {BattlePhase::Event, BattlePhase::Running, false},
  };
  for (const Step& step : steps) {
    scene.SetSceneState(PhaseWord(step.from));
    scene.ChangePhase(PhaseWord(step.to));
    EXPECT_EQ(sound->suspended, step.suspended) << PhaseWord(step.from) << " -> " << PhaseWord(step.to);
  }
  // The menu's exit queued its flags' clearing.
  GameModeState* mode = GetGameModeState();
  for (auto* word : {&mode->flagsA, &mode->flagsB, &mode->clearRequestA, &mode->clearRequestB}) word->store(0);
}

// A battle whose preparation slots do nothing: its preparation job only
// marks the battle prepared.
class QuietPreparationBattle final : public CBattleMain {
 public:
  void Hook43() override {}
  void Hook44() override {}
  void Hook47() override {}
  void OnBattleStagesLoaded() override {}
};

// The music the player chose in the loading window becomes the battle's
// music request once the preparation has finished; no choice, a number
// beyond the music, or no loading window leaves the request alone.
TEST_F(BattleSoundServicesTest, TheMusicChosenInTheLoadingWindowBecomesTheBattlesRequest) {
  ASSERT_TRUE(CreateBattleSoundManager());
  ASSERT_TRUE(StartBackReaders());
  QuietPreparationBattle scene;
  struct Case {
    bool window;
    int32_t chosen;
    int32_t request;
  };
  const Case cases[] = {{true, 120, 120}, {true, 0, 0}, {true, -1, 7}, {true, 850, 7}, {false, 120, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chosen << (c.window ? "" : " no window"));
    if (c.window) {
      ASSERT_NE(CreateLoadingWindow(), nullptr);
    }
    SetChosenLoadingBgm(c.chosen);
    SetBattleBgmRequest(7);
    scene.SetSceneState(PhaseWord(BattlePhase::Preparation));
    scene.SetWorkerSceneState(PhaseWord(BattlePhase::Preparation));
    ASSERT_TRUE(RequestBackRead(0, &PreparationJob, nullptr, kBattleJobPriority));
    for (int32_t i = 0; i < 200000 && GetBackReadResultLocked(0, &PreparationJob) != kBackReadDone; ++i) {
      PollBackReaders();
      std::this_thread::yield();
    }
    ASSERT_EQ(GetBackReadResultLocked(0, &PreparationJob), kBackReadDone);
    scene.Update();
    EXPECT_EQ(scene.GetRequestedPhase(), PhaseWord(BattlePhase::Start));
    EXPECT_EQ(GetBattleBgmRequest(), c.request);
    CloseLoadingWindow();
  }
  SetChosenLoadingBgm(-1);
  ShutdownBackReaders();
  GameModeState* mode = GetGameModeState();
  for (auto* word : {&mode->flagsA, &mode->flagsB, &mode->clearRequestA, &mode->clearRequestB}) word->store(0);
}

// ------------------------------------------------------------ end to end ---

// A player's unit whose model row names voice bank 0: with only the
// shell's set its voice and officer action sound are refused (no unit
// voice information); with the battle scene's set they play, and the
// actor's motion, motion time and action events decide through the actor
// manager whether a voice is cut.
TEST_F(BattleSoundServicesTest, APlayersVoiceAndOfficerSoundPlayOnceTheBattleIsInstalled) {
  datawriters::LinkDataArchiveWriter writer;
  const int cues[] = {18, 128, 128, 89, 42, 42, 42, 42, 42, 128};
  for (int bank = 0; bank < 10; ++bank) writer.AddStored(30416 + bank, SoundBankFile(cues[bank]));
  writer.AddStored(30417 + 11, SoundBankFile(28));
  ASSERT_TRUE(WriteArchive(writer));
  ASSERT_TRUE(InitFileSystem());
  ASSERT_TRUE(InitSoundManagers());
  LoadSoundManagersInitialData();
  ASSERT_TRUE(AcquireVoiceTypeBank(0));
  ASSERT_TRUE(CreateBattleSoundManager());

  ScopedBattleData battle;
  OnePlayer();
  SoundQueryActor* actor = Place(5, 0, {500.0f, 0.0f, 700.0f, 1.0f});
  ASSERT_NE(actor, nullptr);
  CharacterRecord* row = Row(kPlayerRow);
  row->officer = 120;  // a playable officer: the cue is chosen by the motion
  row->model = 0;
  row->lookWords[0] = 8;
  const hxsl::Vec4 at{500.0f, 0.0f, 700.0f, 1.0f};
  const int32_t officerCue = 625;  // officer cue 4 of the unit's bank

  EXPECT_FALSE(PlayUnitVoice(1, 0, 1.0f)) << "the shell's set alone knows no unit's row";
  int32_t handle = 77;
  EXPECT_FALSE(PlayActionSe(at, officerCue, 0, &handle, 1.0f));
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(CountSePlaying(kSeOfficerFirst + 1), 0);

  InstallBattleSoundServices();
  EXPECT_TRUE(PlayUnitVoice(1, 0, 1.0f));
  EXPECT_EQ(CountSePlaying(kSeOfficerFirst + 1), 1) << "the player's officer bank, cue 1";
  ASSERT_TRUE(PlayActionSe(at, officerCue, 0, &handle, 1.0f));
  EXPECT_NE(handle, 0);
  EXPECT_EQ(CountSePlaying(kSeOfficerFirst + 4), 1);

  // Motion 1541 of band key 8 is cut from time 107 on; action event 20
  // without 58 cuts any voice.
  struct Case {
    int32_t motion;
    float time;
    uint64_t events;
    bool plays;
  };
  const Case cases[] = {{1541, 106.0f, 0, true},
                        {1541, 107.0f, 0, false},
                        {1500, 500.0f, 0, true},
                        {-1, 0.0f, 1u << 20, false},
                        {-1, 0.0f, (1u << 20) | (1ull << 58), true}};
  int32_t cue = 10;  // a cue of its own per case
  for (const Case& c : cases) {
    actor->action.node = c.motion;
    actor->action.actionTime = c.time;
    actor->action.events = c.events;
    EXPECT_EQ(PlayUnitVoice(cue, 0, 1.0f), c.plays) << c.motion << " " << c.time << " " << c.events;
    EXPECT_EQ(CountSePlaying(kSeOfficerFirst + cue), c.plays ? 1 : 0) << c.motion;
    ++cue;
  }
}

// The HUD's focus sprite follows the view's player actor as the actor
// manager holds it; a player without an actor, or the event camera (whose
// point waits for its owner), gives no point.
TEST_F(BattleSoundServicesTest, TheHudFocusFollowsThePlayersActor) {
  ASSERT_NE(Place(5, 3, {1200.0f, 40.0f, 5300.0f, 1.0f}), nullptr);
  actorServices_->playerActorIndex = [](int32_t player) { return player == 0 ? 3 : 9; };
  InstallBattleHudServices();
  const auto focus = GetHudServices().focusPoint;
  ASSERT_NE(focus, nullptr);
  float at[3] = {};
  ASSERT_TRUE(focus(0, false, at));
  EXPECT_EQ(at[0], 1200.0f);
  EXPECT_EQ(at[1], 40.0f);
  EXPECT_EQ(at[2], 5300.0f);
  EXPECT_FALSE(focus(0, true, at)) << "under the event camera";
  EXPECT_FALSE(focus(1, false, at)) << "actor 9 is not on the field";
  EXPECT_FALSE(focus(2, false, at));
  RestoreBattleHudServices();
}

}  // namespace
