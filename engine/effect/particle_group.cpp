// Sections: record access, storage, the common operations, events, the
// collision proxies, the group functions, the tables.

#include "engine/effect/particle_group.h"

#include <cstring>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/matrix_product.h"
#include "engine/effect/collision_shape.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_random.h"
#include "engine/effect/effect_system_services.h"
#include "engine/effect/field_operator.h"
#include "engine/effect/param_block.h"
#include "engine/effect/particle_init_program.h"
#include "engine/effect/particle_motion.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/region_test.h"
#include "engine/effect/mesh_particle_group.h"
#include "engine/effect/nested_particle_group.h"
#include "engine/effect/quad_particle_group.h"
#include "engine/effect/chain_particle_group.h"
#include "engine/effect/trail_particle_group.h"
#include "engine/effect/uv_frame_table.h"

namespace hxgl {

namespace {

// Byte offset, inside a collision info record, of the word that GetCollisionInfoWord returns.
constexpr uint32_t kCollisionInfoWord = 4;
// Two 4-byte values lie here, at +8 and +12; CreateProxy copies them into the slot
// PARTICLE_SLOT_PROXY_A and the one after it.
constexpr uint32_t kCollisionInfoFloats = 8;
// A particle's state word is shared: the low byte is kept as it is, while CreateProxy writes the
// group's collision slot into the high byte.
constexpr uint16_t kParticleLowByte = 0x00FF;
// Upper limit for blocks made directly by EffectRecordPool::Create. CommonInit and TakeRecord both
// test the 64-bit capacity against it before narrowing the count to 32 bits.
constexpr uint32_t kMaxBlockRecords = 0xFFFF;
// Selector carried in bits 8 to 15 of event 6. With this value a parameter change reaches the
// particles already in flight; with another value it can change no more than the template.
constexpr uint32_t kSelectorGroupsAndParticles = 0x95;

// The ids from red to alpha must stay consecutive, because SetParameter subtracts PARAMETER_RED to
// get a channel index from 0 to 3.
enum PARAMETER_ID : uint32_t {
  PARAMETER_RED = 11,
  PARAMETER_ALPHA = 14,
  PARAMETER_COLOUR = 15,
  PARAMETER_TEXTURE = 16,
};

uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }

// A stand-alone block owns its allocation. Shrink, Reset and ReleaseStorage leave such blocks in
// place and give back only blocks taken from the heap.
bool IsStandAlone(const EffectRecordPool* pool) { return (pool->flags & kEffectBlockOwnsAllocation) != 0; }

// Each split halves a block, so the stored size is shifted down: size 4096 with a splitCount of 2
// is 1024 bytes.
uint32_t BlockBytes(const EffectRecordPool* pool) { return pool->size >> pool->splitCount; }

// The product is formed in 64 bits so that it cannot wrap; callers check it against their limit
// before casting it down.
uint64_t BlockCapacity(const ParticleGroup* group) {
  return uint64_t{group->CapacityPerBlock} * group->CapacityScale;
}

// Half-open address test over the record area, which begins right after the pool header. With a
// stride of 64 and a capacity of 10 it accepts offsets 0 to 639 from the first record.
bool Contains(EffectRecordPool* pool, const ParticleGroup* group, const Particle* particle) {
  const uint8_t* first = Bytes(pool) + sizeof(EffectRecordPool);
  const uint8_t* at = reinterpret_cast<const uint8_t*>(particle);
  return at >= first && at < first + uint64_t{pool->capacity} * StrideOf(group);
}

// The block a particle came from: CurrentBlock, which the walks keep
// current, or the block that holds it.
EffectRecordPool* BlockOf(ParticleGroup* group, const Particle* particle) {
  // CurrentBlock is only a hint: Kill can be called for a particle of another block, so the hint
  // is checked before it is used.
  if (group->CurrentBlock != nullptr && Contains(group->CurrentBlock, group, particle)) return group->CurrentBlock;
  // Otherwise the chain is searched from its head, at a cost that grows with the number of blocks.
  // The result is null when no block holds the particle.
  for (EffectRecordPool* pool = group->FirstBlock; pool != nullptr; pool = pool->Next()) {
    if (Contains(pool, group, particle)) return pool;
  }
  return nullptr;
}

// Unlinks and frees one block, keeping FirstBlock and CurrentBlock valid.
void DropBlock(ParticleGroup* group, EffectRecordPool* pool) {
  // The head moves on while the block is still linked, since its Next is needed here.
  if (group->FirstBlock == pool) group->FirstBlock = pool->Next();
  // Cleared rather than advanced; BlockOf then falls back to its search of the chain.
  if (group->CurrentBlock == pool) group->CurrentBlock = nullptr;
  // Unlinking comes before freeing, so that the neighbours do not keep pointers into released
  // memory.
  EffectRecordPool::UnlinkBlock(pool);
  EffectHeap::Free(pool->Block());
}

// ---------------------------------------------------------------- storage ---

// A heap block built for the group: n records, or as many as the block
// holds when the chain may grow. Null without a heap or room.
EffectRecordPool* HeapBlock(ParticleGroup* group, bool fill) {
  const uint32_t stride = StrideOf(group);
  // The size covers the records at the group's full capacity. It must fit in 31 bits, which also
  // makes the cast below lossless.
  const uint64_t bytes = BlockCapacity(group) * stride;
  if (group->Heap == nullptr || bytes > 0x7FFFFFFFu) return nullptr;
  EffectBlockHeader* block = EffectHeap::AllocBytes(group->Heap, static_cast<uint32_t>(bytes));
  if (block == nullptr) return nullptr;
  auto* pool = reinterpret_cast<EffectRecordPool*>(block);
  // A filled block takes its record count from the room it has, so no count is passed; a fixed
  // block gets exactly BlockCapacity records.
  const bool built = fill ? EffectRecordPool::Rebuild(pool, TemplateOf(group))
                          : EffectRecordPool::Build(pool, static_cast<uint32_t>(BlockCapacity(group)), stride,
                                                    TemplateOf(group));
  // The heap block is still ours when building fails, so it goes back before null is returned.
  if (!built) {
    EffectHeap::Free(block);
    return nullptr;
  }
  return pool;
}

// Every new block gets the kind's per-record words (the trail and chain
// callback words) before any of its records is handed out.
Particle* TakeRecord(ParticleGroup* group) {
  // Either flag lets the chain grow. Without both, a full chain makes the spawn fail.
  const bool grows = (group->Flags & (kGroupGrowPools | kGroupGrowHeap)) != 0;
  // Reached when Init deferred the storage, or after Shrink or Reset gave the last block back.
  // This path needs group->Heap, whatever the growth flags say.
  if (group->FirstBlock == nullptr) {
    group->FirstBlock = HeapBlock(group, grows);
    if (group->FirstBlock == nullptr) return nullptr;
    OpsOf(group).SetDrawCallback(group, group->FirstBlock);
  }
  // Take gets the address of CurrentBlock along with the head of the chain, so the group's hint
  // can follow the block that served the record.
  Particle* particle = EffectRecordPool::Take(group->FirstBlock, &group->CurrentBlock);
  if (particle != nullptr || !grows) return particle;
  EffectRecordPool* pool = nullptr;
  // When both growth flags are set, the heap is used and the allocator path is not tried, even if
  // the heap has no room.
  if ((group->Flags & kGroupGrowHeap) != 0) {
    pool = HeapBlock(group, true);
  } else if (BlockCapacity(group) <= kMaxBlockRecords) {
    // The group keeps no allocator of its own, so it is found through the root of the first block.
    // That is why a first block must exist before this kind of growth.
    IMemoryAllocator* allocator = EffectHeap::RecordOf(EffectHeap::FindRoot(group->FirstBlock->Block()))->base;
    pool = EffectRecordPool::Create(allocator, TemplateOf(group), static_cast<uint32_t>(BlockCapacity(group)));
  }
  if (pool == nullptr) return nullptr;
  // A block that could not be appended belongs to no chain and would be lost if it were not freed
  // here.
  if (!EffectRecordPool::AppendBlock(group->FirstBlock, pool)) {
    EffectHeap::Free(pool->Block());
    return nullptr;
  }
  OpsOf(group).SetDrawCallback(group, pool);
  // The record is taken straight from the new block, as the older ones have just proved full.
  return EffectRecordPool::Take(pool, &group->CurrentBlock);
}

// At most one empty heap block goes per advance: the only block, or one
// whose capacity the other blocks' free records more than half cover.
void Shrink(ParticleGroup* group) {
  // Signed 64-bit totals keep the differences below free of wrap-around.
  int64_t free = 0;
  EffectRecordPool* empty = nullptr;
  for (EffectRecordPool* pool = group->FirstBlock; pool != nullptr; pool = pool->Next()) {
    // The sum includes the empty block's own records, which is why the test below subtracts its
    // capacity again.
    free += int64_t{pool->capacity} - pool->liveCount;
    // With several empty blocks the last one in chain order is chosen; the others wait for later
    // advances.
    if (pool->liveCount == 0 && !IsStandAlone(pool)) empty = pool;
  }
  if (empty == nullptr) return;
  const int64_t capacity = empty->capacity;
  // A sole empty block goes without a further test. The next spawn then builds a new one through
  // TakeRecord.
  if (empty->Previous() == nullptr && empty->Next() == nullptr) {
    DropBlock(group, empty);
  } else if (capacity < 2 * (free - capacity)) {
    DropBlock(group, empty);
  }
}

// ------------------------------------------------- the common operations ---

}  // namespace

// Runs one step in a fixed order: age, operators, transparency, motion, texture frame, region. The
// block at byte `frameState` holds the frame number at +4, the life at +8 and the age at +12; it
// is a parameter so that a kind with another record layout can share this code. After a Kill the
// function must return at once, because the record has gone back to its pool.
void UpdateParticleAt(ParticleGroup* group, Particle* particle, float dt, uint32_t frameState) {
  uint8_t* bytes = Bytes(particle);
  const float age = LoadFieldFloat(bytes + frameState + 12) + dt;
  StoreFieldFloat(bytes + frameState + 12, age);
  // An age summed from many steps can fall just short of the life through rounding. The factor
  // ends a life of 2.0 at an age of about 1.99998 instead of granting one more step.
  if ((group->KillFlags & kKillAtLifeEnd) != 0 &&
      static_cast<double>(LoadFieldFloat(bytes + frameState + 8)) <= static_cast<double>(age) * 1.000011920928955) {
    ParticleGroup::Kill(group, particle);
    return;
  }
  // Operators run in list order and get the same record for both pointers, so the order of the
  // list matters.
  for (uint32_t i = 0; i < group->OperatorCount; ++i) {
    uint8_t* op = ListElement(&group->Operators, i);
    FieldOperatorRowOf(op).Update(op, bytes, bytes, dt);
  }
  // Tested after the operators, so an alpha they lowered in this step counts. Values 0 and 1 are
  // both taken as invisible.
  if ((group->KillFlags & kKillWhenTransparent) != 0 && bytes[kParticleAlpha] < 2) {
    ParticleGroup::Kill(group, particle);
    return;
  }
  // A particle flagged with kParticleNoMotion is not integrated, but its proxy is still updated,
  // which also lets a pending kParticleDropProxy take effect.
  if (const uint8_t* motion = ResolveLink(&group->Motion); motion != nullptr) {
    if ((particle->state & kParticleNoMotion) == 0) IntegrateMotionNode(motion, group, particle, dt);
    ParticleGroup::UpdateProxy(group, particle);
  }
  if (const auto* table = ResolveLink<const UvFrameTable>(&group->Appearance); table != nullptr) {
    // The frame number is advanced first, so that the rectangle below belongs to this step.
    UvRow(table).Update(table, bytes + frameState);
    const float frame = LoadFieldFloat(bytes + frameState + 4);
    // Converting a negative, NaN or too large float to an integer is undefined, so those give
    // frame 0. The bound is the largest float below 2^32; a frame of 3.7 gives index 3.
    const uint32_t index = frame > 0.0f && frame < 4294967040.0f ? static_cast<uint32_t>(frame) : 0;
    UvRow(table).FrameRect(table, bytes + kParticleTextureRect, index, LoadFieldFloat(bytes + frameState + 12));
  }
  // Comes last, so that the test sees the particle after its move.
  if (auto* region = ResolveLink<RegionTest>(&group->Region); region != nullptr) {
    RunRegionTest(group, particle, region);
  }
}

namespace {

void CommonUpdateParticle(ParticleGroup* group, Particle* particle, float dt) {
  UpdateParticleAt(group, particle, dt, kParticleFrameState);
}

// The region is stepped before the particles, so the tests made during their updates use this
// step's region. Records whose live bit is clear are removed here instead of updated, which means
// the callback may kill the very particle the walk is visiting.
void CommonAdvance(ParticleGroup* group, float dt, bool withRegion) {
  const ParticleGroupOpsRow& ops = OpsOf(group);
  if (withRegion && ops.GetRegion(group) != nullptr) ops.StepRegion(group, dt);
  ForEachParticle(group, [&](Particle* particle) {
    if ((particle->state & kParticleLive) != 0) ops.UpdateParticle(group, particle, dt);
    else ParticleGroup::Kill(group, particle);
  });
}

void CommonBegin(ParticleGroup* group) {
  BeginGroupLinks(group, &group->Motion, &group->Region, &group->CollisionInfo, &group->Operators,
                  group->OperatorCount);
}

// Each row of ParticleGroupOps replaces this, so it serves only kCommonParticleGroupOps.
void CommonCullAndCollect(ParticleGroup*, IEffectEngine*, CEffectCamera*) {}

// Kills particles whose owner's state is neither 0 nor 1; -1 or 2, for example, releases them.
// Particles with a null owner stay, and a group without an owner slot has nothing to check.
void CommonReleaseDetached(ParticleGroup* group) {
  if (group->SlotOffset[PARTICLE_SLOT_OWNER] < 0) return;
  ForEachParticle(group, [&](Particle* particle) {
    void* owner = nullptr;
    // Copied with memcpy because a slot is only promised 4-byte alignment, too little for a
    // pointer.
    std::memcpy(&owner, SlotField(group, particle, PARTICLE_SLOT_OWNER), sizeof(owner));
    if (owner == nullptr) return;
    int16_t state;
    std::memcpy(&state, Bytes(owner) + kOwnerState, sizeof(state));
    if (state < 0 || state > 1) ParticleGroup::Kill(group, particle);
  });
}

// Only a group that has been reset has a bound motion node to re-choose.
void CommonRebindMotion(ParticleGroup* group) {
  uint8_t* motion = ResolveLink(&group->Motion);
  if ((group->Flags & kGroupWasReset) == 0 || motion == nullptr) return;
  // The choice depends on whether a callback is installed, so MotionCallback must be stored before
  // this operation is called, as event 8 does.
  RebindMotionNode(motion, group->MotionCallback != nullptr);
}

void CommonMarkParticle(ParticleGroup*, Particle* particle) { particle->state |= kParticleMarked; }

// Counts taken records, not live bits: a particle already marked dead keeps the group alive until
// an advance kills it.
bool CommonIsAlive(ParticleGroup* group) {
  for (EffectRecordPool* pool = group->FirstBlock; pool != nullptr; pool = pool->Next()) {
    if (pool->liveCount > 0) return true;
  }
  return false;
}

uint32_t CommonVerticesPerParticle(ParticleGroup*) { return 4; }

// Works on a particle record. For the template the result is only good as an offset, which
// TemplateColour corrects for the gap.
uint8_t* CommonColourBytes(ParticleGroup*, uint8_t* record) { return record + kParticleColour; }

uint8_t* CommonGetRegion(ParticleGroup* group) { return ResolveLink(&group->Region); }

uint8_t* CommonGetCollisionInfo(ParticleGroup* group) { return ResolveLink(&group->CollisionInfo); }

int32_t CommonGetCollisionInfoWord(ParticleGroup* group) {
  const uint8_t* info = OpsOf(group).GetCollisionInfo(group);
  // -1 stands for a group without collision info.
  return info == nullptr ? -1 : static_cast<int32_t>(LoadFieldWord(info + kCollisionInfoWord));
}

// May be called again: existing storage is kept. A zero capacity or kGroupDeferStorage counts as
// success without a block, and TakeRecord then tries to build one on the first spawn. More than
// 65535 records is a failure.
bool CommonInit(ParticleGroup* group, IMemoryAllocator* allocator) {
  if (group->FirstBlock != nullptr) return true;
  const uint64_t count = BlockCapacity(group);
  if (count == 0 || (group->Flags & kGroupDeferStorage) != 0) return true;
  if (count > kMaxBlockRecords) return false;
  group->FirstBlock = EffectRecordPool::Create(allocator, TemplateOf(group), static_cast<uint32_t>(count));
  if (group->FirstBlock == nullptr) return false;
  // The block's per-record words must be in place before TakeRecord hands out a record from it.
  OpsOf(group).SetDrawCallback(group, group->FirstBlock);
  return true;
}

void CommonRelease(ParticleGroup* group, IMemoryAllocator*) {
  EffectRecordPool::FreeChain(group->FirstBlock);
  // Must be cleared, or a later Init would see a block and return without building storage.
  group->FirstBlock = nullptr;
  group->CurrentBlock = nullptr;
}

// These kinds have no callback words to fill, so the list passes through unchanged; the trail and
// chain rows put their own set-up here.
void* CommonSetDrawCallback(ParticleGroup*, void* list) { return list; }

void CommonStepRegion(ParticleGroup* group, float dt) {
  if (auto* region = ResolveLink<RegionTest>(&group->Region); region != nullptr) StepRegion(group, region, dt);
}

void CommonSetMeshContainer(ParticleGroup*, CEffectMeshContainer*) {}

void CommonClearRuntime(ParticleGroup* group) {
  ClearRuntimeWords(group);
  if (auto* region = ResolveLink<RegionTest>(&group->Region); region != nullptr) ForgetRegionReferences(region);
}

// Order matters. Unregister needs the old resource to detach its proxies, and the new use is added
// before the old one is dropped, so setting the same resource again cannot let its count touch
// zero in between.
void CommonSetCollisionResource(ParticleGroup* group, CEffectCollisionResource* resource) {
  ParticleGroup::Unregister(group, true);
  if (resource != nullptr) resource->AddUse();
  CEffectCollisionResource* old = group->CollisionResource;
  group->CollisionResource = resource;
  if (old != nullptr) old->DropUse();
  // Registration needs both a resource and collision info; without them the group just holds the
  // resource.
  if (resource == nullptr || OpsOf(group).GetCollisionInfo(group) == nullptr) return;
  CEffectParticleManagerTable* table = GetEffectSystemServices().particleTable;
  // A slot of -1 means not registered, and CreateProxy makes no proxies while it stands.
  group->CollisionSlot = table == nullptr ? -1 : table->RegisterParticleGroup(group);
}

bool CommonIsCollisionActive(ParticleGroup* group) {
  return group->CollisionResource != nullptr && OpsOf(group).GetCollisionInfo(group) != nullptr;
}

// Both arguments are handed over by CreateProxy through InitProxy; setting them here does not
// touch proxies that already exist.
void CommonSetCollisionArgA(ParticleGroup* group, uint64_t value) { group->CollisionArgA = value; }
void CommonSetCollisionArgB(ParticleGroup* group, uint64_t value) { group->CollisionArgB = value; }
bool CommonSpare25(ParticleGroup*) { return false; }
void* CommonSpare26(ParticleGroup*, void* argument) { return argument; }
void CommonSpare27(ParticleGroup*) {}

// ----------------------------------------------------------------- events ---

uint8_t* TemplateField(ParticleGroup* group, uint32_t offset) {
  // The constness is cast away because parameter events edit the template in place, so that later
  // spawns start from the new values.
  return const_cast<uint8_t*>(TemplateOf(group)) + TemplateByteFor(group, offset);
}

// The template's colour bytes; null for kinds that have none.
uint8_t* TemplateColour(ParticleGroup* group) {
  uint8_t* base = const_cast<uint8_t*>(TemplateOf(group));
  // The template is passed as if it were a full record. Only the distance from its start is used,
  // and TemplateField maps that to the template's shorter layout.
  const uint8_t* at = OpsOf(group).ColourBytes(group, base);
  if (at == nullptr) return nullptr;
  return TemplateField(group, static_cast<uint32_t>(at - base));
}

// Writes the template's channel and, when `live`, rescales existing particles by new over old, so
// that a particle partway through a fade keeps its proportion.
void SetColourChannel(ParticleGroup* group, uint32_t channel, ParamBlock* block, bool live) {
  uint8_t* colour = TemplateColour(group);
  if (colour == nullptr) return;
  const uint32_t at = kColourChannelByte[channel];
  // Must be read before the template is overwritten, as the ratio below needs it.
  const uint8_t old = colour[at];
  uint8_t value = 0;
  ReadParamChannel(block, &value);
  colour[at] = value;
  if (!live) return;
  const ParticleGroupOpsRow& ops = OpsOf(group);
  ForEachParticle(group, [&](Particle* particle) {
    uint8_t* bytes = ops.ColourBytes(group, Bytes(particle));
    if (bytes == nullptr) return;
    // Two sets of float levels are kept per channel, and a group may lack either. With old 200 and
    // new 100, a level of 0.8 becomes 0.4; an old value of 0 gives no ratio, so the level is set
    // from the byte.
    for (uint32_t slot : {PARTICLE_SLOT_RED_LEVEL + channel, PARTICLE_SLOT_RED_LEVEL_B + channel}) {
      uint8_t* level = SlotField(group, particle, slot);
      if (level == nullptr) continue;
      StoreFieldFloat(level, old != 0 ? LoadFieldFloat(level) * (static_cast<float>(value) / static_cast<float>(old))
                                 : LevelFromColourByte(value));
    }
    // A channel raised above its old template value saturates instead of
    // wrapping round.
    const uint32_t scaled = old != 0 ? uint32_t{bytes[at]} * value / old : value;
    // With old 100 and new 200, a byte of 150 scales to 300 and is stored as 255.
    bytes[at] = static_cast<uint8_t>(scaled > 255 ? 255 : scaled);
  });
}

// Colour channels and the texture word change the template and, with the live selector, the
// particles too. The whole colour word changes the template only, and the remaining ids change
// particles only.
void SetParameter(ParticleGroup* group, uint32_t selector, ParamBlock* block) {
  const bool live = selector == kSelectorGroupsAndParticles;
  const uint32_t id = block->id;
  if (id >= PARAMETER_RED && id <= PARAMETER_ALPHA) {
    SetColourChannel(group, id - PARAMETER_RED, block, live);
    return;
  }
  if (id == PARAMETER_COLOUR) {
    uint8_t* colour = TemplateColour(group);
    uint32_t word = 0;
    ReadParamWord(block, &word);
    // Existing particles keep their colour, even with the live selector.
    if (colour != nullptr) StoreFieldWord(colour, word);
    return;
  }
  if (id == PARAMETER_TEXTURE) {
    uint8_t* texture = TemplateField(group, kParticleTextureWord);
    uint16_t old;
    std::memcpy(&old, texture, sizeof(old));
    uint16_t value = 0;
    ReadParamU16(block, &value);
    std::memcpy(texture, &value, sizeof(value));
    if (!live) return;
    // Particles are shifted by the difference rather than set, so one that differs from the
    // template keeps its distance: 10 to 14 turns 12 into 16. The 16-bit wrap handles lowering as
    // well: 10 to 4 is +65530, which turns 12 into 6.
    const uint16_t difference = static_cast<uint16_t>(value - old);
    ForEachParticle(group, [&](Particle* particle) {
      uint16_t word;
      std::memcpy(&word, Bytes(particle) + kParticleTextureWord, sizeof(word));
      word = static_cast<uint16_t>(word + difference);
      std::memcpy(Bytes(particle) + kParticleTextureWord, &word, sizeof(word));
    });
    return;
  }
  // The remaining ids are float fields found through ParameterSlot. The bound check must precede
  // the lookup, and an entry of -1 means the id is ignored.
  if (!live || id >= kParameterSlotCount || ParameterSlot[id] < 0) return;
  const uint32_t slot = static_cast<uint32_t>(ParameterSlot[id]);
  ForEachParticle(group, [&](Particle* particle) {
    uint8_t* field = SlotField(group, particle, slot);
    // Slot fields are 4-byte aligned (checked at load).
    if (field != nullptr) ReadParamFloat(block, reinterpret_cast<float*>(field));
  });
}

// The low byte of `code` selects the event and the next byte is the selector for event 6, so
// 0x9506 sets a parameter on the template and the live particles. `argument` is a plain flag for
// event 0 and a pointer for events 6, 8, 9 and 10, which do nothing when it is null.
void CommonHandleEvent(ParticleGroup* group, uint32_t code, uint64_t argument) {
  const ParticleGroupOpsRow& ops = OpsOf(group);
  auto* block = reinterpret_cast<ParamBlock*>(static_cast<uintptr_t>(argument));
  switch (code & 0xFFu) {
    case 0:
      // Stopping only suspends the stepping; Advance still calls Shrink for a stopped group.
      group->Flags = argument != 0 ? (group->Flags | kGroupRunning) : (group->Flags & ~kGroupRunning);
      break;
    case 1:
      ParticleGroup::Reset(group);
      break;
    case 6:
      if (block != nullptr) SetParameter(group, (code >> 8) & 0xFFu, block);
      break;
    case 8: {
      if (block == nullptr) break;
      const auto* words = reinterpret_cast<const uint64_t*>(block);
      // A zero first word removes the callback. The second word is not read, and the other two are
      // cut to 32 bits.
      group->MotionCallback = reinterpret_cast<ParticleMotionCallback>(static_cast<uintptr_t>(words[0]));
      group->MotionCallbackArgs[0] = static_cast<uint32_t>(words[2]);
      group->MotionCallbackArgs[1] = static_cast<uint32_t>(words[3]);
      // Comes after the callback is stored, because the rebind looks at whether one is set.
      ops.RebindMotion(group);
      break;
    }
    case 9: {
      if (block == nullptr) break;
      const auto* words = reinterpret_cast<const uint64_t*>(block);
      // Entry 1 is skipped on purpose of the layout and keeps its former value.
      for (uint32_t i : {0u, 2u, 3u}) group->ExtraArgs[i] = static_cast<uint32_t>(words[i]);
      break;
    }
    case 10: {
      if (block == nullptr) break;
      const auto* words = reinterpret_cast<const uint64_t*>(block);
      // The first word says what the second one is: 0 a resource, 1 argument A, 2 argument B.
      // Other values are ignored.
      if (words[0] == 0) {
        ops.SetCollisionResource(group, reinterpret_cast<CEffectCollisionResource*>(static_cast<uintptr_t>(words[1])));
      } else if (words[0] == 1) {
        ops.SetCollisionArgA(group, words[1]);
      } else if (words[0] == 2) {
        ops.SetCollisionArgB(group, words[1]);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

// ---------------------------------------------------------- record access ---

uint8_t* SlotField(const ParticleGroup* group, Particle* particle, uint32_t slot) {
  // A negative offset marks a field that this group's records do not carry, so callers must be
  // ready for null.
  const int32_t offset = group->SlotOffset[slot];
  return offset < 0 ? nullptr : Bytes(particle) + offset;
}

const uint8_t* TemplateOf(const ParticleGroup* group) { return ResolveLink<const uint8_t>(&group->Template); }

// The template's first word is the record stride, so a group needs a template before its records
// can be measured or walked.
uint32_t StrideOf(const ParticleGroup* group) { return LoadFieldWord(TemplateOf(group)); }

// Maps a record offset to the template, which leaves out TemplateGapSize bytes. With a gap start
// of 64 and a size of 32, offset 48 stays 48 and offset 112 becomes 80.
uint32_t TemplateByteFor(const ParticleGroup* group, uint32_t offset) {
  // A gap wider than the offset cannot move the field before the template
  // (the loader refuses such groups); the field then stays where it is.
  if (offset <= group->TemplateGapStart || group->TemplateGapSize > offset) return offset;
  return offset - group->TemplateGapSize;
}

ParticleSet* SetOf(const ParticleGroup* group) { return ResolveLink<ParticleSet>(&group->SetHeader); }

// -------------------------------------------------------- collision proxies ---

void ParticleGroup::CreateProxy(ParticleGroup* group, Particle* particle) {
  // Needs a handler, a resource, collision info and a registered slot, and does nothing if one is
  // missing.
  CEffectCollisionHandler* handler = GetEffectSystemServices().collisionHandler;
  const uint8_t* info = OpsOf(group).GetCollisionInfo(group);
  if (handler == nullptr || group->CollisionResource == nullptr || info == nullptr || group->CollisionSlot == -1) {
    return;
  }
  uint8_t* slot = SlotField(group, particle, PARTICLE_SLOT_PROXY);
  // Zero in the slot means no proxy, so a second call for the same particle does not make another.
  if (slot == nullptr || LoadFieldWord(slot) != 0) return;
  // Slot 3 turns a state of 0x0005 into 0x0305.
  particle->state = static_cast<uint16_t>((particle->state & kParticleLowByte) |
                                          (static_cast<uint32_t>(group->CollisionSlot & 0xFF) << 8));
  // The group's shape makes the proxy (none for shape kind 4, or when the
  // handler keeps no such shapes); the handler then sets it up.
  uint8_t* shape = const_cast<uint8_t*>(info) + kCollisionInfoShape;
  const uint32_t proxy = BoundRowOf(CollisionShapeTable, shape).Register(shape);
  // Stored even when it is zero, and before the UpdateProxy call below, which finds the proxy
  // through this slot.
  StoreFieldWord(slot, proxy);
  if (proxy == 0) return;
  handler->InitProxy(proxy, particle, group->CollisionArgA, group->CollisionArgB);
  for (uint32_t i = 0; i < 2; ++i) {
    uint8_t* field = SlotField(group, particle, PARTICLE_SLOT_PROXY_A + i);
    if (field != nullptr) std::memcpy(field, info + kCollisionInfoFloats + 4 * i, 4);
  }
  group->CollisionResource->AttachProxy(proxy);
  // Places the proxy at the particle at once instead of leaving it unplaced until the next update.
  UpdateProxy(group, particle);
}

void ParticleGroup::UpdateProxy(ParticleGroup* group, Particle* particle) {
  CEffectCollisionHandler* handler = GetEffectSystemServices().collisionHandler;
  uint8_t* slot = SlotField(group, particle, PARTICLE_SLOT_PROXY);
  if (handler == nullptr || slot == nullptr || LoadFieldWord(slot) == 0) return;
  const uint32_t proxy = LoadFieldWord(slot);
  // A requested removal takes the place of the move. The proxy is detached while its id is still
  // valid, and the slot is zeroed so that Kill does not destroy it a second time.
  if ((particle->state & kParticleDropProxy) != 0) {
    if (group->CollisionResource != nullptr) group->CollisionResource->DetachProxy(proxy);
    handler->DestroyProxy(proxy);
    StoreFieldWord(slot, 0);
    return;
  }
  // With a matrix: the particle's rotation, at the shape's own local frame
  // placed by the particle's matrix.
  S_MATRIX44 pose;
  // Starts at zero, so a record without a position slot puts its proxy at the origin.
  S_VECTOR4 translation{};
  if (const uint8_t* matrix = SlotField(group, particle, PARTICLE_SLOT_MATRIX)) {
    std::memcpy(&pose, matrix, sizeof(pose));
    if (const uint8_t* info = OpsOf(group).GetCollisionInfo(group); info != nullptr) {
      const uint8_t* shape = info + kCollisionInfoShape;
      S_MATRIX44 local;
      BoundRowOf(CollisionShapeTable, shape).GetMatrix(shape, &local);
      S_MATRIX44 placed;
      MatrixProduct(&placed, &local, &pose);
      // Only the translation row is taken from the product; the rotation stays the particle's own.
      // A shape offset of (0, 1, 0) on an unrotated particle at (5, 0, 0) places the proxy at (5,
      // 1, 0).
      std::memcpy(pose.m[3], placed.m[3], sizeof(pose.m[3]));
    }
  } else {
    if (const uint8_t* position = SlotField(group, particle, PARTICLE_SLOT_POSITION)) {
      std::memcpy(&translation, position, 3 * sizeof(float));
    }
    MatrixTranslation(&pose, &translation);
  }
  handler->PlaceProxy(proxy, pose);
}

// Destroys the group's proxies and, if asked, gives up its registration. It must run while
// CollisionResource is still the one the proxies were attached to.
void ParticleGroup::Unregister(ParticleGroup* group, bool removeFromRegistry) {
  CEffectCollisionHandler* handler = GetEffectSystemServices().collisionHandler;
  if (handler == nullptr || group->CollisionResource == nullptr || group->CollisionSlot == -1) return;
  if (group->SlotOffset[PARTICLE_SLOT_PROXY] >= 0) {
    // The walk moves CurrentBlock, so it is saved and put back for a caller that relies on it.
    EffectRecordPool* current = group->CurrentBlock;
    ForEachParticle(group, [&](Particle* particle) {
      uint8_t* slot = SlotField(group, particle, PARTICLE_SLOT_PROXY);
      const uint32_t proxy = LoadFieldWord(slot);
      if (proxy == 0) return;
      group->CollisionResource->DetachProxy(proxy);
      handler->DestroyProxy(proxy);
      StoreFieldWord(slot, 0);
    });
    group->CurrentBlock = current;
  }
  // Reset passes false: the group carries on and keeps its slot for the particles to come.
  if (!removeFromRegistry) return;
  if (CEffectParticleManagerTable* table = GetEffectSystemServices().particleTable) table->UnregisterParticleGroup(group);
  group->CollisionSlot = -1;
}

// ---------------------------------------------------------- group functions ---

Particle* ParticleGroup::Spawn(ParticleGroup* group, void* spawner, const float* matrix, const float* position,
                               void* owner, float dt) {
  // Parameter groups hold no particles.
  if (IsParameterGroupKind(group->Kind)) return nullptr;
  Particle* particle = TakeRecord(group);
  if (particle == nullptr) return nullptr;
  const SpawnContext context{spawner, matrix, position, owner};
  // Fills the record from the spawn context; it has to run before the first update, which reads
  // age, life and the other fields.
  RunInitProgram(group, particle, &context);
  uint8_t* seed = SlotField(group, particle, PARTICLE_SLOT_SEED);
  // The first update runs with a seed of 0; the particle's own seed is stored only afterwards.
  if (seed != nullptr) StoreFieldWord(seed, 0);
  // The new particle is stepped by `dt` right away, so a spawner can account for the part of the
  // frame since its birth.
  OpsOf(group).UpdateParticle(group, particle, dt);
  if (seed != nullptr) {
    const int64_t distance = reinterpret_cast<uint8_t*>(particle) - Bytes(group->FirstBlock);
    // Only a spread of seeds is wanted, not a true record number: the distance includes the block
    // header, and the particle may lie in another block. A negative i is still masked into the
    // table, -1 giving entry 255.
    const int64_t i = distance / static_cast<int64_t>(StrideOf(group));
    StoreFieldWord(seed, SeedTable[static_cast<uint64_t>(i) & 255]);
  }
  return particle;
}

void ParticleGroup::Advance(ParticleGroup* group, float dt, bool withRegion) {
  if ((group->Flags & kGroupRunning) != 0) OpsOf(group).Advance(group, dt, withRegion);
  // Runs for stopped groups too, so blocks emptied by kills from outside are still given back.
  Shrink(group);
}

void ParticleGroup::Reset(ParticleGroup* group) {
  // Must come first: the proxy ids live in the records, which are relinked next.
  Unregister(group, false);
  if (group->FirstBlock != nullptr) {
    EffectRecordPool::RelinkChain(group->FirstBlock, StrideOf(group));
    for (EffectRecordPool* pool = group->FirstBlock; pool != nullptr;) {
      // Read before DropBlock, which may free the block it is read from.
      EffectRecordPool* next = pool->Next();
      // Stand-alone blocks stay for reuse. A group that had only heap blocks ends with none, and
      // TakeRecord builds one on the next spawn.
      if (!IsStandAlone(pool)) DropBlock(group, pool);
      pool = next;
    }
  }
  group->CurrentBlock = nullptr;
  group->ResetWord = 0;
  OpsOf(group).Begin(group);
  // Set after Begin has bound the motion node, since CommonRebindMotion takes the flag as proof of
  // that.
  group->Flags |= kGroupWasReset;
}

// Prepares whatever the links lead to and skips those that are absent. The links are arguments, so
// a kind can pass its own instead of the group's common fields.
void BeginGroupLinks(ParticleGroup* group, int32_t* motionLink, int32_t* regionLink, int32_t* collisionLink,
                     int32_t* operatorsLink, uint32_t operatorCount) {
  if (uint8_t* motion = ResolveLink(motionLink); motion != nullptr) {
    BindMotionNode(motion, group->MotionCallback != nullptr);
  }
  if (auto* region = ResolveLink<RegionTest>(regionLink); region != nullptr) BeginRegion(group, region);
  if (uint8_t* info = ResolveLink(collisionLink); info != nullptr) {
    EffectNodeHeader* shape = NodeHeaderOf(info + kCollisionInfoShape);
    // CreateProxy and UpdateProxy call the shape through its bound row, so the binding has to
    // happen before either of them.
    BindEffectNode(shape, static_cast<uint32_t>(shape->kind));
  }
  for (uint32_t i = 0; i < operatorCount; ++i) {
    uint8_t* op = ListElement(operatorsLink, i);
    if (op == nullptr) continue;
    // Each operator is begun first and then bound to the group, before a particle update calls it.
    BeginFieldOperator(op);
    FieldOperatorRowOf(op).Bind(op, group);
  }
}

// Forgets the pointers without freeing anything, so storage still held must be released
// beforehand.
void ClearRuntimeWords(ParticleGroup* group) {
  group->Heap = nullptr;
  group->FirstBlock = nullptr;
  group->CurrentBlock = nullptr;
  group->ResetWord = 0;
  std::memset(group->Runtime, 0, 32);       // bytes 440..471
  // Bytes 472 to 479 are left out of the clearing and keep their value.
  std::memset(group->Runtime + 40, 0, 16);  // bytes 480..495
}

// Frees the chain from its first heap block onwards and keeps the stand-alone blocks ahead of it,
// so it relies on those standing at the front. Nested groups release their children's storage
// first.
void ParticleGroup::ReleaseStorage(ParticleGroup* group) {
  if (IsNestedKind(group->Kind)) ReleaseNestedChildStorage(group);
  EffectRecordPool* pool = group->FirstBlock;
  while (pool != nullptr && IsStandAlone(pool)) pool = pool->Next();
  if (pool == nullptr) return;
  if (group->FirstBlock == pool) group->FirstBlock = nullptr;
  group->CurrentBlock = nullptr;
  EffectRecordPool::FreeChain(pool);
}

void ParticleGroup::Kill(ParticleGroup* group, Particle* particle) {
  if (uint8_t* slot = SlotField(group, particle, PARTICLE_SLOT_OWNER)) {
    void* owner;
    std::memcpy(&owner, slot, sizeof(owner));
    // Spawned particles may refer to an owner; its use count drops by one for each such particle
    // killed.
    if (owner != nullptr) StoreFieldWord(Bytes(owner) + kOwnerUseCount, LoadFieldWord(Bytes(owner) + kOwnerUseCount) - 1);
  }
  uint8_t* proxySlot = SlotField(group, particle, PARTICLE_SLOT_PROXY);
  if (group->CollisionResource != nullptr && proxySlot != nullptr && LoadFieldWord(proxySlot) != 0) {
    const uint32_t proxy = LoadFieldWord(proxySlot);
    group->CollisionResource->DetachProxy(proxy);
    // The resource is told even if no handler is installed; the handler is needed only to destroy
    // the proxy itself.
    if (CEffectCollisionHandler* handler = GetEffectSystemServices().collisionHandler) handler->DestroyProxy(proxy);
    StoreFieldWord(proxySlot, 0);
  }
  // Last, because the owner and proxy fields must be read before the record returns to the free
  // ones.
  EffectRecordPool::Give(particle, BlockOf(group, particle));
}

// Adds to the caller's counters without clearing them, so totals can run over several groups and,
// for nested kinds, their children.
void ParticleGroup::CountParticles(ParticleGroup* group, uint32_t* live, uint32_t* bytes) {
  for (EffectRecordPool* pool = group->FirstBlock; pool != nullptr; pool = pool->Next()) {
    *live += pool->liveCount;
    *bytes += BlockBytes(pool);
  }
  if (IsNestedKind(group->Kind)) CountNestedChildren(group, live, bytes);
}

// ------------------------------------------------------------- the tables ---

const int32_t ParameterSlot[kParameterSlotCount] = {
    9,  7,  -1, -1, 4,  28, 29, 30, 10, 31, 32, 36, 37, 38, 39, -1, -1,
    -1, -1, -1, -1, -1, -1, 4,  43, 44, 45, 21, 46, 47, 51, 52, 53, 54,
};

namespace {

// The entries are positional and must follow the member order of ParticleGroupOpsRow; a new
// operation has to be added at the same place in both.
constexpr ParticleGroupOpsRow kCommonRow = {
    CommonUpdateParticle,     CommonHandleEvent,       CommonBegin,
    CommonAdvance,            CommonCullAndCollect,    CommonReleaseDetached,
    CommonRebindMotion,       RunReleaseProgram,       CommonMarkParticle,
    CommonIsAlive,            CommonVerticesPerParticle, CommonColourBytes,
    CommonGetRegion,          CommonGetCollisionInfo,  CommonGetCollisionInfoWord,
    CommonInit,               CommonRelease,           CommonSetDrawCallback,
    CommonStepRegion,         CommonSetMeshContainer,  CommonClearRuntime,
    CommonSetCollisionResource, CommonIsCollisionActive, CommonSetCollisionArgA,
    CommonSetCollisionArgB,   CommonSpare25,           CommonSpare26,
    CommonSpare27,
};

// The quad kinds: their own cull and collect, and kind 2's step on its
// offsets.
constexpr ParticleGroupOpsRow QuadRow(void (*cull)(ParticleGroup*, IEffectEngine*, CEffectCamera*),
                                      void (*update)(ParticleGroup*, Particle*, float)) {
  // Like the builders below, this copies the common row and replaces single entries, so an
  // operation not named here keeps its common behaviour.
  ParticleGroupOpsRow row = kCommonRow;
  row.CullAndCollect = cull;
  row.UpdateParticle = update;
  return row;
}

// Kind 7: meshes, with the container's count.
constexpr ParticleGroupOpsRow MeshRow() {
  ParticleGroupOpsRow row = kCommonRow;
  row.UpdateParticle = UpdateMeshParticle;
  row.CullAndCollect = CullAndCollectMeshes;
  row.VerticesPerParticle = MeshVerticesPerParticle;
  row.Release = ReleaseMeshGroup;
  row.SetMeshContainer = SetMeshGroupContainer;
  row.ClearRuntime = ClearMeshGroupRuntime;
  return row;
}

// The trail kinds (4, 5, 6): their step, Begin, cull, vertex count,
// colour, storage set-up and callback words.
constexpr ParticleGroupOpsRow TrailRow() {
  ParticleGroupOpsRow row = kCommonRow;
  row.UpdateParticle = UpdateTrailParticle;
  row.Begin = BeginTrailGroup;
  row.CullAndCollect = CullAndCollectTrails;
  row.VerticesPerParticle = TrailVerticesPerParticle;
  row.ColourBytes = TrailColourBytes;
  row.Init = InitTrailGroup;
  row.SetDrawCallback = SetTrailDrawCallback;
  row.ClearRuntime = ClearTrailRuntime;
  return row;
}

// Kind 9 replaces the same eight operations as the trail row, with its own functions.
constexpr ParticleGroupOpsRow ChainRow() {
  ParticleGroupOpsRow row = kCommonRow;
  row.UpdateParticle = UpdateChainParticle;
  row.Begin = BeginChainGroup;
  row.CullAndCollect = CullAndCollectChain;
  row.VerticesPerParticle = ChainVerticesPerParticle;
  row.ColourBytes = ChainColourBytes;
  row.Init = InitChainGroup;
  row.SetDrawCallback = SetChainDrawCallback;
  row.ClearRuntime = ClearChainRuntime;
  return row;
}

// The nested kinds (3, 8): every operation that reads the words from byte
// 512 on is their own, the rest reach the children.
constexpr ParticleGroupOpsRow NestedRow() {
  // Only SetDrawCallback and the three spare entries stay common. An operation added to the row
  // later needs a nested version if it has to reach the children.
  ParticleGroupOpsRow row = kCommonRow;
  row.UpdateParticle = UpdateNestedParticle;
  row.HandleEvent = NestedHandleEvent;
  row.Begin = BeginNestedGroup;
  row.Advance = AdvanceNestedGroup;
  row.CullAndCollect = CullAndCollectNested;
  row.ReleaseDetached = NestedReleaseDetached;
  row.RebindMotion = NestedRebindMotion;
  row.RunReleaseProgram = NestedRunReleaseProgram;
  row.MarkParticle = NestedMarkParticle;
  row.IsAlive = NestedIsAlive;
  row.VerticesPerParticle = NestedVerticesPerParticle;
  row.ColourBytes = NestedColourBytes;
  row.GetRegion = NestedGetRegion;
  row.GetCollisionInfo = NestedGetCollisionInfo;
  row.GetCollisionInfoWord = NestedGetCollisionInfoWord;
  row.Init = InitNestedGroup;
  row.Release = ReleaseNestedGroup;
  row.StepRegion = NestedStepRegion;
  row.SetMeshContainer = NestedSetMeshContainer;
  row.ClearRuntime = ClearNestedRuntime;
  row.SetCollisionResource = NestedSetCollisionResource;
  row.IsCollisionActive = NestedIsCollisionActive;
  row.SetCollisionArgA = NestedSetCollisionArgA;
  row.SetCollisionArgB = NestedSetCollisionArgB;
  return row;
}

// The parameter kinds (10, 11): a template, operators and events, no
// particles.
constexpr ParticleGroupOpsRow ParameterRow() {
  // Spawn refuses these kinds before taking a record, so the particle operations left common here
  // find no records from it.
  ParticleGroupOpsRow row = kCommonRow;
  row.UpdateParticle = ParameterGroupUpdate;
  row.HandleEvent = ParameterGroupHandleEvent;
  row.Begin = ParameterGroupBegin;
  row.Advance = ParameterGroupAdvance;
  row.CullAndCollect = ParameterGroupCull;
  row.ReleaseDetached = ParameterGroupNothing;
  row.RebindMotion = ParameterGroupNothing;
  row.VerticesPerParticle = ParameterGroupVertices;
  row.ColourBytes = ParameterGroupColourBytes;
  row.GetRegion = ParameterGroupNoRecord;
  row.GetCollisionInfo = ParameterGroupNoRecord;
  row.GetCollisionInfoWord = ParameterGroupInfoWord;
  row.Init = ParameterGroupInit;
  row.StepRegion = ParameterGroupStepRegion;
  return row;
}

}  // namespace

// Gives other source files access to the common operations, which are themselves local to this
// one.
const ParticleGroupOpsRow kCommonParticleGroupOps = kCommonRow;

// Indexed by the group's kind, so the order is fixed: 0 to 2 quads, 3 nested, 4 to 6 trails, 7
// meshes, 8 nested, 9 chain, 10 and 11 parameters.
const ParticleGroupOpsRow ParticleGroupOps[kParticleGroupKinds] = {
    QuadRow(CullAndCollectFacingQuads, CommonUpdateParticle),
    QuadRow(CullAndCollectTurnedQuads, CommonUpdateParticle),
    QuadRow(CullAndCollectOrientedQuads, UpdateOrientedQuadParticle),
    NestedRow(), TrailRow(), TrailRow(), TrailRow(), MeshRow(), NestedRow(), ChainRow(), ParameterRow(),
    ParameterRow(),
};

}  // namespace hxgl
