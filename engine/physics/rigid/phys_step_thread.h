#pragma once
// The physics scene's optional step thread: a worker that runs one whole
// Simulate of its scene per kick. The scene's other users must not touch
// the scene between the kick and the done event.

#include <cstdint>

namespace hxgl {

class CPhysScene;
struct PhysWorkerThread;
struct S_PHYS_SCENE_DESC;

// The record from the scene allocator, the thread at the settings' step
// thread priority with the scene as its argument, resumed. False, with the
// record freed, when any of it fails.
bool StartStepThread(CPhysScene* scene, const S_PHYS_SCENE_DESC& settings);
// Stops the thread and frees the record (nothing when none).
void StopStepThread(CPhysScene* scene);
// The body: a Simulate per kick, then done; 1 once stopped.
uint32_t StepThreadMain(void* record);

}  // namespace hxgl
