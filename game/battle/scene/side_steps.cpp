/*
 * Keeps both sides' records current through StepBattleSides, which finishes the five steps of side
 * 0 before it starts side 1. Level bands and troop sums are worked out anew on each call, while
 * income, counters and timed effects carry their state between calls in the side record. Scene
 * services are tested for null before they are called. The territory test and the army removals
 * stand apart from these steps.
 */
#include "game/battle/scene/side_steps.h"

#include <algorithm>
#include <limits>

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/sim/key_list.h"

namespace {

constexpr int32_t kNoAreaEntry = kBattleAreas;
// The troop sums index the set-up entries by army.
static_assert(kSideTroopArmies <= kBattleSideSetupEntries);

bool IsStepSide(const BattleDataBlock* block, int32_t side) {
  return block != nullptr && side >= 0 && side < kBattleDataSides;
}

bool IsPlayersSide(int32_t side) {
  for (int32_t p = 0; p < kBattlePlayerCount; ++p) {
    const BattlePlayerRecord* player = GetTakingPartPlayerRecord(p);
    if (player != nullptr && player->side == side) return true;
  }
  return false;
}

int32_t HeldBases(const BattleDataBlock& block, int32_t side) {
  int32_t held = 0;
  for (const BattleBaseRecord& base : block.bases) {
    if (IsBaseValid(base) && base.owner == side) ++held;
  }
  return std::min(held, kSideIncomeMostBases);
}

void Saturating(uint32_t* counter) {
  if (*counter < std::numeric_limits<uint32_t>::max()) ++*counter;
}

template <int32_t Capacity>
bool RemoveFromList(BattleByteList<Capacity>* list, int32_t army) {
  // A count read from a save may lie outside the list; only the entries a
  // walk may read take part, and the count left is that size less one.
  int32_t count = list->Size();
  // The search works on a local count, so an army that is not listed leaves the stored count as it
  // was, even one outside the list.
  if (!RemoveFirstKey<uint8_t>(list->entries, &count, static_cast<uint8_t>(army))) return false;
  list->count = count;
  return true;
}

BattleSideRecord* SideOfArmy(BattleDataBlock* block, int32_t army) {
  if (block == nullptr || army < 0 || army >= kBattleArmies) return nullptr;
  // The army's own record picks the list, so an army has to be removed before its side is changed
  // or cleared; afterwards the old side's list would keep it.
  const int32_t side = block->armies[army].side;
  return side >= 0 && side < kBattleDataSides ? &block->sides[side] : nullptr;
}

}  // namespace

void StepBattleSides(BattleDataBlock* block) {
  if (block == nullptr) return;
  const uint32_t frame = GetModeFrameCounter();
  for (int32_t side = 0; side < kBattleDataSides; ++side) {
    UpdateSideLevel(block, side);
    StepSideIncome(block, side, frame);
    SumSideTroops(block, side);
    StepSideCounters(block, side);
    StepSideTimers(block, side, frame);
  }
}

void UpdateSideLevel(BattleDataBlock* block, int32_t side) {
  if (!IsStepSide(block, side)) return;
  block->requestSetup.levelBands[side] = GetSideLevelBand(block->sides[side].sideLevel, 0);
}

void StepSideIncome(BattleDataBlock* block, int32_t side, uint32_t frame) {
  if (!IsStepSide(block, side)) return;
  if (frame % kSideIncomePeriod != static_cast<uint32_t>(30 * side)) return;
  // The clock stands while some pauses still step the records: one
  // payment per counter value.
  uint32_t& paidAt = block->sides[side].incomePaidFrame;
  if (paidAt == frame) return;
  const int32_t bases = HeldBases(*block, side);
  const BattleSceneServices& services = GetBattleSceneServices();
  if (bases == 0 || services.sideIncomeFactor == nullptr || services.addSideValue == nullptr) return;
  // Marked only after the checks above: a frame on which the side held no base, or a service was
  // absent, stays unpaid and may still be paid by a repeated step.
  paidAt = frame;
  int32_t parameter = 0;
  if (!GetBattleAiServices().tuningParameter(kSideIncomeParameter, &parameter)) parameter = 0;
  // The division by 1000 comes first and drops the remainder: a parameter of 2500 counts as 2, and
  // a factor of 150 then pays 2 x 150 / 100 = 3.
  const int64_t income = static_cast<int64_t>(parameter / 1000) * services.sideIncomeFactor(bases) / 100;
  services.addSideValue(side, static_cast<int32_t>(std::clamp<int64_t>(income, INT32_MIN, INT32_MAX)));
}

void SumSideTroops(BattleDataBlock* block, int32_t side) {
  if (!IsStepSide(block, side)) return;
  BattleSideRecord& record = block->sides[side];
  // Summed in 64 bits and stored only after the loop, so the record does not pass through partial
  // sums and large totals end at the 32-bit limits instead of wrapping.
  int64_t total = 0;
  int64_t current = 0;
  for (int32_t n = 0; n < record.regularArmies.Size(); ++n) {
    const int32_t army = record.regularArmies.entries[n];
    if (army >= kSideTroopArmies) continue;
    const BattleArmyRecord& armyRecord = block->armies[army];
    if (armyRecord.side < 0 || armyRecord.side >= kBattleDataSides) continue;
    if ((armyRecord.flags & (kArmyFlagOut | kArmyFlagWithdrawn)) != 0) continue;
    const SideSetupEntry& entry = block->sideSetup[army];
    if (entry.state == 1 || entry.state == 2) continue;
    total += entry.troopValues[0];
    current += entry.troopValues[1];
  }
  record.troopTotal = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  record.currentTroops = static_cast<int32_t>(std::clamp<int64_t>(current, INT32_MIN, INT32_MAX));
}

void StepSideCounters(BattleDataBlock* block, int32_t side) {
  if (!IsStepSide(block, side)) return;
  BattleSideRecord& record = block->sides[side];
  if (IsPlayersSide(side)) {
    Saturating(&record.playerFrames);
    return;
  }
  Saturating(&record.otherFrames);
  // A countdown at 0 or below is idle. From 1 it drops to 0 and calls the end service; the next
  // frame stops here, so the call is not repeated. While the side is a player's the countdown
  // stands still.
  if (record.countdown <= 0) return;
  if (--record.countdown != 0) return;
  if (const auto end = GetBattleSceneServices().sideCountdownEnd) end(side);
}

void StepSideTimers(BattleDataBlock* block, int32_t side, uint32_t frame) {
  if (!IsStepSide(block, side)) return;
  BattleSideRecord& record = block->sides[side];
  const int64_t now = frame;
  int32_t& first = record.effectEnds[0];
  int32_t& second = record.effectEnds[1];
  if (first != -1) {
    // The end frame still belongs to the effect: with an end of 500, frame 500 can report 0
    // remaining and frame 501 switches it off.
    if (now > first) {
      first = -1;
    } else if (GetGameModeState()->situation.load(std::memory_order_relaxed) == kSideTimedReportMode &&
               second == -1) {
      if (const auto report = GetBattleSceneServices().sideRemainingTime) report(static_cast<int32_t>(first - now));
    }
  }
  if (second == -1) return;
  if (now > second) {
    second = -1;
    // The factors go back to 1.0 on this one frame; with the effect off, the return above leaves
    // them untouched.
    record.speedFactor = 1.0f;
    record.secondSpeedFactor = 1.0f;
  } else if (second > 0) {
    record.speedFactor = kSideSlowedSpeed;
    record.secondSpeedFactor = kSideSlowedSpeed;
  }
}

bool IsPointInSideTerritory(const float point[4], int32_t side) {
  const BattleDataBlock* block = GetBattleDataBlock();
  const BattleGridCell* cell = point != nullptr ? GetGridCellAt(point) : nullptr;
  if (block == nullptr || cell == nullptr || cell->value >= kNoAreaEntry) return false;
  // Ownership is looked up from cell to area to base, so a base changing hands moves all its areas
  // at once.
  const int32_t base = block->areas[cell->value].base;
  if (base >= kBattleBases) return true;
  return side > 1 || block->bases[base].owner == side;
}

bool RemoveArmyFromSide(BattleDataBlock* block, int32_t army) {
  BattleSideRecord* side = SideOfArmy(block, army);
  return side != nullptr && RemoveFromList(&side->regularArmies, army);
}

bool RemoveArmyFromSideSpecial(BattleDataBlock* block, int32_t army) {
  BattleSideRecord* side = SideOfArmy(block, army);
  return side != nullptr && RemoveFromList(&side->specialArmies, army);
}
