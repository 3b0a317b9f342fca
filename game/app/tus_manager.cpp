/*
 * Moves shared edit data through the store's remote storage, one request at a time. WriteAndShare
 * and DownloadShared start an asynchronous call and raise busy_; the matching answer method
 * records the outcome and lowers it again. Callers poll the atomic flags, and a failure stays in
 * result_ until ClearResult or ResetSlots removes it. A single manager is kept behind a global
 * pointer.
 */
#include "game/app/tus_manager.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/memory/program_heap.h"
#include "game/app/ranking_manager.h"

std::string TusFileName(int32_t digit) {
  char name[32];
  std::snprintf(name, sizeof(name), "tusfileTW%1d.dat", digit);
  return name;
}

CTusManager::CTusManager() : storage_(pf::store::RemoteStorage()) {
  std::fill(std::begin(slots_), std::end(slots_), -1);
}

CTusManager::~CTusManager() {
  // A pending answer would otherwise call back into a destroyed manager.
  shareResult_.Cancel();
  downloadResult_.Cancel();
}

int32_t CTusManager::WriteAndShare(const void* data, int32_t digit, int32_t size) {
  if (storage_ == nullptr || busy_.load() != 0) return -1;
  const std::string name = TusFileName(digit);
  if (!storage_->FileWrite(name.c_str(), data, size)) return -1;
  const pf::store::ApiCall call = storage_->FileShare(name.c_str());
  // A share refused at once leaves busy_ at 0 and announces no new handle, although 0 is still
  // returned.
  if (call != pf::store::kInvalidApiCall) {
    busy_.store(1);
    shareResult_.Set(call, this, &CTusManager::OnFileShared);
  }
  return 0;
}

void CTusManager::OnFileShared(pf::store::RemoteStorageFileShareResult_t* answer, bool ioFailure) {
  if (answer->result == pf::store::kResultOk && !ioFailure) {
    // The handle goes in before the flag, so a thread that sees HasSharedFile true reads the new
    // handle.
    sharedFile_ = answer->file;
    shared_.store(1);
  } else {
    result_.store(-1);
  }
  busy_.store(0);
}

int32_t CTusManager::DownloadShared(pf::store::UgcHandle file, void* destination, int32_t size) {
  if (storage_ == nullptr) return 0;
  if (busy_.load() != 0) return -1;
  // Whether or not the store takes the request, the last file's size is
  // not this one's.
  downloadedSize_.store(-1);
  const pf::store::ApiCall call = storage_->UGCDownload(file, 0);
  if (call != pf::store::kInvalidApiCall) {
    busy_.store(1);
    downloadCall_ = call;
    destination_ = destination;
    destinationSize_ = size;
    // The answer method reads destination_ and destinationSize_, so both are set before it is
    // registered.
    downloadResult_.Set(call, this, &CTusManager::OnSharedDownloaded);
  }
  return 0;
}

void CTusManager::OnSharedDownloaded(pf::store::RemoteStorageDownloadUGCResult_t* answer, bool ioFailure) {
  if (answer->result == pf::store::kResultOk && !ioFailure) {
    downloaded_.store(1);
    downloadedFile_ = answer->file;
    downloadedSize_.store(answer->sizeInBytes);
    if (storage_ != nullptr && destination_ != nullptr) {
      // The read is capped at the caller's size while downloadedSize_ keeps the file's own: a
      // 500-byte file for a 400-byte buffer reports 500.
      storage_->UGCRead(downloadedFile_, destination_, destinationSize_, 0,
                        pf::store::UgcReadAction::kContinueReadingUntilFinished);
    }
  } else {
    result_.store(-1);
  }
  // Lowered last, so the size, the read or the failure code is settled once IsBusy turns false.
  busy_.store(0);
}

void CTusManager::ForgetDestination(const void* destination) {
  if (destination != nullptr && destination_ == destination) {
    destination_ = nullptr;
    destinationSize_ = 0;
  }
}

void CTusManager::ResetSlots() {
  result_.store(0);
  word_ = 0;
  transferPending_.store(1);
  for (void*& buffer : transferBuffers) buffer = nullptr;
}

int32_t CTusManager::GetFreeSlot() {
  if (transferPending_.load() == 0) return -1;
  // ResetSlots grants one call; a second one returns -1 until the next reset.
  transferPending_.store(0);
  for (int32_t i = 1; i < kTusSlots; ++i) {
    if (slots_[i] != -1) return i - 1;
  }
  return kTusSlots - 1;
}

// ------------------------------------------------------- the global manager

namespace {
std::atomic<CTusManager*> g_tus{nullptr};
}

CTusManager* CreateTusManager() {
  if (g_tus.load() == nullptr) g_tus.store(NewOnProgramHeap<CTusManager>());
  return g_tus.load();
}

CTusManager* GetTusManager() { return g_tus.load(); }

// The pointer is emptied before the delete, so GetTusManager no longer hands out the dying
// manager.
void DestroyTusManager() { DeleteOnProgramHeap(g_tus.exchange(nullptr)); }

bool CreateStoreManagers() {
  CreateTusManager();
  CreateRankingManager();
  return true;
}

void DestroyStoreManagers() {
  DestroyRankingManager();
  DestroyTusManager();
}
