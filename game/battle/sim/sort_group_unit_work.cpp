/*
 * Ranks battle groups and units by their distance from the players and decides which group members
 * and units get detail. The caller publishes groups into the shared work record, then the kick
 * waits for the worker, copies player points and views, publishes the units and starts a round. On
 * the worker, the group pass writes a list of index-and-flag words with member masks, and the unit
 * pass reads that list to write its own. Groups must be published before the kick, because units
 * read their group's flags, and the lists are rewritten in place, so readers wait for the round to
 * end.
 */
#include "game/battle/sim/sort_group_unit_work.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/battle_record_accessors.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/group_ai_record.h"
#include "game/battle/sim/sim_constants.h"
#include "game/battle/sim/unit_runtime_record.h"

// Sections: the record's life, the worker, publishing, the kick, the
// shared pass steps, the group pass, the unit pass.

namespace {

// The one record the worker thread works on. Only the pointer is kept here; nothing in these
// functions frees the record.
std::atomic<SortGroupUnitWork*> g_sortWork{nullptr};

// Class limits in bands, copied into the record by InitSortGroupUnitWorker. A band below 4 falls
// in the first class, 4 to 10 in the second and 11 or more in the last, because the second and
// third limits are equal.
constexpr uint8_t kSortThresholds[4] = {4, 11, 11, 128};
constexpr int32_t kSortPeriod = 60;
constexpr float kSortBandStep = 512.0f;

// A group's army makes a group in combat with a player sort first: flags
// 0x400 or 0x100 of its second word, or the players' horse armies.
constexpr uint32_t kSortSpecialArmyFlags = 0x400 | 0x100;
constexpr int32_t kSortFirstHorseArmy = 140;
constexpr int32_t kSortLastHorseArmy = 141;
// Band reductions of groups in combat with a player.
constexpr int32_t kSortCombatPull = 4;
constexpr int32_t kSortCombatPullSpecial = 15;
// Side-0 groups not led by a special leader sort this much farther.
constexpr int32_t kSortSide0Push = 4;
// The unit pass's near mark.
constexpr int32_t kSortNearBand = 6;
constexpr float kSortReducedShare = 0.33f;
constexpr float kSortNormalShare = 0.67f;

// The thread entry takes no argument, so the record must have been set with SetSortGroupUnitWork
// before a round runs. With no record set, the round does nothing.
void RunSortGroupUnitWorker() { SortGroupUnit(GetSortGroupUnitWork()); }

float WholeUnits(float v) { return std::isfinite(v) ? std::trunc(v) : v; }

}  // namespace

// ------------------------------------------------------------ the record's life

void ConstructPositionTables(SortGroupUnitWork* work) { ResetPositionTables(work); }

// Writes the tables without waiting for the worker, so no round may be running. It also zeroes the
// thresholds, period and counts, which InitSortGroupUnitWorker has to fill again: with zero
// thresholds every entry that takes part would land in the last class.
void ResetPositionTables(SortGroupUnitWork* work) {
  if (work == nullptr) return;
  for (SortViewRecord& view : work->views) view = SortViewRecord{};
  for (auto& point : work->playerPoints) {
    for (float& word : point) word = 0.0f;
  }
  for (int32_t g = 0; g < kBattleGroups; ++g) {
    work->groups[g] = SortGroupEntry{};
    work->groups[g].position[3] = 1.0f;
    work->groups[g].groupIndex = static_cast<uint16_t>(g);
  }
  for (int32_t u = 0; u < kBattleUnits; ++u) {
    work->units[u] = SortUnitEntry{};
    work->units[u].position[3] = 1.0f;
    work->units[u].groupIndex = static_cast<uint16_t>(kBattleNoGroup);
    work->units[u].memberSlot = static_cast<uint16_t>(kUnitNoSlot);
  }
  for (uint8_t& threshold : work->thresholds) threshold = 0;
  work->period = 0;
  work->playerCount = 0;
  work->viewCount = 0;
  work->scratch = SortScratch{};
  ClearSortResults(work);
}

// The round is waited out and the thread stopped before the tables are touched, since the worker
// reads and writes the same record. A later use needs the worker started again.
void StopAndResetPositionTables(SortGroupUnitWork* work) {
  if (work == nullptr) return;
  work->worker.WaitIdle();
  work->worker.Stop();
  ResetPositionTables(work);
}

// An end mark in the first place makes each list read as empty; the words behind it stay but are
// not reached by a reader that stops at the mark.
void ClearSortResults(SortGroupUnitWork* work) {
  if (work == nullptr) return;
  work->groupResults[0] = kSortResultEnd;
  work->unitResults[0] = kSortResultEnd;
}

// The acquire load pairs with the release store below, so a thread that sees the pointer also sees
// what was written to the record before it was set.
SortGroupUnitWork* GetSortGroupUnitWork() { return g_sortWork.load(std::memory_order_acquire); }
void SetSortGroupUnitWork(SortGroupUnitWork* work) { g_sortWork.store(work, std::memory_order_release); }

// ----------------------------------------------------------------- the worker

bool InitSortGroupUnitWorker(SortGroupUnitWork* work) {
  if (work == nullptr) return false;
  // The record is filled in full before the thread starts at the end, so a first round finds valid
  // thresholds and counts. Units begin without a group until the first kick publishes them.
  for (int32_t g = 0; g < kBattleGroups; ++g) work->groups[g].groupIndex = static_cast<uint16_t>(g);
  for (int32_t u = 0; u < kBattleUnits; ++u) work->units[u].groupIndex = static_cast<uint16_t>(kBattleNoGroup);
  std::memcpy(work->thresholds, kSortThresholds, sizeof(work->thresholds));
  work->period = kSortPeriod;
  work->playerCount = 1;
  work->viewCount = 1;
  work->scratch = SortScratch{};
  return StartSortGroupUnitThread(work);
}

bool StartSortGroupUnitThread(SortGroupUnitWork* work) {
  if (work == nullptr) return false;
  return work->worker.Start(&RunSortGroupUnitWorker, kSortWorkerPriority, kSortWorkerStack, kSortWorkerName);
}

void WaitSortGroupUnit(SortGroupUnitWork* work) {
  if (work != nullptr) work->worker.WaitIdle();
}

void StopSortWorker(SortGroupUnitWork* work) {
  if (work != nullptr) work->worker.Stop();
}

// ----------------------------------------------------------------- publishing

void PublishGroupForSort(SortGroupUnitWork* work, int32_t group) {
  if (work == nullptr || group < 0 || group >= kBattleGroups) return;
  SortGroupEntry& entry = work->groups[group];
  entry.groupIndex = static_cast<uint16_t>(group);
  const BattleGroupRecord* record = GetGroupRecord(group);
  const BattleArmyRecord* army = record != nullptr ? GetArmyRecord(record->army) : nullptr;
  // A group without an army gets a zero flag word and keeps its other fields. Neither the on-field
  // nor the special-combat flag is then set, so GroupBand puts it out of the sort and it is left
  // out of the result list.
  if (army == nullptr) {
    entry.slotState = 0;
    return;
  }
  // Fractions are dropped toward zero, so -3.7 becomes -3. Values that are not finite pass through
  // and are caught later by the band and view tests.
  for (int32_t i = 0; i < 3; ++i) entry.position[i] = WholeUnits(record->position[i]);
  entry.position[3] = 1.0f;
  entry.groupWord = static_cast<uint32_t>(record->index);
  // The occupied slots are split in two: mask 0 holds the members that are not bound, mask 1 the
  // bound ones. The masks never overlap, and HandOutMembers treats them differently.
  entry.memberMasks[0] = record->occupiedMask & ~record->boundMask;
  entry.memberMasks[1] = record->occupiedMask & record->boundMask;
  entry.memberCount = static_cast<uint8_t>(std::clamp(record->size, 0, kGroupPoolEntries));

  uint16_t flags = kSortGroupValid;
  if ((record->flags & (kGroupOut | kGroupEmpty)) == 0) flags |= kSortGroupOnField;
  if (army->side == 0) flags |= kSortGroupSide0;
  if (army->side == 1) flags |= kSortGroupSide1;
  const GroupAiRecord* ai = GetGroupAiRecord(group);
  // Combat with a player needs an active AI record whose engaged group belongs to a player. The
  // special mark is added only inside this case, so a horse army that fights no player group gets
  // neither flag.
  if (ai != nullptr && (ai->flags & kGroupAiActive) != 0 && ai->engagedGroup != nullptr &&
      GetBattleSimServices().isPlayerGroup(ai->engagedGroup->group)) {
    flags |= kSortGroupPlayerCombat;
    if ((army->flagsB & kSortSpecialArmyFlags) != 0 ||
        (record->army >= kSortFirstHorseArmy && record->army <= kSortLastHorseArmy)) {
      flags |= kSortGroupSpecialCombat;
    }
  }
  // These are the views copied by the last kick, since the next kick refreshes them only after the
  // groups are published.
  const int32_t views = std::clamp(work->viewCount, 1, kSortPlayers);
  for (int32_t v = 0; v < views; ++v) {
    if (SortBoxInView(work->views[v], entry.position, kSortGroupViewBox)) flags |= kSortGroupSeen;
  }
  // The flag word is built aside and stored whole, so no bit from an earlier publish lingers.
  entry.slotState = flags;
}

void PublishUnitForSort(SortGroupUnitWork* work, int32_t unit) {
  if (work == nullptr || unit < 0 || unit >= kBattleUnits) return;
  SortUnitEntry& entry = work->units[unit];
  const BattleUnitRecord* record = GetUnitRecord(unit);
  if (record == nullptr) {
    entry.slotState = 0;
    return;
  }
  // A defeated or unassigned unit loses its group and its valid flag, which gives it the out band
  // in SortUnitPass and keeps it off the unit list.
  const bool valid = IsUnitAssigned(record) && (record->flags & kUnitFlagDefeated) == 0;
  entry.groupIndex = static_cast<uint16_t>(valid ? record->group : kBattleNoGroup);
  const bool slotted = record->word30 >= 0 && record->word30 < kGroupPoolEntries;
  entry.memberSlot = static_cast<uint16_t>(slotted ? record->word30 : kUnitNoSlot);
  // Without a runtime record the entry keeps the position it was last given.
  if (const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(unit)) {
    entry.position[0] = WholeUnits(runtime->position.x);
    entry.position[1] = WholeUnits(runtime->position.y);
    entry.position[2] = WholeUnits(runtime->position.z);
  }
  entry.position[3] = 1.0f;
  uint16_t flags = 0;
  if (valid) {
    flags |= kSortUnitValid;
    if (!slotted) {
      flags |= kSortUnitNoSlot;
      // Reads the flags PublishGroupForSort stored, so the group must already be published for
      // this round, or the unit takes over the combat state of an earlier one.
      if ((work->groups[record->group].slotState & kSortGroupPlayerCombat) != 0) flags |= kSortUnitNoSlotInCombat;
    }
  }
  entry.slotState = flags;
}

// ------------------------------------------------------------------- the kick

void KickSortGroupUnit(SortGroupUnitWork* work) {
  if (work == nullptr) return;
  // While one of these modes holds, no round starts and the record is not touched, so both lists
  // keep the results of the last round.
  if (TestGameModeFlags(kSimSuspendFlagsA, kSimSuspendFlagsB)) return;
  // The record is the worker's until its round ends.
  work->worker.WaitIdle();
  const BattleSimServices& services = GetBattleSimServices();
  work->playerCount = std::clamp(services.playerCount(), 1, kSortPlayers);
  for (int32_t p = 0; p < kSortPlayers; ++p) {
    // Places beyond the player count take player 0's point, so every point holds usable values; a
    // player with no bound actor is measured from the origin.
    const hxgl::S_VECTOR4* point = GetBoundActorPosition(p < work->playerCount ? p : 0);
    work->playerPoints[p][0] = point != nullptr ? point->x : 0.0f;
    work->playerPoints[p][1] = point != nullptr ? point->y : 0.0f;
    work->playerPoints[p][2] = point != nullptr ? point->z : 0.0f;
    work->playerPoints[p][3] = 1.0f;
  }
  services.copyViewFrustum(0, work->views[0].planes);
  work->viewCount = 1;
  // The second view counts only when the screen is split and its planes could be copied. Otherwise
  // the passes use view 0 for both players.
  if (services.isSplitScreen() && services.copyViewFrustum(1, work->views[1].planes)) work->viewCount = 2;
  for (int32_t u = 0; u < kBattleUnits; ++u) PublishUnitForSort(work, u);
  // Busy under the worker's lock first, so a wait that follows the kick
  // never sees the worker idle before this round.
  work->worker.SetIdle(false);
  work->worker.Kick();
}

// ------------------------------------------------------------- shared steps

uint8_t SortDistanceBand(const SortGroupUnitWork* work, int32_t player, const float position[4]) {
  // Only x and z count, so height does not change the band. Adding 511 before dividing by 512
  // rounds whole distances up: 0 gives band 0, 1 to 512 give band 1 and 513 gives band 2.
  const float* from = work->playerPoints[std::clamp(player, 0, kSortPlayers - 1)];
  const float dx = position[0] - from[0];
  const float dz = position[2] - from[2];
  const float steps = (std::sqrt(dx * dx + dz * dz) + (kSortBandStep - 1.0f)) / kSortBandStep;
  // Not a number, or farther than the cap, reads as the cap.
  if (!(steps < static_cast<float>(kSortBandCap))) return kSortBandCap;
  return static_cast<uint8_t>(steps);
}

bool SortBoxInView(const SortViewRecord& view, const float position[4], float half) {
  for (int32_t i = 0; i < 3; ++i) {
    const float* plane = &view.planes[i * 4];
    // The reach is how far a cube of this half size extends along the plane's normal, so the box
    // fails only when it lies wholly behind a plane. For a normal of (0.6, 0, 0.8) and a half size
    // of 100 the reach is 140: a centre 130 behind the plane passes, one 150 behind fails.
    const float reach = half * (std::fabs(plane[0]) + std::fabs(plane[1]) + std::fabs(plane[2]));
    const float distance = plane[0] * position[0] + plane[1] * position[1] + plane[2] * position[2] + plane[3];
    // A position that is not a number is in no view.
    if (!(distance + reach >= 0.0f)) return false;
  }
  return true;
}

namespace {

// Stable counting sort of `count` entries by their band for one player.
void SortByBand(SortScratch* scratch, int32_t player, int32_t count) {
  // Counts become start places, which then advance as entries are placed. Bands 2, 0, 2 give
  // counts 1, 0, 2, starts 0, 1, 1 and the order 1, 0, 2; equal bands keep index order. Each band,
  // the out band included, must be below kSortBands or it would index past the bins.
  int32_t* bins = scratch->binCounts;
  std::fill(bins, bins + kSortBands, 0);
  for (int32_t i = 0; i < count; ++i) ++bins[scratch->bands[player][i]];
  int32_t start = 0;
  for (int32_t b = 0; b < kSortBands; ++b) {
    const int32_t n = bins[b];
    bins[b] = start;
    start += n;
  }
  for (int32_t i = 0; i < count; ++i) scratch->order[player][bins[scratch->bands[player][i]]++] = static_cast<uint16_t>(i);
}

// The class of a band by the thresholds, from the classes nearest first;
// 0 for an entry that takes no part.
uint32_t ClassOf(const SortGroupUnitWork* work, uint8_t band, const uint32_t classes[4]) {
  if (band >= kSortBandOut) return 0;
  for (int32_t c = 0; c < 3; ++c) {
    if (band < work->thresholds[c]) return classes[c];
  }
  return classes[3];
}

// The nearer of two class bits (0 none); nearer classes are lower bits.
uint32_t NearerClass(uint32_t a, uint32_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return std::min(a, b);
}

// The result list in the players' orders: one player's, or both
// alternately, each entry once; entries that take part for no player are
// left out. `emit` writes entry i; the count written is returned.
template <typename Emit>
int32_t FillInOrder(SortScratch* scratch, int32_t players, int32_t count, Emit emit) {
  // Takes place i of every player's order before place i + 1. Orders 0, 1, 2 and 2, 0, 1 give the
  // list 0, 2, 1, because the second player's entry 0 is already listed. The marks are cleared
  // first since scratch may hold those of an earlier fill.
  std::fill(scratch->listed, scratch->listed + count, uint8_t{0});
  int32_t written = 0;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t p = 0; p < players; ++p) {
      const uint16_t entry = scratch->order[p][i];
      // An entry that is out for this player is skipped without being marked, so the other
      // player's turn can still list it.
      if (scratch->listed[entry] != 0 || scratch->bands[p][entry] >= kSortBandOut) continue;
      scratch->listed[entry] = 1;
      emit(entry, written++);
    }
  }
  return written;
}

constexpr uint32_t kGroupClassList[4] = {kSortGroupClassA, kSortGroupClassB, kSortGroupClassC, kSortGroupClassD};
constexpr uint32_t kUnitClassList[4] = {kSortUnitClassA, kSortUnitClassB, kSortUnitClassC, kSortUnitClassD};

uint8_t GroupBand(const SortGroupUnitWork* work, int32_t player, const SortGroupEntry& entry) {
  const uint16_t flags = entry.slotState;
  // Tested before the on-field flag, so a group in special combat sorts first even when it is not
  // on the field.
  if ((flags & kSortGroupSpecialCombat) != 0) return 0;
  if ((flags & kSortGroupOnField) == 0) return kSortBandOut;
  int32_t band = SortDistanceBand(work, player, entry.position);
  const bool special = (flags & kSortGroupSpecialLeader) != 0;
  if ((flags & kSortGroupSide0) != 0 && !special) band += kSortSide0Push;
  int32_t pull = 0;
  if ((flags & kSortGroupPlayerCombat) != 0) pull = special ? kSortCombatPullSpecial : kSortCombatPull;
  // The pull is capped by the band itself, so the result cannot fall below 0 and wrap in the 8-bit
  // return. A side-0 group at distance band 3 in plain combat gets 3 + 4 - 4 = 3; a special
  // leader's group in combat at band 20 gets 5.
  band -= std::min(band, pull);
  return static_cast<uint8_t>(std::min<int32_t>(band, kSortBandCap));
}

// The members of `entry` to detail for one player; the debt falls by what
// is taken off.
int32_t MembersToDetail(const SortGroupEntry& entry, float* debt) {
  const int32_t members = entry.memberCount;
  if ((entry.slotState & kSortGroupSide0) != 0) {
    // Side-0 groups are cut by a fixed share and leave the debt alone. Twenty members give 13 at
    // the normal share and 6 at the reduced one, as the fraction is dropped.
    const float share = GetBattleSimServices().isReducedDetail() ? kSortReducedShare : kSortNormalShare;
    return static_cast<int32_t>(static_cast<float>(members) * share);
  }
  if ((entry.slotState & kSortGroupType10) != 0) return 0;
  const int32_t owed = *debt > 0.0f ? static_cast<int32_t>(std::min(*debt, static_cast<float>(members))) : 0;
  // At most half the group is taken off, and an empty group gives 0. With a debt of 7.5 and 10
  // members, 7 are owed but 5 come off; 5 are left to detail and the remaining 2.5 passes to later
  // groups.
  const int32_t off = std::max(0, std::min({owed, members / 2, members - 1}));
  *debt -= static_cast<float>(off);
  return members - off;
}

void HandOutMembers(SortGroupUnitWork* work, int32_t player) {
  SortScratch& scratch = work->scratch;
  int32_t members = 0;
  int32_t groups = 0;
  // The first sweep sizes the demand of the three nearer classes, in view or not. When it exceeds
  // the player's share of the budget, the excess is spread evenly: 300 members in 10 groups
  // against a budget of 200 make each group owe 10.
  for (int32_t g = 0; g < kBattleGroups; ++g) {
    const uint32_t cls = scratch.classes[player][g];
    if (cls == kSortGroupClassA || cls == kSortGroupClassB || cls == kSortGroupClassC) {
      members += work->groups[g].memberCount;
      ++groups;
    }
  }
  int32_t budget = kSortUnitBudget / std::clamp(work->playerCount, 1, kSortPlayers);
  const float owedPerGroup = members > budget && groups > 0 ? static_cast<float>(members - budget) / static_cast<float>(groups) : 0.0f;
  float debt = 0.0f;
  // Walks this player's order nearest first, so the far groups go without when the budget runs
  // out. The debt grows at every place, including groups passed over below.
  for (int32_t i = 0; i < kBattleGroups && budget > 0; ++i) {
    const int32_t g = scratch.order[player][i];
    const SortGroupEntry& entry = work->groups[g];
    debt += owedPerGroup;
    const uint32_t cls = scratch.classes[player][g];
    int32_t rule = -1;
    // A first-class group is served even out of view, the others only with the view bit set. Rule
    // 1 applies when the member in slot 0 is bound, and then keeps all bound members whatever the
    // count.
    if (cls == kSortGroupClassA) {
      rule = (entry.memberMasks[1] & 1u) != 0 ? 1 : 0;
    } else if ((cls == kSortGroupClassB || cls == kSortGroupClassC) && (scratch.words[g] & kSortResultInView) != 0) {
      rule = 0;
    }
    if (rule < 0) continue;
    const int32_t e = std::clamp(MembersToDetail(entry, &debt), 0, 32);
    // The count picks the lowest slots, not the lowest occupied ones: with slots 0, 2 and 5
    // occupied, a count of 3 gives 0x25 & 0x7 = 0x5, two members. Slot 0 is asked for even at a
    // count of 0, and 32 is handled apart because shifting a 32-bit value by 32 is undefined.
    uint32_t mask = (e >= 32 ? 0xFFFFFFFFu : (1u << e) - 1u) | 1u;
    if (rule == 1) {
      mask = (mask & entry.memberMasks[0]) | entry.memberMasks[1];
    } else {
      mask &= entry.memberMasks[0] | entry.memberMasks[1];
    }
    mask &= kSortGroupSlotMask;
    // The last group served may ask for more than is left; it still gets its whole mask, and the
    // budget stops at 0, which ends the loop.
    budget -= std::min(std::popcount(mask), budget);
    scratch.words[g] |= kSortGroupSlotsGiven;
    // Masks are joined, so a group served for both players details the members picked for either.
    scratch.masks[g] |= mask;
  }
}

}  // namespace

// -------------------------------------------------------------- the group pass

void SortGroupPass(SortGroupUnitWork* work) {
  if (work == nullptr) return;
  SortScratch& scratch = work->scratch;
  const int32_t players = std::clamp(work->playerCount, 1, kSortPlayers);
  for (int32_t p = 0; p < players; ++p) {
    for (int32_t g = 0; g < kBattleGroups; ++g) scratch.bands[p][g] = GroupBand(work, p, work->groups[g]);
    SortByBand(&scratch, p, kBattleGroups);
  }
  for (int32_t g = 0; g < kBattleGroups; ++g) {
    // The index sits in the low bits of the word and the flags are added above it, so the unit
    // pass can get the group back with kSortResultIndexMask.
    scratch.words[g] = static_cast<uint32_t>(g);
    scratch.masks[g] = 0;
  }
  for (int32_t p = 0; p < players; ++p) {
    const int32_t view = std::min(p, std::clamp(work->viewCount, 1, kSortPlayers) - 1);
    for (int32_t g = 0; g < kBattleGroups; ++g) {
      const SortGroupEntry& entry = work->groups[g];
      const uint8_t band = scratch.bands[p][g];
      const uint32_t cls = ClassOf(work, band, kGroupClassList);
      scratch.classes[p][g] = cls;
      // The view bit is given only to near groups, below band 11 with the usual thresholds, except
      // that a special leader's group may have it at any distance.
      const bool near = (entry.slotState & kSortGroupSpecialLeader) != 0 || band < work->thresholds[1];
      if (cls != 0 && near && SortBoxInView(work->views[view], entry.position, kSortGroupViewBox)) {
        scratch.words[g] |= kSortResultInView;
      }
      // Over the players the word keeps the nearest class, while scratch.classes keeps each
      // player's own for the hand-out.
      const uint32_t kept = NearerClass(scratch.words[g] & kSortGroupClasses, cls);
      scratch.words[g] = (scratch.words[g] & ~kSortGroupClasses) | kept;
    }
    // Runs after this player's loop because it needs all of the player's classes and the view
    // bits. Those bits gather over the players, so the second hand-out also sees groups in the
    // first player's view.
    HandOutMembers(work, p);
  }
  const int32_t written = FillInOrder(&scratch, players, kBattleGroups, [&](int32_t g, int32_t at) {
    work->groupResults[2 * at] = static_cast<int32_t>(scratch.words[g]);
    work->groupResults[2 * at + 1] = static_cast<int32_t>(scratch.masks[g]);
  });
  // Each group takes two places, so the list needs room for twice the group count plus this end
  // mark.
  work->groupResults[2 * written] = kSortResultEnd;
}

// --------------------------------------------------------------- the unit pass

void SortUnitPass(SortGroupUnitWork* work) {
  if (work == nullptr) return;
  SortScratch& scratch = work->scratch;
  const int32_t players = std::clamp(work->playerCount, 1, kSortPlayers);
  // The members handed out, by group, from list G.
  std::fill(scratch.masks, scratch.masks + kBattleGroups, 0u);
  // The masks are taken from the published list rather than from scratch, which SortGroupUnit
  // clears between the passes. The count bounds the loop because a full list has its end mark only
  // after the last pair; groups not listed keep an empty mask.
  for (int32_t i = 0; i < kBattleGroups; ++i) {
    const int32_t word = work->groupResults[2 * i];
    if (word == kSortResultEnd) break;
    const uint32_t g = static_cast<uint32_t>(word) & kSortResultIndexMask;
    if (g < static_cast<uint32_t>(kBattleGroups)) scratch.masks[g] = static_cast<uint32_t>(work->groupResults[2 * i + 1]);
  }
  for (int32_t p = 0; p < players; ++p) {
    for (int32_t u = 0; u < kBattleUnits; ++u) {
      const SortUnitEntry& entry = work->units[u];
      scratch.bands[p][u] = (entry.slotState & kSortUnitValid) != 0 ? SortDistanceBand(work, p, entry.position) : kSortBandOut;
    }
    SortByBand(&scratch, p, kBattleUnits);
  }
  for (int32_t u = 0; u < kBattleUnits; ++u) scratch.words[u] = static_cast<uint32_t>(u);
  for (int32_t p = 0; p < players; ++p) {
    const int32_t view = std::min(p, std::clamp(work->viewCount, 1, kSortPlayers) - 1);
    for (int32_t u = 0; u < kBattleUnits; ++u) {
      const uint8_t band = scratch.bands[p][u];
      if (band >= kSortBandOut) continue;
      uint32_t& word = scratch.words[u];
      if (SortBoxInView(work->views[view], work->units[u].position, kSortUnitViewBox)) word |= kSortResultInView;
      const uint32_t kept = NearerClass(word & kSortUnitClasses, ClassOf(work, band, kUnitClassList));
      word = (word & ~kSortUnitClasses) | kept;
      if (band < kSortNearBand) word |= kSortUnitNear;
    }
  }
  for (int32_t u = 0; u < kBattleUnits; ++u) {
    const SortUnitEntry& entry = work->units[u];
    uint32_t& word = scratch.words[u];
    const uint32_t group = entry.groupIndex;
    const uint16_t groupFlags = group < static_cast<uint32_t>(kBattleGroups) ? work->groups[group].slotState : 0;
    const uint32_t mask = group < static_cast<uint32_t>(kBattleGroups) ? scratch.masks[group] : 0;
    // The slot test comes first to keep the shift below 32; a unit without such a slot is never in
    // the mask.
    const bool inMask = entry.memberSlot < 32 && (mask & (1u << entry.memberSlot)) != 0;
    const bool inView = (word & kSortResultInView) != 0;
    const uint32_t cls = word & kSortUnitClasses;
    const bool special = (groupFlags & kSortGroupSpecialLeader) != 0;
    const bool hiddenSide0 = (groupFlags & kSortGroupSide0) != 0 && (entry.slotState & kSortUnitEvent) == 0;
    // A unit in view and in the nearest class is kept even when no slot was handed to it, except
    // in a side-0 group, where it also needs the event flag.
    const bool keptNear = inView && cls == kSortUnitClassA && !hiddenSide0;
    // A unit needs one of three grounds to go on: its slot was handed out, it is kept near, or it
    // is in view in a special leader's group. A second-class unit in view with none of these gets
    // the refresh mark. The always-full flag is looked at only after this test, so it lifts far
    // units to shown but does not replace a ground.
    if (!inMask && !keptNear && !(inView && special)) {
      word |= kSortUnitRefresh;
    } else if (cls == kSortUnitClassA || cls == kSortUnitClassB || (entry.slotState & kSortUnitAlwaysFull) != 0) {
      word |= kSortUnitShow;
    } else if (cls == kSortUnitClassC && (inMask || (inView && special))) {
      word |= kSortUnitHide;
    } else if (cls == kSortUnitClassD && (inMask || (inView && special))) {
      word |= kSortUnitHideFar;
    }
  }
  const int32_t written = FillInOrder(&scratch, players, kBattleUnits, [&](int32_t u, int32_t at) {
    work->unitResults[at] = static_cast<int32_t>(scratch.words[u]);
  });
  work->unitResults[written] = kSortResultEnd;
}

// The group pass has to come first, as the unit pass reads the member masks from its list. Scratch
// is cleared after each pass, so nothing in it carries over; the result lists are the only link.
void SortGroupUnit(SortGroupUnitWork* work) {
  if (work == nullptr) return;
  SortGroupPass(work);
  work->scratch = SortScratch{};
  SortUnitPass(work);
  work->scratch = SortScratch{};
}
