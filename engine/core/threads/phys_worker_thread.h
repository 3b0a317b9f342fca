#pragma once
// hxgl::PhysWorkerThread: the plain kickable worker of the physics scene's
// job pools, its step thread and the IK trees' solve workers.
//
// A round: the kicker resets the done event and sets the kick event; the
// worker wakes, runs its work and sets the done event; the kicker waits on
// the done event (or on the done events of a whole pool at once). The done
// event starts signalled, so a wait before the first kick returns at once.
// A stop sets the quit flag and kicks once more; the worker consumes the
// flag (1 -> 0) right after that kick and ends, so a stop is seen exactly
// once.

#include <cstdint>

namespace pf::os {
class CEvent;
class CThread;
}  // namespace pf::os

namespace hxgl {

struct PhysWorkerThread {
  pf::os::CEvent* kickEvent;  // auto-reset, created not signalled
  pf::os::CThread* thread;    // null when not running
  pf::os::CEvent* doneEvent;  // manual-reset, created signalled
  int32_t quitFlag;           // only through atomic exchange and compare-exchange
  void* argument;             // the scene, the job dispatcher or the IK tree
};

// The thread body; it receives the record.
using PhysWorkerBody = uint32_t (*)(void* record);

// The stack the workers ask for.
inline constexpr uint32_t kPhysWorkerStackBytes = 65535;

// Creates the two events and the thread (suspended, the record as its
// argument) at the given Windows priority; the caller resumes the thread.
// False when an event or the thread cannot be made; the record is then
// stopped (its events closed) and holds no handle.
bool CreatePhysWorkerThread(PhysWorkerThread* record, PhysWorkerBody body, int32_t priority);

// Ends the record's thread (quit flag, a last kick, a wait without
// time-out) and closes its thread and both events. The record's handles are
// cleared, so a second stop does nothing.
void StopWorker(PhysWorkerThread* record);

// --- The two sides of a round ---

// Worker side: waits for the next kick; false when the kick was a stop
// (the quit flag is consumed).
bool WaitForKick(PhysWorkerThread* record);
// Worker side: the round is over.
void SignalDone(PhysWorkerThread* record);
// Kicker side: done reset first, then the kick.
void KickWorker(PhysWorkerThread* record);
// Kicker side: waits for the round without time-out.
void WaitForDone(PhysWorkerThread* record);

// A worker's whole life: round(record) once per kick, then done; returns 1
// once stopped.
template <typename Round>
uint32_t RunKickedRounds(PhysWorkerThread* record, Round&& round) {
  while (WaitForKick(record)) {
    round(record);
    SignalDone(record);
  }
  return 1;
}

}  // namespace hxgl
