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
};

// The set in place: the installed one, else the defaults.
const BattleSimServices& GetBattleSimServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallBattleSimServices(const BattleSimServices* services);
