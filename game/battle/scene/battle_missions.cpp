/*
 * Steps the objective pages and the missions of a battle map record. The objective half turns each
 * table's current page into army flags, hold marks and the side's key armies, with separate paths
 * for active and inactive pages. The mission half filters entries by kind and state, then judges
 * each by its kind's rule against counters, side strength, mode flags or time. An achieved or
 * failed state is final, since later calls skip that entry.
 */
#include "game/battle/scene/battle_missions.h"

#include "engine/core/frame_timer.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_step_ops.h"

namespace {

// Second game-mode word: the battle's goal was reached (kind 12 achieves,
// kind 13 fails by it).
constexpr uint32_t kModeGoalReachedB = 0x200u;

// The counter a mission kind compares: kinds 18 and 19 share those of
// kinds 1 and 6.
int32_t CounterKind(int32_t kind) {
  if (kind == 18) return 1;
  if (kind == 19) return 6;
  return kind;
}

// Failed once the time is up, else achieved when the count reaches the
// target.
void ByCount(BattleMissionEntry* m, int32_t count, bool timeUp) {
  // Time is tested first: a count that reaches the target only after the limit still fails, though
  // current is updated either way.
  if (timeUp) {
    m->state = kMissionFailed;
  } else if (count >= m->target) {
    m->state = kMissionAchieved;
  }
  m->current = count;
}

// Kind 11 is grouped with the even kinds, so the odd test stops at 9; -1 (none) and 12 match
// neither.
bool IsEvenKindBattle(int32_t kind) { return kind >= 0 && kind <= 11 && (kind % 2 == 0 || kind == 11); }
bool IsOddKindBattle(int32_t kind) { return kind >= 1 && kind <= 9 && kind % 2 == 1; }

void StepMission(BattleMissionEntry* m, const int32_t counters[kBattleMissionKinds], const MissionRuleInputs& in) {
  // Widened to 64 bits before multiplying so a long limit cannot overflow. The tick equal to the
  // limit is still in time; timeUp starts one tick later.
  const int64_t limit = static_cast<int64_t>(m->timeLimit) * kTicksPerSecond;
  const int64_t tick = in.tick;
  const bool timeUp = limit < tick;
  // Read for every kind, so kind must already be a valid index; UpdateMissions checks that.
  const int32_t count = counters[CounterKind(m->kind)];
  switch (m->kind) {
    case 0: case 1: case 2: case 3: case 5: case 6: case 7:
    case 14: case 15: case 16: case 17: case 18: case 19:
      ByCount(m, count, timeUp);
      break;
    // Side 1 has to be worn down: with target 30, a strength of 30 percent or less in time
    // achieves it.
    case 4:
      if (in.sideStrengthPercent != nullptr) {
        const int32_t percent = in.sideStrengthPercent(1);
        if (timeUp) {
          m->state = kMissionFailed;
        } else if (m->target >= percent) {
          m->state = kMissionAchieved;
        }
        m->current = percent;
      }
      break;
    // Side 0 has to hold out: with target 50, 50 percent holds and 49 fails. Strength is tested
    // before time, so falling short on the final tick still fails. Success comes on the limit tick
    // itself, one tick before timeUp would be true.
    case 8: case 20:
      if (in.sideStrengthPercent != nullptr) {
        const int32_t percent = in.sideStrengthPercent(0);
        m->current = percent;
        if (percent < m->target) {
          m->state = kMissionFailed;
        } else if (tick >= limit) {
          m->state = kMissionAchieved;
        }
      }
      break;
    // Only the shown count follows; no state is ever set for this kind here.
    case 9:
      m->current = count;
      break;
    case 10:
      if (count >= m->target) m->state = kMissionAchieved;
      m->current = count;
      break;
    case 11:
      if (timeUp) m->state = kMissionFailed;
      break;
    case 12:
      if (timeUp) {
        m->state = kMissionFailed;
      } else if (IsEvenKindBattle(in.battleKind) && TestGameModeFlags(0, kModeGoalReachedB)) {
        m->state = kMissionAchieved;
      }
      break;
    // The reverse of kind 12: the goal flag is tested first, so it fails the mission even when the
    // time has also run out.
    case 13:
      if (TestGameModeFlags(0, kModeGoalReachedB)) {
        m->state = kMissionFailed;
      } else if (IsOddKindBattle(in.battleKind) && timeUp) {
        m->state = kMissionAchieved;
      }
      break;
    case 21: case 22:
      // The mission ends failed, once: the end step is told so.
      if (timeUp && in.missionEnd != nullptr) {
        m->state = kMissionFailed;
        in.missionEnd(m->argument, kMissionFailed);
      }
      break;
    default:
      break;
  }
}

// The army flag word of objective table t.
uint32_t ObjectiveTableFlag(int32_t t) { return t == 0 ? kArmyFlagObjective : kArmyFlagOwnObjective; }

void SetObjectiveMark(int32_t army, BattleArmyRecord* record, uint32_t flag, bool on) {
  record->flags = on ? record->flags | flag : record->flags & ~flag;
  // SetArmyHold leaves an army that is out, special or withdrawn alone.
  SetArmyHold(army, on);
}

void StepActiveObjectivePage(const ObjectiveArmyPage& page, int32_t t, int32_t firstPlayerSide) {
  const uint32_t flag = ObjectiveTableFlag(t);
  const int32_t listed = page.count < kObjectivePageArmies ? page.count : kObjectivePageArmies;
  // A page with no listed armies walks army numbers 0 to 99 instead of its list.
  const int32_t walked = listed > 0 ? listed : kObjectiveDefaultArmies;
  int32_t chosen = kBattleNoArmy;
  int32_t candidates = 0;
  for (int32_t i = 0; i < walked; ++i) {
    const int32_t army = listed > 0 ? page.armies[i] : i;
    if (army >= kObjectiveArmyLimit) continue;
    BattleArmyRecord* record = GetArmyRecord(army);
    if (record == nullptr || !IsSide(record->side) || (record->flagsB & kArmyExcluded) != 0) continue;
    // Cleared on every walked army before any is chosen, so a mark from an earlier frame does not
    // survive when there are no candidates or several.
    SetObjectiveMark(army, record, flag, false);
    const bool tableSide = t == 0 ? record->side != firstPlayerSide : record->side == firstPlayerSide;
    if (tableSide && (record->flags & kArmyFlagOut) == 0) {
      chosen = army;
      ++candidates;
    }
  }
  // chosen holds the last match, so it is meaningful only for a count of one. If armies 3 and 7
  // both qualify, chosen is 7 but candidates is 2, and neither is marked.
  if (candidates == 1) SetObjectiveMark(chosen, GetArmyRecord(chosen), flag, true);
}

// Unlike the active page, this marks the listed armies without testing their side, exclusion or
// out flag.
void StepInactiveObjectivePage(const ObjectiveArmyPage& page, int32_t t, BattleSideRecord* side) {
  const uint32_t flag = ObjectiveTableFlag(t);
  const int32_t listed = page.count < kObjectivePageArmies ? page.count : kObjectivePageArmies;
  for (int32_t i = 0; i < listed; ++i) {
    const int32_t army = page.armies[i];
    BattleArmyRecord* record = army < kObjectiveArmyLimit ? GetArmyRecord(army) : nullptr;
    if (record != nullptr) SetObjectiveMark(army, record, flag, true);
  }
  if (side == nullptr) return;
  static_assert(sizeof(BattleSideRecord::keyArmies) / sizeof(int32_t) == kObjectivePageArmies);
  // Unused slots are overwritten too, so no key army from a previous page lingers: a list of 4 and
  // 9 gives 4, 9, 250, 250, 250.
  for (int32_t i = 0; i < kObjectivePageArmies; ++i) side->keyArmies[i] = i < listed ? page.armies[i] : kBattleNoArmy;
}

}  // namespace

void UpdateMapObjectives(BattleMapRecord* map, int32_t firstPlayerSide) {
  if (map == nullptr) return;
  for (int32_t t = 0; t < kObjectiveTables; ++t) {
    const int32_t index = map->objectivePage[t];
    if (index >= kObjectivePages) continue;
    const ObjectiveArmyPage& page = map->objectivePages[t][index];
    BattleSideRecord* side = GetSideRecord(t == 0 ? 1 : firstPlayerSide);
    if (page.active != 0) {
      StepActiveObjectivePage(page, t, firstPlayerSide);
      if (side != nullptr) {
        for (int32_t& army : side->keyArmies) army = kBattleNoArmy;
      }
    } else {
      StepInactiveObjectivePage(page, t, side);
    }
  }
}

void UpdateMissions(BattleMapRecord* map, const MissionRuleInputs& inputs) {
  if (map == nullptr) return;
  for (BattleMissionEntry& mission : map->missions) {
    if (mission.kind < 0 || mission.kind >= kBattleMissionKinds) continue;
    // Without this skip, an achieved mission would turn failed once its time ran out.
    if (mission.state == kMissionAchieved || mission.state == kMissionFailed) continue;
    StepMission(&mission, map->missionCounters, inputs);
  }
}

int32_t CountMapRecordEntries(const BattleMapRecord* map) {
  if (map == nullptr) return 0;
  // Wider than the range UpdateMissions steps: an entry of kind 40 counts here but is never
  // judged.
  constexpr int32_t kLastEntryWord = 99;
  int32_t count = 0;
  for (const BattleMissionEntry& mission : map->missions) {
    if (mission.kind >= 0 && mission.kind <= kLastEntryWord) ++count;
  }
  return count;
}
