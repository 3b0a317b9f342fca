/*
 * Narrows the data block's bases to the candidates of one side and draws one of them. IsOpenBaseOf
 * and NeighbourHeldBy decide for both sides: an assault looks for enemy bases touching its own, a
 * reinforcement for own bases touching the enemy. Each pick collects in index order and ends in
 * PickOne, which turns an empty list into kBattleNoBase.
 */
#include "game/battle/stratagem/stratagem_base_picks.h"

#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"

namespace {

constexpr int32_t kReinforceBasesKind = 29;

bool IsOpenBaseOf(const BattleBaseRecord& base, int32_t side) {
  return base.owner == side && IsBaseValid(base) && (base.baseFlags & kBaseFlagClosed) == 0;
}

// Whether a neighbour of `base` is held by `side`.
bool NeighbourHeldBy(const BattleDataBlock& block, const BattleBaseRecord& base, int32_t side) {
  for (const uint8_t n : base.neighbours) {
    // The range test must come first, since neighbour bytes of kBattleBases or more name no entry
    // of block.bases.
    if (n < kBattleBases && block.bases[n].owner == side) return true;
  }
  return false;
}

int32_t PickOne(const int32_t* bases, int32_t count) {
  if (count <= 0) return kBattleNoBase;
  return bases[count < 2 ? 0 : static_cast<int32_t>(RandomInt(static_cast<uint32_t>(count)))];
}

}  // namespace

int32_t CollectTargetBases(int32_t side, int32_t* out, int32_t capacity) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || out == nullptr || !IsSide(side)) return 0;
  const int32_t enemy = 1 - side;
  int32_t count = 0;
  for (int32_t b = 0; b < kBattleBases && count < capacity; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (IsOpenBaseOf(base, enemy) && NeighbourHeldBy(*block, base, side)) out[count++] = b;
  }
  return count;
}

int32_t PickBaseFor(int32_t side) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(side)) return kBattleNoBase;
  int32_t bases[kBattleBases];
  const int32_t found = CollectTargetBases(side, bases, kBattleBases);
  const int32_t headquarters = block->sides[1 - side].homeBase;
  int32_t count = 0;
  for (int32_t i = 0; i < found; ++i) {
    // Compacts in place, which is sound because count cannot pass i: 3, 7, 9 with headquarters 7
    // becomes 3, 9.
    if (bases[i] != headquarters) bases[count++] = bases[i];
  }
  return PickOne(bases, count);
}

int32_t PickBase(int32_t side) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(side)) return kBattleNoBase;
  int32_t front[kBattleBases];
  int32_t own[kBattleBases];
  int32_t frontCount = 0;
  int32_t ownCount = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (!IsOpenBaseOf(base, side)) continue;
    own[ownCount++] = b;
    if (NeighbourHeldBy(*block, base, 1 - side)) front[frontCount++] = b;
  }
  // With open bases 2, 5, 8 and only 5 at the front, 5 is taken without a draw; with none at the
  // front, one of the three is drawn.
  return frontCount > 0 ? PickOne(front, frontCount) : PickOne(own, ownCount);
}

int32_t PickStratagemBase(int32_t kind, int32_t side) {
  return kind == kReinforceBasesKind ? PickBase(side) : PickBaseFor(side);
}
