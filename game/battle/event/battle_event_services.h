#pragma once
// BattleEventServices: what the battle's event queues ask of the scene
// above them (the message windows, the talk system, the players, the
// actors' character resources). The battle scene installs its members
// while its own owners exist; tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer the
// event system meets while its owner does not exist; "awaits" names an
// owner not built yet.

#include <cstdint>

struct BattleEventServices {
  // A message window, the current talk entry, a demo scene or a fade holds
  // the script. Awaits the message windows, talk system and fades: nothing
  // holds it.
  bool (*presentationBusy)() = [] { return false; };
  // The message sequence of the current side is in state 2 (queue C then
  // takes no event). Awaits the message sequence.
  bool (*messageSequenceHeld)() = [] { return false; };
  // The message sequence's step, then the talk system's step (the talk
  // line of the current side and, unless game-mode flag 0x400000, the unit
  // voices). Awaits the message sequence and the talk system.
  void (*stepMessages)() = [] {};
  // The actor of `army` has its character resources ready. Awaits the
  // actors' resource binding: no army is ready.
  bool (*armyCharactersReady)(int32_t army) = [](int32_t) { return false; };
  // The army of player 0 or 1 (250 none). The battle scene installs its
  // player records' armies.
  int32_t (*playerArmy)(int32_t player) = [](int32_t) { return int32_t{250}; };
  // The side of player 0 or 1 (2 none). The battle scene installs its
  // player records' sides.
  int32_t (*playerSide)(int32_t player) = [](int32_t) { return int32_t{2}; };
  // The unit of player 0 or 1 (150 none). The battle scene installs its
  // player records' units.
  int32_t (*playerUnit)(int32_t player) = [](int32_t) { return int32_t{150}; };
  // The officer of player 0 or 1 (0..2102; -1 none). The battle scene
  // installs its player records' officers.
  int32_t (*playerOfficer)(int32_t player) = [](int32_t) { return int32_t{-1}; };
  // Starts a fade of a quarter second: mode 0 in, 1 out. The battle scene
  // installs the screen fade.
  void (*startFade)(int32_t mode) = [](int32_t) {};
};

// The set in place: the installed one, else the defaults.
const BattleEventServices& GetBattleEventServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallBattleEventServices(const BattleEventServices* services);
