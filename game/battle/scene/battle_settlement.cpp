/*
 * Turns a finished battle into results stored in the battle setup: which officers are held
 * captive, how much strength a slot keeps and what merit it earns. SettleBattleOutcome drives
 * this, settling captives first and merits after. The capture passes share the fate bits in a
 * slot's condition, so a later pass works on what the earlier ones left, and their order decides
 * who ends up held. An army number indexes both the army record and the side setup entry, while
 * its slot is found through the officer; the lookup helpers return null or kSettleNoSlot when a
 * link is missing. RecordBattleFought and RestoreRealmRecordsAfterBattle are separate steps that
 * the settlement does not call.
 */
#include "game/battle/scene/battle_settlement.h"

#include <algorithm>
#include <cstring>

#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/item_record.h"

// Sections: army and slot helpers, capture, merits, outcome.

namespace {

// The hex values are masks for TestGameModeFlags, while kModePlayerBattle to kModeRetreatB are
// mode numbers compared with ModeWord(). kModeNoSettlement and kModePlayerBattle are both 2 but
// must not be swapped.
constexpr uint32_t kModeNoSettlement = 0x2u;
constexpr uint32_t kModeRecordFought = 0x800u;
constexpr uint32_t kModeNoSecondMerit = 0x800000u;
constexpr int32_t kModePlayerBattle = 2;
constexpr int32_t kModeNoRewards = 3;
constexpr int32_t kModeRetreatA = 5;
constexpr int32_t kModeRetreatB = 6;
constexpr int32_t kSetupKindsSettled = 12;
// kOfficerMax and kItemMax are the last valid numbers and are tested with >, whereas kWeaponLimit
// is one past the last valid weapon and is tested with <.
constexpr int32_t kOfficerMax = 2102;
constexpr int32_t kItemMax = 82;
constexpr int32_t kWeaponLimit = 4944;
constexpr int32_t kWeaponAchievement = 10;
constexpr int32_t kProgressBytes = 100;
constexpr int32_t kProgressCap = 250;
constexpr int32_t kNoOutcome = 5;
constexpr int32_t kParamEscapeSide1 = 56;
constexpr int32_t kParamEscapeSide0 = 57;
constexpr int32_t kParamCaptivesKept = 58;
constexpr int32_t kParamGainDone = 59;
constexpr int32_t kParamGainOther = 60;
constexpr int32_t kParamGainUnnamed = 61;
constexpr int32_t kParamMerit = 96;
constexpr int32_t kParamMeritLoss = 97;
constexpr int32_t kParamPlayerTally = 98;
constexpr int32_t kParamPlayerSecond = 99;

// Rows are held in thousandths and callers divide by 1000. Without the gameParameter service each
// row reads as 0, which for example makes the captive limit 0.
int32_t Param(int32_t row) {
  const BattleSceneServices& ops = GetBattleSceneServices();
  return ops.gameParameter != nullptr ? ops.gameParameter(row) : 0;
}

int32_t ModeWord() { return GetGameModeState()->modeNumber.load(std::memory_order_relaxed); }
bool IsRetreatMode() { return ModeWord() == kModeRetreatA || ModeWord() == kModeRetreatB; }

// Accepts an army only when its record names side 0 or 1, so a non-null result also guarantees
// that the side can index a two-entry array.
const BattleArmyRecord* OnField(int32_t army) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || army < 0 || army >= kSettleArmies) return nullptr;
  const BattleArmyRecord& record = block->armies[army];
  return record.side == 0 || record.side == 1 ? &record : nullptr;
}

// Checks only the range, not the side, so it also returns the entry of an army that OnField
// rejects.
const SideSetupEntry* Entry(int32_t army) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || army < 0 || army >= kSettleArmies) return nullptr;
  return &block->sideSetup[army];
}

int32_t EntryState(int32_t army) {
  const SideSetupEntry* entry = Entry(army);
  return entry != nullptr ? entry->routed : 0;
}

// Current over initial strength; an army that started with nothing left
// counts as fully lost.
double StrengthRatio(int32_t army) {
  const SideSetupEntry* entry = Entry(army);
  if (entry == nullptr || entry->strengthMax <= 0) return 0.0;
  return static_cast<double>(entry->strength) / static_cast<double>(entry->strengthMax);
}

// The setup side comes from the army number alone: army 20 gives side 0, army 21 gives side 1. It
// is a separate notion from record.side, which the capture passes group armies by.
int32_t SetupSideOf(int32_t army) { return army > 20 ? 1 : 0; }

BattleSlot* SlotOf(int32_t army) {
  const int32_t slot = GetArmySetupSlot(army);
  if (slot == kSettleNoSlot) return nullptr;
  return GetBattleSlot(GetBattleSetup(), SetupSideOf(army), slot);
}

bool IsFixed(int32_t army) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || army < 0 || army >= kSettleArmies) return false;
  return (block->armies[army].flags & kArmyFlagFixed) != 0;
}

bool IsProtected(const BattleSlot* slot) { return slot != nullptr && (slot->flags & kSlotProtected) != 0; }

// Sets or clears one fate bit; an army without a slot has none to carry.
void SetFateBit(BattleSlot* slot, uint8_t bit, bool on) {
  if (slot != nullptr) slot->condition = static_cast<uint8_t>(on ? slot->condition | bit : slot->condition & ~bit);
}

void SetCaptured(int32_t army, bool captured) { SetFateBit(SlotOf(army), kSlotFateCaptured, captured); }

// Maps the battle setup kind to the army side that is open to outright capture. Kinds outside 0 to
// 11 give false for both sides, so capture then depends on the army's state alone.
bool IsCaughtOnLosingSide(int32_t kind, int32_t armySide) {
  switch (kind) {
    case 0: case 2: case 4: case 5: case 6: case 8: case 10: case 11: return armySide == 1;
    case 1: case 3: case 7: case 9: return armySide == 0;
    default: return false;
  }
}

// The candidates' order: escaped armies first, then the best one, then the
// rest in army order.
void SortByStateThenBest(int32_t* list, int32_t count, int32_t best) {
  // Lower rank comes first. The sort has to be stable, because armies of equal rank keep army
  // order only through the order they were added in.
  auto rank = [best](int32_t army) {
    if (EntryState(army) == kSetupStateEscaped) return 0;
    return army == best ? 1 : 2;
  };
  std::stable_sort(list, list + count, [&](int32_t a, int32_t b) { return rank(a) < rank(b); });
}

// Add drops an army once the list is full, and entries at or past count are uninitialised, so
// readers must stop at count.
struct ArmyList {
  int32_t armies[kSettleArmies];
  int32_t count = 0;
  void Add(int32_t army) {
    if (count < kSettleArmies) armies[count++] = army;
  }
};

// Armies of army side `side` on the field whose slot's fate bits (and,
// when asked, protected bit) are clear, with the lowest ratio among them.
ArmyList UncapturedCandidates(int32_t side, bool skipProtected, int32_t* lowest) {
  ArmyList list;
  double lowestRatio = 0.0;
  *lowest = kBattleNoArmy;
  for (int32_t army = 0; army < kSettleArmies; ++army) {
    const BattleArmyRecord* record = OnField(army);
    const BattleSlot* slot = SlotOf(army);
    if (record == nullptr || record->side != side || slot == nullptr) continue;
    if ((slot->condition & kSlotFateBits) != 0 || (skipProtected && IsProtected(slot))) continue;
    list.Add(army);
    const double ratio = StrengthRatio(army);
    // The strict comparison lets the lower army number win a tie. If no army qualifies, lowest
    // stays kBattleNoArmy.
    if (*lowest == kBattleNoArmy || ratio < lowestRatio) {
      *lowest = army;
      lowestRatio = ratio;
    }
  }
  return list;
}

}  // namespace

// ------------------------------------------------------ army and slot helpers
int32_t GetArmySetupSlot(int32_t army) {
  const BattleArmyRecord* record = OnField(army);
  const BattleSetup* setup = GetBattleSetup();
  if (record == nullptr || setup == nullptr) return kSettleNoSlot;
  if (record->officer < 0 || record->officer > kOfficerMax) return kSettleNoSlot;
  // The slot is looked up on the army's own set-up side only: an officer
  // found only on the other side would name another officer's slot here,
  // and an officer set up on both sides (a free battle may field him
  // twice) must not lose his own slot to the other side's match.
  const BattleSide& own = setup->sides[SetupSideOf(army)];
  for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
    if (own.slots[slot].officer == record->officer) return slot;
  }
  return kSettleNoSlot;
}

// ------------------------------------------------------------------ capture
bool DecideArmyCapture(int32_t army, int32_t captureMode, int32_t exemptSide, bool retreat) {
  // The tests run in order and the first that matches decides. The result says whether the army is
  // taken, and the slot's fate bits are written along the way, so a call is not a pure query.
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || army < 0 || army >= kSettleArmies) return false;
  const BattleArmyRecord& record = block->armies[army];
  // An army without a slot can still be taken; it only has no fate bits to
  // carry it.
  BattleSlot* slot = SlotOf(army);
  auto setFate = [slot](uint8_t bit, bool on) { SetFateBit(slot, bit, on); };
  const int32_t state = EntryState(army);
  if (state == kSetupStateEscaped) {
    setFate(kSlotFateEscaped, true);
    return false;
  }
  // A retreat lifts the exemption. Otherwise the exempt side's army leaves here with its captured
  // bit as it was, since the clearing step comes further down.
  if (!retreat && record.side == exemptSide) return false;
  // Takes the army whatever its state, short of escaped. A fixed army or a protected slot is
  // spared this test, yet can still be taken by the state tests below.
  if (captureMode < 3 && IsCaughtOnLosingSide(GetBattleSetupKind(), record.side) && !IsFixed(army) &&
      !IsProtected(slot)) {
    setFate(kSlotFateCaptured, true);
    return true;
  }
  // Clears any earlier mark so that an army passing both state tests ends up free; the tests below
  // set the bit again when they apply.
  setFate(kSlotFateCaptured, false);
  if (state == kSetupStateDefeated) {
    setFate(kSlotFateCaptured, true);
    return true;
  }
  if (state == kSetupStateRouted) {
    // The escape chance in percent depends on the army's side. A row of 30000 gives threshold 30:
    // a draw of 30 gets away, a draw of 31 is taken. Only routed armies that reach this point use
    // up a number from the shared generator.
    const int32_t threshold = Param(record.side == 0 ? kParamEscapeSide0 : kParamEscapeSide1) / 1000;
    const int32_t draw = static_cast<int32_t>(NextRandom() % 100);
    if (draw > threshold) {
      setFate(kSlotFateCaptured, true);
      return true;
    }
  }
  return false;
}

// Puts the armies to be freed first at the front, since callers release from index 0 upwards.
// Entries past kSettleArmies are left unsorted because the score buffer holds no more.
void SortByReleasePriority(int32_t* list, int32_t count, int32_t bestArmy) {
  if (list == nullptr || count <= 0) return;
  count = std::min(count, kSettleArmies);
  int32_t scores[kSettleArmies];
  for (int32_t i = 0; i < count; ++i) {
    const int32_t army = list[i];
    const int32_t state = EntryState(army);
    // State 0 scores 12, state 1 scores 10, state 2 scores 6 and other states 14. Protection adds
    // 16 and so outranks any state, while the best army's 1 only breaks ties, as state scores lie
    // at least 2 apart.
    scores[i] = (IsProtected(SlotOf(army)) ? 16 : 0) + (state != 2 ? 8 : 0) + (state != 1 ? 4 : 0) +
                (state != 0 ? 2 : 0) + (army == bestArmy ? 1 : 0);
  }
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      // The scores must be swapped along with the armies to stay paired. Swapping over a distance
      // can reorder equal scores, so army order is not kept among ties.
      if (scores[j] > scores[i]) {
        std::swap(scores[i], scores[j]);
        std::swap(list[i], list[j]);
      }
    }
  }
}

// Works in passes: decide each army, force a captive if the loser has none, free those above the
// limit, exchange captives who should not be held, free more to fill the side's quota, then write
// the surviving strengths.
void SettleCapturedOfficers(int32_t endCode) {
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr || GetBattleDataBlock() == nullptr) return;
  const bool retreat = IsRetreatMode();
  // Side 1 counts as the loser only for end code 1 in mode 2. Every other combination treats side
  // 0 as the loser and exempts side 1.
  const bool playerWon = endCode == 1 && ModeWord() == kModePlayerBattle;
  const int32_t exemptSide = playerWon ? 0 : 1;
  const int32_t loser = playerWon ? 1 : 0;
  const int32_t captureMode = setup->params.byteA;

  ArmyList captives[2];
  int32_t bestCaptive = kBattleNoArmy;
  double bestRatio = 0.0;
  for (int32_t army = 0; army < kSettleArmies; ++army) {
    if (!DecideArmyCapture(army, captureMode, exemptSide, retreat)) continue;
    // Only the two sides keep captive lists; an army off the field that
    // reads as taken has nowhere to go.
    const int32_t side = GetBattleDataBlock()->armies[army].side;
    if (side != 0 && side != 1) continue;
    captives[side].Add(army);
    if (side != loser) continue;
    const double ratio = StrengthRatio(army);
    // Tracks the loser's captive with the highest strength ratio, which later gets the tie-break
    // point and so is released before others of the same state.
    if (bestCaptive == kBattleNoArmy || ratio > bestRatio) {
      bestCaptive = army;
      bestRatio = ratio;
    }
  }
  // The losing side always gives up at least one officer when it has one.
  if (captives[loser].count == 0) {
    int32_t best = kBattleNoArmy;
    // Despite its name, best receives the army with the lowest strength ratio here, so a weak army
    // is preferred as the forced captive. Protected slots are not skipped in this pass.
    ArmyList candidates = UncapturedCandidates(loser, false, &best);
    SortByStateThenBest(candidates.armies, candidates.count, best);
    if (candidates.count > 0) {
      SetCaptured(candidates.armies[0], true);
      captives[loser].Add(candidates.armies[0]);
      bestCaptive = candidates.armies[0];
    }
  }
  const int32_t kept = std::max(0, Param(kParamCaptivesKept) / 1000);
  for (int32_t side = 0; side < 2; ++side) {
    ArmyList& list = captives[side];
    SortByReleasePriority(list.armies, list.count, side == loser ? bestCaptive : kBattleNoArmy);
    // With 5 captives and a limit of 3, excess is 2: the first two in release order are freed and
    // the other three move to the front. The ranges can overlap, hence memmove.
    const int32_t excess = std::max(0, list.count - kept);
    for (int32_t i = 0; i < excess; ++i) SetCaptured(list.armies[i], false);
    std::memmove(list.armies, list.armies + excess, sizeof(int32_t) * static_cast<size_t>(list.count - excess));
    list.count -= excess;
  }
  for (int32_t side = 0; side < 2; ++side) {
    int32_t lowest = kBattleNoArmy;
    // This snapshot is taken after the limit was applied, so officers just freed can be candidates
    // again. Those freed during the exchange below are not added, which keeps them from being
    // chosen as replacements.
    ArmyList candidates = UncapturedCandidates(side, true, &lowest);
    SortByStateThenBest(candidates.armies, candidates.count, lowest);
    int32_t next = 0;
    for (int32_t i = 0; i < captives[side].count; ++i) {
      const int32_t army = captives[side].armies[i];
      const BattleSlot* slot = SlotOf(army);
      const int32_t outcome = slot != nullptr ? slot->byte20 : kNoOutcome;
      // A fixed army, a protected slot or a byte20 of 0, 1, 4 or 7 asks for an exchange. Without a
      // slot the value is kNoOutcome, which matches none of these. Once the candidates run out,
      // the remaining captives stay held.
      const bool exchange = IsFixed(army) || IsProtected(slot) || outcome == 0 || outcome == 1 || outcome == 4 ||
                            outcome == 7;
      if (!exchange || next >= candidates.count) continue;
      const int32_t replacement = candidates.armies[next++];
      SetCaptured(replacement, true);
      SetCaptured(army, false);
      captives[side].armies[i] = replacement;
    }
  }
  // Counts from the slots' fate bits instead of the captive lists, so it sees the result of all
  // earlier passes.
  for (int32_t side = 0; side < 2; ++side) {
    int32_t free = 0;
    ArmyList held;
    int32_t best = kBattleNoArmy;
    double bestHeld = 0.0;
    for (int32_t army = 0; army < kSettleArmies; ++army) {
      const BattleArmyRecord* record = OnField(army);
      const BattleSlot* slot = SlotOf(army);
      if (record == nullptr || record->side != side || slot == nullptr) continue;
      if ((slot->condition & kSlotFateBits) == 0) {
        ++free;
        continue;
      }
      if (EntryState(army) == kSetupStateEscaped) continue;
      held.Add(army);
      const double ratio = StrengthRatio(army);
      if (best == kBattleNoArmy || ratio > bestHeld) {
        best = army;
        bestHeld = ratio;
      }
    }
    SortByReleasePriority(held.armies, held.count, best);
    // The cast reads the byte as 0 to 255. With a maximum of 5, 3 free and 4 held, release is 2
    // and two stay held. If more are free than the maximum, release is negative and the loop does
    // not run.
    const int32_t maximum = static_cast<uint8_t>(setup->sides[side].header.smallByte);
    const int32_t release = std::min(held.count, maximum - free);
    for (int32_t i = 0; i < release; ++i) SetCaptured(held.armies[i], false);
  }
  BattleSetup* out = GetBattleSetup();
  for (int32_t side = 0; side < kBattleSides; ++side) {
    for (BattleSlot& slot : out->sides[side].slots) {
      if (slot.officer < 0 || slot.officer > kOfficerMax || slot.positionKey >= kSettleArmies) continue;
      const SideSetupEntry* entry = Entry(slot.positionKey);
      // Has to come after the last release, because a slot with any fate bit left gets 0 and the
      // others get the low 16 bits of their army's remaining strength.
      slot.secondValue = (slot.condition & kSlotFateBits) != 0
                             ? int16_t{0}
                             : static_cast<int16_t>(static_cast<uint16_t>(entry->strength & 0xFFFF));
    }
  }
}

// ------------------------------------------------------------------- merits
void SettleBattleMerits() {
  BattleSetup* setup = GetBattleSetup();
  BattleDataBlock* block = GetBattleDataBlock();
  if (setup == nullptr || block == nullptr) return;
  const int32_t mode = ModeWord();
  const BattleSceneServices& ops = GetBattleSceneServices();

  setup->params.byteC = 0;
  if (setup->params.battleType == 10 || IsRetreatMode()) {
    const int64_t reward = static_cast<int64_t>(block->map.rewardWord) * 10;
    // The reward must fit in one byte. A rewardWord of 25 stores 250, while 26 would give 260 and
    // leaves the 0 set above.
    if (reward >= 0 && reward < 256) setup->params.byteC = static_cast<uint8_t>(reward);
  }
  if (mode == kModePlayerBattle || mode == kModeRetreatA) {
    int32_t next = 0;
    for (const auto& drop : block->map.weaponDrops) {
      // Valid drops are packed into words without gaps, and no more than 20 are stored. A drop
      // skipped here does not reach the achievement or the collection either.
      if (drop.item < 0 || drop.item > kItemMax || next >= 20) continue;
      setup->params.words[next++] = static_cast<int16_t>(drop.weapon);
      if (drop.weapon >= 0 && drop.weapon < kWeaponLimit) {
        if (ops.unlockAchievement != nullptr) ops.unlockAchievement(kWeaponAchievement);
        if (ops.collectWeapon != nullptr) ops.collectWeapon(drop.weapon);
      }
    }
  }
  int64_t loss[2] = {0, 0};
  for (int32_t side = 0; side < 2; ++side) {
    const BattleSideRecord& record = block->sides[side];
    int64_t initial = 0;
    int64_t current = 0;
    const int32_t count = record.regularArmies.Size();
    for (int32_t i = 0; i < count; ++i) {
      const int32_t army = record.regularArmies.entries[i];
      if (army >= kSettleArmies) continue;
      initial += block->sideSetup[army].strengthMax;
      current += block->sideSetup[army].strength;
    }
    // The sums cover the whole side before the clamp, so one army's gain offsets another's loss,
    // and a side that ends stronger than it began counts as losing nothing.
    loss[side] = std::max<int64_t>(0, initial - current);
  }
  const bool secondPlayerNoMerit = TestGameModeFlags(kModeNoSecondMerit, 0);
  for (int32_t side = 0; side < kBattleSides; ++side) {
    const int64_t enemyLoss = loss[1 - side];
    for (BattleSlot& slot : setup->sides[side].slots) {
      int64_t merit = 0;
      if (slot.kind == 2 && secondPlayerNoMerit) {
        merit = 0;
      } else if (slot.kind == 1) {
        for (BattleMissionEntry& entry : block->map.missions) {
          if (entry.kind < 0 || entry.kind >= kProgressBytes) continue;
          // The new state is written back to the battle block, and the progress and parameter
          // steps below rely on it. Modes 3 and 6 turn every entry in range to state 2, so none of
          // them pays merit.
          if (mode == kModeNoRewards || mode == kModeRetreatB || entry.state == 0) entry.state = 2;
          if (entry.state == 1) merit = std::clamp<int64_t>(merit + entry.word, 0, kSettleMeritMax);
        }
        const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
        const int64_t tally = players != nullptr ? players->players[0].killCount : 0;
        const int64_t second = players != nullptr ? players->players[0].officerKills : 0;
        // The division comes before the multiplication, so fractions of a rate are lost: a row of
        // 2500 and 3 kills give 6, not 7.
        merit = std::clamp<int64_t>(merit + Param(kParamPlayerTally) / 1000 * tally +
                                        Param(kParamPlayerSecond) / 1000 * second,
                                    0, kSettleMeritMax);
        for (int32_t i = 0; i < kProgressBytes; ++i) {
          if (ops.progressEntryOpen == nullptr || !ops.progressEntryOpen(i)) continue;
          int32_t gain = Param(kParamGainUnnamed) / 1000;
          for (const BattleMissionEntry& entry : block->map.missions) {
            // The first mission entry whose kind equals the index sets the gain: one rate for
            // state 1, another for other states. An open index that no entry names keeps the third
            // rate.
            if (entry.kind != i) continue;
            gain = Param(entry.state == 1 ? kParamGainDone : kParamGainOther) / 1000;
            break;
          }
          // The sum is formed as int and clamped before it is narrowed, so 245 plus 10 gives 250
          // instead of running on towards a byte wrap.
          setup->extraBytes[i] =
              static_cast<uint8_t>(std::clamp<int32_t>(setup->extraBytes[i] + gain, 0, kProgressCap));
        }
        for (int32_t g = 0; g < kBattleMissions; ++g) {
          // Nine 32-bit words are the first 36 bytes of the entry, copied out so that the call
          // gets a plain int array. This follows the state changes above, so the copy is made from
          // the settled entries.
          int32_t words[9];
          std::memcpy(words, &block->map.missions[g], sizeof(words));
          (void)SetBattleParamGroup(g, setup, words);
        }
      } else if (const BattleArmyRecord* record = OnField(slot.positionKey);
                 record != nullptr && (record->entryFlag & 1) == 0) {
        const SideSetupEntry& entry = block->sideSetup[slot.positionKey];
        // Here ratio is the share lost, not the share left. An entry with no initial strength
        // counts as fully lost, which also avoids dividing by zero.
        const double ratio =
            entry.strengthMax == 0 ? 1.0 : 1.0 - static_cast<double>(entry.strength) / entry.strengthMax;
        // Merit grows with the enemy's loss and shrinks with the army's own. With an enemy loss of
        // 10000, 40% own loss, a loss row of 500 and a merit row of 100, it is 10000 * (1 - 0.5 *
        // 0.4) * 0.1 = 800.
        const double value = static_cast<double>(enemyLoss) *
                             (1.0 - Param(kParamMeritLoss) / 1000.0 * ratio) * Param(kParamMerit) / 1000.0;
        // The value is bounded while still a double, because converting a double that does not fit
        // the integer type is undefined.
        merit = std::clamp<int64_t>(static_cast<int64_t>(std::clamp(value, -1.0e9, 1.0e9)), 0, kSettleMeritMax);
      }
      // The merit word is 16 bits; a larger merit is kept at its ceiling.
      slot.slotValue = static_cast<uint16_t>(std::min<int64_t>(merit, 0xFFFF));
    }
  }
}

// ------------------------------------------------------------------ outcome
void SettleBattleOutcome(int32_t endCode) {
  BattleSetup* setup = GetBattleSetup();
  if (TestGameModeFlags(kModeNoSettlement, 0) || setup == nullptr) return;
  // Written before the battle type is checked, so types of 12 and above still get this byte
  // although their captives and merits are not settled.
  setup->params.byteB = IsRetreatMode() ? 0 : 1;
  if (setup->params.battleType >= kSetupKindsSettled) return;
  SettleCapturedOfficers(endCode);
  SettleBattleMerits();
}

void RecordBattleFought() {
  if (!TestGameModeFlags(kModeRecordFought, 0)) return;
  const BattleRequest* request = GetBattleRequest();
  // Going through uint16_t makes a negative id large, and a missing request gives 0xFFFF, so both
  // fail the range test below and nothing is marked.
  const int32_t battle = request != nullptr ? static_cast<uint16_t>(request->battleId) : 0xFFFF;
  const BattleSceneServices& ops = GetBattleSceneServices();
  if (battle < 256 && ops.markBattleFought != nullptr) ops.markBattleFought(battle);
}

// Characters are restored even when there is no item table. Among items from kFirstPlaceableItem
// on, only effect kinds from 0 to kItemEffectKindMax are reset to -1; other values are kept.
void RestoreRealmRecordsAfterBattle() {
  Character::RestoreDefaults(GetCharacterTable());
  ItemTable* items = GetItemTable();
  if (items == nullptr) return;
  for (int32_t item = kFirstPlaceableItem; item < kItemCount; ++item) {
    ItemRecord& record = items->records[item];
    if (record.effectKind >= 0 && record.effectKind <= kItemEffectKindMax) record.effectKind = -1;
  }
}
