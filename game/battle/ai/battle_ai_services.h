#pragma once
// BattleAiServices: what the battle AI asks of the battle scene above it.
// The battle scene installs its members while its owners exist; tests
// install fakes through ScopedServices (tests/support/scoped_services.h).
// Every member starts as the answer met while no owner exists; "awaits"
// names an owner not built yet.

#include <cstdint>

struct BattleAiServices {
  // The battle scene's report poster: report `kind` (23 or 20) after
  // `delay`, about `army`, with `value` and report mode `mode`. Awaits the
  // battle scene's report poster: nothing is posted.
  void (*postArmyReport)(int32_t kind, int32_t delay, int32_t army, int32_t value, int32_t mode) =
      [](int32_t, int32_t, int32_t, int32_t, int32_t) {};
};

// The set in place: the installed one, else the defaults.
const BattleAiServices& GetBattleAiServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallBattleAiServices(const BattleAiServices* services);
