/*
 * Keeps the one SaveServices set that GetSaveServices hands out and InstallSaveServices replaces.
 */
#include "game/data/save/save_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<SaveServices> g_services;
}  // namespace

const SaveServices& GetSaveServices() { return g_services.Get(); }

void InstallSaveServices(const SaveServices* services) { g_services.Install(services); }
