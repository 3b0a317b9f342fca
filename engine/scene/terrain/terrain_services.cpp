/*
 * Keeps one atomic pointer to the caller's service set and falls back to constant defaults while
 * it is null.
 */
#include "engine/scene/terrain/terrain_services.h"

#include <atomic>

namespace hxgl {

namespace {

const TerrainServices kDefaultTerrainServices{};
std::atomic<const TerrainServices*> gTerrainServices{nullptr};

}  // namespace

const TerrainServices& GetTerrainServices() {
  const TerrainServices* installed = gTerrainServices.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : kDefaultTerrainServices;
}

void InstallTerrainServices(const TerrainServices* services) {
  // Pairs with the acquire load: a reader seeing this pointer also sees members written before the
  // store.
  gTerrainServices.store(services, std::memory_order_release);
}

}  // namespace hxgl
