#pragma once
// Officer start values: the scenario officer entry, the loaders that copy
// lists of entries into the officer records, the free-battle and test-battle
// start values, and the person checks of the selection screens.
//
// Sections: the scenario officer entry, entry loaders, battle start values,
// person checks.
//
// Every loader takes the whole list it reads; a list shorter than that, a
// null table or a null list is refused (false) before any officer changes,
// so a caller holding a short area cannot have part of it applied.

#include <cstddef>
#include <cstdint>
#include <span>

class CArchive;
struct OfficerRecord;
struct OfficerStateBlock;
struct OfficerTable;

// ------------------------------------------------ the scenario officer entry
// One officer's start as a scenario holds it in the edit-scenario block.
// Each field goes to the field of the same name in the officer's live state
// block, and only when it lies in the set shown; the others are copied as
// they are. Style bytes 1..3 are stored in the order 1, 3, 2.
struct ScenarioOfficerEntry {
  int16_t link;         // officer 0..2102 or -1
  uint16_t word2;       // not read by the loaders
  int16_t score;        // -9,999..9,999
  uint8_t state;        // always
  uint8_t level;        // 0..98
  uint8_t officerClass; // always
  int8_t influence;     // 0..39 or -1
  uint8_t extra;        // always
  int8_t weaponSlots[3];  // each 0..80 or -1
  int8_t style1;        // below 42, negative values too
  int8_t style3;
  int8_t style2;
  uint8_t flags;        // all eight bits
  uint8_t tail[2];      // not read by the loaders
};
static_assert(sizeof(ScenarioOfficerEntry) == 20);
static_assert(offsetof(ScenarioOfficerEntry, score) == 4);
static_assert(offsetof(ScenarioOfficerEntry, state) == 6);
static_assert(offsetof(ScenarioOfficerEntry, level) == 7);
static_assert(offsetof(ScenarioOfficerEntry, influence) == 9);
static_assert(offsetof(ScenarioOfficerEntry, weaponSlots) == 11);
static_assert(offsetof(ScenarioOfficerEntry, style1) == 14);
static_assert(offsetof(ScenarioOfficerEntry, style2) == 16);
static_assert(offsetof(ScenarioOfficerEntry, flags) == 17);
static_assert(offsetof(ScenarioOfficerEntry, tail) == 18);

// An area of the edit-scenario block holds this many entries; the late
// realm start reads only the first kLateScenarioEntryCount of its list.
inline constexpr int32_t kScenarioOfficerEntryCount = 850;
inline constexpr int32_t kLateScenarioEntryCount = 306;

// The entry in its 20-byte saved order: the three 16-bit words at 0, 2 and
// 4 through the stream's 16-bit operation, then bytes 6..19 one by one.
// An entry that does not fit is left as it was and the result is false.
bool SerializeScenarioOfficerEntry(CArchive& archive, ScenarioOfficerEntry* entry);

// Copies the entry into one live state block by the rules above; nothing
// when either is null.
void ApplyScenarioOfficerEntry(OfficerStateBlock* block, const ScenarioOfficerEntry* entry);

// ------------------------------------------------------------ entry loaders
// Officers 0..849 take entries 0..849.
bool LoadRealmOfficers(OfficerTable* table, std::span<const ScenarioOfficerEntry> entries);
// Officers 850..1699 take entries 0..849; officers 1700..2049 are cleared
// (ClearRealmOfficerStart).
bool InitRealmOfficers(OfficerTable* table, std::span<const ScenarioOfficerEntry> entries);
// Officers 1702..2007 take entries 0..305; every other officer of
// 850..2049 is cleared.
bool InitRealmOfficersLate(OfficerTable* table, std::span<const ScenarioOfficerEntry> entries);
// Officers 850..1699 take the level of entries 0..849 when it is 0..98;
// officers 1700..2049 get level 0; the four percentages of every officer
// 850..2049 become 0, whatever the entry's level.
bool LoadEditOfficerLevels(OfficerTable* table, std::span<const ScenarioOfficerEntry> entries);
// Officers 0..849 take the level of entries 0..849 when it is 0..98; the
// four percentages of each of them become 0.
bool LoadOfficerLevels(OfficerTable* table, std::span<const ScenarioOfficerEntry> entries);

// The cleared start of an officer that no entry names: level 0, state,
// class, influence, extra and the three style bytes -1, link -1, score 0.
// Nothing else changes (flags and weapon slots keep theirs). Nothing for
// null.
void ClearRealmOfficerStart(OfficerStateBlock* block);

// ------------------------------------------------------ battle start values
// The free battle's start values, over the global officer and character
// tables. For each officer 0..2102 whose character (root map) is 0..2359:
// W1 = stat 3 when 0..1000, W2 = stat 1 and W3 = stat 2 when 1..1000; the
// first weapon = the grade-0 weapon of the character's weapon type when
// there is one, else the grade-1 weapon of type 83 when there is one; the
// second weapon = the grade-1 weapon of type 30 for weapon type 83, else
// that of type 83, when there is one; each element of the master byte
// group 2 that is 0..127 sets its bit in the 128-bit flag set and goes into
// the same element of the state block's byte group. Weapons come from
// FindWeaponId (weapon_id_lookup_hook.h): without the realm's lookup no
// weapon is known and the weapons stay. Officers without a character, and
// everything without the tables, stay as they are.
void SetUpFreeBattleOfficers();

// The three character stats an officer's live block keeps (words 1, 2 and
// 3), each stored only when within its range, the first 0..1,000 and the
// other two 1..1,000: a value outside leaves the block's own.
void StoreOfficerBaseStats(OfficerStateBlock* block, int64_t w1, int64_t w2, int64_t w3);

// The edit mode's test battle start of officer 0..2102. With V and D1..D3
// from FillPositionValueInfo (position 5, level 49) and S1..S3 the
// character's stats 1..3 (0 when the officer has no character 0..2359):
// level 49; total V when 0..999,999; W1 = S3 + D1 when 0..1000, W2 = S1 +
// D2 and W3 = S2 + D3 when 1..1000; W4 + word B of the master part, at
// most 1000; the four percentages from the master value group, capped at
// 100. False, with nothing changed, for an officer outside 0..2102,
// without the officer table, or when no position values can be had
// (position_value_hook.h): fielding the officer with half its values would
// hide that the battle preparation is missing.
bool ApplyEditBattleOfficerValues(int32_t officer);

// Stats 1, 2 and 3 of the officer's character (root map), the base of the
// officer's level-dependent stats; each 0 when the officer has no
// character 0..2359.
struct OfficerBaseStats {
  int32_t s1, s2, s3;
};
OfficerBaseStats GetOfficerBaseStats(int32_t officer);

// ------------------------------------------------------------ person checks
// True when the record's own index (0..2102) maps to a person 0..2269 in
// the game-state root; false for a null record or without the root.
bool OfficerHasPerson(const OfficerRecord* record);
// OfficerHasPerson and the live state equal to 1.
bool IsOfficerPersonActive(const OfficerRecord* record);
// Whether person p may be picked for a free battle:
// - 850..1699 (created officers): bit 0 of the flags of entry p - 850 of
//   the edit screens' block (edit_screen_work_block.h; false without it);
// - 0..82 and 100..837: officer p has a person, a class 0..9 and state 1,
//   and its character (root map) 0..2359 is in the special group (rows
//   2308 and 2309, else rank 0..3);
// - anything else: false.
bool IsPersonUsable(int32_t person);
