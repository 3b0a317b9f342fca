#pragma once
// Small reads and writes of single fields of the battle data block's
// records, beside the lookups by index in battle_data_block.h: a side's
// five leader-army slots, a unit's assignment, the tallies' current
// counter, the extra armies' work-record table, and the checked setters
// that keep a field within the values its readers expect.
//
// Sections: sides, armies, units (with their strength rule), tallies,
// officer bits, extra armies, base references.
//
// Every operation takes the record it acts on; a null record or an index
// out of range gives the stated none value and writes nothing. They hold
// no state and take no lock (the block is shared as battle_data_block.h
// says).

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/record_initialisers.h"

// ----------------------------------------------------------------- sides
inline constexpr int32_t kSideArmySlots = 5;
// The side's first value within 0..2 and its commander army within 0..48
// (the setters store larger values as these bounds).
inline constexpr int32_t kSideMostIndexValue = 2;
inline constexpr int32_t kSideMostCommanderArmy = 48;
// Only regular armies (below 100) ever match a leader slot.
inline constexpr int32_t kSideSlotArmyLimit = 100;

// The army in leader slot `slot` (0..4); 250 for another slot or no side.
int32_t GetSideArmySlot(const BattleSideRecord* side, int32_t slot);
// Stores `army` in leader slot `slot` (0..4); nothing for another slot.
void SetSideArmySlot(BattleSideRecord* side, int32_t slot, int32_t army);
// Whether `army` is a regular army (0..99) held in one of the five slots.
bool ContainsInFiveSlots(const BattleSideRecord* side, int32_t army);
// The side's index word (values above 2 stored as 2, negatives as 2) and
// its commander army (above 48 stored as 48; -1 kept as none, other
// negatives as -1).
void SetSideIndexClamped(BattleSideRecord* side, int32_t value);
void SetSideCommanderClamped(BattleSideRecord* side, int32_t army);
// Clears bit `bit` (0..31) of the side's list flag word.
void ClearSideListFlag(BattleSideRecord* side, int32_t bit);

// ----------------------------------------------------------------- armies
// A per-army flag table (kBattleArmies words, one per army) kept by the
// record that owns it: or in or clear `bits` of army `army`'s word
// (nothing for an army outside 0..249 or no table), and read the word (0
// outside or without a table).
void SetArmyFlagBits(uint32_t* table, int32_t army, uint32_t bits, bool on);
uint32_t GetArmyFlagWord(const uint32_t* table, int32_t army);
// The army's side: 0 or 1, larger values stored as 1 (negatives too);
// the reset stores 2, which means no side.
void SetArmySideClamped(BattleArmyRecord* army, int32_t side);
void ResetArmySide(BattleArmyRecord* army);
// The army's two level words, kept within 0..12 and 0..20, and its
// formation kind within 0..2 (values above the bound stored as the bound,
// negatives as 0).
inline constexpr int32_t kArmyMostLevelA = 12;
inline constexpr int32_t kArmyMostLevelB = 20;
inline constexpr int32_t kArmyMostFormation = kArmyFormationKinds - 1;
void SetArmyLevelWordsClamped(BattleArmyRecord* army, int32_t levelA, int32_t levelB);
void SetArmyFormationClamped(BattleArmyRecord* army, int32_t formation);
// One of the army's two line voices (`which` 0 or 1): 0..61 kept, any
// other value stored as 62 (no voice).
void SetArmyLineVoice(BattleArmyRecord* army, int32_t which, int32_t voice);
// One step of the army's mood counter pair: the count (first word) climbs
// by one while it is below the limit (second word), so the two read equal
// once the army has stepped as long as the limit says. Nothing for a null
// army.
void StepArmyCounterPair(BattleArmyRecord* army);

// ------------------------------------------------------------------ units
// The unit takes part: its side is 0 or 1 and it belongs to a group.
bool IsUnitAssigned(const BattleUnitRecord* unit);
// Sets or clears the unit flag bits `bits` (kUnitFlag...).
void SetUnitFlagBits(BattleUnitRecord* unit, uint8_t bits, bool on);
// The unit's strength rule: a value not below the maximum becomes the
// maximum (tested first, so a maximum below 1 is still reached exactly),
// any other value below 1 becomes 0, so a unit never holds a fraction of
// a man; a value that is not a number is none as well. These take the
// maximum alone as the bound: an army's percentage cap, where it applies,
// is the caller's (unit_strength.h).
float ClampUnitStrengthValue(float value, float maximum);
// Adds `amount` (signed) to the current strength under that rule and
// returns the new strength; 0 for no unit.
float AddUnitStrengthClamped(BattleUnitRecord* unit, float amount);
// Stores `value` as the current strength, or as the previous strength,
// under the same rule; nothing for no unit.
void SetUnitStrengthClamped(BattleUnitRecord* unit, float value);
void SetUnitPreviousStrengthClamped(BattleUnitRecord* unit, float value);
// Stores `value` as the unit's maximum strength, raising anything below
// 1.0 (a value that is not a number too) to 1.0, so the strength rule
// always has a whole man to reach; nothing for no unit.
void SetUnitMaximumStrength(BattleUnitRecord* unit, float value);
// The previous strength of unit `unit`; 0.0 for an index outside 0..149 or
// without a battle.
float GetUnitPreviousStrength(int32_t unit);
// The march-speed factor of unit `unit`'s side (its first speed factor)
// for a unit on side 0 or 1; 1.0 for any other side, another index or no
// battle, so a product with it leaves the value as it was.
float GetUnitSideFactor(int32_t unit);

// ----------------------------------------------------------------- tallies
// The tally being counted (the index word, 0..28); -1 outside.
int32_t GetTallyCurrentIndex(const BattleTallies* tallies);
// The counter of the tally being counted; 0 when the index word is
// outside 0..28.
int32_t GetTallyOfCurrent(const BattleTallies* tallies);
// Counters stop here: a tally at the cap stays there.
inline constexpr int32_t kBattleTallyMost = 999;
// One more on the counter of the tally being counted, while it is below
// the cap; false (nothing changed) for an index word outside 0..28, a
// counter at the cap or no tallies.
bool IncrementTallyOfCurrent(BattleTallies* tallies);

// ----------------------------------------------------------- officer bits
// The word of the map record's officer bit set `set` (0..3) that holds
// character row `row`'s bit (0..2359); null for a set or row outside or no
// block, so a bad operand is never written.
uint32_t* GetOfficerBitWord(BattleDataBlock* block, int32_t set, int32_t row);
// Sets or clears row `row`'s bit of set `set`; nothing outside.
void SetOfficerBit(BattleDataBlock* block, int32_t set, int32_t row, bool on);
// Whether row `row`'s bit of set `set` is set; false outside.
bool TestOfficerBit(const BattleDataBlock* block, int32_t set, int32_t row);
// The map flags are the fourth set: bit `n` set or cleared, and tested.
inline constexpr int32_t kMapFlagBitSet = 3;
void SetMapFlag(BattleDataBlock* block, int32_t n, bool on);
bool TestMapFlag(const BattleDataBlock* block, int32_t n);

// ------------------------------------------------------------ extra armies
// Armies 242..249 each have a target work record (InitTargetWorkRecordA)
// in an eight-entry table; the value kept for them is the record's fourth
// word (`unit`, -1 from its initialiser).
inline constexpr int32_t kFirstExtraArmy = 242;
inline constexpr int32_t kExtraArmies = 8;
// The fourth word of army `army`'s entry of `table` (kExtraArmies
// entries); -1 for any other army or no table.
int32_t GetExtraArmyValue(const TargetWorkRecordA* table, int32_t army);

// -------------------------------------------------------- base references
// A record's base reference set to 20 (no base) when it names the base
// whose record `other` is (a base index in its first 32-bit word); run over
// the records that refer to a base when that base goes. Nothing for a null
// reference or record.
void ClearBaseRefIfMatches(int32_t* baseRef, const int32_t* other);
