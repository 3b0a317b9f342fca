#pragma once
// The operations that every edit file list shares on the slots of its kind:
// the mark that keeps a slot from being deleted, and the swap of two slots.
//
// Kinds are EDIT_KIND_ID (edit_table.h) and their file slots: officers
// 0..849 (216-byte records), soldiers 0..49, horses 0..149, banners 0..19,
// armies 0..39. The mark is bit 2 of an officer's flags word, bit 1 of the
// first word of a soldier, horse or banner, bit 1 of an army's flags word.
// Slots beyond a kind's file slots (received officers, built-in designs)
// are no files: the operations leave them alone.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

struct EditTable;

// File slots of each kind; 0 for another kind.
int32_t GetEditFileSlotCount(int32_t kind);
// The slot's mark bit is set; false for a slot that is no file or without
// the table.
bool IsEditFileMarked(const EditTable* table, int32_t kind, int32_t slot);

// Sets (`set`) or clears the slot's mark. With both `set` and `exclusive`
// every file of the kind loses its mark first, so at most one stays marked.
// False, nothing changed, for a kind outside 0..4, a slot that is no file
// or a null table.
bool SetEditFileMark(EditTable* table, int32_t kind, int32_t slot, bool set, bool exclusive);
// SetEditFileMark on the process's table with the set flag false; kinds
// above 4 are ignored.
void ClearEditFileMark(int32_t kind, int32_t slot);

// Exchanges two whole records of a kind. For officers the records carry
// the look of their slot's character and officer, so both are written out
// to their slots' game data afterwards, first b then a. A slot swapped
// with itself stays as it is. False for a kind outside 0..4, a slot that
// is no file or a null table.
bool SwapEditFileSlots(int32_t a, int32_t b, EditTable* table, int32_t kind);
// The same on the process's table.
bool SwapEditFileSlotsInTable(int32_t kind, int32_t a, int32_t b);
