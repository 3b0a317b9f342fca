/*
 * Gives a link tree its own thread and runs the tree's Solve on it on request. CreateIkWorker ties
 * record and tree together, SolveOnIkWorker kicks the thread and blocks until the round is done,
 * and DestroyIkWorker ends it. Apart from the priority, the state lives in the record.
 */
#include "engine/physics/ik/ik_worker.h"

#include <atomic>
#include <cstring>

#include "engine/core/threads/phys_worker_thread.h"
#include "engine/physics/ik/fb_ik_link_tree.h"
#include "pf/os/thread.h"

namespace hxgl {

namespace {

// StartWorker reads this as it creates a thread, so a later store does not reach workers that
// already exist.
std::atomic<int32_t> g_ikWorkerPriority{0};

}  // namespace

void SetIkWorkerPriority(int32_t priority) { g_ikWorkerPriority.store(priority); }
int32_t GetIkWorkerPriority() { return g_ikWorkerPriority.load(); }

bool StartWorker(PhysWorkerThread* record) {
  return CreatePhysWorkerThread(record, IkWorkerMain, GetIkWorkerPriority());
}

bool CreateIkWorker(CFbIkLinkTree* tree, IMemoryAllocator* allocator) {
  tree->worker = nullptr;
  void* memory = allocator->Alloc(sizeof(PhysWorkerThread), kIkTag);
  if (memory == nullptr) return false;
  std::memset(memory, 0, sizeof(PhysWorkerThread));
  PhysWorkerThread* record = static_cast<PhysWorkerThread*>(memory);
  // Must be set before the thread is resumed, since IkWorkerMain casts it back to the tree on each
  // kick.
  record->argument = tree;
  if (!StartWorker(record)) {
    allocator->Free(memory);
    return false;
  }
  record->thread->Resume();
  tree->worker = record;
  return true;
}

uint32_t IkWorkerMain(void* record) {
  return RunKickedRounds(static_cast<PhysWorkerThread*>(record),
                         [](PhysWorkerThread* worker) { static_cast<CFbIkLinkTree*>(worker->argument)->Solve(); });
}

void DestroyIkWorker(CFbIkLinkTree* tree, IMemoryAllocator* allocator) {
  if (tree->worker == nullptr) return;
  // The thread works on the record, so it has to be stopped before the memory is freed.
  StopWorker(tree->worker);
  allocator->Free(tree->worker);
  tree->worker = nullptr;
}

void SolveOnIkWorker(CFbIkLinkTree* tree) {
  // Without a worker nothing is solved here; the tree keeps its earlier results.
  if (tree->worker == nullptr) return;
  KickWorker(tree->worker);
  WaitForDone(tree->worker);
}

}  // namespace hxgl
