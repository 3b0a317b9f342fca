#include "game/data/state/edit_group_hook.h"

#include <atomic>

namespace {
// Installed once by the main thread, where the edit screens run.
std::atomic<EditGroupReapply> g_reapply{nullptr};
}  // namespace

void SetEditGroupReapply(EditGroupReapply reapply) {
  g_reapply.store(reapply, std::memory_order_release);
}

bool ReapplyEditGroup(int32_t group) {
  const EditGroupReapply reapply = g_reapply.load(std::memory_order_acquire);
  return reapply != nullptr && reapply(group);
}
