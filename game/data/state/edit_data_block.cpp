/*
 * Owns the one edit data block behind a global pointer and hands out its officers, soldiers,
 * horses, flags, armies and spare records by number or by name. The table slot constructs, resets
 * and releases the block. Accessors take the block as a parameter, so they work on any block,
 * while the army reset always uses the global one. Initialising and streaming pass each record to
 * its own module.
 */
#include "game/data/state/edit_data_block.h"

// Sections: table life, part accessors, copy-in, initialisers, serialiser.

#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/master_field.h"
#include "game/data/tables/serial_stream.h"

namespace {

EditDataBlock* g_editDataBlock = nullptr;

// The zeroing has to come first, because the initialiser writes non-zero empty markers and skips
// some bytes, such as an edit army's 64-bit fields and tail. A later reset runs the initialiser
// alone and therefore keeps those bytes.
void ConstructEditDataBlock(EditDataBlock* block) {
  if (block == nullptr) return;
  // Bytes the resets leave alone start as zeros.
  std::memset(static_cast<void*>(block), 0, sizeof(*block));
  InitEditDataBlock(block);
}

using EditDataSlot = GameStateTableSlot<EditDataBlock, g_editDataBlock, ConstructEditDataBlock,
                                        InitEditDataBlock>;

}  // namespace

// -------------------------------------------------------------- table life

EditDataBlock* GetEditDataBlock() { return g_editDataBlock; }
bool AllocateEditDataBlock() { return EditDataSlot::Allocate(); }

void ReleaseEditDataBlock() {
  // Has to run before the slot is released, since it reaches the armies through the global
  // pointer.
  ResetEditArmies();
  EditDataSlot::Release();
}

// Reset goes straight to the slot, whereas release goes through the wrapper above so that the
// armies are emptied first.
const GameStateTableOps kEditDataBlockOps = {
    "EditDataBlock", AllocateEditDataBlock, EditDataSlot::ResetIfPresent, ReleaseEditDataBlock,
    nullptr,         nullptr,
};

// ---------------------------------------------------------- part accessors

#define EDIT_PART_GETTER(Type, Name, member)                                  \
  Type* Name(EditDataBlock* block, int32_t n) {                               \
    return block != nullptr ? TablePartAt(block->member, n) : nullptr;        \
  }                                                                           \
  const Type* Name(const EditDataBlock* block, int32_t n) {                   \
    return Name(const_cast<EditDataBlock*>(block), n);                        \
  }
// Each line makes a mutable and a const getter. The const one casts the block to reach the mutable
// overload, so the range check exists once, and its return type makes the result const again.
EDIT_PART_GETTER(EditOfficerRecord, GetEditOfficerRecord, officers)
EDIT_PART_GETTER(EditSoldierRecord, GetEditSoldier, soldiers)
EDIT_PART_GETTER(EditHorseRecord, GetEditHorse, horses)
EDIT_PART_GETTER(EditFlagRecord, GetEditFlag, flags)
EDIT_PART_GETTER(EditArmyRecord, GetEditArmy, armies)
#undef EDIT_PART_GETTER

EditOfficerRecord* GetEditArmyOfficerRecord(EditDataBlock* block, int32_t army, int32_t slot) {
  // Failures pass along the chain: a missing army gives a null pointer, which GetEditArmyOfficer
  // turns into -1, and -1 names no officer record. An empty slot ends the same way, so a null
  // result does not tell which step failed.
  return GetEditOfficerRecord(block, GetEditArmyOfficer(GetEditArmy(block, army), slot));
}

EditOfficerRecord* GetEditSpareOfficer(EditDataBlock* block) {
  return block != nullptr ? &block->spareOfficer : nullptr;
}
EditArmyRecord* GetEditSpareArmy(EditDataBlock* block) {
  return block != nullptr ? &block->spareArmy : nullptr;
}
EditOfficerRecord* GetEditSpareOfficer2(EditDataBlock* block) {
  return block != nullptr ? &block->spareOfficer2 : nullptr;
}
EditArmyPackage* GetEditArmyPackage(EditDataBlock* block) {
  return block != nullptr ? &block->package : nullptr;
}
uint32_t GetEditClosingWord(const EditDataBlock* block) {
  return block != nullptr ? block->closingWord : 0;
}
void SetEditClosingWord(EditDataBlock* block, uint32_t value) {
  if (block != nullptr) block->closingWord = value;
}

// ----------------------------------------------------------------- copy-in

void CopyEditOfficerRecord(EditDataBlock* block, int32_t n, const EditOfficerRecord* source) {
  // The block is tested here because the array inside it is named before the helper is called; the
  // number and source are left to the helper.
  if (block != nullptr) CopyIntoTablePart(block->officers, n, source);
}
void CopyEditSoldier(EditDataBlock* block, int32_t n, const EditSoldierRecord* source) {
  if (block != nullptr) CopyIntoTablePart(block->soldiers, n, source);
}
void CopyEditHorse(EditDataBlock* block, int32_t n, const EditHorseRecord* source) {
  if (block != nullptr) CopyIntoTablePart(block->horses, n, source);
}
void CopyEditFlag(EditDataBlock* block, int32_t n, const EditFlagRecord* source) {
  if (block != nullptr) CopyIntoTablePart(block->flags, n, source);
}
void CopyEditArmy(EditDataBlock* block, int32_t n, const EditArmyRecord* source) {
  if (block != nullptr) CopyIntoTablePart(block->armies, n, source);
}

// ------------------------------------------------------------ initialisers

void InitEditDataBlock(EditDataBlock* block) {
  if (block == nullptr) return;
  // Covers the numbered tables first, then the spares, the package and the closing word. A record
  // added to the block needs a line here, or a reset will leave its old contents in place.
  for (EditOfficerRecord& officer : block->officers) EditOfficer::InitWithParts(&officer);
  for (EditSoldierRecord& soldier : block->soldiers) ResetEditSoldier(&soldier);
  for (EditHorseRecord& horse : block->horses) InitEditSlotRecord(&horse);
  for (EditFlagRecord& flag : block->flags) ResetEditFlag(&flag);
  for (EditArmyRecord& army : block->armies) InitEditArmyRecord(&army);
  EditOfficer::InitWithParts(&block->spareOfficer);
  InitEditArmyRecord(&block->spareArmy);
  EditOfficer::InitWithParts(&block->spareOfficer2);
  InitEditArmyPackage(&block->package);
  block->closingWord = 0;
}

// Narrower than the full initialiser: only the numbered armies and the package are emptied.
// Created officers, designs, both spare officers and the spare army keep their contents.
void ResetEditArmies() {
  EditDataBlock* block = g_editDataBlock;
  if (block == nullptr) return;
  for (EditArmyRecord& army : block->armies) InitEditArmyRecord(&army);
  InitEditArmyPackage(&block->package);
}

// -------------------------------------------------------------- serialiser

bool SerializeEditDataBlock(CArchive& archive, EditDataBlock* block) {
  // The stream order is officers, soldiers, horses, flags, armies. The spares, the package and the
  // closing word are not streamed. Each record is protected singly, not the block as a whole: if
  // loading fails at the third horse, all officers, all soldiers and two horses are already new
  // and the rest is old.
  if (block == nullptr) return false;
  for (EditOfficerRecord& officer : block->officers) {
    // Whole officers only: a part that fits must not move alone.
    const bool whole = SerializeThroughCopy(archive, &officer, [&](EditOfficerRecord& moved) {
      // The copy is needed because this call streams an officer in parts and its outcome is not
      // looked at here; the wrapper decides whether the officer counts as whole.
      SerializeEditOfficerFull(archive, &moved);
    });
    if (!whole) return false;
  }
  for (EditSoldierRecord& soldier : block->soldiers) {
    if (!SerializeEditSoldier(archive, &soldier)) return false;
  }
  for (EditHorseRecord& horse : block->horses) {
    if (!SerializeEditHorse(archive, &horse)) return false;
  }
  for (EditFlagRecord& flag : block->flags) {
    if (!SerializeEditFlag(archive, &flag)) return false;
  }
  for (EditArmyRecord& army : block->armies) {
    // Nothing follows the armies, so true means that every numbered record went through.
    if (!SerializeEditArmyRecord(archive, &army)) return false;
  }
  return true;
}
