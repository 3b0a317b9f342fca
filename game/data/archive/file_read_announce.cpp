#include "game/data/archive/file_read_announce.h"

#include <atomic>

namespace {
std::atomic<FileReadAnnounce> g_announce{nullptr};
}  // namespace

void SetFileReadAnnounce(FileReadAnnounce receiver) { g_announce.store(receiver, std::memory_order_release); }

void AnnounceFileRead(int32_t delta) {
  const FileReadAnnounce receiver = g_announce.load(std::memory_order_acquire);
  if (receiver != nullptr) receiver(delta);
}
