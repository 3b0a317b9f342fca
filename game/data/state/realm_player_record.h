#pragma once
// RealmPlayerRecord: the 10,500-byte record of the realm player: the
// player's block, resources and statistics, the officer the player plays,
// the weapons and equipment items owned in this realm, and a few small
// lists and counters. One game-side singleton; a realm save stores it
// whole.
//
// Sections: sub-records, the record, the singleton and its initial state,
// resources, value block and statistics, officers, owned sets, small lists
// and counters, serialisation.
//
// Accessors follow the game-state rule: a null record reads as 0 / -1 /
// false and ignores writes; setters silently drop values outside their
// accepted set. Numbers moved by a signed amount go through the clamped
// adders. Setting an owned bit reports its achievement event through the
// achievement hook; clearing one reports nothing.

#include <cstddef>
#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/data/state/player_block.h"

class CArchive;

inline constexpr uint32_t kRealmPlayerRecordBytes = 10500;
inline constexpr int32_t kRealmWeaponIds = 4944;
inline constexpr int32_t kRealmEquipItems = 128;
inline constexpr int32_t kRealmOfficerListSize = 8;
inline constexpr int32_t kRealmByteListSize = 6;

inline constexpr int32_t kAchievementValueFlag = 8;
inline constexpr int32_t kAchievementStatisticsFlag = 9;
inline constexpr int32_t kAchievementOwnedWeapon = 10;
inline constexpr int32_t kAchievementOwnedEquipItem = 11;
inline constexpr int32_t kAchievementOfficerPair = 27;

// ------------------------------------------------------------- sub-records
struct RealmPlayerResources {
  CounterBlock counters;
  int32_t valuesA[3];
  int32_t valuesB[3];
  uint16_t count;       // 0..999
  uint8_t bytes[4];
  int8_t choices[3];    // 0..31 or -1
  int8_t bytesD[3];
  int8_t bytesE[3];
  uint8_t lastByte;
};
static_assert(sizeof(RealmPlayerResources) == 52);
static_assert(offsetof(RealmPlayerResources, valuesA) == 12);
static_assert(offsetof(RealmPlayerResources, count) == 36);
static_assert(offsetof(RealmPlayerResources, choices) == 42);
static_assert(offsetof(RealmPlayerResources, lastByte) == 51);

struct RealmPlayerStatistics {
  uint16_t counters[100];    // each up to 999
  uint32_t flags[8];         // bits 0..255
  int16_t scores[2];         // -9,999..9,999
  uint16_t pairCounters[2];  // each up to 999
  uint16_t sums[6];          // each up to 999
  uint16_t bestFive[5];
  uint16_t tallies[2];       // each up to 999
  uint16_t limited[3];       // each up to 600
  uint8_t stage;             // 0..24
  uint8_t spare[3];
};
static_assert(sizeof(RealmPlayerStatistics) == 276);
static_assert(offsetof(RealmPlayerStatistics, flags) == 200);
static_assert(offsetof(RealmPlayerStatistics, scores) == 232);
static_assert(offsetof(RealmPlayerStatistics, bestFive) == 252);
static_assert(offsetof(RealmPlayerStatistics, stage) == 272);

// -------------------------------------------------------------- the record
struct RealmPlayerRecord {
  PlayerBlock player;
  RealmPlayerResources resources;
  uint32_t valueBits[4];  // bits 0..99
  uint8_t valueByte;      // 255
  uint8_t valueSpare[3];
  RealmPlayerStatistics statistics;
  uint16_t smallValues[5];  // 0..999 each
  uint8_t smallBytes[2];
  int16_t playerOfficer;
  int16_t secondOfficer;
  int16_t officerPair[2];
  uint32_t ownedWeapons[155];   // bit n: weapon id n
  uint32_t bits81[3];           // bits 0..80
  uint32_t ownedEquipItems[4];  // bit n: equipment item n
  int16_t officerList[kRealmOfficerListSize];  // valid ids packed to the front
  uint16_t word;
  uint8_t sixRange;  // 0..6
  int8_t idByte;     // 0..127 or -1
  int8_t byteList[kRealmByteListSize];  // 0..127, -1 (255) empty
  uint8_t byteArea[100];
  uint8_t counters128[128];
  uint8_t counters16[16];
  int8_t sixBytes[6];  // byte 0 below 100, byte 2 below 20; 255, 0, 255, 0, 0, 0
  int16_t lastWord;    // 0..849 or -1
  uint8_t tail[710];
};
static_assert(sizeof(RealmPlayerRecord) == kRealmPlayerRecordBytes);
static_assert(offsetof(RealmPlayerRecord, resources) == 8496);
static_assert(offsetof(RealmPlayerRecord, valueBits) == 8548);
static_assert(offsetof(RealmPlayerRecord, statistics) == 8568);
static_assert(offsetof(RealmPlayerRecord, smallValues) == 8844);
static_assert(offsetof(RealmPlayerRecord, playerOfficer) == 8856);
static_assert(offsetof(RealmPlayerRecord, officerPair) == 8860);
static_assert(offsetof(RealmPlayerRecord, ownedWeapons) == 8864);
static_assert(offsetof(RealmPlayerRecord, bits81) == 9484);
static_assert(offsetof(RealmPlayerRecord, ownedEquipItems) == 9496);
static_assert(offsetof(RealmPlayerRecord, officerList) == 9512);
static_assert(offsetof(RealmPlayerRecord, byteList) == 9532);
static_assert(offsetof(RealmPlayerRecord, byteArea) == 9538);
static_assert(offsetof(RealmPlayerRecord, counters128) == 9638);
static_assert(offsetof(RealmPlayerRecord, counters16) == 9766);
static_assert(offsetof(RealmPlayerRecord, sixBytes) == 9782);
static_assert(offsetof(RealmPlayerRecord, lastWord) == 9788);
static_assert(offsetof(RealmPlayerRecord, tail) == 9790);

// ------------------------------------ the singleton and its initial state
// The singleton's block, null while it does not exist.
RealmPlayerRecord* GetRealmPlayerRecord();
// The whole record zero, the player block at its initial state, then every
// default above. A new realm runs it again.
void InitRealmPlayerRecord(RealmPlayerRecord* record);
// The same on an untyped block: what the singleton table runs on creation.
void InitRealmPlayerRecordBlock(void* block);

// --------------------------------------------------------------- resources
// The sub-record zero with the three choice bytes 255; or all 52 bytes zero.
void InitRealmPlayerResources(RealmPlayerResources* resources);
void ClearRealmPlayerResources(RealmPlayerResources* resources);
// The three-counter block, for its own adders; null for a null record.
CounterBlock* GetRealmPlayerCounters(RealmPlayerRecord* record);
// Element 0..2; other elements read 0 and ignore writes.
int32_t GetResourceValueA(const RealmPlayerRecord* record, int32_t i);
void SetResourceValueA(RealmPlayerRecord* record, int32_t i, int32_t value);
int32_t GetResourceValueB(const RealmPlayerRecord* record, int32_t i);
void SetResourceValueB(RealmPlayerRecord* record, int32_t i, int32_t value);
int32_t GetResourceCount(const RealmPlayerRecord* record);
void SetResourceCount(RealmPlayerRecord* record, int32_t value);  // 0..999
void DecrementResourceCount(RealmPlayerRecord* record);           // stops at 0
int32_t GetResourceByte(const RealmPlayerRecord* record, int32_t i);  // 0..3
void SetResourceByte(RealmPlayerRecord* record, int32_t i, uint8_t value);
// Element 0..2 holds 0..31 or -1; -1 outside.
int32_t GetResourceChoice(const RealmPlayerRecord* record, int32_t i);
void SetResourceChoice(RealmPlayerRecord* record, int32_t i, int32_t value);
// Bytes D and E, element 0..2 (0 outside). A decrement lowers a positive
// byte by one and puts a zero or negative byte at 0.
int32_t GetResourceByteD(const RealmPlayerRecord* record, int32_t i);
void SetResourceByteD(RealmPlayerRecord* record, int32_t i, int8_t value);
void DecrementResourceByteD(RealmPlayerRecord* record, int32_t i);
int32_t GetResourceByteE(const RealmPlayerRecord* record, int32_t i);
void SetResourceByteE(RealmPlayerRecord* record, int32_t i, int8_t value);
void DecrementResourceByteE(RealmPlayerRecord* record, int32_t i);

// -------------------------------------------- value block and statistics
// Bits 0..99: setting reports event 8; other n change nothing.
void SetValueBlockFlag(RealmPlayerRecord* record, int32_t n, bool set);
bool TestValueBlockFlag(const RealmPlayerRecord* record, int32_t n);
void ClearRealmPlayerStatistics(RealmPlayerStatistics* statistics);
// Counter 0..99 rises by one up to 999; 0 outside.
void IncrementStatisticsCounter(RealmPlayerRecord* record, int32_t i);
int32_t GetStatisticsCounter(const RealmPlayerRecord* record, int32_t i);
// Bits 0..255: setting reports event 9; other n change nothing.
void SetStatisticsFlag(RealmPlayerRecord* record, int32_t n);
bool TestPlayerFlag256(const RealmPlayerRecord* record, int32_t n);
// Score 0 or 1, -9,999..9,999.
int32_t GetStatisticsScore(const RealmPlayerRecord* record, int32_t i);
void SetStatisticsScore(RealmPlayerRecord* record, int32_t i, int32_t value);
// Entry 0 or 1 rises by one up to 999. The getter gives entry 1 for index
// 1 and 0 for any other index, entry 0 included.
void IncrementStatisticsPair(RealmPlayerRecord* record, int32_t i);
int32_t GetStatisticsPair(const RealmPlayerRecord* record, int32_t i);
// Sum 0..5 up to 999, tally 0..1 up to 999, limited counter 0..2 up to 600.
// Each adder returns what the counter holds (0 outside).
int32_t AddStatisticsSum(RealmPlayerRecord* record, int32_t i, int32_t amount);
int32_t GetStatisticsSum(const RealmPlayerRecord* record, int32_t i);
int32_t AddStatisticsTally(RealmPlayerRecord* record, int32_t i, int32_t amount);
int32_t GetStatisticsTally(const RealmPlayerRecord* record, int32_t i);
int32_t AddStatisticsLimited(RealmPlayerRecord* record, int32_t i, int32_t amount);
int32_t GetStatisticsLimited(const RealmPlayerRecord* record, int32_t i);
void ResetStatisticsLimited(RealmPlayerRecord* record, int32_t i);
// The smallest of the five best values (the first of equal ones) gives way
// to a larger v.
void RecordTopFive(RealmPlayerRecord* record, uint16_t v);
int32_t GetTopFive(const RealmPlayerRecord* record, int32_t i);  // 0 outside 0..4
int32_t GetStatisticsStage(const RealmPlayerRecord* record);
void SetStatisticsStage(RealmPlayerRecord* record, int32_t value);  // 0..24

// ---------------------------------------------------------------- officers
// The officer the player plays, 0..2102 (or -1 before one is chosen).
int32_t GetRealmPlayerOfficer(const RealmPlayerRecord* record);
void SetRealmPlayerOfficer(RealmPlayerRecord* record, int32_t officer);
// The singleton's player officer; -1 while the record does not exist.
int32_t GetPlayerOfficerIndex();
int32_t GetSecondOfficer(const RealmPlayerRecord* record);
void SetSecondOfficer(RealmPlayerRecord* record, int16_t officer);
// Entry 0 or 1 takes an officer id or -1 and reports event 27.
void SetOfficerPairEntry(int32_t officer, int32_t index, RealmPlayerRecord* record);
int32_t GetOfficerPairEntry(const RealmPlayerRecord* record, int32_t index);  // -1 outside
// 0 when entry 0 is free, else 1 when entry 1 is, else 2.
int32_t FindFreePairEntry(const RealmPlayerRecord* record);
// Element 0..7; -1 outside.
int32_t GetOfficerListEntry(const RealmPlayerRecord* record, int32_t i);
void SetOfficerListEntry(RealmPlayerRecord* record, int32_t i, int16_t officer);
// Every entry equal to the officer becomes -1, then the valid ids close up
// at the front in their old order.
void RemoveFromOfficerList(int32_t officer, RealmPlayerRecord* record);

// -------------------------------------------------------------- owned sets
// Weapon id 0..4,943: setting reports event 10, clearing reports nothing;
// other ids change nothing.
void SetWeaponFlag(int32_t weaponId, RealmPlayerRecord* record, bool set);
bool TestOwnedWeapon(const RealmPlayerRecord* record, int32_t weaponId);
// Item 0..127: setting reports event 11.
void SetEquipmentItemFlag(int32_t item, RealmPlayerRecord* record, bool set);
bool TestOwnedEquipItem(const RealmPlayerRecord* record, int32_t item);
void SetBit81(RealmPlayerRecord* record, int32_t n);  // 0..80
bool TestBit81(const RealmPlayerRecord* record, int32_t n);

// ------------------------------------------------- small lists and counters
// The five small values, 0..999 each (0 outside 0..4).
int32_t GetSmallValue(const RealmPlayerRecord* record, int32_t i);
void SetSmallValue(RealmPlayerRecord* record, int32_t i, int32_t value);
void ClearSmallBlock(RealmPlayerRecord* record);
int32_t GetRealmWord(const RealmPlayerRecord* record);  // unsigned
void SetRealmWord(RealmPlayerRecord* record, uint16_t value);
int32_t GetSixRange(const RealmPlayerRecord* record);
void SetSixRange(RealmPlayerRecord* record, int32_t value);  // 0..6
int32_t GetIdByte(const RealmPlayerRecord* record);
void SetIdByte(RealmPlayerRecord* record, int32_t value);  // 0..127 or -1
// Element 0..5 holds 0..127 or -1 (empty); -1 outside.
int32_t GetByteListEntry(const RealmPlayerRecord* record, int32_t i);
void SetByteListEntry(RealmPlayerRecord* record, int32_t i, int32_t value);
// True when a byte of the list equals the value, read either as a byte
// (0..255) or as a signed byte: 255 and -1 both find an empty entry.
bool IsInByteList(int32_t value, const RealmPlayerRecord* record);
// The equipment of the current realm player record (GetRealmPlayerRecord):
// the support-animal item is the id byte, item place 0..5 the byte list's
// entry. Both take 0..127 or -1 (empty); any other value or place, or no
// record, changes nothing.
void SetPlayerSupportAnimalItem(int32_t value);
void SetPlayerEquipItem(int32_t value, int32_t place);
// Byte i (0..99) / 10 as a float; 0 outside.
float GetByteAreaRatio(const RealmPlayerRecord* record, int32_t i);
void SetByteAreaByte(RealmPlayerRecord* record, int32_t i, uint8_t value);
// Counters of 128 (i 0..127) and of 16 (i 0..15): 0..255, 0 outside. The
// increments saturate at 255 and return the value held.
int32_t GetCounter128(const RealmPlayerRecord* record, int32_t i);
void SetCounter128(RealmPlayerRecord* record, int32_t i, int32_t value);
int32_t IncrementCounter128(RealmPlayerRecord* record, int32_t i);
int32_t GetCounter16(const RealmPlayerRecord* record, int32_t i);
void SetCounter16(RealmPlayerRecord* record, int32_t i, int32_t value);
int32_t IncrementCounter16(RealmPlayerRecord* record, int32_t i);
// Six bytes: byte 0 takes -128..99, byte 2 -128..19 (negative values are
// kept as they come); getters signed, 0 for another byte.
int32_t GetSixByte(const RealmPlayerRecord* record, int32_t i);
void SetSixByteFirst(RealmPlayerRecord* record, int32_t value);
void SetSixByteThird(RealmPlayerRecord* record, int32_t value);
int32_t GetLastWord(const RealmPlayerRecord* record);
void SetLastWord(RealmPlayerRecord* record, int32_t value);  // 0..849 or -1

// ----------------------------------------------------------- serialisation
// The whole record in field order (the small block after the counters of
// 16), 10,500 bytes. A stream that runs out leaves the record as it was
// and gives false.
inline constexpr uint32_t kRealmPlayerStreamBytes = 10500;
bool SerializeRealmPlayerRecord(CArchive* archive, RealmPlayerRecord* record);
