/*
 * Holds the one pointer to the service set in place and answers with the do-nothing defaults while
 * it is null.
 */
#include "game/realm/realm_services.h"

#include <atomic>

#include "game/realm/realm_progress.h"

namespace {

const RealmServices kDefaults{};
std::atomic<const RealmServices*> g_installed{nullptr};

}  // namespace

const RealmServices& GetRealmServices() {
  // Acquire pairs with the release in InstallRealmServices, so a reader sees the set as it was
  // filled before being installed.
  const RealmServices* services = g_installed.load(std::memory_order_acquire);
  return services != nullptr ? *services : kDefaults;
}

void InstallRealmServices(const RealmServices* services) {
  g_installed.store(services, std::memory_order_release);
}

void RunResidenceFetchTriggers() {
  const RealmServices& services = GetRealmServices();
  if (IsRealmCalendarParityOdd()) {
    services.triggerArmyFetch();
    services.triggerOfficerFetch();
  } else {
    services.triggerOfficerFetch();
    services.triggerArmyFetch();
  }
}
