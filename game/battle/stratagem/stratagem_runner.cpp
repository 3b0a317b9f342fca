#include "game/battle/stratagem/stratagem_runner.h"

#include <cmath>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/stratagem/stratagem_activation.h"
#include "game/battle/stratagem/stratagem_board.h"

namespace {

constexpr int32_t kTicksPerSecond = 60;
constexpr uint32_t kArmyOutOfPlay = 0x7u;
constexpr uint32_t kArmyFlag8 = 0x8u;
constexpr int32_t kAnyCamp = 3;

// The effect handlers by kind. Kinds without a handler do nothing when a
// stratagem fires; the effect handlers fill their entries.
constexpr StratagemEffectHandler kEffectHandlers[kStratagemEffectKinds] = {};

bool IsSide(int32_t side) { return side == 0 || side == 1; }

void Fire(StratagemBoard* board, int32_t index) { FireStratagem(board, index); }

void WatchGathering(StratagemBoard* board, int32_t index, ActiveStratagem& record) {
  switch (CheckGatheringTime(board, index)) {
    case 0: {
      if (IsSide(record.side)) board->remainingSeconds[record.side] = -1;
      BattleDataBlock* block = GetBattleDataBlock();
      if (block != nullptr && record.caster >= 0 && record.caster < kBattleSideSetupEntries && record.itemSlot >= 0 &&
          record.itemSlot < kSideSetupItemSlots) {
        block->sideSetup[record.caster].itemStates[record.itemSlot].state = 2;
      }
      ReleaseChosenArmies(board, index);
      ClearGatheringMarks(board, index);
      PostGatheringEndMessage(record.caster, record.stratagem);
      record.state = kStratagemCleared;
      return;
    }
    case 1:
      if (StartStratagemScene(board, index)) return;
      [[fallthrough]];
    case 2:
      ReleaseChosenArmies(board, index);
      ClearGatheringMarks(board, index);
      Fire(board, index);
      return;
    default:
      return;
  }
}

void WatchTrap(StratagemBoard* board, int32_t index, ActiveStratagem& record) {
  switch (CheckTrap(board, index)) {
    case 0:
      record.state = kStratagemCleared;
      return;
    case 1:
      if (StartStratagemScene(board, index)) return;
      [[fallthrough]];
    case 2:
      Fire(board, index);
      return;
    default:
      return;
  }
}

}  // namespace

StratagemEffectHandler StratagemEffectHandlerOf(int32_t kind) {
  return kind >= 0 && kind < kStratagemEffectKinds ? kEffectHandlers[kind] : nullptr;
}

int32_t CollectStratagemTargets(StratagemBoard* board, int32_t index, int32_t* out, int32_t capacity) {
  BattleDataBlock* block = GetBattleDataBlock();
  const ActiveStratagem* record = GetActiveStratagem(board, index);
  if (block == nullptr || record == nullptr || out == nullptr) return 0;
  const StratagemEffectRecord* row = GetStratagemRow(record->stratagem);
  const int32_t selection = StratagemTargetSelection(row);
  const BattleArmyRecord* caster = GetArmyRecord(record->caster);
  int32_t count = 0;
  if (selection == 0) {
    if (caster != nullptr && capacity > 0) out[count++] = record->caster;
    return count;
  }
  if (selection < 1 || selection > 3) return 0;
  const int32_t casterCamp = caster != nullptr && IsSide(caster->side) ? block->sides[caster->side].camp : 0;
  const int32_t choice = StratagemCampSelection(row);
  const int32_t camp = choice == 0 ? casterCamp : (choice == 1 ? 1 - casterCamp : kAnyCamp);
  const float radius = static_cast<float>(StratagemRadius(row));
  for (int32_t a = 0; a < kBattleArmies && count < capacity; ++a) {
    const BattleArmyRecord& army = block->armies[a];
    if (!IsSide(army.side)) continue;
    if (camp < kAnyCamp && block->sides[army.side].camp != camp) continue;
    bool chosen = false;
    if (selection == 1) {
      const float dx = army.position[0] - record->point.x;
      const float dz = army.position[2] - record->point.z;
      chosen = (army.flags & kArmyOutOfPlay) == 0 && !(std::sqrt(dx * dx + dz * dz) > radius);
    } else if (selection == 2) {
      chosen = (army.flags & kArmyOutOfPlay) == 0;
    } else {
      chosen = (army.flags & kArmyFlag8) != 0;
    }
    if (chosen) out[count++] = a;
  }
  return count;
}

void FireStratagem(StratagemBoard* board, int32_t index) {
  ActiveStratagem* record = GetActiveStratagem(board, index);
  if (record == nullptr) return;
  board->noticePosted = 0;
  const StratagemEffectRecord* row = GetStratagemRow(record->stratagem);
  bool timed = false;
  for (int32_t e = 0; e < kStratagemRowEffects && row != nullptr; ++e) {
    const StratagemEffectHandler handler = StratagemEffectHandlerOf(StratagemRowEffect(row, e).kind);
    if (handler != nullptr && handler(board, index, e)) timed = true;
  }

  const int32_t notice = StratagemNoticeMode(row);
  if ((notice == 2 || notice == 3 || (notice == 1 && record->side == 0)) && board->noticePosted == 0) {
    PostStratagemNotice(record->targetArmy, record->caster, record->base, record->stratagem);
  }

  const int32_t duration = StratagemDuration(row);
  const int32_t timer = StratagemTimerIndex(record->stratagem);
  if (timer < kArmyStratagemTimers) {
    int32_t targets[kBattleArmies];
    const int32_t count = CollectStratagemTargets(board, index, targets, kBattleArmies);
    const uint32_t end = GetModeFrameCounter() + static_cast<uint32_t>(duration > 0 ? duration * kTicksPerSecond : 0);
    for (int32_t i = 0; i < count; ++i) {
      if (BattleArmyRecord* army = GetArmyRecord(targets[i])) army->stratagemTimers[timer] = end;
      RefreshArmyStratagemBonus(targets[i]);
    }
  }

  PostEnemyReactionMessage(record->stratagem, record->caster);

  if (duration > 0 && timed) {
    record->state = kStratagemTimed;
    record->timer = duration * kTicksPerSecond;
  } else {
    ConcludeStratagem(board, index);
  }
}

void WatchWaitingStratagem(StratagemBoard* board, int32_t index) {
  ActiveStratagem* record = GetActiveStratagem(board, index);
  if (record == nullptr) return;
  const int32_t mode = StratagemActivationMode(GetStratagemRow(record->stratagem));
  if (mode == kActivateGathering) {
    WatchGathering(board, index, *record);
  } else if (mode == kActivateTrap) {
    WatchTrap(board, index, *record);
  }
}

void StepStratagemBoard(StratagemBoard* board, int32_t frameTicks) {
  if (board == nullptr) return;
  const int32_t ticks = frameTicks > 0 ? frameTicks : 1;
  for (int32_t i = 0; i < kStratagemRecords; ++i) {
    ActiveStratagem& record = board->records[i];
    switch (record.state) {
      case kStratagemNew: {
        // A record naming no stratagem cannot run: it is cleared.
        if (record.stratagem < 0 || record.stratagem >= kStratagemIds) {
          ResetActiveStratagem(&record);
          break;
        }
        MarkItemSlotUsed(board, i);
        const int32_t mode = StratagemActivationMode(GetStratagemRow(record.stratagem));
        if (mode == kActivateAtOnce) {
          FireStratagem(board, i);
        } else if (mode == kActivateGathering) {
          GatherWithdrawingArmies(board, i);
          MarkGatheringBases(board, i);
          record.state = kStratagemWaiting;
          record.timer = 0;
        } else if (mode == kActivateTrap) {
          record.state = kStratagemWaiting;
          record.timer = 0;
        }
        break;
      }
      case kStratagemWaiting:
      case kStratagemSceneWaiting:
        record.timer += ticks;
        if (record.timer >= kStratagemWatchTicks) {
          record.timer = 0;
          WatchWaitingStratagem(board, i);
        }
        break;
      case kStratagemTimed:
        record.timer -= ticks;
        if (record.timer <= 0) ConcludeStratagem(board, i);
        break;
      case kStratagemCleared:
        ResetActiveStratagem(&record);
        break;
      default:
        break;
    }
  }
}
