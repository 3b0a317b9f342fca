#include "game/battle/sim/battle_sim_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<BattleSimServices> g_services;
}  // namespace

const BattleSimServices& GetBattleSimServices() { return g_services.Get(); }

void InstallBattleSimServices(const BattleSimServices* services) { g_services.Install(services); }
