/*
 * Carries a stratagem record on the board from its start through waiting to its conclusion. A
 * gathering first withdraws armies and then marks bases; a failure in the first step is stored in
 * the record and stops the second. The watches for gatherings and traps are polled, and answer
 * with a small code that tells whether to drop the record, go on or keep waiting; a running scene
 * takes precedence over their other tests. Functions find the record by its board index, and
 * changes to armies, bases and markers go straight into the shared battle data. Cancelling sets
 * the failed mark, which the gathering watch then reports.
 */
#include "game/battle/stratagem/stratagem_activation.h"

// Sections: shared helpers and message words, start, gathering, trap, both
// modes, conclusion, objectives.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/battle_notices.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/battle_map_views.h"
#include "game/battle/mode/battle_record_accessors.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_act_check.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/route_node_steps.h"
#include "game/battle/stratagem/stratagem_battle_services.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_message_words.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

// ------------------------------------------------ shared helpers and words
constexpr int32_t kLastSetupArmy = 41;
constexpr uint32_t kArmyGone = 0x5u;  // flag bits 0 and 2
// Both watches give up a record whose caster carries this bit.
constexpr uint32_t kArmyHeldBack = 0x2u;
// Edge length of the map in world units. At 1000 units a cell, valid cells run from 0 to 127.
constexpr float kWorld = 128000.0f;
constexpr int32_t kRouteStateUnusable = 6;
constexpr int32_t kGatherParameter = 42;
constexpr int32_t kTicksPerSecond = 60;
constexpr int32_t kStratagemText = 6;
constexpr int32_t kNoticeKindNone = 130;
constexpr int32_t kFireModeOne = 0;
constexpr int32_t kFireModeEvery = 5;
constexpr int32_t kFirstDemoScene = 19;
constexpr int32_t kLastDemoScene = 26;
constexpr int32_t kMostObjectiveKind = 99;
constexpr int32_t kMostObjectiveState = 2;
constexpr int32_t kObjectiveOpen = 0;
constexpr int32_t kGatherSettled = 2;

ActiveStratagem* Record(StratagemBoard* board, int32_t index) { return GetActiveStratagem(board, index); }

// The ground distance from a record position to a stratagem's point.
float Distance(const float a[4], const hxgl::S_VECTOR4& point) {
  const float b[4] = {point.x, point.y, point.z, point.w};
  return HorizontalDistance(a, b);
}

// Without a valid side the camp is 0, the same value that selects the campless message texts.
int32_t CampOf(const BattleDataBlock& block, int32_t side) { return IsSide(side) ? block.sides[side].camp : 0; }

// The bases a side holds, in index order: the side's base list.
int32_t SideBases(const BattleDataBlock& block, int32_t side, int32_t out[kBattleBases]) {
  int32_t count = 0;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    if (block.bases[b].owner == side) out[count++] = b;
  }
  return count;
}

int32_t CurrentGroupNode(const BattleDataBlock& block, const BattleArmyRecord& army) {
  // An army without a usable group yields the no-node value, which callers pass on to the area
  // test instead of an index.
  const int32_t group = GetArmyCurrentGroup(army);
  if (group < 0 || group >= kBattleGroups) return kBattleNoRouteNode;
  return block.groups[group].node;
}

using MessageWords = StratagemMessageWords;

void PostArmyRequest(int32_t army, int32_t order, int32_t base, int32_t delay) {
  GetStratagemServices().storeAiRequest(StratagemArmyRequest(army, order, base, delay));
}

}  // namespace

// ------------------------------------------------------------------ start

void MarkItemSlotUsed(StratagemBoard* board, int32_t index) {
  BattleDataBlock* block = GetBattleDataBlock();
  ActiveStratagem* record = Record(board, index);
  if (block == nullptr || record == nullptr || record->caster < 0 || record->caster > kLastSetupArmy ||
      record->itemSlot < 0 || record->itemSlot >= kSideSetupItemSlots) {
    return;
  }
  const uint32_t now = GetModeFrameCounter();
  // The delay is in seconds and becomes frames: 30 puts the ready frame 1800 after the use. A
  // delay of -1 is kept as -1, which IsItemSlotReady reads as never again.
  const int32_t reuse = StratagemReuseDelay(GetStratagemRow(record->stratagem));
  SideSetupEntry::ItemSlotState& slot = block->sideSetup[record->caster].itemStates[record->itemSlot];
  slot.state = 1;
  slot.useFrame = static_cast<int32_t>(now);
  // Added as unsigned, so a counter near its end wraps in a defined way.
  slot.readyFrame = reuse == -1 ? -1 : static_cast<int32_t>(now + static_cast<uint32_t>(reuse * kTicksPerSecond));
}

// -------------------------------------------------------------- gathering

bool IsArmyExposed(int32_t army) {
  // Judges the ground under the army, not the army itself. A base on the route node decides if
  // there is a valid one; otherwise the node's own owner and front value do. Any lookup that fails
  // counts as not exposed, which scores as sheltered in GatherWithdrawingArmies.
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (block == nullptr || record == nullptr) return false;
  const hxgl::S_VECTOR4 point{record->position[0], record->position[1], record->position[2], 1.0f};
  const int32_t node = GetGridCellInfluence(point);
  if (node < 0 || node >= kBattleRouteNodes) return false;
  const BattleRouteNodeRecord& route = block->routeNodes[node];
  if (route.state >= kRouteStateUnusable) return false;
  const int32_t b = route.base;
  if (b < kBattleBases && IsBaseValid(block->bases[b])) {
    const BattleBaseRecord& base = block->bases[b];
    if (base.owner != record->side) {
      // On a base the side does not own, a single valid neighbour that is its own and carries the
      // flag is enough to call the army not exposed.
      for (const uint8_t n : base.neighbours) {
        if (n >= kBattleBases) continue;
        const BattleBaseRecord& near = block->bases[n];
        if (IsBaseValid(near) && near.owner == record->side && (near.baseFlags & kBaseFlagExposed) != 0) return false;
      }
      return true;
    }
    // On its own side's base the army is exposed only when the base has no connection.
    return base.connected == 0;
  }
  // No base: the node's side and front bytes.
  const int32_t front = route.front;
  // The limits are inclusive and count in both directions: 85 and -85 qualify, 84 does not. On its
  // own side's node an army is never exposed.
  return route.owner != record->side && (front >= 85 || front <= -85);
}

// Picks the armies that leave for the gathering, all or none: the checks that can fail come before
// the first army is changed, so a failed record leaves no army flagged or released. The start
// frame is stamped first, and CheckGatheringTime counts from it.
void GatherWithdrawingArmies(StratagemBoard* board, int32_t index) {
  BattleDataBlock* block = GetBattleDataBlock();
  ActiveStratagem* record = Record(board, index);
  if (block == nullptr || record == nullptr) return;
  record->startFrame = GetModeFrameCounter();
  const int32_t caster = record->caster;
  const int32_t side = record->side;
  if (caster < 0 || caster > kLastSetupArmy || !IsSide(side)) {
    record->failed = 1;
    return;
  }
  const StratagemEffectRecord* row = GetStratagemRow(record->stratagem);
  // The record keeps three chosen armies.
  const int32_t wanted = std::clamp(StratagemGatheringCount(row), 0, kStratagemChosenArmies);

  int32_t candidates[kBattleSideSetupEntries];
  int32_t n = 0;
  const BattleByteList<kSideRegularListCapacity>& list = block->sides[side].regularArmies;
  for (int32_t i = 0; i < list.Size() && n < kBattleSideSetupEntries; ++i) {
    const int32_t a = list.entries[i];
    if (a == caster || a >= kBattleArmies) continue;
    const BattleArmyRecord& army = block->armies[a];
    // Players' armies are never withdrawn. The others must stand on the field, still belong to
    // this side and be able to act.
    if ((army.flagsB & kPlayersArmy) != 0 || !IsArmyOnField(army) || army.side != side || !CanArmyAct(a, true, true)) {
      continue;
    }
    candidates[n++] = a;
  }
  if (n < wanted) {
    record->failed = 1;
    return;
  }

  // Stays unset when the side has no home base in range, and then no candidate earns the nearness
  // points.
  int32_t nearest = kBattleNoArmy;
  const int32_t mainBase = block->sides[side].homeBase;
  if (mainBase >= 0 && mainBase < kBattleBases) {
    float best = FLT_MAX;
    const float* at = block->bases[mainBase].position;
    for (int32_t i = 0; i < n; ++i) {
      const float d = HorizontalDistance(block->armies[candidates[i]].position, at);
      if (d < best) {
        best = d;
        nearest = candidates[i];
      }
    }
  }
  // Both sides of the strength test are fractions: the group's strength
  // per mille as a share of 1, the parameter (thousandths) as a percent.
  int32_t strongAbove = 0;
  GetBattleAiServices().tuningParameter(kGatherParameter, &strongAbove);
  // A parameter of 50000 means 50 percent, so the threshold is 0.5; a group with leaderFactor 600
  // counts as 0.6 and passes.
  const double threshold = strongAbove / 1000.0 * 0.01;
  int32_t scores[kBattleSideSetupEntries];
  for (int32_t i = 0; i < n; ++i) {
    const BattleArmyRecord& army = block->armies[candidates[i]];
    // The weights make a strict ranking: shelter (8) outweighs strength and nearness together (4 +
    // 2 = 6), and strength outweighs nearness. A sheltered weak army at 8 is therefore chosen
    // before an exposed strong one nearest to the home base at 6.
    int32_t score = IsArmyExposed(candidates[i]) ? 0 : 8;
    const int32_t group = GetArmyCurrentGroup(army);
    if (group >= 0 && group < kBattleGroups && block->groups[group].leaderFactor / 1000.0 > threshold) score += 4;
    if (candidates[i] == nearest) score += 2;
    scores[i] = score;
  }
  // Exchange sort, highest first; equal scores keep their order.
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      if (scores[j] > scores[i]) {
        std::swap(scores[i], scores[j]);
        std::swap(candidates[i], candidates[j]);
      }
    }
  }
  for (int32_t i = 0; i < wanted; ++i) {
    const int32_t a = candidates[i];
    BattleArmyRecord& army = block->armies[a];
    army.flags |= kArmyWithdrawnByGathering;
    // An army that is already gone keeps its flag and its place among the chosen, but its groups
    // are not released.
    if ((army.flags & kArmyGone) == 0) {
      int32_t groups[kArmyGroupListCapacity];
      const int32_t count = std::clamp(army.groupCount, 0, kArmyGroupListCapacity);
      // The group numbers are copied before any release, so the walk does not depend on the army's
      // list staying unchanged while its groups are let go. The clamp keeps a bad count within the
      // buffer.
      std::copy(army.groupList, army.groupList + count, groups);
      for (int32_t g = 0; g < count; ++g) {
        ReleaseGroupMembers(groups[g]);
        // The flags are read again after each release, because the army may leave play during the
        // loop; the remaining groups are then left alone.
        if ((army.flags & 0x4u) != 0) break;
      }
    }
    // Only the first `wanted` places are written. ReleaseChosenArmies empties them later.
    record->chosen[i] = static_cast<uint8_t>(a);
  }

  // The notices: the caster's side told of the gathering, then each army
  // that leaves with its cell; then the caster's start message.
  const BattleArmyRecord& casterArmy = block->armies[caster];
  SideMessage notice;
  notice.side1 = side;
  notice.eventId = kStratagemNoticeEventId;
  notice.text = 17;
  notice.kinds[0] = kNoticeTagOfficer;
  notice.values[0] = casterArmy.officer;
  notice.kinds[1] = kNoticeTagNumber;
  notice.values[1] = record->stratagem;
  PostSideMessage(GetBattleEventSystem(), notice);
  for (int32_t i = 0; i < wanted; ++i) {
    const BattleArmyRecord& army = block->armies[record->chosen[i]];
    SideMessage left;
    left.side1 = side;
    left.eventId = kStratagemNoticeEventId;
    left.text = 15;
    left.kinds[0] = kNoticeTagOfficer;
    left.values[0] = army.officer;
    // A position of 45300 is cell 45. Anything outside the map gives -1 instead of a cell, with
    // the upper edge itself counted as outside.
    left.cellX = army.position[0] >= 0.0f && army.position[0] < kWorld ? static_cast<int32_t>(army.position[0] / 1000.0f) : -1;
    left.cellZ = army.position[2] >= 0.0f && army.position[2] < kWorld ? static_cast<int32_t>(army.position[2] / 1000.0f) : -1;
    PostSideMessage(GetBattleEventSystem(), left);
  }
  MessageWords start;
  start.NameTag(caster);
  const int32_t camp = CampOf(*block, side);
  // A side with a camp gets text 45 and the camp as its number; a side without one gets text 47.
  start.Text(camp != 0 ? 45 : 47, kNoticeTagOfficer, casterArmy.officer, kNoticeTagNumber, camp, side, side);
  start.Post(kStratagemNoticeEventId);
}

// Must run after GatherWithdrawingArmies, since it does nothing for a record that step has failed.
// It marks random bases of the side and then sends both sides' computer-led armies towards them,
// one to defend and the other to capture.
void MarkGatheringBases(StratagemBoard* board, int32_t index) {
  BattleDataBlock* block = GetBattleDataBlock();
  ActiveStratagem* record = Record(board, index);
  if (block == nullptr || record == nullptr || record->failed != 0) return;
  const int32_t side = record->side;
  const StratagemEffectRecord* row = GetStratagemRow(record->stratagem);
  const int32_t wanted = StratagemBaseCount(row);
  if (!IsSide(side)) {
    record->failed = 1;
    return;
  }
  int32_t owned[kBattleBases];
  const int32_t ownedCount = SideBases(*block, side, owned);
  int32_t candidates[kBattleBases];
  int32_t n = 0;
  for (int32_t i = 0; i < ownedCount; ++i) {
    // Bases in state 1 are not eligible, so a side can own enough bases and still fail the count
    // below.
    if (block->bases[owned[i]].state != 1) candidates[n++] = owned[i];
  }
  if (n < wanted) {
    // Fails before any base is marked, so there is nothing to take back.
    record->failed = 1;
    return;
  }
  // Shuffled with the shared generator, then the first `wanted` marked.
  ShuffleIds(n, candidates);
  // Each side has its own mark bit, so a gathering of one side can be cleared without touching the
  // other's.
  const uint32_t mark = side == 0 ? kBaseGatherMarkSideZero : kBaseGatherMarkSideOne;
  for (int32_t i = 0; i < wanted; ++i) {
    BattleBaseRecord& base = block->bases[candidates[i]];
    base.baseFlags |= mark;
    // No marker number is kept: ClearGatheringMarks finds the markers again by this same position.
    for (int32_t view = 0; view < kBattleMapViews; ++view) PlaceMarker(view, base.position[0], base.position[2], -1);
  }
  if (wanted <= 0) return;

  const int32_t delay = StratagemTimeLimit(row) * kTicksPerSecond;
  // Gives each fitting army of one side the nearest marked base, in list order, while favouring
  // bases that nobody has been sent to yet. The taken list starts empty on each call, so the two
  // sides are shared out independently.
  const auto send = [&](int32_t toSide, int32_t order, bool (*policyFits)(int32_t)) {
    bool taken[kBattleBases] = {};
    const BattleSideRecord& sideRecord = block->sides[toSide];
    for (int32_t i = 0; i < sideRecord.regularArmies.Size(); ++i) {
      const int32_t a = sideRecord.regularArmies.entries[i];
      if (a >= kBattleArmies) continue;
      const BattleArmyRecord& army = block->armies[a];
      const ArmyAiRecord* ai = GetArmyAiRecord(a);
      if (ai == nullptr || !CanArmyAct(a, true, true) || !policyFits(ai->policy)) continue;
      int32_t best = kBattleNoBase;
      float bestDistance = 256000.0f;
      for (int32_t m = 0; m < wanted; ++m) {
        const BattleBaseRecord& base = block->bases[candidates[m]];
        float d = HorizontalDistance(army.position, base.position);
        // A taken base is treated as 128000 farther away. One at 5000 then counts as 133000 and
        // loses to a free base at 90000. Once all are taken, armies double up on the nearest.
        if (taken[candidates[m]]) d += 128000.0f;
        if (d < bestDistance) {
          bestDistance = d;
          best = candidates[m];
        }
      }
      // With each base at or beyond the starting limit of 256000, penalty included, the army gets
      // no request.
      if (best == kBattleNoBase) continue;
      PostArmyRequest(a, order, best, delay);
      taken[best] = true;
    }
  };
  send(side, kArmyAiOrderDefendBase, [](int32_t policy) { return policy == kArmyAiPolicyDefend; });
  // Side numbers are 0 and 1, so 1 - side is the opponent. Its attacking and supporting armies are
  // sent, while its defenders stay with their orders.
  send(1 - side, kArmyAiOrderCaptureBase,
       [](int32_t policy) { return policy == kArmyAiPolicyAttack || policy == kArmyAiPolicySupport; });
}

// Polled while a gathering waits. 0 means the record is to be dropped, 1 that the time is up or
// the scene still plays, 2 that the scene has ended, and 3 that waiting goes on.
int32_t CheckGatheringTime(StratagemBoard* board, int32_t index) {
  ActiveStratagem* record = Record(board, index);
  const BattleArmyRecord* caster = record != nullptr ? GetArmyRecord(record->caster) : nullptr;
  if (record == nullptr) return 0;
  // Tested before the failed mark, so a scene that has begun is followed to its end even if the
  // gathering is cancelled meanwhile.
  if (record->state == kStratagemSceneWaiting) return GetStratagemServices().isDemoScenePlaying() ? 1 : 2;
  if (record->failed != 0) return 0;
  if (caster == nullptr || (caster->flags & kArmyHeldBack) != 0) return 0;
  const int64_t limit = int64_t{StratagemTimeLimit(GetStratagemRow(record->stratagem))} * kTicksPerSecond;
  // A watch that finds the time already past (a time limit of 0, or a
  // watch that came late) is time up too; waiting on would never end.
  const int64_t remaining =
      std::max<int64_t>((limit + record->startFrame - int64_t{GetModeFrameCounter()}) / kTicksPerSecond, 0);
  // Whole seconds, rounded down. With a limit of 30 seconds, start frame 600 and current frame
  // 1500, (1800 + 600 - 1500) / 60 gives 15. The last 59 frames already round to 0, so the watch
  // reports time up within the final second.
  if (IsSide(record->side)) board->remainingSeconds[record->side] = static_cast<int32_t>(remaining);
  return remaining != 0 ? 3 : 1;
}

// Marks belong to a side and not to a record, so this clears every marked base the side holds,
// whichever record set them. A repeated call finds no mark and changes nothing.
void ClearGatheringMarks(StratagemBoard* board, int32_t index) {
  BattleDataBlock* block = GetBattleDataBlock();
  ActiveStratagem* record = Record(board, index);
  if (block == nullptr || record == nullptr || !IsSide(record->side)) return;
  const uint32_t mark = record->side == 0 ? kBaseGatherMarkSideZero : kBaseGatherMarkSideOne;
  for (BattleBaseRecord& base : block->bases) {
    if (base.owner != record->side || (base.baseFlags & mark) == 0) continue;
    base.baseFlags &= ~mark;
    for (int32_t view = 0; view < kBattleMapViews; ++view) {
      const int32_t slot = FindMarkerAt(view, base.position[0], base.position[2]);
      // A negative slot means that view has no marker at the position, so there is nothing to
      // release.
      if (slot >= 0) ReleaseMarker(view, slot);
    }
  }
}

// Stops at the first match, so one call cancels at most one gathering. Records that have gone past
// the new and waiting states are left to finish.
void CancelGatheringOfSide(StratagemBoard* board, int32_t side) {
  if (board == nullptr || !IsSide(side)) return;
  for (int32_t i = 0; i < kStratagemRecords; ++i) {
    const ActiveStratagem& record = board->records[i];
    if (record.stratagem < 0 || record.stratagem >= kStratagemIds || record.side != side) continue;
    if (record.state != kStratagemNew && record.state != kStratagemWaiting) continue;
    if (StratagemActivationMode(GetStratagemRow(record.stratagem)) != kActivateGathering) continue;
    board->records[i].failed = 1;
    ClearGatheringMarks(board, i);
    return;
  }
}

// Wider than CancelGatheringOfSide: it goes by the caster, takes any activation mode and state,
// and does not stop at the first match.
void CancelArmyStratagems(StratagemBoard* board, int32_t army) {
  if (board == nullptr) return;
  for (int32_t i = 0; i < kStratagemRecords; ++i) {
    ActiveStratagem& record = board->records[i];
    if (record.stratagem < 0 || record.stratagem >= kStratagemIds || record.caster != army) continue;
    record.failed = 1;
    ClearGatheringMarks(board, i);
  }
}

void CancelSideStratagem(int32_t side) { CancelGatheringOfSide(GetStratagemBoard(), side); }

// Tells the caster's side how its gathering ended. The officer's words and name tag are added only
// for an army still on the field, while the text is posted in either case.
void PostGatheringEndMessage(int32_t caster, int32_t stratagem) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* army = GetArmyRecord(caster);
  if (block == nullptr || army == nullptr) return;
  const bool living = IsArmyOnField(*army);
  const int32_t camp = CampOf(*block, army->side);
  MessageWords words;
  if (living && ArmyHasOfficer(*army)) {
    const int32_t row = army->masterRow;
    // The officer's own block is left out when the bit for this officer row is already set.
    if (!TestOfficerBit(block, 0, row)) words.OfficerBlock(3, camp, row);
  }
  if (living) words.NameTag(caster);
  int32_t text = 0;
  // The order of the tests matters: a player's army gets text 129 even when it is out of play. For
  // the others, being out of play and having a camp choose among the four remaining texts.
  if ((army->flagsB & kPlayersArmy) != 0) {
    text = 129;
  } else if ((army->flags & kArmyOutOfPlay) != 0) {
    text = camp != 0 ? 18 : 48;
  } else {
    text = camp == 0 ? 95 : 94;
  }
  words.Text(text, kNoticeTagNumber, stratagem, kNoticeTagNone, 0, army->side, army->side);
  words.Post(kStratagemNoticeEventId);
}

void ReleaseChosenArmies(StratagemBoard* board, int32_t index) {
  BattleDataBlock* block = GetBattleDataBlock();
  ActiveStratagem* record = Record(board, index);
  if (record == nullptr) return;
  for (uint8_t& chosen : record->chosen) {
    // An empty place holds the no-army value, which lies above the last set-up army and is
    // therefore skipped. All places are emptied even without a data block, so a second call has no
    // effect.
    if (block != nullptr && chosen <= kLastSetupArmy) block->sideSetup[chosen].gathering = kGatherSettled;
    chosen = kBattleNoArmy;
  }
}

// ------------------------------------------------------------------- trap

int32_t CheckTrap(StratagemBoard* board, int32_t index) {
  // Uses the same answers as CheckGatheringTime: 0 drops the trap, 1 springs it or lets the scene
  // play on, 2 reports the scene ended, and 3 keeps it waiting.
  BattleDataBlock* block = GetBattleDataBlock();
  ActiveStratagem* record = Record(board, index);
  if (block == nullptr || record == nullptr) return 0;
  if (record->state == kStratagemSceneWaiting) return GetStratagemServices().isDemoScenePlaying() ? 1 : 2;
  const BattleArmyRecord* caster = GetArmyRecord(record->caster);
  if (caster == nullptr || (caster->flags & kArmyHeldBack) != 0) return 0;
  // A trap tied to a battle object lasts only while that object has a side. An object number
  // outside the range means there is no such tie, and the test is skipped.
  if (record->battleObject >= 0 && record->battleObject < kArmyAiNoBattleObject &&
      GetBattleAiServices().battleObjectSide(record->battleObject) == kBattleNoSide) {
    return 0;
  }
  const float radius = static_cast<float>(StratagemRadius(GetStratagemRow(record->stratagem)));
  // Without a radius no enemy can trigger the trap by coming near, so it simply keeps waiting.
  // This comes before the side test.
  if (radius <= 0.0f) return 3;
  // Without a side the trap has no enemy to wait for.
  if (!IsSide(record->side)) return 0;
  const int32_t node = GetGridCellInfluence(record->point);
  const BattleByteList<kSideRegularListCapacity>& enemies = block->sides[1 - record->side].regularArmies;
  for (int32_t i = 0; i < enemies.Size(); ++i) {
    const int32_t a = enemies.entries[i];
    if (a >= kBattleArmies || !IsArmyOnField(block->armies[a])) continue;
    const BattleArmyRecord& army = block->armies[a];
    // Both conditions are needed: an enemy within the radius whose area is not linked to the
    // trap's own does not spring it. A distance equal to the radius is still outside, and the
    // first enemy that fits settles the answer.
    if (Distance(army.position, record->point) < radius &&
        AreAreasLinked(CurrentGroupNode(*block, army), node)) {
      return 1;
    }
  }
  return 3;
}

// ------------------------------------------------------------- both modes

bool StartStratagemScene(StratagemBoard* board, int32_t index) {
  // True means a scene is running and the watches must be polled until it ends. False means no
  // scene was started, and the record's state is unchanged.
  ActiveStratagem* record = Record(board, index);
  if (record == nullptr) return false;
  // A repeated call while the scene runs reports success without starting it again.
  if (record->state == kStratagemSceneWaiting) return true;
  if (TestGameModeFlags(kModeNoStratagemScene, 0)) return false;
  const int32_t scene = StratagemSceneId(GetStratagemRow(record->stratagem));
  if (scene < kFirstDemoScene || scene > kLastDemoScene) return false;
  if (!GetStratagemServices().startDemoScene(scene)) return false;
  // Set only after the scene has really started. Otherwise the watches would find no scene playing
  // and report the end of one that never ran.
  record->state = kStratagemSceneWaiting;
  return true;
}

// Builds one message from the caster's announcement and a second text chosen by the stratagem's
// notice kind. The cases are grouped by the values their text needs: an officer, a base or a
// side's commander. When a needed target or base is missing, the neutral text takes its place, so
// the message still goes out.
void PostStratagemNotice(int32_t targetArmy, int32_t casterIndex, int32_t baseIndex, int32_t stratagem) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* caster = GetArmyRecord(casterIndex);
  if (block == nullptr || caster == nullptr) return;
  const BattleArmyRecord* target = GetArmyRecord(targetArmy);
  const BattleBaseRecord* base = baseIndex >= 0 && baseIndex < kBattleBases ? &block->bases[baseIndex] : nullptr;
  const int32_t side = caster->side;
  const int32_t enemy = IsSide(side) ? 1 - side : kBattleNoSide;
  // A side is named through its commander's army; -1 stands for no side.
  const auto sideValue = [&](int32_t s) { return IsSide(s) ? block->sides[s].commanderArmy : -1; };

  MessageWords words;
  words.NameTag(casterIndex);
  words.Text(kStratagemText, kNoticeTagNumber, stratagem, kNoticeTagNone, 0, side, side);
  const int32_t kind = StratagemNoticeKind(GetStratagemRow(stratagem));
  const auto needsBase = [&] { return base != nullptr; };
  switch (kind) {
    case 32:
    case 118:
      if (target != nullptr) {
        words.Text(kind, kNoticeTagOfficer, target->officer, kNoticeTagOfficer, caster->officer, target->side, side);
      } else {
        // A missing target is handled here instead of through the shared fallback, with the same
        // neutral text.
        words.Text(kNoticeKindNone, kNoticeTagNone, 0, kNoticeTagNone, 0, side, side);
      }
      break;
    case 97:
    case 100:
    case 101:
      // These kinds name the opposing side and are also addressed to it, unlike the groups that
      // name the caster's side.
      words.Text(kind, kNoticeTagSide, sideValue(enemy), kNoticeTagNone, 0, enemy, enemy);
      break;
    case 98:
    case 99:
      if (!needsBase()) goto other;
      // The last two arguments differ here because the base may belong to another side than the
      // caster's.
      words.Text(kind, kNoticeTagSide, sideValue(side), kNoticeTagBase, baseIndex, side, base->owner);
      words.Cell(base->position);
      break;
    case 102:
    case 121:
    case 123:
    case 124:
    case 125:
    case 126:
    case 127:
      words.Text(kind, kNoticeTagSide, sideValue(side), kNoticeTagNone, 0, side, side);
      break;
    case 103:
    case 111:
    case 119:
      if (!needsBase()) goto other;
      words.Text(kind, kNoticeTagOfficer, caster->officer, kNoticeTagBase, baseIndex, side, base->owner);
      words.Cell(base->position);
      break;
    case 104:
    case 105:
    case 106:
    case 107:
    case 108:
    case 109:
    case 110:
    case 114:
    case 115:
    case 116:
    case 117:
      words.Text(kind, kNoticeTagOfficer, caster->officer, kNoticeTagNone, 0, side, side);
      // The caster's tag is added a second time, after the text, for these kinds.
      words.NameTag(casterIndex);
      break;
    case 112:
      words.Text(kind, kNoticeTagSide, sideValue(side), kNoticeTagNone, 0, side, side);
      words.NameTag(casterIndex);
      break;
    case 113:
    case 122:
      if (!needsBase()) goto other;
      words.Text(kind, kNoticeTagBase, baseIndex, kNoticeTagNone, 0, base->owner, base->owner);
      words.Cell(base->position);
      break;
    case 120:
      // The only kind that needs both a target and a base; lacking either one leads to the neutral
      // text.
      if (target == nullptr || !needsBase()) goto other;
      words.Text(kind, kNoticeTagOfficer, target->officer, kNoticeTagBase, baseIndex, target->side, base->owner);
      words.Cell(base->position);
      break;
    default:
    other:
      words.Text(kNoticeKindNone, kNoticeTagNone, 0, kNoticeTagNone, 0, side, side);
      break;
  }
  words.Post(kStratagemNoticeEventId);
}

// Lets the enemy officer nearest to the caster answer a gathering; other activation modes get no
// reaction.
void PostEnemyReactionMessage(int32_t stratagem, int32_t casterIndex) {
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* caster = GetArmyRecord(casterIndex);
  if (block == nullptr || caster == nullptr || !IsSide(caster->side)) return;
  if (StratagemActivationMode(GetStratagemRow(stratagem)) != kActivateGathering) return;
  const int32_t enemy = 1 - caster->side;
  int32_t nearest = kBattleNoArmy;
  float best = FLT_MAX;
  for (int32_t a = 0; a < kBattleArmies; ++a) {
    const BattleArmyRecord& army = block->armies[a];
    if (army.side != enemy || !IsArmyOnField(army) || !ArmyHasOfficer(army)) continue;
    const float d = HorizontalDistance(army.position, caster->position);
    // A strict comparison, so of two officers equally far away the one with the lower army number
    // speaks.
    if (d < best) {
      best = d;
      nearest = a;
    }
  }
  // With no enemy officer on the field nothing is posted.
  if (nearest == kBattleNoArmy) return;
  const BattleArmyRecord& army = block->armies[nearest];
  MessageWords words;
  words.NameTag(nearest);
  words.OfficerBlock(4, CampOf(*block, enemy), army.masterRow);
  words.Post(kStratagemReactionEventId);
}

// ------------------------------------------------------------- conclusion

void ConcludeStratagem(StratagemBoard* board, int32_t index) {
  // Ends the lasting effects named in the stratagem's row and then retires the record. A missing
  // row skips the effects, but the record is still set to cleared.
  ActiveStratagem* record = Record(board, index);
  if (record == nullptr) return;
  const StratagemEffectRecord* row = GetStratagemRow(record->stratagem);
  for (int32_t e = 0; e < kStratagemRowEffects && row != nullptr; ++e) {
    const int32_t kind = StratagemRowEffect(row, e).kind;
    // The kinds are tested for each effect of the row, so a row with both a fire and a timed side
    // effect has both ended.
    if (kind == kFireEffectKind) ConcludeBaseFireEffect(board, index);
    if (kind == kSideTimedEffectKind) ChangeWeather(kConcludedWeather, board, index, false);
  }
  record->state = kStratagemCleared;
}

// Takes back a fire according to its mode: one base area for a single fire, or the whole board's
// fires for the other mode. Any further mode leaves nothing to undo.
void ConcludeBaseFireEffect(StratagemBoard* board, int32_t index) {
  ActiveStratagem* record = Record(board, index);
  if (record == nullptr) return;
  const int32_t mode = StratagemFireMode(GetStratagemRow(record->stratagem));
  if (mode == kFireModeOne) {
    // The area is unmarked for the opponent of the stratagem's side, not for the side itself.
    if (IsSide(record->side)) UnmarkBaseArea(1 - record->side, record->base);
    return;
  }
  if (mode != kFireModeEvery) return;
  bool changed = false;
  // The fire ids belong to the board and not to this record, so ids set by other stratagems are
  // dropped too. -1 is an empty place.
  for (int32_t& id : board->fireIds) {
    if (id == -1) continue;
    id = -1;
    changed = true;
  }
  // The stop is requested only if some id was in use, while the notice after it goes out each
  // time.
  if (changed) GetStratagemServices().stopAllFires();
  // The notice with side code 0 gives the route links back.
  GetStratagemServices().postFireNotice(0, 0, 0);
}

// -------------------------------------------------------------- objectives

void UpdateObjectiveMarker(int32_t target, int32_t kind, BattleMapRecord* map, int32_t newState) {
  // Closes an objective: finds the first open entry of this kind and target, releases its map
  // markers and stores the new state. Later entries with the same kind and target are not touched.
  BattleDataBlock* block = GetBattleDataBlock();
  if (map == nullptr || kind > kMostObjectiveKind || newState > kMostObjectiveState) return;
  for (BattleMissionEntry& entry : map->missions) {
    if (entry.state != kObjectiveOpen || entry.kind != kind || entry.target != target) continue;
    if (kind == kObjectiveArmy) {
      const BattleArmyRecord* army = GetArmyRecord(target);
      // An army's markers are released only once it belongs to neither side; otherwise they stay
      // while the entry still changes state.
      if (army != nullptr && !IsSide(army->side)) {
        for (int32_t view = 0; view < kBattleMapViews; ++view) ReleaseMarkersOfId(view, target);
      }
    } else if (kind == kObjectiveBase && block != nullptr && target >= 0 && target < kBattleBases &&
               IsBaseValid(block->bases[target])) {
      const BattleBaseRecord& base = block->bases[target];
      for (int32_t view = 0; view < kBattleMapViews; ++view) {
        // A base's markers are found by position, as in ClearGatheringMarks, because no marker
        // number is stored with the objective.
        const int32_t slot = FindMarkerAt(view, base.position[0], base.position[2]);
        if (slot < 0) continue;
        ReleaseMarker(view, slot);
        if (view == 1) break;
      }
    }
    // The state changes even if no marker was found. With a state other than open, a later call
    // passes this entry over.
    entry.state = newState;
    return;
  }
}
