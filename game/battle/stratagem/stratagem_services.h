#pragma once
// StratagemServices: what the stratagems ask of the layers above and
// beside the battle rules (the stage, the demo scenes, the players, the
// store), in one set. The battle scene installs it while a battle is set
// up; tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer met
// while no battle scene exists.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

struct AiRequestRecord;
struct BattleOrderEntry;
struct BattleObjectKindRow;

// A summoned army's record in the battle's summon pool: the casting side,
// the effect's value, the pool slot, the army (242 + slot), its lifetime
// in ticks and where it was summoned.
struct StratagemSummonRecord {
  int32_t side;
  int32_t value;
  int32_t slot;
  int32_t army;
  int32_t lifetimeTicks;
  hxgl::S_VECTOR4 point;
};
inline constexpr int32_t kSummonSlots = 8;
inline constexpr int32_t kFirstSummonedArmy = 242;

struct StratagemServices {
  // The stage's fire ring: the next entry (cursor + 1 mod 40) placed and
  // started at `point`, its index returned (-1 without a stage); one entry
  // stopped; every entry stopped. Default: no stage fires.
  int32_t (*placeFire)(const float point[4]) = [](const float*) { return int32_t{-1}; };
  void (*stopFire)(int32_t entry) = [](int32_t) {};
  void (*stopAllFires)() = [] {};
  // The stage environment takes weather `weather` (0..20). The battle
  // scene installs the stage's RequestStageWeatherMode. Default: no stage.
  void (*setStageWeather)(int32_t weather) = [](int32_t) {};
  // The weather transition table's entry for (current, requested); -1
  // without the table. The battle scene installs the battle parameter
  // file's rows (ParameterRowTransition). Default: no table (a change
  // through it changes nothing).
  int32_t (*weatherTransition)(int32_t current, int32_t requested) = [](int32_t, int32_t) { return int32_t{-1}; };
  // Unlocks achievement `id`. Default: no store.
  void (*unlockAchievement)(int32_t id) = [](int32_t) {};
  // Starts the demo scene `scene`. Default: no demo scenes (false).
  // Production: the event scenes (RequestDemoEntryIfAllowed,
  // InstallDemoSystem).
  bool (*startDemoScene)(int32_t scene) = [](int32_t) { return false; };
  // Whether the demo event playing is of type 6, or of types 1 and 2 or
  // kinds 0, 1 and 4 (a scene still showing). Default: none plays.
  // Production: the event scenes (InstallDemoSystem).
  bool (*isDemoScenePlaying)() = [] { return false; };
  // The army of player 0 or 1 taking part (250 none) and that player's
  // gauge value (0 without the player). The battle scene installs its
  // player records. Defaults: no players.
  int32_t (*playerArmy)(int32_t player) = [](int32_t) { return int32_t{250}; };
  int32_t (*playerGauge)(int32_t player) = [](int32_t) { return int32_t{0}; };
  // Posts the fire notice (message 730 of the battle's message queue) with
  // its side code and two values. The battle scene installs the route zone
  // command's event (QueueSideOwnerEvent). Default: nothing is posted.
  void (*postFireNotice)(int32_t sideCode, int32_t a, int32_t b) = [](int32_t, int32_t, int32_t) {};
  // Stores an AI request for the army AI to claim (the battle data's
  // order queue, StoreReserveEntry); false when it has no room. Awaits the
  // army services: nothing is stored.
  bool (*storeAiRequest)(const AiRequestRecord& request) = [](const AiRequestRecord&) { return false; };
  // The battle scene's battle objects: a new active object of `kind` for
  // army `army` at `point` (serial from the counter `counterChoice`
  // selects), its index returned (-1 none); object `object` moved to side
  // `side`. Default: no battle objects (-1, nothing moved).
  int32_t (*createBattleObject)(int32_t army, int32_t kind, const float point[4], int32_t counterChoice) =
      [](int32_t, int32_t, const float*, int32_t) { return int32_t{-1}; };
  void (*changeBattleObjectSide)(int32_t side, int32_t object) = [](int32_t, int32_t) {};
  // Player `player`'s stratagem gauge: its value, its maximum and whether
  // it is blocked (false without the player); and the value stored back.
  // The battle scene installs its player records' gauge. Default: no
  // players.
  bool (*playerStratagemGauge)(int32_t player, int32_t* value, int32_t* maximum, bool* blocked) =
      [](int32_t, int32_t*, int32_t*, bool*) { return false; };
  void (*setPlayerStratagemGauge)(int32_t player, int32_t value) = [](int32_t, int32_t) {};
  // The cast shown as it fires: on the officer unit `unit`'s actor (when
  // its status kind is 0..46), or at army `army` when its current group
  // has no unit. The battle scene installs the actors' RunUnitActorAction
  // and PlayStratagemAtArmy. Default: nothing shown.
  void (*playStratagemOnOfficer)(int32_t unit, int32_t stratagem) = [](int32_t, int32_t) {};
  void (*playStratagemAtArmy)(int32_t stratagem, int32_t army) = [](int32_t, int32_t) {};
  // A player's army cast `stratagem` (`gathering`: a gathering row; the
  // runner counts the battle data block's tally and the realm player's use
  // count itself): for caster 0 the realm's cast count and the notice
  // record's flag go up. Awaits the realm side's cast count and the notice
  // record: nothing more is counted.
  void (*countPlayerStratagem)(int32_t caster, int32_t stratagem, bool gathering) = [](int32_t, int32_t, bool) {};
  // Player `player`'s army is warped to `point`. The battle scene installs
  // its army target move (SetArmyTargetPosition), which places the
  // player's unit at once. Default: nothing moves.
  void (*warpPlayerArmy)(int32_t player, const float point[4]) = [](int32_t, const float*) {};
  // The base an effect of kind `kind` cast by `side` acts on (the
  // reinforcement of one base, the seizing of a base); 20 none. The
  // battle scene installs PickStratagemBase (stratagem_base_picks.h).
  // Default: none.
  int32_t (*pickStratagemBase)(int32_t kind, int32_t side) = [](int32_t, int32_t) { return int32_t{20}; };
  // Base `base` captured for `side` at once (`releaseDefenders`: its
  // defenders are disbanded, else they change sides); true when that
  // cancelled a stratagem bound to it. The battle scene installs its
  // CaptureBase. Default: nothing captured.
  bool (*captureBase)(int32_t base, int32_t side, bool releaseDefenders) = [](int32_t, int32_t, bool) {
    return false;
  };
  // The players' base commands on base `base` after army `caster`'s
  // stratagem seized it for `side`. The battle scene installs its
  // settlement. Default: no players, nothing settled.
  void (*settleSeizedBase)(int32_t base, int32_t side, int32_t caster) = [](int32_t, int32_t, int32_t) {};
  // Whether item slot `slot`'s stratagem of army `army` can be used now,
  // aimed at `point` (null: wherever it finds its target): the battle
  // scene's test of the stratagem's levels, army counts and targets. The
  // battle scene installs its least form, which awaits those three rules:
  // a slot naming a stratagem row passes, and the runner's own target
  // checks decide what a cast does. Default: no battle scene, no target.
  bool (*hasStratagemTarget)(int32_t slot, int32_t army, const hxgl::S_VECTOR4* point) =
      [](int32_t, int32_t, const hxgl::S_VECTOR4*) { return false; };
  // Whether the battle keeps stratagem `stratagem` from the computer's
  // use. Awaits the battle data's rule: nothing is kept back.
  bool (*isStratagemBlocked)(int32_t stratagem) = [](int32_t) { return false; };
  // The level index (a signed byte) that parameter row `row` (0..20) of
  // the master data gives stratagem class `stratagemClass`; -1 when it
  // gives none. The battle scene installs the battle parameter file's
  // rows (ParameterRowLevel). Default: -1, so the side's levels never hold
  // a stratagem back.
  int32_t (*parameterRowLevel)(int32_t row, int32_t stratagemClass) = [](int32_t, int32_t) { return int32_t{-1}; };
  // The bases the side's assaults may aim at, at most `capacity` into
  // `out`; their count. The battle scene installs CollectTargetBases
  // (stratagem_base_picks.h). Default: none.
  int32_t (*collectTargetBases)(int32_t side, int32_t* out, int32_t capacity) = [](int32_t, int32_t*, int32_t) {
    return int32_t{0};
  };
  // Whether army `army` is still alert (its alert tick not yet passed by
  // the battle clock), so that an ambush is seen through. Awaits the army
  // records' alert tick: nobody is alert.
  bool (*isArmyAlert)(int32_t army) = [](int32_t) { return false; };
  // Posts the notice that army `army` saw through `caster`'s ambush at
  // `point`. Awaits the AI's message poster: nothing is posted.
  void (*reportAmbushNoticed)(int32_t caster, const hxgl::S_VECTOR4& point, int32_t army) =
      [](int32_t, const hxgl::S_VECTOR4&, int32_t) {};
  // The player whose army is `army` is held until battle clock tick
  // `until`. Awaits the player records' hold tick: nobody is held.
  void (*holdPlayerArmy)(int32_t army, uint32_t until) = [](int32_t, uint32_t) {};
  // Unit `unit`'s strength changed by `amount` within its bounds. The
  // battle scene installs its AddUnitStrength. Default: no change.
  void (*addUnitStrength)(int32_t unit, float amount) = [](int32_t, float) {};
  // Stratagem `stratagem` handed to unit `unit`'s actor (when its status
  // kind is 0..46) and shown on it. The battle scene installs the actors'
  // RunUnitActorAction. Default: nothing applied.
  void (*applyStratagemToUnit)(int32_t unit, int32_t stratagem) = [](int32_t, int32_t) {};
  // Game effect `effect` started at the world transform `matrix`; whether
  // it started is not relied on. The battle scene installs the game effect
  // managers' Effect::PlayEffectAt. Default: no effects (false).
  bool (*playGameEffect)(int32_t effect, const hxgl::S_MATRIX44& matrix) = [](int32_t, const hxgl::S_MATRIX44&) {
    return false;
  };
  // The vision-source records in side `side`'s list, and the `nth` of
  // them freed (its vision stamp and effect ended, its slot back in the
  // free ring). Await the AI's vision-source records: none.
  int32_t (*visionSourceCount)(int32_t side) = [](int32_t) { return int32_t{0}; };
  void (*freeVisionSource)(int32_t side, int32_t nth) = [](int32_t, int32_t) {};
  // Army `army`'s current group pruned (for an army on the field with
  // flags 1, 2 and 4 clear). Awaits the battle data's group pruning:
  // nothing pruned.
  void (*pruneArmyGroup)(int32_t army) = [](int32_t) {};
  // The battle's summon pool: a free slot (0..7) taken, -1 when none; the
  // template a summon of effect value `value` deploys its army from
  // (false without one); a filled summon record stored in its slot. The
  // battle scene installs the battle data's pool (summon_pool.h) and the
  // reinforcement template of kind `value`. Defaults: no slot, no
  // template, nothing stored, so nothing is summoned.
  int32_t (*allocSummonSlot)() = [] { return int32_t{-1}; };
  bool (*summonTemplate)(int32_t value, BattleOrderEntry* out) = [](int32_t, BattleOrderEntry*) { return false; };
  void (*storeSummonRecord)(const StratagemSummonRecord& record) = [](const StratagemSummonRecord&) {};
  // The battle objects' kind table (game data): the row of `kind`; false
  // without the table or the row (an object then has no model id, radius
  // 0 and the least vision square). Awaits the kind table's reader.
  bool (*battleObjectKind)(int32_t kind, BattleObjectKindRow* out) = [](int32_t, BattleObjectKindRow*) {
    return false;
  };
  // The stage's object display: the model of battle object `index`
  // requested (kind, the kind's model id and radius, side), removed, and
  // shown for display side 0 or 2. Awaits the stage's object display:
  // nothing is shown.
  void (*requestBattleObjectModel)(int32_t kind, int32_t modelId, float radius, int32_t index, int32_t side) =
      [](int32_t, int32_t, float, int32_t, int32_t) {};
  void (*removeBattleObjectModel)(int32_t index) = [](int32_t) {};
  void (*setBattleObjectModelSide)(int32_t index, int32_t displaySide) = [](int32_t, int32_t) {};
  // Stops the effect of a removed battle object's handle. Default: no
  // effects.
  void (*stopBattleObjectEffect)(int32_t handle) = [](int32_t) {};
};

// The set in place: the installed one, else the defaults.
const StratagemServices& GetStratagemServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallStratagemServices(const StratagemServices* services);
