#include "sound/managers/bgm_manager.h"

#include <atomic>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/program_heap.h"
#include "sound/managers/dlc_item_query.h"

// Sections: the manager, the process's manager.

namespace {

constexpr BgmEntry kEmptyEntry = {-1, -1, -1, 0, 0xFF};

// The process's manager. Readers on the file threads reach it through the
// announce receiver, hence atomic.
std::atomic<CBGMManager*> g_manager{nullptr};

}  // namespace

// ------------------------------------------------------------- the manager ---

CBGMManager::CBGMManager() {
  for (BgmEntry& entry : entries_) entry = kEmptyEntry;
  for (int32_t& number : order_) number = -1;
}

CBGMManager::~CBGMManager() { ReleaseAndClear(&lock_); }

bool CBGMManager::Init() { return EnsureLock(&lock_); }

BgmEntry* CBGMManager::GetEntry(int32_t n) {
  return n >= 0 && n < kBgmTrackCount ? &entries_[n] : nullptr;
}

void CBGMManager::RebuildOrderIndex() {
  for (int32_t& number : order_) number = -1;
  for (int32_t n = 0; n < kBgmTrackCount; ++n) {
    const int32_t order = entries_[n].listOrder;
    if (order >= 0 && order < kBgmTrackCount) order_[order] = n;
  }
}

int32_t CBGMManager::GetByOrder(int32_t i) const { return i >= 0 && i < kBgmTrackCount ? order_[i] : -1; }

void CBGMManager::AddFileRead(int32_t delta) {
  EnterLockOrGlobal(lock_);
  fileReads_ += delta;
  LeaveLockOrGlobal(lock_);
}

int32_t CBGMManager::GetFileReadCount() {
  EnterLockOrGlobal(lock_);
  const int32_t count = fileReads_;
  LeaveLockOrGlobal(lock_);
  return count;
}

// ---------------------------------------------------- the process's manager ---

bool CreateBgmManager() {
  if (g_manager.load(std::memory_order_acquire) != nullptr) return true;
  CBGMManager* manager = NewOnProgramHeap<CBGMManager>();
  if (manager == nullptr) return false;
  // Without a lock of its own the manager counts under the global one.
  manager->Init();
  g_manager.store(manager, std::memory_order_release);
  return true;
}

void DestroyBgmManager() {
  DeleteOnProgramHeap(g_manager.exchange(nullptr, std::memory_order_acq_rel));
}

CBGMManager* GetBgmManager() { return g_manager.load(std::memory_order_acquire); }

void CountAnnouncedFileRead(int32_t delta) {
  if (CBGMManager* manager = GetBgmManager()) manager->AddFileRead(delta);
}

BgmEntry* GetBgmEntry(int32_t n) {
  CBGMManager* manager = GetBgmManager();
  return manager != nullptr ? manager->GetEntry(n) : nullptr;
}

void RefreshBgmList() {
  if (CBGMManager* manager = GetBgmManager()) manager->RebuildOrderIndex();
}

int32_t GetBgmByOrder(int32_t i) {
  const CBGMManager* manager = GetBgmManager();
  return manager != nullptr ? manager->GetByOrder(i) : -1;
}

bool IsBgmTrackAvailable(int32_t n) {
  if (GetBgmManager() == nullptr || n < 0 || n >= kBgmTrackCount) return false;
  if (n >= 150 && n <= 399) return IsDlcItemRegistered(static_cast<uint32_t>(n - 150));
  if (n >= 450 && n <= 599) return IsDlcItemRegistered(static_cast<uint32_t>(n + 2061));
  if (n >= 700) return IsDlcItemRegistered(static_cast<uint32_t>(n + 5573));
  return true;
}
