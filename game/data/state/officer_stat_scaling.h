#pragma once
// Officer stat scaling: the level band that scales an officer's stat words,
// the equipment factors of the realm player's equipped items, the weapon
// grade an officer's level earns, the two grade weapons given to an
// officer, the skill level a weapon grants and the character stat of a
// battle unit.
//
// Sections: level bands, scaled stats, equipment factors, weapon grades,
// weapon skills, battle units.
//
// Everything reads the game state only (AssignGradeWeapons excepted) and
// runs on the caller's thread. Officers are 0..2102; an officer outside
// that range or a missing table reads as the value each function names.
// Thresholds and the grade coefficient come from the game parameter file
// (LINKDATA file 47, signed 32-bit thousandths): without it every
// threshold is 0, so every value is in band 3, and every level earns
// grade 7.

#include <cstdint>

struct OfficerStateBlock;

// Entries of the game parameter file.
inline constexpr int32_t kLevelBandParam3 = 179;
inline constexpr int32_t kLevelBandParam2 = 180;
inline constexpr int32_t kLevelBandParam1 = 181;
inline constexpr int32_t kWeaponGradeParam = 210;

inline constexpr int32_t kLevelBandCount = 4;
inline constexpr int32_t kWeaponGradeMax = 7;
inline constexpr int32_t kWeaponSkillLevelMax = 10;

// ------------------------------------------------------------- level bands
// 3 when the value reaches threshold 3, else 2 when it reaches threshold 2,
// else 1 when it reaches threshold 1, else 0. Thresholds are the parameter
// entries divided by 1,000 and truncated; the comparisons are unsigned, so
// a negative threshold is never reached.
int32_t GetLevelBand(uint32_t value);

// ------------------------------------------------------------ scaled stats
// The stat word times the factor of a band, rounded to single precision
// and truncated. Factor table A: 1.0, 0.9, 0.8, 0.7; table B: 1.0, 0.95,
// 0.9, 0.85. The plain forms take the band of the officer's band byte, the
// At forms (and GetOfficerScaledStatE) the band of `bandValue`. 0 for an
// officer outside 0..2102 or without the officer table.
int32_t GetOfficerScaledStatB(int32_t officer);  // W1, table B
int32_t GetOfficerScaledStatD(int32_t officer);  // W2, table A
int32_t GetOfficerScaledStatC(int32_t officer);  // W3, table B
int32_t GetOfficerScaledStat(int32_t officer);   // W4, table A
int32_t GetOfficerScaledStatBAt(int32_t officer, uint32_t bandValue);
int32_t GetOfficerScaledStatDAt(int32_t officer, uint32_t bandValue);
int32_t GetOfficerScaledStatCAt(int32_t officer, uint32_t bandValue);
int32_t GetOfficerScaledStatE(int32_t officer, uint32_t bandValue);

// ------------------------------------------------------ equipment factors
// An equipment item k counts as equipped while one of the six bytes of the
// realm player's byte list holds k. Values A(k) and B(k) are the item's
// value words. Each rule below applies once, in the order written, and the
// factor is rounded to single precision after each rule; 0.01 is the float
// nearest it. Without the realm player record nothing is equipped; without
// the equipment-item table no item has a value, and the factors stay 1.0.
//   1: 1 + A(4)/100 with item 4; x (100 + A(8)/100)/100 with item 8; the
//      same with item 9; x 100 / (100 + B(10)/100) with item 10.
//   2: 1 + A(3)/100 with item 3; x 100 / (100 + B(9)/100) with item 9;
//      x (100 + A(10)/100)/100 with item 10; x (1 - B(26)/100) with item
//      26; x (1 - B(27)/100) with item 27.
//   3: 1 + A(2)/100 with item 2; x 100 / (100 + B(8)/100) with item 8;
//      x (100 + A(10)/100)/100 with item 10.
//   4: 1 + A(0)/100 with item 0.
float GetEquipFactor1();
float GetEquipFactor2();
float GetEquipFactor3();
float GetEquipFactor4();
// Item 1 is equipped.
bool HasEquipItem1();

// ---------------------------------------------------------- weapon grades
// The grade 0..7 the officer's level earns: with c the grade coefficient,
// the thresholds T(i) = c x i x i + 0.5 truncated and capped at 100 for
// i = 2..7; the first i whose threshold the level is below gives i - 2,
// and a level that reaches all six gives 7 (6 never occurs). -1 for an
// officer outside 0..2102 or without the officer table.
int32_t GetOfficerRankStep(int32_t officer);

// Gives the officer the two weapons of its grade: of the weapon type its
// character carries, variant officer mod 3 for the first weapon and the
// next variant (mod 3) for the second (FindWeaponId, which answers -1
// until the realm installs its weapon index). A weapon word changes only
// for a weapon found. Returns the second weapon found, or -1.
int32_t AssignGradeWeapons(int32_t officer);

// ---------------------------------------------------------- weapon skills
// The level 0..10 that the weapon in slot 0 or 1 of the state block grants
// for skill 0..49: the level byte of the first of the weapon's six skill
// slots that holds the skill. 0 for a null block, another slot, a weapon
// word outside 0..4943, a skill outside 0..49, no weapon table, or no slot
// holding the skill.
int32_t GetWeaponSkillLevel(const OfficerStateBlock* block, int32_t slot, int32_t skill);

// ------------------------------------------------------------ battle units
// Stat 7 of the character the battle unit carries times GetEquipFactor1,
// rounded to single precision. 0.0 when the battle data has no such unit,
// its character is not 0..2359 or the character table does not exist; a
// stat stored below 0 counts as 0.
float GetUnitCharacterStat(int32_t unit);
