#pragma once
// Content availability: models, costumes, horses, weapon slots and gallery
// entries are numbered in ranges, some of which belong to additional
// content. Screens, lists and resource look-ups pass a number through these
// rules before they show or load it: an unusable number becomes a base value
// or -1. Every rule is a pure read of the game state and runs on the
// caller's thread.
//
// Sections: costumes, model and horse indices, weapon slots, gallery
// entries, created-officer parts, gallery record adjustment.

#include <cstdint>

struct AnimalRecord;
struct CharacterRecord;
struct EditOfficerData;
struct GameProgressCopy;
struct OfficerStateBlock;
struct RealmCalendarBlock;
struct WallpaperRecord;
struct WallpaperTable;

// --------------------------------------------------------------- costumes
// The record's costume byte c (signed) checked against its officer word o:
// c 0..7 always, c 8..23 only for o 0..76, c 24..47 only for o 0..81; any
// other c, or a null record, gives the base costume 0.
int32_t GetAvailableCostume(const CharacterRecord* record);
// The same rule on the costume choice byte of position p (0..99) of a
// progress copy, p standing for the officer. -1 for a position outside
// 0..99; 0 for a null copy.
int32_t GetAvailableCostumeOf(int32_t position, const GameProgressCopy* copy);

// ------------------------------------------------ model and horse indices
// The record's model word when 0..238, else -1 (also for a null record).
int32_t ResolveDlcModelIndex(const CharacterRecord* record);
// The animal's kind word when 0..2,917, else -1 (also for a null record).
int32_t ResolveDlcHorseIndex(const AnimalRecord* record);

// ----------------------------------------------------------- weapon slots
// Weapon slot s (0..2) of an officer's state block, read as signed, so an
// empty slot (255) reads -1. -1 for another s or a null block. Entries
// 52..80 are additional-content weapons and are returned as they are.
int32_t GetAvailableWeaponSlot(const OfficerStateBlock* block, int32_t slot);
// The same rule on the three weapon-slot bytes of the realm calendar block
// (-1 for a null block).
int32_t GetAvailableWeaponSlotOf(const RealmCalendarBlock* calendar, int32_t slot);

// -------------------------------------------------------- gallery entries
// Base entries 0..161 and 499..512 are available when their bit of the
// copy's gallery entry set is on (false for a null copy); additional-content
// entries 162..498 and 513..999 always are; any other number never is.
bool IsGalleryEntryAvailable(int32_t entry, const GameProgressCopy* copy);
// True for the additional-content gallery entries 162..498 and 513..999.
bool IsDlcGalleryEntry(int32_t entry);

// ------------------------------------------------- created-officer parts
// True when any of the 14 appearance words lies in the additional-content
// range of its slot. With bit 1 of the flags word (the second body
// variant) slots 12 and 13 have no additional-content values. False for a
// null record.
bool UsesAdditionalContentParts(const EditOfficerData* data);

// ------------------------------------------------ gallery record adjustment
// An additional-content wallpaper (index 162..498 or 513..999) whose word 2
// is 5 gets word 3 raised by 10. Readers of wallpaper tables apply it once,
// right after a record is read; applying it twice raises word 3 twice.
void AdjustDlcWallpaperRecord(WallpaperRecord* record);
// The same for every record of the table; nothing for null.
void AdjustDlcWallpaperTable(WallpaperTable* table);
