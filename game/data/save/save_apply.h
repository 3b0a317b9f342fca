#pragma once
// Applying loaded save data to the game state, and the resets around a
// load: the payload of a save type read into the tables, the earlier
// edition's data converted, the created officers repaired and completed.
//
// A load is all or nothing: a payload that cannot be read whole (a wrong
// stamp, a short buffer, a damaged record) leaves every game-state table
// byte for byte as it was before the call, the live state included.

#include <cstdint>

namespace SaveData {
// Applies a loaded payload of save type `type`; true on success.
//   0..9   the saved state is made live, the payload is read over it (the
//          system types read their progress into the saved copy), the
//          created officers are repaired (duplicate references, weapons;
//          the work-area officer for types 3, 8 and 9; the blank officers
//          completed for types 0, 6 and 7) and the loaded state made live
//   10     the earlier edition's system data, converted; it must come to
//          104,830 bytes; repairs, completion, then the state is saved
//   11     the earlier edition's edit data (20,658 bytes); likewise, with the
//          work-area officer repaired
// False, with nothing changed, for another type, null data, a payload that
// fails, or when the program heap has no room for the copy that makes the
// load undoable.
bool ApplyLoaded(int32_t type, const uint8_t* data, uint32_t size);
// The same for a payload of types 0..9 written byte-swapped (the shared
// exchange files carry the edit-scenario save so); false for another type.
bool ApplyLoadedSwapped(int32_t type, const uint8_t* data, uint32_t size);
}  // namespace SaveData

// Reads an earlier edition's payload (variant 0: system data, 84,350
// stream bytes; variant 1: edit data, 178 bytes) into a work record and
// converts its created officers into the edit data. Returns the variant's
// byte count (104,830 or 20,658) on success, else 0 with the edit data as
// it was: another variant, null data, a stream shorter than the variant or
// no room for the work record.
uint32_t ConvertLegacySaveData(const uint8_t* data, uint32_t size, int32_t variant);

// Prepares the game state before a game is loaded or a battle begins:
// stamps the root and clears its free-play word. A new battle then
// re-initialises the battle snapshot and stops. Otherwise the live state
// becomes the saved state (progress copy, growth, officer, skill, weapon,
// weapon-skill, weapon-type, animal and 35-record tables), the shared
// battle parameter record is stored into its slot of the battle parameter
// table, then stratagems, equipment items and the class table are saved.
void ResetGameStateForLoad(bool newBattle);
