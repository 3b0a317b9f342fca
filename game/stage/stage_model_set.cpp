/*
 * Keeps a stage's models on a private heap laid over one arena from the program heap: listed
 * models read from a data block, and a table of swappable records reloaded through the stage load
 * queue. PrepareStageModelSet must run first, since reading a list or creating the table fails
 * without an arena; ReleaseStageModelSet empties everything before the arena goes back.
 * RefreshStageObjectOwners walks the records and QueueSwappableReload turns a pending target into
 * a load request. Lookups go through GetStageModelOfSet, which gives the single model in preview
 * and banner modes and an indexed record otherwise.
 */
#include "game/stage/stage_model_set.h"

#include <cstring>
#include <new>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/files/le_bytes.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/resource.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/scene/model_data.h"
#include "game/render/frame/render_frame_services.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"
#include "game/stage/stage_swappable_model.h"

namespace {

// Game-mode flag word A: the banner battle, whose single banner model is
// the list's first record.
constexpr uint32_t kGameModeBanner = 0x1000;

// Preview screens and banner battles draw the table's single model.
bool UsesSingleModel() {
  return IsStagePreviewScreen() || (GetStageServices().gameModeFlags() & kGameModeBanner) != 0;
}

uint32_t AlignUp16(uint32_t v) { return (v + 15u) & ~15u; }

// The table released and given back to the set's heap with its models
// and the models' container.
void DestroyStageModelTable(StageModelSet* set) {
  // The order matters. ReleaseStageModelTable drops what the records hold but keeps the models
  // pointer, then the record block is freed, and the table that names both goes last.
  StageModelTable* table = set->table;
  if (table == nullptr) return;
  ReleaseStageModelTable(table);
  DestroySwappableModels(table->models, &set->heap);
  table->container.Release();
  table->~StageModelTable();
  set->heap.Free(table);
  set->table = nullptr;
}

bool WantsSwappableModels() {
  return IsBattleStage() || IsStagePreviewScreen() || (GetStageServices().gameModeFlags() & kGameModeBanner) != 0;
}

// The stage lock for a walk over the records; null (the global resource
// lock) without a queue.
hxgl::CDX9CriticalSection* StageLockOrNull() {
  return GetStageLoadQueue() != nullptr ? GetStageLoadQueue()->lock : nullptr;
}

}  // namespace

StageModel* CreateSwappableModels(int32_t count, hxgl::IMemoryAllocator* allocator) {
  if (allocator == nullptr || count <= 0) return nullptr;
  void* memory =
      allocator->AllocAligned(static_cast<uint32_t>(sizeof(StageModel)) * static_cast<uint32_t>(count), 16, kGameWorkTag);
  if (memory == nullptr) return nullptr;
  auto* records = static_cast<StageModel*>(memory);
  for (int32_t i = 0; i < count; ++i) new (&records[i]) StageModel();
  return records;
}

void ReleaseSwappableModel(StageModel* model) {
  if (model == nullptr) return;
  // This must precede the clearing of ready and the flag word: the reset hands texture overrides
  // back to their context only while the record still counts as ready and having a model.
  model->ResetRenderState();
  ReleaseSwappableMotions(model);
  ReleaseAndClear(&model->modelData);
  model->ready = 0;
  StoreStageModelFlags(model, 0);
}

// Only the memory is freed; no destructor or release runs on the records. Their models and motions
// must already be gone through ReleaseSwappableModel.
void DestroySwappableModels(StageModel* records, hxgl::IMemoryAllocator* allocator) {
  if (records != nullptr && allocator != nullptr) allocator->Free(records);
}

bool PrepareStageModelSet(StageModelSet* set) {
  if (set == nullptr) return false;
  ReleaseStageModelSet(set);
  void* arena = TakeArenaOnProgramHeap(&set->heap, kStageModelHeapBytes);
  if (arena == nullptr) return false;
  // Stored before the table is made, because CreateStageModelTable refuses a set without an arena
  // and ReleaseStageModelSet, used on the failure path, returns early without one.
  set->arena = arena;
  if (!WantsSwappableModels()) return true;
  if (!CreateStageModelTable(set, kSwappableModelCount)) {
    ReleaseStageModelSet(set);
    return false;
  }
  return true;
}

void ReleaseSwappableModels(StageModelSet* set) {
  // The records' motions go with each record (ReleaseStageModelTable);
  // their dynamic models will go there too (the first record's alone on
  // a preview screen or in a banner battle) once the records have them.
  if (set != nullptr) DestroyStageModelTable(set);
}

// The entry array itself stays allocated so that the next LoadStageModelLists can fill it again;
// ReleaseStageModelSet frees it.
void ReleaseStageModelEntries(StageModelSet* set) {
  if (set == nullptr) return;
  if (set->models != nullptr) {
    hxgl::CDX9DeviceLockScope hold(hxgl::GetGraphicsDevice());
    for (int32_t i = 0; i < kStageModelEntryCapacity; ++i) {
      ReleaseAndClear(&set->models[i].model);
      set->models[i].index = -1;
      set->models[i].word = 0;
    }
  }
  set->modelCount = 0;
  for (int32_t i = 0; i < kStageModelLists; ++i) {
    set->listStarts[i] = -1;
    set->listCounts[i] = 0;
  }
}

void ReleaseStageModelTextures(StageModelSet* set) {
  if (set == nullptr) return;
  for (int32_t i = 0; set->textures != nullptr && i < set->textureCount; ++i) set->textures[i] = StageTextureEntry{};
  set->textureCount = 0;
}

void ResetPoolDefaultWord(StageModelSet* set) {
  if (set == nullptr || set->texturePool.defaultContext == nullptr) return;
  // The drawing side reads the context's entry: change it under the lock
  // the pool's texture work takes.
  hxgl::CDX9DeviceLockScope hold(hxgl::GetGraphicsDevice());
  set->texturePool.defaultContext->SetSlot(0, nullptr);
}

void ResetPoolDefaultWord(StageSet* set) {
  if (set != nullptr) ResetPoolDefaultWord(set->modelSet);
}

void ReleaseStageModelSet(StageModelSet* set) {
  if (set == nullptr || set->arena == nullptr) return;
  // The reader's step can write to the records, so it is taken out before any of them is reset or
  // released.
  RemoveStageReaderStep();
  if (set->table != nullptr) {
    if (UsesSingleModel()) {
      if (set->table->single != nullptr) set->table->single->ResetRenderState();
    } else if (IsBattleStage()) {
      for (int32_t i = 0; i < set->table->modelCount; ++i) set->table->models[i].ResetRenderState();
    }
  }
  {
    hxgl::CDX9DeviceLockScope hold(hxgl::GetGraphicsDevice());
    hxgl::HoldTexContext(&set->textureContext, nullptr);
  }
  ReleaseStageModelEntries(set);
  ReleaseStageModelTextures(set);
  ReleaseStageTexturePool(&set->texturePool);
  ReleaseSwappableModels(set);
  if (set->models != nullptr) set->heap.Free(set->models);
  set->models = nullptr;
  if (set->textures != nullptr) set->heap.Free(set->textures);
  set->textures = nullptr;
  // Everything placed on the set's heap has been freed by now. The heap lets go of the arena
  // before the arena returns to the program heap, and the null stored afterwards makes a second
  // release do nothing.
  set->heap.Detach();
  GetProgramHeap().heap.Free(set->arena);
  set->arena = nullptr;
}

bool QueueSwappableReload(StageModelTable* table, int32_t entry) {
  if (table == nullptr || table->models == nullptr || entry < 0 || entry >= table->capacity) return false;
  // The record's job handle is the stage lock's to guard, as in the
  // refresh's walk (which holds it already: the lock is re-entrant).
  LockOrGlobalScope hold(StageLockOrNull());
  StageModel& record = table->models[entry];
  // While its last reload is queued or running, the reader's step may be
  // writing this record: a second reload would reset its flag word under
  // the step and run the same load twice.
  if (IsStageLoadRequestQueued(record.requestId)) return false;
  // The target moves from pending to request: pendingIndex 3 becomes requestIndex 3 and
  // pendingIndex goes to -1, so a later retarget can be told apart from the load under way.
  record.requestIndex = record.pendingIndex;
  record.pendingIndex = -1;
  // Replacing the whole word also drops the request bit, which keeps RefreshStageObjectOwners from
  // picking the record again, and clears the parsed and loaded bits left from the previous model.
  StoreStageModelFlags(&record, kSwappableQueued);
  record.requestId = SubmitStageLoadRequest(record.requestIndex);
  return record.requestId != kStageJobNone;
}

// The lock is held over the whole walk, so the test of a record's job and the queueing that
// follows see the same state. All paths return true, so the result does not tell whether a reload
// was queued.
bool RefreshStageObjectOwners(StageModelSet* set) {
  LockOrGlobalScope hold(StageLockOrNull());
  if (set == nullptr || set->table == nullptr || set->table->models == nullptr) return true;
  if (!IsBattleStage() && !IsStagePreviewScreen()) return true;
  const uint32_t now = GetStageServices().screenFrameCount();
  StageModelTable* table = set->table;
  for (int32_t i = 0; i < table->capacity; ++i) {
    const StageModel& record = table->models[i];
    if ((LoadStageModelFlags(&record) & kSwappableRequest) == 0) continue;
    if (IsStageLoadRequestQueued(record.requestId)) continue;
    // The screen's frame count is 32 bits wide; the stamp's low word is
    // what it is compared with.
    if (!IsFrameStampOld(static_cast<uint32_t>(record.requestTime), now)) continue;
    (void)QueueSwappableReload(table, i);
  }
  return true;
}

// ---------------------------------------------------------- the model lists

void ClassifyStageModelEntry(StageModelEntry* entry) {
  if (entry == nullptr) return;
  entry->word = 0;
  const hxgl::CModelData* model = entry->model;
  if (model == nullptr) return;
  uint32_t flags = 0;
  if (model->cloths != nullptr || model->verletCloths != nullptr || model->skinnedCloths != nullptr) {
    flags |= kStageModelEntryOptional;
  }
  const auto* materials = model->materials;
  for (uint32_t m = 0; materials != nullptr && m < materials->count; ++m) {
    const hxgl::S_MODEL_MATERIAL& material = materials->entries[m];
    // The stored count is cut to the size of the texture array, so the loop below cannot read past
    // it whatever the file says.
    const uint32_t elements =
        material.textureCount < hxgl::kModelMaxMaterialTextures ? material.textureCount : hxgl::kModelMaxMaterialTextures;
    for (uint32_t t = 0; t < elements; ++t) {
      uint16_t use = 0;
      // The value is a 16-bit word at byte 4 of the texture record. Copying the bytes avoids
      // reading through a cast pointer that may be misaligned.
      std::memcpy(&use, material.textures[t] + 4, sizeof(use));
      if (use == 17) flags |= kStageModelEntryUse17;
      if (use == 19) flags |= kStageModelEntryUse19;
    }
    // Both texture flags are known, so further materials cannot change the word. If material 0 has
    // a 17 and material 1 a 19, the scan ends after material 1.
    if ((flags & (kStageModelEntryUse17 | kStageModelEntryUse19)) == (kStageModelEntryUse17 | kStageModelEntryUse19)) break;
  }
  entry->word = flags;
}

bool LoadStageModelList(StageModelSet* set, int32_t list, const uint8_t* data, uint32_t size) {
  if (set == nullptr || set->arena == nullptr || list < 0 || list >= kStageModelLists) return false;
  if (data == nullptr || size == 0) return false;
  hxgl::CByteArrayInputStream stream;
  // A list starts with 8 skipped bytes, a 4-byte count and 4 more skipped bytes; the models follow
  // one after another in the same stream.
  if (!stream.Open(data, size) || stream.Skip(8) != 8) return false;
  uint32_t count = 0;
  if (stream.Read(&count, 0, sizeof(count)) != sizeof(count) || stream.Skip(4) != 4) return false;
  // The sum is made in 64 bits so a huge count cannot wrap past the test. A list that would bring
  // the total to exactly the capacity is refused as well.
  if (uint64_t{count} + static_cast<uint32_t>(set->modelCount) >= kStageModelEntryCapacity) return false;
  if (set->models == nullptr) {
    void* memory = set->heap.AllocAligned(static_cast<uint32_t>(sizeof(StageModelEntry)) * kStageModelEntryCapacity, 16,
                                          kGameWorkTag);
    if (memory == nullptr) return false;
    set->models = static_cast<StageModelEntry*>(memory);
    for (int32_t i = 0; i < kStageModelEntryCapacity; ++i) new (&set->models[i]) StageModelEntry();
  }
  const int32_t start = set->modelCount;
  set->listStarts[list] = start;
  set->listCounts[list] = 0;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  for (uint32_t i = 0; i < count; ++i) {
    hxgl::CModelData* model = nullptr;
    {
      hxgl::CDX9DeviceLockScope hold(device);
      model = hxgl::CModelData::CreateFromStream(&stream, device, &set->heap, nullptr);
    }
    if (model == nullptr) return false;
    StageModelEntry& entry = set->models[start + static_cast<int32_t>(i)];
    entry.model = model;
    entry.index = start + static_cast<int32_t>(i);
    ClassifyStageModelEntry(&entry);
    // Both counts advance with each stored model, so after a failure part way they cover exactly
    // the models that were read. If the first list held 4 models, the second starts at 4 and its
    // third model lands in entry 6.
    ++set->listCounts[list];
    ++set->modelCount;
  }
  return true;
}

bool LoadStageModelLists(StageModelSet* set, const uint8_t* data, uint32_t size) {
  if (set == nullptr || data == nullptr || size < 4) return false;
  // The old entries go before the new data is checked: a count of zero or a malformed block leaves
  // the set without listed models.
  ReleaseStageModelEntries(set);
  const uint32_t count = LoadLe32(data);
  if (count == 0) return true;
  // This limit comes before the size test so that 4 * count stays small enough not to wrap.
  if (count > static_cast<uint32_t>(kStageModelLists)) return false;
  if (4u + 4u * count > size) return false;
  // The data holds a count, one size per list, then the lists, each starting on a 16-byte
  // boundary. With 4 lists the header takes 20 bytes and the first list starts at 32; if it is 100
  // bytes long, the next starts at 144.
  uint64_t at = AlignUp16(4u + 4u * count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t bytes = LoadLe32(data + 4 + 4 * i);
    if (at + bytes > size) return false;
    // A list of size 0 is refused there, so it ends the whole load with false; lists read before
    // it stay in the set.
    if (!LoadStageModelList(set, static_cast<int32_t>(i), data + at, bytes)) return false;
    at = AlignUp16(static_cast<uint32_t>(at + bytes));
  }
  return true;
}

// ---------------------------------------------------------- the model table

void InitStageModelTable(StageModelTable* table) {
  if (table == nullptr) return;
  // Field by field: the container is not a word of the table and keeps
  // what it holds (the table's release gives it back).
  table->models = nullptr;
  table->capacity = 0;
  table->single = nullptr;
  table->modelCount = 0;
  table->loadedBuffer = nullptr;
  table->owner = nullptr;
  table->id = -1;
  table->loaded = 0;
  table->secondByte = 0;
  table->finished = 0;
  for (int32_t& word : table->groupWords) word = 0;
}

void ReleaseStageModelTableBuffer(StageModelTable* table) {
  if (table == nullptr || table->loaded == 0) return;
  if (table->loadedBuffer != nullptr) {
    if (table->owner != nullptr) {
      table->owner->Free(table->loadedBuffer);
    } else {
      GetProgramHeap().heap.Free(table->loadedBuffer);
    }
  }
  table->loadedBuffer = nullptr;
  table->loaded = 0;
  table->secondByte = 0;
}

void ReleaseStageModelTable(StageModelTable* table) {
  if (table == nullptr) return;
  {
    hxgl::CDX9DeviceLockScope hold(hxgl::GetGraphicsDevice());
    for (int32_t i = 0; table->models != nullptr && i < table->capacity; ++i) ReleaseSwappableModel(&table->models[i]);
    // CreateStageModelTable points single at the first record, which the loop has then already
    // released; this pass finds its flags, ready byte and model pointer cleared.
    if (table->single != nullptr) ReleaseSwappableModel(table->single);
  }
  table->modelCount = 0;
  table->finished = 0;
  // Freed before owner is cleared, because owner decides which heap the buffer goes back to; with
  // a null owner it would go to the program heap.
  ReleaseStageModelTableBuffer(table);
  table->owner = nullptr;
  table->id = -1;
}

bool CreateStageModelTable(StageModelSet* set, int32_t capacity) {
  if (set == nullptr || set->arena == nullptr || capacity <= 0 || capacity > kStageModelEntryCapacity) return false;
  DestroyStageModelTable(set);
  void* tableMemory = set->heap.AllocAligned(static_cast<uint32_t>(sizeof(StageModelTable)), 16, kGameWorkTag);
  StageModel* models = CreateSwappableModels(capacity, &set->heap);
  // Both allocations are tried before the check, so one branch cleans up whichever succeeded.
  if (tableMemory == nullptr || models == nullptr) {
    if (tableMemory != nullptr) set->heap.Free(tableMemory);
    DestroySwappableModels(models, &set->heap);
    return false;
  }
  auto* table = new (tableMemory) StageModelTable();
  InitStageModelTable(table);
  table->models = models;
  table->capacity = capacity;
  table->modelCount = capacity;
  // The preview screen's model display and a banner battle draw the first
  // record, into which their one model is read.
  table->single = &table->models[0];
  set->table = table;
  return true;
}

bool ReadStageModels(int32_t count, StageModelTable* table, hxgl::IInputStream* stream,
                     hxgl::IMemoryAllocator* allocator) {
  if (count <= 0 || table == nullptr || table->models == nullptr || count > table->capacity || stream == nullptr) {
    return false;
  }
  // Set before any model is read: if the stream fails part way, the count still includes records
  // without a model, and BindStageModelMaterials answers false for such a table.
  table->modelCount = count;
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  for (int32_t i = 0; i < count; ++i) {
    hxgl::CDX9DeviceLockScope hold(device);
    hxgl::CModelData* model = hxgl::CModelData::CreateFromStream(stream, device, allocator, nullptr);
    if (model == nullptr) return false;
    StageModel& target = table->models[i];
    // The new model is referenced before the old one is dropped, so the record's model survives
    // even if both are the same object.
    model->AddRef();
    ReleaseAndClear(&target.modelData);
    target.modelData = model;
    // Only the empty flag is taken off. The has-model flag and the ready byte, which the texture
    // lookups also ask for, are not set here.
    ClearStageModelFlags(&target, kStageModelEmpty);
    // The reader's reference: the stage model holds its own.
    model->Release();
  }
  return true;
}

bool LoadStageModelTable(uint32_t size, const uint8_t* data, StageModelTable* table) {
  // Twelve bytes are the 8 skipped below plus the 4-byte count. A zero or negative count passes
  // this test and is refused by ReadStageModels.
  if (data == nullptr || size < 12) return false;
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(data, size) || stream.Skip(8) != 8) return false;
  int32_t count = 0;
  if (stream.Read(&count, 0, sizeof(count)) != sizeof(count)) return false;
  return ReadStageModels(count, table, &stream, nullptr);
}

StageModel* GetStageModelOfSet(const StageModelSet* set, int32_t n) {
  if (set == nullptr || set->table == nullptr) return nullptr;
  // In these modes n is ignored, even when out of range, and the answer may be null if no single
  // model is set.
  if (UsesSingleModel()) return set->table->single;
  if (set->table->models == nullptr || n < 0 || n >= set->table->modelCount) return nullptr;
  return &set->table->models[n];
}

void ResetStageModelByIndex(StageModelTable* table, int32_t n) {
  if (table == nullptr || table->models == nullptr || n < 0 || n >= table->capacity) return;
  table->models[n].ResetRenderState();
}

void ResetActiveSingleModel() {
  StageModelSet* set = GetCurStageSetSlot5();
  if (set != nullptr && set->table != nullptr && set->table->single != nullptr) set->table->single->ResetRenderState();
}

void FinishStageModels(StageModelTable* table) {
  if (table == nullptr) return;
  const StageServices& services = GetStageServices();
  if (UsesSingleModel()) {
    if (table->single != nullptr) services.finishStageModel(table->single);
    return;
  }
  for (int32_t i = 0; table->models != nullptr && i < table->modelCount; ++i) services.finishStageModel(&table->models[i]);
}

bool BindStageModelMaterials(StageModelTable* table) {
  if (table == nullptr) return false;
  const StageServices& services = GetStageServices();
  for (int32_t i = 0; table->models != nullptr && i < table->modelCount; ++i) {
    hxgl::CModelData* model = table->models[i].modelData;
    // A record still waiting for its model would be drawn with materials
    // of nothing: the whole table counts as unfinished until it has one.
    if (model == nullptr) {
      table->finished = 0;
      return false;
    }
    // Records ahead of a missing model have had their materials bound by the time the function
    // gives up, and a later call starts again from record 0.
    services.bindSceneMaterials(model);
  }
  table->finished = 1;
  return true;
}

void AddStageModelSetToScene(StageModelSet* set) {
  if (set == nullptr) return;
  const StageServices& services = GetStageServices();
  for (int32_t list = 0; set->models != nullptr && list < kStageModelLists; ++list) {
    for (int32_t i = 0; i < set->listCounts[list]; ++i) {
      const int32_t at = set->listStarts[list] + i;
      if (at >= 0 && at < kStageModelEntryCapacity && set->models[at].model != nullptr) {
        services.addSceneModel(set->models[at].model);
      }
    }
  }
  // Outside these modes the table's records are left alone and only the listed models are added.
  if (IsBattleStage() || UsesSingleModel()) FinishStageModels(set->table);
}

// -------------------------------------------------------------- the lookups

hxgl::CDX9TexContext* GetStageModelTextures(int32_t n, const StageModelSet* set) {
  return GetStageModelTextureContext(GetStageModelOfSet(set, n));
}

StageTextureEntry* GetStageModelTexture(int32_t n, const StageModelSet* set, int32_t i) {
  return GetStageModelTextureEntry(GetStageModelOfSet(set, n), i);
}

hxgl::CDX9TexContext* GetStageObjectTextures(int32_t modelIndex) {
  const StageModelSet* set = GetCurStageSetSlot5();
  // Indices 0 to 5 name swappable records; anything else, such as -1 or 6, means the context
  // shared by the listed models, given only when list 0 has at least one model.
  if (modelIndex >= 0 && modelIndex <= 5) return GetStageModelTextures(modelIndex, set);
  if (set == nullptr || set->listCounts[0] <= 0) return nullptr;
  return set->textureContext;
}

StageTextureEntry* GetStageObjectTexture(int32_t modelIndex, int32_t part) {
  const StageModelSet* set = GetCurStageSetSlot5();
  // The same split as in GetStageObjectTextures, but the shared branch depends on the set's
  // texture array and its count, not on list 0.
  if (modelIndex >= 0 && modelIndex <= 5) return GetStageModelTexture(modelIndex, set, part);
  if (set == nullptr || set->textures == nullptr || part < 0 || part >= set->textureCount) return nullptr;
  return &set->textures[part];
}

StageModel* GetActiveStageModel(int32_t n) { return GetStageModelOfSet(GetCurStageSetSlot5(), n); }
