/*
 * Keeps the stage's service set in one file-local slot, which installing changes and
 * GetStageServices reads.
 */
#include "game/stage/stage_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<StageServices> g_services;
}  // namespace

const StageServices& GetStageServices() { return g_services.Get(); }

void InstallStageServices(const StageServices* services) { g_services.Install(services); }
