#pragma once
// The install copy: "InstallMain" would copy the archive pair into an
// install folder and the program would then read it from there. No install
// folder is configured, so VerifyInstalledArchive always answers false, the
// worker is created and removed by the start-up screens but never kicked,
// and the archive is always read from the program's folder.

#include <atomic>
#include <cstdint>

#include "engine/core/threads/worker_thread.h"

inline constexpr int32_t kInstallPriorityIndex = 2;
inline constexpr uint32_t kInstallStackBytes = 20480;

struct InstallRecord {
  CWorkerThread worker;  // "InstallMain"
  // Progress of the copy in bytes, read by the screen that shows it.
  std::atomic<uint64_t> totalBytes{0};
  std::atomic<uint64_t> remainingBytes{0};
};

// Creates the install record on the program heap with its "InstallMain"
// worker (priority index 2, stack 20,480) and both counts 0. True when the
// record exists afterwards (also when it already did); false when the heap
// has no room or the worker could not be started, leaving no record.
bool StartInstallThread();
// When the install-running flag is set clears it and waits for the worker
// to be idle; then stops the worker and deletes the record. Nothing
// without a record.
void StopInstallThread();
// An installed copy of the archive pair exists. Never: no install folder
// is configured.
bool VerifyInstalledArchive();

// The record between StartInstallThread and StopInstallThread, else null.
InstallRecord* GetInstallRecord();
// A copy is in progress.
bool IsInstallRunning();
