#include "game/battle/scene/battle_missions.h"

#include "engine/core/frame_timer.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"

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
  if (timeUp) {
    m->state = kMissionFailed;
  } else if (count >= m->target) {
    m->state = kMissionAchieved;
  }
  m->current = count;
}

bool IsEvenKindBattle(int32_t kind) { return kind >= 0 && kind <= 11 && (kind % 2 == 0 || kind == 11); }
bool IsOddKindBattle(int32_t kind) { return kind >= 1 && kind <= 9 && kind % 2 == 1; }

void StepMission(BattleMissionEntry* m, const int32_t counters[kBattleMissionKinds], const MissionRuleInputs& in) {
  const int64_t limit = static_cast<int64_t>(m->timeLimit) * kTicksPerSecond;
  const int64_t tick = in.tick;
  const bool timeUp = limit < tick;
  const int32_t count = counters[CounterKind(m->kind)];
  switch (m->kind) {
    case 0: case 1: case 2: case 3: case 5: case 6: case 7:
    case 14: case 15: case 16: case 17: case 18: case 19:
      ByCount(m, count, timeUp);
      break;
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

}  // namespace

void UpdateMissions(BattleMapRecord* map, const MissionRuleInputs& inputs) {
  if (map == nullptr) return;
  for (BattleMissionEntry& mission : map->missions) {
    if (mission.kind < 0 || mission.kind >= kBattleMissionKinds) continue;
    if (mission.state == kMissionAchieved || mission.state == kMissionFailed) continue;
    StepMission(&mission, map->missionCounters, inputs);
  }
}

int32_t CountMapRecordEntries(const BattleMapRecord* map) {
  if (map == nullptr) return 0;
  constexpr int32_t kLastEntryWord = 99;
  int32_t count = 0;
  for (const BattleMissionEntry& mission : map->missions) {
    if (mission.kind >= 0 && mission.kind <= kLastEntryWord) ++count;
  }
  return count;
}
