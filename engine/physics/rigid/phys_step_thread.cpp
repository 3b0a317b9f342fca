/*
 * Gives a scene a worker thread that runs one Simulate per kick. The record carries the scene as
 * its argument and is stored in the scene only once the thread exists and has been resumed, so a
 * failed start leaves stepThread unset.
 */
#include "engine/physics/rigid/phys_step_thread.h"

#include <cstring>

#include "engine/core/threads/phys_worker_thread.h"
#include "engine/physics/rigid/phys_scene.h"
#include "pf/os/thread.h"

namespace hxgl {

bool StartStepThread(CPhysScene* scene, const S_PHYS_SCENE_DESC& settings) {
  void* memory = scene->sceneAllocator->Alloc(sizeof(PhysWorkerThread), kPhysicsTag);
  if (memory == nullptr) return false;
  PhysWorkerThread* record = static_cast<PhysWorkerThread*>(memory);
  std::memset(memory, 0, sizeof(PhysWorkerThread));
  record->argument = scene;
  if (!CreatePhysWorkerThread(record, StepThreadMain, settings.stepThreadPriority)) {
    scene->sceneAllocator->Free(memory);
    return false;
  }
  record->thread->Resume();
  scene->stepThread = record;
  return true;
}

void StopStepThread(CPhysScene* scene) {
  if (scene->stepThread == nullptr) return;
  // The worker's loop works on this record, so it must have stopped before the memory is freed.
  StopWorker(scene->stepThread);
  scene->sceneAllocator->Free(scene->stepThread);
  scene->stepThread = nullptr;
}

uint32_t StepThreadMain(void* record) {
  return RunKickedRounds(static_cast<PhysWorkerThread*>(record),
                         [](PhysWorkerThread* worker) { static_cast<CPhysScene*>(worker->argument)->Simulate(); });
}

}  // namespace hxgl
