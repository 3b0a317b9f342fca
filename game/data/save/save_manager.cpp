/*
 * Runs one save or load at a time, from the request to its outcome. BeginOperation checks the
 * request, resets the flags, allocates the buffer and calls RunOperation, which builds caption and
 * payload as the kind table says and either fills a request for the platform layer or notes a
 * local result. Neither of them finishes an operation: Poll, which IsBusy also calls, collects the
 * result, sets the flags, applies loaded data and clears busy. The caller therefore has to keep
 * polling, and new operations are ignored until busy is clear. The busy and write-in-progress
 * flags are changed only under the manager's lock.
 */
#include "game/data/save/save_manager.h"

// Sections: the kind table, locking, its life, operations, flags, buffers
// and texts, the system-save scramble.

#include <cstring>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "game/data/save/save_apply.h"
#include "game/data/save/save_caption.h"
#include "game/data/save/save_payload.h"
#include "game/data/save/save_services.h"
#include "game/data/save/system_scramble.h"
#include "game/data/tables/serial_stream.h"

namespace {

// Set as the last step of CreateSaveManager, so a manager that is only partly built can't be
// reached through it.
SaveManager* g_saveManager = nullptr;

// ---------------------------------------------------------- the kind table
enum SAVE_KIND_CLASS_ID : uint8_t {
  SAVE_KIND_NEITHER,
  SAVE_KIND_WRITE,
  SAVE_KIND_READ,
};

// What RunOperation does for one kind, and how ApplyResult reads the result afterwards.
struct SaveKindRow {
  bool caption;
  bool payload;
  // When false, RunOperation ends the operation locally with kSaveResultNothingDone, after
  // building whatever the row asks for.
  bool handedOver;
  // SAVE_STEP_NONE on a handed-over kind means that TakeResult does not wait for the layer.
  int32_t step;
  SAVE_KIND_CLASS_ID counts;
};

// Indexed by kind number, so the order of the rows matters. Kind 6, for example, builds a payload
// and is handed over without a step; it ends with result 1 and, counting as a write, reports the
// file as present and valid.
constexpr SaveKindRow kSaveKinds[kSaveKindCount] = {
    {true, true, true, SAVE_STEP_WRITE, SAVE_KIND_WRITE},       // 0
    {false, false, true, SAVE_STEP_READ, SAVE_KIND_READ},       // 1
    {true, true, true, SAVE_STEP_CONFIRM, SAVE_KIND_WRITE},     // 2
    {false, false, true, SAVE_STEP_CONFIRM, SAVE_KIND_READ},    // 3
    {true, true, true, SAVE_STEP_WRITE, SAVE_KIND_WRITE},       // 4
    {false, false, true, SAVE_STEP_READ, SAVE_KIND_READ},       // 5
    {false, true, true, SAVE_STEP_NONE, SAVE_KIND_WRITE},       // 6
    {true, true, true, SAVE_STEP_WRITE, SAVE_KIND_WRITE},       // 7
    {false, false, true, SAVE_STEP_READ, SAVE_KIND_READ},       // 8
    {false, false, true, SAVE_STEP_NONE, SAVE_KIND_NEITHER},    // 9
    {false, true, true, SAVE_STEP_NONE, SAVE_KIND_NEITHER},     // 10
    {false, false, false, SAVE_STEP_NONE, SAVE_KIND_NEITHER},   // 11: begun as 0
    {false, false, true, SAVE_STEP_NONE, SAVE_KIND_NEITHER},    // 12
    {false, false, false, SAVE_STEP_NONE, SAVE_KIND_NEITHER},   // 13
    {false, false, false, SAVE_STEP_NONE, SAVE_KIND_READ},      // 14
    {false, false, true, SAVE_STEP_NONE, SAVE_KIND_NEITHER},    // 15
    {false, false, true, SAVE_STEP_NONE, SAVE_KIND_READ},       // 16
    {false, false, true, SAVE_STEP_NONE, SAVE_KIND_NEITHER},    // 17
    {false, false, true, SAVE_STEP_NONE, SAVE_KIND_READ},       // 18
};

const SaveKindRow* KindRow(int32_t kind) {
  return kind >= 0 && kind < kSaveKindCount ? &kSaveKinds[kind] : nullptr;
}

// The kinds a held slot can block in BeginOperation. This is not the table's write class, which
// also holds kind 6.
bool IsWriteKind(int32_t kind) { return kind == 0 || kind == 2 || kind == 4 || kind == 7; }

bool HasPlatformStep(int32_t step) {
  return step == SAVE_STEP_WRITE || step == SAVE_STEP_READ || step == SAVE_STEP_CONFIRM;
}

// Types kept in numbered slots, edit-data types and the realm type, as the
// request tells the layer.
bool IsSlotType(int32_t type) { return type == 1 || type == 3 || type == 5 || type == 8 || type == 9; }
// Type 4 is edit data without numbered slots, so its request has a slot count of 1, while types 3,
// 5, 8 and 9 get 30.
bool IsEditDataType(int32_t type) {
  return type == 3 || type == 4 || type == 5 || type == 8 || type == 9;
}

int32_t PayloadKindOf(int32_t type) { return type >= 0 && type < kSaveTypeCount ? type : 1; }

// The field is zeroed and strncpy stops one byte short of its end, so the result is terminated
// even when the text is cut.
void CopyText(char* field, const char* text) {
  std::memset(field, 0, kSaveTextBytes);
  std::strncpy(field, text, kSaveTextBytes - 1);
}

// Ends the running operation as failed without the layer.
PlatformSaveRequest* CompleteLocally(SaveManager* manager, int32_t result) {
  // Only notes the result. Busy stays set until the next Poll picks it up, so callers see the same
  // sequence as with a platform request.
  manager->handover = SAVE_HANDOVER_LOCAL;
  manager->localResult = result;
  return nullptr;
}

// The result of the running operation once it has ended; false while the
// layer is still at work.
bool TakeResult(SaveManager* manager, int32_t* result) {
  if (manager->handover == SAVE_HANDOVER_LOCAL) {
    *result = manager->localResult;
    return true;
  }
  // Once handed over, the step word is the layer's to keep its state in;
  // whether the request had a step at all is the kind's.
  const SaveKindRow* row = KindRow(manager->kind);
  // Kinds 6, 9, 10, 12 and 15 to 18 end here on their first poll, without asking the layer.
  if (row == nullptr || !HasPlatformStep(row->step)) {
    *result = kSaveResultNothingDone;
    return true;
  }
  PlatformSaveRequest& request = manager->request;
  // With no layer installed nothing would ever report completion, so the operation fails here
  // instead of staying busy.
  if (manager->layer == nullptr) {
    *result = kSaveResultNoPlatform;
    return true;
  }
  if (!manager->layer->IsDone(&request)) return false;
  *result = request.result;
  return true;
}

// Changes only the flags a result speaks about. BeginOperation has cleared the outcome flags
// before, so a flag not touched here reads false unless SetDataValid set it meanwhile.
void ApplyResult(SaveManager* manager, int32_t kind, int32_t result) {
  const SaveKindRow* row = KindRow(kind);
  const bool write = row != nullptr && row->counts == SAVE_KIND_WRITE;
  const bool read = row != nullptr && row->counts == SAVE_KIND_READ;
  switch (result) {
    case 0:
      manager->done = true;
      manager->filePresent = true;
      // Kinds that count as neither reach done and file-present but leave data-valid clear.
      if (read || write) manager->dataValid = true;
      // The test on `read` comes first, so a write never applies its own buffer to the game state.
      // The loaded bytes must still be in the buffer at this point.
      if (read && !SaveData::ApplyLoaded(PayloadKindOf(manager->type), manager->saveBuffer,
                                         GetCurrentSaveSize(manager))) {
        // The file was there but its payload could not be applied: the
        // game state is as it was, and the screens must not take it for a
        // successful load.
        manager->done = false;
        manager->dataValid = false;
        manager->dataBroken = true;
        manager->filePresent = false;
      } else if (read && PayloadKindOf(manager->type) == 0) {
        GetSaveServices().systemDataLoaded();
      }
      break;
    case 1:
      // A write ending with 1 reports a present, valid file although done stays false; GetFlag
      // tells it from a result of 0.
      if (write) {
        manager->filePresent = true;
        manager->dataValid = true;
      } else if (read) {
        manager->dataValid = false;
      }
      break;
    case 2:
      if (read) manager->dataValid = false;
      manager->filePresent = false;
      break;
    case 3:
      break;
    case 4:
    case 5:
    case 9:
      manager->dataBroken = true;
      manager->filePresent = false;
      break;
    // Negative results and those above kSaveResultLast don't get this far, since Poll has already
    // replaced them.
    default:
      manager->filePresent = false;
      break;
  }
}

// Only type 0 is scrambled; for other types the call changes nothing, so RunOperation makes it
// without testing.
void ScrambleBufferOf(SaveManager* manager) {
  if (manager == nullptr || manager->type != 0 || manager->saveBuffer == nullptr) return;
  ScrambleSystemBytes(manager->saveBuffer, GetCurrentSaveSize(manager));
}

// Ends a request that is still with the layer; the layer stops its worker
// before the buffer it writes into can go.
void ReleaseRequest(SaveManager* manager) {
  if (manager->handover == SAVE_HANDOVER_PLATFORM && manager->layer != nullptr) {
    manager->layer->Reset(&manager->request);
  }
  // With nothing handed over, this just restores the idle state, so callers need no test of their
  // own. Clearing the handover also keeps a second call from resetting the layer again.
  ResetPlatformSaveRequest(&manager->request);
  manager->layer = nullptr;
  manager->handover = SAVE_HANDOVER_NONE;
}

}  // namespace

// ------------------------------------------------------------------ its life

SaveManager* GetSaveManager() { return g_saveManager; }

// A repeated call keeps the existing manager and answers true.
bool CreateSaveManager() {
  if (g_saveManager != nullptr) return true;
  SaveManager* manager = NewOnProgramHeap<SaveManager>();
  if (manager == nullptr) return false;
  // Without a system object (or room in its allocator) the manager runs on
  // the global resource lock instead of one of its own.
  manager->lock = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  for (int32_t type = 0; type < kSaveTypeCount; ++type) manager->sizeTable[type] = GetSaveSize(type);
  ResetPlatformSaveRequest(&manager->request);
  // Only one save buffer exists at a time, so room for the largest save plus the slack serves
  // every type.
  manager->arenaBytes = GetLargestSaveSize() + kSaveArenaSlack;
  manager->arena = GetProgramHeap().heap.AllocAligned(manager->arenaBytes, 16);
  // The arena is tested first, so the allocator is never set up over null. On failure the arena,
  // the lock and the manager are given up in turn, and the global pointer stays null.
  if (manager->arena == nullptr || !manager->allocator.InitOver(manager->arena, manager->arenaBytes)) {
    GetProgramHeap().heap.Free(manager->arena);
    if (manager->lock != nullptr) manager->lock->Release();
    DeleteOnProgramHeap(manager);
    return false;
  }
  manager->initialised = true;
  g_saveManager = manager;
  return true;
}

void DestroySaveManager() {
  SaveManager* manager = g_saveManager;
  if (manager == nullptr) return;
  // The order matters: the layer must stop using the buffer first, then the buffer returns to the
  // private allocator, and only then can the arena beneath both be freed.
  ReleaseRequest(manager);
  if (manager->saveBuffer != nullptr) manager->allocator.Free(manager->saveBuffer);
  manager->saveBuffer = nullptr;
  manager->allocator.Detach();
  GetProgramHeap().heap.Free(manager->arena);
  for (auto& pair : manager->auxiliaryPairs) GetProgramHeap().heap.Free(pair[0]);
  if (manager->lock != nullptr) manager->lock->Release();
  g_saveManager = nullptr;
  DeleteOnProgramHeap(manager);
}

// ---------------------------------------------------------------- operations

namespace SaveData {

void BeginOperation(SaveManager* manager, int32_t kind, int32_t type, uint8_t callerFlag) {
  if (manager == nullptr) return;
  manager->callerFlag = callerFlag;
  // Reads the flag without polling, so an operation that has ended still blocks a new one until
  // Poll or IsBusy has collected its result.
  if (ReadBusy(manager)) return;
  // The size and directory tables have twelve rows; any other type would
  // name a payload nobody can read back.
  if (type < 0 || type >= kSaveTypeCount) return;
  if (IsWriteKind(kind)) {
    const bool first = manager->slotInUse[0].load(std::memory_order_acquire);
    const bool second = manager->slotInUse[1].load(std::memory_order_acquire);
    // The first slot alone guards type 0, while either slot blocks types 1 and 2. With only slot 1
    // held, a type 0 write goes ahead and a type 1 write is ignored.
    if (first && type == 0) return;
    if ((first || second) && (type == 1 || type == 2)) return;
  }

  // Busy may have been cleared from outside while the layer still had the
  // last request: its worker must be stopped before that buffer is freed.
  ReleaseRequest(manager);

  std::memset(manager->resultWords, 0, sizeof(manager->resultWords));
  {
    LockOrGlobalScope guard(manager->lock);
    manager->busy = true;
    // The range also takes in kind 5, which the table counts as a read.
    if (kind >= 4 && kind <= 7) manager->writeInProgress = true;
  }
  manager->done = false;
  manager->dataValid = false;
  manager->dataBroken = false;
  manager->importFlag = false;
  manager->filePresent = false;
  manager->type = type;
  if (kind == 14) manager->kind14 = true;
  manager->spare = false;
  // Must follow the clearing of the import flag above. From here on the operation runs as kind 0,
  // so Poll and the table see 0 and only the flag still tells the two apart.
  if (kind == 11) {
    manager->importFlag = true;
    kind = 0;
  }

  manager->saveSize = manager->sizeTable[type];
  // The old buffer goes first because the arena is sized for one largest save, not two. It is kept
  // until now so that GetSaveBuffer can still reach it after an operation has ended. A failed
  // allocation leaves null, which RunOperation turns into a failure wherever it needs the buffer.
  if (manager->saveBuffer != nullptr) manager->allocator.Free(manager->saveBuffer);
  manager->saveBuffer = static_cast<uint8_t*>(manager->allocator.Alloc(manager->saveSize, kGameWorkTag));

  manager->directory = GetSaveTypeInfo(type)->directory;
  const int32_t pair = type >= 3 && type <= 5 ? 1 : 0;
  manager->currentAuxiliary[0] = manager->auxiliaryPairs[pair][0];
  manager->currentAuxiliary[1] = manager->auxiliaryPairs[pair][1];

  manager->kind = kind;
  // The returned request isn't needed here; the end of the operation shows only through Poll.
  RunOperation(kind, manager);
}

// Works on the type, size and buffer that BeginOperation has set, and does not set busy itself;
// without busy, Poll would ignore the operation.
PlatformSaveRequest* RunOperation(int32_t kind, SaveManager* manager) {
  if (manager == nullptr) return nullptr;
  ReleaseRequest(manager);
  manager->kind = kind;
  const SaveKindRow* row = KindRow(kind);
  // Unknown kinds end on the next poll, which reports them as failed.
  if (row == nullptr) return CompleteLocally(manager, kSaveResultNoPlatform);
  if (row->caption) BuildSaveCaption(manager);

  const uint32_t size = GetCurrentSaveSize(manager);
  if (row->payload) {
    if (manager->saveBuffer == nullptr) return CompleteLocally(manager, kSaveResultNoPlatform);
    // Bytes the serialiser doesn't write go out as zero instead of leftovers from an earlier save.
    std::memset(manager->saveBuffer, 0, size);
    const int32_t payloadKind = PayloadKindOf(manager->type);
    // Type 11 is not serialised, so its buffer stays all zero.
    if (payloadKind <= 10) {
      CArchive archive;
      const bool written = archive.Open(manager->saveBuffer, size, ARCHIVE_MODE_WRITE) &&
                           SerializePayload(archive, payloadKind);
      // A payload that did not come out whole is never handed to the
      // layer: the write fails instead of storing a damaged save.
      if (!written) return CompleteLocally(manager, kSaveResultNoPlatform);
    }
    // Has to come after serialising, since it works over the finished bytes of the payload.
    ScrambleBufferOf(manager);
  }

  // Kinds 13 and 14 end here. The table gives them no caption or payload, so they change nothing
  // in the buffer.
  if (!row->handedOver) {
    manager->done = false;
    return CompleteLocally(manager, kSaveResultNothingDone);
  }
  // Kinds without a payload skipped the earlier test, but a read needs the buffer as the place for
  // the loaded bytes.
  if (manager->saveBuffer == nullptr) return CompleteLocally(manager, kSaveResultNoPlatform);

  // The layer prepares its record first; the game-side words go in after.
  PlatformSaveRequest& request = manager->request;
  manager->layer = GetSaveServices().layer;
  // Start comes before the assignments below, so it cannot overwrite them. Without a layer the
  // request is still filled in, and TakeResult decides how the operation ends.
  if (manager->layer != nullptr) manager->layer->Start(&request);
  const int32_t type = manager->type;
  request.kind = kind;
  request.type = type;
  request.buffer = manager->saveBuffer;
  request.size = size;
  request.slotCount = IsSlotType(type) ? 30 : 1;
  request.directory = manager->directory;
  request.title = manager->title;
  request.typeText = type >= 0 && type < kSaveTypeCount ? manager->typeTexts[type] : "";
  request.caption = manager->caption;
  request.editDataType = IsEditDataType(type) ? 1 : 0;
  request.realmType = type == 1 ? 1 : 0;
  request.step = row->step;
  manager->handover = SAVE_HANDOVER_PLATFORM;
  return &request;
}

// Finishes an operation in a fixed order: take the result, apply it, clear busy, release the
// request. Whoever sees busy clear through the lock finds the outcome already recorded.
void Poll(SaveManager* manager) {
  if (manager == nullptr || !ReadBusy(manager)) return;
  if (manager->handover == SAVE_HANDOVER_NONE) {
    // Busy with nothing running (the busy flag set from outside): there is
    // nothing to wait for, so the operation ends as failed.
    manager->handover = SAVE_HANDOVER_LOCAL;
    manager->localResult = kSaveResultNoPlatform;
  }
  int32_t result = kSaveResultNothingDone;
  if (!TakeResult(manager, &result)) return;
  const int32_t kind = manager->kind;
  // Anything outside 0 to kSaveResultLast, or from an unknown kind, is turned into a failure, so
  // ApplyResult sees only known codes and busy is still cleared below.
  if (KindRow(kind) == nullptr || result < 0 || result > kSaveResultLast) {
    result = kSaveResultNoPlatform;
  }
  ApplyResult(manager, kind, result);
  {
    LockOrGlobalScope guard(manager->lock);
    manager->writeInProgress = false;
    manager->busy = false;
  }
  // Cleared only after ApplyResult, so the flag still reads true while a loaded payload is being
  // applied.
  manager->kind14 = false;
  ReleaseRequest(manager);
}

// More than a query: the call that finds the operation ended also applies a loaded payload to the
// game state, so call it where that change is acceptable.
bool IsBusy() {
  SaveManager* manager = g_saveManager;
  if (manager == nullptr) return false;
  Poll(manager);
  return ReadBusy(manager);
}

// --------------------------------------------------------------------- flags

bool HasActiveSlot() {
  const SaveManager* manager = g_saveManager;
  return manager != nullptr && (manager->slotInUse[0].load(std::memory_order_acquire) ||
                                manager->slotInUse[1].load(std::memory_order_acquire));
}

bool IsFirstSlotInUse() {
  const SaveManager* manager = g_saveManager;
  return manager != nullptr && manager->slotInUse[0].load(std::memory_order_acquire);
}

bool GetFlag() { return g_saveManager != nullptr && g_saveManager->done; }
bool IsDataValid() { return g_saveManager != nullptr && g_saveManager->dataValid; }

// Lasts until the next BeginOperation that is accepted, which clears the flag again.
void SetDataValid() {
  if (g_saveManager != nullptr) g_saveManager->dataValid = true;
}

bool IsDataBroken() { return g_saveManager != nullptr && g_saveManager->dataBroken; }
bool IsFilePresent() { return g_saveManager != nullptr && g_saveManager->filePresent; }
bool IsImportFlag() { return g_saveManager != nullptr && g_saveManager->importFlag; }
bool IsKind14Flag() { return g_saveManager != nullptr && g_saveManager->kind14; }

void SetSlotInUse(int32_t slot, bool held) {
  if (g_saveManager == nullptr || slot < 0 || slot >= kSaveSlotFlagCount) return;
  // The release store pairs with the acquire loads in the slot queries and in BeginOperation, so a
  // thread that sees the new value also sees what was written before it.
  g_saveManager->slotInUse[slot].store(held, std::memory_order_release);
}

void ClearSecondSlotInUse() { SetSlotInUse(1, false); }

void ClearWriteInProgress(SaveManager* manager) {
  if (manager == nullptr) return;
  LockOrGlobalScope guard(manager->lock);
  manager->writeInProgress = false;
}

// Drops only the flag. A request with the layer stays there, Poll then returns early and never
// applies its result, and the next accepted BeginOperation releases it.
void ClearBusy(SaveManager* manager) {
  if (manager == nullptr) return;
  LockOrGlobalScope guard(manager->lock);
  manager->busy = false;
}

// Takes the lock for the read but does not poll, so it can stay true after the layer has finished;
// IsBusy does both.
bool ReadBusy(SaveManager* manager) {
  if (manager == nullptr) return false;
  LockOrGlobalScope guard(manager->lock);
  return manager->busy;
}

bool ReadWriteInProgress(SaveManager* manager) {
  if (manager == nullptr) return false;
  LockOrGlobalScope guard(manager->lock);
  return manager->writeInProgress;
}

}  // namespace SaveData

// ---------------------------------------------------------- buffers and texts

uint8_t* GetSaveBuffer() { return g_saveManager != nullptr ? g_saveManager->saveBuffer : nullptr; }

uint32_t GetCurrentSaveSize() { return GetCurrentSaveSize(g_saveManager); }

// The archive, the scramble, the request and the loading step all ask here for the size, so they
// agree on the special value for type 10.
uint32_t GetCurrentSaveSize(const SaveManager* manager) {
  if (manager == nullptr) return 0;
  return manager->type == 10 ? kLegacySystemSaveSize : manager->saveSize;
}

void SetSaveTitleText(SaveManager* manager, const char* text) {
  if (manager == nullptr || text == nullptr) return;
  CopyText(manager->title, text);
}

void SetSaveTypeText(SaveManager* manager, int32_t type, const char* text) {
  if (manager == nullptr || text == nullptr || type < 0 || type >= kSaveTypeCount) return;
  CopyText(manager->typeTexts[type], text);
}

// Takes effect with the next accepted BeginOperation, which copies the chosen pair into
// currentAuxiliary; a running operation keeps the pointers it began with.
void SetSaveAuxiliaryBuffers(SaveManager* manager, int32_t pair, void* first, void* second) {
  if (manager == nullptr || pair < 0 || pair > 1) return;
  manager->auxiliaryPairs[pair][0] = first;
  manager->auxiliaryPairs[pair][1] = second;
}

// ------------------------------------------------------ system-save scramble

void ScrambleSystemPayload() { ScrambleBufferOf(g_saveManager); }

// Other types carry no scramble and pass as true, while type 0 without a buffer fails. A match
// changes the buffer in place, so call this once per load: a second call would test bytes that are
// already unscrambled.
bool VerifySystemPayload() {
  SaveManager* manager = g_saveManager;
  if (manager == nullptr || manager->type != 0) return true;
  if (manager->saveBuffer == nullptr) return false;
  return UnscrambleSystemBytes(manager->saveBuffer, GetCurrentSaveSize(manager));
}
