#pragma once
// BattleSetup: the battle about to be fought from the realm mode or the
// free battle: two sides of 20 officer slots, a side-extras area and the
// set-up's parameter record with the battle type; and the values derived
// from them (the odds shown before a battle, a side's share).
//
// Sections: the records, the singleton and its initial state, side header,
// slots, side extras, parameter record, searches and slot tests, battle
// types, derived values.
//
// Sides are 0 and 1 and slots 0..19; an accessor given another side or
// slot reads its default (-1, 0 or false) and changes nothing.

#include <cstddef>
#include <cstdint>

#include "game/data/state/slot_setting_hook.h"

inline constexpr int32_t kBattleSides = 2;
inline constexpr int32_t kBattleSideSlots = 20;
inline constexpr int32_t kUnitSlots = 8;
inline constexpr uint32_t kBattleSetupBytes = 1628;
inline constexpr int32_t kBattleOddsMax = 30;

// ---------------------------------------------------------------- records
struct BattleSideHeader {
  int32_t sideValue;   // the strength GetBattleOdds reads
  int16_t firstId;
  int16_t sideOfficer;  // 0..2102 or -1
  int8_t nameId;        // influence name id 0..57 or -1
  int8_t colours[2];    // influence colour 0..12 or -1
  int8_t smallByte;     // below 127
  uint8_t flag;         // 0 or 1
  uint8_t spare[3];
  int16_t idPairs[3][2];
};
static_assert(sizeof(BattleSideHeader) == 28);
static_assert(offsetof(BattleSideHeader, nameId) == 8);
static_assert(offsetof(BattleSideHeader, flag) == 12);
static_assert(offsetof(BattleSideHeader, idPairs) == 16);

struct BattleSlot {
  int16_t officer;  // 0..2102 or -1
  int16_t firstValue;
  int16_t secondValue;
  uint16_t slotValue;
  int8_t bytes[4];
  int16_t idA;
  uint8_t valueBytes[4];  // a signed 32-bit value at an odd word offset
  int16_t idB;
  uint8_t byte20;
  uint8_t positionKey;  // 250 when unused
  uint8_t flags;        // bit 1: the side's commander
  uint8_t condition;    // low three bits clear: a plain slot
  int8_t kind;          // 1, 2 or 3; -1 (255) none
  int8_t pairBytes[2];
  int8_t lastByte;
};
static_assert(sizeof(BattleSlot) == 28);
static_assert(offsetof(BattleSlot, bytes) == 8);
static_assert(offsetof(BattleSlot, valueBytes) == 14);
static_assert(offsetof(BattleSlot, positionKey) == 21);
static_assert(offsetof(BattleSlot, condition) == 23);
static_assert(offsetof(BattleSlot, kind) == 24);

struct BattleSide {
  BattleSideHeader header;
  BattleSlot slots[kBattleSideSlots];
};
static_assert(sizeof(BattleSide) == 588);

// The groups of nine values are slot settings; the eighth of each starts 0.
struct BattleSetupParams {
  int32_t groups[4][9];
  int32_t pairA[2];
  int32_t pairB[2];
  int32_t pairC[2];
  int16_t firstWord;   // below 256
  int16_t secondWord;  // below 180
  int16_t thirdWord;
  int16_t words[20];
  int8_t twoBytes[2];
  uint8_t battleType;  // 0..12; 255 none
  uint8_t twentyBytes[20];
  int8_t byteA;
  uint8_t threeBytes[3];
  int8_t byteB;
  uint8_t byteC;
  uint8_t spare;
};
static_assert(sizeof(BattleSetupParams) == 244);
static_assert(sizeof(BattleSetupParams::groups[0]) == kSlotSettingValues * sizeof(int32_t));
static_assert(offsetof(BattleSetupParams, pairA) == 144);
static_assert(offsetof(BattleSetupParams, firstWord) == 168);
static_assert(offsetof(BattleSetupParams, words) == 174);
static_assert(offsetof(BattleSetupParams, battleType) == 216);
static_assert(offsetof(BattleSetupParams, byteA) == 237);
static_assert(offsetof(BattleSetupParams, byteC) == 242);

struct BattleSetup {
  BattleSide sides[kBattleSides];
  uint8_t extraBytes[100];
  uint8_t extraMark0;  // 255
  uint8_t extraArea[103];
  uint8_t extraMark1;  // 255
  uint8_t extraSpare[3];
  BattleSetupParams params;

  // The slot holding an officer id 0..2102; both sides are searched and a
  // match in side 1 wins over one in side 0. False for other ids or when
  // absent (side and slot then untouched).
  static bool FindOfficerSlot(int32_t officer, const BattleSetup* block, int32_t* side,
                              int32_t* slot);
};
static_assert(sizeof(BattleSetup) == kBattleSetupBytes);
static_assert(offsetof(BattleSetup, extraBytes) == 1176);
static_assert(offsetof(BattleSetup, extraMark0) == 1276);
static_assert(offsetof(BattleSetup, extraMark1) == 1380);
static_assert(offsetof(BattleSetup, params) == 1384);

// ------------------------------------------ the singleton and its initial state
BattleSetup* GetBattleSetup();  // null while it does not exist
// The set-up's battle kind (0..12, 255 none); -1 without a set-up.
inline int32_t GetBattleSetupKind() {
  const BattleSetup* setup = GetBattleSetup();
  return setup != nullptr ? setup->params.battleType : -1;
}
// The set-up's battle land (the byte before the battle kind; 0..23 a land
// of the realm, 255 none); 255 without a set-up.
inline int32_t GetBattleSetupLand(const BattleSetup* setup) {
  return setup != nullptr ? static_cast<uint8_t>(setup->params.twoBytes[1]) : 255;
}
inline int32_t GetBattleSetupLand() { return GetBattleSetupLand(GetBattleSetup()); }
// Both side headers and the parameter record to their defaults, the two
// side-extra marks 255; slots and the rest as they are.
void InitBattleSidePair(BattleSetup* block);
// What the singleton table runs on a zeroed block: InitBattleSidePair and
// the set-up flag cleared.
void InitBattleSetupBlock(void* block);
// Clears all 1,628 bytes, InitBattleSidePair, set-up flag 0.
void ResetBattleSetup(BattleSetup* block);
// ResetBattleSetup, then the source's bytes over the block.
void RestoreBattleSetup(BattleSetup* block, const BattleSetup* source);
void CopyBattleSetup(BattleSetup* destination, const BattleSetup* source);
// The 20 slots of a side to their defaults.
void InitFreeBattleSetup(int32_t side, BattleSetup* block);
// The global flag byte that lives beside the block.
uint8_t GetBattleSetupFlag();
void SetBattleSetupFlag(uint8_t value);

// ------------------------------------------------------------ side header
int32_t GetSideValue(const BattleSetup* block, int32_t side);
void SetSideValue(BattleSetup* block, int32_t side, int32_t value);
int32_t GetSideFirstId(const BattleSetup* block, int32_t side);
void SetSideFirstId(BattleSetup* block, int32_t side, int16_t value);
int32_t GetSideOfficer(const BattleSetup* block, int32_t side);
void SetSideOfficer(BattleSetup* block, int32_t side, int32_t officer);  // 0..2102 or -1
int32_t GetSideNameId(const BattleSetup* block, int32_t side);
void SetSideNameId(BattleSetup* block, int32_t side, int32_t nameId);  // 0..57 or -1
int32_t GetSideColour(const BattleSetup* block, int32_t side, int32_t j);
void SetSideColour(BattleSetup* block, int32_t side, int32_t j, int32_t colour);  // 0..12 or -1
int32_t GetSideSmallByte(const BattleSetup* block, int32_t side);
void SetSideSmallByte(BattleSetup* block, int32_t side, int32_t value);  // -128..126
int32_t GetSideFlag(const BattleSetup* block, int32_t side);
void SetSideFlag(BattleSetup* block, int32_t side);  // to 1
// Pair 0..2; the flag picks element 1 (true) or 0.
int32_t GetSideIdPair(const BattleSetup* block, int32_t side, int32_t pair, bool second);
void SetSideIdPair(BattleSetup* block, int32_t side, int32_t pair, bool second, int16_t value);

// ------------------------------------------------------------------ slots
// The slot, or null for a side or slot out of range.
BattleSlot* GetBattleSlot(BattleSetup* block, int32_t side, int32_t slot);
const BattleSlot* GetBattleSlot(const BattleSetup* block, int32_t side, int32_t slot);
int32_t GetSlotOfficer(const BattleSetup* block, int32_t side, int32_t slot);
void SetSlotOfficer(BattleSetup* block, int32_t side, int32_t slot, int16_t officer);
bool HasSlotOfficer(const BattleSetup* block, int32_t side, int32_t slot);  // 0..2102
int32_t GetSlotFirstValue(const BattleSetup* block, int32_t side, int32_t slot);
void SetSlotFirstValue(BattleSetup* block, int32_t side, int32_t slot, int16_t value);
int32_t GetSlotSecondValue(const BattleSetup* block, int32_t side, int32_t slot);
void SetSlotSecondValue(BattleSetup* block, int32_t side, int32_t slot, int16_t value);
int32_t GetSlotValue(const BattleSetup* block, int32_t side, int32_t slot);
void SetSlotValue(BattleSetup* block, int32_t side, int32_t slot, uint16_t value);
int32_t GetSlotByte(const BattleSetup* block, int32_t side, int32_t slot, int32_t j);  // 0..3
void SetSlotByte(BattleSetup* block, int32_t side, int32_t slot, int32_t j, int8_t value);
int32_t GetSlotPositionKey(const BattleSetup* block, int32_t side, int32_t slot);
void SetSlotPositionKey(BattleSetup* block, int32_t side, int32_t slot, uint8_t key);
int32_t GetSlotFlags(const BattleSetup* block, int32_t side, int32_t slot);
void SetSlotFlags(BattleSetup* block, int32_t side, int32_t slot, uint8_t flags);
bool TestSlotFlag(const BattleSetup* block, int32_t side, int32_t slot, int32_t bit);  // 0..7
void SetSlotConditionBit(BattleSetup* block, int32_t side, int32_t slot, int32_t bit);
bool TestSlotConditionBit(const BattleSetup* block, int32_t side, int32_t slot, int32_t bit);
void ClearSlotConditionBit0(BattleSetup* block, int32_t side, int32_t slot);
int32_t GetSlotKind(const BattleSetup* block, int32_t side, int32_t slot);
void SetSlotKind(BattleSetup* block, int32_t side, int32_t slot, int8_t kind);
int32_t GetSlotPairByte(const BattleSetup* block, int32_t side, int32_t slot);
void SetSlotPairByte(BattleSetup* block, int32_t side, int32_t slot, int8_t value);
int32_t GetSlotLastByte(const BattleSetup* block, int32_t side, int32_t slot);

// ------------------------------------------------------------ side extras
int32_t GetSideExtraByte(const BattleSetup* block, int32_t i);  // 0..99
void SetSideExtraByte(BattleSetup* block, int32_t i, uint8_t value);

// -------------------------------------------------------- parameter record
// Group 0..3 of nine values; null outside.
int32_t* GetSetupParamGroup(BattleSetup* block, int32_t g);
// Copies the slot setting at `source` into group g (0..3) through the
// installed checked copy (slot_setting_hook.h). False, with the group
// untouched, for a group outside 0..3, a null pointer or no copy installed.
bool SetBattleParamGroup(int32_t g, BattleSetup* block, const int32_t* source);
// Element 0..1 of each pair; 0 outside.
int32_t GetSetupParamPairA(const BattleSetup* block, int32_t i);
void SetSetupParamPairA(BattleSetup* block, int32_t i, int32_t value);
int32_t GetSetupParamPairB(const BattleSetup* block, int32_t i);
void SetSetupParamPairB(BattleSetup* block, int32_t i, int32_t value);
int32_t GetSetupParamPairC(const BattleSetup* block, int32_t i);
void SetSetupParamPairC(BattleSetup* block, int32_t i, int32_t value);
int32_t GetSetupParamFirstWord(const BattleSetup* block);
void SetSetupParamFirstWord(BattleSetup* block, int32_t value);  // -32,768..255
int32_t GetSetupParamSecondWord(const BattleSetup* block);
void SetSetupParamSecondWord(BattleSetup* block, int32_t value);  // -32,768..179
int32_t GetSetupParamThirdWord(const BattleSetup* block);
void SetSetupParamThirdWord(BattleSetup* block, int16_t value);
int32_t GetSetupParamWord(const BattleSetup* block, int32_t i);  // 0..19; -1 outside
void SetSetupParamWord(BattleSetup* block, int32_t i, int16_t value);
int32_t GetSetupParamByte(const BattleSetup* block, int32_t i);  // 0..1
void SetSetupParamByte(BattleSetup* block, int32_t i, int8_t value);
int32_t GetBattleType(const BattleSetup* block);  // 255: none
void SetBattleType(BattleSetup* block, uint8_t type);
int32_t GetSetupParamByteA(const BattleSetup* block);
void SetSetupParamByteA(BattleSetup* block, int8_t value);
int32_t GetSetupParamThreeByte(const BattleSetup* block, int32_t i);  // 0..2
void SetSetupParamThreeByte(BattleSetup* block, int32_t i, uint8_t value);
int32_t GetSetupParamByteB(const BattleSetup* block);
void SetSetupParamByteB(BattleSetup* block, int8_t value);
int32_t GetSetupParamByteC(const BattleSetup* block);
void SetSetupParamByteC(BattleSetup* block, int32_t value);  // 0..255

// ------------------------------------------------- searches and slot tests
// The first slot (side 0 first) whose position key is `key`; `isKind3`
// tells whether that slot's kind is 3.
bool FindSetupOfficer(int32_t key, const BattleSetup* block, bool* isKind3);
// The officer of the side's first commander slot, or -1.
int32_t GetSideCommander(int32_t side, const BattleSetup* block);
// Over side 0's slots in order, the first of kind 1 (a = 0) or kind 2
// (a = 1): bit 1 of its flag byte. False for any other a, when no slot
// matches and without a block.
bool FindSideSlot(int32_t a, const BattleSetup* block);
// 0 for kind 1, 1 for kind 2, -1 otherwise.
int32_t GetSlotSide(int32_t side, int32_t slot, const BattleSetup* block);
bool IsSlotKindOneOrTwo(int32_t side, int32_t slot, const BattleSetup* block);
bool IsSlotCommander(int32_t side, int32_t slot, const BattleSetup* block);
bool IsSlotPlain(int32_t side, int32_t slot, const BattleSetup* block);
// Selector 0 takes side 0's first slot of kind 1, selector 1 its first of
// kind 2. True when that slot holds an officer equal to side 0's commander.
bool IsCommanderInKindSlot(int32_t selector, const BattleSetup* block);
// The same slot choice; true when its officer word equals the realm
// player's officer (-1 while there is no realm player record).
bool IsPlayerInKindSlot(int32_t selector, const BattleSetup* block);
// The character of the slot's officer through the root's officer map; -1
// for a slot without an officer id or an officer without a character.
int32_t GetSlotCharacter(int32_t side, int32_t slot, const BattleSetup* block);
// Officer ids among the eight slots of unit `unit` of a run of slots that
// holds `unitCount` units; 0 for a unit outside the run.
int32_t CountUnitOfficers(int32_t unit, const BattleSlot* units, int32_t unitCount);

// ------------------------------------------------------------ battle types
bool IsBattleTypePair0(const BattleSetup* block);  // 2, 3
bool IsBattleTypePair1(const BattleSetup* block);  // 4, 5
bool IsBattleTypePair2(const BattleSetup* block);  // 6, 7
bool IsBattleTypePair3(const BattleSetup* block);  // 8, 9
bool IsBattleType10(const BattleSetup* block);
bool IsBattleType11(const BattleSetup* block);
bool IsBattleType12(const BattleSetup* block);
bool IsBattleTypeOdd(const BattleSetup* block);      // 1, 3, 5, 7, 9
bool IsBattleTypeEven(const BattleSetup* block);     // 0, 2, 4, 6, 8, 10, 11
bool IsBattleTypeBelow12(const BattleSetup* block);  // 0..11

// ---------------------------------------------------------- derived values
// 0..30: side 1's weight over side 0's, halved.
int32_t GetBattleOdds(const BattleSetup* block);
// 0..100: the part of the side's first values not matched by its second.
int32_t GetSideShare(int32_t side, const BattleSetup* block);
