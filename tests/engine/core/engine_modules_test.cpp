// The engine's module use counts and its event-callback slots.

#include "engine/core/engine_modules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(EngineModulesTest, EveryStartTakesAUseAndStopsNeverGoBelowZero) {
  for (int32_t m = 0; m < kEngineModuleCount; ++m) ASSERT_EQ(GetEngineModuleCount(m), 0) << m;
  StartEngineModules();
  StartEngineModules();
  for (int32_t m = 0; m < kEngineModuleCount; ++m) EXPECT_EQ(GetEngineModuleCount(m), 2) << m;
  for (int i = 0; i < 3; ++i) StopEngineModules();
  for (int32_t m = 0; m < kEngineModuleCount; ++m) EXPECT_EQ(GetEngineModuleCount(m), 0) << m;
  EXPECT_EQ(GetEngineModuleCount(-1), 0);
  EXPECT_EQ(GetEngineModuleCount(kEngineModuleCount), 0);
}

std::vector<uint32_t> g_events;
void Note(void* context, uint32_t event) { g_events.push_back(event + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context))); }

TEST(EngineModulesTest, EventsReachTheInstalledSlotsUntilTheyAreCleared) {
  g_events.clear();
  RaiseEngineEvent(1);
  SetEngineEventCallback(0, &Note, nullptr);
  SetEngineEventCallback(2, &Note, reinterpret_cast<void*>(uintptr_t{1000}));
  SetEngineEventCallback(kEngineEventSlots, &Note, nullptr);  // no such slot
  EXPECT_EQ(GetEngineEventCallback(kEngineEventSlots), nullptr);
  RaiseEngineEvent(257);
  EXPECT_EQ(g_events, (std::vector<uint32_t>{257, 1257}));
  SetEngineEventCallback(0, nullptr, nullptr);
  SetEngineEventCallback(2, nullptr, nullptr);
  EXPECT_EQ(GetEngineEventCallback(0), nullptr);
  RaiseEngineEvent(257);
  EXPECT_EQ(g_events.size(), 2u);
}

}  // namespace
