/*
 * Keeps the process-wide pointer through which callers reach the current service set.
 */
#include "game/render/view/view_services.h"

namespace {

const ViewServices g_defaultViewServices{};
// Never null, so GetViewServices dereferences it without a check.
const ViewServices* g_viewServices = &g_defaultViewServices;

}  // namespace

const ViewServices& GetViewServices() { return *g_viewServices; }

void InstallViewServices(const ViewServices* services) {
  g_viewServices = services != nullptr ? services : &g_defaultViewServices;
}
