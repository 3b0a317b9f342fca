#pragma once
// The edit work table against the stored edit block, and the army
// reference lists: storing the work records into the block the rest of
// the game reads, the lists that record which armies use each edit
// officer and each soldier, horse and flag design, the army edits that
// keep them right, putting a work copy back into a kind's current record
// and the common start of the edit data's save.
//
// Sections: the stored block, one list, the lists of the table, copies
// back, saving.
//
// The work area is the process's edit table (GetEditTable) and the stored
// block the game data's edit block (GetEditDataBlock); without them every
// operation does nothing and answers false, -1 or null.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/app/edit_table.h"

struct EditOfficerRecord;

// List kinds, as GetEditSavedEntry numbers them: EDIT_KIND_OFFICER,
// EDIT_KIND_SOLDIER, EDIT_KIND_HORSE, EDIT_KIND_FLAG.
inline constexpr int32_t kArmyReferenceKindCount = 4;
// Nodes of each list and slots of its free-index ring: one per army.
inline constexpr uint32_t kArmyReferenceCapacity = 40;

// ========================================================== the stored block

// Stored officer n (0..849) as the last store left it; null otherwise.
const EditOfficerRecord* GetStoredEditOfficer(int32_t n);

// Modes 0 and 1 store; a mode above 1 (as unsigned, so -1 too) is replaced
// by the table's store mode word (EDIT_CURRENT_EXTRA). That word is -1
// after every reset, which names no mode: it stores as mode 0, since a
// save that silently kept the previous block would lose the edits. Any
// other mode stores nothing and answers false.
// Storing copies officers 0..849, soldiers 0..49, horses 0..149, flags
// 0..19 (byte 12 of each working flag record, behind its text, cleared
// first) and the 40 armies. True when it stored.
bool SyncEditWorkBlocks(int32_t mode);

// ================================================================= one list

// Gives the list its node pool and free-index ring (kArmyReferenceCapacity
// each, owned by the list) when it has none, then empties it. False, the
// list left without pool (every add dropped), when the program heap has no
// room or for null.
bool ResetArmyReferenceList(ArmyReferenceList* list);
// Adds the army behind the last node; a list without pool gets it first
// (ResetArmyReferenceList). Dropped when the list is full, has no free
// index, or no pool could be made.
void AddArmyToList(ArmyReferenceList* list, int32_t army);
// Unlinks a node of the list's pool and gives its index back to the ring;
// the army number it held, or -1 for a null or foreign node (the sentinel
// among them: a list never removes itself).
int32_t RemoveArmyNode(ArmyReferenceList* list, ArmyReferenceNode* node);
// The first node holding the army's number (low byte); null for an empty
// list. The walk stops at the sentinel or a null link.
ArmyReferenceNode* FindListNodeByKey(int32_t army, const ArmyReferenceList* list);
int32_t CountArmyReferences(const ArmyReferenceList* list);

// ===================================================== the lists of the table
// `kind` is one of the list kinds above; `entry` the record's slot. Lists
// exist for officers 0..849, soldiers 0..49, horses 0..149 and flags
// 0..19; other entries have none.

// The entry's list holds army `army`; false for -1 (either), a kind above
// 3 or an entry without a list.
bool IsArmyInReferenceList(int32_t entry, int32_t army, int32_t kind);
// Adds the army unless the list holds it; removes its node when it does.
void AddArmyReference(int32_t army, int32_t entry, int32_t kind);
void RemoveArmyReference(int32_t army, int32_t entry, int32_t kind);
// Some army 0..39 stands in the entry's list: the file lists refuse to
// delete, swap or overwrite such an entry.
bool IsEditFileInAnyArmy(int32_t kind, int32_t entry);
// Withdraws the army (ReapplyEditGroup's operation, edit_group_hook.h):
// for an army in use, its first node removed from every officer, soldier,
// horse and flag list, in that order; an army not in use is in none. False
// only for an army outside 0..39 or without the table.
bool WithdrawEditGroup(int32_t army);
// For an army in use: the army added to the lists of its member officers
// (0..849), its soldier (below 100), horse (below 200, 255 none) and flag
// (0..41), each only when not there already.
void ReassignEditGroupMembers(int32_t army);
// Every list reset, then every army 0..39 registered.
void RebuildArmyReferenceLists();

// ============================================================== copies back

// Work copy n of kind k (EDIT_KIND_ID) over the kind's current record:
// an officer's look then goes to its character row again
// (StoreEditOfficerLook, restore); an army is withdrawn from the lists
// before and registered after. Nothing for another kind, a copy outside
// 0..4 or no current record.
void ApplyEditOfficerData(int32_t kind, int32_t copy);
// Army copy n over army slot `army` by the lists' rule: withdraw, copy,
// register.
void StoreEditArmyCopy(int32_t army, int32_t copy);

// ==================================================================== saving

// Stores the work blocks (SyncEditWorkBlocks with the table's own mode),
// then, unless the save manager is busy, starts the system data's save
// through the shell's save request (play time accounted there). True when
// the save was started; false tells the caller to try again on a later
// frame, and it then polls StepSaveRequest until the request is done.
bool StartEditDataSave();
