#include "game/event/demo/demo_wrappers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/resource/act_rsc_info.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_reads.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/game_state_root.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_entry_release.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_track_records.h"
#include "sound/managers/bgm_manager.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/game/actor/core/scripted_actor.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

void ExpectVector(const hxgl::S_VECTOR4& v, float x, float y, float z, float w) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
  EXPECT_FLOAT_EQ(v.w, w);
}

std::vector<std::string>& EffectLog() {
  static std::vector<std::string> log;
  return log;
}

// An event scene with its three tables and one entry, the actor manager up
// for the index rings and the hand-backs.
class DemoWrappersTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    ResetPool2IndexRing(manager_);
    savedScene_ = gDemoEventScene;
    scene_.actorTable = actors_.get();
    scene_.propTable = props_.get();
    scene_.eventObjects = objects_.get();
    scene_.entries = entries_;
    scene_.currentEntry = 0;
    gDemoEventScene = &scene_;
    GameModeState* mode = GetGameModeState();
    savedFlagsA_ = mode->flagsA.load();
    mode->flagsA.store(0);
    EffectLog().clear();
  }
  void TearDown() override {
    GetGameModeState()->flagsA.store(savedFlagsA_);
    gDemoEventScene = savedScene_;
    ActorCoreTest::TearDown();
  }

  DemoActorHead* Head(int32_t index, int32_t row, int32_t listKind) {
    heads_.push_back(std::make_unique<DemoActorHead>());
    DemoActorHead* head = heads_.back().get();
    head->actorIndex = index;
    head->indexAssigned = 1;
    head->characterRow = row;
    head->listKind = listKind;
    return head;
  }

  std::unique_ptr<DemoActorTable> actors_ = std::make_unique<DemoActorTable>();
  std::unique_ptr<DemoPropTable> props_ = std::make_unique<DemoPropTable>();
  std::unique_ptr<DemoEventObjectList> objects_ = std::make_unique<DemoEventObjectList>();
  std::vector<std::unique_ptr<DemoActorHead>> heads_;
  DemoSceneEntry entries_[kDemoSceneEntries];
  DemoEventScene scene_;
  DemoEventScene* savedScene_ = nullptr;
  uint32_t savedFlagsA_ = 0;
};

TEST_F(DemoWrappersTest, ActorTableFormsLeaveTheirOutputAloneWithoutTheTable) {
  gDemoEventScene = nullptr;
  DemoActorHead* head = Head(310, 2308, 0);
  RegisterCurrentDemoActor(310, 0, head);
  SetCurrentDemoActorVectorA(310, {1.0f, 2.0f, 3.0f, 4.0f});
  hxgl::S_VECTOR4 out{7.0f, 7.0f, 7.0f, 7.0f};
  GetCurrentDemoActorVectorA(310, &out);
  GetCurrentPlayerModelVector(&out);
  CopyDemoPlayerRotation(&out);
  ExpectVector(out, 7.0f, 7.0f, 7.0f, 7.0f);
  ReleaseCurrentDemoActor(310, 0);
  ReleaseCurrentDemoActors();
  EXPECT_EQ(actors_->byIndex[10], nullptr);
  EXPECT_EQ(head->actorIndex, 310);
}

TEST_F(DemoWrappersTest, ActorTableFormsActOnTheScenesTable) {
  DemoActorHead* player = Head(310, 2308, 1);
  DemoActorHead* other = Head(449, 500, 0);
  player->rotation = {0.5f, 1.5f, 2.5f, 0.0f};
  RegisterCurrentDemoActor(310, 1, player);
  RegisterCurrentDemoActor(449, 0, other);
  EXPECT_EQ(actors_->player, player);
  EXPECT_EQ(actors_->lists[1][0], player);

  SetCurrentDemoActorVectorA(449, {1.0f, 2.0f, 3.0f, 4.0f});
  SetCurrentDemoActorVectorB(449, {5.0f, 6.0f, 7.0f, 8.0f});
  hxgl::S_VECTOR4 out{};
  GetCurrentDemoActorVectorA(449, &out);
  ExpectVector(out, 1.0f, 2.0f, 3.0f, 4.0f);
  ExpectVector(other->vectorC, 5.0f, 6.0f, 7.0f, 8.0f);  // the head keeps vector B here

  CopyDemoPlayerRotation(&out);
  ExpectVector(out, 0.5f, 1.5f, 2.5f, 0.0f);

  // A negative index is not the table's business; a real one is handed back.
  ReleaseCurrentDemoActor(-1, 1);
  EXPECT_EQ(actors_->byIndex[10], player);
  ReleaseCurrentDemoActor(310, 1);
  EXPECT_EQ(actors_->byIndex[10], nullptr);
  EXPECT_EQ(player->actorIndex, -1);
  EXPECT_EQ(player->indexAssigned, 0);

  // Without a player entry the output keeps its value.
  out = {9.0f, 9.0f, 9.0f, 9.0f};
  CopyDemoPlayerRotation(&out);
  ExpectVector(out, 9.0f, 9.0f, 9.0f, 9.0f);

  ReleaseCurrentDemoActors();
  EXPECT_EQ(actors_->byIndex[149], nullptr);
  EXPECT_EQ(other->actorIndex, -1);
}

TEST_F(DemoWrappersTest, PropsEnterOnlyUnderTheirCodeRangeAndAFullListKeepsTheReference) {
  DemoObjectTrack tracks[4];
  const int32_t codes[] = {1251, 1702, 1252, 1701};
  for (int32_t i = 0; i < 4; ++i) {
    tracks[i].actorCode = codes[i];
    InsertCurrentDemoProp(&tracks[i], codes[i]);
  }
  EXPECT_EQ(props_->byCode[0], &tracks[2]);
  EXPECT_EQ(props_->byCode[kDemoPropSlots - 1], &tracks[3]);
  EXPECT_EQ(props_->list[0], &tracks[2]);
  EXPECT_EQ(props_->list[1], &tracks[3]);
  EXPECT_EQ(props_->list[2], nullptr);

  // Every place of the list taken: the reference is still set.
  std::vector<DemoObjectTrack> filler(kDemoPropSlots);
  for (int32_t i = 0; i < kDemoPropSlots; ++i) props_->list[i] = &filler[i];
  ASSERT_NE(PlaceTestActor(manager_, 107, 1300), nullptr);
  DemoObjectTrack late;
  late.actorCode = 1300;
  late.localPosition = {50.0f, 0.0f, 70.0f, 1.0f};
  InsertCurrentDemoProp(&late, 1300);
  EXPECT_EQ(props_->byCode[1300 - 1252], &late);
  EXPECT_EQ(props_->list[kDemoPropSlots], nullptr);
  // ... and its object is put in place all the same.
  EXPECT_FLOAT_EQ(GetActorPosition(1300)->x, 50.0f);
  EXPECT_FLOAT_EQ(GetActorPosition(1300)->z, 70.0f);

  gDemoEventScene = nullptr;
  DemoObjectTrack lost;
  InsertCurrentDemoProp(&lost, 1400);
  EXPECT_EQ(props_->byCode[1400 - 1252], nullptr);
}

TEST_F(DemoWrappersTest, RemovingAPropHandsItsCodeBackAndClosesTheList) {
  DemoObjectTrack tracks[3];
  const int32_t codes[] = {1252, 1400, 1701};
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_NE(PlaceTestActor(manager_, 107, codes[i]), nullptr);
    tracks[i].actorCode = codes[i];
    InsertCurrentDemoProp(&tracks[i], codes[i]);
  }
  struct Case {
    int32_t code;
    int32_t secondPlace;  // the track at list place 1 afterwards
  };
  // Out of range, and in range without a prop: nothing changes; a removed
  // prop's later neighbour moves down.
  const Case cases[] = {{1251, 1}, {1702, 1}, {1300, 1}, {1400, 2}, {1400, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    RemoveCurrentDemoProp(c.code);
    EXPECT_EQ(props_->list[1], &tracks[c.secondPlace]);
  }
  EXPECT_EQ(tracks[1].actorCode, -1);
  EXPECT_EQ(manager_->actors[1400], nullptr);
  EXPECT_EQ(props_->byCode[1400 - 1252], nullptr);
  EXPECT_EQ(props_->list[0], &tracks[0]);
  EXPECT_EQ(props_->list[2], nullptr);
  EXPECT_NE(manager_->actors[1252], nullptr);

  gDemoEventScene = nullptr;
  RemoveCurrentDemoProp(1701);
  EXPECT_EQ(props_->byCode[kDemoPropSlots - 1], &tracks[2]);
  EXPECT_EQ(tracks[2].actorCode, 1701);
}

TEST_F(DemoWrappersTest, AnObjectCodeIsTakenOnlyWhenTheTrackHasNone) {
  DemoObjectTrack own;
  own.actorCode = 1500;
  EXPECT_EQ(GetDemoObjectCode(&own, GetDemoEntryHost()), 1500);
  DemoObjectTrack fresh;
  const int32_t taken = GetDemoObjectCode(&fresh, GetDemoEntryHost());
  EXPECT_GE(taken, 0);
  EXPECT_EQ(fresh.actorCode, taken);
  EXPECT_EQ(GetDemoObjectCode(&fresh, GetDemoEntryHost()), taken) << "kept once taken";
  DemoObjectTrack hostless;
  EXPECT_EQ(GetDemoObjectCode(&hostless, nullptr), -1);
  EXPECT_EQ(GetDemoObjectCode(nullptr, GetDemoEntryHost()), -1);
}

// Only demo actor indices go back to the actor manager; every entry ends
// unbound.
TEST_F(DemoWrappersTest, UnbindingAnEntryHandsBackOnlyDemoActorIndices) {
  struct Case {
    int32_t index;
    bool handedBack;
  };
  const Case cases[] = {{300, true}, {449, true}, {299, false}, {450, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    if (c.index >= 0) {
      ASSERT_NE(PlaceTestActor(manager_, c.handedBack ? 127 : 107, c.index), nullptr);
    }
    DemoActorHead* head = Head(c.index, 500, 0);
    UnbindDemoActorEntry(head, GetDemoEntryHost());
    EXPECT_EQ(head->actorIndex, -1);
    EXPECT_EQ(head->indexAssigned, 0);
    if (c.index >= 0) {
      EXPECT_EQ(manager_->actors[c.index] == nullptr, c.handedBack);
    }
  }
  DemoActorHead* kept = Head(320, 500, 0);
  UnbindDemoActorEntry(kept, nullptr);
  EXPECT_EQ(kept->actorIndex, 320);
  UnbindDemoActorEntry(nullptr, GetDemoEntryHost());
}

TEST_F(DemoWrappersTest, ReleasingAnObjectCodeTestsNoRange) {
  // A prop's code and one past the prop range: both actors are handed back.
  for (int32_t code : {1300, 1802}) {
    SCOPED_TRACE(code);
    ASSERT_NE(PlaceTestActor(manager_, code == 1300 ? 107 : 127, code), nullptr);
    DemoObjectTrack track;
    track.actorCode = code;
    ReleaseDemoObjectCode(&track);
    EXPECT_EQ(track.actorCode, -1);
    EXPECT_EQ(manager_->actors[code], nullptr);
  }
  DemoObjectTrack empty;
  empty.actorCode = 5;
  ReleaseDemoObjectCode(&empty);
  EXPECT_EQ(empty.actorCode, -1);
  DemoObjectTrack none;
  ReleaseDemoObjectCode(&none);
  EXPECT_EQ(none.actorCode, -1);
  ReleaseDemoObjectCode(nullptr);
}

TEST_F(DemoWrappersTest, RunningEffectsEndByTheirPlace) {
  ScopedServices<&GetDemoServices, &InstallDemoServices> demo;
  demo->effectExists = [](int32_t handle) { return handle != 9; };
  demo->stopEffect = [](int32_t handle, bool now) {
    EffectLog().push_back("stop " + std::to_string(handle) + (now ? " now" : ""));
  };
  demo->endEffect = [](int32_t handle, bool now) {
    EffectLog().push_back("end " + std::to_string(handle) + (now ? " now" : ""));
  };
  DemoEffectTrack placed;
  placed.kind = 0;
  placed.effectHandle = 7;
  DemoEffectTrack onActor;
  onActor.kind = 2;
  onActor.effectHandle = 8;
  DemoEffectTrack gone;
  gone.effectHandle = 9;
  objects_->running[0] = &placed;
  objects_->running[kDemoEventObjectSlots] = &onActor;
  objects_->running[5] = &gone;
  for (int32_t n : {0, kDemoEventObjectSlots, 5, 1, -1, kDemoEventObjectSlots + 1}) EndRunningDemoEffect(n);
  EXPECT_EQ(EffectLog(), (std::vector<std::string>{"stop 7", "end 8"}));
  EXPECT_EQ(gone.effectHandle, -1);

  gDemoEventScene = nullptr;
  EndRunningDemoEffect(0);
  EXPECT_EQ(EffectLog().size(), 2u);
}

TEST_F(DemoWrappersTest, KeyFindersReadTheCurrentEntry) {
  DemoActorTrack tracks[2];
  tracks[0].slot = 3;
  tracks[1].pairFlag = 1;
  entries_[1].actors = tracks;
  entries_[1].actorCount = 2;
  EXPECT_EQ(FindCurrentActorIndexByKeyA(3), -1);  // entry 0 has no tracks
  scene_.currentEntry = 1;
  const int32_t a = FindCurrentActorIndexByKeyA(3);
  EXPECT_GE(a, 300);
  EXPECT_EQ(FindCurrentActorIndexByKeyA(3), a);
  EXPECT_EQ(FindCurrentActorIndexByKeyA(4), -1);
  const int32_t b = FindCurrentActorIndexByKeyB(1);
  EXPECT_GE(b, 300);
  EXPECT_NE(b, a);
  scene_.currentEntry = -1;
  EXPECT_EQ(FindCurrentActorIndexByKeyA(3), -1);
  EXPECT_EQ(FindCurrentActorIndexByKeyB(1), -1);
}

// Key A's actor loses its eye-line target and key B's its reins target;
// an index outside the demo actors, or a key no track has, touches nothing.
TEST_F(DemoWrappersTest, KeyedActorsLoseTheirEyeLineAndReinsTargets) {
  DemoActorTrack tracks[3];
  tracks[0].slot = 3;
  tracks[1].pairFlag = 1;
  tracks[2].slot = 8;
  tracks[2].head.actorIndex = 7;  // not a demo actor index
  tracks[2].head.indexAssigned = 1;
  entries_[0].actors = tracks;
  entries_[0].actorCount = 3;
  const int32_t a = FindCurrentActorIndexByKeyA(3);
  const int32_t b = FindCurrentActorIndexByKeyB(1);
  ASSERT_GE(a, 300);
  ASSERT_GE(b, 300);
  ScriptedActor actors[3];
  const int32_t indices[] = {a, b, 7};
  for (int32_t i = 0; i < 3; ++i) manager_->actors[indices[i]] = &actors[i];

  ClearKeyAActorEyeLine(3);
  ClearKeyBActorReins(1);
  ClearKeyAActorEyeLine(8);
  ClearKeyBActorReins(8);
  ClearKeyAActorEyeLine(4);
  scene_.currentEntry = -1;
  ClearKeyAActorEyeLine(3);
  ClearKeyBActorReins(1);
  EXPECT_EQ(actors[0].model.eyeLines, (std::vector<std::vector<int32_t>>{{0, 0, -1, -1}}));
  EXPECT_EQ(actors[1].model.reins, (std::vector<std::pair<bool, int32_t>>{{false, -1}}));
  EXPECT_TRUE(actors[0].model.reins.empty());
  EXPECT_TRUE(actors[1].model.eyeLines.empty());
  EXPECT_TRUE(actors[2].model.eyeLines.empty());
  EXPECT_TRUE(actors[2].model.reins.empty());
  for (int32_t index : indices) manager_->actors[index] = nullptr;
}

TEST_F(DemoWrappersTest, PlayingOrPreparingGate) {
  struct Case {
    uint32_t flags;
    int32_t state;
    uint8_t keepOwner;
    bool answer;
  };
  const Case cases[] = {
      {0x80000, 13, 0, true},  {0x80000, 6, 0, true}, {0, 1, 1, true},  {0, 2, 1, true},
      {0, 1, 0, false},        {0, 2, 0, false},      {0, 6, 1, false}, {0x4, 3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    GetGameModeState()->flagsA.store(c.flags);
    scene_.state = c.state;
    scene_.keepOwner = c.keepOwner;
    EXPECT_EQ(IsDemoPlayingOrPreparing(), c.answer);
  }
  gDemoEventScene = nullptr;
  GetGameModeState()->flagsA.store(0);
  EXPECT_FALSE(IsDemoPlayingOrPreparing());
  GetGameModeState()->flagsA.store(0x80000);
  EXPECT_TRUE(IsDemoPlayingOrPreparing());
}

TEST_F(DemoWrappersTest, GalleryReplayFlagGate) {
  EXPECT_FALSE(TestGameModeFlag4());
  GetGameModeState()->flagsA.store(0x80004);
  EXPECT_TRUE(TestGameModeFlag4());
  GetGameModeState()->flagsA.store(0x80000);
  EXPECT_FALSE(TestGameModeFlag4());
}

TEST_F(DemoWrappersTest, FrameRateStepsOnlyForARunningEventScene) {
  const int32_t savedTicks = GetCurrentTicksPerFrame();
  struct Case {
    uint32_t flags;
    int32_t state;
    int32_t after;
  };
  const Case cases[] = {
      {0, 3, 3}, {0x1000, 3, 3},   // no event-scene mode
      {0x800, 3, 4}, {0x200, 3, 4},
      {0x800, 9, 10},
      {0x800, 13, 13}, {0x800, -1, -1},  // no scene
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags + static_cast<uint32_t>(c.state));
    GetGameModeState()->flagsA.store(c.flags);
    scene_.state = c.state;
    scene_.savedTickDivisor = savedTicks;
    StepDemoFrameRate();
    EXPECT_EQ(scene_.state, c.after);
  }
  SetFrameRate(savedTicks);
  gDemoEventScene = nullptr;
  GetGameModeState()->flagsA.store(0x800);
  StepDemoFrameRate();
}

// The fade's common start takes whole frames: a length in seconds is cut
// toward zero, never rounded up.
TEST(DemoFadeSeconds, ALengthInSecondsIsCutToWholeFrames) {
  DemoFade fade;
  fade.Start(0.99f);
  EXPECT_EQ(fade.frameCount, 59);
  EXPECT_EQ(fade.framesLeft, 59u);
  EXPECT_EQ(fade.direction, kDemoFadeOut);
  // The same direction again is refused and keeps the running fade.
  fade.Start(2.0f);
  EXPECT_EQ(fade.frameCount, 59);
  fade.StartFadeIn(1.0f / 60.0f - 1e-4f);  // under one frame: at once
  EXPECT_EQ(fade.frameCount, 1);
  EXPECT_EQ(fade.shown, 0);
}

// The fade length reaches the music manager as its stop countdown (frames
// of the fade plus 30). The second track's player needs a sound device,
// which this fixture has none of.
TEST_F(DemoWrappersTest, TheMusicStopsWithItsFade) {
  StopDemoBgm();
  StopDemoSecondBgm();
  StopDemoSecondBgmAfter(100.0f);  // no manager: nothing to reach
  ASSERT_TRUE(CreateBgmManager());
  CBGMManager* bgm = GetBgmManager();
  EXPECT_FALSE(bgm->IsStopping());
  StopDemoBgm();
  EXPECT_TRUE(bgm->IsStopping());
  EXPECT_EQ(bgm->GetCountdown(), 60u);
  DestroyBgmManager();
}

TEST_F(DemoWrappersTest, HoldingTheBattleSoundsMarksAGalleryReplay) {
  const uint8_t savedReplay = DemoGalleryReplay;
  struct Case {
    uint8_t replay;
    bool suspend;
    bool flag4;
  };
  const Case cases[] = {{1, true, true}, {0, true, false}, {1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.replay} << c.suspend);
    GetGameModeState()->flagsA.store(0);
    DemoGalleryReplay = c.replay;
    SetDemoBattleSoundSuspended(c.suspend);
    EXPECT_EQ(TestGameModeFlag4(), c.flag4);
  }
  DemoGalleryReplay = savedReplay;
}

}  // namespace

// ------------------------------------------------ the character-resource loader

namespace {

// The running loader with one Vorda slot carrying every watch and talk
// mark, outside any pass (state 0).
class DemoCharaLoaderStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    loader_ = CreateCharaRscLoader(CharaRscLoaderOps{});
    ASSERT_NE(loader_, nullptr);
    loader_->groups.vorda = NewActRscInfoArray<CActVordaRscInfo>(1);
    ASSERT_NE(loader_->groups.vorda, nullptr);
    loader_->groups.vorda[0].charaId = 5;
    loader_->groups.vorda[0].state.flags = 0x1F;
    loader_->state = 0;
  }
  void TearDown() override {
    DeleteActRscInfoArray(loader_->groups.vorda);
    loader_->groups.vorda = nullptr;
    loader_->state = -1;
    DestroyCharaRscLoader();
  }
  uint32_t Marks() const { return loader_->groups.vorda[0].state.flags; }

  ScopedProgramHeap heap_{16u << 20};
  CharaRscLoader* loader_ = nullptr;
};

}  // namespace

// The demo's reset drops the watch marks (2, 4) and leaves its watch modes;
// the realm event's drops the talk marks (8, 16) and leaves only the talk
// mode. Either makes the next frame choose.
TEST_F(DemoCharaLoaderStepsTest, TheResetsDropTheirOwnMarksAndModes) {
  struct Case {
    bool demo;
    int32_t mode;
    int32_t pending;
    uint32_t marks;
  };
  const Case cases[] = {
      {true, 1, 4, 0x19}, {true, 5, 4, 0x19}, {true, 3, 2, 0x19}, {true, 2, 4, 0x19},
      {false, 2, 4, 0x07}, {false, 3, -1, 0x07}, {false, 5, -1, 0x07},
  };
  for (const Case& c : cases) {
    loader_->groups.vorda[0].state.flags = 0x1F;
    loader_->mode = c.mode;
    loader_->pendingMode = -1;
    loader_->state = 0;
    if (c.demo) {
      ResetCharaRscLoaderForDemo();
    } else {
      ResetCharaRscLoaderForEvent();
    }
    EXPECT_EQ(Marks(), c.marks) << c.demo << " " << c.mode;
    EXPECT_EQ(loader_->pendingMode, c.pending) << c.demo << " " << c.mode;
    EXPECT_EQ(loader_->state, 1) << c.demo << " " << c.mode;
  }
}

TEST_F(DemoCharaLoaderStepsTest, ReleasingADemosResourcesTakesTheLoaderOutOfItsWatch) {
  loader_->mode = 5;
  ReleaseDemoEntryResources();
  EXPECT_EQ(loader_->pendingMode, 4);
  EXPECT_EQ(Marks(), 0x19u);
  EXPECT_EQ(DemoResourcesRequested.load(), 0);
}

// Done only in the watch and talk modes once every marked slot is loaded.
TEST_F(DemoCharaLoaderStepsTest, TheLoaderIsDoneOnlyInItsWatchAndTalkModes) {
  loader_->groups.vorda[0].state.flags = 0;
  for (int32_t mode : {0, 4, 6, 7}) {
    loader_->mode = mode;
    EXPECT_FALSE(IsDemoCharaLoaderDone()) << mode;
  }
  for (int32_t mode : {2, 3}) {
    loader_->mode = mode;
    EXPECT_TRUE(IsDemoCharaLoaderDone()) << mode;
  }
  loader_->mode = 1;  // the watch without its further test
  EXPECT_FALSE(IsDemoCharaLoaderDone());
  loader_->mode = 2;
  loader_->groups.vorda[0].state.flags = 0x2;  // a watched slot not loaded
  EXPECT_FALSE(IsDemoCharaLoaderDone());
}

TEST(DemoCharaLoaderSteps, WithoutALoaderNothingHappens) {
  ASSERT_EQ(GetCharaRscLoader(), nullptr);
  ResetCharaRscLoaderForDemo();
  ResetCharaRscLoaderForEvent();
  EXPECT_FALSE(IsDemoCharaLoaderDone());
  EXPECT_EQ(RequestCharaRscClass8(0, 60, false), -1);
  EXPECT_EQ(RequestCharaRscClass2(0, 60, true), -1);
  BeginCurrentCharaRscRequest();
  EXPECT_FALSE(LoadOfficerCharaPair(0));
  ReleaseOfficerCharaPair(0);
}

// A new cast request moves the loader to its talk mode by the mode it is
// in; mode 7 follows only under game-mode flag 0x1000, and the other
// modes keep what they had.
TEST_F(DemoCharaLoaderStepsTest, ANewCastRequestMovesTheLoaderOnByItsMode) {
  struct Case {
    int32_t mode;
    uint32_t flags;
    int32_t pending;
  };
  const Case cases[] = {
      {0, 0, 2}, {1, 0, 3}, {2, 0, 2}, {7, 0x1000, 2}, {7, 0, -1}, {3, 0, -1}, {4, 0, -1}, {5, 0, -1}, {6, 0, -1},
  };
  const uint32_t saved = GetGameModeState()->flagsA.load();
  for (const Case& c : cases) {
    GetGameModeState()->flagsA.store(c.flags);
    loader_->mode = c.mode;
    loader_->pendingMode = -1;
    BeginCurrentCharaRscRequest();
    EXPECT_EQ(loader_->pendingMode, c.pending) << c.mode << " " << c.flags;
  }
  GetGameModeState()->flagsA.store(saved);
}

namespace {

// The running loader, the game state (officer 120 plays row 345) and the
// actor resource set whose tables give row 345's own look pair 900: model
// 1500, texture 2600.
class DemoOfficerCharaPairTest : public DemoCharaLoaderStepsTest {
 protected:
  static constexpr int32_t kOfficer = 120;
  static constexpr int32_t kRow = 345;
  static constexpr int32_t kPair = 900;
  static constexpr int32_t kModel = 1500;
  static constexpr int32_t kTexture = 2600;

  void SetUp() override {
    DemoCharaLoaderStepsTest::SetUp();
    ASSERT_TRUE(InitGameState());
    SetRootOfficerCharacter(kOfficer, kRow);
    ASSERT_TRUE(CreateActorRscSet());
    ActorRscSet* set = GetActorRscSet();
    ClearActorRscTables(&set->tables);
    PutTable(set, AppearanceRscTable, kRow * kAppearanceRowValues + 3, kPair);  // costume 0
    PutTable(set, RscPairTable, 2 * kPair, kModel);
    PutTable(set, RscPairTable, 2 * kPair + 1, kTexture);
    loader_->readInfos.Reset();
  }
  void TearDown() override {
    DestroyActorRscSet();
    ReleaseGameState();
    DemoCharaLoaderStepsTest::TearDown();
  }
  static void PutTable(ActorRscSet* set, int32_t table, int32_t index, uint16_t value) {
    std::memcpy(set->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  CharaRscReadInfoTable* Reads() const { return &loader_->readInfos; }
};

}  // namespace

// The officer's pair is found through its character row: a pair already
// read only gains a reference (no file is read), and each release gives one
// back until the model and texture are no longer marked.
TEST_F(DemoOfficerCharaPairTest, TheOfficersRowNamesThePairThatIsCountedAndGivenBack) {
  ASSERT_EQ(BeginModelRead(-1, kModel, Reads()), CHARA_RSC_READ_NEW);
  ASSERT_EQ(BeginTextureRead(-1, kTexture, Reads()), CHARA_RSC_READ_NEW);
  EXPECT_TRUE(LoadOfficerCharaPair(kOfficer));
  ReleaseOfficerCharaPair(kOfficer);
  EXPECT_TRUE(IsModelReadMarked(-1, kModel, Reads()));
  EXPECT_TRUE(IsTextureReadMarked(-1, kTexture, Reads()));
  ReleaseOfficerCharaPair(kOfficer);
  EXPECT_FALSE(IsModelReadMarked(-1, kModel, Reads()));
  EXPECT_FALSE(IsTextureReadMarked(-1, kTexture, Reads()));
}

// A new pair is read from its file: without the file the load fails and
// leaves nothing marked. An officer without a character, or whose row has
// no pair, loads nothing and counts as loaded; its release touches no
// other pair's marks.
TEST_F(DemoOfficerCharaPairTest, AnUnreadablePairFailsAndAnOfficerWithoutOneLoadsNothing) {
  EXPECT_FALSE(LoadOfficerCharaPair(kOfficer));
  EXPECT_FALSE(IsModelReadMarked(-1, kModel, Reads()));
  EXPECT_FALSE(IsTextureReadMarked(-1, kTexture, Reads()));

  ASSERT_EQ(BeginModelRead(-1, kModel, Reads()), CHARA_RSC_READ_NEW);
  SetRootOfficerCharacter(kOfficer + 1, kRow + 1);  // a row without a pair
  PutTable(GetActorRscSet(), AppearanceRscTable, (kRow + 1) * kAppearanceRowValues + 3, 0xFFFF);
  SetRootOfficerCharacter(kOfficer + 2, -1);
  for (int32_t officer : {kOfficer + 1, kOfficer + 2, -1, 5000}) {
    EXPECT_TRUE(LoadOfficerCharaPair(officer)) << officer;
    ReleaseOfficerCharaPair(officer);
    EXPECT_TRUE(IsModelReadMarked(-1, kModel, Reads())) << officer;
  }
}
