/*
 * Reads and writes single fields of the side, army, unit, tally and officer-bit records, holding
 * values to their ranges. A missing record or bad index makes a setter do nothing and a getter
 * return a neutral value such as 0, -1, 1.0 or a none sentinel, so callers cannot tell that case
 * from a stored value that is the same. Index checks mostly cast to unsigned, so one comparison
 * rejects both negative and too large numbers. The strength setters share ClampUnitStrengthValue,
 * and the bit functions share one word-and-bit layout.
 */
#include "game/battle/mode/battle_record_accessors.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

// ----------------------------------------------------------------- sides

int32_t GetSideArmySlot(const BattleSideRecord* side, int32_t slot) {
  if (side == nullptr || static_cast<uint32_t>(slot) >= static_cast<uint32_t>(kSideArmySlots)) return kBattleNoArmy;
  return side->keyArmies[slot];
}

void SetSideArmySlot(BattleSideRecord* side, int32_t slot, int32_t army) {
  if (side == nullptr || static_cast<uint32_t>(slot) >= static_cast<uint32_t>(kSideArmySlots)) return;
  // Only the slot is checked; the army number is stored as given, so a sentinel can be written to
  // empty the slot.
  side->keyArmies[slot] = army;
}

bool ContainsInFiveSlots(const BattleSideRecord* side, int32_t army) {
  // A number outside the limit answers false even if a slot holds it, so this cannot be used to
  // look for an empty slot.
  if (side == nullptr || static_cast<uint32_t>(army) >= static_cast<uint32_t>(kSideSlotArmyLimit)) return false;
  return std::find(std::begin(side->keyArmies), std::end(side->keyArmies), army) != std::end(side->keyArmies);
}

void SetSideIndexClamped(BattleSideRecord* side, int32_t value) {
  if (side == nullptr) return;
  // Compared unsigned: a negative value is as far out as a large one.
  side->sideIndex = static_cast<uint32_t>(value) > static_cast<uint32_t>(kSideMostIndexValue) ? kSideMostIndexValue : value;
}

void SetSideCommanderClamped(BattleSideRecord* side, int32_t army) {
  if (side == nullptr) return;
  // Unlike the side index above, a negative value is kept apart as -1 and does not become the
  // maximum.
  side->commanderArmy = army < 0 ? -1 : std::min(army, kSideMostCommanderArmy);
}

void ClearSideListFlag(BattleSideRecord* side, int32_t bit) {
  // Shifting a 32-bit value by 32 or more is undefined, so the range test must come before the
  // shift.
  if (side == nullptr || static_cast<uint32_t>(bit) >= 32u) return;
  side->listFlags &= ~(1u << bit);
}

// ----------------------------------------------------------------- armies

void SetArmyFlagBits(uint32_t* table, int32_t army, uint32_t bits, bool on) {
  if (table == nullptr || static_cast<uint32_t>(army) >= static_cast<uint32_t>(kBattleArmies)) return;
  table[army] = on ? table[army] | bits : table[army] & ~bits;
}

uint32_t GetArmyFlagWord(const uint32_t* table, int32_t army) {
  if (table == nullptr || static_cast<uint32_t>(army) >= static_cast<uint32_t>(kBattleArmies)) return 0;
  return table[army];
}

void SetArmySideClamped(BattleArmyRecord* army, int32_t side) {
  if (army == nullptr) return;
  // Every value but 0 becomes 1, even kBattleNoSide; ResetArmySide is the way to store no side.
  army->side = side == 0 ? 0 : 1;
}

void ResetArmySide(BattleArmyRecord* army) {
  if (army != nullptr) army->side = kBattleNoSide;
}

void SetArmyLevelWordsClamped(BattleArmyRecord* army, int32_t levelA, int32_t levelB) {
  if (army == nullptr) return;
  army->levelWords[0] = std::clamp(levelA, 0, kArmyMostLevelA);
  army->levelWords[1] = std::clamp(levelB, 0, kArmyMostLevelB);
}

void SetArmyFormationClamped(BattleArmyRecord* army, int32_t formation) {
  if (army != nullptr) army->formation = std::clamp(formation, 0, kArmyMostFormation);
}

void SetArmyLineVoice(BattleArmyRecord* army, int32_t which, int32_t voice) {
  if (army == nullptr || static_cast<uint32_t>(which) >= 2u) return;
  // A negative voice turns into a huge unsigned number and so also ends as kArmyNoLineVoice.
  army->lineWords[which] = static_cast<uint32_t>(voice) < static_cast<uint32_t>(kArmyNoLineVoice) ? voice : kArmyNoLineVoice;
}

void StepArmyCounterPair(BattleArmyRecord* army) {
  // The first counter climbs by one per call and stops once it reaches the second.
  if (army != nullptr && army->mood.counterPair[0] < army->mood.counterPair[1]) ++army->mood.counterPair[0];
}

// ------------------------------------------------------------------ units

bool IsUnitAssigned(const BattleUnitRecord* unit) {
  // Both fields must be in range; a unit whose group is kBattleNoGroup fails even when its side is
  // valid.
  return unit != nullptr && static_cast<uint32_t>(unit->side) < static_cast<uint32_t>(kBattleDataSides) &&
         static_cast<uint32_t>(unit->group) < static_cast<uint32_t>(kBattleNoGroup);
}

void SetUnitFlagBits(BattleUnitRecord* unit, uint8_t bits, bool on) {
  if (unit == nullptr) return;
  unit->flags = static_cast<uint8_t>(on ? unit->flags | bits : unit->flags & ~bits);
}

float ClampUnitStrengthValue(float value, float maximum) {
  // The maximum is tested first, then anything below one whole point becomes 0. With a maximum of
  // 100, 130 gives 100, 42.5 stays and 0.6 gives 0.
  if (maximum <= value) return maximum;
  return value >= 1.0f ? value : 0.0f;
}

float AddUnitStrengthClamped(BattleUnitRecord* unit, float amount) {
  if (unit == nullptr) return 0.0f;
  // A negative amount takes strength away: 5 with -4.5 leaves 0.5, which is stored and returned as
  // 0.
  unit->strength = ClampUnitStrengthValue(unit->strength + amount, unit->maximumStrength);
  return unit->strength;
}

void SetUnitStrengthClamped(BattleUnitRecord* unit, float value) {
  if (unit != nullptr) unit->strength = ClampUnitStrengthValue(value, unit->maximumStrength);
}

void SetUnitPreviousStrengthClamped(BattleUnitRecord* unit, float value) {
  if (unit != nullptr) unit->previousStrength = ClampUnitStrengthValue(value, unit->maximumStrength);
}

void SetUnitMaximumStrength(BattleUnitRecord* unit, float value) {
  // The floor of 1 keeps a full unit from being rounded down to 0. The current strength is not
  // clamped again here, so after lowering the maximum it can stay above it until its next clamped
  // write.
  if (unit != nullptr) unit->maximumStrength = value >= 1.0f ? value : 1.0f;
}

float GetUnitPreviousStrength(int32_t unit) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  return record != nullptr ? record->previousStrength : 0.0f;
}

float GetUnitSideFactor(int32_t unit) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  // A unit on neither side gets the factor 1.0, which leaves a product unchanged.
  if (record == nullptr || (record->side != 0 && record->side != 1)) return 1.0f;
  const BattleSideRecord* side = GetSideRecord(record->side);
  return side != nullptr ? side->speedFactor : 1.0f;
}

// ----------------------------------------------------------------- tallies

int32_t GetTallyCurrentIndex(const BattleTallies* tallies) {
  if (tallies == nullptr || static_cast<uint32_t>(tallies->id) >= static_cast<uint32_t>(kBattleTallyCounters)) return -1;
  return tallies->id;
}

int32_t GetTallyOfCurrent(const BattleTallies* tallies) {
  const int32_t index = GetTallyCurrentIndex(tallies);
  return index >= 0 ? tallies->counters[index] : 0;
}

bool IncrementTallyOfCurrent(BattleTallies* tallies) {
  const int32_t index = GetTallyCurrentIndex(tallies);
  // The counter stops at kBattleTallyMost. False means nothing was counted, either for that reason
  // or because no current index is valid.
  if (index < 0 || tallies->counters[index] >= kBattleTallyMost) return false;
  ++tallies->counters[index];
  return true;
}

// ----------------------------------------------------------- officer bits

uint32_t* GetOfficerBitWord(BattleDataBlock* block, int32_t set, int32_t row) {
  if (block == nullptr || set < 0 || set >= kOfficerBitSets || row < 0 || row >= kOfficerBitRows) return nullptr;
  // Each word holds 32 rows: row 70 lies in word 2, and its bit there is 6.
  return &block->officerBits[set][row / 32];
}

void SetOfficerBit(BattleDataBlock* block, int32_t set, int32_t row, bool on) {
  uint32_t* word = GetOfficerBitWord(block, set, row);
  if (word == nullptr) return;
  const uint32_t bit = 1u << (row % 32);
  *word = on ? *word | bit : *word & ~bit;
}

bool TestOfficerBit(const BattleDataBlock* block, int32_t set, int32_t row) {
  // The checks match those of GetOfficerBitWord, which needs a block it may write to and so cannot
  // serve this const one. Change the two together.
  if (block == nullptr || set < 0 || set >= kOfficerBitSets || row < 0 || row >= kOfficerBitRows) return false;
  return (block->officerBits[set][row / 32] & (1u << (row % 32))) != 0;
}

// Map flags live in one set of the officer bits, so n has the same bounds as an officer row.
void SetMapFlag(BattleDataBlock* block, int32_t n, bool on) { SetOfficerBit(block, kMapFlagBitSet, n, on); }

bool TestMapFlag(const BattleDataBlock* block, int32_t n) { return TestOfficerBit(block, kMapFlagBitSet, n); }

// ------------------------------------------------------------ extra armies

int32_t GetExtraArmyValue(const TargetWorkRecordA* table, int32_t army) {
  // Counted unsigned, so an army far below 242 cannot wrap into the table.
  const uint32_t entry = static_cast<uint32_t>(army) - static_cast<uint32_t>(kFirstExtraArmy);
  // The subtraction turns an army number into a table index: the first extra army gives entry 0,
  // and the number just below it wraps to 4294967295 and is rejected.
  if (table == nullptr || entry >= static_cast<uint32_t>(kExtraArmies)) return -1;
  return table[entry].unit;
}

// -------------------------------------------------------- base references

void ClearBaseRefIfMatches(int32_t* baseRef, const int32_t* other) {
  // Only the first reference is changed; the other is just compared.
  if (baseRef != nullptr && other != nullptr && *baseRef == *other) *baseRef = kBattleNoBase;
}
