#pragma once
// BattleSimServices: what the battle simulation asks of the battle scene
// above it, in one set. The battle scene installs it when it is installed
// (InstallBattleScene); tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer
// met while no battle scene exists.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct BattleSimBlock;
struct RouteBuildState;
struct SideRequestRecord;

// What a player's companion units read of the player's battle record
// before they start a support action.
struct BattleSimPlayerSupport {
  int32_t counters[2] = {0, 0};  // a support is due while they differ
  uint8_t flagByte = 0;
  int32_t cooldown = 0;  // ticks until the next support may start
  int32_t reload = 0;    // what the cooldown restarts from
};

// What the unit behaviours read of a battle object they act against (a
// target point): its position, its use word (-1: the entry is free) and
// the side it belongs to.
struct SimBattleObject {
  hxgl::S_VECTOR4 position;
  int32_t use;
  int32_t side;
};

// What the simulation's set-up reads of one object of the current stage
// set: its type (12 marks the objects that spawn spots stand on), its
// point and its size.
struct StageObjectSummary {
  int32_t type = 0;
  float position[3] = {0.0f, 0.0f, 0.0f};
  float size = 0.0f;
};

struct BattleSimServices {
  // Whether `group` is player 0's or player 1's group in the battle's
  // player records. Default: no player has a group.
  bool (*isPlayerGroup)(int32_t group) = [](int32_t) { return false; };
  // The players taking part (1 or 2), from the battle's player records.
  // Default: one.
  int32_t (*playerCount)() = [] { return 1; };
  // Player `player`'s (0 or 1) army, group and unit in the battle's
  // player records; 250, 600 and 150 when the player has none. Default:
  // none.
  int32_t (*playerArmy)(int32_t player) = [](int32_t) { return int32_t{250}; };
  int32_t (*playerGroup)(int32_t player) = [](int32_t) { return int32_t{600}; };
  int32_t (*playerUnit)(int32_t player) = [](int32_t) { return int32_t{150}; };
  // Player `player`'s linked unit (150 none), whether the player's record
  // is available (bit 0 of its availability byte) and its counter word
  // (compared with 300 by the units' kind choice). Default: no linked
  // unit, not available, 0.
  int32_t (*playerLinkedUnit)(int32_t player) = [](int32_t) { return int32_t{150}; };
  bool (*isPlayerAvailable)(int32_t player) = [](int32_t) { return false; };
  int32_t (*playerCounter)(int32_t player) = [](int32_t) { return int32_t{0}; };
  // Camera view slot `slot`'s three clipping planes into `planes` (12
  // floats; production: CopyViewFrustum of the render manager). False,
  // with `planes` untouched, without the slot. Default: none.
  bool (*copyViewFrustum)(int32_t slot, float* planes) = [](int32_t, float*) { return false; };
  // Whether the second camera view is drawn as a split screen. Default: no.
  bool (*isSplitScreen)() = [] { return false; };
  // Whether the settings ask for fewer detailed soldiers in the players'
  // side's groups. Default: no (the graphics setting's owner installs it).
  bool (*isReducedDetail)() = [] { return false; };
  // Takes army `army` off the field, its groups and units released (mode
  // 0; 1 when a base's garrison is rebuilt). Default: nothing is released.
  void (*releaseArmy)(int32_t army, int32_t mode) = [](int32_t, int32_t) {};
  // Takes unit `unit` out of the battle (its assignment and actor
  // released). Default: nothing is released.
  void (*releaseUnit)(int32_t unit) = [](int32_t) {};
  // Takes unit `unit` out of the battle without releasing its assignment
  // first (a unit whose army's units leave). Default: nothing.
  void (*removeUnitFromBattle)(int32_t unit) = [](int32_t) {};
  // Player `player`'s (0 or 1) support fields into `out`; false, `out`
  // untouched, when that player takes no part. Default: no player.
  bool (*playerSupport)(int32_t player, BattleSimPlayerSupport* out) = [](int32_t, BattleSimPlayerSupport*) {
    return false;
  };
  // Stores player `player`'s support cooldown (ticks). Default: nothing.
  void (*setPlayerSupportCooldown)(int32_t player, int32_t ticks) = [](int32_t, int32_t) {};
  // The weapon-affinity class 0..2 of player `player`'s current weapon (0
  // when the weapon names none). Default: 0.
  int32_t (*playerWeaponAffinity)(int32_t player) = [](int32_t) { return 0; };
  // Whether the battle gives every unit with a class player 0's weapon
  // class (the battle data's shared-affinity flag). Default: no.
  bool (*sharesPlayerAffinity)() = [] { return false; };
  // The route-table build's state, to read the route distances (its copy
  // while a build runs). Default: none (the copies are read).
  RouteBuildState* (*routeTableState)() = []() -> RouteBuildState* { return nullptr; };
  // Battle object `object` (0..39) into `out`; false for another index.
  // The battle scene installs its battle object table. Default: no battle
  // objects.
  bool (*battleObject)(int32_t object, SimBattleObject* out) = [](int32_t, SimBattleObject*) { return false; };
  // Whether player 0 or 1 is busy (its record's busy byte), and the unit
  // (150 none) the player's record names as its partner. Await those
  // fields of the player records: never busy, no partner.
  bool (*isPlayerBusy)(int32_t player) = [](int32_t) { return false; };
  int32_t (*playerPartnerUnit)(int32_t player) = [](int32_t) { return int32_t{150}; };
  // The position of camera view 0 or 1 (the render manager's view
  // record). Default: false.
  bool (*viewPosition)(int32_t view, hxgl::S_VECTOR4* out) = [](int32_t, hxgl::S_VECTOR4*) { return false; };
  // The blocking bit of 250-unit coarse cell (x, z) in the active stage
  // layout's 512 x 512 bitmap (an index past it reads its last bit).
  // Default: nothing is blocked.
  bool (*isStageCellBlocked)(int32_t x, int32_t z) = [](int32_t, int32_t) { return false; };
  // Stage object `object` (0..63) of the current stage set exists and is
  // in neither state 2 nor state 3, so a spawn spot on it is live. Awaits
  // the stage object set: no object, no live spot.
  bool (*isStageObjectLive)(int32_t object) = [](int32_t) { return false; };
  // The current stage set's object of slot `slot` (0..63) into `out`;
  // false, `out` untouched, when the slot holds none. Awaits the stage
  // set's objects: no object, so the set-up registers no spawn spot.
  bool (*stageObjectInSlot)(int32_t slot, StageObjectSummary* out) = [](int32_t, StageObjectSummary*) {
    return false;
  };
  // The current stage set's gimmick table has a gimmick at `gimmick`
  // (0..63) whose busy word is 0, so a unit may work it now. Awaits the
  // stage gimmick set: no gimmick, never idle.
  bool (*isStageGimmickIdle)(int32_t gimmick) = [](int32_t) { return false; };
  // The stage surface under a point (999 none) and a surface's kind.
  // Awaits the stage surface list: no surface.
  int32_t (*surfaceUnder)(const hxgl::S_VECTOR4& point) = [](const hxgl::S_VECTOR4&) -> int32_t { return 999; };
  int32_t (*surfaceKind)(int32_t surface) = [](int32_t) -> int32_t { return -1; };
  // The current anchor point of stage surface `surface`; false without
  // one. Awaits the stage surface list: none.
  bool (*surfaceAnchor)(int32_t surface, hxgl::S_VECTOR4* out) = [](int32_t, hxgl::S_VECTOR4*) { return false; };
  // Stage surface `surface`'s word, and the stage object it belongs to (-1
  // when it names no surface of the stage's surface list). Awaits the
  // stage surface list: word 0, no surface.
  int32_t (*surfaceWord)(int32_t surface) = [](int32_t) -> int32_t { return 0; };
  int32_t (*surfaceObject)(int32_t surface) = [](int32_t) -> int32_t { return -1; };
  // Changes player 0's or 1's attacker count (the units pressing the
  // player's unit) by `delta`, kept within 0..150. Default: nothing.
  void (*addPlayerAttackers)(int32_t player, int32_t delta) = [](int32_t, int32_t) {};
  // Side `side`'s value word (0 or 1; the side records' running value that
  // raises its units' AI level and shortens their reaction interval).
  // Awaits the side records' value word: 0.
  int32_t (*sideValue)(int32_t side) = [](int32_t) { return int32_t{0}; };
  // Player 0's or 1's attacker count as addPlayerAttackers keeps it.
  // Default: 0.
  int32_t (*playerAttackerCount)(int32_t player) = [](int32_t) { return int32_t{0}; };
  // Tells actor `actor` to face `point`. Awaits the actor's face-position
  // request: nothing.
  void (*requestActorFacePosition)(int32_t actor, const hxgl::S_VECTOR4& point) =
      [](int32_t, const hxgl::S_VECTOR4&) {};
  // Adds a timed effect entry to the battle's timed-entry array, aimed
  // from `from` toward `to`, for `frames` frames with `variant` and
  // `sideCode`. Awaits the timed-entry array's owner: nothing is added.
  void (*addTimedEntry)(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to, int32_t frames, int32_t variant,
                        int32_t sideCode) = [](const hxgl::S_VECTOR4&, const hxgl::S_VECTOR4&, int32_t, int32_t,
                                               int32_t) {};
  // Whether the coarse cells between the two points are free within
  // `area` (the mounts' waypoint steps, installed by the battle scene).
  // Default: no passage.
  bool (*hasFreePassage)(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, int32_t area) =
      [](const hxgl::S_VECTOR4&, const hxgl::S_VECTOR4&, int32_t) { return false; };
  // The cell of `area` next to `fromArea` nearest to the reference cells
  // (x, z) and (x2, z2), over `work`'s cell planes (the battle scene's
  // area cell search, installed by the battle scene; the crossing rings'
  // misses ask it). Default: none, (x, z) and false.
  bool (*findAreaCellNear)(const BattleSimBlock& work, int32_t* outX, int32_t* outZ, int32_t area, int32_t fromArea,
                           int32_t x, int32_t z, int32_t x2, int32_t z2, bool strict) =
      [](const BattleSimBlock&, int32_t* outX, int32_t* outZ, int32_t, int32_t, int32_t x, int32_t z, int32_t,
         int32_t, bool) {
        *outX = x;
        *outZ = z;
        return false;
      };
  // The main-thread simulation's shared approach distance; false without
  // one. Awaits its owner: none.
  bool (*sharedApproachDistance)(float* out) = [](float*) { return false; };
  // The ground height under a point (the battle's ground query, installed
  // by the battle scene). Default: 0.
  float (*groundHeight)(const hxgl::S_VECTOR4& point) = [](const hxgl::S_VECTOR4&) { return 0.0f; };
  // A free standing point of route node `node` near `point`, with its node
  // (the grid, area and point queries' free-point search, installed by the
  // battle scene); false when none was found. Default: none is found.
  bool (*findFreePointFrom)(const hxgl::S_VECTOR4& point, int32_t node, hxgl::S_VECTOR4* out, int32_t* outNode) =
      [](const hxgl::S_VECTOR4&, int32_t, hxgl::S_VECTOR4*, int32_t*) { return false; };
  // Player 0's or 1's unit (and the actor it rides) placed at `point`
  // facing `heading`, and the player's camera behind it (the battle scene
  // installs it). Default: nothing is placed.
  void (*placePlayerAt)(int32_t player, const hxgl::S_VECTOR4& point, float heading) =
      [](int32_t, const hxgl::S_VECTOR4&, float) {};
  // The side's stratagem request step on its side request record
  // (production: RequestSideStratagem of the stratagems). Default: no
  // request is made.
  void (*requestSideStratagem)(SideRequestRecord* record) = [](SideRequestRecord*) {};
  // The mode word of actor `actor`'s object (StartBehaviourTurn marks a
  // unit whose actor is in mode 2). Awaits the actor core's mode word;
  // default: mode 0.
  int32_t (*actorMode)(int32_t actor) = [](int32_t) { return int32_t{0}; };
  // A unit's shot at an enemy group: side `side`'s projectile from `from`
  // toward `to`. Awaits the battle scene's side projectile call, which the
  // scene does not install yet: until then the shot is dropped (the unit
  // still releases and goes on as if it had shot).
  void (*shootSideProjectile)(int32_t side, const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to) =
      [](int32_t, const hxgl::S_VECTOR4&, const hxgl::S_VECTOR4&) {};
  // The frames a unit that shot at an enemy group waits before it looks
  // for the next (the battle's reload value). Awaits the battle scene's
  // reload value: 0, no wait.
  uint32_t (*shotReloadTicks)() = [] { return uint32_t{0}; };
  // The side whose groups special army `army` (242..249) shoots at, from
  // the scene's per-army target table; -1 for any. Awaits that table's
  // owner: -1, so a special army shoots at any enemy group.
  int32_t (*armyShotSideFilter)(int32_t army) = [](int32_t) { return int32_t{-1}; };
  // The current difficulty's awakening rate, which scales what a player's
  // awakening gauge gains (AddAwakePoints: by rate / 1000 x 0.01). Awaits
  // the owner of the difficulty settings: 100000, which leaves the gains
  // as they are.
  int32_t (*awakeningRate)() = [] { return int32_t{100000}; };
};

// The set in place: the installed one, else the defaults.
const BattleSimServices& GetBattleSimServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallBattleSimServices(const BattleSimServices* services);

// Whether `army` (0..249) is player 0's or player 1's army (playerArmy).
bool IsBattlePlayerArmy(int32_t army);
