#pragma once
// The entry of player-made officers into a running realm, at most one a
// turn, at the turn start's pause. Two edit sets can wait to enter: the
// first while bit 0 of its flags word is set (the received-officer record
// of the exchange fills it), the second while a pending byte of its own is
// set. The realm keeps 306 places for them, 852..1157, whose officers are
// 1702..2007 (officer = place + 850, character = officer).
//
// Sections: the sets, the entry, the turn's entry.
//
// A scan walks the places in order and ends at the first place that
// decides: one whose edit entry equals the set (IsSameEditOfficer: bit
// field A, the name, bit field B) holds that officer already, and nobody
// enters; otherwise the first place whose officer is out of play (state
// outside 0..3) takes the set. For the first set only registered places
// are compared (kEditEntryRegistered), for the second only places that
// are not.
//
// Draws are single steps of the shared generator, (x >> 16) mod n: the
// template officer (none when there is only one candidate), then the
// land.
//
// Threads: the thread that steps the residence.

#include <cstdint>
#include <span>

#include "game/realm/edit_officer_sync.h"

struct EditOfficerRecord;

// The flags bit of a place's look part (its officer's character record)
// once the realm has registered that player-made officer.
inline constexpr uint32_t kEditEntryRegistered = 0x200u;
inline constexpr int32_t kEditPlaceOfficerOffset = 850;
// The counters an entering officer starts with.
inline constexpr uint32_t kEnteringOfficerCounters = 2000;
// Parameter row of an entering officer's friendship (1..10).
inline constexpr int32_t kParamEnteringFriendship = 148;

// ------------------------------------------------------------------ the sets
struct PendingEditSets {
  // Waits while bit 0 of its flags word is set; emptied once scanned.
  EditOfficerRecord* first = nullptr;
  // Waits while `*secondPending` is not 0; the byte is cleared once the
  // set has been scanned.
  const EditOfficerRecord* second = nullptr;
  uint8_t* secondPending = nullptr;
};

// ------------------------------------------------------------------ the entry
// Set `set` enters at place `place` (852..1157) as officer place + 850, a
// free officer: the record is stored into the realm's edit table at the
// place and its look into the officer's character (it names that officer
// whatever officer it named before); in play; the template's level (at
// most 98) and purse (each amount at most 999,999), the template drawn
// among `templates` (level 0 and an empty purse without one); position 9,
// no influence, no leader; stats 1..3 from the look's stats 3, 1 and 2
// plus level times the growth row of position 9 (each stored only within
// its range) and stat 4 up by level times the row's stat 4 (0..1,000);
// the abilities its potentials (at most 100); the first weapon the grade-0
// weapon of its weapon type, else the type-83 one of variant 1, the second
// that type-83 weapon, or for a type-83 officer the type-30 one of variant
// 1; the skill set holding only its two skills; the three counters 2,000;
// a drawn land; the friendship of parameter row 148 when that is 1..10.
// False, with nothing changed, for another place or without the edit
// table, the character or the officer.
bool EnterEditSet(int32_t place, const EditOfficerRecord& set, std::span<const int32_t> templates);

// The scans of both sets as the header says; the first set is emptied
// (EditOfficer::InitForFile) when it was pending, and when its scan let an
// officer in the second set waits for another turn. True when an officer
// entered.
bool EnterEditOfficers(const PendingEditSets& sets, std::span<const int32_t> templates);

// ------------------------------------------------------------ the turn's entry
// The turn start's entry: the first set is the exchange's received-officer
// record, whose officer-fetched byte and received mark are cleared once it
// has been taken; the templates are the free officers in play (position
// 9) other than the player. No second set is offered yet.
void EnterPendingEditOfficers();
