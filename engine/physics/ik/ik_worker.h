#pragma once
// The IK worker: every dynamic link tree owns one plain worker thread that
// runs the tree's Solve once per kick, so that a tree's user hands the
// solve to it and waits (the actor's IK functions do so every frame).
//
// The user fills the tree's inputs under the tree's mutex, releases the
// mutex, then kicks and waits on the done event; Solve takes the mutex for
// itself, so the user and the worker never run the tree at the same time.

#include <cstdint>

namespace hxgl {

class CFbIkLinkTree;
class IMemoryAllocator;
struct PhysWorkerThread;

// The Windows priority new IK workers get: 0 (normal) unless the actor
// system's set-up has stored -2 (lowest) before the trees are made.
void SetIkWorkerPriority(int32_t priority);
int32_t GetIkWorkerPriority();

// The record (IK memory from `allocator`, zeroed, the tree as its
// argument), its thread started and resumed, kept in tree->worker. False,
// with nothing left allocated and tree->worker null, when it fails.
bool CreateIkWorker(CFbIkLinkTree* tree, IMemoryAllocator* allocator);
// Events and the suspended thread at the IK worker priority; false (the
// record stopped) when any of it fails.
bool StartWorker(PhysWorkerThread* record);
// The thread body: the tree's Solve per kick, then done; 1 once stopped.
uint32_t IkWorkerMain(void* record);
// Stops the tree's worker, frees its record and clears tree->worker.
void DestroyIkWorker(CFbIkLinkTree* tree, IMemoryAllocator* allocator);

// The user's side of one solve: done reset, kick, wait for done. The
// caller must not hold the tree's mutex.
void SolveOnIkWorker(CFbIkLinkTree* tree);

}  // namespace hxgl
