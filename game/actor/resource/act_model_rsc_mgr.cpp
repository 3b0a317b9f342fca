/*
 * Builds and places actor models in slots carved from one heap block. A group is a row of variant
 * slots that share an allocator and streams; a plain slot stands alone and draws on one allocator
 * common to the plain slots. Setup picks the sizes for a kind and lays the block out,
 * CreateResource finds a slot, opens its stream targets and records the bytes used, and
 * ReleaseCreated undoes that. Streams may belong to a provider shared with others, so regions are
 * opened, then committed or abandoned, and models are patched when a compaction moves their data.
 */
#include "game/actor/resource/act_model_rsc_mgr.h"

#include <initializer_list>
#include <new>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/model_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/resource/act_graphics_lock.h"
#include "game/actor/resource/act_rsc_create_kinds.h"

// Sections: configuration, set-up and reset, create and release, queries.

namespace {

constexpr uint32_t kPtr = static_cast<uint32_t>(sizeof(void*));

// Tests the lower bound of the variant but not the upper one, which FindGroupSlot checks against
// the manager's count. A key refused here makes CreateResource treat the request as having no key
// at all.
bool ValidModelKey(const ActRscReadKey* key) {
  return key != nullptr && key->baseId >= 0 && key->baseId <= kActModelRscLastId && key->variant >= 0;
}

// A negative owner on either side matches anyone: stored 3 with wanted -1 matches, stored 3 with
// wanted 4 does not.
bool OwnerMatches(int32_t stored, int32_t wanted) { return wanted < 0 || stored < 0 || stored == wanted; }

// Rows in each usage table: the groups come first, then the plain slots, as SetupModelRscMgr lays
// them out.
uint32_t RowCount(const CActModelRscMgrBase* m) { return m->groupCount + m->plainCount; }

}  // namespace

// ----------------------------------------------------------- configuration

namespace {

// A provider's allocator counts only once it has a capacity.
template <typename Stream>
CActStreamAllocatorTmpl<Stream>* WithCapacity(CActStreamAllocatorTmpl<Stream>* allocator) {
  // With null here, CreateGroupStreams gives each group a stream of its own where the configured
  // size calls for one.
  return allocator->stream != nullptr ? allocator : nullptr;
}

// The edit gallery flag is tested before the gallery flag, so it wins when both are set. The edit
// soldier kind ignores the plain count, and the arms, item and event kinds ignore the group count;
// an unknown kind gets the event sizes.
ModelRscMgrConfig KindConfig(ActModelRscKind kind, uint32_t plain, uint32_t groups, uint32_t actorModeFlags) {
  switch (kind) {
    case kActModelRscVorda:
      if ((actorModeFlags & kActorModeEditGallery) != 0) return {plain, groups, 262144, 0, 32768, 1, 256, 32768, 1};
      if ((actorModeFlags & kActorModeGallery) != 0) return {plain, groups, 972800, 0, 61440, 1, 256, 81920, 1};
      return {plain, groups, 972800, 0, 61440, 1, 256, 81920, 14};
    case kActModelRscHuman:
      return {plain, groups, 327680, 0, 32768, 1, 1048576, 32768, 1};
    case kActModelRscEditSoldier:
      return {0, groups, 327680, 0, 32768, 1, 1048576, 32768, 1};
    case kActModelRscAnimal:
      return {plain, groups, 430080, 0, 49152, 1, 102400, 57344, 1};
    case kActModelRscWeapon:
      return {plain, groups, 204800, 0, 15360, 1, 61440, 24576, 1};
    case kActModelRscArms:
      return {plain, 0, 0, 0, 0, 3, 262144, 0, 1};
    case kActModelRscItem:
      return {plain, 0, 0, 0, 0, 3, 51200, 0, 1};
    case kActModelRscEvent:
    default:
      return {plain, 0, 0, 0, 0, 3, 25600, 0, 1};
  }
}

}  // namespace

// Takes the sizes from KindConfig, then attaches the provider's streams. The two kinds that share
// streams use separate members of the provider, vertex 0 and 1 with index 0 against vertex 2 and 3
// with index 1, so their regions do not mix. Without a provider the three pointers stay null.
ModelRscMgrConfig GetModelRscMgrConfig(ActModelRscKind kind, uint32_t plain, uint32_t groups,
                                       uint32_t actorModeFlags, ActorStreamAllocatorBlock* provider) {
  ModelRscMgrConfig config = KindConfig(kind, plain, groups, actorModeFlags);
  config.sharedStream1 = nullptr;
  config.sharedStream0 = nullptr;
  config.sharedIndex = nullptr;
  if (provider == nullptr) return config;
  if (kind == kActModelRscVorda) {
    config.sharedStream1 = WithCapacity(&provider->vertex[1]);
    config.sharedStream0 = WithCapacity(&provider->vertex[0]);
    config.sharedIndex = WithCapacity(&provider->index[0]);
  } else if (kind == kActModelRscWeapon) {
    config.sharedStream1 = WithCapacity(&provider->vertex[3]);
    config.sharedStream0 = WithCapacity(&provider->vertex[2]);
    config.sharedIndex = WithCapacity(&provider->index[1]);
  }
  return config;
}

template <ActModelRscKind Kind>
void CActModelRscMgrOfKind<Kind>::Setup(uint32_t plain, uint32_t groups, ActorStreamAllocatorBlock* provider) {
  // Passes on just the two mode flags that KindConfig reads, so the configuration depends on its
  // arguments and not on global state.
  const uint32_t flags = (TestActorFlags(kActorModeEditGallery) ? kActorModeEditGallery : 0) |
                         (TestActorFlags(kActorModeGallery) ? kActorModeGallery : 0);
  SetupModelRscMgr(this, GetModelRscMgrConfig(Kind, plain, groups, flags, provider));
}

// Setup is defined in this source file, so a kind used elsewhere needs its instantiation here or
// the program does not link.
template class CActModelRscMgrOfKind<kActModelRscVorda>;
template class CActModelRscMgrOfKind<kActModelRscHuman>;
template class CActModelRscMgrOfKind<kActModelRscEditSoldier>;
template class CActModelRscMgrOfKind<kActModelRscAnimal>;
template class CActModelRscMgrOfKind<kActModelRscArms>;
template class CActModelRscMgrOfKind<kActModelRscWeapon>;
template class CActModelRscMgrOfKind<kActModelRscItem>;
template class CActModelRscMgrOfKind<kActModelRscEvent>;

// ------------------------------------------------------- set-up and reset

namespace {

// The bytes the set-up carves, piece by piece in carve order.
uint64_t ModelRscBlockBytes(const ModelRscMgrConfig& c) {
  // This count and the carving in SetupModelRscMgr must change together, piece for piece: a piece
  // added there but not here would run past the end of the block. The sum is kept in 64 bits so
  // that the caller can refuse a total too large for the 32-bit allocation.
  const uint64_t v = c.variantCount;
  const uint64_t rows = uint64_t{c.plainCount} + c.groupCount;
  uint64_t total = 0;
  // Rounds each piece up to 16 bytes as the aligned carving needs: 20 becomes 32, 32 stays 32 and
  // 0 stays 0.
  auto piece = [&total](uint64_t n) { total += (n + 15u) & ~uint64_t{15}; };
  // One more than the groups: the last allocator and region serve the plain slots.
  piece((c.groupCount + 1) * kPtr);  // allocators
  piece((c.groupCount + 1) * kPtr);  // regions
  for (int s = 0; s < kModelRscStreamCount; ++s) piece(rows * kPtr);
  if (c.groupCount > 0) {
    piece(c.groupCount * kPtr);
    piece(c.groupCount * kPtr);
    piece(sizeof(CActCreateModelDataCallBack));
    for (uint32_t g = 0; g < c.groupCount; ++g) {
      piece(v * kPtr);
      piece(v * kPtr);
      piece(sizeof(CActMemoryAllocator));
      piece(c.groupRegionSize);
      for (int s = 0; s < kModelRscStreamCount; ++s) piece(v * sizeof(ModelRscUsage));
      for (uint64_t j = 0; j < v; ++j) {
        piece(sizeof(ActModelRscSlot));
        piece(sizeof(CActModelRscReadSet));
      }
    }
  }
  piece(c.plainCount * kPtr);
  piece(sizeof(CActMemoryAllocator));
  piece(c.sharedRegionSize);
  for (uint32_t p = 0; p < c.plainCount; ++p) {
    piece(v * kPtr);
    for (int s = 0; s < kModelRscStreamCount; ++s) piece(v * sizeof(ModelRscUsage));
    for (uint64_t j = 0; j < v; ++j) piece(sizeof(ActModelRscSlot));
  }
  return total;
}

// Returns raw storage; callers assign the pointers or construct the elements in place.
template <typename T>
T* CarveArray(CarveCursor* cursor, uint64_t count) {
  return static_cast<T*>(CarveAligned(cursor, static_cast<uint32_t>(count * sizeof(T))));
}

// Constructs the records in place; FreeUsageRows later puts a row back to this same default state.
ModelRscUsage* CarveUsageRow(CarveCursor* cursor, uint32_t variants) {
  auto* row = CarveArray<ModelRscUsage>(cursor, variants);
  for (uint32_t j = 0; j < variants; ++j) new (row + j) ModelRscUsage();
  return row;
}

// Carves the object first and its region second. The object is built inside the block, so
// ResetModelRscMgr has to call its destructor by hand before the block is freed.
CActMemoryAllocator* CarveAllocator(CarveCursor* cursor, uint32_t regionBytes, void** region) {
  void* memory = CarveAligned(cursor, sizeof(CActMemoryAllocator));
  auto* allocator = new (memory) CActMemoryAllocator();
  *region = CarveAligned(cursor, regionBytes);
  allocator->SetUpOver(*region, regionBytes);
  return allocator;
}

// The group's own streams; the read sets of its variants share them.
bool CreateGroupStreams(const ModelRscMgrConfig& c, CActModelRscReadSet* set) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) return false;
  ActGraphicsLockScope lock(device);
  const bool own0 = c.sharedStream0 == nullptr;
  // Stream 1 is optional: a size of 0 means the group has none, which does not count as a failure
  // below.
  const bool own1 = c.stream1Size != 0 && c.sharedStream1 == nullptr;
  const bool ownIndex = c.sharedIndex == nullptr;
  if (own0) set->stream0 = device->CreateVertexStream(nullptr, c.stream0Size, 0);
  if (own1) set->stream1 = device->CreateVertexStream(nullptr, c.stream1Size, 0);
  if (ownIndex) set->index = device->CreateIndexStream(0, nullptr, c.indexSize, c.indexFormat, 0);
  // Streams that were made stay in the set even when another one failed; ResetModelRscMgr releases
  // them through the group's first slot.
  return (!own0 || set->stream0 != nullptr) && (!own1 || set->stream1 != nullptr) &&
         (!ownIndex || set->index != nullptr);
}

}  // namespace

namespace {

// Compaction moved [oldStart, oldStart + size) of a shared stream to
// newStart: every variant model drawing from the old place follows it.
void RelocateVariantModels(void* context, const void* stream, int32_t, int32_t, uint32_t oldStart,
                           uint32_t newStart, uint32_t size) {
  auto* m = static_cast<CActModelRscMgrBase*>(context);
  // The range is half open and its end is computed in 64 bits, so a region reaching the top of the
  // 32-bit range does not wrap round.
  const auto inside = [&](uint64_t byte) { return byte >= oldStart && byte < uint64_t{oldStart} + size; };
  // Plain models are left out because CreateResource builds them without the stream callback.
  for (uint32_t g = 0; g < m->groupCount; ++g) {
    for (uint32_t j = 0; j < m->variantCount; ++j) {
      hxgl::CModelData* model = m->groupSlots[g][j]->resource;
      if (model == nullptr) continue;
      if (model->vertexBuffers != nullptr) {
        for (uint32_t k = 0; k < model->vertexBuffers->count; ++k) {
          hxgl::S_MODEL_VERTEX_BUFFER& vb = model->vertexBuffers->entries[k];
          // Keeps the distance from the region's start: with a move from 4096 to 1024, offset 5000
          // becomes 1928.
          if (vb.stream == stream && inside(vb.offset)) vb.offset = vb.offset - oldStart + newStart;
        }
      }
      if (model->indexBuffers != nullptr) {
        for (uint32_t k = 0; k < model->indexBuffers->count; ++k) {
          hxgl::S_MODEL_INDEX_BUFFER& ib = model->indexBuffers->entries[k];
          // An index size of 0 is skipped, as it would divide by zero below.
          if (ib.stream != stream || ib.stream->indexSize == 0) continue;
          const uint32_t width = ib.stream->indexSize;
          // Index offsets count indices while the region is in bytes, so the offset is scaled up,
          // moved and scaled back. With 2-byte indices and a move from 1000 to 400, offset 600 is
          // byte 1200, which becomes byte 600 and so offset 300.
          if (inside(uint64_t{ib.offset} * width)) ib.offset = (ib.offset * width - oldStart + newStart) / width;
        }
      }
    }
  }
}

template <typename Stream>
void FollowCompaction(CActStreamAllocatorTmpl<Stream>* shared, CActModelRscMgrBase* m) {
  // An allocator holds a single follower, so a manager set up later on the same allocator replaces
  // the earlier one.
  if (shared == nullptr) return;
  shared->relocate = &RelocateVariantModels;
  shared->relocateContext = m;
}

// A manager being reset stops following: the shared allocator outlives it.
template <typename Stream>
void StopFollowingCompaction(CActStreamAllocatorTmpl<Stream>* shared, const CActModelRscMgrBase* m) {
  // The context test keeps this manager from unhooking another one that has taken over the
  // allocator since.
  if (shared == nullptr || shared->relocateContext != m) return;
  shared->relocate = nullptr;
  shared->relocateContext = nullptr;
}

}  // namespace

// Lays out the whole manager in one allocation. False means that the block was too large or could
// not be allocated, or that some group lacks a stream; in each case ResetModelRscMgr takes back
// what was done.
bool SetupModelRscMgr(CActModelRscMgrBase* m, const ModelRscMgrConfig& c) {
  // Releases what an earlier set-up made, so a manager can be set up again with other counts.
  ResetModelRscMgr(m);
  if (c.plainCount + c.groupCount == 0) return true;
  // A variant count of 0 counts as 1, because slot 0 of each row has to exist: the free tests and
  // the reset read it.
  const uint32_t variants = c.variantCount == 0 ? 1 : c.variantCount;
  ModelRscMgrConfig config = c;
  config.variantCount = variants;
  const uint64_t bytes = ModelRscBlockBytes(config);
  if (bytes > 0xFFFFFFF0u) return false;
  // One entry for each slot: 2 plain rows and 3 groups with 14 variants give 70.
  InitRscEntryList(m, (c.plainCount + c.groupCount) * variants);
  m->sharedStream1 = c.sharedStream1;
  m->sharedStream0 = c.sharedStream0;
  m->sharedIndex = c.sharedIndex;
  FollowCompaction(m->sharedStream1, m);
  FollowCompaction(m->sharedStream0, m);
  FollowCompaction(m->sharedIndex, m);
  m->stream1Size = c.stream1Size;
  m->stream0Size = c.stream0Size;
  m->indexSize = c.indexSize;
  m->variantCount = variants;
  m->block = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(bytes), 16));
  // Both counts are still 0 here, so a later reset walks no slots that were not carved.
  if (m->block == nullptr) return false;
  CarveCursor cursor{m->block, 0, static_cast<uint32_t>(bytes)};
  const uint32_t rows = c.plainCount + c.groupCount;
  // From here on the carving follows ModelRscBlockBytes in order and size.
  m->allocators = CarveArray<CActMemoryAllocator*>(&cursor, c.groupCount + 1);
  m->regions = CarveArray<void*>(&cursor, c.groupCount + 1);
  for (int s = 0; s < kModelRscStreamCount; ++s) m->UsageTable(s) = CarveArray<ModelRscUsage*>(&cursor, rows);

  bool streamsMade = true;
  if (c.groupCount > 0) {
    m->groupSlots = CarveArray<ActModelRscSlot**>(&cursor, c.groupCount);
    m->groupReadSets = CarveArray<CActModelRscReadSet**>(&cursor, c.groupCount);
    m->callback = new (CarveAligned(&cursor, sizeof(CActCreateModelDataCallBack))) CActCreateModelDataCallBack();
    m->groupCount = c.groupCount;
    for (uint32_t g = 0; g < c.groupCount; ++g) {
      m->groupSlots[g] = CarveArray<ActModelRscSlot*>(&cursor, variants);
      m->groupReadSets[g] = CarveArray<CActModelRscReadSet*>(&cursor, variants);
      m->allocators[g] = CarveAllocator(&cursor, c.groupRegionSize, &m->regions[g]);
      for (int s = 0; s < kModelRscStreamCount; ++s) m->UsageTable(s)[g] = CarveUsageRow(&cursor, variants);
      // Serves as the pattern for the group: its streams are made once, then the set is copied
      // into each variant, so the copies hold the same pointers.
      CActModelRscReadSet shared;
      shared.allocator = m->allocators[g];
      shared.sharedStream0 = c.sharedStream0;
      shared.sharedStream1 = c.sharedStream1;
      shared.sharedIndex = c.sharedIndex;
      // The call stands before the && so that later groups still get their streams after one has
      // failed.
      streamsMade = CreateGroupStreams(config, &shared) && streamsMade;
      for (uint32_t j = 0; j < variants; ++j) {
        auto* slot = new (CarveAligned(&cursor, sizeof(ActModelRscSlot))) ActModelRscSlot();
        auto* set = new (CarveAligned(&cursor, sizeof(CActModelRscReadSet))) CActModelRscReadSet(shared);
        slot->readSet = set;
        m->groupReadSets[g][j] = set;
        m->groupSlots[g][j] = slot;
      }
    }
  }
  m->plainCount = c.plainCount;
  m->plainSlots = CarveArray<ActModelRscSlot**>(&cursor, c.plainCount);
  m->allocators[c.groupCount] = CarveAllocator(&cursor, c.sharedRegionSize, &m->regions[c.groupCount]);
  for (uint32_t p = 0; p < c.plainCount; ++p) {
    m->plainSlots[p] = CarveArray<ActModelRscSlot*>(&cursor, variants);
    for (int s = 0; s < kModelRscStreamCount; ++s) {
      // Rows of plain slots come after the group rows, so plain slot 0 of a manager with 3 groups
      // has row 3.
      m->UsageTable(s)[c.groupCount + p] = CarveUsageRow(&cursor, variants);
    }
    for (uint32_t j = 0; j < variants; ++j) {
      m->plainSlots[p][j] = new (CarveAligned(&cursor, sizeof(ActModelRscSlot))) ActModelRscSlot();
    }
  }
  // Even when this is false the slots and allocators are fully laid out.
  return streamsMade;
}

// Works from the users down to the storage: entries go first, while their slots, streams and
// allocators still exist, then the streams and allocators, and the block that holds them last.
void ResetModelRscMgr(CActModelRscMgrBase* m) {
  ReleaseAllRscEntries(m);
  StopFollowingCompaction(m->sharedStream1, m);
  StopFollowingCompaction(m->sharedStream0, m);
  StopFollowingCompaction(m->sharedIndex, m);
  for (uint32_t g = 0; g < m->groupCount; ++g) {
    // Every read set of a group holds the same streams: release them once.
    CActModelRscReadSet* set = m->groupSlots[g][0]->readSet;
    if (set->stream0 != nullptr) set->stream0->Release();
    if (set->stream1 != nullptr) set->stream1->Release();
    if (set->index != nullptr) set->index->Release();
  }
  if (m->allocators != nullptr) {
    // The bound is inclusive because the plain slots' allocator sits at index groupCount.
    for (uint32_t i = 0; i <= m->groupCount; ++i) {
      if (m->allocators[i] != nullptr) m->allocators[i]->~CActMemoryAllocator();
    }
  }
  if (m->callback != nullptr) m->callback->~CActCreateModelDataCallBack();
  GetProgramHeap().heap.Free(m->block);
  FreeRscEntryList(m);
  // With the pointers null and the counts 0, another reset, such as the one in the destructor,
  // finds nothing left to release.
  m->block = nullptr;
  m->callback = nullptr;
  m->groupReadSets = nullptr;
  m->groupSlots = nullptr;
  m->plainSlots = nullptr;
  m->allocators = nullptr;
  m->regions = nullptr;
  m->sharedStream1 = nullptr;
  m->sharedStream0 = nullptr;
  m->sharedIndex = nullptr;
  m->usage0 = nullptr;
  m->usage1 = nullptr;
  m->usageIndex = nullptr;
  m->groupCount = 0;
  m->plainCount = 0;
  m->stream1Size = 0;
  m->stream0Size = 0;
  m->indexSize = 0;
  m->variantCount = 1;
}

CActModelRscMgrBase::~CActModelRscMgrBase() { ResetModelRscMgr(this); }

// ------------------------------------------------------ create and release

namespace {

// Slot 0 alone decides whether a group is free.
ActModelRscSlot* FirstFreeGroupSlot(const CActModelRscMgrBase* m) {
  for (uint32_t g = 0; g < m->groupCount; ++g) {
    if (m->groupSlots[g][0]->resource == nullptr) return m->groupSlots[g][0];
  }
  return nullptr;
}

// Variant 0: the first group with an empty slot 0. A later variant: the
// slot of that number in the group whose slot 0 holds the base entry.
ActModelRscSlot* FindGroupSlot(CActModelRscMgrBase* m, int32_t baseId, int32_t ownerId, int32_t variant) {
  if (variant == 0) return FirstFreeGroupSlot(m);
  // The cast loses nothing, since ValidModelKey has already refused negative variants.
  if (static_cast<uint32_t>(variant) >= m->variantCount) return nullptr;
  const ActRscEntry* base = FindRscEntryByKeyB(m, baseId, ownerId);
  // A variant needs its base in place first, since the base decides the group; until then the
  // request gets no slot.
  if (base == nullptr || (base->state & kRscEntryCreated) == 0) return nullptr;
  for (uint32_t g = 0; g < m->groupCount; ++g) {
    // An entry's data is the slot pointer that CreateResource returned, so comparing pointers
    // finds the group.
    if (m->groupSlots[g][0] != base->data) continue;
    // A variant left by an earlier base of this group still holds its
    // model: the new one waits rather than take its slot.
    ActModelRscSlot* slot = m->groupSlots[g][variant];
    return slot != nullptr && slot->resource == nullptr ? slot : nullptr;
  }
  return nullptr;
}

// The usage row of a base model in one table: for variant 0 the first free
// row, else the row keyed by the base.
ModelRscUsage* FindUsageRow(ModelRscUsage** table, uint32_t rows, int32_t baseId, int32_t ownerId,
                            int32_t variant) {
  for (uint32_t r = 0; r < rows; ++r) {
    ModelRscUsage* row = table[r];
    // Record 0 stands for the whole row, which is why CreateResource writes the key there for
    // later variants too.
    if (variant == 0 ? row[0].baseId == -1 : (row[0].baseId == baseId && OwnerMatches(row[0].ownerId, ownerId))) {
      return row;
    }
  }
  return nullptr;
}

// The variant argument 1 makes FindUsageRow search by key instead of taking a free row. Rows are
// keyed by the base id, so an id that is not a base's finds no row and changes nothing.
void FreeUsageRows(CActModelRscMgrBase* m, int32_t id, int32_t ownerId) {
  for (ModelRscUsage** table : {m->usage0, m->usage1, m->usageIndex}) {
    ModelRscUsage* row = FindUsageRow(table, RowCount(m), id, ownerId, 1);
    if (row == nullptr) continue;
    for (uint32_t j = 0; j < m->variantCount; ++j) row[j] = ModelRscUsage();
  }
}

// Where the engine writes one stream: a region opened at a shared
// allocator's free tail (kept in `region`: another owner's live region may
// carry the same id), or the group's own stream.
template <typename Stream>
bool TargetStream(CActStreamAllocatorTmpl<Stream>* shared, Stream* own, uint32_t ownSize, int32_t id, int32_t owner,
                  uint32_t start, ActModelStreamTarget* target, ActStreamRegion** region) {
  *region = nullptr;
  // The group's own stream is written from its beginning, with no region to commit or give back;
  // the null region tells the later steps so.
  if (shared == nullptr) {
    *target = {own, 0, start, ownSize};
    return true;
  }
  *region = OpenStreamRegion(shared, id, owner);
  if (*region == nullptr) return false;
  *target = {shared->stream, StreamRegionStart(*region), start, StreamRegionSize(*region)};
  return true;
}

template <typename Stream>
void CommitRegion(CActStreamAllocatorTmpl<Stream>* shared, const ActModelStreamTarget& target,
                  ActStreamRegion* region) {
  // A null region means the group used its own stream, and shared is then null as well, so this
  // test must come before any use of it.
  if (region == nullptr) return;
  // The create has moved the target's offset to the end of what it wrote; the allocator gets that
  // position before the region is committed.
  shared->endOffset = target.offset;
  CommitStreamRegionAt(shared, region);
}

// An opened region that took nothing is the free tail again.
template <typename Stream>
void AbandonRegion(CActStreamAllocatorTmpl<Stream>* shared, ActStreamRegion* region) {
  if (region == nullptr) return;
  // Clears the id and owner so that a later release by id does not match a region without data.
  region->id = -1;
  region->owner = -1;
  shared->flags &= ~kStreamRegionOpen;
}

hxgl::CModelData* CreateModelData(void* data, uint32_t size, hxgl::IMemoryAllocator* allocator,
                                  hxgl::ICreateModelDataCallBack* callback) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr || data == nullptr) return nullptr;
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(data, size)) return nullptr;
  // The device lock is taken once the input stream is open and covers just the creation of the
  // model.
  ActGraphicsLockScope lock(device);
  return hxgl::CModelData::CreateFromStream(&stream, device, allocator, callback);
}

}  // namespace

// Returns the slot, which becomes the entry's data, or null when there is no slot, usage row,
// stream space or model. Slot and rows are only looked up at first; they are written after the
// model exists, so a failed try leaves them unchanged.
void* CActModelRscMgrBase::CreateResource(void* data, uint32_t size, int32_t id, int32_t createKind,
                                          const ActRscReadKey* readKey) {
  const bool keyed = ValidModelKey(readKey);
  ActModelRscSlot* slot = nullptr;
  hxgl::IMemoryAllocator* allocator = nullptr;
  CActCreateModelDataCallBack* useCallback = nullptr;
  ModelRscUsage* rows[kModelRscStreamCount] = {};
  uint32_t starts[kModelRscStreamCount] = {};
  int32_t variant = 0;
  int32_t regionOwner = -1;
  ActStreamRegion* opened[kModelRscStreamCount] = {};  // stream 1, stream 0, index

  if (createKind == 1) {
    // Usage rows are needed only where several variants are packed into one stream. With a single
    // variant, or without a valid key, the model takes the first free group and starts at 0.
    if (keyed && variantCount > 1) {
      variant = readKey->variant;
      slot = FindGroupSlot(this, readKey->baseId, readKey->ownerId, variant);
      if (slot == nullptr) return nullptr;
      for (int s = 0; s < kModelRscStreamCount; ++s) {
        rows[s] = FindUsageRow(UsageTable(s), RowCount(this), readKey->baseId, readKey->ownerId, variant);
        if (rows[s] == nullptr) return nullptr;
        // A variant starts behind those numbered below it: if variants 0 and 1 used 1000 and 500
        // bytes, variant 2 starts at 1500.
        for (int32_t j = 0; j < variant; ++j) starts[s] += rows[s][j].usedBytes;
      }
    } else {
      slot = FirstFreeGroupSlot(this);
      if (slot == nullptr) return nullptr;
    }
    CActModelRscReadSet* set = slot->readSet;
    allocator = set->allocator;
    useCallback = callback;
    // The region carries the key's owner, so that ReleaseCreated can find it again by id and
    // owner.
    regionOwner = keyed ? readKey->ownerId : -1;
    // Stream 1, stream 0, then the index stream; an allocator that cannot
    // open its tail gives back the regions opened before it.
    if (!TargetStream(sharedStream1, set->stream1, stream1Size, id, regionOwner,
                      starts[kModelRscStream1], &useCallback->vertex[1], &opened[0])) {
      return nullptr;
    }
    if (!TargetStream(sharedStream0, set->stream0, stream0Size, id, regionOwner,
                      starts[kModelRscStream0], &useCallback->vertex[0], &opened[1])) {
      AbandonRegion(sharedStream1, opened[0]);
      return nullptr;
    }
    if (!TargetStream(sharedIndex, set->index, indexSize, id, regionOwner,
                      starts[kModelRscIndex], &useCallback->index, &opened[2])) {
      AbandonRegion(sharedStream1, opened[0]);
      AbandonRegion(sharedStream0, opened[1]);
      return nullptr;
    }
  } else {
    if (keyed) return nullptr;  // a plain slot has no variants to place
    for (uint32_t p = 0; p < plainCount && slot == nullptr; ++p) {
      if (plainSlots[p][0]->resource == nullptr) slot = plainSlots[p][0];
    }
    if (slot == nullptr) return nullptr;
    // The plain slots share the allocator kept behind those of the groups.
    allocator = allocators[groupCount];
  }

  hxgl::CModelData* model = CreateModelData(data, size, allocator, useCallback);
  // No model: the entry waits rather than pointing at a slot that reads
  // as free and that the next create would hand out again.
  if (useCallback != nullptr) {
    if (model == nullptr) {
      AbandonRegion(sharedStream1, opened[0]);
      AbandonRegion(sharedStream0, opened[1]);
      AbandonRegion(sharedIndex, opened[2]);
    } else {
      CommitRegion(sharedStream1, useCallback->vertex[1], opened[0]);
      CommitRegion(sharedStream0, useCallback->vertex[0], opened[1]);
      CommitRegion(sharedIndex, useCallback->index, opened[2]);
    }
  }
  if (model == nullptr) return nullptr;
  // The rows are found all together or not at all, so the first one answers for the three.
  if (rows[0] != nullptr) {
    // Listed as stream 0, stream 1, index to match the numbers that index starts and rows; opened
    // has stream 1 first.
    const uint32_t ends[kModelRscStreamCount] = {useCallback->vertex[0].offset, useCallback->vertex[1].offset,
                                                 useCallback->index.offset};
    for (int s = 0; s < kModelRscStreamCount; ++s) {
      rows[s][variant].baseId = readKey->baseId;
      rows[s][variant].ownerId = readKey->ownerId;
      // Stores the length, not the end: a start of 1500 and an end of 2100 give 600, and the next
      // variant then starts at 2100.
      rows[s][variant].usedBytes = ends[s] - starts[s];
      // The row is keyed by its record 0.
      rows[s][0].baseId = readKey->baseId;
      rows[s][0].ownerId = readKey->ownerId;
    }
  }
  // A resource that is not null is what marks the slot as taken, so it is set once nothing can
  // fail any more.
  slot->resource = model;
  slot->slotKind = createKind == 1 ? ActModelRscSlot::kVariant : ActModelRscSlot::kPlain;
  OnResourceCreated(data);
  return slot;
}

// Drops the model before giving back the stream regions it drew from. The slot kind, recorded at
// creation, tells whether there are regions and usage rows to free.
void CActModelRscMgrBase::ReleaseCreated(void* data, int32_t id, int32_t ownerId) {
  auto* slot = static_cast<ActModelRscSlot*>(data);
  if (slot == nullptr) return;
  if (slot->resource != nullptr) slot->resource->Release();
  if (slot->slotKind == ActModelRscSlot::kVariant) {
    if (sharedStream1 != nullptr) ReleaseStreamRegion(sharedStream1, id, ownerId);
    if (sharedStream0 != nullptr) ReleaseStreamRegion(sharedStream0, id, ownerId);
    if (sharedIndex != nullptr) ReleaseStreamRegion(sharedIndex, id, ownerId);
    FreeUsageRows(this, id, ownerId);
  } else if (slot->slotKind == ActModelRscSlot::kPlain) {
    // Plain slots own no regions or usage rows, so there is nothing more to give back.
    slot->readSet = nullptr;
  } else {
    // A slot already marked free ends here, so releasing it again leaves the regions and rows
    // alone.
    return;
  }
  slot->slotKind = ActModelRscSlot::kFree;
  slot->resource = nullptr;
}

// True equals 1, the create kind that CreateResource places in a group slot.
bool CActModelRscMgrBase::GetCreateKind(int32_t id) { return IsVariantModelRscId(id); }

// ----------------------------------------------------------------- queries

namespace {

template <typename Stream>
uint32_t LimitByTail(uint32_t count, const CActStreamAllocatorTmpl<Stream>* shared, uint32_t configured) {
  // A group's own stream sets no limit, and a configured size of 0 would divide by zero.
  if (shared == nullptr || configured == 0) return count;
  // Whole models only: a tail of 250 bytes with 100 configured for each leaves room for 2.
  const uint32_t fits = GetStreamFreeTail(shared) / configured;
  return fits < count ? fits : count;
}

}  // namespace

// Counts the base models that can still be placed: the free groups, cut down to what the tightest
// shared stream can take. With 5 free groups and tails for 4, 2 and 3 models the answer is 2.
// Plain slots are not counted.
uint32_t GetModelRscFreeCount(const CActModelRscMgrBase* m) {
  uint32_t free = 0;
  for (uint32_t g = 0; g < m->groupCount; ++g) {
    if (m->groupSlots[g][0]->resource == nullptr) ++free;
  }
  free = LimitByTail(free, m->sharedStream1, m->stream1Size);
  free = LimitByTail(free, m->sharedStream0, m->stream0Size);
  return LimitByTail(free, m->sharedIndex, m->indexSize);
}

// Entries and usage rows are both looked up by owner, so they have to change together; otherwise a
// later variant would find its base but not its row.
void SwapModelRscOwners(CActModelRscMgrBase* m, int32_t a, int32_t b) {
  SwapRscEntryOwners(m, a, b);
  for (ModelRscUsage** table : {m->usage0, m->usage1, m->usageIndex}) {
    // The tables are null until a set-up has carved them.
    if (table == nullptr) continue;
    for (uint32_t g = 0; g < m->groupCount; ++g) {
      for (uint32_t j = 0; j < m->variantCount; ++j) {
        ModelRscUsage& record = table[g][j];
        // Both cases are handled in one pass with else, so a record just changed from a to b is
        // not changed back.
        if (record.ownerId == a) {
          record.ownerId = b;
        } else if (record.ownerId == b) {
          record.ownerId = a;
        }
      }
    }
  }
}
