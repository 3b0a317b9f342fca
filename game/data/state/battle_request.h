#pragma once
// BattleRequest: the one record through which a flow hands a battle to the
// battle scene, and through which the battle hands its results back. The
// record is copied byte for byte into the battle snapshot, so every field
// keeps the place fixed below. The bytes in `reserved` have no reader or
// writer; they stay zero.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kBattleRequestBytes = 212;
// The mode field of a request no flow has set up yet.
inline constexpr int16_t kBattleRequestKindNone = 4;
inline constexpr int32_t kBattleRequestEntryOfficers = 9;
inline constexpr int32_t kBattleRequestPlayers = 2;
inline constexpr int32_t kBattleRequestCompanions = 3;
// One result word per player record of the battle's end.
inline constexpr int32_t kBattleRequestResultWords = 3;
// The number of unit records a battle uses, by the graphics setting
// "Character" (0 most detail).
inline constexpr uint8_t kBattleUnitLimitFull = 150;
inline constexpr uint8_t kBattleUnitLimitMedium = 100;
inline constexpr uint8_t kBattleUnitLimitLow = 50;
// The sound selection of the battles whose end plays the second music set.
inline constexpr int32_t kBattleSecondMusicSet = 2;

struct BattleRequest {
  int16_t requestKind;       // 0, 1 or 2 as the flow chose it; 4 none
  uint8_t secondPlayerHeld;  // a second player is kept without an officer
  uint8_t pendingFlag;       // set while a battle request waits to be taken over
  int32_t timeLimitSeconds;  // -1 no limit
  uint16_t playerCount;      // 1 or 2
  int16_t playerOfficer[2];  // 0..2102, -1 none
  int16_t stageId;           // -1 none
  int16_t environmentRow;    // 0..7, 255 none
  int16_t season;            // 0..3, 255 unknown
  int16_t battleId;          // row of the battle table, -1 none
  uint16_t levelBasis;
  int16_t battleLevel;  // 0..5, -1 none
  uint8_t pad0[2];
  // The battle's random seed (0..9,999): the battle preparation's seeded
  // steps draw from it, so one request prepares one opening.
  int32_t seed;
  int16_t influenceIndex;  // 0..39, -1 none
  int16_t entryOfficers[kBattleRequestEntryOfficers];
  int16_t entryOfficersB[kBattleRequestEntryOfficers];
  uint8_t pad1[2];
  int32_t outcome;  // the game-mode state's outcome word at the battle's end
  // One value per player, for the battle's end to copy from the player
  // records; no writer yet, so 0.
  int32_t playerResultValue[kBattleRequestPlayers];
  // Each player's three companions (player 1 first), -1 none.
  int16_t companionOfficers[kBattleRequestPlayers][kBattleRequestCompanions];
  // At the battle's end: the bases in the world that count for the result
  // (flag 0x2 without 0x20), and how many of them side 0 owns.
  uint8_t resultBaseCount;
  uint8_t resultBaseCountSide0;
  // One word per player record, like playerResultValue; no writer yet, so 0.
  int16_t playerResultWord[kBattleRequestResultWords];
  // How many unit records the battle uses (150, 100 or 50): the battle's
  // free unit-index queue holds 0 .. unitLimit - 1.
  uint8_t unitLimit;
  uint8_t pad2[3];
  // Which music the battle's end plays: kBattleSecondMusicSet for the
  // second set, any other value the first. No flow sets it yet, so 0.
  int32_t soundSelection;
  uint8_t reserved[kBattleRequestBytes - 112 - 12];
  // The online words, 0 until an online flow sets them: the pad of the
  // current player (0 or 1), the player word the guest's leaving sets, and
  // the match rule the lobby's settings chose (rule - 1, 0..4).
  int32_t currentPad;
  int32_t playerWord;
  int32_t onlineRule;
};
static_assert(sizeof(BattleRequest) == kBattleRequestBytes);
static_assert(offsetof(BattleRequest, secondPlayerHeld) == 2);
static_assert(offsetof(BattleRequest, pendingFlag) == 3);
static_assert(offsetof(BattleRequest, timeLimitSeconds) == 4);
static_assert(offsetof(BattleRequest, playerCount) == 8);
static_assert(offsetof(BattleRequest, playerOfficer) == 10);
static_assert(offsetof(BattleRequest, stageId) == 14);
static_assert(offsetof(BattleRequest, battleLevel) == 24);
static_assert(offsetof(BattleRequest, seed) == 28);
static_assert(offsetof(BattleRequest, influenceIndex) == 32);
static_assert(offsetof(BattleRequest, entryOfficers) == 34);
static_assert(offsetof(BattleRequest, entryOfficersB) == 52);
static_assert(offsetof(BattleRequest, outcome) == 72);
static_assert(offsetof(BattleRequest, playerResultValue) == 76);
static_assert(offsetof(BattleRequest, companionOfficers) == 84);
static_assert(offsetof(BattleRequest, resultBaseCount) == 96);
static_assert(offsetof(BattleRequest, resultBaseCountSide0) == 97);
static_assert(offsetof(BattleRequest, playerResultWord) == 98);
static_assert(offsetof(BattleRequest, unitLimit) == 104);
static_assert(offsetof(BattleRequest, soundSelection) == 108);
static_assert(offsetof(BattleRequest, currentPad) == kBattleRequestBytes - 12);
static_assert(offsetof(BattleRequest, onlineRule) == kBattleRequestBytes - 4);

// The defaults of the laid-out fields: mode field kBattleRequestKindNone,
// no time limit, every id and companion -1 (the second entry list is the
// event flows' own), the unit limit of the "Character" setting the shell
// reports (StateServices::characterSetting), every other byte zero.
// Nothing without a record.
void InitBattleRequest(BattleRequest* request);
// The unit limit of "Character" setting `setting`: 0 gives 150, 1 gives
// 100, any other value 50.
uint8_t UnitLimitForCharacterSetting(int32_t setting);
// The split-view setting a 3D scene's render systems are made with: two
// players on one machine, unless the request still waits to be taken
// over (byte 3). The battle's loads and the residence's take the one rule.
inline uint8_t GetRequestSplitView(const BattleRequest& request) {
  return request.pendingFlag == 0 && request.playerCount >= 2 ? 1 : 0;
}
// The process-wide request, built with InitBattleRequest on the first call
// (from any thread). Never null.
BattleRequest* GetBattleRequest();
// The process-wide request back to its defaults (InitBattleRequest) and
// returned, for a flow to fill before it builds the battle scene. Whatever
// a flow must keep across the reset (the held second player) it reads
// first and writes back.
BattleRequest* ResetBattleRequest();

// What a realm battle hands the request: the battle table row's time limit
// in minutes (0 none) and environment byte, the two players' officers, the
// level basis and level from the realm, the stage and the battle.
struct RealmBattleRequestFill {
  int32_t timeLimitMinutes;
  int32_t environmentByte;
  int16_t playerOfficer[kBattleRequestPlayers];
  uint16_t levelBasis;
  int16_t battleLevel;
  int16_t stageId;
  int16_t battleId;
};
// The realm flow's fill: the process-wide request reset and filled in the
// order the battle relies on (kind 2, the time limit of 60 seconds a
// minute or none, two players when the second player's officer is one of
// 0..2102 or a second player is held, the levels, season 0, the stage,
// the battle, the environment row (255 for a byte of 8 or more)); the held
// second player survives the reset; last the seed, one step of the shared
// generator taken mod 10,000. Returns the request.
BattleRequest* FillRealmBattleRequest(const RealmBattleRequestFill& fill);
