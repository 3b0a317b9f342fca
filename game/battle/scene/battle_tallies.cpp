/*
 * Answers the state library's tally questions from the running battle. The installed callbacks
 * look up the battle block and the mode flag afresh on each call, so a new block or a changed flag
 * needs no second install.
 */
#include "game/battle/scene/battle_tallies.h"

#include "game/battle/mode/battle_record_accessors.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_hud_services.h"
#include "game/battle/scene/services_overlay.h"
#include "game/data/state/state_services.h"

namespace {

ServicesOverlay<StateServices> g_battleTallyServices(&GetStateServices, &InstallStateServices);

// Null without a battle block; the callbacks pass that null on to the tally accessors.
BattleTallies* CurrentTallies() {
  BattleDataBlock* block = GetBattleDataBlock();
  return block != nullptr ? &block->tallies : nullptr;
}

bool TalliesCount() { return TestGameModeFlags(kModeTalliesCount, 0); }

}  // namespace

int32_t BattleTallyIndexOf(const BattleTallies* tallies, bool counting) {
  return counting ? GetTallyCurrentIndex(tallies) : -1;
}

// The flag is tested first, so while counting is off the tallies stay untouched and the result is
// false.
bool CountBattleTally(BattleTallies* tallies, bool counting) {
  return counting && IncrementTallyOfCurrent(tallies);
}

void InstallBattleTallyServices() {
  g_battleTallyServices.Install([](StateServices& services) {
    services.battleData.getTallyIndex = [] { return BattleTallyIndexOf(CurrentTallies(), TalliesCount()); };
    services.battleData.incrementTally = [] { CountBattleTally(CurrentTallies(), TalliesCount()); };
    // One overlay of the game data's services per scene: the notice lists
    // ride on this one.
    FillBattleNoticeLists(services);
  });
}

void RestoreBattleTallyServices() { g_battleTallyServices.Restore(); }
