#include "game/data/state/realm_data_hook.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int32_t kInfluenceCount = 40;
constexpr int32_t kOfficerCount = 2103;

// Installed by the realm code on the main thread, read by the list screens
// and the battle set-up.
std::atomic<const RealmDataServices*> g_services{nullptr};

const RealmDataServices* Services() { return g_services.load(std::memory_order_acquire); }

// A list answered by the realm is trusted for its entries but not for its
// count: the caller's array holds kRealmOfficerListMax.
int32_t ClampCount(int32_t count) { return std::clamp(count, 0, kRealmOfficerListMax); }

}  // namespace

void SetRealmDataServices(const RealmDataServices* services) {
  g_services.store(services, std::memory_order_release);
}

const RealmDataServices* GetRealmDataServices() { return Services(); }

int32_t ListInfluenceOfficers(int32_t* out, int32_t influence) {
  const RealmDataServices* services = Services();
  if (services == nullptr || services->listInfluenceOfficers == nullptr || out == nullptr ||
      influence < 0 || influence >= kInfluenceCount) {
    return 0;
  }
  return ClampCount(services->listInfluenceOfficers(out, influence));
}

int32_t ListOfficersLinkedTo(int32_t* out, int32_t officer) {
  const RealmDataServices* services = Services();
  if (services == nullptr || services->listOfficersLinkedTo == nullptr || out == nullptr) return 0;
  return ClampCount(services->listOfficersLinkedTo(out, officer));
}

bool GetRealmOfficerStratagemBytes(int32_t officer, int8_t (&out)[kRealmOfficerStratagemBytes]) {
  const RealmDataServices* services = Services();
  if (services == nullptr || services->getOfficerStratagemBytes == nullptr || officer < 0 ||
      officer >= kOfficerCount) {
    return false;
  }
  int8_t bytes[kRealmOfficerStratagemBytes] = {};
  if (!services->getOfficerStratagemBytes(officer, bytes)) return false;
  std::copy(bytes, bytes + kRealmOfficerStratagemBytes, out);
  return true;
}

uint32_t GetRealmBaseLevel() {
  const RealmDataServices* services = Services();
  if (services == nullptr || services->getBaseLevel == nullptr) return 0;
  return services->getBaseLevel();
}
