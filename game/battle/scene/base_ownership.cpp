/*
 * Recomputes what depends on a base's owner and tells the players about it. A breadth-first walk
 * over neighbour slots finds the bases that hang together under one side. Whether that walk meets
 * the side's main base gives the in-play byte, and the exposed bit then follows from that byte and
 * the owners around. The command functions reset player orders that name the changed base, and the
 * notice functions gather words and post them as events. The new owner must be in the base record
 * before the flags are refreshed or ReleasePlayerBaseCommands runs.
 */
#include "game/battle/scene/base_ownership.h"

#include <algorithm>

#include "game/battle/event/battle_notices.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_player_records.h"
#include "game/battle/scene/notice_words.h"

namespace {

bool IsBaseIndex(int32_t base) { return base >= 0 && base < kBattleBases; }

// The base's owner as a side index, or 2.
int32_t OwnerOf(const BattleBaseRecord& base) { return base.owner == 0 || base.owner == 1 ? base.owner : 2; }

// The main base of side 0 or 1 (20 none).
int32_t MainBaseOf(const BattleDataBlock& block, int32_t side) {
  if (side != 0 && side != 1) return kBattleNoBase;
  const int32_t base = block.sides[side].homeBase;
  // A stored home base outside the table becomes kBattleNoBase, so a caller may index the bases
  // with any other answer.
  return IsBaseIndex(base) ? base : kBattleNoBase;
}

// The base's grid cell (x, z), each 0 when off the grid.
void BaseCell(const BattleBaseRecord& base, int32_t* x, int32_t* z) {
  const float point[4] = {base.position[0], base.position[1], base.position[2], 1.0f};
  int32_t index = 0;
  // Cells are numbered row by row, index = z * kBattleGridSide + x. A miss falls back to index 0,
  // so a base off the grid gives the same (0, 0) as one in the first cell.
  if (GetGridCellAt(point, &index) == nullptr) index = 0;
  *x = index % kBattleGridSide;
  *z = index / kBattleGridSide;
}

}  // namespace

// Follows the group to its route node and the node to its base. The node's base comes back as
// stored, so callers compare it with a known index instead of indexing with it.
int32_t BaseUnderGroup(const BattleDataBlock& block, int32_t group) {
  if (group < 0 || group >= kBattleGroups) return kBattleNoBase;
  const int32_t node = block.groups[group].node;
  if (node < 0 || node >= kBattleRouteNodes) return kBattleNoBase;
  return block.routeNodes[node].base;
}

// ------------------------------------------------- the link walk and flags

int32_t CollectConnectedBases(int32_t out[kBattleBases], int32_t base, int32_t side) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || out == nullptr || !IsBaseIndex(base)) return 0;
  // The visit list: (base, parent) pairs in the order they were reached.
  int32_t visited[kBattleBases];
  int32_t depth[kBattleBases];
  int32_t visitCount = 0;
  // The start goes in untested: its own owner, state and linkable bit are not looked at, so a
  // valid call gives at least one base.
  visited[visitCount] = base;
  depth[visitCount++] = 0;
  int32_t count = 0;
  // The visit list doubles as the queue: neighbours are appended at its end while `at` moves
  // through it. If 4, 9 and 12 form a chain of linkable bases of `side`, a start at 4 lists 4, 9,
  // 12 at depths 0, 1, 2.
  for (int32_t at = 0; at < visitCount; ++at) {
    const int32_t current = visited[at];
    if (std::find(out, out + count, current) == out + count) out[count++] = current;
    if (depth[at] > kBaseLinkDepth) continue;
    for (const uint8_t neighbour : block->bases[current].neighbours) {
      // Slots behind the first empty one are not read here, whereas UpdateBaseExposed skips such a
      // slot and goes on.
      if (neighbour >= kBattleBases) break;
      const BattleBaseRecord& next = block->bases[neighbour];
      if (next.state == kBaseNoState || next.owner != side || (next.baseFlags & kBaseFlagLinkable) == 0) continue;
      // Keeps each base to one entry, which ends the walk on a ring of bases and holds both arrays
      // within kBattleBases entries.
      if (std::find(visited, visited + visitCount, neighbour) != visited + visitCount) continue;
      visited[visitCount] = neighbour;
      depth[visitCount++] = depth[at] + 1;
    }
  }
  return count;
}

void UpdateBaseInPlay(int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsBaseIndex(base)) return;
  BattleBaseRecord& record = block->bases[base];
  if (!IsBaseValid(record)) return;
  const int32_t owner = OwnerOf(record);
  if (owner == 2) {
    record.connected = 0;
    return;
  }
  int32_t joined[kBattleBases];
  const int32_t count = CollectConnectedBases(joined, base, owner);
  const int32_t main = MainBaseOf(*block, owner);
  // A main base finds itself as the walk's first entry, so it is in play while its own side holds
  // it. Once the other side holds it, the walk's owner test keeps it out, and its former side's
  // bases drop to 0 when they are next updated.
  record.connected = main != kBattleNoBase && std::find(joined, joined + count, main) != joined + count ? 1 : 0;
}

void UpdateBaseExposed(BattleBaseRecord* base, int32_t index) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || base == nullptr) return;
  // Reads the byte UpdateBaseInPlay wrote, so that must have run for this base since the last
  // change of hands.
  if (base->connected == 0) {
    base->baseFlags &= ~kBaseFlagExposed;
    return;
  }
  const int32_t owner = OwnerOf(*base);
  for (const uint8_t neighbour : base->neighbours) {
    if (neighbour >= kBattleBases) continue;
    // OwnerOf folds values other than 0 and 1 into 2, so a neutral neighbour exposes the base just
    // as an enemy one does.
    if (OwnerOf(block->bases[neighbour]) != owner) {
      base->baseFlags |= kBaseFlagExposed;
      return;
    }
  }
  for (int32_t other = 0; other < kBattleBases; ++other) {
    const BattleBaseRecord& candidate = block->bases[other];
    if (other == index || !IsBaseValid(candidate) || (candidate.baseFlags & kBaseFlagLinkable) == 0) continue;
    // One such base anywhere on the map, neutral ones included, is enough to clear the bit, since
    // no neighbour of this base has another owner.
    if (OwnerOf(candidate) != owner) {
      base->baseFlags &= ~kBaseFlagExposed;
      return;
    }
  }
  // Nothing of the enemy's is left to link to: only the enemy's own main
  // base stands open.
  const int32_t enemyMain = MainBaseOf(*block, owner == 0 ? 1 : 0);
  // The base at `index` is held by `owner`, so a match means that side holds the other side's home
  // base.
  if (enemyMain != kBattleNoBase && enemyMain == index) {
    base->baseFlags |= kBaseFlagExposed;
  } else {
    base->baseFlags &= ~kBaseFlagExposed;
  }
}

void UpdateBaseExposedAt(int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsBaseIndex(base)) return;
  UpdateBaseExposed(&block->bases[base], base);
}

// If main base 4 reaches 12 only through 9, losing 9 sets 12's connected byte to 0 although 12
// itself did not change.
void RefreshBaseOwnershipFlags() {
  if (GetBattleDataBlock() == nullptr) return;
  // In play first: the exposed bit reads it.
  for (int32_t b = 0; b < kBattleBases; ++b) UpdateBaseInPlay(b);
  for (int32_t b = 0; b < kBattleBases; ++b) UpdateBaseExposedAt(b);
}

// --------------------------------------------------- the players' base commands

int32_t ReleasePlayerBaseCommands(BattleEventSystem* system, int32_t base) {
  BattleDataBlock* block = GetBattleDataBlock();
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (block == nullptr || players == nullptr || !IsBaseIndex(base)) return 0;
  constexpr int32_t kTakeCommand = 1;
  constexpr int32_t kHoldCommand = 2;
  constexpr int32_t kMostCompleted = 9999;
  const int32_t owner = block->bases[base].owner;
  int32_t reset = 0;
  for (BattlePlayerRecord& player : players->players) {
    if (player.targetBase != base) continue;
    bool lapses = true;
    if (player.orderKind == kTakeCommand && owner == 0) {
      // A player without a valid group or node gets kBattleNoBase, which cannot match because
      // `base` has passed IsBaseIndex.
      if (BaseUnderGroup(*block, player.group) == base) {
        // The army's success message joins here with its owner.
        block->completedBaseCommands = std::min(block->completedBaseCommands + 1, kMostCompleted);
        lapses = false;
      }
    } else if (!(player.orderKind == kHoldCommand && owner == 1)) {
      // A take command stays open while side 0 does not hold the base, and a hold command until
      // side 1 does; other kinds are left alone.
      continue;
    }
    // The message has to go first, because the reset below clears the order army it names.
    if (lapses) PostArmyWithdrawMessage(system, player.orderArmy);
    ResetPlayerFollow(&player);
    ++reset;
  }
  return reset;
}

int32_t SettleSeizedBaseCommands(int32_t base, int32_t side, int32_t caster) {
  BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  if (GetBattleDataBlock() == nullptr || players == nullptr || !IsBaseIndex(base)) return 0;
  constexpr int32_t kTakeCommand = 1;
  constexpr int32_t kHoldCommand = 2;
  int32_t reset = 0;
  for (BattlePlayerRecord& player : players->players) {
    if (player.targetBase != base) continue;
    // Take orders are judged by army alone and hold orders by side alone. With caster 7, a take
    // order of army 7 stays and one of army 12 is reset, whatever `side` is. The kept order still
    // names the base, so ReleasePlayerBaseCommands can complete it later.
    const bool lapses = player.orderKind == kTakeCommand ? player.army != caster
                                                         : player.orderKind == kHoldCommand && side == 1;
    if (!lapses) continue;
    ResetPlayerFollow(&player);
    ++reset;
  }
  return reset;
}

// ------------------------------------------------------------------ notices

bool PostBaseCapturedNotice(BattleEventSystem* system, int32_t side, int32_t base, int32_t player, int32_t army) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsBaseIndex(base)) return false;
  const BattleBaseRecord& record = block->bases[base];
  if ((record.baseFlags & kBaseFlagQuietCapture) != 0) return false;
  // An army index outside the table, such as the 250 for none, leaves `taker` null, and the notice
  // then names the side through its commander's army.
  const BattleArmyRecord* taker = army >= 0 && army < kBattleArmies ? &block->armies[army] : nullptr;
  const int32_t sideValue = side == 0 || side == 1 ? block->sides[side].commanderArmy : -1;
  int32_t x = 0;
  int32_t z = 0;
  BaseCell(record, &x, &z);
  bool playersSide = false;
  if (const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock()) {
    for (int32_t p = 0; p < std::min(players->playerCount, kBattlePlayerCount); ++p) {
      playersSide = playersSide || players->players[p].side == side;
    }
  }
  NoticeWords words;
  if (!playersSide) {
    // Told to both sides alike.
    words.Cell(x, z);
    if (taker == nullptr) {
      words.Message(kNoticeBaseTakenBySide, {kNoticeTagSide, sideValue}, {kNoticeTagBase, base}, {}, 3, 3);
    } else {
      words.Message(kNoticeBaseTakenByArmy, {kNoticeTagOfficer, taker->officer}, {kNoticeTagSide, taker->side},
                    {kNoticeTagBase, base}, 3, 3);
    }
    return words.Post(system, kNoticeIdSide);
  }
  if (player == 0 || player == 1) words.PlayerTag(player);
  words.Cell(x, z);
  constexpr int32_t kTextTakenByArmy = 0;
  constexpr int32_t kTextTakenBySide = 2;
  if (taker == nullptr) {
    words.Message(kTextTakenBySide, {kNoticeTagSide, sideValue}, {}, {}, side, 3);
  } else {
    // The base tag carries the record's captureText here, while the notice told to both sides
    // carries the base index.
    words.Message(kTextTakenByArmy, {kNoticeTagOfficer, taker->officer}, {kNoticeTagSide, taker->side},
                  {kNoticeTagBase, record.captureText}, side, 3);
  }
  return words.Post(system, kNoticeIdPlayer);
}

bool PostMainBaseNotice(BattleEventSystem* system, int32_t side) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || (side != 0 && side != 1)) return false;
  NoticeWords words;
  // The taker's own commander fills the side tag, and `side` stands where the notice told to both
  // sides passes 3.
  words.Message(side == 0 ? kNoticeMainBaseSideZero : kNoticeMainBaseSideOne,
                {kNoticeTagSide, block->sides[side].commanderArmy}, {}, {}, side, 3);
  return words.Post(system, kNoticeIdPlayer);
}

bool PostRearThreatEvent(BattleEventSystem* system) {
  const BattleDataBlock* block = GetBattleDataBlock();
  constexpr int32_t kThreatArmy = 21;
  constexpr int32_t kCommandShowArmy = 400;
  constexpr int32_t kCommandArmyOrder = 460;
  constexpr int32_t kCommandArmyDisplay = 600;
  constexpr int32_t kThreatOrder = 15;
  constexpr int32_t kThreatText = 76;
  if (block == nullptr || system == nullptr) return false;
  const int32_t main = MainBaseOf(*block, 1);
  if (main == kBattleNoBase) return false;
  int32_t mainX = 0;
  int32_t mainZ = 0;
  BaseCell(block->bases[main], &mainX, &mainZ);
  const BattleArmyRecord& army = block->armies[kThreatArmy];
  int32_t armyCell = 0;
  const BattleGridCell* cell = GetGridCellAt(army.position, &armyCell);
  // An army off the grid is given cell (0, 0), and onGroupNode is then false because it needs a
  // cell.
  if (cell == nullptr) armyCell = 0;
  const int32_t group = GetArmyCurrentGroup(army);
  const bool onGroupNode =
      cell != nullptr && group >= 0 && group < kBattleGroups && cell->routeNodes[0] == block->groups[group].node;
  // The scene's display byte picks the army's display mode; no owner gives
  // it yet, so it reads 0 (mode 2).
  constexpr int32_t kDisplayMode = 2;
  NoticeWords event;
  // The three commands share one event, so they are posted together and in this order. Only this
  // one carries the main base's cell; the order below carries the army's own.
  event.Raw({kCommandShowArmy, kThreatArmy, mainX, mainZ});
  event.Raw({kCommandArmyOrder, kThreatArmy, kThreatOrder, kBattleNoArmy, 0, kBattleNoBase, 1,
             armyCell % kBattleGridSide, armyCell / kBattleGridSide, onGroupNode ? 1 : 0, 0});
  event.Raw({kCommandArmyDisplay, kThreatArmy, kDisplayMode});
  // The text follows only an accepted event, so no threat is announced without its commands. A
  // false from the last post means the event went out but the notice did not.
  if (!event.Post(system, kNoticeIdRearThreat)) return false;
  NoticeWords notice;
  notice.Message(kThreatText, {kNoticeTagOfficer, army.officer}, {}, {}, 1, 3);
  return notice.Post(system, kNoticeIdPlayer);
}
