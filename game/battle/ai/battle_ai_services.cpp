/*
 * Holds the battle AI's current service set in one slot; installing another changes later lookups.
 */
#include "game/battle/ai/battle_ai_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<BattleAiServices> g_aiServices;
}  // namespace

const BattleAiServices& GetBattleAiServices() { return g_aiServices.Get(); }

void InstallBattleAiServices(const BattleAiServices* services) { g_aiServices.Install(services); }
