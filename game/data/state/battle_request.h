#pragma once
// BattleRequest: the one record through which a flow hands a battle to the
// battle scene, and through which the battle hands its results back. The
// record is copied byte for byte into the battle snapshot, so its leading
// fields keep the places fixed below; the result fields after `outcome`
// (the players' result values, the companions, the base counts and the
// unit limit) are laid out by the battle's end and stay in `tail` until
// their writer is built.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kBattleRequestBytes = 212;
// The mode field of a request no flow has set up yet.
inline constexpr int16_t kBattleRequestKindNone = 4;
inline constexpr int32_t kBattleRequestEntryOfficers = 9;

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
  uint8_t tail[kBattleRequestBytes - 88];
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
static_assert(offsetof(BattleRequest, tail) == 76);
static_assert(offsetof(BattleRequest, currentPad) == kBattleRequestBytes - 12);
static_assert(offsetof(BattleRequest, onlineRule) == kBattleRequestBytes - 4);

// The defaults of the laid-out fields: mode field kBattleRequestKindNone,
// no time limit, every id -1 (the second entry list is the event flows'
// own), every other byte zero. Nothing without a record.
void InitBattleRequest(BattleRequest* request);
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
