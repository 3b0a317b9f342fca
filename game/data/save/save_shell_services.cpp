#include "game/data/save/save_shell_services.h"

#include <atomic>

namespace {
std::atomic<ISaveShellServices*> g_saveShellServices{nullptr};
}  // namespace

void SetSaveShellServices(ISaveShellServices* services) {
  g_saveShellServices.store(services, std::memory_order_release);
}

ISaveShellServices* GetSaveShellServices() {
  return g_saveShellServices.load(std::memory_order_acquire);
}
