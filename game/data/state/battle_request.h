#pragma once
// BattleRequest: the one record through which a flow hands a battle to the
// battle scene. The battle data code owns its layout beyond the leading
// mode field; the game data reads that field (the battle snapshot's side
// word, the realm save caption) and copies the record whole into the
// battle snapshot, so only its size and first field are fixed here.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kBattleRequestBytes = 212;
// The mode field of a request no flow has set up yet.
inline constexpr int16_t kBattleRequestKindNone = 4;

struct BattleRequest {
  int16_t requestKind;  // the mode field: 0, 1 or 2 as the flow chose it; 4 none
  uint8_t flagByte;
  uint8_t pendingFlag;  // set while a battle request waits to be taken over
  // The battle's random seed: the battle preparation's seeded steps draw
  // from it, so one request prepares one opening.
  uint32_t battleSeed;
  int16_t firstPlayerOfficer;   // 0..2102, -1 none
  int16_t secondPlayerOfficer;  // 0..2102, -1 none
  int16_t hintLevel;
  int16_t playerCount;
  uint8_t fields[kBattleRequestBytes - 16];  // laid out by the battle data code
};
static_assert(sizeof(BattleRequest) == kBattleRequestBytes);
static_assert(offsetof(BattleRequest, battleSeed) == 4);
static_assert(offsetof(BattleRequest, firstPlayerOfficer) == 8);
static_assert(offsetof(BattleRequest, fields) == 16);

// The process-wide request, built on the first call (from any thread):
// mode field kBattleRequestKindNone, both player officers -1, every other
// byte zero. Never null.
BattleRequest* GetBattleRequest();
