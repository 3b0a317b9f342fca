#pragma once
// BattleSceneServices: what the battle scene asks of the screens above it
// (the in-battle info menu, the event layer). No owner installs a set
// yet: the program runs on the defaults below until the info menu or the
// event layer exists, whose owner installs its members at start-up; tests
// install fakes through ScopedServices (tests/support/scoped_services.h).
// Every member starts as
// the answer the scene meets while its owner does not exist; "awaits"
// names an owner not built yet.

struct BattleSceneServices {
  // The pre-battle info menu was closed (or never opened): the loading
  // goes on. Awaits the in-battle info menu: no pre-battle menu opens, so
  // the loading never waits for one.
  bool (*preBattleMenuClosed)() = [] { return true; };
  // The in-battle info menu reports itself active. Awaits the info menu.
  bool (*infoMenuActive)() = [] { return false; };
  // The event layer allows a pause now. Awaits the event scenes: with no
  // event running, a pause is always allowed.
  bool (*eventAllowsPause)() = [] { return true; };
};

// The set in place: the installed one, else the defaults.
const BattleSceneServices& GetBattleSceneServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallBattleSceneServices(const BattleSceneServices* services);
