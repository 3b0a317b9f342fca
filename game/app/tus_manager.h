#pragma once
// Shared edit data travels as remote-storage files: the manager writes a
// file under a fixed name and shares it (the handle then goes onto the
// leaderboard entries), and downloads a shared file into a caller's buffer.
//
// Sections: the manager, the global manager, the automatic fetches.

#include <atomic>
#include <cstdint>
#include <string>

#include "pf/store.h"

inline constexpr int32_t kTusSlots = 13;

// "tusfileTW" and the digit, ".dat".
std::string TusFileName(int32_t digit);

class CTusManager {
 public:
  CTusManager();
  virtual ~CTusManager();
  CTusManager(const CTusManager&) = delete;
  CTusManager& operator=(const CTusManager&) = delete;

  // -1 without remote storage, while busy or when the write fails; else 0
  // (also when the share failed at once).
  int32_t WriteAndShare(const void* data, int32_t digit, int32_t size);
  // 0 without remote storage; -1 while busy; else 0. The file lands in
  // `destination` when its answer comes.
  int32_t DownloadShared(pf::store::UgcHandle file, void* destination, int32_t size);
  void ResetSlots();
  // With the transfer pending: clears it and returns the first used slot
  // 1..12 counted from 0, or 12; else -1 without effect.
  int32_t GetFreeSlot();
  // 2 after a failure, else 1.
  int32_t GetTransferStatus() const { return result_.load() != 0 ? 2 : 1; }
  void SetOwner(pf::store::UserId owner) { owner_ = owner; }
  pf::store::UserId GetOwner() const { return owner_; }

  bool IsBusy() const { return busy_.load() != 0; }
  int32_t GetResult() const { return result_.load(); }
  bool IsTransferPending() const { return transferPending_.load() != 0; }
  bool HasSharedFile() const { return shared_.load() != 0; }
  pf::store::UgcHandle GetSharedFile() const { return sharedFile_; }
  bool HasDownloaded() const { return downloaded_.load() != 0; }
  // The size the last downloaded file has on the store; -1 before one came.
  int32_t GetDownloadedSize() const { return downloadedSize_.load(); }
  // Before a new write: the last share's handle must not be announced for
  // it. After a failed download: the next one starts clean.
  void ClearSharedFile() { shared_.store(0); }
  void ClearResult() { result_.store(0); }
  // `destination` is about to be freed: a download still on its way into
  // it lands nowhere (its answer still ends the wait). Another buffer is
  // left as it is.
  void ForgetDestination(const void* destination);

  void OnFileShared(pf::store::RemoteStorageFileShareResult_t* answer, bool ioFailure);
  void OnSharedDownloaded(pf::store::RemoteStorageDownloadUGCResult_t* answer, bool ioFailure);

  // The automatic fetches' transfer buffers (program heap), by kind.
  void* transferBuffers[3] = {};

 private:
  int32_t slots_[kTusSlots];
  pf::store::UserId owner_ = 0;
  // Written by the pump's answers, read by the stepping thread.
  std::atomic<int32_t> result_{0};
  std::atomic<uint8_t> transferPending_{0};
  int32_t word_ = 0;
  std::atomic<uint8_t> busy_{0};
  pf::store::IRemoteStorage* storage_ = nullptr;
  pf::store::CCallResult<pf::store::RemoteStorageFileShareResult_t, CTusManager> shareResult_;
  std::atomic<int32_t> shared_{0};
  pf::store::UgcHandle sharedFile_ = 0;
  pf::store::CCallResult<pf::store::RemoteStorageDownloadUGCResult_t, CTusManager> downloadResult_;
  std::atomic<int32_t> downloaded_{0};
  std::atomic<int32_t> downloadedSize_{-1};
  pf::store::UgcHandle downloadedFile_ = 0;
  void* destination_ = nullptr;
  int32_t destinationSize_ = 0;
  pf::store::ApiCall downloadCall_ = 0;
};

// ------------------------------------------------------- the global manager
CTusManager* CreateTusManager();
CTusManager* GetTusManager();
void DestroyTusManager();

// Both managers, the user-storage one first; true.
bool CreateStoreManagers();
void DestroyStoreManagers();
