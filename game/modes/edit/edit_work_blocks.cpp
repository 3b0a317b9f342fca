/*
 * Copies the edit table's working records to the stored edit block, and keeps, for every officer,
 * soldier, horse and flag entry, a list of the armies that use it. Each list takes its nodes from
 * a fixed pool, and a ring of free pool indices says which node comes next. Army changes go
 * through withdraw, overwrite and reassign, in that order, so that the lists keep matching the
 * army records. A save first syncs the working records and then issues the request.
 */
#include "game/modes/edit/edit_work_blocks.h"

// Sections: the stored block, one list, the lists of the table, copies
// back, saving.

#include <cstring>
#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/app/edit_table_access.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_manager.h"
#include "game/data/state/edit_data_block.h"
#include "game/modes/edit/edit_officer_look.h"

// ========================================================== the stored block

namespace {

// Byte 12 of a flag record (behind the text), which the store clears.
constexpr int32_t kFlagStoreClearedByte = 12;
constexpr int32_t kFirstFlagByte = 5;  // EditFlagRecord::bytes holds 5..15

}  // namespace

// The cast to a const block keeps the lookup read-only, so callers can compare against the stored
// record but not change it through this pointer.
const EditOfficerRecord* GetStoredEditOfficer(int32_t n) {
  return GetEditOfficerRecord(static_cast<const EditDataBlock*>(GetEditDataBlock()), n);
}

// The mode only decides whether the copy runs: 0 and 1 copy the same records. Any other value, -1
// included because it is compared as unsigned, is replaced by the table's current extra value,
// with a negative one taken as 0. If that value is 2 or more, nothing is copied and the answer is
// false.
bool SyncEditWorkBlocks(int32_t mode) {
  EditTable* table = GetEditTable();
  EditDataBlock* stored = GetEditDataBlock();
  if (table == nullptr || stored == nullptr) return false;
  if (static_cast<uint32_t>(mode) > 1u) {
    mode = table->block.current[EDIT_CURRENT_EXTRA];
    if (mode < 0) mode = 0;
  }
  if (mode != 0 && mode != 1) return false;

  EditTableBlock& work = table->block;
  for (int32_t i = 0; i < kEditOfficerCount; ++i) CopyEditOfficerRecord(stored, i, &work.officers[i]);
  for (int32_t i = 0; i < kEditSoldierCount; ++i) CopyEditSoldier(stored, i, &work.soldiers[i]);
  for (int32_t i = 0; i < kEditHorseCount; ++i) CopyEditHorse(stored, i, &work.horses[i]);
  for (int32_t i = 0; i < kEditFlagCount; ++i) {
    // Index 12 - 5 = 7 of `bytes`. It is cleared in the table's own record before the copy, so the
    // working flag loses the byte too.
    work.flags[i].bytes[kFlagStoreClearedByte - kFirstFlagByte] = 0;
    CopyEditFlag(stored, i, &work.flags[i]);
  }
  for (int32_t i = 0; i < kEditArmyCount; ++i) CopyEditArmy(stored, i, &work.armies[i]);
  return true;
}

// ================================================================= one list

namespace {

// bufferA's and bufferB's words.
constexpr int32_t kPoolCapacity = 0;
constexpr int32_t kPoolInUse = 1;
constexpr int32_t kRingSize = 0;
// Free pool indices waiting in the ring. With pool and ring of equal size, this and the in-use
// count add up to the capacity: each add moves one from here to there, each removal moves it back.
constexpr int32_t kRingHeld = 1;
// Position of the next free index to hand out. The write position is not stored; it is (read +
// held) % size.
constexpr int32_t kRingRead = 2;

ArmyReferenceNode* Pool(const ArmyReferenceList* list) { return static_cast<ArmyReferenceNode*>(list->bufferA.data); }
int32_t* Ring(const ArmyReferenceList* list) { return static_cast<int32_t*>(list->bufferB.data); }

// Takes an owned program-heap block of `count` T for `buffer` when it has
// none.
template <typename T, uint32_t Words>
bool GiveBuffer(EditOwnedBuffer<Words>* buffer, uint32_t count) {
  // An existing block is kept together with its recorded size, so repeated resets do not allocate
  // again. A new block is raw memory; the caller has to fill it before use.
  if (buffer->data != nullptr) return true;
  void* block = GetProgramHeap().heap.AllocAligned(static_cast<uint32_t>(sizeof(T)) * count, 16);
  if (block == nullptr) return false;
  buffer->data = block;
  buffer->owned = 1;
  buffer->words[0] = count;
  return true;
}

}  // namespace

// Empties the list without unlinking nodes one by one: the pool is built anew and the ring
// refilled, so node pointers taken earlier must not be used afterwards. False for a null list or
// when a buffer could not be allocated.
bool ResetArmyReferenceList(ArmyReferenceList* list) {
  if (list == nullptr) return false;
  const bool pooled = GiveBuffer<ArmyReferenceNode>(&list->bufferA, kArmyReferenceCapacity) &&
                      GiveBuffer<int32_t>(&list->bufferB, kArmyReferenceCapacity);
  // The list itself is the end marker of its circular chain. Linked to itself it is empty, and a
  // walk stops as soon as it is back at the list.
  list->prev = list;
  list->next = list;
  list->cursor = nullptr;
  list->bufferA.words[kPoolInUse] = 0;
  list->bufferB.words[kRingHeld] = 0;
  list->bufferB.words[kRingRead] = 0;
  if (!pooled) {
    // A pool without its ring (or the reverse) could never hand out a
    // node: take no adds at all.
    list->bufferA.words[kPoolCapacity] = 0;
    list->bufferB.words[kRingSize] = 0;
    return false;
  }
  const uint32_t capacity = list->bufferA.words[kPoolCapacity];
  for (uint32_t i = 0; i < capacity; ++i) new (&Pool(list)[i]) ArmyReferenceNode{};
  const uint32_t ringSize = list->bufferB.words[kRingSize];
  // The ring starts as 0, 1, 2 and so on, so the first add after a reset takes node 0.
  for (uint32_t i = 0; i < ringSize; ++i) Ring(list)[i] = static_cast<int32_t>(i);
  list->bufferB.words[kRingHeld] = ringSize;
  return true;
}

// Appends the army at the tail. Duplicates are not checked here; AddArmyReference does that. When
// no free node is left the add is dropped silently.
void AddArmyToList(ArmyReferenceList* list, int32_t army) {
  if (list == nullptr) return;
  // A list without pool holds no node, so making it now loses nothing; the
  // lists then work before the first rebuild too.
  if ((Pool(list) == nullptr || Ring(list) == nullptr) && !ResetArmyReferenceList(list)) return;
  uint32_t& inUse = list->bufferA.words[kPoolInUse];
  const uint32_t capacity = list->bufferA.words[kPoolCapacity];
  uint32_t& held = list->bufferB.words[kRingHeld];
  uint32_t& read = list->bufferB.words[kRingRead];
  const uint32_t ringSize = list->bufferB.words[kRingSize];
  // An empty ring would hand out an index already linked.
  if (inUse >= capacity || held == 0 || ringSize == 0 || read >= ringSize) return;
  const int32_t index = Ring(list)[read];
  if (index < 0 || static_cast<uint32_t>(index) >= capacity) return;
  read = (read + 1) % ringSize;
  --held;

  ArmyReferenceNode* node = &Pool(list)[index];
  // The key is one byte. FindListNodeByKey narrows its argument the same way, so both sides must
  // keep doing so.
  node->key = static_cast<uint8_t>(army);
  // In an empty list `list->prev` is the list itself, so the same four links serve the first node
  // and later ones.
  node->prev = list->prev;
  node->next = list;
  list->prev->next = node;
  list->prev = node;
  ++inUse;
  // Only the first node sets the cursor; later adds leave it where it stands.
  if (inUse == 1) list->cursor = list->next;
}

// Returns the removed army, or -1 when nothing was removed. The node has to lie in this list's own
// pool, so a node of another list is refused.
int32_t RemoveArmyNode(ArmyReferenceList* list, ArmyReferenceNode* node) {
  if (list == nullptr || node == nullptr || Pool(list) == nullptr) return -1;
  const uint32_t capacity = list->bufferA.words[kPoolCapacity];
  const ArmyReferenceNode* pool = Pool(list);
  if (node < pool || node >= pool + capacity || list->bufferA.words[kPoolInUse] == 0) return -1;
  // A node of the pool that is not linked points nowhere.
  if (node->prev == nullptr || node->next == nullptr) return -1;
  const int32_t army = node->key;

  uint32_t& inUse = list->bufferA.words[kPoolInUse];
  // Must run before the links are cleared, since it reads the follower. With nodes A, B, C and the
  // cursor on C, removing C makes the cursor null here, and the check after the unlinking moves it
  // to A.
  if (list->cursor == node) list->cursor = node->next == list ? nullptr : node->next;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  // Null links mark the node as free, which makes a second removal of the same node return -1.
  node->prev = nullptr;
  node->next = nullptr;
  --inUse;
  if (list->cursor == nullptr && inUse > 0) list->cursor = list->next;
  if (inUse == 0) list->cursor = nullptr;

  uint32_t& held = list->bufferB.words[kRingHeld];
  const uint32_t ringSize = list->bufferB.words[kRingSize];
  if (Ring(list) != nullptr && held < ringSize) {
    // The index goes behind the last free one. With a ring of 4 after one add, read is 1 and held
    // is 3, so it lands at (1 + 3) % 4 = 0, the place it was taken from.
    Ring(list)[(list->bufferB.words[kRingRead] + held) % ringSize] = static_cast<int32_t>(node - pool);
    ++held;
  }
  return army;
}

ArmyReferenceNode* FindListNodeByKey(int32_t army, const ArmyReferenceList* list) {
  if (list == nullptr || list->bufferA.words[kPoolInUse] == 0) return nullptr;
  const uint8_t key = static_cast<uint8_t>(army);
  for (ArmyReferenceNode* node = list->next; node != nullptr && node != list; node = node->next) {
    if (node->key == key) return node;
  }
  return nullptr;
}

int32_t CountArmyReferences(const ArmyReferenceList* list) {
  return list != nullptr ? static_cast<int32_t>(list->bufferA.words[kPoolInUse]) : 0;
}

// ===================================================== the lists of the table

namespace {

// The withdraw order: officers, soldiers, horses, flags.
constexpr int32_t kWithdrawOrder[kArmyReferenceKindCount] = {EDIT_KIND_OFFICER, EDIT_KIND_SOLDIER, EDIT_KIND_HORSE,
                                                             EDIT_KIND_FLAG};

int32_t ListCount(int32_t kind) {
  switch (kind) {
    case EDIT_KIND_OFFICER: return kEditOfficerCount;
    case EDIT_KIND_SOLDIER: return kEditSoldierCount;
    case EDIT_KIND_HORSE: return kEditHorseCount;
    case EDIT_KIND_FLAG: return kEditFlagCount;
    default: return 0;
  }
}

// Null for a kind without lists or a negative entry. Callers pass the result on unchecked, because
// the list functions accept null.
ArmyReferenceList* ListOf(int32_t kind, int32_t entry) {
  if (kind < 0 || kind >= kArmyReferenceKindCount || entry < 0) return nullptr;
  return GetEditSavedEntry(kind, entry);
}

// Bit 0 of `armyWord` marks an army as in use; an unused army gives null just like a missing
// record.
const EditArmyRecord* ArmyInUse(int32_t army) {
  const EditArmyRecord* record = GetEditTableArmy(army);
  return record != nullptr && (record->armyWord & 1u) != 0 ? record : nullptr;
}

}  // namespace

// -1 means no entry or no army. It is turned away here because as a one-byte key it would become
// 255.
bool IsArmyInReferenceList(int32_t entry, int32_t army, int32_t kind) {
  if (entry == -1 || army == -1) return false;
  return FindListNodeByKey(army, ListOf(kind, entry)) != nullptr;
}

// Keeps an army at most once in a list, even if its record names the same entry twice, so a single
// removal is enough.
void AddArmyReference(int32_t army, int32_t entry, int32_t kind) {
  if (!IsArmyInReferenceList(entry, army, kind)) AddArmyToList(ListOf(kind, entry), army);
}

void RemoveArmyReference(int32_t army, int32_t entry, int32_t kind) {
  if (!IsArmyInReferenceList(entry, army, kind)) return;
  ArmyReferenceList* list = ListOf(kind, entry);
  RemoveArmyNode(list, FindListNodeByKey(army, list));
}

bool IsEditFileInAnyArmy(int32_t kind, int32_t entry) {
  const ArmyReferenceList* list = ListOf(kind, entry);
  if (list == nullptr) return false;
  for (int32_t army = 0; army < kEditArmyCount; ++army) {
    if (FindListNodeByKey(army, list) != nullptr) return true;
  }
  return false;
}

// Searches every list instead of reading the army's members, so it also finds references the
// record no longer names. The in-use bit must still be set when this is called, or nothing is
// withdrawn. An unused army counts as success.
bool WithdrawEditGroup(int32_t army) {
  if (GetEditTableArmy(army) == nullptr) return false;
  if (ArmyInUse(army) == nullptr) return true;
  for (int32_t kind : kWithdrawOrder) {
    for (int32_t entry = 0; entry < ListCount(kind); ++entry) {
      ArmyReferenceList* list = ListOf(kind, entry);
      RemoveArmyNode(list, FindListNodeByKey(army, list));
    }
  }
  return true;
}

// Only adds references; old ones stay unless WithdrawEditGroup ran first. Indices outside their
// range are skipped.
void ReassignEditGroupMembers(int32_t army) {
  const EditArmyRecord* record = ArmyInUse(army);
  if (record == nullptr) return;
  for (int16_t officer : record->officers) {
    if (officer >= 0 && officer < kEditOfficerCount) AddArmyReference(army, officer, EDIT_KIND_OFFICER);
  }
  if (record->soldierIndex < kArmySoldierIndexLimit) AddArmyReference(army, record->soldierIndex, EDIT_KIND_SOLDIER);
  if (record->horseIndex != kArmyNoIndex && record->horseIndex < kArmyHorseIndexLimit) {
    AddArmyReference(army, record->horseIndex, EDIT_KIND_HORSE);
  }
  if (record->flagIndex < kArmyFlagIndexLimit) AddArmyReference(army, record->flagIndex, EDIT_KIND_FLAG);
}

// All resets must finish before the first add, since one army's members are spread over several
// lists. Adding by rising army number also leaves each list in that order.
void RebuildArmyReferenceLists() {
  for (int32_t kind : kWithdrawOrder) {
    for (int32_t entry = 0; entry < ListCount(kind); ++entry) ResetArmyReferenceList(ListOf(kind, entry));
  }
  for (int32_t army = 0; army < kEditArmyCount; ++army) ReassignEditGroupMembers(army);
}

// ============================================================== copies back

void StoreEditArmyCopy(int32_t army, int32_t copy) {
  EditArmyRecord* target = GetEditTableArmy(army);
  const EditArmyRecord* source = GetEditWorkArmy(copy);
  if (target == nullptr || source == nullptr) return;
  // Withdrawing relies on the old record's in-use bit, so it comes before the overwrite.
  // Reassigning reads the new record: a copy that is not in use leaves the army in no list.
  WithdrawEditGroup(army);
  std::memcpy(target, source, sizeof *target);
  ReassignEditGroupMembers(army);
}

// Writes working copy `copy` over the currently selected table entry of the kind. Without a target
// or source nothing changes.
void ApplyEditOfficerData(int32_t kind, int32_t copy) {
  switch (kind) {
    case EDIT_KIND_OFFICER: {
      const int32_t slot = GetEditCurrent(EDIT_CURRENT_OFFICER);
      EditOfficerRecord* target = GetEditTableOfficer(slot);
      const EditOfficerRecord* source = GetEditWorkOfficer(copy);
      if (target == nullptr || source == nullptr) return;
      std::memcpy(target, source, sizeof *target);
      // The look is handled for the same slot, and only once the new record is in place.
      StoreEditOfficerLook(slot, EDIT_LOOK_RESTORE);
      return;
    }
    case EDIT_KIND_SOLDIER: {
      EditSoldierRecord* target = GetEditTableSoldier(GetEditCurrent(EDIT_CURRENT_SOLDIER));
      const EditSoldierRecord* source = GetEditWorkSoldier(copy);
      if (target != nullptr && source != nullptr) std::memcpy(target, source, sizeof *target);
      return;
    }
    case EDIT_KIND_HORSE: {
      EditHorseRecord* target = GetEditTableHorse(GetEditCurrent(EDIT_CURRENT_HORSE));
      const EditHorseRecord* source = GetEditWorkHorse(copy);
      if (target != nullptr && source != nullptr) std::memcpy(target, source, sizeof *target);
      return;
    }
    case EDIT_KIND_FLAG: {
      EditFlagRecord* target = GetEditTableFlag(GetEditCurrent(EDIT_CURRENT_FLAG));
      const EditFlagRecord* source = GetEditWorkFlag(copy);
      if (target != nullptr && source != nullptr) std::memcpy(target, source, sizeof *target);
      return;
    }
    // Only armies need more than a plain copy, because their members decide the lists. The other
    // kinds are referenced by slot number, which an overwrite does not change.
    case EDIT_KIND_ARMY: StoreEditArmyCopy(GetEditCurrent(EDIT_CURRENT_ARMY), copy); return;
    default: return;
  }
}

// ==================================================================== saving

namespace {

// The system data: the shell's request kind and slot.
constexpr int32_t kSystemDataRequest = 0;
constexpr int32_t kSystemDataSlot = 256;

}  // namespace

// The sync runs before the busy check, so the stored block can be updated even when the answer is
// false and no save starts. Mode -1 lets the table's current extra value decide.
bool StartEditDataSave() {
  SyncEditWorkBlocks(-1);
  if (GetSaveManager() != nullptr && SaveData::IsBusy()) return false;
  return StartSaveRequest(kSystemDataRequest, GetSaveRequest(), kSystemDataSlot, false);
}
