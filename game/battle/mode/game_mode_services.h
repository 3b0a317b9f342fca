#pragma once
// GameModeServices: what the game-mode state asks of the layers above it,
// in one set. The shell installs the set at start-up (InstallGameServices)
// and removes it at shutdown; tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer the
// record meets while its owner does not exist; "awaits" names an owner not
// built yet.

#include <cstdint>

#include "engine/core/math/vector4.h"

// Writes the result byte of the battle scene's result record, when that
// record exists.
using BattleResultWriter = void (*)(uint8_t resultByte);

struct BattleMessageLogEntry;

struct GameModeServices {
  // The battle scene's result record. Awaits the battle scene. Default: no
  // record; the byte goes nowhere.
  BattleResultWriter battleResult = [](uint8_t) {};
  // The battle's time-up handler, called by AdvanceBattleTimer on the
  // step that reaches the time limit. The battle scene installs it while it
  // lives (the battle's end booked, then the end by time posted as an
  // event: PostBattleTimeUp); outside a battle nothing happens at the limit.
  void (*battleTimeUp)() = [] {};
  // Writes the text of a logged battle message (its row of its message
  // table with its three tags expanded) into `out`, at most `size` bytes
  // with the terminator; false when nothing was written. Awaits the event
  // script's message tables and tag expansion: no history text.
  bool (*expandLoggedMessage)(const BattleMessageLogEntry& entry, char* out, int32_t size) =
      [](const BattleMessageLogEntry&, char*, int32_t) { return false; };
  // Composes the text of mission entry `mission` (0..3 of the map record)
  // from its template and its up to six parameter texts into `out`, at most
  // `size` bytes with the terminator; false when nothing was written.
  // Awaits the battle's mission templates: no mission text.
  bool (*composeMissionText)(int32_t mission, char* out, int32_t size) = [](int32_t, char*, int32_t) {
    return false;
  };
  // Loads map image set `n` (0..299) into the battle maps' view record and
  // answers the set now current (0 for the sets that fall back to set 0),
  // -1 when nothing changed; run on background reader 0
  // (OnStageSubDataRead). The battle scene installs the battle maps' image
  // set load while it lives; outside a battle nothing loads.
  int32_t (*loadMapImageSet)(int32_t n) = [](int32_t) { return -1; };
  // The battle's holders of the map image set refreshed after a load
  // (PollStageSubData). Awaits the battle scene: nothing is refreshed.
  void (*refreshSubDataHolders)() = [] {};
  // The hit group of the walkable stage surface the collision height query
  // finds under the point, -1 when it finds none (the stage's
  // GetCollisionHeightAt). The battle grid's surface-split cells ask it
  // (HasCollisionSurfaceAt). The shell installs the stage's query. Default:
  // no surface anywhere.
  int32_t (*collisionHitGroupAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return -1; };
};

// The set in place: the installed one, else the defaults.
const GameModeServices& GetGameModeServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallGameModeServices(const GameModeServices* services);
