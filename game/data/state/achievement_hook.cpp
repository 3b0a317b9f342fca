#include "game/data/state/achievement_hook.h"

#include <atomic>

namespace {
// Set once by the main thread, read by whichever thread changes a record.
std::atomic<AchievementHook> g_achievementHook{nullptr};
}  // namespace

void SetAchievementHook(AchievementHook hook) {
  g_achievementHook.store(hook, std::memory_order_release);
}

AchievementHook GetAchievementHook() { return g_achievementHook.load(std::memory_order_acquire); }

void ReportAchievementEvent(int32_t event) {
  const AchievementHook hook = g_achievementHook.load(std::memory_order_acquire);
  if (hook != nullptr) hook(event);
}
