#pragma once
// A battle scene's characters over a synthetic archive written by the
// project's writers, shared by the end-to-end test and the load benchmark:
// an officer (appearance pair, motion set, weapon row, voice extra motion
// and voice bank) riding a horse, and a common soldier whose motions lie on
// pass side 1; the recording neighbours (effects, sound, armies); what the
// heap, the work allocator and the device hold; and the scene set-up up to
// the loader's start.
//
// Needs the program heap with its work allocator, the character, weapon and
// animal tables, the actor resource set and the graphics device in place.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <thread>
#include <vector>

#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/act_motion_rsc_mgr.h"
#include "game/actor/resource/act_rsc_list.h"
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
#include "tests/game/actor/resource/chara_rsc_read_checks.h"
#include "tests/support/plain_tex_reader.h"
#include "tools/data_writers/actor_rsc_table_writer.h"
#include "tools/data_writers/a2g_writer.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_archive_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/m1g_writer.h"
#include "tools/data_writers/motion_cartridge_writer.h"

namespace milestone {

inline constexpr int32_t kOfficer = 60;
inline constexpr int32_t kSoldier = 300;
inline constexpr int32_t kHorse = 3;  // an enabled character code: always wanted
// Pairs 100..103 (officer, weapon part, soldier, horse) name models
// kModel + i and textures kTexture + i: ids the weapon managers serve, on
// pass side 0.
inline constexpr int32_t kModel = 1827;
inline constexpr int32_t kTexture = 6776;
inline constexpr int32_t kOfficerWeapon = 7;
inline constexpr int32_t kOfficerWeaponType = 3;
inline constexpr int32_t kSoldierMotionType = 150;
inline constexpr int32_t kOfficerMotion = 671;  // by weapon type
inline constexpr int32_t kSoldierMotion = 673;  // by motion type

// What the recording neighbours were asked.
struct Neighbours {
  int32_t voiceLoads = 0;
  int32_t voiceReleases = 0;
  int32_t effectLoads = 0;
  int32_t effectReleases = 0;
};

inline Neighbours& Log() {
  static Neighbours log;
  return log;
}

// What the heap, the work allocator and the device hold.
struct Use {
  uint32_t heapFree = 0;
  uint32_t workTag41 = 0;
  uint32_t deviceAllocator = 0;
  uint32_t texContexts = 0;
  bool operator==(const Use&) const = default;
};

inline void PrintTo(const Use& u, std::ostream* os) {
  *os << "{heap free " << u.heapFree << ", tag 41 " << u.workTag41 << ", device allocator " << u.deviceAllocator
      << ", texture contexts " << u.texContexts << "}";
}

inline Use MeasureUse(hxgl::CDX9GraphicsDevice* device) {
  Use use;
  use.heapFree = GetProgramHeap().heap.GetFreeBytes();
  use.workTag41 = GetProgramHeap().slot.allocator->GetUsedSizeByTag(ALLOC_KIND_GAME_WORK);
  hxgl::IMemoryAllocator* allocator = device->GetAllocator();
  use.deviceAllocator = allocator != nullptr ? allocator->GetUsedSize() : 0;
  for (const hxgl::S_DX9_GD_TEX_CTX_LIST* node = device->TexContextList(); node != nullptr; node = node->next) {
    ++use.texContexts;
  }
  return use;
}

// The loader's neighbours: the resource library's own services, recording
// voice banks and effects, armies 0 and 1 on the field and always needed,
// the camera beside them.
inline void InstallNeighbours(ActorServices* s) {
  Log() = Neighbours{};
  InstallActorResourceServices(s);
  InstallEngineTexContextReader(s);
  s->loadVoiceBank = [](int32_t) {
    ++Log().voiceLoads;
    return true;
  };
  s->releaseVoiceBank = [](int32_t) { ++Log().voiceReleases; };
  s->loadWeaponTypeEffect = [](int32_t) {
    ++Log().effectLoads;
    return true;
  };
  s->releaseSharedEffect = [](int32_t) { ++Log().effectReleases; };
  s->loaderArmyRecord = [](int32_t army, ActorLoaderArmyRecord* out) {
    if (army < 0 || army > 1) return false;
    *out = ActorLoaderArmyRecord{{1000.0f, 0.0f, 1000.0f, 1.0f}, 0, -1, 0, 1u << 27};
    return true;
  };
  s->actorArmy = [](int32_t, bool) -> int32_t { return -1; };
  // The camera stands beside the armies: both are near.
  s->cameraEye = [](int32_t slot, hxgl::S_VECTOR4* out) {
    if (slot != 0) return false;
    *out = hxgl::S_VECTOR4{1000.0f, 100.0f, 1100.0f, 1.0f};
    return true;
  };
  s->frameStepCount = []() -> uint32_t { return 100; };
}

// Pairs 100..103 (officer, weapon part, soldier, horse), the three motion
// cartridges and the voice motions of voice 0.
inline void AddFiles(datawriters::LinkDataArchiveWriter* writer) {
  const std::vector<uint8_t> pair = datawriters::BuildSamplePairFile();
  for (int32_t i = 0; i < 4; ++i) writer->AddStored(GetPairFileId(100 + i), pair);
  for (int32_t motion : {kOfficerMotion, kSoldierMotion, kOfficerSlot5Motion}) {
    writer->AddStored(GetMotionFileId(motion), datawriters::BuildMotionCartridge(datawriters::SampleMotionCartridge()));
  }
  const std::vector<uint8_t> a2g = datawriters::BuildA2g(datawriters::SampleA2g());
  datawriters::LinkDataContainerWriter voices(0);
  voices.Add(a2g).Add(a2g);
  writer->AddStored(kMotionArchiveIndexFileId, voices.Build());
}

inline void PutTable(ActorRscSet* set, int32_t table, int32_t index, uint16_t value) {
  std::memcpy(set->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
}

inline CharacterRecord* ClearedRow(int32_t id) {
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

// The tables and records of the three characters; every other cell none.
inline void PutScene(ActorRscSet* set) {
  std::memset(set->tables.bytes, 0xFF, kActorRscTableBlockBytes);
  for (int32_t i = 0; i < 4; ++i) {
    PutTable(set, RscPairTable, 2 * (100 + i), static_cast<uint16_t>(kModel + i));
    PutTable(set, RscPairTable, 2 * (100 + i) + 1, static_cast<uint16_t>(kTexture + i));
  }
  auto appearance = [set](int32_t row, int32_t pair) {
    PutTable(set, AppearanceRscTable, row * kAppearanceRowValues + 3, static_cast<uint16_t>(pair));
  };
  // The officer: appearance row 10, weapon 7 (part 20), weapon type 3,
  // voice 0, horse 12.
  CharacterRecord* officer = ClearedRow(kOfficer);
  officer->officer = kOfficer;
  officer->kind = 10;
  officer->weapon = kOfficerWeapon;
  officer->weaponType = kOfficerWeaponType;
  officer->model = 0;
  officer->animal = kHorse;
  appearance(10, 100);
  for (int32_t k = 0; k < 8; ++k) PutTable(set, WeaponRscRowTable, kOfficerWeapon * 8 + k, k == 0 ? 20 : 0xFFFF);
  PutTable(set, WeaponPartPairTable, 20, 101);
  PutTable(set, CharaMotionIdTable, kWeaponTypeRowFirst + kOfficerWeaponType, kOfficerMotion);
  PutTable(set, VoiceRscTable, 0 * kVoiceRscColumns + 5, 0);
  PutTable(set, VoiceRscTable, 1 * kVoiceRscColumns + 5, 2);
  // The soldier: appearance row 11, motion type 150 (motion 673, side 1).
  CharacterRecord* soldier = ClearedRow(kSoldier);
  soldier->kind = 11;
  soldier->typeCode = kSoldierMotionType;
  appearance(11, 102);
  PutTable(set, CharaMotionIdTable, 0 * kMotionTypeRowLength + kSoldierMotionType, kSoldierMotion);
  // The horse (animal 3): appearance row 12.
  AnimalRecord* horse = GetAnimalRecord(GetAnimalTable(), kHorse);
  horse->kind = 12;
  horse->typeCode = -1;
  appearance(12, 103);
}

// After CreateActorManager and the loader's creation: SetUpActorManager,
// the resource managers' budgets, the groups, the loader's start.
inline bool SetUpScene(ActorManager* manager, CharaRscLoader* loader, ActorRscSet* set) {
  if (!SetUpActorManager(manager)) return false;
  // The weapon managers (category 5) take the scene's pairs; the loader's
  // fit test counts their free groups.
  SetUpActorRscList(set, 5, 8, 8);
  SetUpActorRscManager(set, 5, 8, 8, 0, false);
  if (!SetUpActorMotionStore(set, 16, 512 * 1024, 64 * 1024)) return false;
  uint32_t* n = loader->groupCounts;
  n[CHARA_RSC_GROUP_PLAYER] = 2;
  n[CHARA_RSC_GROUP_VORDA] = 4;
  n[CHARA_RSC_GROUP_COMMON] = 4;
  n[CHARA_RSC_GROUP_ANIMAL] = 4;
  n[CHARA_RSC_GROUP_TALK] = 1;
  n[CHARA_RSC_GROUP_GUARD] = 2;
  loader->requestCount = 10;
  return StartCharaRscLoader(loader);
}

// The officer with his horse for army 0, the soldier for army 1.
inline void RequestScene(CharaRscLoader* loader) {
  RequestCharaRsc(0, kOfficer, loader, 0, true, -1);
  RequestCharaRsc(1, kSoldier, loader, 0, false, -1);
}

inline bool SceneReady(CharaRscLoader* loader) {
  return IsCharaRscReadyForId(loader, kOfficer, 0, -1) && IsCharaRscReadyForId(loader, kSoldier, 0, -1) &&
         IsCharaRscSlotLoaded(GetActiveCharaRscSlot(loader, CHARA_RSC_GROUP_ANIMAL, 0));
}

// Every step of the three characters' slots on side `side` is done.
template <int32_t side>
bool SideReady(CharaRscLoader* loader) {
  for (int32_t group : {CHARA_RSC_GROUP_VORDA, CHARA_RSC_GROUP_COMMON, CHARA_RSC_GROUP_ANIMAL}) {
    const CActRscInfoBase* slot = GetActiveCharaRscSlot(loader, group, 0);
    if (slot == nullptr || WantsCharaRscLoad(slot, side)) return false;
  }
  return true;
}

// The loader waits in state 0: no pass is being chosen, counted down or
// walked (a walk ends before its pass completes).
inline bool LoaderWaiting(CharaRscLoader* loader) { return loader->state.load() == 0; }

// The scene's frames (the loader's job step and state machine, the readers'
// poll) until `done` holds, `sleepMicros` apart; false after `limit` frames.
inline bool StepFramesUntil(CharaRscLoader* loader, bool (*done)(CharaRscLoader*), int32_t limit,
                            int32_t sleepMicros) {
  for (int32_t frame = 0; frame < limit; ++frame) {
    if (done(loader)) return true;
    UpdateCharaRscLoaderJob(loader);
    UpdateCharaRscLoader(loader);
    PollBackReaders();
    if (sleepMicros > 0) std::this_thread::sleep_for(std::chrono::microseconds(sleepMicros));
  }
  return done(loader);
}

inline bool NothingReferenced(const CharaRscLoader* loader) { return NoCharaRscReadReferenced(&loader->readInfos); }

inline bool ListsEmpty(ActorRscSet* set) {
  for (int32_t c = 0; c < 8; ++c) {
    if (GetActorModelRscMgr(set, c)->usedCount != 0) return false;
    if (GetActorTextureRscMgr(set, c)->usedCount != 0) return false;
  }
  for (const CActMotionRscPack& pack : set->motions.extraPacks) {
    if (pack.usedCount != 0) return false;
  }
  return set->motions.usedCount == 0 && set->motions.packHolder.pack.usedCount == 0;
}

// The scene given back after a test or a benchmark: the actor system, the
// resource set, every device reference, the tables, the actor flags, the
// file system and the program heap's work allocator.
inline void TearDownScene() {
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

}  // namespace milestone
