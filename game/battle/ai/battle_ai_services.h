#pragma once
// BattleAiServices: what the battle AI (the army and group AI on the
// "ThreadUpdateAlgo" worker) asks of the battle scene above it, in one
// set. The battle scene installs it while a battle is set up; tests install
// fakes through ScopedServices (tests/support/scoped_services.h). Every
// member starts as the answer met while no battle scene exists.

#include <cstdint>

#include "engine/core/math/vector4.h"

// What the AI reads of a player taking part in the battle.
struct AiPlayerRecord {
  int32_t army;  // 250 none
  int32_t side;  // 0, 1; 2 none
  int32_t unit;  // below 150: the player's unit is in the field
};

// One effect entry of a stratagem table row.
struct AiStratagemEffect {
  int32_t kind;
  int32_t parameters[3];
};

struct BattleAiServices {
  // A point (and its area) by which a group stranded at `from` in area
  // `area` leaves a stage surface's ground, searched in the simulation
  // block's occupancy bitmap; false when there is none. Default: none.
  bool (*findExitPoint)(const hxgl::S_VECTOR4& from, int32_t area, hxgl::S_VECTOR4* outPoint, int32_t* outArea) =
      [](const hxgl::S_VECTOR4&, int32_t, hxgl::S_VECTOR4*, int32_t*) { return false; };
  // Player 0 or 1's record while that player takes part (index below the
  // battle's player count); false, `out` untouched, otherwise. Default: no
  // player takes part.
  bool (*playerRecord)(int32_t player, AiPlayerRecord* out) = [](int32_t, AiPlayerRecord*) { return false; };
  // Battle tuning parameter `entry` (in thousandths; 22 the garrison
  // reach, 84 the special reach); false without the table or for an entry
  // it does not hold. The battle scene installs the battle parameter file
  // (file 49) kept since start-up. Default: no table.
  bool (*tuningParameter)(int32_t entry, int32_t* out) = [](int32_t, int32_t*) { return false; };
  // The kind of special army `army` (242..249) in the battle's
  // special-army table (kind 1 defenders engage from the special reach,
  // parameter 84); -1 for another army. Awaits the battle data's
  // special-army table: -1, so every defender takes the garrison reach.
  int32_t (*specialArmyKind)(int32_t army) = [](int32_t) { return int32_t{-1}; };
  // The position of battle object `object` (0..39) while it is in use
  // (kind not -1); false for a free object or another index. Default: no
  // battle objects.
  bool (*battleObjectPoint)(int32_t object, hxgl::S_VECTOR4* out) = [](int32_t, hxgl::S_VECTOR4*) { return false; };
  // The battle object at position `position` (0, 1, ...) of side `side`'s
  // object list; 40 past the end of the list or for another side.
  // Default: no battle objects.
  int32_t (*sideBattleObject)(int32_t side, int32_t position) = [](int32_t, int32_t) { return 40; };
  // The side (0, 1) of battle object `object` while it is in use; 2 for a
  // free object or another index. Default: no battle objects.
  int32_t (*battleObjectSide)(int32_t object) = [](int32_t) { return 2; };
  // The range word (signed 16-bit, world units) of row `stratagem` (0..127)
  // of the battle's stratagem table; false without the table. Default: no
  // table.
  bool (*stratagemRange)(int32_t stratagem, int32_t* out) = [](int32_t, int32_t*) { return false; };
  // Starts the stratagem of item slot `slot` of army `army`'s set-up entry
  // aimed at `point` on the battle's stratagem board (production: the
  // board's AllocStratagemRecord); the record index, -1 when the board has
  // no room. Default: no board, -1.
  int32_t (*allocStratagemRecord)(int32_t army, int32_t slot, const hxgl::S_VECTOR4& point) =
      [](int32_t, int32_t, const hxgl::S_VECTOR4&) { return -1; };
  // The first usable item slot 0..5 of army `army`'s set-up entry for a
  // stratagem against a base's defenders (`againstDefenders`) or against
  // the base itself; 6 when none is (production: FindUsableStratagemSlot
  // of the stratagems). Default: no stratagems, 6.
  int32_t (*findUsableStratagemSlot)(int32_t army, bool againstDefenders) = [](int32_t, bool) { return int32_t{6}; };
  // The cost of item slot `slot`'s stratagem taken from army `army`'s
  // set-up entry's points, kept within 0 and the maximum (production:
  // SpendStratagemPoints). Default: nothing is spent.
  void (*spendStratagemPoints)(int32_t army, int32_t slot) = [](int32_t, int32_t) {};
  // Posts an army event of `kind` for `army` naming `secondArmy` (250
  // none) into the battle's army event queue, which takes nothing for a
  // player's army or when full. Default: nothing is posted.
  void (*postArmyEvent)(int32_t kind, int32_t army, int32_t secondArmy) = [](int32_t, int32_t, int32_t) {};
  // The battle scene's report poster: report `kind` (23 or 20) after
  // `delay`, about `army`, with `value` and report mode `mode`. Awaits the
  // battle scene's report poster: nothing is posted.
  void (*postArmyReport)(int32_t kind, int32_t delay, int32_t army, int32_t value, int32_t mode) =
      [](int32_t, int32_t, int32_t, int32_t, int32_t) {};
  // Effect entry `entry` (0..2) of row `stratagem` of the battle's
  // stratagem table; false without the table or the row. Default: no
  // table.
  bool (*stratagemEffect)(int32_t stratagem, int32_t entry, AiStratagemEffect* out) =
      [](int32_t, int32_t, AiStratagemEffect*) { return false; };
  // The maximum hit points of the first stage gimmick bound to battle
  // object `object`; false when none is bound. The battle scene installs
  // the active stage's gimmicks. Default: no battle objects.
  bool (*battleObjectMaxHitPoints)(int32_t object, float* out) = [](int32_t, float*) { return false; };
  // Every stage gimmick bound to battle object `object` keeps its hit
  // points as its previous ones and loses `damage`, not below 0; the
  // object is freed (kind -1) when its gimmicks are spent. The battle
  // scene installs the active stage's DamageStageObject. Default: nothing
  // is damaged.
  void (*damageBattleObject)(int32_t object, uint32_t damage) = [](int32_t, uint32_t) {};
  // The markers of army `army` on the two map views are released. The
  // battle scene installs the HUD maps' marker release. Default: no map
  // views.
  void (*releaseArmyMarkers)(int32_t army) = [](int32_t) {};
  // A place to move a group standing on an unusable route node to, near
  // `position`: the centre of the nearest grid cell of a main area, else
  // the nearest usable area's point; false when the map has neither.
  // Default: no map searches.
  bool (*findAreaPointNear)(const hxgl::S_VECTOR4& position, hxgl::S_VECTOR4* out) =
      [](const hxgl::S_VECTOR4&, hxgl::S_VECTOR4*) { return false; };
  // Group `group` defeated by group `defeaterGroup` (600 none), quietly or
  // with its notices: the battle's defeat handling (leaderless, its army
  // taken off the field when it was the army's active group). Default:
  // nothing is handled.
  void (*handleGroupDefeat)(int32_t group, int32_t defeaterGroup, bool quiet) = [](int32_t, int32_t, bool) {};
  // The vision percentage of row `row` of the battle parameter table into
  // `out`; false without the row. The battle scene installs the battle
  // parameter file's rows (ParameterRowVisionPercent). Default: no
  // percentage (a viewer then sees its whole rectangle).
  bool (*visionPercent)(int32_t row, int32_t* out) = [](int32_t, int32_t*) { return false; };
  // Recomputes army `army`'s stratagem speed change and its end frame from
  // the army's running stratagem timers (RefreshArmyStratagemBonus of the
  // stratagem services). Awaits the stratagem services: nothing is
  // recomputed (an expired change is then not counted).
  void (*refreshArmyStratagemBonus)(int32_t army) = [](int32_t) {};
  // Whether map slot `slot` (0..63) is active (its record's active word is
  // set), so that an army of the Formation policy takes a point in front
  // of it. Awaits the battle scene's map slot records, which do not carry
  // the active word yet: no slot is active, and such an army stands by
  // with no order.
  bool (*mapSlotActive)(int32_t slot) = [](int32_t) { return false; };
};

// The set in place: the installed one, else the defaults.
const BattleAiServices& GetBattleAiServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallBattleAiServices(const BattleAiServices* services);
