/*
 * Owns one global container record; allocating again keeps the existing record and reports
 * success.
 */
#include "game/data/state/spare_container.h"

#include "engine/core/memory/program_heap.h"

namespace {

LinkDataContainer* g_spareContainer = nullptr;

}  // namespace

LinkDataContainer* GetSpareContainer() { return g_spareContainer; }

bool AllocateSpareContainer() {
  if (g_spareContainer != nullptr) return true;
  g_spareContainer = NewOnProgramHeap<LinkDataContainer>();
  return g_spareContainer != nullptr;
}

void ReleaseSpareContainer() {
  LinkDataContainer* container = g_spareContainer;
  if (container == nullptr) return;
  // Cleared before the contents are released, so GetSpareContainer already answers null while the
  // old container is being taken down.
  g_spareContainer = nullptr;
  container->Release();
  DeleteOnProgramHeap(container);
}

const GameStateTableOps kSpareContainerOps = {
    "SpareContainer", AllocateSpareContainer, [] {}, ReleaseSpareContainer, nullptr, nullptr,
};
