#pragma once
// The model resource managers: they turn "_M1G" model files the loader
// read into hxgl::CModelData objects and keep them while their entries
// live.
//
// Sections: the slot's read set and the usage rows, the configuration, the
// manager base, the eight kinds, the operations.
//
// A plain entry creates its model with the engine's own buffers, taking
// memory from one region shared by all plain entries. A variant entry goes
// to a slot of a variant group: the group has its own region and streams
// made at set-up, and the variants of one base model are packed one behind
// the other into the group's streams. Everything a manager needs is one
// program-heap block sized at set-up.

#include <cstdint>

#include "game/actor/resource/act_create_model_data_callback.h"
#include "game/actor/resource/act_memory_allocator.h"
#include "game/actor/resource/act_rsc_data.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/actor/resource/act_stream_allocator.h"

namespace hxgl {
class CDX9IndexStream;
class CDX9VertexStream;
class CModelData;
}  // namespace hxgl

// ------------------------------------- the read set and the usage rows

// One per slot of a variant group; all slots of a group share the streams
// and the allocators. A stream is null where a shared allocator serves it.
struct CActModelRscReadSet {
  hxgl::CDX9VertexStream* stream0 = nullptr;
  hxgl::CDX9VertexStream* stream1 = nullptr;
  hxgl::CDX9IndexStream* index = nullptr;
  CActVertexStreamAllocator* sharedStream0 = nullptr;
  CActVertexStreamAllocator* sharedStream1 = nullptr;
  CActIndexStreamAllocator* sharedIndex = nullptr;
  CActMemoryAllocator* allocator = nullptr;
  uint8_t flag = 0;
};

using ActModelRscSlot = CActRscDataTmpl<hxgl::CModelData, CActModelRscReadSet>;

// How many bytes variant v of a base model placed in one stream; a row of
// variantCount records is claimed by the base model's variant-0 create.
struct ModelRscUsage {
  int32_t baseId = -1;  // -1: the row is free
  int32_t ownerId = -1;
  uint32_t usedBytes = 0;
};

enum ModelRscStream : int32_t { kModelRscStream0 = 0, kModelRscStream1 = 1, kModelRscIndex = 2 };
inline constexpr int32_t kModelRscStreamCount = 3;

// ------------------------------------------------------ the configuration

struct ModelRscMgrConfig {
  uint32_t plainCount;
  uint32_t groupCount;
  uint32_t stream0Size;
  uint32_t stream1Size;
  uint32_t indexSize;
  uint32_t indexFormat;
  uint32_t sharedRegionSize;
  uint32_t groupRegionSize;
  uint32_t variantCount;
  CActVertexStreamAllocator* sharedStream1 = nullptr;
  CActVertexStreamAllocator* sharedStream0 = nullptr;
  CActIndexStreamAllocator* sharedIndex = nullptr;
};

enum ActModelRscKind : int32_t {
  kActModelRscVorda,
  kActModelRscHuman,
  kActModelRscEditSoldier,
  kActModelRscAnimal,
  kActModelRscArms,
  kActModelRscWeapon,
  kActModelRscItem,
  kActModelRscEvent,
  kActModelRscKindCount
};

// The configuration a kind's set-up uses for the counts it is given, under
// the actor mode flags (8 before 4 for the Vorda). The Vorda and Weapon
// kinds take the provider's allocators that have a capacity (null
// provider: none).
ModelRscMgrConfig GetModelRscMgrConfig(ActModelRscKind kind, uint32_t plain, uint32_t groups,
                                       uint32_t actorModeFlags, ActorStreamAllocatorBlock* provider);

// ------------------------------------------------------ the manager base

class CActModelRscMgrBase : public CActRscListTmpl<ActModelRscSlot, ACT_MODEL_RSC_ID> {
 public:
  CActModelRscMgrBase() = default;
  // Gives back everything the set-up took.
  ~CActModelRscMgrBase() override;
  static void operator delete(void* memory) { GetProgramHeap().heap.Free(memory); }

  // Slot 1: the slot with its new model, or null when no slot fits or the
  // engine made no model (the entry waits).
  void* CreateResource(void* data, uint32_t size, int32_t id, int32_t createKind,
                       const ActRscReadKey* readKey) override;
  // Slot 2: drops the model; a variant also frees its base's usage rows.
  void ReleaseCreated(void* data, int32_t id, int32_t ownerId) override;
  // The loader owns the file bytes.
  void ReleaseUncreated(void*) override {}
  // Slot 3: after every create, with the file bytes.
  virtual void OnResourceCreated(void*) {}
  // Slot 4.
  bool GetCreateKind(int32_t id) override;
  // Slot 5: builds the kind's configuration and sets the manager up.
  virtual void Setup(uint32_t plain, uint32_t groups, ActorStreamAllocatorBlock* provider) = 0;

  uint8_t* block = nullptr;
  CActCreateModelDataCallBack* callback = nullptr;  // null without groups
  CActModelRscReadSet*** groupReadSets = nullptr;  // [group][variant]
  ActModelRscSlot*** groupSlots = nullptr;          // [group][variant]
  ActModelRscSlot*** plainSlots = nullptr;          // [plain][variant]
  CActMemoryAllocator** allocators = nullptr;       // one per group, then the plain one
  CActVertexStreamAllocator* sharedStream1 = nullptr;
  CActVertexStreamAllocator* sharedStream0 = nullptr;
  CActIndexStreamAllocator* sharedIndex = nullptr;
  void** regions = nullptr;
  // [row][variant], groups first: stream 0, stream 1, the index stream.
  ModelRscUsage** usage0 = nullptr;
  ModelRscUsage** usage1 = nullptr;
  ModelRscUsage** usageIndex = nullptr;
  uint32_t groupCount = 0;
  uint32_t plainCount = 0;
  uint32_t stream1Size = 0;
  uint32_t stream0Size = 0;
  uint32_t indexSize = 0;
  uint32_t variantCount = 1;

  // The usage table of one stream (ModelRscStream).
  ModelRscUsage**& UsageTable(int32_t stream) {
    return stream == kModelRscStream0 ? usage0 : stream == kModelRscStream1 ? usage1 : usageIndex;
  }
};

// ------------------------------------------------------------ the kinds

template <ActModelRscKind Kind>
class CActModelRscMgrOfKind : public CActModelRscMgrBase {
 public:
  void Setup(uint32_t plain, uint32_t groups, ActorStreamAllocatorBlock* provider) override;
};

using CActVordaModelRscMgr = CActModelRscMgrOfKind<kActModelRscVorda>;
using CActHumanModelRscMgr = CActModelRscMgrOfKind<kActModelRscHuman>;
using CActEditSoldierModelRscMgr = CActModelRscMgrOfKind<kActModelRscEditSoldier>;
using CActAnimalModelRscMgr = CActModelRscMgrOfKind<kActModelRscAnimal>;
using CActArmsModelRscMgr = CActModelRscMgrOfKind<kActModelRscArms>;
using CActWeaponModelRscMgr = CActModelRscMgrOfKind<kActModelRscWeapon>;
using CActItemModelRscMgr = CActModelRscMgrOfKind<kActModelRscItem>;
using CActEventModelRscMgr = CActModelRscMgrOfKind<kActModelRscEvent>;

// -------------------------------------------------------- the operations

// Lays the manager out in one block: the list, the groups with their
// streams, regions and slots, the plain slots and the shared region.
// Nothing for zero entries. False when the block or a group's streams
// could not be had (what was made is given back by ResetModelRscMgr).
bool SetupModelRscMgr(CActModelRscMgrBase* manager, const ModelRscMgrConfig& config);
// Releases every entry and gives back the streams, allocators, block and
// list; the manager is empty again.
void ResetModelRscMgr(CActModelRscMgrBase* manager);
// Groups whose slot 0 holds no model, no more than each shared allocator's
// free tail holds of its configured size.
uint32_t GetModelRscFreeCount(const CActModelRscMgrBase* manager);
// Owners a and b exchange their entries and their usage rows.
void SwapModelRscOwners(CActModelRscMgrBase* manager, int32_t a, int32_t b);
