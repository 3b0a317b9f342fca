#include "game/battle/scene/battle_phase.h"

#include "game/battle/mode/game_mode_state.h"

namespace {

constexpr int32_t P(BattlePhase phase) { return static_cast<int32_t>(phase); }

}  // namespace

int32_t DecideBattlePhase(int32_t phase, int32_t requested, uint32_t flagsA, uint32_t flagsB,
                          bool (*demoEventType7)()) {
  switch (static_cast<BattlePhase>(phase)) {
    case BattlePhase::Running:
      // The menu wins over a stage switch, which wins over an event.
      if ((flagsA & kModeMenuRequest) != 0) return P(BattlePhase::Menu);
      if ((flagsA & kModeStageSwitch) != 0) return P(BattlePhase::StageSwitch);
      if ((flagsA & kModeEventScene) != 0) return demoEventType7() ? P(BattlePhase::Event) : P(BattlePhase::Running);
      if ((flagsB & kModeBEventPlays) != 0) return P(BattlePhase::Event);
      return P(BattlePhase::Running);
    case BattlePhase::Menu:
      if ((flagsA & kModeMenuExitHold) != 0) return P(BattlePhase::MenuExit);
      if ((flagsA & kModeMenuRequest) == 0) return P(BattlePhase::Running);
      return P(BattlePhase::Menu);
    case BattlePhase::Event:
      if ((flagsA & kModeEventScene) != 0) return demoEventType7() ? P(BattlePhase::Event) : P(BattlePhase::Running);
      return (flagsB & kModeBEventPlays) == 0 ? P(BattlePhase::Running) : P(BattlePhase::Event);
    case BattlePhase::Held:
      return P(BattlePhase::Held);
    default:
      return requested;
  }
}

int32_t LatchBattleModeFlags(int32_t phase, int32_t requested, bool (*demoEventType7)()) {
  CommitGameModeRequests();
  const GameModeState* state = GetGameModeState();
  return DecideBattlePhase(phase, requested, state->flagsA.load(std::memory_order_relaxed),
                           state->flagsB.load(std::memory_order_relaxed), demoEventType7);
}
