#pragma once
// A battle scene's character resources end to end, over a synthetic
// archive written by the project's writers: an officer (appearance pair,
// motion set, weapon row, voice extra motion and voice bank) riding a
// horse, and a common soldier whose motions lie on pass side 1. The real
// program heap with its work allocator, the file system with reader 0, a
// graphics device over the recording backend, the production loader, and
// recording effects and sound in the actor services.
//
// Used by the end-to-end test and by the load benchmark.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/core/actor_draw_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/act_motion_rsc_mgr.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/resource/chara_rsc_files.h"
#include "game/actor/resource/chara_rsc_handlers.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_reads.h"
#include "game/actor/resource/chara_rsc_release.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/character_record.h"
#include "game/data/state/weapon_record.h"
#include "pf/gfx.h"
#include "platform/testkit/gfx_capture.h"
#include "tests/game/actor/resource/recording_test_device.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/actor_fakes.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/m1g_writer.h"
#include "tools/data_writers/motion_cartridge_writer.h"

// What the recording neighbours were asked.
struct MilestoneNeighbours {
  int32_t voiceLoads = 0;
  int32_t voiceReleases = 0;
  int32_t effectLoads = 0;
  int32_t effectReleases = 0;
};

inline MilestoneNeighbours& MilestoneLog() {
  static MilestoneNeighbours log;
  return log;
}

// What the heap, the work allocator and the device hold.
struct MilestoneUse {
  uint32_t heapFree = 0;
  uint32_t workTag41 = 0;
  uint32_t deviceAllocator = 0;
  uint32_t texContexts = 0;
  bool operator==(const MilestoneUse&) const = default;
};

inline void PrintTo(const MilestoneUse& u, std::ostream* os) {
  *os << "{heap free " << u.heapFree << ", tag 41 " << u.workTag41 << ", device allocator " << u.deviceAllocator
      << ", texture contexts " << u.texContexts << "}";
}

class CharaRscMilestoneWorld : public ArchiveFixture {
 public:
  static constexpr int32_t kOfficer = 60;
  static constexpr int32_t kSoldier = 300;
  static constexpr int32_t kHorse = 12;
  static constexpr int32_t kModel = 200;    // the arms manager's ids
  static constexpr int32_t kTexture = 270;
  static constexpr int32_t kOfficerWeapon = 7;
  static constexpr int32_t kOfficerWeaponType = 3;
  static constexpr int32_t kSoldierMotionType = 150;
  static constexpr int32_t kOfficerMotion = 671;  // by weapon type
  static constexpr int32_t kSoldierMotion = 673;  // by motion type

 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    ASSERT_TRUE(GetProgramHeap().slot.Setup(workArena_.data(), &Heap()));
    ASSERT_TRUE(AllocateCharacterTable());
    ASSERT_TRUE(AllocateWeaponTable());
    ASSERT_TRUE(AllocateAnimalTable());
    ClearActorFlags(~0u);
    SetActorFlags(kActorModeBattle);
    BeginActorFrame();
    device_ = MakeRecordingTestDevice("CharaRscMilestone");
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(CreateActorRscSet());
    set_ = GetActorRscSet();
    InstallNeighbours(&*services_);
    WriteScene();
    PutScene();
  }
  void TearDown() override {
    DestroyActorSystem();
    DestroyActorRscSet();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
    ReleaseAnimalTable();
    ReleaseWeaponTable();
    ReleaseCharacterTable();
    ClearActorFlags(~0u);
    BeginActorFrame();
    ShutdownFileSystem();
    GetProgramHeap().slot.Release();
  }

  static void InstallNeighbours(ActorServices* s) {
    MilestoneLog() = MilestoneNeighbours{};
    UseFakeActorKinds(s);
    InstallActorResourceServices(s);
    s->loadVoiceBank = [](int32_t) {
      ++MilestoneLog().voiceLoads;
      return true;
    };
    s->releaseVoiceBank = [](int32_t) { ++MilestoneLog().voiceReleases; };
    s->loadWeaponTypeEffect = [](int32_t) {
      ++MilestoneLog().effectLoads;
      return true;
    };
    s->releaseSharedEffect = [](int32_t) { ++MilestoneLog().effectReleases; };
    // Armies 0 and 1 stand on the field, always needed.
    s->loaderArmyRecord = [](int32_t army, ActorLoaderArmyRecord* out) {
      if (army < 0 || army > 1) return false;
      *out = ActorLoaderArmyRecord{{1000.0f, 0.0f, 1000.0f, 1.0f}, 0, -1, 0, 1u << 27};
      return true;
    };
    s->actorArmy = [](int32_t, bool) -> int32_t { return -1; };
    s->frameStepCount = []() -> uint32_t { return 100; };
  }

  static std::vector<uint8_t> PairFile() {
    const std::vector<uint8_t> model = datawriters::BuildM1g(datawriters::SampleM1g());
    datawriters::Gt1gWriter textures("0600");
    datawriters::Gt1gTexture t;
    t.log2Width = 2;
    t.log2Height = 2;
    t.levels = 1;
    t.formatCode = 6;
    textures.Add(t);
    datawriters::LinkDataContainerWriter pair(0);
    pair.Add(model).Add(textures.Build());
    return pair.Build();
  }

  // Pairs 100..103 (officer, weapon part, soldier, horse), the three
  // motion cartridges and the voice motions of voice 0.
  void WriteScene() {
    datawriters::LinkDataArchiveWriter writer;
    const std::vector<uint8_t> pair = PairFile();
    for (int32_t i = 0; i < 4; ++i) writer.AddStored(GetPairFileId(100 + i), pair);
    for (int32_t motion : {kOfficerMotion, kSoldierMotion, kOfficerSlot5Motion}) {
      writer.AddStored(GetMotionFileId(motion), datawriters::BuildMotionCartridge(datawriters::SampleMotionCartridge()));
    }
    const std::vector<uint8_t> a2g = datawriters::BuildA2g(datawriters::SampleA2g());
    datawriters::LinkDataContainerWriter voices(0);
    voices.Add(a2g).Add(a2g);
    writer.AddStored(kMotionArchiveIndexFileId, voices.Build());
    ASSERT_TRUE(WriteArchive(writer));
    ASSERT_TRUE(InitFileSystem());
  }

  void PutTable(int32_t table, int32_t index, uint16_t value) {
    std::memcpy(set_->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  void PutPair(int32_t pair, int32_t model, int32_t texture) {
    PutTable(RscPairTable, 2 * pair, static_cast<uint16_t>(model));
    PutTable(RscPairTable, 2 * pair + 1, static_cast<uint16_t>(texture));
  }
  void PutAppearance(int32_t row, int32_t costume, int32_t pair) {
    PutTable(AppearanceRscTable, row * kAppearanceRowValues + 3 + costume, static_cast<uint16_t>(pair));
  }
  static CharacterRecord* Row(int32_t id) {
    CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), id);
    ClearCharacterRecord(row);
    row->officer = -1;
    for (int8_t& b : row->lookBytes) b = -1;
    for (int16_t& w : row->lookWords) w = -1;
    row->model = -1;
    row->kind = -1;
    row->typeCode = -1;
    row->weaponType = -1;
    row->weapon = -1;
    row->animal = -1;
    return row;
  }

  void PutScene() {
    std::memset(set_->tables.bytes, 0xFF, kActorRscTableBlockBytes);
    for (int32_t i = 0; i < 4; ++i) PutPair(100 + i, kModel + i, kTexture + i);
    // The officer: appearance row 10, weapon 7 (part 20), weapon type 3,
    // voice 0, horse 12.
    CharacterRecord* officer = Row(kOfficer);
    officer->officer = kOfficer;
    officer->kind = 10;
    officer->weapon = kOfficerWeapon;
    officer->weaponType = kOfficerWeaponType;
    officer->model = 0;
    officer->animal = kHorse;
    PutAppearance(10, 0, 100);
    for (int32_t k = 0; k < 8; ++k) PutTable(WeaponRscRowTable, kOfficerWeapon * 8 + k, k == 0 ? 20 : 0xFFFF);
    PutTable(WeaponPartPairTable, 20, 101);
    PutTable(CharaMotionIdTable, kWeaponTypeRowFirst + kOfficerWeaponType, kOfficerMotion);
    PutTable(VoiceRscTable, 0 * kVoiceRscColumns + 5, 0);
    PutTable(VoiceRscTable, 1 * kVoiceRscColumns + 5, 2);
    // The soldier: appearance row 11, motion type 150 (motion 673, side 1).
    CharacterRecord* soldier = Row(kSoldier);
    soldier->kind = 11;
    soldier->typeCode = kSoldierMotionType;
    PutAppearance(11, 0, 102);
    PutTable(CharaMotionIdTable, 0 * kMotionTypeRowLength + kSoldierMotionType, kSoldierMotion);
    // The horse: appearance row 12.
    AnimalRecord* horse = GetAnimalRecord(GetAnimalTable(), kHorse);
    horse->kind = 12;
    horse->typeCode = -1;
    PutAppearance(12, 0, 103);
  }

  MilestoneUse Use() const {
    MilestoneUse use;
    use.heapFree = Heap().GetFreeBytes();
    use.workTag41 = GetProgramHeap().slot.allocator->GetUsedSizeByTag(ALLOC_KIND_GAME_WORK);
    hxgl::IMemoryAllocator* allocator = device_->GetAllocator();
    use.deviceAllocator = allocator != nullptr ? allocator->GetUsedSize() : 0;
    for (const hxgl::S_DX9_GD_TEX_CTX_LIST* node = device_->TexContextList(); node != nullptr; node = node->next) {
      ++use.texContexts;
    }
    return use;
  }

  // The scene set-up as the front end runs it, up to the loader's start:
  // the manager with its blocks, the resource managers' budgets, the
  // groups. `baseline` is taken before SetUpActorManager.
  void SetUpScene(MilestoneUse* baseline) {
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    CharaRscLoaderOps ops;
    ops.runRequests = &RunCharaRscRequests;
    loader_ = CreateCharaRscLoader(ops);
    ASSERT_NE(loader_, nullptr);
    *baseline = Use();
    ASSERT_TRUE(SetUpActorManager(manager_));
    SetUpActorRscList(set_, 4, 16, 0);
    SetUpActorRscManager(set_, 4, 16, 0, 0, false);
    ASSERT_TRUE(SetUpActorMotionStore(set_, 16, 512 * 1024, 64 * 1024));
    uint32_t* n = loader_->groupCounts;
    n[CHARA_RSC_GROUP_PLAYER] = 2;
    n[CHARA_RSC_GROUP_VORDA] = 4;
    n[CHARA_RSC_GROUP_COMMON] = 4;
    n[CHARA_RSC_GROUP_ANIMAL] = 4;
    n[CHARA_RSC_GROUP_TALK] = 1;
    n[CHARA_RSC_GROUP_GUARD] = 2;
    loader_->requestCount = 10;
    ASSERT_TRUE(StartCharaRscLoader(loader_));
  }

  // The officer with his horse and the soldier, for armies 0 and 1.
  void RequestScene() {
    RequestCharaRsc(0, kOfficer, loader_, 0, true, -1);
    RequestCharaRsc(1, kSoldier, loader_, 0, false, -1);
  }

  bool SceneReady() {
    return IsCharaRscReadyForId(loader_, kOfficer, 0, -1) && IsCharaRscReadyForId(loader_, kSoldier, 0, -1) &&
           IsCharaRscSlotLoaded(GetActiveCharaRscSlot(loader_, CHARA_RSC_GROUP_ANIMAL, 0));
  }

  bool NothingReferenced() const {
    for (const CharaRscMotionReadInfo& info : loader_->readInfos.motions) {
      if (info.first >= 0) return false;
    }
    for (const CharaRscModelReadInfo& info : loader_->readInfos.models) {
      if (info.first >= 0) return false;
    }
    for (const CharaRscTextureReadInfo& info : loader_->readInfos.textures) {
      if (info.first >= 0) return false;
    }
    return true;
  }
  bool ListsEmpty() const {
    for (int32_t c = 0; c < 8; ++c) {
      if (GetActorModelRscMgr(set_, c)->usedCount != 0) return false;
      if (GetActorTextureRscMgr(set_, c)->usedCount != 0) return false;
    }
    for (const CActMotionRscPack& pack : set_->motions.extraPacks) {
      if (pack.usedCount != 0) return false;
    }
    return set_->motions.usedCount == 0 && set_->motions.packHolder.pack.usedCount == 0;
  }

  std::vector<uint8_t> workArena_ = std::vector<uint8_t>(kWorkArenaSize);
  pf::testkit::GfxCapture capture_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  ActorRscSet* set_ = nullptr;
  ActorManager* manager_ = nullptr;
  CharaRscLoader* loader_ = nullptr;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};
