#include "game/battle/scene/battle_phase.h"

#include "game/battle/mode/game_mode_state.h"

int32_t DecideBattlePhase(int32_t phase, int32_t requested, uint32_t flagsA, uint32_t flagsB,
                          bool (*demoEventType7)()) {
  switch (static_cast<BattlePhase>(phase)) {
    case BattlePhase::Running:
      // The menu wins over a stage switch, which wins over an event.
      if ((flagsA & kModeMenuRequest) != 0) return PhaseWord(BattlePhase::Menu);
      if ((flagsA & kModeStageSwitch) != 0) return PhaseWord(BattlePhase::StageSwitch);
      // Under an event scene (0x80000) the demo event's type alone decides,
      // as it does for leaving the event phase; word B's event counts only
      // without one. Otherwise a type other than 7 with word B's bit set
      // would enter the event phase and leave it again on every step.
      if ((flagsA & kModeEventScene) != 0) {
        return demoEventType7() ? PhaseWord(BattlePhase::Event) : PhaseWord(BattlePhase::Running);
      }
      if ((flagsB & kModeBEventPlays) != 0) return PhaseWord(BattlePhase::Event);
      return PhaseWord(BattlePhase::Running);
    case BattlePhase::Menu:
      if ((flagsA & kModeMenuExitHold) != 0) return PhaseWord(BattlePhase::MenuExit);
      if ((flagsA & kModeMenuRequest) == 0) return PhaseWord(BattlePhase::Running);
      return PhaseWord(BattlePhase::Menu);
    case BattlePhase::Event:
      if ((flagsA & kModeEventScene) != 0) return demoEventType7() ? PhaseWord(BattlePhase::Event) : PhaseWord(BattlePhase::Running);
      return (flagsB & kModeBEventPlays) == 0 ? PhaseWord(BattlePhase::Running) : PhaseWord(BattlePhase::Event);
    case BattlePhase::Held:
      return PhaseWord(BattlePhase::Held);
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
