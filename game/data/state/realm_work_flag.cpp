#include "game/data/state/realm_work_flag.h"

#include <atomic>

namespace {

// Relaxed: the flag orders nothing else, but it may be read from a thread
// other than the one that raises it.
std::atomic<uint8_t> g_flag{0};

}  // namespace

void SetRealmWorkFlag() { g_flag.store(1, std::memory_order_relaxed); }
bool IsRealmWorkFlagSet() { return g_flag.load(std::memory_order_relaxed) != 0; }
void ClearRealmWorkFlag() { g_flag.store(0, std::memory_order_relaxed); }
