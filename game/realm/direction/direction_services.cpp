/*
 * Keeps a pointer to the installed direction services and falls back to constant defaults while it
 * is null.
 */
#include "game/realm/direction/direction_services.h"

namespace {

const DirectionServices kDefaults{};
const DirectionServices* g_services = nullptr;

}  // namespace

const DirectionServices& GetDirectionServices() { return g_services != nullptr ? *g_services : kDefaults; }

void InstallDirectionServices(const DirectionServices* services) { g_services = services; }
