/*
 * Holds the service set in one slot and answers the player-army question through it.
 */
#include "game/battle/sim/battle_sim_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<BattleSimServices> g_services;
}  // namespace

const BattleSimServices& GetBattleSimServices() { return g_services.Get(); }

void InstallBattleSimServices(const BattleSimServices* services) { g_services.Install(services); }

bool IsBattlePlayerArmy(int32_t army) {
  // Turns 250 away first, because playerArmy gives 250 for a player without an army.
  if (army < 0 || army >= 250) return false;
  const BattleSimServices& services = GetBattleSimServices();
  return services.playerArmy(0) == army || services.playerArmy(1) == army;
}
