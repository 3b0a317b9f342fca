#pragma once
// BattleSimServices: what the battle simulation asks of the battle scene
// above it, in one set. The battle scene installs it when it is installed
// (InstallBattleScene); tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer
// met while no battle scene exists.

#include <cstdint>

struct BattleSimServices {
  // Whether `group` is player 0's or player 1's group in the battle's
  // player records. Default: no player has a group.
  bool (*isPlayerGroup)(int32_t group) = [](int32_t) { return false; };
  // Takes army `army` off the field, its groups and units released (mode
  // 0; 1 when a base's garrison is rebuilt). Default: nothing is released.
  void (*releaseArmy)(int32_t army, int32_t mode) = [](int32_t, int32_t) {};
  // Takes unit `unit` out of the battle (its assignment and actor
  // released). Default: nothing is released.
  void (*releaseUnit)(int32_t unit) = [](int32_t) {};
};

// The set in place: the installed one, else the defaults.
const BattleSimServices& GetBattleSimServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallBattleSimServices(const BattleSimServices* services);
