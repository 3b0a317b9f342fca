/*
 * Decides when the computer's armies use the stratagems in their item slots. Two paths share the
 * slot tests: an army decides for itself and starts a board record straight away, paying points
 * and setting a wait its whole side shares, while a side's request step only queues a request for
 * a stratagem one of its armies could use and charges nothing. The army's path also reads the
 * side's queued requests, so it does not cast a stratagem already asked for. The order of the
 * tests matters, because it settles which random draws are made.
 */
#include "game/battle/stratagem/stratagem_choice.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/core/shared_random.h"
#include "game/battle/ai/army_orders.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/item_slot_services.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_conditions.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/ui/list_sort/list_sort.h"

// Sections: shared pieces, slot tests, the army's decision, the side's
// request.

namespace {

constexpr int32_t kLastSetupArmy = kBattleSideSetupEntries - 1;
constexpr int32_t kLastStratagemRow = kStratagemEffectCount - 1;
constexpr int32_t kLastStratagemId = kStratagemIds - 1;
constexpr uint32_t kArmyFlag8 = 0x8u;
constexpr int32_t kCastStratagemOrder = 35;
constexpr int32_t kDecisionPhases = 10;
// Twice kDecisionPhases, which is what makes the points grow on every second turn of an army.
constexpr int32_t kPointGrowthPeriod = 20;
constexpr int32_t kTicksPerSecond = 60;
constexpr uint32_t kSideRequestsOffFlag = 0x2u;
constexpr int32_t kMostLevel = kSideStratagemLevels - 1;
// The request a side posts: order kind 0 (the cast order) for one army.
constexpr uint8_t kSideRequestOrderKind = 0;
constexpr uint8_t kSideRequestArmies = 1;
constexpr int8_t kSideRequestNoPoint = 40;

SideSetupEntry* SetupEntryOf(BattleDataBlock* block, int32_t army) {
  if (block == nullptr || army < 0 || army > kLastSetupArmy) return nullptr;
  return &block->sideSetup[army];
}

// Battle parameter `entry` in whole units (thousandths divided by 1,000,
// cut toward zero); 0 without the table.
int32_t WholeParameter(int32_t entry) {
  int32_t value = 0;
  if (!GetBattleAiServices().tuningParameter(entry, &value)) return 0;
  return value / 1000;
}

// One draw below `spread`; 0, with no draw, for a spread below 2.
int32_t SpreadDraw(int32_t spread) { return spread < 2 ? 0 : static_cast<int32_t>(RandomInt(uint32_t(spread))); }

// Points kept at 0 or more first, then at `most` or less.
int32_t KeepPoints(int64_t points, int32_t most) {
  if (points < 0) points = 0;
  if (points > most) points = most;
  return static_cast<int32_t>(points);
}

uint32_t TickAfter(uint32_t now, int64_t ticks) {
  // The sum is made in 64 bits and clamped, so a negative wait near the battle's start gives 0
  // instead of wrapping: now 100 with -300 ticks gives 0.
  const int64_t at = int64_t{now} + ticks;
  return static_cast<uint32_t>(std::clamp<int64_t>(at, 0, std::numeric_limits<uint32_t>::max()));
}

// The stratagem row of slot `slot` of `entry` (0..111); null when the slot
// is empty or names no row.
const StratagemEffectRecord* SlotRow(const SideSetupEntry& entry, int32_t slot) {
  const int32_t stratagem = entry.itemSlots[slot];
  if (stratagem < 0 || stratagem > kLastStratagemRow) return nullptr;
  return GetStratagemRow(stratagem);
}

// The side request records of the battle; null without a simulation
// block or for another side.
SideRequestRecord* SideRequests(int32_t side) {
  BattleSimBlock* block = GetBattleSimBlock();
  return block != nullptr && IsSide(side) ? &block->sideRequests[side] : nullptr;
}

}  // namespace

// ------------------------------------------------------------ slot tests

bool CanUseStratagemSlot(int32_t slot, int32_t army, bool withPlaceTest) {
  if (!IsItemSlotFree(army, slot) || !IsItemSlotReady(army, slot) || !CanPayForItem(army, slot)) return false;
  // The target search runs only after the three slot tests have passed, and only when asked for.
  return !withPlaceTest || GetStratagemServices().hasStratagemTarget(slot, army, nullptr);
}

int32_t FindUsableStratagemSlot(int32_t army, bool againstDefenders) {
  const SideSetupEntry* entry = SetupEntryOf(GetBattleDataBlock(), army);
  if (entry == nullptr) return kNoUsableStratagemSlot;
  const uint32_t bit = againstDefenders ? kStratagemAgainstDefenders : kStratagemAgainstBase;
  for (int32_t slot = 0; slot < kSideSetupItemSlots; ++slot) {
    const StratagemEffectRecord* row = SlotRow(*entry, slot);
    if (row == nullptr || (StratagemConditionMask(row) & bit) == 0) continue;
    // The target search is left out here, so a slot returned may still have no target.
    if (CanUseStratagemSlot(slot, army, false)) return slot;
  }
  return kNoUsableStratagemSlot;
}

void SpendStratagemPoints(int32_t army, int32_t slot) {
  SideSetupEntry* entry = SetupEntryOf(GetBattleDataBlock(), army);
  if (entry == nullptr || slot < 0 || slot >= kSideSetupItemSlots) return;
  if (GetStratagemRow(entry->itemSlots[slot]) == nullptr) return;
  // A negative cost gives points, still within the maximum.
  const int32_t cost = StratagemCost(entry->itemSlots[slot]);
  // With 5 points a cost of 8 leaves 0; with 95 of at most 100 a cost of -10 makes 105, cut to
  // 100.
  entry->costPool = KeepPoints(int64_t{entry->costPool} - cost, entry->poolMax);
}

// ------------------------------------------------------ the army's decision

void ChooseArmyStratagem(int32_t army) {
  BattleDataBlock* block = GetBattleDataBlock();
  SideSetupEntry* entry = SetupEntryOf(block, army);
  if (entry == nullptr) return;
  BattleArmyRecord& record = block->armies[army];
  if (IsPlayersArmy(record)) return;
  const uint32_t seconds = GetModeFrameSeconds();
  // Army 23 has phase 3, so it goes on in seconds 3, 13, 23 and so on. The test relies on one call
  // per second: a second call in the same second would decide and grow again.
  if (seconds % kDecisionPhases != static_cast<uint32_t>(army % kDecisionPhases)) return;
  // For army 23 this holds in seconds 13 and 33 but not in 3 or 23, so it gains one point every 20
  // seconds. The growth comes before the flag and wait tests below, so neither holds it back.
  if (seconds % kPointGrowthPeriod >= static_cast<uint32_t>(kDecisionPhases)) {
    entry->costPool = KeepPoints(int64_t{entry->costPool} + 1, entry->poolMax);
  }
  if ((record.flags & kArmyFlag8) != 0 || !IsSide(record.side)) return;
  BattleSideRecord& side = block->sides[record.side];
  const uint32_t now = GetModeFrameCounter();
  // The tick belongs to the side, so one army's cast holds back the side's other armies too.
  if (now < side.nextCastTick) return;

  const bool halfStrength = entry->strength >= entry->strengthMax / 2;
  bool idleAlly = false;
  for (int32_t i = 0; i < side.regularArmies.Size() && !idleAlly; ++i) {
    const int32_t ally = side.regularArmies.entries[i];
    // The limit is tested first because only set-up armies have an entry to index.
    idleAlly = ally <= kLastSetupArmy && block->sideSetup[ally].busy == 0;
  }
  // The stratagem the army's cast order is carrying out is not chosen
  // again, and the points must still cover it.
  int32_t current = -1;
  int32_t currentCost = 0;
  const ArmyAiRecord* ai = GetArmyAiRecord(army);
  if (ai != nullptr && ai->order == kCastStratagemOrder) {
    current = ArmyItemSlotStratagem(*ai);
    if (GetStratagemRow(current) != nullptr) currentCost = StratagemCost(current);
  }
  // The points must be strictly greater: with a running cast of cost 30, 30 points stop here and
  // 31 go on. Without such a cast the limit is 0, so an empty pool stops here.
  if (entry->costPool <= currentCost) return;

  const StratagemServices& services = GetStratagemServices();
  const SideRequestRecord* requests = SideRequests(record.side);
  for (int32_t slot = 0; slot < kSideSetupItemSlots; ++slot) {
    const int32_t stratagem = entry->itemSlots[slot];
    if (stratagem < 0 || stratagem > kLastStratagemId || stratagem == current) continue;
    if (IsStratagemRequested(requests, stratagem) || services.isStratagemBlocked(stratagem)) continue;
    if (!CanUseStratagemSlot(slot, army, true)) continue;
    const StratagemEffectRecord* row = GetStratagemRow(stratagem);
    // With a rarity of 4 the draw gives 0 to 3 and 0 skips the slot, about one time in four. A
    // negative rarity is raised to 0 first, as the unsigned cast would turn it into a huge bound.
    // Moving this draw before or after another test changes the sequence of later random numbers.
    if (row == nullptr || RandomInt(static_cast<uint32_t>(std::max(StratagemRarity(row), 0))) == 0) continue;
    const uint32_t mask = StratagemConditionMask(row);
    // The gates apply only to rows that carry their bit; a row without it passes whatever the
    // army's state.
    if ((mask & kStratagemNeedsHalfStrength) != 0 && !halfStrength) continue;
    if ((mask & kStratagemNeedsIdleAlly) != 0 && !idleAlly) continue;
    if (!StratagemConditionsHold(army, stratagem)) continue;

    // A full board refuses the cast, but the points and the side's wait
    // are charged all the same.
    const hxgl::S_VECTOR4 point{record.position[0], record.position[1], record.position[2], 1.0f};
    AllocStratagemRecord(army, GetStratagemBoard(), slot, &point);
    SpendStratagemPoints(army, slot);
    const int32_t interval = WholeParameter(kArmyCastIntervalEntry);
    const int32_t spread = WholeParameter(kArmyCastSpreadEntry);
    // Two draws taken from each other spread the wait evenly to both sides of the interval, with
    // small shifts likelier than large ones.
    const int32_t a = SpreadDraw(spread);
    const int32_t b = SpreadDraw(spread);
    // With interval 30, spread 10 and draws 7 and 2 the wait is 1,800 + 300 = 2,100 ticks.
    side.nextCastTick = TickAfter(now, int64_t{kTicksPerSecond} * interval + int64_t{kTicksPerSecond} * (a - b));
    // One decision casts at most one stratagem; later slots wait for the army's next turn.
    return;
  }
}

// --------------------------------------------------------- the side's request

void RequestSideStratagem(SideRequestRecord* record) {
  if (record == nullptr || TestGameModeFlags(kSideRequestsOffFlag, 0)) return;
  // The cool-down counts calls of this step.
  if (record->coolDown > 0) {
    --record->coolDown;
    return;
  }
  const int32_t base = WholeParameter(kSideRequestCoolDownEntry);
  const int32_t spread = WholeParameter(kSideRequestSpreadEntry);
  const int32_t a = SpreadDraw(spread);
  const int32_t b = SpreadDraw(spread);
  // Set before any candidate is looked at, so a call that finds nothing to request still waits.
  // Base 20 with draws 3 and 7 gives 16: sixteen calls count down and the seventeenth tries again.
  record->coolDown = base + a - b;

  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(record->player)) return;
  const BattleSideRecord& side = block->sides[record->player];
  int32_t candidates[kBattleSideSetupEntries];
  int32_t count = 0;
  for (int32_t i = 0; i < side.regularArmies.Size() && count < kBattleSideSetupEntries; ++i) {
    const int32_t army = side.regularArmies.entries[i];
    // Armies past the set-up entries have no item slots to search.
    if (army > kLastSetupArmy) continue;
    const BattleArmyRecord& candidate = block->armies[army];
    if ((candidate.flags & kArmyOutOfPlay) != 0 || IsPlayersArmy(candidate)) continue;
    candidates[count++] = army;
  }
  if (count == 0) return;
  // The search below takes the first fit, so without the shuffle the army listed first would be
  // favoured each time.
  ShuffleIds(count, candidates);

  const uint32_t now = GetModeFrameCounter();
  const int32_t levelRow = GetGameModeState()->situation.load(std::memory_order_relaxed);
  const bool rowValid = levelRow >= 0 && levelRow <= kMostLevel;
  const int32_t sideLevel = rowValid ? side.stratagemLevels[levelRow] : 0;
  const int64_t late = int64_t{kTicksPerSecond} * WholeParameter(kSideRequestLateEntry);
  // One of the two bits is wanted, never both: with a parameter of 600 seconds, tick 35,999 is
  // still early and tick 36,000 is late.
  const uint32_t timeBit = int64_t{now} >= late ? kStratagemSideLate : kStratagemSideEarly;
  const StratagemServices& services = GetStratagemServices();

  int32_t taken = -1;
  // The break below leaves only the slot loop; the test of `taken` here ends the army loop.
  for (int32_t c = 0; c < count && taken < 0; ++c) {
    const int32_t army = candidates[c];
    const SideSetupEntry& entry = block->sideSetup[army];
    for (int32_t slot = 0; slot < kSideSetupItemSlots; ++slot) {
      const StratagemEffectRecord* row = SlotRow(entry, slot);
      if (row == nullptr || (StratagemConditionMask(row) & timeBit) == 0) continue;
      if (!CanUseStratagemSlot(slot, army, true)) continue;
      // A class without a level index in the row is not held back by the
      // side's levels.
      const int32_t level = services.parameterRowLevel(levelRow, StratagemClass(row));
      // The class passes only while the side's level for the current situation is below its level
      // for that class: 2 against 3 passes, 2 against 2 does not. An invalid situation counts as
      // level 0.
      if (level >= 0 && level <= kMostLevel && sideLevel >= side.stratagemLevels[level]) continue;
      taken = entry.itemSlots[slot];
      break;
    }
  }
  if (taken < 0) return;

  SideRequestEntry request{};
  request.state = kSideRequestPending;
  // Due from the current tick, so the request itself adds no delay.
  request.dueTime = static_cast<int32_t>(now);
  request.secondWord = 0;
  request.orderKind = kSideRequestOrderKind;
  request.wanted = kSideRequestArmies;
  // Only the stratagem found is passed on; the army and slot that proved it usable are not named
  // in the request.
  request.stratagem = static_cast<int16_t>(taken);
  request.itemSlot = 255;
  request.targetArmy = static_cast<uint8_t>(kBattleNoArmy);
  request.targetBase = static_cast<uint8_t>(kBattleNoBase);
  request.area = kSimNoNode;
  request.pointIndex = kSideRequestNoPoint;
  request.point = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  EnqueueSideRequest(record, request);
}
