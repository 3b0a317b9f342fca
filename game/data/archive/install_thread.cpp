#include "game/data/archive/install_thread.h"

#include "engine/core/memory/program_heap.h"

namespace {

// Only the main thread creates and removes the record.
InstallRecord* g_installRecord = nullptr;
std::atomic<uint8_t> g_installRunning{0};

// Never kicked: with no install folder there is nothing to copy to.
void InstallWork() {}

}  // namespace

bool StartInstallThread() {
  if (g_installRecord != nullptr) return true;
  InstallRecord* record = NewOnProgramHeap<InstallRecord>();
  if (record == nullptr) return false;
  if (!record->worker.Start(&InstallWork, kInstallPriorityIndex, kInstallStackBytes, "InstallMain")) {
    // Start may have made the record's lock before the thread failed.
    record->worker.Stop();
    DeleteOnProgramHeap(record);
    return false;
  }
  g_installRecord = record;
  return true;
}

void StopInstallThread() {
  InstallRecord* record = g_installRecord;
  if (record == nullptr) return;
  if (g_installRunning.exchange(0, std::memory_order_acq_rel) != 0) record->worker.WaitIdle();
  record->worker.Stop();
  g_installRecord = nullptr;
  DeleteOnProgramHeap(record);
}

bool VerifyInstalledArchive() { return false; }

InstallRecord* GetInstallRecord() { return g_installRecord; }

bool IsInstallRunning() { return g_installRunning.load(std::memory_order_acquire) != 0; }
