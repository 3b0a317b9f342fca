#include "game/data/archive/back_readers.h"

namespace {
BackReader g_backReaders[kBackReaderCount];
}  // namespace

BackReader& GetBackReader(int32_t reader) {
  return g_backReaders[reader == 1 ? 1 : 0];
}

bool IsBackReadStopPending() {
  for (BackReader& reader : g_backReaders) {
    if (reader.stop.load(std::memory_order_acquire) != 0) return true;
  }
  return false;
}
