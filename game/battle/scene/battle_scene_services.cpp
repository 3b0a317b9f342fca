/*
 * Keeps one file-local slot, shared by the whole program, which the installer fills and the getter
 * reads.
 */
#include "game/battle/scene/battle_scene_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<BattleSceneServices> g_services;
}  // namespace

const BattleSceneServices& GetBattleSceneServices() { return g_services.Get(); }

void InstallBattleSceneServices(const BattleSceneServices* services) { g_services.Install(services); }
