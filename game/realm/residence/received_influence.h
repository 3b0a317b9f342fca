#pragma once
// A force received through the edit-data exchange placed into the realm at
// the month's turn start: the exchange's army package (the edit data's
// exchange buffer) becomes a new influence in one of the slots kept for
// such forces, 30..38, or in slot 39 when the package asks for it. Its
// officers take the free edit-officer places (officers 1702..2007), its
// designs the slot's entries of the realm's edit tables.
//
// The realm's reading of the package: the army word's bits 0 (in use) and
// 1 (marked by the exchange) make it valid, bit 2 asks for slot 39; the
// two 64-bit fields of the army are its identity (four 32-bit values),
// which the slot's realm army keeps in its own two fields. An officer
// entry counts while its edit data is in use; the soldier, horse and flag
// designs while their in-use bits are set.
//
// Sections: the package, the installation, the turn's insertion.
//
// Threads: the thread that steps the residence.

#include <cstdint>

struct EditArmyPackage;

inline constexpr int32_t kFirstReceivedSlot = 30;
inline constexpr int32_t kLastReceivedSlot = 38;
inline constexpr int32_t kReservedReceivedSlot = 39;
inline constexpr int32_t kReceivedOfficers = 10;
inline constexpr uint16_t kReceivedValidBits = 0x0003u;
inline constexpr uint16_t kReceivedForReservedSlot = 0x0004u;
// What a received force starts with: three amounts of 1,000 and size class 1.
inline constexpr int32_t kReceivedPurseAmount = 1000;
inline constexpr int16_t kReceivedSizeClass = 1;

// ---------------------------------------------------------------- the package
// Both valid bits are set.
bool IsReceivedInfluenceValid(const EditArmyPackage* package);
// The package asks for slot 39.
bool IsReceivedForReservedSlot(const EditArmyPackage* package);
// Some influence 30..38 already carries this force: its realm army exists
// and has the same slot-39 bit and the same identity.
bool IsReceivedInfluenceCarried(const EditArmyPackage* package);

// ------------------------------------------------------------ the installation
// Installs the package as influence `slot` (0..39) with edit-officer
// numbers `numbers` (entry i for officer entry i; a number outside
// 852..1157 skips the entry): one draw picks the land (mod 24) all its
// officers stand on; the slot's realm army, army name and present designs
// are written; each counting officer entry with a number goes into that
// edit slot and makes realm officer number + 850 a member in play (the
// first position 7 without a leader, the others position 8 following the
// first), of influence `slot` on the land, with the start bytes of the
// present designs naming the slot. The influence is reset and led by the
// first of them, named by the package's name (custom name slot + 16),
// coloured by the free colour (ChooseHomeLand) with the style of that
// colour, with the start purse and size class. False, with nothing
// changed, for a bad slot or package, without the tables, or when no
// officer entry can be placed.
bool InstallReceivedInfluence(int32_t slot, const int32_t numbers[kReceivedOfficers],
                              const EditArmyPackage* package);

// ---------------------------------------------------------- the turn's insertion
// In normal play only (the start-up record's mode 0), when the exchange has
// announced a received army and some slot is free (an influence 30..38 or
// 39 without a ruler): a valid package not yet carried is installed, in
// slot 39 when it is free and the package asks for it, else in the first
// free slot of 30..38 (none: it is not installed). The package is then
// emptied and the announcement cleared, so the exchange can fetch the next
// army, whether it was installed or refused. The free edit-officer
// numbers are the places of officers 1702..2007 out of the realm (state
// below 0 or 4 and above), in order, the first ten.
void InsertReceivedInfluence();
