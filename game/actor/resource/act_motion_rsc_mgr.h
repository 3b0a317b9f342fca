#pragma once
// The motion resource manager: every motion an actor can play, kept in
// motion packs (lists of engine motions) and motion cartridges (the
// motions of one cartridge file with its tables copied into pooled
// records and linked to them).
//
// Sections: block pools, record pools and records, packs and cartridges,
// the manager, the operations.
//
// The motions of one cartridge or pack lie in one block of a compacting
// block pool: opened at the pool's free tail, trimmed to what was used
// when closed, turned into a hole when released, and the holes squeezed
// out later a few blocks per step, every pointer into a moved block moved
// with it. Records come from fixed pools with free lists. The allocator of
// the open block lives in the manager, not in a process-wide pointer, so
// builds and releases of one manager must stay serial (the loader's job).

#include <cstdint>

#include "game/actor/resource/act_memory_allocator.h"
#include "game/actor/resource/act_rsc_data.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/data/archive/linkdata_container.h"

namespace hxgl {
class CMotionData2;
class IMemoryAllocator;
}  // namespace hxgl

class CActMotionRscMgr;

// ------------------------------------------------------------ block pools

inline constexpr uint32_t kMotionBlockRecordCount = 96;
inline constexpr uint32_t kMotionBlockOpen = 0x1u;
inline constexpr uint32_t kMotionCompactionPending = 0x2u;
inline constexpr uint32_t kMotionCompactionHeld = 0x4u;
inline constexpr uint32_t kMotionBlocksMovedPerStep = 3;

// A hole has no allocator and key -1.
struct MotionBlockRecord {
  CActMotionAllocatorEntity* allocator = nullptr;
  uint8_t* address = nullptr;
  int32_t key = -1;
  uint32_t size = 0;
};

// Told the key of a moved block and the distance it moved (negative).
using MotionBlockRelocateFn = void (*)(void* context, int32_t key, intptr_t delta);

struct MotionBlockPool {
  MotionBlockRecord* records = nullptr;           // 96
  CActMotionAllocatorEntity* allocators = nullptr;  // 96; in use while a record holds one
  uint8_t* allocatorInUse = nullptr;               // 96 bytes
  MotionBlockRecord* ordered[kMotionBlockRecordCount] = {};  // by address; the rest null
  uint32_t orderedCount = 0;
  uint8_t* memory = nullptr;  // program heap, 32-aligned
  uint32_t size = 0;
  MotionBlockRelocateFn relocate = nullptr;
  void* relocateContext = nullptr;
  uint32_t flags = 0;
};

// --------------------------------------------------- record pools, records

enum MotionRecordPoolId : uint32_t {
  kMotionPoolRecord,      // P1 motion records
  kMotionPoolP2,
  kMotionPoolP3,
  kMotionPoolP4,
  kMotionPoolP5,
  kMotionPoolSharedBlock,  // P6, one per shared cartridge
  kMotionPoolOtherBlock,   // P7, one per other cartridge; only with actor mode flag 1
  kMotionPoolP8,
  kMotionPoolP9,
  kMotionPoolP10,
  kMotionPoolP11,
  kMotionPoolP12,
  kMotionPoolP13,
  kMotionPoolP14,
  kMotionPoolNode,  // P15
  kMotionRecordPoolCount
};

// Items handed out from a free list threaded through their first bytes.
struct MotionRecordPool {
  uint8_t* memory = nullptr;
  void* freeHead = nullptr;
  uint32_t itemSize = 0;
  uint32_t itemCount = 0;
  uint32_t freeCount = 0;
};

inline constexpr uint32_t kMotionRecordBytes = 32;
inline constexpr uint32_t kMotionP2RecordRoom = 160;
inline constexpr uint32_t kMotionP2MotionAt = 152;
inline constexpr uint32_t kMotionP2FlagAt = 148;
inline constexpr uint8_t kMotionP2FlagHasMotion = 0x20;
inline constexpr uint32_t kMotionP3RecordRoom = 32;
inline constexpr uint32_t kMotionP4RecordRoom = 32;
inline constexpr uint32_t kMotionP5RecordBytes = 32;
inline constexpr uint32_t kMotionP10RecordBytes = 40;
inline constexpr uint32_t kMotionP11RecordBytes = 28;
inline constexpr uint32_t kMotionP12RecordBytes = 34;
inline constexpr uint32_t kMotionSharedBlockBytes = 28672;
inline constexpr uint32_t kMotionOtherBlockBytes = 17408;
inline constexpr uint32_t kMotionP10EmptySubFileBytes = 1216;

struct MotionRecord {
  uint8_t bytes[kMotionRecordBytes];
};
// The file's record as read, and beside it the motion its id at byte 152
// names when flag bit 0x20 says so (null otherwise or when absent). The
// pointers sit beside the file's bytes, not over them, so the records hold
// 64-bit pointers whatever the file's word size.
struct MotionP2Record {
  uint8_t bytes[kMotionP2RecordRoom];
  hxgl::CMotionData2* motion;
};
struct MotionP3Record {
  uint8_t bytes[kMotionP3RecordRoom];
};
// The file's record, and the four motions its ids at bytes 16-31 name.
struct MotionP4Record {
  uint8_t bytes[kMotionP4RecordRoom];
  hxgl::CMotionData2* motions[4];
};
struct MotionP5Record {
  uint16_t fields[kMotionP5RecordBytes / 2];
};
struct MotionP8Item {
  uint32_t words[4];
};
struct MotionP9Link {
  uint32_t first;
  uint32_t second;
  MotionP8Item* item;
};
struct MotionP10Record {
  uint8_t bytes[kMotionP10RecordBytes];
};
struct MotionP12Record {
  uint8_t bytes[kMotionP12RecordBytes];
};
struct MotionP11Record {
  uint8_t bytes[kMotionP11RecordBytes];
  MotionP12Record* pair;
};
struct MotionP13Reference {
  uint32_t word;
};
struct MotionP14Record {
  uint32_t words[4];
};

// A motion's share of one of the cartridge's arrays.
struct MotionNodeSection {
  void* base = nullptr;
  uint16_t first = 0;
  uint16_t count = 0;
};

// One per motion record of a cartridge.
struct CActMotionNode {
  int32_t id = -1;  // the record's 16-bit id
  hxgl::CMotionData2* primary = nullptr;
  hxgl::CMotionData2* second = nullptr;
  hxgl::CMotionData2* third = nullptr;
  MotionRecord* record = nullptr;
  uint8_t* sharedBlock = nullptr;
  CActMotionNode* next = nullptr;  // the node this motion chains to
  uint32_t inUse = 0;
  MotionNodeSection p2;
  MotionNodeSection p3;
  MotionNodeSection p4;
  MotionNodeSection list;  // indices into the P5 records
  MotionNodeSection p8;    // items
  MotionNodeSection p9;    // the items' links
  MotionNodeSection p10;
  MotionNodeSection p11;   // each pointing to its P12 record
  MotionNodeSection p13;
};

// ------------------------------------------------- packs and cartridges

// A list of engine motions, entry id the motion's index in the pack. Its
// motions are made with the owner's current motion allocator.
class CActMotionRscPack : public CActRscListTmpl<hxgl::CMotionData2, unsigned int> {
 public:
  CActMotionRscPack() = default;
  ~CActMotionRscPack() override = default;
  static void operator delete(void* memory) { GetProgramHeap().heap.Free(memory); }

  // Slot 1: null for null bytes or a file the engine refuses.
  void* CreateResource(void* data, uint32_t size, int32_t id, int32_t createKind,
                       const ActRscReadKey* readKey) override;
  // Slot 2: drops one reference of the motion.
  void ReleaseCreated(void* data, int32_t id, int32_t ownerId) override;
  void ReleaseUncreated(void*) override {}
  bool GetCreateKind(int32_t) override { return true; }

  CActMotionRscMgr* owner = nullptr;
};

template <typename Item>
struct MotionArray {
  Item** items = nullptr;
  uint16_t count = 0;
};

// The motions of one cartridge file and its records.
class CActMotionCartridgeData : public CActMotionRscPack {
 public:
  MotionArray<MotionRecord> records;
  MotionArray<MotionP2Record> p2;  // one cell more than the file's count
  MotionArray<MotionP3Record> p3;
  MotionArray<MotionP4Record> p4;
  MotionArray<MotionP5Record> list;  // the per-motion lists
  MotionArray<MotionP5Record> p5;
  uint8_t* sharedBlock = nullptr;     // from P6 or P7
  uint32_t sharedPool = kMotionPoolSharedBlock;
  uint32_t sharedFirstWord = 0;
  uint8_t* sharedData = nullptr;
  MotionArray<MotionP8Item> p8;
  MotionArray<MotionP9Link> p9;
  MotionArray<MotionP10Record> p10;
  MotionArray<MotionP11Record> p11;
  MotionArray<MotionP12Record> p12;
  MotionArray<MotionP13Reference> p13;
  MotionArray<MotionP14Record> p14;
  void** pointerArea = nullptr;  // program heap; the arrays are cut from it
  uint32_t pointerCells = 0;
  CActMotionNode** nodes = nullptr;  // cut from the pointer area, one per record
  uint16_t nodeCount = 0;
  uint32_t* workBlock = nullptr;  // program heap, 1,120 bytes
  uint8_t inUse = 0;
};

// ------------------------------------------------------------- the manager

inline constexpr uint32_t kMotionExtraPackCount = 19;
inline constexpr uint32_t kMotionVoicePackCount = 16;  // packs 1-16
inline constexpr int32_t kMotionExtraPackFirstId = 1278;
inline constexpr int32_t kMotionExtraPackLastId = 1296;
inline constexpr int32_t kMotionSpecialBlockKey = 1277;
inline constexpr uint32_t kMotionExtraPackCapacity = 250;
inline constexpr uint32_t kMotionIndexCells = 1929;
inline constexpr uint32_t kMotionCommonIndexCells = 250;
inline constexpr uint32_t kMotionPackBufferCount = 32;
inline constexpr uint32_t kMotionPackHolderCells = 6;
inline constexpr int32_t kMotionArchiveIndexFileId = 23086;
inline constexpr int32_t kMotionCommonPackFileId = 23085;
inline constexpr int32_t kMotionOuterP2FileA = 23052;
inline constexpr int32_t kMotionOuterP2FileB = 23053;
inline constexpr uint32_t kMotionCartridgeListCapacity = 270;
inline constexpr int32_t kMotionVoiceIdLast = 238;

inline constexpr uint32_t kMotionOuterP2Cells = 156;

// P2 records read at set-up from two fixed files, outside any cartridge.
// Together, back to back, they are the attack parameter table: `rows`
// holds each record's bytes, null after the last.
struct MotionOuterP2Records {
  MotionP2Record** cells = nullptr;  // program heap
  uint16_t firstCount = 0;
  uint16_t secondCount = 0;
  const uint8_t* rows[kMotionOuterP2Cells + 1] = {};
};

// Places the 160-byte records of one fixed file image into the cells, each
// in a P2 record of the manager's pool with its motion word cleared; a
// trailing partial record is not read. The number placed: at most `room`,
// fewer when the pool runs out.
uint16_t PlaceOuterP2Records(CActMotionRscMgr* manager, const uint8_t* data, uint32_t size, MotionP2Record** cells,
                             uint32_t room);
// The attack parameter table (row pointers) and its row count; null and 0
// before the set-up read the files.
const uint8_t* const* GetAttackParameterTable(const CActMotionRscMgr* manager, int32_t* rows);

struct MotionPackHolder {
  int32_t motionId = -1;
  CActMotionRscPack pack;
  hxgl::CMotionData2* cells[kMotionPackHolderCells] = {};
};

class CActMotionRscMgr : public CActRscListTmpl<CActMotionCartridgeData, ACT_MOTION_RSC_ID> {
 public:
  CActMotionRscMgr();
  // Destruction: the archive index goes; everything else goes through
  // ShutdownMotionRscMgr.
  ~CActMotionRscMgr() override;
  static void operator delete(void* memory) { GetProgramHeap().heap.Free(memory); }

  // Slot 1: builds a cartridge from a cartridge file in a block of pool A
  // keyed by the id; null when no cartridge is free or the file is refused
  // (nothing taken then).
  void* CreateResource(void* data, uint32_t size, int32_t id, int32_t createKind,
                       const ActRscReadKey* readKey) override;
  // Slot 2: the cartridge and its block go.
  void ReleaseCreated(void* data, int32_t id, int32_t ownerId) override;
  // Slot 3: the loader owns the file bytes.
  void ReleaseUncreated(void*) override {}
  // Slot 4.
  bool GetCreateKind(int32_t id) override;

  MotionBlockPool poolA;
  MotionRecordPool recordPools[kMotionRecordPoolCount];
  CActMotionCartridgeData** sharedCartridges = nullptr;
  CActMotionCartridgeData** otherCartridges = nullptr;
  uint32_t cartridgeCapacity = 0;
  uint32_t sharedCount = 0;
  MotionOuterP2Records outerP2;
  CActMotionRscPack extraPacks[kMotionExtraPackCount];
  int32_t extraPackKeys[kMotionExtraPackCount];
  hxgl::CMotionData2* motionIndex[kMotionIndexCells] = {};
  // The motion archive: a container file whose offset table is read at
  // set-up; a voice's extra motions are read from it one by one.
  LinkDataContainer archiveIndex;
  void* packBuffers[kMotionPackBufferCount] = {};
  MotionPackHolder packHolder;
  MotionBlockPool poolB;
  // The allocator of the open block while a build, release or pack load
  // runs; the packs create their motions with it.
  hxgl::IMemoryAllocator* currentAllocator = nullptr;
  // The first extra-motion index of each voice row, and the row count; set
  // by the owner of the voice table (none: no voice has extra motions).
  const int32_t* voiceFirstMotion = nullptr;
  uint32_t voiceRowCount = 0;
  // The actor mode flags at set-up: bit 1 splits the cartridges into
  // shared and other ones, bit 4 shifts the indices of ids 740-838.
  uint32_t modeFlags = 0;
};

// ------------------------------------------------------------ operations

// Block pools.
// The arena (size rounded up to 32) and 96 records and allocators from the
// program heap; one hole over the whole arena. False, nothing kept, when
// the heap has no room.
bool InitMotionArena(uint32_t size, MotionBlockPool* pool);
void FreeMotionArena(MotionBlockPool* pool);
// A heap over the free tail, keyed; null when the tail is not a hole or no
// allocator or record is free.
CActMotionAllocatorEntity* OpenBlock(MotionBlockPool* pool, int32_t key);
// Trims the block of the key to what its heap used; the rest becomes a
// hole right behind it.
bool CloseBlock(MotionBlockPool* pool, int32_t key);
// The block becomes a hole and compaction is pending; its allocator, or
// null when no block has the key.
CActMotionAllocatorEntity* ReleaseBlock(MotionBlockPool* pool, int32_t key);
// The allocator of the block of the key, or null.
CActMotionAllocatorEntity* FindBlockAllocator(const MotionBlockPool* pool, int32_t key);
// One step: at most three blocks moved down over holes, adjacent holes
// merged; false when nothing moved (compaction done).
bool CompactRscPool(MotionBlockPool* pool);
bool CompactRscPoolIfPending(MotionBlockPool* pool);
// Moves the heap of one block and its bytes to a new address; the
// distance moved.
intptr_t MoveRscBlock(CActMotionAllocatorEntity* allocator, uint8_t* newAddress);
// The size of the pool's last block when it is a hole, else 0.
uint32_t GetRscPoolTailFree(const MotionBlockPool* pool);

// The manager.
// Capacity c cartridges, pool sizes in bytes; nothing for c 0. False when
// memory could not be had (ShutdownMotionRscMgr gives back what was).
bool SetupMotionRscMgr(CActMotionRscMgr* manager, uint32_t capacity, uint32_t poolASize, uint32_t poolBSize);
void ShutdownMotionRscMgr(CActMotionRscMgr* manager);
// One compaction step on each pool; true when either moved a block.
bool CompactActorRscPools(CActMotionRscMgr* manager);

bool IsSharedMotionCartridge(const CActMotionRscMgr* manager, int32_t id);
CActMotionCartridgeData* FindFreeCartridge(CActMotionRscMgr* manager, bool shared);
// Builds the cartridge from a cartridge file; false when the file is
// refused or a pool has no room (nothing is kept then).
bool BuildCartridge(CActMotionRscMgr* manager, CActMotionCartridgeData* cartridge, const uint8_t* file,
                    uint32_t size, bool shared);
void ReleaseCartridge(CActMotionRscMgr* manager, CActMotionCartridgeData* cartridge, int32_t id);
// Record fields 18..41 of the cartridge's P5 records move up by one.
void ShiftCartridgeIndices(CActMotionCartridgeData* cartridge);

// Extra-motion packs and the motion index.
// The voice pack (1-16) holding the voice's first motion index, else the
// first free one, keyed by the voice; null when all sixteen are held.
CActMotionRscPack* FindExtraMotionPack(CActMotionRscMgr* manager, int32_t voice);
uint32_t GetExtraMotionCount(const CActMotionRscMgr* manager, int32_t voice);
bool LoadExtraMotionForVoice(CActMotionRscMgr* manager, int32_t voice);
// Moves the pack's motions by the distance and writes them into the
// motion index again.
void LinkExtraMotionPack(CActMotionRscMgr* manager, int32_t packId, intptr_t distance);
// Fills the motion index cells of the pack (common packs from cell 0,
// voice packs after the common cells at their voice's first index).
void FillMotionPackIndex(CActMotionRscMgr* manager, int32_t packId);
bool RequestMotionLoads(CActMotionRscMgr* manager);
bool AddMotionRscEntry(CActMotionRscMgr* manager, uint32_t size, void* data, int32_t id);
// Entries 3 row + i (i < 3) of the container with bytes become waiting
// entries of the pack of the id.
void AddPackMotions(CActMotionRscMgr* manager, int32_t row, int32_t packId, const uint8_t* container,
                    uint32_t containerSize);
hxgl::CMotionData2** GetPackHolderMotion(CActMotionRscMgr* manager, int32_t motionId, uint32_t i);

// The loads into packs. The holder takes a motion id while it holds none
// (its list, or null when busy); a pack file's entries become its waiting
// entries; FinishMotionPack creates them in a block of pool B keyed by the
// motion id and fills the holder's cells. FinishMotionPackIndex creates an
// extra-motion pack's waiting motions in a block of pool A keyed by the
// pack id, frees the buffers a voice load read and fills the motion index.
// Both answer the load's result.
CActMotionRscPack* ReserveMotionPackHolder(CActMotionRscMgr* manager, int32_t id);
bool RegisterMotionPackFile(int32_t motionId, CActMotionRscMgr* manager, const uint8_t* data, uint32_t size);
bool FinishMotionPack(CActMotionRscMgr* manager, int32_t motionId);
bool FinishMotionPackIndex(CActMotionRscMgr* manager, int32_t packId);

// Relocation: the pools' callback, and its three targets.
void RelocateMotionBlock(void* manager, int32_t key, intptr_t delta);
int32_t RelocatePackHolder(CActMotionRscMgr* manager, int32_t key, intptr_t delta);
void RelocateMotionPack(CActMotionRscPack* pack, intptr_t delta);
void RelocateCartridge(CActMotionCartridgeData* cartridge, intptr_t delta);
