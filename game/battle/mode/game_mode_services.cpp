/*
 * Keeps the game-mode service set in one file-local slot, reached only through these two
 * functions.
 */
#include "game/battle/mode/game_mode_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<GameModeServices> g_services;
}  // namespace

const GameModeServices& GetGameModeServices() { return g_services.Get(); }

void InstallGameModeServices(const GameModeServices* services) { g_services.Install(services); }
