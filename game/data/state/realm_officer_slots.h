#pragma once
// RealmOfficerSlots: the 20 officer slots of the realm mode, one game-side
// singleton, with their accessors, the fill from a scenario and the
// serialiser of the realm save.
//
// Sections: the record, access, slots, the whole table, serialisation.

#include <cstddef>
#include <cstdint>

class CArchive;

inline constexpr int32_t kRealmOfficerSlotCount = 20;

// ------------------------------------------------------------- the record
struct RealmOfficerSlot {
  int16_t officer;  // 0..2102 or -1
  uint8_t bytes[2];
};
static_assert(sizeof(RealmOfficerSlot) == 4);
static_assert(offsetof(RealmOfficerSlot, bytes) == 2);

struct RealmOfficerSlots {
  RealmOfficerSlot slots[kRealmOfficerSlotCount];
};
static_assert(sizeof(RealmOfficerSlots) == 80);

// ------------------------------------------------------------- access
// The singleton, or null while it does not exist.
RealmOfficerSlots* GetRealmOfficerSlotTable();
RealmOfficerSlot* GetRealmOfficerSlot(RealmOfficerSlots* slots, int32_t i);  // 0..19

// -------------------------------------------------------------- slots
// Stores 0..2102 or -1 and ignores other values.
void SetSlotOfficer(RealmOfficerSlot* slot, int32_t officer);
// The stored officer; -1 for a null slot or a value outside 0..2102.
int32_t GetSlotOfficer(const RealmOfficerSlot* slot);
void ResetSlotOfficer(RealmOfficerSlot* slot);
// All four bytes cleared.
void ConstructRealmOfficerSlot(RealmOfficerSlot* slot);

// ---------------------------------------------------------- the whole table
// Each slot's officer from the scenario's 20 words when 0..2102 or -1; a
// slot whose word is anything else keeps its officer.
void SetRealmOfficerSlots(RealmOfficerSlots* slots,
                          const int16_t (&officers)[kRealmOfficerSlotCount]);
// Every slot's officer -1.
void ClearRealmOfficerSlots(RealmOfficerSlots* slots);
// Every slot whose word names an officer 0..2102 becomes -1; a word that
// names none is left as stored. Nothing for null.
void ReleaseSlotOfficers(RealmOfficerSlots* slots);

// ------------------------------------------------------ serialisation
// 20 x (16-bit officer, byte, byte) = 80 bytes; false, with the slots as
// they were, when the archive runs out.
bool SerializeRealmOfficerSlots(CArchive* archive, RealmOfficerSlots* slots);
