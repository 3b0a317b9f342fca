/*
 * Keeps the installed gimmick services in one file-local slot that the whole program reads through
 * GetGimmickServices.
 */
#include "game/stage/gimmick/gimmick_services.h"

#include "engine/core/services_slot.h"

namespace {
ServicesSlot<GimmickServices> g_services;
}  // namespace

const GimmickServices& GetGimmickServices() { return g_services.Get(); }

void InstallGimmickServices(const GimmickServices* services) { g_services.Install(services); }
