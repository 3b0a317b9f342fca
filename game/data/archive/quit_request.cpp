#include "game/data/archive/quit_request.h"

#include <atomic>

namespace {
std::atomic<QuitRequestQuery> g_quitQuery{nullptr};
}  // namespace

void SetQuitRequestQuery(QuitRequestQuery query) { g_quitQuery.store(query, std::memory_order_release); }

bool IsQuitRequested() {
  const QuitRequestQuery query = g_quitQuery.load(std::memory_order_acquire);
  return query != nullptr && query();
}
