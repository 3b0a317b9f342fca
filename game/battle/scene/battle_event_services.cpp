#include "game/battle/scene/battle_event_services.h"

#include "game/battle/event/battle_event_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/services_overlay.h"
#include "game/ui/shared_ui_records.h"

namespace {

ServicesOverlay<BattleEventServices> g_sceneEventServices(&GetBattleEventServices, &InstallBattleEventServices);

// The event script's fades take a quarter second.
constexpr float kEventFadeSeconds = 0.25f;
// The second player's army when only one plays.
constexpr int32_t kSoloSecondArmy = 1;

void StartEventFade(int32_t mode) {
  if (mode == 0) {
    SetFadeIn(kEventFadeSeconds);
  } else if (mode == 1) {
    SetFadeOut(kEventFadeSeconds);
  }
}

}  // namespace

int32_t GetBattleEventPlayerArmy(int32_t player) {
  const BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || player < 0 || player >= kBattlePlayerCount) return kBattleNoArmy;
  if (player == 1 && block->playerCount < 2) return kSoloSecondArmy;
  return block->players[player].army;
}

int32_t GetBattleEventPlayerSide(int32_t player) {
  const BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || player < 0 || player >= kBattlePlayerCount) return kBattleNoSide;
  return block->players[player].side;
}

int32_t GetBattleEventPlayerUnit(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  return record != nullptr ? record->unit : kBattleNoUnit;
}

int32_t GetBattleEventPlayerOfficer(int32_t player) {
  const BattlePlayerRecord* record = GetTakingPartPlayerRecord(player);
  return record != nullptr ? record->officer : -1;
}

void InstallSceneEventServices() {
  g_sceneEventServices.Install([](BattleEventServices& services) {
    services.playerArmy = &GetBattleEventPlayerArmy;
    services.playerSide = &GetBattleEventPlayerSide;
    services.playerUnit = &GetBattleEventPlayerUnit;
    services.playerOfficer = &GetBattleEventPlayerOfficer;
    services.startFade = &StartEventFade;
  });
}

void RestoreSceneEventServices() { g_sceneEventServices.Restore(); }
