/*
 * Turns a kind and a slot number into a view of one record in the edit table, its raw bytes plus
 * the word and bit that hold its mark, so that marking and swapping need no code per kind. The
 * lookup answers an empty view for a bad table, kind or slot, and callers test for that before
 * they touch memory. The views point straight into the table's block, so writes through them
 * change the table itself.
 */
#include "game/modes/edit/edit_file_ops.h"

#include <cstring>

#include "game/app/edit_table.h"
#include "game/modes/edit/edit_officer_look.h"

namespace {

constexpr uint16_t kOfficerFileMarkBit = 0x4;
constexpr uint16_t kDesignFileMarkBit = 0x2;

// One file slot's record: its bytes and the 16-bit word that holds the
// mark.
struct EditFileRecord {
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  uint16_t* markWord = nullptr;
  uint16_t markBit = 0;
};

// The range test also refuses unknown kinds: their slot count is 0, so even slot 0 fails it. It
// must stay ahead of the switch, which indexes the arrays unchecked.
EditFileRecord EditFileRecordOf(EditTable* table, int32_t kind, int32_t slot) {
  if (table == nullptr || slot < 0 || slot >= GetEditFileSlotCount(kind)) return {};
  EditTableBlock& block = table->block;
  // `record` is a reference to one array element, so sizeof gives the size of that kind's record.
  auto of = [](auto& record, uint16_t* word, uint16_t bit) {
    return EditFileRecord{reinterpret_cast<uint8_t*>(&record), static_cast<uint32_t>(sizeof record), word, bit};
  };
  switch (kind) {
    case EDIT_KIND_OFFICER: return of(block.officers[slot], &block.officers[slot].data.flags, kOfficerFileMarkBit);
    case EDIT_KIND_SOLDIER: return of(block.soldiers[slot], &block.soldiers[slot].word, kDesignFileMarkBit);
    case EDIT_KIND_HORSE: return of(block.horses[slot], &block.horses[slot].look.word, kDesignFileMarkBit);
    case EDIT_KIND_FLAG: return of(block.flags[slot], &block.flags[slot].word, kDesignFileMarkBit);
    case EDIT_KIND_ARMY: return of(block.armies[slot], &block.armies[slot].armyWord, kDesignFileMarkBit);
    default: return {};
  }
}

}  // namespace

int32_t GetEditFileSlotCount(int32_t kind) {
  switch (kind) {
    case EDIT_KIND_OFFICER: return kEditOfficerCount;
    case EDIT_KIND_SOLDIER: return kEditSoldierCount;
    case EDIT_KIND_HORSE: return kEditHorseCount;
    case EDIT_KIND_FLAG: return kEditFlagCount;
    case EDIT_KIND_ARMY: return kEditWorkArmyCount;
    default: return 0;
  }
}

bool IsEditFileMarked(const EditTable* table, int32_t kind, int32_t slot) {
  const EditFileRecord record = EditFileRecordOf(const_cast<EditTable*>(table), kind, slot);
  return record.markWord != nullptr && (*record.markWord & record.markBit) != 0;
}

bool SetEditFileMark(EditTable* table, int32_t kind, int32_t slot, bool set, bool exclusive) {
  const EditFileRecord record = EditFileRecordOf(table, kind, slot);
  if (record.markWord == nullptr) return false;
  // The chosen slot loses its mark in this loop too and gets it back below. Without `set`,
  // `exclusive` has no effect.
  if (set && exclusive) {
    for (int32_t other = 0; other < GetEditFileSlotCount(kind); ++other) {
      // Needs no null test: the table passed the lookup above and `other` stays below the kind's
      // count.
      const EditFileRecord each = EditFileRecordOf(table, kind, other);
      *each.markWord = static_cast<uint16_t>(*each.markWord & ~each.markBit);
    }
  }
  *record.markWord = static_cast<uint16_t>(set ? *record.markWord | record.markBit : *record.markWord & ~record.markBit);
  return true;
}

void ClearEditFileMark(int32_t kind, int32_t slot) {
  if (kind < 0 || kind >= EDIT_KIND_COUNT) return;
  (void)SetEditFileMark(GetEditTable(), kind, slot, false, false);
}

bool SwapEditFileSlots(int32_t a, int32_t b, EditTable* table, int32_t kind) {
  const EditFileRecord first = EditFileRecordOf(table, kind, a);
  const EditFileRecord second = EditFileRecordOf(table, kind, b);
  if (first.bytes == nullptr || second.bytes == nullptr) return false;
  // Comes after the lookups, so a bad slot paired with itself still answers false. It also keeps
  // memcpy from copying a record onto itself, which the language leaves undefined.
  if (a == b) return true;
  // The largest record is an officer's.
  uint8_t held[sizeof(EditOfficerRecord)];
  static_assert(sizeof(EditOfficerRecord) >= sizeof(EditArmyRecord) && sizeof(EditOfficerRecord) >= sizeof(EditHorseRecord));
  // Both records are of one kind, so one size serves all three copies. The mark word lies inside
  // the record, so a mark moves along with its file.
  std::memcpy(held, first.bytes, first.size);
  std::memcpy(first.bytes, second.bytes, first.size);
  std::memcpy(second.bytes, held, first.size);
  // The looks live in the process's game data: only the process's table
  // has officers that play through them.
  if (kind == EDIT_KIND_OFFICER && table == GetEditTable()) {
    // Has to follow the copies, when each slot already holds its new record.
    StoreEditOfficerLook(b, EDIT_LOOK_RESTORE);
    StoreEditOfficerLook(a, EDIT_LOOK_RESTORE);
  }
  return true;
}

bool SwapEditFileSlotsInTable(int32_t kind, int32_t a, int32_t b) {
  return SwapEditFileSlots(a, b, GetEditTable(), kind);
}
