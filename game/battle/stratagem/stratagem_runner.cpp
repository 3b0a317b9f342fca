#include "game/battle/stratagem/stratagem_runner.h"

#include <algorithm>
#include <cmath>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/stratagem/stratagem_activation.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_effects.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/realm_player_record.h"

namespace {

constexpr int32_t kTicksPerSecond = 60;
constexpr uint32_t kPlayersArmyFlag = 0x100u;
constexpr int32_t kMostPlayerStratagemCasts = 9999;
// Army timers 22..24 are set for the whole casting side; timer 19 by no
// firing.
constexpr int32_t kFirstSideTimer = 22;
constexpr int32_t kLastSideTimer = 24;
constexpr int32_t kUntimedStratagemTimer = 19;

// The effect handlers by kind. Kinds without a handler do nothing when a
// stratagem fires. Kind 10 has none on purpose: it is a passive entry that
// the army's strength bonus reads.
struct HandlerTable {
  StratagemEffectHandler handlers[kStratagemEffectKinds] = {};
  constexpr HandlerTable() {
    handlers[5] = ApplyBaseFireEffect;
    handlers[11] = ClearIdleEnemyTimers;
    handlers[15] = ApplyArmyBuffs;
    handlers[19] = SendToFrontierBaseEffect;
    handlers[22] = ReturnToBaseEffect;
    handlers[23] = OrderNearestEnemyToPoint;
    handlers[24] = ConvertNearestEnemy;
    handlers[29] = ReinforceBasesEffect;
    handlers[33] = WeatherEffect;
    handlers[34] = PlaceStratagemObject;
    handlers[35] = ReviveBaseGarrisonEffect;
    handlers[37] = SummonArmyEffect;
    handlers[39] = BindStratagemToBase;
    handlers[40] = RoutEnemyArmies;
    handlers[45] = FillPlayerGauge;
    handlers[46] = DrainCurrentBase;
    handlers[53] = SetBaseTimedEffect;
    handlers[55] = SetEnemySideTimedEffect;
    handlers[58] = SetSideTimedEffect;
    handlers[59] = SeizeBaseEffect;
    handlers[60] = SeizeBaseTurnEffect;
    handlers[61] = BoostSideBases;
    handlers[65] = OrderFarthestEnemyToCaster;
    handlers[66] = BoostCurrentBase;
    handlers[4] = RestoreStrengthEffect;
    handlers[20] = RecallAlliesEffect;
    handlers[31] = AmbushReinforceEffect;
    handlers[49] = CallAllyEffect;
    handlers[51] = RecallOneAllyEffect;
    handlers[57] = RemoveVisionSourcesEffect;
    handlers[67] = AssaultBasesEffect;
    handlers[68] = AssaultOneBaseEffect;
  }
};
constexpr HandlerTable kEffectHandlers{};

void WatchTrap(StratagemBoard* board, int32_t index, ActiveStratagem& record) {
  switch (CheckTrap(board, index)) {
    case 0:
      record.state = kStratagemCleared;
      return;
    case 1:
      if (StartStratagemScene(board, index)) return;
      [[fallthrough]];
    case 2:
      ExecuteStratagem(board, index);
      return;
    default:
      return;
  }
}

}  // namespace

StratagemEffectHandler StratagemEffectHandlerOf(int32_t kind) {
  return kind >= 0 && kind < kStratagemEffectKinds ? kEffectHandlers.handlers[kind] : nullptr;
}

bool RunStratagemEffect(StratagemBoard* board, int32_t index, int32_t entry) {
  const ActiveStratagem* record = GetActiveStratagem(board, index);
  if (record == nullptr || entry < 0 || entry >= kStratagemRowEffects) return false;
  const StratagemEffectRecord* row = GetStratagemRow(record->stratagem);
  if (row == nullptr) return false;
  const StratagemEffectHandler handler = StratagemEffectHandlerOf(StratagemRowEffect(row, entry).kind);
  return handler != nullptr && handler(board, index, entry);
}

int32_t CollectStratagemTargets(StratagemBoard* board, int32_t index, int32_t* out, int32_t capacity) {
  BattleDataBlock* block = GetBattleDataBlock();
  const ActiveStratagem* record = GetActiveStratagem(board, index);
  if (block == nullptr || record == nullptr || out == nullptr) return 0;
  const StratagemEffectRecord* row = GetStratagemRow(record->stratagem);
  const int32_t timer = StratagemTimerIndex(record->stratagem);
  const BattleArmyRecord* caster = GetArmyRecord(record->caster);
  int32_t count = 0;
  const auto onField = [&](const BattleArmyRecord& army) {
    return army.side == record->side && IsArmyOnField(army);
  };
  if (timer >= kFirstSideTimer && timer <= kLastSideTimer) {
    // The side-wide timers: every army of the casting side on the field.
    for (int32_t a = 0; a < kBattleArmies && count < capacity; ++a) {
      if (onField(block->armies[a])) out[count++] = a;
    }
    return count;
  }
  if (timer > kLastSideTimer || timer == kUntimedStratagemTimer || caster == nullptr) return 0;
  const int32_t scope = StratagemTargetSelection(row);
  if (scope == 0 || scope > 3) {
    if (capacity > 0) out[count++] = record->caster;
    return count;
  }
  if (scope != 1 || StratagemLimitWord(row) >= 2) return 0;
  // Scope 1: the casting side's armies with an officer row around the
  // caster.
  const float radius = static_cast<float>(StratagemRadius(row));
  for (int32_t a = 0; a < kBattleArmies && count < capacity; ++a) {
    const BattleArmyRecord& army = block->armies[a];
    // Only armies whose officer row names an officer.
    if (!onField(army) || !ArmyHasOfficer(army)) continue;
    const float dx = army.position[0] - caster->position[0];
    const float dz = army.position[2] - caster->position[2];
    if (!(std::sqrt(dx * dx + dz * dz) > radius)) out[count++] = a;
  }
  return count;
}

void ExecuteStratagem(StratagemBoard* board, int32_t index) {
  ActiveStratagem* record = GetActiveStratagem(board, index);
  if (record == nullptr) return;
  const StratagemEffectRecord* row = GetStratagemRow(record->stratagem);
  BattleDataBlock* block = GetBattleDataBlock();
  const BattleArmyRecord* caster = GetArmyRecord(record->caster);
  const StratagemServices& services = GetStratagemServices();

  // The cast is shown on the officer's actor, or at the army when its
  // current group has no unit.
  if (block != nullptr && caster != nullptr) {
    const int32_t group = GetArmyCurrentGroup(*caster);
    const int32_t unit = group >= 0 && group < kBattleGroups ? block->groups[group].unit : kBattleNoUnit;
    if (unit >= 0 && unit < kBattleNoUnit) {
      services.playStratagemOnOfficer(unit, record->stratagem);
    } else {
      services.playStratagemAtArmy(record->stratagem, record->caster);
    }
  }

  board->noticePosted = 0;
  bool timed = false;
  for (int32_t e = 0; e < kStratagemRowEffects; ++e) {
    if (RunStratagemEffect(board, index, e)) timed = true;
  }

  const int32_t notice = StratagemNoticeMode(row);
  if ((notice == 2 || notice == 3 || (notice == 1 && record->side == 0)) && board->noticePosted == 0) {
    PostStratagemNotice(record->targetArmy, record->caster, record->base, record->stratagem);
  }

  const int32_t duration = StratagemDuration(row);
  const int32_t timer = StratagemTimerIndex(record->stratagem);
  if (duration > 0 && timer < kArmyStratagemTimers) {
    int32_t targets[kBattleArmies];
    const int32_t count = CollectStratagemTargets(board, index, targets, kBattleArmies);
    const uint32_t end = GetModeFrameCounter() + static_cast<uint32_t>(duration) * kTicksPerSecond;
    for (int32_t i = 0; i < count; ++i) {
      if (BattleArmyRecord* army = GetArmyRecord(targets[i])) army->stratagemTimers[timer] = end;
      RefreshArmyStratagemBonus(targets[i]);
    }
  }

  if (caster != nullptr && (caster->flagsB & kPlayersArmyFlag) != 0) {
    const bool gathering = StratagemActivationMode(row) == kActivateGathering;
    if (gathering && block != nullptr) {
      block->playerStratagemCasts = std::clamp(block->playerStratagemCasts + 1, 0, kMostPlayerStratagemCasts);
    }
    services.countPlayerStratagem(record->caster, record->stratagem, gathering);
    // The realm player's own use count of the stratagem (saturating at
    // 255) goes up when the set-up slot of the casting player's role (the
    // first player's for army 0, the second's otherwise) holds the realm
    // player's officer.
    if (IsPlayerInKindSlot(record->caster == 0 ? 0 : 1, GetBattleSetup())) {
      IncrementCounter128(GetRealmPlayerRecord(), record->stratagem);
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

void TriggerOfficerStratagem(StratagemBoard* board, int32_t index) {
  ActiveStratagem* found = GetActiveStratagem(board, index);
  if (found == nullptr) return;
  ActiveStratagem& record = *found;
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
      ExecuteStratagem(board, index);
      return;
    default:
      return;
  }
}

void TriggerStratagem(StratagemBoard* board, int32_t index) {
  ActiveStratagem* record = GetActiveStratagem(board, index);
  if (record == nullptr) return;
  const int32_t mode = StratagemActivationMode(GetStratagemRow(record->stratagem));
  if (mode == kActivateGathering) {
    TriggerOfficerStratagem(board, index);
  } else if (mode == kActivateTrap) {
    WatchTrap(board, index, *record);
  }
}

void StepStratagemInstances(StratagemBoard* board, int32_t frameTicks) {
  if (board == nullptr) return;
  const int32_t ticks = frameTicks > 0 ? frameTicks : 1;
  for (int32_t i = 0; i < kStratagemRecords; ++i) {
    ActiveStratagem& record = board->records[i];
    // Only a record naming a stratagem runs; one that names none and is
    // past its start is left as it is (a new one is cleared below).
    if (record.state != kStratagemNew && (record.stratagem < 0 || record.stratagem >= kStratagemIds)) {
      if (record.state == kStratagemCleared) ResetActiveStratagem(&record);
      continue;
    }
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
          ExecuteStratagem(board, i);
        } else if (mode == kActivateGathering) {
          GatherWithdrawingArmies(board, i);
          MarkGatheringBases(board, i);
          record.state = kStratagemWaiting;
          record.timer = 0;
        } else if (mode == kActivateTrap) {
          record.state = kStratagemWaiting;
          record.timer = 0;
        } else {
          // A row whose activation mode no step knows can never run: left
          // new it would keep one of the 20 records for the rest of the
          // battle and push its slot's ready frame on every frame. Its slot
          // is spent once and the record ends unfired.
          record.state = kStratagemCleared;
        }
        break;
      }
      case kStratagemWaiting:
      case kStratagemSceneWaiting:
        // Watched at once, then again each time the reloaded timer runs
        // out; a watch that moved the record on (a timed effect) keeps its
        // own timer.
        if (record.timer > 0) record.timer -= ticks;
        if (record.timer <= 0) {
          TriggerStratagem(board, i);
          if (record.timer <= 0) record.timer = kStratagemWatchTicks;
        }
        break;
      case kStratagemTimed:
        if (record.timer > 0) record.timer -= ticks;
        if (record.timer <= 0) ConcludeStratagem(board, i);
        break;
      default:
        break;
    }
    // A record that ended this frame is free again for the next start.
    if (record.state == kStratagemCleared) ResetActiveStratagem(&record);
  }
}
