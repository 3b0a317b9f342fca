#include "game/stage/stage_swappable_model.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/scene/motion_data.h"
#include "game/data/archive/linkdata_compressed_entry.h"
#include "game/data/archive/linkdata_container.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"

namespace {

// The highest file id a resource list's own buffer can come from: lists
// read from the archive own their buffer, the others borrow it.
constexpr int32_t kLastArchiveFileId = kNoBackgroundFileId - 1;

void FreeProgramHeap(void* block) {
  if (block != nullptr) GetProgramHeap().heap.Free(block);
}

void CloseReader(StageResourceListReader* reader, bool freeBuffer) {
  reader->stream.Close();
  if (freeBuffer && reader->fileId <= kLastArchiveFileId && reader->buffer != nullptr) FreeProgramHeap(reader->buffer);
  reader->fileId = kNoBackgroundFileId;
  reader->count = 0;
  reader->buffer = nullptr;
  reader->takeResource = nullptr;
  reader->user = nullptr;
}

}  // namespace

// ---------------------------------------------------- the motion list reader

void ReleaseSwappableMotions(StageModel* record) {
  if (record == nullptr) return;
  for (SwappableMotionEntry& entry : record->motions) {
    if (entry.resource != nullptr) entry.resource->Release();
    entry = SwappableMotionEntry{};
  }
  record->motionCount = 0;
}

bool ReadMotionList(StageModel* record, const uint8_t* data, uint32_t size) {
  if (record == nullptr) return false;
  // A second parse of the record would otherwise leave the first parse's
  // references behind.
  ReleaseSwappableMotions(record);
  StageResourceListReader reader;
  bool ok = data != nullptr && GetStageServices().openMotionList(data, size, &reader) &&
            reader.count < kSwappableMaxMotions + 1 && reader.takeResource != nullptr;
  for (uint32_t i = 0; ok && i < reader.count; ++i) {
    uint32_t countWord = 0;
    hxgl::CMotionData2* motion = reader.takeResource(&reader, &countWord);
    if (motion == nullptr) {
      ok = false;
      break;
    }
    record->motions[i] = SwappableMotionEntry{motion, i, countWord};
  }
  if (!ok) {
    CloseReader(&reader, true);
    ReleaseSwappableMotions(record);
    return false;
  }
  record->motionCount = reader.count;
  CloseReader(&reader, false);
  return true;
}

// ------------------------------------------------------- loading, parsing

bool ParseSwappableModel(const uint8_t* model, uint32_t size, StageModel* record) {
  if (record == nullptr) return false;
  record->ResetRenderState();
  ClearStageModelFlags(record, kSwappableParsed);
  if (model == nullptr) return false;
  LinkDataContainer view;
  if (!view.Attach(0, const_cast<uint8_t*>(model), size)) return false;
  if (view.GetCount() != kSwappableUnpackedSubFiles) {
    view.Release();
    return false;
  }
  const StageServices& services = GetStageServices();
  using Reader = bool (*)(const uint8_t*, uint32_t, StageModel*);
  const Reader readers[kSwappableUnpackedSubFiles - 1] = {services.readStageModelData, services.readDynamicModel,
                                                      services.readModelBody, services.readPartList};
  bool ok = true;
  for (uint32_t i = 0; ok && i + 1 < kSwappableUnpackedSubFiles; ++i) {
    const auto* sub = static_cast<const uint8_t*>(view.GetSubFile(i));
    ok = sub != nullptr && readers[i](sub, view.GetSubFileSize(i), record);
  }
  if (ok) {
    const auto* sub = static_cast<const uint8_t*>(view.GetSubFile(4));
    ok = sub != nullptr && ReadMotionList(record, sub, view.GetSubFileSize(4));
  }
  if (ok) SetStageModelFlags(record, kSwappableParsed);
  view.Release();
  return ok;
}

uint8_t* InflateToNewBlock(uint8_t* packed, uint32_t packedSize, uint32_t* unpackedSize) {
  if (unpackedSize != nullptr) *unpackedSize = 0;
  if (packed == nullptr) return nullptr;
  uint8_t* block = nullptr;
  uint32_t total = 0;
  if (packedSize >= kLinkDataHeaderFixedBytes) {
    // The entry header's total unpacked size (after the block size and
    // the block count).
    std::memcpy(&total, packed + 8, sizeof(total));
    if (total != 0) block = static_cast<uint8_t*>(GetProgramHeap().heap.AllocAligned(total, 16));
    if (block != nullptr && !InflateLinkDataEntry(packed, packedSize, block, total)) {
      FreeProgramHeap(block);
      block = nullptr;
    }
  }
  FreeProgramHeap(packed);
  if (block != nullptr && unpackedSize != nullptr) *unpackedSize = total;
  return block;
}

namespace {

// Model a of the table's container parsed into `record`.
bool LoadSwappableModelInto(StageModelTable* table, int32_t a, StageModel* record) {
  if (table == nullptr || a < 0 || a >= kSwappableModelCount || a >= table->capacity || table->models == nullptr ||
      record == nullptr) {
    return false;
  }
  if (table->container.GetFileId() == LinkDataContainer::kNoFileId) return false;
  const uint32_t packedSize = table->container.GetSubFileSize(static_cast<uint32_t>(a));
  auto* packed = static_cast<uint8_t*>(table->container.ReadSubFile(static_cast<uint32_t>(a), nullptr, 0));
  uint32_t size = 0;
  uint8_t* model = InflateToNewBlock(packed, packedSize, &size);
  if (model == nullptr) return false;
  bool ok = false;
  {
    // The load runs on a background reader while the drawing side uses
    // the device and the record's texture context: the model is read, and
    // the record reset, under the device's lock (not the disk read above).
    hxgl::CDX9DeviceLockScope hold(hxgl::GetGraphicsDevice());
    ok = ParseSwappableModel(model, size, record);
  }
  FreeProgramHeap(model);
  return ok;
}

}  // namespace

bool LoadSwappableModel(StageModelTable* table, int32_t a) {
  if (table == nullptr || table->models == nullptr || a < 0 || a >= table->capacity) return false;
  return LoadSwappableModelInto(table, a, &table->models[a]);
}

bool ReloadSwappableModel(int32_t a) {
  StageModelSet* set = GetCurStageSetSlot5();
  StageModelTable* table = set != nullptr ? set->table : nullptr;
  // The completion finishes GetActiveStageModel(a): the step fills that
  // same record (the single one on a preview screen or in a banner
  // battle, whatever model it is asked for).
  StageModel* record = GetActiveStageModel(a);
  if (table == nullptr || record == nullptr || a < 0 || a >= kSwappableModelCount) return false;
  {
    // Its texture overrides go back to the model's texture context.
    hxgl::CDX9DeviceLockScope hold(hxgl::GetGraphicsDevice());
    record->ResetRenderState();
  }
  // A read that fails before the parse (no container, a sub-file that
  // cannot be read or unpacked) must not leave an earlier parse's flag
  // for the completion to take as this load's.
  ClearStageModelFlags(record, kSwappableParsed);
  return LoadSwappableModelInto(table, a, record);
}
