/*
 * Keeps the one global battle snapshot and builds, clears and streams it as a flat run of bytes.
 * The slot template ties the global pointer to its construct and reset functions, and the
 * operations table offers the same steps to the root. InitBattleSnapshot fills a block from the
 * shared battle state and the current request, then hands each raw area to the initialiser
 * registered for it. SerializeBattleSnapshot moves those same bytes through an archive, so a
 * change to the block's layout is also a change to the stored form.
 */
#include "game/data/state/battle_snapshot_block.h"

// Sections: table life, the part hook, initialisers, serialiser.

#include <cstring>

#include "game/data/state/battle_state_block.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/serial_stream.h"

namespace {

BattleSnapshotBlock* g_battleSnapshot = nullptr;

void ConstructBattleSnapshot(BattleSnapshotBlock* block) { ResetBattleSnapshot(block); }

using BattleSnapshotSlot = GameStateTableSlot<BattleSnapshotBlock, g_battleSnapshot,
                                              ConstructBattleSnapshot, ResetBattleSnapshot>;

}  // namespace

// ---------------------------------------------------------------- table life

BattleSnapshotBlock* GetBattleSnapshotBlock() { return g_battleSnapshot; }
bool AllocateBattleSnapshotBlock() { return BattleSnapshotSlot::Allocate(); }
void ReleaseBattleSnapshotBlock() { BattleSnapshotSlot::Release(); }

const GameStateTableOps kBattleSnapshotBlockOps = {
    "BattleSnapshotBlock", AllocateBattleSnapshotBlock, BattleSnapshotSlot::ResetIfPresent,
    ReleaseBattleSnapshotBlock, nullptr, nullptr,
};

void ResetBattleSnapshot(BattleSnapshotBlock* block) {
  if (block == nullptr) return;
  std::memset(static_cast<void*>(block), 0, sizeof *block);
  // Has to follow the clear: a zeroed side word would read as side 0 instead of as no side.
  block->side = kBattleSnapshotNoSide;
}

// -------------------------------------------------------------- the part hook

uint8_t* GetBattleSnapshotPart(BattleSnapshotBlock* block, int32_t part) {
  if (block == nullptr) return nullptr;
  switch (part) {
    case BATTLE_SNAPSHOT_PART_BATTLE_DATA: return block->battleData;
    case BATTLE_SNAPSHOT_PART_BATTLE_SECOND: return block->battleSecond;
    case BATTLE_SNAPSHOT_PART_ACTOR: return block->actor;
    case BATTLE_SNAPSHOT_PART_STAGE: return block->stage;
    default: return nullptr;
  }
}

// Must name the same parts as GetBattleSnapshotPart. InitBattleSnapshot takes the pointer from one
// and the size from the other, so a size larger than its area would let an initialiser write into
// the part behind it.
uint32_t GetBattleSnapshotPartBytes(int32_t part) {
  switch (part) {
    case BATTLE_SNAPSHOT_PART_BATTLE_DATA: return kBattleSnapshotBattleDataBytes;
    case BATTLE_SNAPSHOT_PART_BATTLE_SECOND: return kBattleSnapshotBattleSecondBytes;
    case BATTLE_SNAPSHOT_PART_ACTOR: return kBattleSnapshotActorBytes;
    case BATTLE_SNAPSHOT_PART_STAGE: return kBattleSnapshotStageBytes;
    default: return 0;
  }
}

// ------------------------------------------------------------- initialisers

void InitBattleSnapshot(BattleSnapshotBlock* block) {
  if (block == nullptr) return;
  std::memset(static_cast<void*>(block), 0, sizeof *block);
  // The part initialisers may look at the block: until the valid flag is
  // set last, it reads as a snapshot of no side.
  block->side = kBattleSnapshotNoSide;

  // Points at static storage, so the result is never null, and the first call resets that storage
  // before it is read here.
  const BattleStateBlock* shared = GetBattleStateBlock();
  block->params = shared->params;
  block->paramTail[0] = shared->flags;
  block->paramTail[1] = shared->spare;
  const BattleRequest* request = GetBattleRequest();
  block->request = *request;

  const StateServices& services = GetStateServices();
  for (int32_t part = 0; part < BATTLE_SNAPSHOT_PART_COUNT; ++part) {
    if (const BattleSnapshotPartInit init = services.battleSnapshotParts[part]) {
      init(GetBattleSnapshotPart(block, part), GetBattleSnapshotPartBytes(part));
    }
  }

  if (request->requestKind == 0) {
    block->side = 0;
  } else if (request->requestKind == 2) {
    block->side = 1;
  }
  block->valid = 1;
}

// --------------------------------------------------------------- serialiser

bool SerializeBattleSnapshot(CArchive* archive, BattleSnapshotBlock* block) {
  if (archive == nullptr || block == nullptr || archive->HasFailed()) return false;
  // Checked before moving anything: a read that ran out would otherwise
  // zero the whole block.
  if (archive->GetSize() - archive->GetPosition() < sizeof *block) return false;
  // The one call serves both directions. Anything short of the full 619,520 bytes counts as
  // failure.
  return archive->SerializeBytes(block, sizeof *block) == sizeof *block;
}
