/*
 * Reads and adjusts the published battle data block for callers that know a side, base, army or
 * entry by its number. The number is first resolved to a record or tested against its table, and a
 * neutral value answers when that fails. AddSideBalance and LowerBaseValue write to the block,
 * with NudgeSideBalance choosing the amount for the former, while SortSetupEntriesByWeight
 * reorders the caller's own array. The item scale at the end reads the realm player and the item
 * table instead.
 */
#include "game/battle/mode/side_base_queries.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "game/battle/mode/battle_data_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/realm_player_record.h"

namespace {

constexpr int32_t kMainBaseKind = 1;
constexpr int32_t kMostCommanderValue = 48;
constexpr uint32_t kSideMaskBits = 0x3u;
constexpr uint32_t kArmyFirstOut = 0x1u;
constexpr uint8_t kWeightyState = 3;
constexpr int32_t kNoByteEntryCode = 128;
// A side byte of a byte entry: 0 open to the side, 2 open as a fallback.
constexpr uint8_t kByteEntryOpen = 0;
constexpr uint8_t kByteEntryFallback = 2;
// The state whose neighbour counts for one in the strongest-neighbour
// choice, whatever its durability.
constexpr int32_t kStrongestScoredState = 1;

// The pointer leads into the live block, so a write through it changes the battle itself.
BattleSideRecord* SideOf(int32_t side) {
  BattleDataBlock* block = GetBattleDataBlock();
  return block != nullptr && IsSide(side) ? &block->sides[side] : nullptr;
}

// The armies below this one may answer their side pairs' second values.
constexpr int32_t kPairedArmyLimit = 120;
static_assert(kPairedArmyLimit <= kBattleOrderEntries, "each paired army has an order entry");
// Where pair A and pair B lie among a side's six set-up values.
constexpr int32_t kSidePairAFirst = 0;
constexpr int32_t kSidePairBFirst = 4;

int32_t SideValueOfPair(const BattleArmyRecord* army, int32_t first) {
  const BattleSideRecord* side = army != nullptr ? SideOf(army->side) : nullptr;
  if (side == nullptr) return -1;
  // The army's order entry (armies 0..119 are the side order area's
  // entries by index) marks a player's army by its player word; the
  // battle set-up must hold the army too.
  const BattleDataBlock* block = GetBattleDataBlock();
  const int32_t index = army->index;
  // The index tests stand first because the operands run left to right and orders[index] must not
  // be read outside 0..119.
  const bool second = index >= 0 && index < kPairedArmyLimit && block != nullptr &&
                      *OrderEntryWordAt(&block->sideOrder.orders[index], kOrderWordHold) != 0 &&
                      FindSetupOfficer(index, GetBattleSetup(), nullptr);
  // `first` picks the pair and the flag its member: pair B reads setupValues[5] for a marked army,
  // otherwise setupValues[4].
  return side->setupValues[first + (second ? 1 : 0)];
}

// The possible weights are 0, 1, 6 and 7, so an entry in the weighty state goes ahead of a
// preferred one that is not in it (6 against 1).
int32_t EntryWeight(const BattleDataBlock& block, int32_t entry, int32_t preferred) {
  int32_t weight = 0;
  if (entry >= 0 && entry < kBattleSideSetupEntries && block.sideSetup[entry].state == kWeightyState) weight = 6;
  if (entry == preferred) ++weight;
  return weight;
}

}  // namespace

// -------------------------------------------------------------------- sides

int32_t SideColourCode(int32_t index) {
  static constexpr int32_t kCodes[4] = {1, 2, 3, 0};
  return index >= 0 && index < 4 ? kCodes[index] : 0;
}

int32_t SideCodeForValue(int32_t value) {
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    const BattleSideRecord* side = SideOf(s);
    if (side == nullptr) return 0;
    // The range test keeps a request for -1 from matching a side that holds -1. When both sides
    // hold the same value, side 0 answers.
    if (side->commanderArmy < 0 || side->commanderArmy > kMostCommanderValue || side->commanderArmy != value) continue;
    // The first value reads 0..2 (2 no side); anything else has no code.
    return SideColourCode(side->sideIndex);
  }
  return 0;
}

bool SideMaskMatches(int32_t side, const uint8_t* bytes, int32_t position) {
  const BattleSideRecord* record = SideOf(side);
  if (record == nullptr || bytes == nullptr || position < 0) return false;
  // Bits above the lowest two are ignored: a mask of 0x5 and a byte of 0x6 share just 0x4, which
  // gives false. The array's length is not known here, so `position` must lie inside it.
  return (record->relationMask & bytes[position] & kSideMaskBits) != 0;
}

bool SideHasBasesNotKind1(int32_t side, int32_t count) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(side)) return false;
  const BattleSideBaseList& list = block->requestSetup.sideBases[side];
  // Clamping the stored count keeps the loop within the list's entries.
  const int32_t size = std::clamp(list.count, 0, kSideBaseListCapacity);
  if (size < count) return false;
  int32_t others = 0;
  for (int32_t i = 0; i < size; ++i) {
    const BattleBaseRecord* base = GetBaseRecord(list.entries[i]);
    if (base != nullptr && base->kind != kMainBaseKind) ++others;
  }
  // Listed bases of kinds 1, 2 and 3 give others = 2, so a count of 2 passes and 3 fails even
  // though three are listed.
  return others >= count;
}

int32_t SideSetupPercent(int32_t side) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || !IsSide(side)) return 0;
  const auto& list = block->sides[side].regularArmies;
  int64_t values = 0;
  int64_t totals = 0;
  for (int32_t i = 0; i < list.Size(); ++i) {
    const int32_t army = list.entries[i];
    const BattleArmyRecord* record = GetArmyRecord(army);
    if (record == nullptr || !IsSide(record->side) || (record->flags & kArmyFirstOut) != 0) continue;
    if (army >= kBattleSideSetupEntries) continue;
    values += block->sideSetup[army].words[kSetupValueWord];
    totals += block->sideSetup[army].words[kSetupTotalWord];
  }
  if (totals == 0) return 0;
  // A percentage of the sums, not a mean of percentages: 50 of 100 and 100 of 300 give 15000 / 400
  // = 37. Dividing before multiplying would give 0 here.
  return static_cast<int32_t>(std::clamp<int64_t>(values * 100 / totals, INT32_MIN, INT32_MAX));
}

void AddSideBalance(int32_t side, int32_t delta) {
  BattleSideRecord* record = SideOf(side);
  if (record == nullptr) return;
  // Widened to 64 bits so the sum cannot overflow before the clamp; a rating of 995 moved by 10
  // ends at 999.
  const int64_t moved = int64_t{record->rating} + delta;
  record->rating = static_cast<int32_t>(std::clamp<int64_t>(moved, 0, kSideBalanceMost));
}

void NudgeSideBalance(int32_t side, int32_t referenceSide) {
  const BattleSideRecord* record = SideOf(side);
  const BattleSideRecord* reference = SideOf(referenceSide);
  // Without the same-side test the difference would be 0 and the reference side would gain 1 on
  // each call.
  if (record == nullptr || reference == nullptr || side == referenceSide) return;
  const int32_t d = record->rating - reference->rating;
  if (d > 200) return;
  AddSideBalance(side, d < -199 ? 2 : 1);
}

int32_t GetSideValuePairA(const BattleArmyRecord* army) { return SideValueOfPair(army, kSidePairAFirst); }

int32_t GetSideValuePairB(const BattleArmyRecord* army) { return SideValueOfPair(army, kSidePairBFirst); }

// -------------------------------------------------------------------- bases

int32_t GetBaseOwnerOf(int32_t base) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  return record != nullptr ? record->owner : kBattleNoSide;
}

int32_t GarrisonArmyOf(int32_t base, int32_t side) {
  // Whichever side is not 0 takes the second range, including an owner of 2 passed on by
  // GarrisonArmyOfBase: base 5 then gives 167.
  return (side == 0 ? kFirstGarrisonArmy : kSecondGarrisonArmy) + std::clamp(base, 0, kBattleBases - 1);
}

int32_t GarrisonArmyOfBase(int32_t base) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  return record != nullptr ? GarrisonArmyOf(base, record->owner) : kBattleNoArmy;
}

int32_t GetBaseByteEntryValue(int32_t base) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (record == nullptr) return kBattleNoRouteNode;
  return record->area < kBattleAreas ? GetBaseByteEntryFirst(record) : record->routeNode;
}

int32_t GetBaseByteEntryFirst(const BattleBaseRecord* base) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || base == nullptr || base->area >= kBattleAreas) return kNoByteEntryCode;
  return block->areas[base->area].code;
}

bool IsByteEntryOpenForSide(int32_t entry, int32_t side) {
  const BattleDataBlock* block = GetBattleDataBlock();
  return block != nullptr && IsByteEntryOpenForSideIn(*block, entry, side);
}

bool IsByteEntryOpenForSideIn(const BattleDataBlock& block, int32_t entry, int32_t side) {
  if (entry < 0 || entry >= kBattleAreas || !IsSide(side)) return false;
  const BattleAreaEntry& area = block.areas[entry];
  if (area.code >= kNoByteEntryCode) return false;
  if (area.bytes[side] != kByteEntryOpen && area.bytes[side] != kByteEntryFallback) return false;
  // An entry that names no base is decided by its side byte alone; this test also keeps the next
  // line's index inside the base table.
  if (area.base >= kBattleBases) return true;
  const BattleBaseRecord& base = block.bases[area.base];
  return base.owner == side && (base.baseFlags & kBaseFlagClosed) == 0;
}

bool HasNeighbourBaseOfSide(int32_t base, int32_t side) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (record == nullptr) return false;
  for (const uint8_t n : record->neighbours) {
    // A slot of 20 or more is skipped rather than ending the scan, so later slots still count.
    const BattleBaseRecord* neighbour = n < kBattleBases ? GetBaseRecord(n) : nullptr;
    if (neighbour != nullptr && neighbour->owner == side && neighbour->connected != 0) return true;
  }
  return false;
}

int32_t FindStrongestNeighbourBase(int32_t fromBase) {
  const BattleBaseRecord* from = GetBaseRecord(fromBase);
  const BattleDataBlock* block = GetBattleDataBlock();
  if (from == nullptr || block == nullptr) return kBattleNoBase;
  int32_t best = kBattleNoBase;
  int32_t bestScore = 0;
  for (const uint8_t n : from->neighbours) {
    if (n >= kBattleBases) continue;
    const BattleBaseRecord& neighbour = block->bases[n];
    if (neighbour.owner != 1) continue;
    // State 1 makes a neighbour a last resort: with a strengthMax of 500 it still scores 1 and
    // loses to another state's 300.
    const int32_t score = neighbour.state == kStrongestScoredState ? 1 : neighbour.strengthMax;
    if (score > bestScore) {
      best = n;
      bestScore = score;
    }
  }
  return best;
}

int32_t LowerBaseValue(int32_t base, int32_t amount) {
  BattleBaseRecord* record = GetBaseRecord(base);
  if (record == nullptr) return 0;
  const int64_t lowered = int64_t{record->strength} - amount;
  // With min around max the ceiling wins should strengthMax lie below the floor, a case std::clamp
  // does not allow. A negative amount raises the strength, up to strengthMax.
  record->strength =
      static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(lowered, kBaseValueLeast), record->strengthMax));
  // The return value keeps the overshoot: strength 200 lowered by 1500 stores -1000 and returns
  // -1300.
  return static_cast<int32_t>(std::clamp<int64_t>(lowered, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------- set-up entries

bool IsSetupEntryAboveThreshold(int32_t entry, int32_t thresholdThousandths) {
  const SideSetupEntry* record = GetSideSetupEntry(entry);
  // Integer division drops the remainder, so a threshold of 2999 is met by a value of 2.
  return record != nullptr && record->words[kSetupValueWord] >= thresholdThousandths / 1000;
}

void SortSetupEntriesByWeight(int32_t* entries, int32_t count, int32_t preferred) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || entries == nullptr) return;
  for (int32_t i = 0; i + 1 < count; ++i) {
    int32_t best = i;
    int32_t bestWeight = EntryWeight(*block, entries[i], preferred);
    for (int32_t j = i + 1; j < count; ++j) {
      const int32_t weight = EntryWeight(*block, entries[j], preferred);
      if (weight > bestWeight) {
        best = j;
        bestWeight = weight;
      }
    }
    // The swap does not keep equal entries in order: a, b and c weighing 0, 0 and 6 come out as c,
    // b, a.
    if (best != i) std::swap(entries[i], entries[best]);
  }
}

// ------------------------------------------------------------------ players

float ItemScaleFor18() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || !IsInByteList(kScaledEquipItem, player)) return 1.0f;
  const EquipItemRecord* item = GetTable128Entry(GetEquipItemTable(), kScaledEquipItem);
  if (item == nullptr) return 1.0f;
  // Hundredths become a factor: a field of 150 gives 1.5.
  return static_cast<float>(GetEquipItemField(item, EQUIP_ITEM_VALUE_A)) * 0.01f;
}
