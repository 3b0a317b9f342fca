#pragma once
// Small routines over the realm records that the realm rules, the realm
// lists and the selection windows share: officer links and ranks, an
// influence's relation flag and campaign plan, the player's partner and
// gender test, an officer's banded fourth ability, and the lead officer of
// the battle being set up.
//
// Every index is checked: an officer outside 0..2102, an influence outside
// 0..39 or a missing record reads as nothing and changes nothing. None
// keeps state of its own.
//
// Threads: the thread that steps the realm.

#include <cstdint>

struct CounterBlock;

// Stores `link` as the officer's linked officer (the officer it follows)
// when link is -1 or 0..2102; nothing for another link or officer.
void SetOfficerLinkOfficer(int32_t officer, int32_t link);

// The officer's funds record (the counter block of its live part, whose
// amount 1 is its troops); null outside 0..2102 or without the table.
CounterBlock* GetOfficerSubRecord(int32_t officer);

// Influence a's relation byte towards b (RelationEntry::relation, the byte
// a scenario sets per pair) is non-zero; false for a or b outside 0..39 or
// without the table.
bool IsInfluenceRelationSet(int32_t a, int32_t b);

// Officer a ranks below officer b. With pa, pb their position bytes (pa -1
// for an a outside 0..2102): false unless b is 0..2102 and both positions
// are 0..9; the marshal and the strategist (2 and 3) rank alike, above
// every position above 3; otherwise a higher position byte ranks lower.
bool IsRankedBelow(int32_t a, int32_t b);

// The player's officer and n (both 0..2102) have the gender bytes 0 and 1
// in either order; false otherwise and without a player record.
bool IsOppositeGenderToPlayer(int32_t officer);

// Ten times the officer's fourth ability scaled by the band of its injury
// value (GetOfficerScaledStat: factors 1.0, 0.9, 0.8, 0.7); 0 outside
// 0..2102.
int32_t GetOfficerBandedValue10(int32_t officer);

// The player, ruler (position 1) of an influence and with a person, drops
// the influence's campaign plan: when the plan's target land is 0..23 the
// influence's campaign block goes back to its initial state (counters 0,
// leader and members -1, both land bytes 255, the two bytes after them 0).
// Nothing otherwise.
void ClearPlayerInfluencePlan();

// The realm player record's partner word (the second officer); -1 without
// the record.
int32_t GetPlayerPartnerOfficer();

// The lead officer of the side the player's battle kind stands on: side 0
// for the battle kinds 0, 2, 4, 6, 8, 10 and 11, side 1 for the others and
// without a set-up; the officer of that side's first slot with the
// commander flag (bit 1), -1 when none has it.
int32_t GetBattleSideLeadOfficer();
// Its twin for the side the player does not stand on.
int32_t GetBattleOtherSideLeadOfficer();

// Whether officer n and the player's officer are not bound to each other
// as partners (each record's partner word, the first of its master part).
// A player of gender 1 and an officer of gender 0: false only when the
// officer's partner is the player and the player's partner is an officer;
// a player of gender 0 and an officer of gender 1: false only when the
// player's partner is the officer and the officer's partner is an officer.
// Any other pair of genders, or a missing record, gives false.
bool IsNotMutualPartner(int32_t officer);

// Officer 0..2102 may receive a confession: neither a partner of the
// player, the second officer nor officer 1700, of the gender opposite to
// the player's officer, level (rank byte) 10, and IsNotMutualPartner.
bool IsKokuhakuCandidate(int32_t officer);

// Before a request is taken: the player officer's six stratagem slots keep
// the stratagems whose record has flag bit 0, in their order, at the
// front; every other slot (a stratagem without the flag, -1, or a value
// outside 0..127) becomes -1. Nothing without the player's officer record.
void TidyPlayerStratagemSlots();
