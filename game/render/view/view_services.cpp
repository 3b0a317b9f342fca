#include "game/render/view/view_services.h"

#include "engine/core/services_slot.h"

namespace {

ServicesSlot<ViewServices> g_services;

}  // namespace

const ViewServices& GetViewServices() { return g_services.Get(); }

void InstallViewServices(const ViewServices* services) { g_services.Install(services); }
