#pragma once
// The battle's questions about its two sides, its twenty bases and the
// side set-up entries: a side's code for a commander value, its mask
// bits, the bases it holds, its set-up percentage, the balance between
// the sides, a base's owner and garrison army, and the set-up entries'
// weights.
//
// Sections: sides, bases, set-up entries.
//
// Sides, bases and entries are tested against their tables (2, 20, 42);
// an index out of range or a missing block answers false, 0, the none
// value or nothing.
//
// Threads: the AI thread and the thread that steps the frame, without
// locks.

#include <cstdint>

struct BattleArmyRecord;
struct BattleBaseRecord;
struct BattleDataBlock;

// -------------------------------------------------------------------- sides

// For side 0, then side 1: when the side's commander value (0..48) equals
// `value`, the code {1, 2, 3, 0} by the side's first value (its index
// word, 0..3); 0 when neither matches.
int32_t SideCodeForValue(int32_t value);
// The colour code {1, 2, 3, 0} of a side index word 0..3; 0 for another.
int32_t SideColourCode(int32_t index);
// One of bits 0 and 1 is set both in the side's relation mask and in
// `bytes[position]`; false for a null array or a side outside 0..1.
bool SideMaskMatches(int32_t side, const uint8_t* bytes, int32_t position);
// At least `count` of the side's listed bases are not main bases (kind 1);
// false when the list is shorter than `count`.
bool SideHasBasesNotKind1(int32_t side, int32_t count);
// Over the side's regular armies (below 42, with a side and without flag
// 0x1): the sum of their set-up entries' values x 100 / the sum of their
// totals; 0 when the totals sum to 0.
int32_t SideSetupPercent(int32_t side);
// The highest balance a side reaches.
inline constexpr int32_t kSideBalanceMost = 999;
// The side's balance (its rating) moved by `delta`, kept within 0..999.
void AddSideBalance(int32_t side, int32_t delta);
// A side behind the reference side (player 0's) catches up: a balance more
// than 199 below it gains 2, one within -199..200 of it gains 1, one more
// than 200 above gains nothing; nothing for the reference side itself.
void NudgeSideBalance(int32_t side, int32_t referenceSide);
// The two 16-bit value pairs the battle set-up gives a side
// (CopySetupSidePairs): pair A in its setup values 0 and 1, pair B in 4
// and 5. Each answers for the army's side the pair's second value when the
// army is below 120, the player word of its order entry in the side order
// area (kOrderWordHold) is not 0 and the current battle set-up has a slot
// keyed by it (FindSetupOfficer); otherwise the first value. -1 for a null
// army or one without a side.
int32_t GetSideValuePairA(const BattleArmyRecord* army);
int32_t GetSideValuePairB(const BattleArmyRecord* army);

// -------------------------------------------------------------------- bases

// The owning side of base `base`; 2 for a base outside 0..19.
int32_t GetBaseOwnerOf(int32_t base);
// The garrison army of base `base` (clamped to 0..19) for holder `side`:
// 142 + base for side 0, else 162 + base.
int32_t GarrisonArmyOf(int32_t base, int32_t side);
// The garrison army of base `base` for its owner (GarrisonArmyOf); 250 for
// a base outside 0..19.
int32_t GarrisonArmyOfBase(int32_t base);
// The byte entries are the battle data's 24 area entries (byte 0 `code`,
// 128 or more none; byte 1 a base, 20 none; bytes 2 and 3 one per side); a
// base names its entry in its `area` word (24 or more none).
//
// Byte 0 of the base's entry; without an entry the base's route node. 128
// for a base outside 0..19.
int32_t GetBaseByteEntryValue(int32_t base);
// Byte 0 of the base's entry; 128 without an entry or for null.
int32_t GetBaseByteEntryFirst(const BattleBaseRecord* base);
// Entry `entry` (0..23) is open to side `side` (0..1): its byte 0 is below
// 128, its side byte is 0 or 2, and the base it names (when below 20) is
// held by the side and not closed (flag 0x8). The first form on the
// published block, the second on `block`; false for indices out of range.
bool IsByteEntryOpenForSide(int32_t entry, int32_t side);
bool IsByteEntryOpenForSideIn(const BattleDataBlock& block, int32_t entry, int32_t side);
// One of base `base`'s eight neighbours (below 20) is held by side `side`
// and joined to its lines (`connected` not 0); false for a base outside
// 0..19.
bool HasNeighbourBaseOfSide(int32_t base, int32_t side);
// Of base `fromBase`'s eight neighbours (below 20) held by side 1, in slot
// order, the one scoring highest above 0: a neighbour in state 1 (the
// base's second kind word) scores 1, any other its `strengthMax`; the
// first wins a tie. 20 when none scores, for a base outside 0..19 or
// without a block. The caller names the base the battle stands at (the
// battle header's current base word, which the header does not hold yet).
int32_t FindStrongestNeighbourBase(int32_t fromBase);
// The durability floor a base is worn down to.
inline constexpr int32_t kBaseValueLeast = -1000;
// Base `base`'s durability `strength` = min(max(strength - amount, -1000),
// strengthMax). Returns strength - amount before the clamp (held to the
// int32 range); 0, nothing changed, for a base outside 0..19.
int32_t LowerBaseValue(int32_t base, int32_t amount);

// ---------------------------------------------------------- set-up entries

// The side set-up entry's total (word 1) and value (word 2).
inline constexpr int32_t kSetupTotalWord = 0;
inline constexpr int32_t kSetupValueWord = 1;
// The entry's (0..41) value reaches trunc(thresholdThousandths / 1000);
// the threshold is the battle parameters' set-up threshold (word 9, in
// thousandths). False for an entry out of range.
bool IsSetupEntryAboveThreshold(int32_t entry, int32_t thresholdThousandths);
// Sorts `entries` (count of them) by descending weight: 6 for an entry
// whose state is 3, plus 1 for `preferred`; a selection sort that swaps
// only on a strictly greater weight. Entries outside 0..41 weigh 0 (or 1
// when preferred).
void SortSetupEntriesByWeight(int32_t* entries, int32_t count, int32_t preferred);

// ------------------------------------------------------------------ players

// The equipment item whose value scales a battle amount, and that scale:
// while the realm player's six equipped item bytes hold item 18, its item
// row's second 16-bit value (EQUIP_ITEM_VALUE_A) in hundredths; otherwise,
// or without the player record or the item table, 1.0.
inline constexpr int32_t kScaledEquipItem = 18;
float ItemScaleFor18();
