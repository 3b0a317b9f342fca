/*
 * Publishes the task steps through an atomic pointer that is never null, so callers test only the
 * members.
 */
#include "game/battle/scene/battle_task_ops.h"

#include <atomic>

namespace {

const BattleTaskOps kNoOps{};
std::atomic<const BattleTaskOps*> gOps{&kNoOps};

}  // namespace

const BattleTaskOps& GetBattleTaskOps() { return *gOps.load(std::memory_order_acquire); }

void InstallBattleTaskOps(const BattleTaskOps* ops) {
  gOps.store(ops != nullptr ? ops : &kNoOps, std::memory_order_release);
}
