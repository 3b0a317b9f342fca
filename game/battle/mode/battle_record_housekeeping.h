#pragma once
// The few patterns by which the battle's records keep their buffers and
// ask the game-mode flags: owned buffer fields released through the
// allocator that made them, heap globals made once and freed once,
// container headers cleared before use, handle records given back, and
// the flag questions many battle records ask alike.
//
// The battle's own work objects (the route-table state, the 32-byte work
// block, the work buffers) are made and freed by the battle data set-up
// (game/battle/scene/battle_data_setup.h); its untyped buffers go through
// CreateHeapGlobal and ReleaseHeapGlobal.

#include <cstdint>

struct BattleDataBlock;

// Frees one buffer through the allocator that made it.
using BufferRelease = void (*)(void* pointer);

// ------------------------------------------------------- owned buffer fields

// A buffer field of a record: the pointer and whether the record owns it
// (a borrowed buffer is never freed by the record).
struct OwnedBuffer {
  void* pointer = nullptr;
  uint8_t owned = 0;
};

// When the field is owned and set, the buffer is freed through `release`
// (the program heap when null) and the pointer cleared; an unowned field
// keeps its pointer. The owned byte is left as it is. Nothing without a
// field.
void ReleaseSingleBuffer(OwnedBuffer* field, BufferRelease release);
// The fields of one record, released from the last to the first. A count
// below 1 or a null array does nothing.
void ReleaseEntryBuffers(OwnedBuffer* fields, int32_t count, BufferRelease release);

// A counted container's header: buffer, capacity, count, owned byte.
struct ContainerHeader {
  void* pointer = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
  uint8_t owned = 0;
};
// Zeroes `count` headers before a record first uses them (a header that
// owns a buffer is released with ReleaseEntryBuffers' rule first by its
// record's release). A count below 1 or a null array does nothing.
void ClearContainerHeaders(ContainerHeader* headers, int32_t count);

// A handle to a buffer of a shared pool: the pool's release (null: the
// buffer is the program heap's), the buffer, the pool index, the flags.
struct HandleRecord {
  BufferRelease release = nullptr;
  void* pointer = nullptr;
  int32_t index = -1;
  uint8_t flags = 0;
};
// Frees the handle's buffer (when set) through its pool or the program
// heap, then clears the record: no pool, no buffer, index -1, flags 0.
void ReleaseHandleRecord(HandleRecord* record);

// --------------------------------------------------------------- work buffers

// The records' work buffers come from the engine allocator (the current
// one, else the system allocator) under the game work tag.
inline constexpr uint32_t kRecordWorkBufferBytes = 4096;
// Frees a buffer the engine allocator gave.
void FreeOnEngineAllocator(void* pointer);
// When the field holds no buffer: a work buffer of the engine allocator,
// owned by the field. True when the field holds a buffer after the call
// (an allocation that fails leaves it empty). Release it with
// ReleaseSingleBuffer(field, &FreeOnEngineAllocator).
bool CreateRecordWorkBuffer(OwnedBuffer* field);
// The same for the battle data block's engine work buffer, and its
// release (nothing when it holds none; a second release does nothing).
bool CreateBattleWorkBuffer(BattleDataBlock* block);
void ReleaseBattleWorkBuffer(BattleDataBlock* block);

// --------------------------------------------------------------- heap globals

// Makes a `bytes`-byte, 16-aligned buffer of the program heap in *global
// when it is null and the heap has that much free; true when *global holds
// a buffer after the call. A failed allocation leaves it null.
bool CreateHeapGlobal(void** global, uint32_t bytes);
// Frees *global on the program heap and clears it; nothing when null.
void ReleaseHeapGlobal(void** global);

// -------------------------------------------------------- tables and lists

// A table of 64 entries of 28 bytes cleared before use; the entries'
// readers give the words their roles.
inline constexpr int32_t kEntryTableEntries = 64;
struct EntryTableEntry {
  uint8_t nodes[2];  // route nodes, 128 none
  uint8_t spare[2];
  int32_t link;      // -1 none
  int32_t kind;      // 2 after a reset
  int32_t words[2];
  float scale;       // 1.0
  int32_t index;     // -1 none
};
static_assert(sizeof(EntryTableEntry) == 28);
// Every entry of the 64: nodes 128, link -1, kind 2, words 0, scale 1.0,
// index -1 (the spare bytes 0). Nothing for null.
void InitEntryTable(EntryTableEntry* entries);

// A list of 20 entries with two rings of 20 entry indices: the free ring,
// on the program heap, and the ring of entries in use, from the engine
// allocator.
inline constexpr int32_t kRecordListEntries = 20;
struct RecordListEntry {
  uint8_t state;
  int32_t words[8];  // 0, 255, 0x8014FAFF, 40, -1, 0, 0, 0 after a reset
  float scale;       // 1.0
};
struct RecordListRing {
  OwnedBuffer slots;  // kRecordListEntries int32_t entry indices
  int32_t head;
  int32_t count;
};
struct RecordList {
  int32_t index;
  // Where the list's users start their round: a draw below 60 of the shared
  // generator, so that lists made together do not all act on one frame.
  int32_t startWord;
  RecordListRing freeRing;
  RecordListRing usedRing;
  RecordListEntry entries[kRecordListEntries];
};
// Sets the list up as list `index` (a list starts zeroed, RecordList{}): the start word drawn (one step of the
// shared generator), both rings made when absent (a ring already held is
// reused), every entry reset and its index pushed onto the free ring in
// order, the ring in use empty. False, with both rings released, when a
// ring cannot be made; nothing and false for null.
bool InitRecordList(RecordList* list, int32_t index);
// Both rings given back to the allocator that made them, both empty; the
// entries are kept. Nothing for null; a second release does nothing.
void ReleaseRecordList(RecordList* list);

// ------------------------------------------------------- game-mode questions

bool IsGameModeFlag0x800000();  // first word 0x800000 (IsGameModeBit23Set)
bool IsGameModeFlag2();       // first word 0x2: a second scene shows the battle
bool IsGameModeFlag1024B();   // second word 0x400: the edit test battle
// The battle's clocks stand still: first word 0x180000 (an event scene)
// or second word 0x1000.
bool IsBattleTimeHeld();
// The realm battle's set-up is of kind 12 (an edit battle): false without a
// set-up, and with `check` while second-word flag 0x400 is set.
bool IsBattleType12(bool check);
// A record's countdown of frames: unless the battle stands still, it falls
// by `step` (the frames per step), not below 0. Nothing without a timer.
void StepSceneTimer(int32_t* timer, uint32_t step);
// A record's clock of frames grows by `step`, staying at the top of its
// range once there. Nothing without a clock.
void AdvanceClock(uint32_t* clock, uint32_t step);
// AdvanceClock unless the battle stands still (IsBattleTimeHeld).
void TickRecordClock(uint32_t* clock, uint32_t step);

// ------------------------------------------------------- record slot fillers

// The small operations records keep in their operation slots where they
// need nothing done, a word compared or a constant answer.
void NoOperation();
bool IsSameWord(int32_t word, int32_t value);
int32_t ReturnMinusOne();
