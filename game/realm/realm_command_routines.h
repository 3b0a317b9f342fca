#pragma once
// Realm routines the command windows share with the realm rules: purse
// access by kind and purse tests, the player's and officers' values, officer
// and influence list filters, the edit officer's entry into a realm,
// negotiation outcomes, the minion table, the battle sides' lead
// influences and the player's next way of life.
//
// Sections: purses, player and officer values, list filters, edit officers
// and records, negotiation, minions, battle sides, influence order, way of
// life.
//
// Lists are arrays of 32-bit ids with a separate count; every filter keeps
// the input order and may write over its input. Officers are 0..2102,
// influences 0..39, lands 0..23; anything else reads as 0, -1 or false and
// changes nothing. A purse's kinds: kind 0 is its first amount, kind 1 its
// third and kind 2 its second (GetCounterByType).
//
// Threads: the thread that steps the realm.

#include <cstdint>

struct CounterBlock;

// ------------------------------------------------------------------ purses
// The amount that counts as full.
inline constexpr int32_t kPurseFull = 999999;

// A purse's amount of kind 0..2 (GetCounterByType); 0 for a missing purse
// or another kind.
int32_t GetPurseValue(int32_t kind, const CounterBlock* purse);
// Stores through the purse's own setter, which keeps the bounds; nothing
// for a missing purse or another kind.
void SetPurseValue(int32_t kind, int32_t value, CounterBlock* purse);
// Adds `delta` to the kind-1 amount by the clamped rule: a rise past
// 999,999 stops there, a fall past -999,999 (or one that would wrap) at
// -999,999. Returns the amount stored; 0 for a missing purse.
int32_t AddToPurseKind1(int32_t delta, CounterBlock* purse);

// The officer's kind-2 amount is full.
bool IsOfficerPurseKind2Full(int32_t officer);
// All three of the officer's amounts are full.
bool IsOfficerPurseFull(int32_t officer);
// The player officer's kind-2 amount is not full; true also without the
// realm player record.
bool IsPlayerPurseKind2Open();
// Not every amount of the player officer's own purse is full.
bool IsPlayerPurseNotFull();

// ------------------------------------------------ player and officer values
// The player officer's level byte; 0 without one.
int32_t GetPlayerOfficerLevel();
// The player officer's virtue is at least trunc(parameter 2 / 1000), or
// below trunc(parameter 1 / 1000); false without a player officer.
bool IsPlayerVirtueAtLeast();
bool IsPlayerVirtueBelow();
// friendship^2 / 100; 0 for an invalid officer.
float GetFriendshipSquareFactor(int32_t officer);
// sqrt(counter / 1000) of the officer's third (counter B) and first (total)
// merit counters; 0 for an invalid officer.
float GetThirdCounterFactor(int32_t officer);
float GetFirstCounterFactor(int32_t officer);
// 1 - GetFirstCounterFactor.
float GetFirstCounterComplement(int32_t officer);
// A partner officer of the player, the player's second officer or officer
// 1700.
bool IsPlayerCircleOfficer(int32_t officer);
// Some officer with a person follows this one (names it as its linked
// officer).
bool IsLinkedByAnyOfficer(int32_t officer);

namespace UiFilteringFunc {
// The ally-scramble list's position rule: the player officer passes every
// kind; other officers by position p and kind: 0, 1 pass; 2, 3 need p >= 2;
// 4 needs p >= 5 and the officer's linked officer to be the player; 5, 6
// need p >= 5; 7 needs p >= 7; 8, 9 and kinds outside 0..9 fail, as does
// an officer outside 0..2102.
bool IsPositionLowerCheckSuperior(int32_t officer, int32_t kind);
// The same rule with the player's circle (IsPlayerCircleOfficer) always
// let through.
bool IsPositionLowerCheckSuperiorOrPlayerFamiliy(int32_t officer, int32_t kind);
}  // namespace UiFilteringFunc

// ------------------------------------------------------------ list filters
// Keeps ids that are not officers and officers whose linked officer is not
// one.
void KeepOfficersWithoutLink(const int32_t* in, int32_t count, int32_t* out, int32_t* outCount);
// Keeps officers whose linked officer is an officer with friendship at
// most `limit`.
void KeepOfficersLinkedUpToFriendship(const int32_t* in, int32_t count, int32_t limit, int32_t* out,
                                      int32_t* outCount);
// Keeps officers whose linked officer is an officer of position 4.
void KeepOfficersLinkedToPrefect(const int32_t* in, int32_t count, int32_t* out, int32_t* outCount);
// Of up to 40 influence ids: keeps ids outside 0..39 and influences towards
// which influence a has no relation (IsInfluenceRelationSet is false: the
// entry's relation byte, the one ApplyNegotiationOutcome moves, is 0).
// `out` (room for 40) is first filled with -1; for an a outside 0..39 the
// count is 0.
inline constexpr int32_t kInfluenceListCapacity = 40;
void KeepInfluencesWithoutRelation(int32_t a, const int32_t* in, int32_t count, int32_t* out, int32_t* outCount);
// For each of the player's eight confessed officers (valid ids only),
// removes its first occurrence from the list; the rest close up and the
// count falls by one per removal.
void RemoveConfessedOfficers(int32_t* list, int32_t* count);

// ------------------------------------------------ edit officers and records
// Edit officer e = slot + 850 (slot 0..1199) takes the place of officer
// `key` (0..849 or 2050..2102): e takes key's state, position, land,
// influence (-1..39), linked officer (-1..2102), the three purse amounts
// (each when within range), friendship (1..10) and bit 0 of the flag byte;
// every reference to key in the land holders, the realm's officer slots,
// the officers' linked officers and the influences' officer fields becomes
// e; key's state, position, influence and land become 255 and its linked
// officer -1. Nothing for another key or slot.
void ReplaceOfficerWithEditOfficer(int32_t slot, int32_t key);
// Battle member entry `entry` (0..39 of the force slot table) from nine
// officer ids read at every second word of `source`: member i takes id i
// when it is -1..2102 (another id leaves the member as it was); member
// value i is, for an officer 0..99, its member value byte (-1 when 64 and
// above), and for any other id i itself; the entry's word becomes 0.
// Nothing for a missing source or table or another entry.
void FillBattleMembers(int32_t entry, const int32_t* source);
// Copies the realm player record's chronology block into chronology slot
// 0..3 of the live progress data; nothing for another slot.
void CopyPlayerRecordToSlot(int32_t slot);

// -------------------------------------------------------------- negotiation
// The outcome of a negotiation of influence a with b about `item` (-1..11):
// both relation values (a towards b and b towards a) move by the item's
// step, saturating at -128..127: items -1, 4, 5, 10, 11 +10 / -10; items
// 0..3 +20 / +5; items 6..9 +5 / -20 (success / failure). On success a's
// purse gains and b's loses the three amounts of `resources` (skipped when
// null or a purse is missing). Nothing unless both are 0..39.
void ApplyNegotiationOutcome(int32_t a, int32_t b, int32_t item, bool success, const CounterBlock* resources);
// The step of an item; 0 for an item outside -1..11.
int32_t GetNegotiationRelationStep(int32_t item, bool success);

// ------------------------------------------------------------------ minions
// The appointment minion window's slot records: slot 0 the superior, then
// the officers linked to him in id order.
inline constexpr int32_t kMinionSlotCount = 10;
struct MinionSlot {
  int32_t officer;
  int32_t position;
  int32_t land;
};
struct MinionSlots {
  MinionSlot slots[kMinionSlotCount];
};
// Every word -1.
void ClearMinionSlots(MinionSlots* slots);
// Clears the slots, puts (o, position, land) in slot 0 ((-1, -1, -1) for
// an o outside 0..2102), then one slot per officer with a person linked to
// o, in id order; the slots end after nine of them. Returns the number of
// linked officers, all of them. 0 and nothing written for null slots.
int32_t BuildOfficerLinkTable(int32_t officer, MinionSlots* slots);

// ------------------------------------------------------------- battle sides
// Side 0 is the side of the battle being set up that the player's battle
// kind stands on (GetBattleSideLeadOfficer), side 1 the other. The ruler of
// the influence (0..39) of that side's lead officer; -1 otherwise.
int32_t GetSideLeadInfluenceRuler(int32_t side);
// The influence of the side's lead officer when it has a person; -1
// otherwise.
int32_t GetSideLeadInfluence(int32_t side);
// The player's share of the influence's kind-2 funds for a battle of
// `kind`: the kind-2 amount of the player officer's influence (0 without
// one); for kinds 2 and 8 scaled by (officers following the player + the
// player's circle in play + 1) / the influence's officers in play (1 when
// none), truncated. Stored into `valueWord` (the battle officer selection
// window's value word) when given, and returned.
int32_t ComputeBattleFundsShare(int32_t* valueWord, int32_t kind);

// ---------------------------------------------------------- influence order
// The ordering of influences for the random pick: true when influence q
// has fewer officers in play than influence p (p goes first).
bool CompareInfluencesByOfficerCount(const int32_t* p, const int32_t* q);

// -------------------------------------------------------------- way of life
// The best way of life the player officer may take next: of the 100 not
// yet adopted, those whose position mask holds the player's position, whose
// band mask holds the band of his virtue and whose ten required life titles
// (ids outside 0..255 count as met) are all earned; the highest grade above
// the current way of life's (-1 without one) wins, the lowest id on ties.
// -1 when none, without the realm player record or its officer.
int32_t PickNextWayOfLife();
