#pragma once
// BattleSnapshotBlock: the suspended battle that the realm saves carry. A
// battle about to start from a realm save is rebuilt from it; the realm
// saves move it whole as one run of bytes.
//
// Sections: the block, table life, initialisers and the part hook,
// serialiser.
//
// The leading fields belong to the game data. The four parts that take the
// rest of the block (battle data, second battle part, actor, stage) belong
// to the battle, actor and stage code: here they are raw areas that those
// subsystems construct through the part hook. Where one part ends and the
// next begins is set here until those subsystems fix their layouts; moving
// a boundary changes what the snapshot of an older realm save holds.

#include <cstddef>
#include <cstdint>

#include "game/data/state/battle_param_record.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_table.h"

class CArchive;

inline constexpr uint32_t kBattleSnapshotBytes = 619520;
inline constexpr int32_t kBattleSnapshotNoSide = -1;

enum BATTLE_SNAPSHOT_PART_ID : int32_t {
  BATTLE_SNAPSHOT_PART_BATTLE_DATA,
  BATTLE_SNAPSHOT_PART_BATTLE_SECOND,
  BATTLE_SNAPSHOT_PART_ACTOR,
  BATTLE_SNAPSHOT_PART_STAGE,
  BATTLE_SNAPSHOT_PART_COUNT,
};

// Kept at multiples of 8 so that a part's owner can build its records in
// place. The battle's two parts hold its save sections: the battle data
// section (187,696 bytes) in the first, the simulation section (157,372
// bytes, padded to 157,376) and the companion section (49,152 bytes) in
// the second; the actor and stage parts share the rest.
inline constexpr uint32_t kBattleSnapshotBattleDataBytes = 187696;
inline constexpr uint32_t kBattleSnapshotBattleSecondBytes = 206528;
inline constexpr uint32_t kBattleSnapshotActorBytes = 92024;
inline constexpr uint32_t kBattleSnapshotStageBytes = 92016;

// ---------------------------------------------------------------- the block
struct BattleSnapshotBlock {
  uint8_t valid;  // 1 once InitBattleSnapshot has finished
  uint8_t spare;
  uint8_t pad0[2];
  int32_t side;  // -1 none; 0 for request mode 0, 1 for request mode 2
  // The shared battle parameter record and the two bytes after it.
  BattleParamRecord params;
  uint8_t paramTail[2];
  uint8_t pad1[2];
  BattleRequest request;
  // The live progress copy followed by the 83 item records.
  ProgressPayload progress;
  uint8_t battleData[kBattleSnapshotBattleDataBytes];
  uint8_t battleSecond[kBattleSnapshotBattleSecondBytes];
  uint8_t actor[kBattleSnapshotActorBytes];
  uint8_t stage[kBattleSnapshotStageBytes];
};
static_assert(sizeof(BattleSnapshotBlock) == kBattleSnapshotBytes);
static_assert(offsetof(BattleSnapshotBlock, side) == 4);
static_assert(offsetof(BattleSnapshotBlock, params) == 8);
static_assert(offsetof(BattleSnapshotBlock, paramTail) == 412);
static_assert(offsetof(BattleSnapshotBlock, request) == 416);
static_assert(offsetof(BattleSnapshotBlock, progress) == 628);
static_assert(offsetof(BattleSnapshotBlock, battleData) == 41256);
static_assert(offsetof(BattleSnapshotBlock, battleData) % 8 == 0);
static_assert(offsetof(BattleSnapshotBlock, battleSecond) % 8 == 0);
static_assert(offsetof(BattleSnapshotBlock, actor) % 8 == 0);
static_assert(offsetof(BattleSnapshotBlock, stage) % 8 == 0);

// -------------------------------------------------------------- table life
// The global block: null until AllocateBattleSnapshotBlock, which builds it
// in its reset state (nothing when it exists; false when the program heap
// has no room). ReleaseBattleSnapshotBlock frees it and clears the pointer.
BattleSnapshotBlock* GetBattleSnapshotBlock();
bool AllocateBattleSnapshotBlock();
void ReleaseBattleSnapshotBlock();
// The root's entry; the block keeps no saved state.
extern const GameStateTableOps kBattleSnapshotBlockOps;

// The reset of the game state: every byte zero (valid flag clear), side
// word -1. Nothing for null.
void ResetBattleSnapshot(BattleSnapshotBlock* block);

// ------------------------------------------- initialisers and the part hook
// Constructs one part in place; `bytes` is the part's size. The battle,
// actor and stage code give the initialiser of their part as the
// StateServices member `battleSnapshotParts` (state_services.h); a part
// without one stays cleared.
using BattleSnapshotPartInit = void (*)(uint8_t* part, uint32_t bytes);
// The part's area and size; null and 0 for a null block or another part.
uint8_t* GetBattleSnapshotPart(BattleSnapshotBlock* block, int32_t part);
uint32_t GetBattleSnapshotPartBytes(int32_t part);

// Prepares the block for a battle started afresh, in this order: every
// byte cleared, side word -1, the shared battle parameter record with its
// two following bytes and the battle request copied in, the four parts
// initialised (battle data, second battle part, actor, stage), the side
// word set from the request's mode field (0 gives 0, 2 gives 1, any other
// value leaves -1) and last the valid flag. The progress copy is left
// clear: the battle fills it when it writes the snapshot. Nothing for null.
void InitBattleSnapshot(BattleSnapshotBlock* block);

// -------------------------------------------------------------- serialiser
// The whole block as one run of 619,520 bytes, in memory order in modes 0
// and 1 and reversed (last byte first) in modes 2 and 3. False, with the
// block untouched, for a null block or when the stream has no room for all
// of it.
bool SerializeBattleSnapshot(CArchive* archive, BattleSnapshotBlock* block);
