// The engine's module use counts and its events.

#include "engine/core/engine_modules.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_core_services.h"
#include "tests/support/scoped_services.h"

namespace {

// Counts are checked from 0, so a use left over from elsewhere in the process stops the test
// before any start.
TEST(EngineModulesTest, EveryStartTakesAUseAndStopsNeverGoBelowZero) {
  for (int32_t m = 0; m < kEngineModuleCount; ++m) ASSERT_EQ(GetEngineModuleCount(m), 0) << m;
  StartEngineModules();
  StartEngineModules();
  for (int32_t m = 0; m < kEngineModuleCount; ++m) EXPECT_EQ(GetEngineModuleCount(m), 2) << m;
  // Three stops follow two starts, so the third finds the counts already at 0 and must leave them
  // there.
  for (int i = 0; i < 3; ++i) StopEngineModules();
  for (int32_t m = 0; m < kEngineModuleCount; ++m) EXPECT_EQ(GetEngineModuleCount(m), 0) << m;
  EXPECT_EQ(GetEngineModuleCount(-1), 0);
  EXPECT_EQ(GetEngineModuleCount(kEngineModuleCount), 0);
}

// Note is installed as a bare function address, so it has to record into a variable outside the
// test body.
std::vector<uint32_t> g_events;
void Note(uint32_t event) { g_events.push_back(event); }

TEST(EngineModulesTest, EventsReachTheInstalledHandlerAndNoneIsSafe) {
  g_events.clear();
  ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices> services;
  RaiseEngineEvent(1);  // the default ignores it
  services->engineEvent = nullptr;
  RaiseEngineEvent(2);  // a removed handler counts as absent
  services->engineEvent = &Note;
  RaiseEngineEvent(257);
  // Events 1 and 2 were raised while Note was not installed and leave no trace. 257 does not fit
  // in a byte: cut to eight bits it would arrive as 1.
  EXPECT_EQ(g_events, (std::vector<uint32_t>{257}));
}

}  // namespace
