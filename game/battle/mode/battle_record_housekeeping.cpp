/*
 * Creates and releases the buffers that battle records hold, keeping each buffer paired with the
 * allocator that made it: a null release routine stands for the program heap,
 * FreeOnEngineAllocator for the engine allocator. Create calls keep a buffer that is already there
 * and release calls null the pointer they free, so both can be repeated. A record list uses both
 * allocators, one for each of its two rings. The remaining functions ask the game-mode flags, or
 * step frame counters that can stand still while those flags hold battle time.
 */
#include "game/battle/mode/battle_record_housekeeping.h"

#include <limits>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/release_buffer.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_setup.h"

namespace {

// Shared by CreateHeapGlobal and the free ring of a record list.
constexpr uint32_t kHeapGlobalAlignment = 16;

void FreeOnProgramHeap(void* pointer) { GetProgramHeap().heap.Free(pointer); }

BufferRelease OrProgramHeap(BufferRelease release) { return release != nullptr ? release : &FreeOnProgramHeap; }

// The current engine allocator, else the system allocator, under the game
// work tag.
void* AllocOnEngineAllocator(uint32_t bytes) {
  hxgl::IMemoryAllocator* allocator = hxgl::GetCurrentAllocator();
  if (allocator == nullptr) allocator = hxgl::GetSystemAllocator();
  // With neither allocator present the result is null, which the callers report as a failed
  // creation.
  return allocator != nullptr ? allocator->Alloc(bytes, AllocTag{ALLOC_KIND_GAME_WORK, 0}) : nullptr;
}

}  // namespace

// ------------------------------------------------------- owned buffer fields

void ReleaseSingleBuffer(OwnedBuffer* field, BufferRelease release) {
  // The pointer test is what stops a double free: the owned byte stays 1 after the first release,
  // and only the cleared pointer ends a second one here.
  if (field == nullptr || field->owned == 0 || field->pointer == nullptr) return;
  OrProgramHeap(release)(field->pointer);
  field->pointer = nullptr;
}

void ReleaseEntryBuffers(OwnedBuffer* fields, int32_t count, BufferRelease release) {
  if (fields == nullptr) return;
  // With a count of 3 the order is 2, 1, 0. A count of 0 or less starts i below zero, so the loop
  // never runs.
  for (int32_t i = count - 1; i >= 0; --i) ReleaseSingleBuffer(&fields[i], release);
}

void ClearContainerHeaders(ContainerHeader* headers, int32_t count) {
  if (headers == nullptr) return;
  for (int32_t i = 0; i < count; ++i) headers[i] = ContainerHeader{};
}

void ReleaseHandleRecord(HandleRecord* record) {
  if (record == nullptr) return;
  // The release has to run before the reset below, which wipes the routine together with the
  // pointer.
  if (record->pointer != nullptr) OrProgramHeap(record->release)(record->pointer);
  *record = HandleRecord{};
}

// --------------------------------------------------------------- work buffers

void FreeOnEngineAllocator(void* pointer) { hxgl::ReleaseBufferPtr(&pointer); }

bool CreateRecordWorkBuffer(OwnedBuffer* field) {
  if (field == nullptr) return false;
  // A buffer already held counts as success whatever the owned byte says, so a borrowed one is
  // kept and stays borrowed.
  if (field->pointer != nullptr) return true;
  field->pointer = AllocOnEngineAllocator(kRecordWorkBufferBytes);
  field->owned = field->pointer != nullptr ? 1 : 0;
  return field->pointer != nullptr;
}

bool CreateBattleWorkBuffer(BattleDataBlock* block) {
  if (block == nullptr) return false;
  // The block stores a bare pointer, so a temporary field marked as owned carries it through the
  // shared routine and the result is copied back.
  OwnedBuffer field{block->engineWork, 1};
  const bool held = CreateRecordWorkBuffer(&field);
  block->engineWork = field.pointer;
  return held;
}

void ReleaseBattleWorkBuffer(BattleDataBlock* block) {
  if (block == nullptr) return;
  // Without the owned mark ReleaseSingleBuffer would leave the buffer alone. The copy back then
  // nulls the block's pointer.
  OwnedBuffer field{block->engineWork, 1};
  ReleaseSingleBuffer(&field, &FreeOnEngineAllocator);
  block->engineWork = field.pointer;
}

// --------------------------------------------------------------- heap globals

bool CreateHeapGlobal(void** global, uint32_t bytes) {
  if (global == nullptr) return false;
  // A second call keeps the first buffer and ignores `bytes`, so a larger request does not make it
  // grow.
  if (*global != nullptr) return true;
  // The free-bytes test is the heap's own, under its lock: the loading
  // threads allocate on the same heap, so a count read here could be stale
  // or torn. A request the heap cannot hold leaves it as it was.
  *global = GetProgramHeap().heap.AllocAligned(bytes, kHeapGlobalAlignment);
  return *global != nullptr;
}

void ReleaseHeapGlobal(void** global) {
  if (global == nullptr || *global == nullptr) return;
  FreeOnProgramHeap(*global);
  *global = nullptr;
}

// -------------------------------------------------------- tables and lists

void InitEntryTable(EntryTableEntry* entries) {
  if (entries == nullptr) return;
  // Route node indices end at 127, so 128 can name no node.
  constexpr uint8_t kNoNode = 128;
  for (int32_t i = 0; i < kEntryTableEntries; ++i) {
    entries[i] = EntryTableEntry{{kNoNode, kNoNode}, {0, 0}, -1, 2, {0, 0}, 1.0f, -1};
  }
}

namespace {

// 20 entries of 4 bytes, 80 bytes for each ring.
constexpr uint32_t kRecordListRingBytes = kRecordListEntries * sizeof(int32_t);
constexpr int32_t kRecordListStartSpread = 60;

// Makes the ring's slots when absent; true when it holds them.
bool HoldRing(RecordListRing* ring, void* (*alloc)(uint32_t)) {
  // A ring already held keeps its slots with their old contents. Head and count are zeroed either
  // way, even when the allocation fails.
  if (ring->slots.pointer == nullptr) {
    ring->slots.pointer = alloc(kRecordListRingBytes);
    ring->slots.owned = ring->slots.pointer != nullptr ? 1 : 0;
  }
  ring->head = 0;
  ring->count = 0;
  return ring->slots.pointer != nullptr;
}

void* AllocRingOnProgramHeap(uint32_t bytes) { return GetProgramHeap().heap.AllocAligned(bytes, kHeapGlobalAlignment); }

// The owned byte is cleared after the release, which tests it; clearing it first would leave the
// buffer unfreed.
void DropRing(RecordListRing* ring, BufferRelease release) {
  ReleaseSingleBuffer(&ring->slots, release);
  ring->slots.owned = 0;
  ring->head = 0;
  ring->count = 0;
}

}  // namespace

bool InitRecordList(RecordList* list, int32_t index) {
  if (list == nullptr) return false;
  list->index = index;
  // Drawn before the rings are made, so the shared generator moves on even when an allocation then
  // fails.
  list->startWord = static_cast<int32_t>(RandomInt(kRecordListStartSpread));
  const bool heldFree = HoldRing(&list->freeRing, &AllocRingOnProgramHeap);
  const bool heldUsed = HoldRing(&list->usedRing, &AllocOnEngineAllocator);
  if (!heldFree || !heldUsed) {
    // A list with one ring could hand out an entry it cannot take back.
    ReleaseRecordList(list);
    return false;
  }
  // HoldRing has set count to 0, so it can serve as the write position. After the loop the slots
  // read 0 to 19, head is 0 and count is 20: each entry index is in the free ring exactly once.
  auto* freeSlots = static_cast<int32_t*>(list->freeRing.slots.pointer);
  for (int32_t i = 0; i < kRecordListEntries; ++i) {
    // The cast is required: 0x8014FAFF is above the int32_t maximum, and a braced initializer
    // refuses the narrowing.
    list->entries[i] = RecordListEntry{0, {0, 255, static_cast<int32_t>(0x8014FAFFu), 40, -1, 0, 0, 0}, 1.0f};
    freeSlots[list->freeRing.count++] = i;
  }
  return true;
}

void ReleaseRecordList(RecordList* list) {
  if (list == nullptr) return;
  // The null routine means the program heap, matching AllocRingOnProgramHeap. Exchanging the two
  // routines would give each ring to the allocator that did not make it.
  DropRing(&list->freeRing, nullptr);
  DropRing(&list->usedRing, &FreeOnEngineAllocator);
}

// ------------------------------------------------------- game-mode questions

// The records' own name for the mode state's bit-23 question.
bool IsGameModeFlag0x800000() { return IsGameModeBit23Set(); }
// The first argument masks the first flag word and the second the second, so a 0 leaves that word
// out of the question.
bool IsGameModeFlag2() { return TestGameModeFlags(0x2u, 0); }
bool IsGameModeFlag1024B() { return TestGameModeFlags(0, 0x400u); }
bool IsBattleTimeHeld() { return TestGameModeFlags(0x180000u, 0x1000u); }

bool IsBattleType12(bool check) {
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return false;
  if (check && IsGameModeFlag1024B()) return false;
  // This needs the overload that takes a set-up pointer. A pointer also converts to bool, so
  // without that overload in scope the function would call itself.
  return IsBattleType12(setup);
}

void StepSceneTimer(int32_t* timer, uint32_t step) {
  if (timer == nullptr || IsBattleTimeHeld()) return;
  // Worked in 64 bits because `step` is unsigned: a timer of 5 and a step of 8 give -3, stored as
  // 0, where 32-bit unsigned arithmetic would wrap to a huge value.
  const int64_t after = static_cast<int64_t>(*timer) - static_cast<int64_t>(step);
  *timer = after < 0 ? 0 : static_cast<int32_t>(after);
}

void AdvanceClock(uint32_t* clock, uint32_t step) {
  if (clock == nullptr) return;
  // The test subtracts from the top instead of adding, so it cannot overflow itself. With a step
  // of 2, a clock at 0xFFFFFFFD reaches the top exactly and one at 0xFFFFFFFE is stopped there.
  constexpr uint32_t kTop = std::numeric_limits<uint32_t>::max();
  *clock = *clock > kTop - step ? kTop : *clock + step;
}

void TickRecordClock(uint32_t* clock, uint32_t step) {
  if (IsBattleTimeHeld()) return;
  AdvanceClock(clock, step);
}

// ------------------------------------------------------- record slot fillers

void NoOperation() {}
bool IsSameWord(int32_t word, int32_t value) { return word == value; }
int32_t ReturnMinusOne() { return -1; }
