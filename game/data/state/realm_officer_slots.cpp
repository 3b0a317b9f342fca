/*
 * Guards a fixed array of officer ids. The setter checks an id on the way in and the getter checks
 * it again on the way out, because the serialiser moves the stored words without applying either
 * rule. Filling, clearing and releasing loop over the single-slot functions and so share their
 * bounds.
 */
#include "game/data/state/realm_officer_slots.h"

// Sections: access, slots, the whole table, serialisation.

#include "game/data/state/bounded_field.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/serial_stream.h"

// --------------------------------------------------------------------- access

RealmOfficerSlots* GetRealmOfficerSlotTable() {
  return static_cast<RealmOfficerSlots*>(GetGameSingleton(GAME_SINGLETON_REALM_OFFICER_SLOTS));
}

RealmOfficerSlot* GetRealmOfficerSlot(RealmOfficerSlots* slots, int32_t i) {
  // The index is tested before the address is formed, so -1 or 20 gives null, which the slot
  // functions accept.
  if (slots == nullptr || i < 0 || i >= kRealmOfficerSlotCount) return nullptr;
  return &slots->slots[i];
}

// ---------------------------------------------------------------------- slots

void SetSlotOfficer(RealmOfficerSlot* slot, int32_t officer) {
  if (slot != nullptr && IsIdOrNone(officer, 0, kLastOfficer)) {
    slot->officer = static_cast<int16_t>(officer);
  }
}

int32_t GetSlotOfficer(const RealmOfficerSlot* slot) {
  return slot != nullptr ? BoundedValue(slot->officer, 0, kLastOfficer) : -1;
}

void ResetSlotOfficer(RealmOfficerSlot* slot) {
  if (slot != nullptr) slot->officer = -1;
}

void ConstructRealmOfficerSlot(RealmOfficerSlot* slot) {
  // Zeroed storage means officer 0, a valid id; a slot that must be empty needs ResetSlotOfficer
  // afterwards.
  if (slot != nullptr) *slot = RealmOfficerSlot{};
}

// ------------------------------------------------------------ the whole table

void SetRealmOfficerSlots(RealmOfficerSlots* slots,
                          const int16_t (&officers)[kRealmOfficerSlotCount]) {
  if (slots == nullptr) return;
  for (int32_t i = 0; i < kRealmOfficerSlotCount; ++i) SetSlotOfficer(&slots->slots[i], officers[i]);
}

void ClearRealmOfficerSlots(RealmOfficerSlots* slots) {
  if (slots == nullptr) return;
  for (RealmOfficerSlot& slot : slots->slots) ResetSlotOfficer(&slot);
}

void ReleaseSlotOfficers(RealmOfficerSlots* slots) {
  if (slots == nullptr) return;
  for (RealmOfficerSlot& slot : slots->slots) {
    // The getter turns an out-of-range word into -1, so a stored 2103 fails this test and stays,
    // whereas ClearRealmOfficerSlots would overwrite it.
    if (GetSlotOfficer(&slot) >= 0) ResetSlotOfficer(&slot);
  }
}

// -------------------------------------------------------------- serialisation

bool SerializeRealmOfficerSlots(CArchive* archive, RealmOfficerSlots* slots) {
  if (archive == nullptr) return false;
  return SerializeThroughCopy(*archive, slots, [&](RealmOfficerSlots& moved) {
    for (RealmOfficerSlot& slot : moved.slots) {
      archive->SerializeU16(&slot.officer);
      archive->SerializeArray(slot.bytes);
    }
  });
}
