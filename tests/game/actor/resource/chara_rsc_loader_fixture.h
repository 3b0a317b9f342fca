#pragma once
// The character-resource loader over the resource infos' game data: a
// system object (the loader's lock and the background readers need one), a
// set-up actor manager with the fake actor kinds, the loader's neighbours as
// fakes (armies, players, cameras, views) and a test chooser family whose
// chooser posts a planned list of requests and whose walker writes planned
// outcomes.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/heap_arenas.h"
#include "game/actor/core/actor_budgets.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/data/archive/back_readers.h"
#include "platform/testkit/sandbox.h"
#include "tests/game/actor/resource/rsc_info_fixture.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/plain_tex_reader.h"

// What the fakes answer; reset before each test.
struct LoaderWorld {
  std::array<ActorLoaderArmyRecord, 250> armies{};
  std::array<bool, 250> armyKnown{};
  std::array<int32_t, kActorSlotCount> actorArmy{};
  std::array<int32_t, kActorSlotCount> dropRecord{};
  ActorBattlePlayerRecord players[2];
  bool playerInUse[2] = {false, false};
  int32_t mounts[2] = {-1, -1};
  hxgl::S_VECTOR4 eyes[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
  bool split = false;
  bool galleryView = false;
  bool infoMenu = false;
  uint32_t ticks = 1;
  int32_t viewChara = -1;
  int32_t sceneType = -1;
  int32_t refreshes = 0;

  // The chooser's plan: each pass posts these; the walker writes `outcome`.
  struct Post {
    CActRscInfoBase* slot;
    int32_t kind;
  };
  std::vector<Post> posts;
  std::atomic<int32_t> outcome{0};
  std::atomic<int32_t> walks{0};
  std::atomic<bool> gate{true};
  std::atomic<bool> walking{false};
  int32_t chooses = 0;
  int32_t talkPrepares = 0;
  int32_t eventPrepares = 0;
  int32_t galleryPrepares = 0;
  int32_t modeSeenByChooser = -1;
};

inline LoaderWorld& World() {
  static LoaderWorld world;
  return world;
}

inline bool TestChoose(CharaRscLoader* loader) {
  LoaderWorld& w = World();
  ++w.chooses;
  w.modeSeenByChooser = loader->mode;
  bool posted = false;
  for (const LoaderWorld::Post& post : w.posts) posted = PostCharaRscRequest(loader, post.slot, post.kind) || posted;
  return posted;
}

inline int32_t TestWalk(CharaRscLoader* loader) {
  LoaderWorld& w = World();
  w.walking.store(true);
  while (!w.gate.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  for (uint32_t i = 0; i < loader->requestCount; ++i) {
    CharaRscRequest& request = loader->requests[i];
    if (request.kind < 0 || request.kind > 5) continue;
    request.param = w.outcome.load();
    // A finished load sets its steps' done bits, as the handlers do.
    if (request.param == 0 && request.kind == 0) request.slot->SetState(RscStepDone(0) | RscStepDone(1));
  }
  w.walks.fetch_add(1);
  w.walking.store(false);
  return static_cast<int32_t>(loader->requestCount);
}

class CharaRscLoaderTest : public RscInfoTest {
 protected:
  CharaRscLoaderTest()
      : sandbox_(pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}),
        systemArena_(std::calloc(1, kSystemArenaSize)) {
    SystemParams params;
    const FileDeviceConfig noDevice{};
    CopySystemParams(&params, &noDevice);
    system_ = CreateSystem(&params, systemArena_);
  }
  ~CharaRscLoaderTest() override {
    while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
    std::free(systemArena_);
  }

  void SetUp() override {
    RscInfoTest::SetUp();
    ASSERT_NE(system_, nullptr);
    LoaderWorld& w = World();
    w.armies.fill(ActorLoaderArmyRecord{});
    w.armyKnown.fill(false);
    w.actorArmy.fill(-1);
    w.dropRecord.fill(-1);
    w.players[0] = w.players[1] = ActorBattlePlayerRecord{};
    w.playerInUse[0] = w.playerInUse[1] = false;
    w.mounts[0] = w.mounts[1] = -1;
    w.eyes[0] = w.eyes[1] = hxgl::S_VECTOR4{0, 0, 0, 1};
    w.split = w.galleryView = w.infoMenu = false;
    w.ticks = 1;
    w.viewChara = w.sceneType = -1;
    w.refreshes = 0;
    w.posts.clear();
    w.outcome = 0;
    w.walks = 0;
    w.gate = true;
    w.chooses = w.talkPrepares = w.eventPrepares = w.galleryPrepares = 0;
    w.modeSeenByChooser = -1;
    InstallWorld(&*actorServices_);

    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
    CharaRscLoaderOps ops;
    ops.choose = &TestChoose;
    ops.runRequests = &TestWalk;
    ops.prepareTalk = [](CharaRscLoader*) { ++World().talkPrepares; };
    ops.prepareEvent = [](CharaRscLoader*) { ++World().eventPrepares; };
    ops.prepareGallery = [](CharaRscLoader*) { ++World().galleryPrepares; };
    loader_ = CreateCharaRscLoader(ops);
    ASSERT_NE(loader_, nullptr);
  }

  void TearDown() override {
    World().gate = true;
    ShutdownBackReaders();
    DestroyActorSystem();
    ResetActorSystem();
    RscInfoTest::TearDown();
  }

  static void InstallWorld(ActorServices* s) {
    UseFakeActorKinds(s);
    InstallCharaRscLoaderServices(s);
    InstallEngineTexContextReader(s);
    s->loaderArmyRecord = [](int32_t army, ActorLoaderArmyRecord* out) {
      if (army < 0 || army >= 250 || !World().armyKnown[army]) return false;
      *out = World().armies[army];
      return true;
    };
    s->actorArmy = [](int32_t index, bool) { return index >= 0 && index < kActorSlotCount ? World().actorArmy[index] : -1; };
    s->battlePlayerRecord = [](int32_t player, ActorBattlePlayerRecord* out) {
      if (player < 0 || player > 1 || !World().playerInUse[player]) return false;
      *out = World().players[player];
      return true;
    };
    s->officerPortraitIndex = [](int32_t player) { return player >= 0 && player < 2 ? World().mounts[player] : -1; };
    s->refreshPlayerCharacter = [](int32_t) { ++World().refreshes; };
    s->actorDropRecord = [](CActDataBase* actor) {
      const int32_t index = actor->GetStatus()->index;
      return index >= 0 && index < kActorSlotCount ? World().dropRecord[index] : -1;
    };
    s->cameraEye = [](int32_t slot, hxgl::S_VECTOR4* out) {
      if (slot < 0 || slot > 1) return false;
      *out = World().eyes[slot];
      return true;
    };
    s->splitViewOn = [] { return World().split; };
    s->isGalleryViewActive = [] { return World().galleryView; };
    s->sceneRecordType = [] { return World().sceneType; };
    s->viewRecordCharaId = [] { return World().viewChara; };
    s->isInfoMenuOpen = [] { return World().infoMenu; };
    s->frameStepCount = [] { return World().ticks; };
  }

  // Gallery officer slot 0, loaded with the lists edit character `id`
  // (edit officer 50, motion type 7, weapon 12) needs now, so the loader
  // holds that character.
  CActGalleryVordaRscInfo* HoldGalleryOfficer(int32_t id) {
    CharacterRecord* row = EditRow(id, 50);
    row->typeCode = 7;
    row->weapon = 12;
    auto* slot = &loader_->groups.galleryVorda[0];
    slot->charaId = id;
    slot->SetState(CActRscInfoBase::kEditStyleParts | RscStepWanted(0) | RscStepDone(0));
    EditOfficerRscLists lists;
    EXPECT_TRUE(DeriveEditOfficerRscLists(id, &lists));
    std::copy(std::begin(lists.models), std::end(lists.models), slot->listA);
    std::copy(std::begin(lists.textures), std::end(lists.textures), slot->listB);
    std::copy(std::begin(lists.accessories), std::end(lists.accessories), slot->listE);
    std::copy(std::begin(lists.extras), std::end(lists.extras), slot->extraList);
    for (int32_t& part : slot->storedExtraParts) part = -1;
    slot->storedMotionType = 7;
    slot->storedWeaponId = 12;
    slot->storedOfficerMotionValue = row->value18;
    return slot;
  }

  // Starts the loader under `flags` with the given Vorda, Common, Animal,
  // GalleryVorda and DropWeapon counts (every other group as in a battle).
  void Start(uint32_t flags, uint32_t vorda = 4, uint32_t common = 4, uint32_t animal = 4, uint32_t galleryVorda = 4,
             uint32_t dropWeapon = 2, uint32_t guard = 2) {
    SetActorMode(flags);
    uint32_t* n = loader_->groupCounts;
    n[CHARA_RSC_GROUP_PLAYER] = 2;
    n[CHARA_RSC_GROUP_VORDA] = vorda;
    n[CHARA_RSC_GROUP_GALLERY_VORDA] = galleryVorda;
    n[CHARA_RSC_GROUP_COMMON] = common;
    n[CHARA_RSC_GROUP_ANIMAL] = animal;
    n[CHARA_RSC_GROUP_TALK] = 1;
    n[CHARA_RSC_GROUP_DROP_WEAPON] = dropWeapon;
    n[CHARA_RSC_GROUP_GUARD] = guard;
    loader_->requestCount = 10;
    ASSERT_TRUE(StartCharaRscLoader(loader_));
  }

  static void Army(int32_t army, int32_t side, uint32_t flagsA = 0, uint32_t flagsB = 0, int32_t chara = -1,
                   hxgl::S_VECTOR4 position = {0, 0, 0, 1}) {
    World().armyKnown[army] = true;
    World().armies[army] = ActorLoaderArmyRecord{position, side, chara, flagsA, flagsB};
  }

  // Claims a Vorda slot for `chara` with step 0 wanted.
  CActVordaRscInfo* Vorda(uint32_t i, int32_t chara) {
    CActVordaRscInfo* slot = &loader_->groups.vorda[i];
    slot->charaId = chara;
    slot->SetState(RscStepWanted(0) | RscStepWanted(1));
    return slot;
  }
  CharaRscHolder* Hold(CActRscInfoDynamic* slot, int32_t chara, int32_t army, int32_t actor = -1) {
    CharaRscHolder* holder = AddCharaRscHolder(chara, loader_, army, false);
    if (holder == nullptr) return nullptr;
    holder->actor = static_cast<int16_t>(actor);
    LinkCharaRscHolder(slot->holders, holder);
    return holder;
  }
  static CBlockHeap& Heap() { return GetProgramHeap().heap; }
  CActDataBase* Actor(int32_t index) { return PlaceTestActor(manager_, 0, index); }
  uint16_t HoldFlags(int32_t index) const { return manager_->holdFlags[index]; }

  // One scene frame: the job step, the state machine, the readers' poll.
  void Frame() {
    UpdateCharaRscLoaderJob(loader_);
    UpdateCharaRscLoader(loader_);
    PollBackReaders();
  }
  // Frames until the state is `state` (false after `limit` frames).
  bool FramesUntil(int32_t state, int32_t limit = 2000) {
    for (int32_t i = 0; i < limit; ++i) {
      if (loader_->state == state) return true;
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return loader_->state == state;
  }

  // Steps frames (the scene waiting in state 3) until the job walks on
  // reader 0, held at the world's closed gate; false when it never starts.
  bool FramesUntilWalking(int32_t limit = 2000) {
    if (!FramesUntil(3)) return false;
    for (int32_t i = 0; i < limit && !World().walking.load(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return World().walking.load();
  }

  // Runs `end` while the walk is held; another thread opens the gate 20 ms
  // later. True when the walk was over by the time `end` returned.
  template <typename End>
  static bool EndWaitsForTheWalk(End&& end) {
    std::thread opener([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      World().gate = true;
    });
    end();
    const bool walking = World().walking.load();
    opener.join();
    return !walking;
  }

  pf::testkit::Sandbox sandbox_;
  void* systemArena_;
  hxgl::CDX9System* system_ = nullptr;
  ScopedServices<&GetActorServices, &InstallActorServices> actorServices_;
  ActorManager* manager_ = nullptr;
  CharaRscLoader* loader_ = nullptr;
};
