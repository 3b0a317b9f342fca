#pragma once
// EditDataBlock: the edit mode's own collection (850 created officers, 50
// soldiers, 150 horses, 20 flags, 40 armies) and its work area. Saved with
// the system data; the work area never is.
//
// Sections: the block, table life, part accessors, copy-in, initialisers,
// serialiser.

#include <cstddef>
#include <cstdint>

#include "game/data/state/edit_army_record.h"
#include "game/data/state/game_state_table.h"

class CArchive;

inline constexpr int32_t kEditOfficerCount = 850;
inline constexpr int32_t kEditSoldierCount = 50;
inline constexpr int32_t kEditHorseCount = 150;
inline constexpr int32_t kEditFlagCount = 20;
inline constexpr int32_t kEditArmyCount = 40;
inline constexpr uint32_t kEditDataBlockSavedBytes = 178480;

// --------------------------------------------------------------- the block
struct EditDataBlock {
  EditOfficerRecord officers[kEditOfficerCount];
  EditSoldierRecord soldiers[kEditSoldierCount];
  EditHorseRecord horses[kEditHorseCount];
  EditFlagRecord flags[kEditFlagCount];
  EditArmyRecord armies[kEditArmyCount];
  // Work area.
  EditOfficerRecord spareOfficer;  // the copy kept while an officer is edited
  EditArmyRecord spareArmy;
  EditOfficerRecord spareOfficer2;
  EditArmyPackage package;  // the exchange buffer
  uint32_t closingWord;
};
static_assert(sizeof(EditDataBlock) == 201716);
static_assert(offsetof(EditDataBlock, soldiers) == 183600);
static_assert(offsetof(EditDataBlock, horses) == 184600);
static_assert(offsetof(EditDataBlock, flags) == 196000);
static_assert(offsetof(EditDataBlock, armies) == 196320);
static_assert(offsetof(EditDataBlock, spareOfficer) == 198880);
static_assert(offsetof(EditDataBlock, spareArmy) == 199096);
static_assert(offsetof(EditDataBlock, spareOfficer2) == 199160);
static_assert(offsetof(EditDataBlock, package) == 199376);
static_assert(offsetof(EditDataBlock, closingWord) == 201712);

// -------------------------------------------------------------- table life
// The global block: null until AllocateEditDataBlock, which builds it with
// InitEditDataBlock (nothing when it exists; false when the program heap
// has no room). ReleaseEditDataBlock runs ResetEditArmies, then frees it and
// clears the pointer.
EditDataBlock* GetEditDataBlock();
bool AllocateEditDataBlock();
void ReleaseEditDataBlock();
// The root's entry for this table; it keeps no saved state.
extern const GameStateTableOps kEditDataBlockOps;

// -------------------------------------------------------- part accessors
// Each gives the record or null for a null block or an index outside the
// part. Armies name soldiers up to 99, horses up to 199 and flags up to
// 41, but only 50, 150 and 20 exist: those beyond give null.
EditOfficerRecord* GetEditOfficerRecord(EditDataBlock* block, int32_t n);  // 0..849
const EditOfficerRecord* GetEditOfficerRecord(const EditDataBlock* block, int32_t n);
EditSoldierRecord* GetEditSoldier(EditDataBlock* block, int32_t n);  // 0..49
const EditSoldierRecord* GetEditSoldier(const EditDataBlock* block, int32_t n);
EditHorseRecord* GetEditHorse(EditDataBlock* block, int32_t n);  // 0..149
const EditHorseRecord* GetEditHorse(const EditDataBlock* block, int32_t n);
EditFlagRecord* GetEditFlag(EditDataBlock* block, int32_t n);  // 0..19
const EditFlagRecord* GetEditFlag(const EditDataBlock* block, int32_t n);
EditArmyRecord* GetEditArmy(EditDataBlock* block, int32_t n);  // 0..39
const EditArmyRecord* GetEditArmy(const EditDataBlock* block, int32_t n);
// The officer record army slot `slot` names, or null when the slot is empty
// or names an officer the block does not hold.
EditOfficerRecord* GetEditArmyOfficerRecord(EditDataBlock* block, int32_t army, int32_t slot);
// Work area; null for a null block.
EditOfficerRecord* GetEditSpareOfficer(EditDataBlock* block);
EditArmyRecord* GetEditSpareArmy(EditDataBlock* block);
EditOfficerRecord* GetEditSpareOfficer2(EditDataBlock* block);
EditArmyPackage* GetEditArmyPackage(EditDataBlock* block);
uint32_t GetEditClosingWord(const EditDataBlock* block);  // 0 for null
void SetEditClosingWord(EditDataBlock* block, uint32_t value);

// ------------------------------------------------------------------ copy-in
// Copies `source` over part n; nothing for a null argument or an index
// outside the part.
void CopyEditOfficerRecord(EditDataBlock* block, int32_t n, const EditOfficerRecord* source);
void CopyEditSoldier(EditDataBlock* block, int32_t n, const EditSoldierRecord* source);
void CopyEditHorse(EditDataBlock* block, int32_t n, const EditHorseRecord* source);
void CopyEditFlag(EditDataBlock* block, int32_t n, const EditFlagRecord* source);
void CopyEditArmy(EditDataBlock* block, int32_t n, const EditArmyRecord* source);

// ------------------------------------------------------------ initialisers
// Every officer empty; soldiers, horses and flags reset; armies empty; the
// work area: spare officers and army empty, the package empty, the closing
// word 0. Nothing for null.
void InitEditDataBlock(EditDataBlock* block);
// InitEditArmyRecord on the 40 armies of the global block in order, then
// the exchange package to its empty state; nothing without the block.
void ResetEditArmies();

// ------------------------------------------------------------- serialiser
// The saved part, 178,480 bytes: 850 officers in their 192-byte form, then
// soldiers, horses, flags and armies. False at the first record that does
// not fit; the records before it have moved, that one and the later ones
// are as they were.
bool SerializeEditDataBlock(CArchive& archive, EditDataBlock* block);
