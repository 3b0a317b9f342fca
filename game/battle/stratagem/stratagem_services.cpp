/*
 * Holds only a pointer to the installed set, so readers fall back to kDefaults once null is
 * installed.
 */
#include "game/battle/stratagem/stratagem_services.h"

namespace {
const StratagemServices kDefaults{};
const StratagemServices* g_installed = nullptr;
}  // namespace

const StratagemServices& GetStratagemServices() { return g_installed != nullptr ? *g_installed : kDefaults; }

void InstallStratagemServices(const StratagemServices* services) { g_installed = services; }
