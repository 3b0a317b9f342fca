#include "game/battle/ai/battle_ai_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<BattleAiServices> g_services;
}  // namespace

const BattleAiServices& GetBattleAiServices() { return g_services.Get(); }

void InstallBattleAiServices(const BattleAiServices* services) { g_services.Install(services); }
