#pragma once
// The players' per-frame steps inside the battle records' update: the
// dropped locks, the pursuers, the first hurt of a player's unit, the timed
// orders, gains and waits, the event bits a player's position raises, the
// countdowns, the order choice of a player who commands one army, and the
// hint timers.
//
// Sections: the frame and the operations of other parts, the record steps,
// the players' update, the order choice, the hints.
//
// All of it runs on the thread that steps the scene, inside the battle
// records' update; times are the game-mode frame counter's ticks of 1/60 s
// and each frame advances by its ticks (1 at 60 frames a second, 2 at 30).

#include <cstdint>

#include "engine/core/math/vector4.h"

struct BattlePlayerBlock;
struct BattlePlayerRecord;
struct EmplacementTable;

// ------------------------------------ the frame and the operations of others

struct PlayerStepFrame {
  uint32_t tick = 0;        // the game-mode frame counter
  int32_t frameTicks = 1;   // 1 or 2
  int32_t battleKind = -1;  // the battle set-up's kind
  // What the pad's army orders choose from: the emplacements, and the
  // length of a chosen order in seconds (the battle constant / 1000).
  const EmplacementTable* emplacements = nullptr;
  int32_t orderSeconds = 0;
};

// The parts of other owners the steps call. A null member is a part not
// built: that part of a step is not done (a null test never holds, a null
// chooser yields no order).
struct PlayerStepOps {
  // The player's lock step, run after its lock was checked.
  void (*lockStep)(BattlePlayerRecord* player) = nullptr;
  // The once-a-second step of each player, then of the players together.
  void (*secondStep)(BattlePlayerRecord* player) = nullptr;
  void (*summaryStep)(BattlePlayerBlock* players) = nullptr;
  // A timed order's end: a kind-2 order is completed (with whether its id
  // names no live record), the army of any other kind released.
  void (*completeOrder)(BattlePlayerRecord* player, bool idGone) = nullptr;
  bool (*orderIdLive)(int32_t id) = nullptr;
  void (*releaseOrderArmy)(int32_t army) = nullptr;
  // Whether the order with `id` still moves (a wait then stays).
  bool (*orderMoving)(int32_t id) = nullptr;
  // The two choosers tried first, then (in the order a draw decides) the
  // army and the base choosers: each gives an order kind (0..3 valid), a
  // base and a target army for the player.
  bool (*firstChooser)(const BattlePlayerRecord* player, int32_t* kind, int32_t* base, int32_t* army) = nullptr;
  bool (*secondChooser)(const BattlePlayerRecord* player, int32_t* kind, int32_t* base, int32_t* army) = nullptr;
  bool (*armyChooser)(const BattlePlayerRecord* player, int32_t* kind, int32_t* base, int32_t* army) = nullptr;
  bool (*baseChooser)(const BattlePlayerRecord* player, int32_t* kind, int32_t* base, int32_t* army) = nullptr;
  // The order stored in the player's record, issued.
  void (*issueOrder)(BattlePlayerRecord* player) = nullptr;
  // Whether an emplacement's stage object (-1 none) is in a state that
  // lets it be ordered against.
  bool (*stageObjectReady)(int32_t object) = nullptr;

  // The pad: whether the player is busy (its input then waits) and the
  // buttons newly pressed this frame. A battle sound effect.
  bool (*playerBusy)(const BattlePlayerRecord* player) = nullptr;
  uint32_t (*padPresses)(const BattlePlayerRecord* player) = nullptr;
  void (*playSe)(int32_t sound) = nullptr;
  // The stratagems: a stratagem's kind (-1 unknown), and its start for the
  // player, which pays its cost from the player's gauge (false: refused).
  int32_t (*stratagemKind)(int32_t stratagem) = nullptr;
  bool (*startStratagem)(BattlePlayerRecord* player, int32_t stratagem) = nullptr;
  // Whether the stage lets a point be a stratagem's target.
  bool (*stageAcceptsPoint)(const hxgl::S_VECTOR4& point) = nullptr;
  // The side orders: whether the player holds one of the two leading
  // set-up slots, whether an army event is running, the timed army event
  // (kind, milliseconds, army, flags) and the army event (kind, army,
  // target); the side's ready armies sent to follow (mode 1) or attack
  // (mode 3), and its hold order.
  bool (*leadsSide)(const BattlePlayerRecord* player) = nullptr;
  bool (*armyEventRunning)() = nullptr;
  void (*postTimedArmyEvent)(int32_t kind, int32_t milliseconds, int32_t army, int32_t flags) = nullptr;
  void (*postArmyEvent)(int32_t kind, int32_t army, int32_t target) = nullptr;
  void (*orderSide)(int32_t side, int32_t mode) = nullptr;
  void (*holdSide)(int32_t side) = nullptr;
  // The targets: the side's next target army (250 none), a target army
  // ordered for the player (false: refused) and cancelled.
  int32_t (*nextTargetArmy)(const BattlePlayerRecord* player) = nullptr;
  bool (*orderTargetArmy)(BattlePlayerRecord* player, int32_t army) = nullptr;
  void (*cancelTargetArmy)(BattlePlayerRecord* player, int32_t army) = nullptr;
  // The unit the player's actor aims at (150 none), and whether an army is
  // free to take an order.
  int32_t (*aimedUnit)(const BattlePlayerRecord* player) = nullptr;
  bool (*armyFree)(int32_t army) = nullptr;
};

// ------------------------------------------------------------ the record steps

// Each player's pursuer count: the active unit runtime records of side-1
// units that are not held, whose group is active and bound to its units,
// and whose target is the player's unit. Written only when it changed.
void CountPursuers(BattlePlayerBlock* players);

// The player's strength limits: the maximum m of the player's unit and
// its cap m - m x p / 100, at least 1, with p the strength-cap percentage
// of the army of the unit's group (0 without one), the same cap as a
// capped unit's (unit_strength.h). False, nothing written, without the
// player's unit.
bool PlayerStrengthLimits(const BattlePlayerRecord* player, float* maximum, float* cap);

// Player `pad`'s unit strength brought back within its limits after the
// equipment that changes them did (a skill slot of the officer changed):
// the current strength set again through SetUnitStrength, which keeps it
// at most the maximum and, for a capped unit, under its army's cap. The
// maximum itself is the unit binding's. Nothing for a pad that is not
// taking part or has no unit.
void ApplyUnitStrengthLimit(int32_t pad);

// Flag word bit: the player's unit has once been off its strength cap.
inline constexpr uint16_t kPlayerFlagUnitHurt = 0x4;
// Sets kPlayerFlagUnitHurt once the unit's strength differs from its cap
// (the maximum less its army's cap percent, at least 1); it stays set.
void MarkPlayerUnitHurt(BattlePlayerRecord* player);

// A timed order (kinds 0..3) ends once the tick reaches its end tick: kind
// 2 is completed, the others release their army and clear the order.
void StepPlayerOrder(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops);

// Once every 30 ticks: the timed strength gain of the player's unit while
// it runs. The second gain's owner (its gauge record) is not built.
void StepPlayerGains(BattlePlayerRecord* player, const PlayerStepFrame& frame);

// The wait counts down; while it runs it stays when the player moved far
// from its mark or its order still moves, else it ends at once.
void StepPlayerWait(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops);
// At least 15 ticks since the mark, and the player's unit more than 1,500
// units from the marked point, measured on the ground (x and z).
bool IsFarFromMark(const BattlePlayerRecord& player, uint32_t tick);

// --------------------------------------------------------- the players' update

// Game-mode flags (first word) the steps read.
inline constexpr uint32_t kPlayerStepsHoldFlag = 0x4u;
inline constexpr uint32_t kPlayerEventBitsHoldFlag = 0x800000u;

// One frame of both players: locks; unless game-mode flag 0x4 holds, the
// pursuers and each player's event bits, record steps, first countdown
// and input; once a second (tick mod 60 = 0) the second's steps and the
// second countdown. Not built: the note of the second player's flag bit
// 17 to the game-mode state (the record's flag word has 16 bits and no
// owner names the bit's word yet).
void UpdatePlayers(BattlePlayerBlock* players, const PlayerStepFrame& frame, const PlayerStepOps& ops);
// The game-mode event bits the node under the player's unit raises:
// standing in a base of side 1 (connected: 113; its guard army in play:
// 114; a base of kind 3 in battles of kind 0, 2, 4, 6, 8, 10 or 11: 116),
// unless 114 and 116 are both set already. Not built: bit 102 of a node
// whose value byte exceeds 84 (the route node records carry no such byte
// yet).
void UpdatePlayerEventBits(const BattlePlayerRecord& player, const PlayerStepFrame& frame);

// The pad: the pad mode toggle (bit 0x80000 while the order mode is 0),
// then the stratagem and the order steps; not under game-mode flag 0x8
// nor while the player is busy.
inline constexpr uint32_t kPlayerInputHoldFlag = 0x8u;
void UpdatePlayerInput(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops);

// The stratagem in use counts down to ready; otherwise the pad cycles the
// slot (0x80) or uses the slot's stratagem (0x20), kinds 2 and 3 only on
// a target point.
inline constexpr int32_t kStratagemSlots = 6;
inline constexpr int32_t kStratagemCountdownTicks = 60;
void UpdatePlayerStratagem(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops);
// The point 1,000 units ahead of the player's unit along its facing, put
// on the 500-unit lattice's next line; false (no target) without a unit,
// near an army of either side's regular list (under 1,000 units on both x
// and z) or where the stage refuses it.
bool StratagemTargetPoint(const BattlePlayerRecord& player, const PlayerStepOps& ops, hxgl::S_VECTOR4* out);

// The pad's orders (not in kind-12 battles, only while the order readiness
// word is 1): a player who leads the side orders it to follow (0x10),
// attack (0x40), take the next target (0x20) or hold (bit 31); any other
// player orders the army it aims at (0x80 hands it to the order choice,
// 0x20 targets or cancels it).
void UpdatePlayerOrders(BattlePlayerRecord* player, const PlayerStepFrame& frame, const PlayerStepOps& ops);

// ------------------------------------------------------------ the order choice

// The order an emplacement gives: the emplacement (0..39) in range of the
// player's army that is nearest by route from the node of the army's group
// (node 0 without one). False when none.
struct EmplacementOrder {
  int32_t kind = -1;
  int32_t target = -1;
  int32_t duration = 0;
};
bool FindEmplacementOrder(const BattlePlayerRecord& player, const EmplacementTable* table, int32_t orderSeconds,
                          const PlayerStepOps& ops, EmplacementOrder* out);
// The player's next order: the first two choosers, the emplacement order,
// then (one draw of the shared generator) the army and base choosers in
// either order; the first valid kind is stored with the base, the target
// army, the value 40 and the end tick, and issued. None: the order army
// becomes 250.
void ChooseArmyOrderTarget(BattlePlayerRecord* player, const EmplacementTable* table, int32_t orderSeconds,
                           const PlayerStepFrame& frame, const PlayerStepOps& ops);

// ---------------------------------------------------------- the death sequence

struct GameModeState;

// What the players' death sequences do beyond the records. A null member
// is a part not built: a null test never holds, a null step is not run.
struct DeathStateOps {
  // Whether the player's actor has fallen; its ground position (terrain or
  // collision height); the position of the actor the player is bound to.
  bool (*actorFallen)(int32_t player) = nullptr;
  bool (*actorGroundPosition)(int32_t player, hxgl::S_VECTOR4* out) = nullptr;
  bool (*boundActorPosition)(int32_t player, hxgl::S_VECTOR4* out) = nullptr;
  // The player's view: slowed to a rate, its slots cleared, its second
  // step, and its state word.
  void (*slowView)(int32_t player, float rate) = nullptr;
  void (*clearViewSlots)(int32_t player) = nullptr;
  void (*viewSecondStep)(int32_t player) = nullptr;
  int32_t (*viewState)(int32_t player) = nullptr;
  // Whether the player leaves the battle (step 3 runs), and its leave step.
  bool (*leavesBattle)(int32_t player) = nullptr;
  void (*leaveStep)(int32_t player) = nullptr;
  // An army's target set to a position; an effect spawned at a position.
  void (*setArmyTarget)(int32_t army, const hxgl::S_VECTOR4& position) = nullptr;
  void (*spawnEffect)(int32_t effect, const hxgl::S_VECTOR4& position) = nullptr;
};

inline constexpr uint32_t kDeathStatesHoldFlags = 0x300000u;
inline constexpr float kDeathViewRate = 0.25f;
inline constexpr int32_t kDeathEffect = 2447;
inline constexpr float kDeathEffectHeight = 100.0f;
inline constexpr float kDeathGroundHighest = 30000.0f;
// The army AI flag a fallen player's army carries while its target is not
// a player's army.
inline constexpr uint32_t kArmyAiPlayerDown = 0x200u;

// One frame of each player's death sequence, run on the game-mode state's
// cue of the player (its state word and counter; not under game-mode flags
// 0x300000): 1 waits for the actor to fall and its countdown, then slows
// the view; 2 sends the player's army to the actor's ground position; 3
// the leave step; 4 the view's slots and second step; 5 waits for the
// view; 6 the effect above the bound actor, and the sequence ends.
void UpdatePlayerDeathStates(GameModeState* state, const BattlePlayerBlock* players, int32_t frameTicks,
                             const DeathStateOps& ops);

// ------------------------------------------------------------------ the hints

inline constexpr int32_t kHintRestartTicks = 60;
inline constexpr uint32_t kHintQuietTicks = 1800;
// Both players.
inline constexpr int32_t kHintBothPlayers = 2;

struct HintOps {
  // Whether hint `type`'s condition holds; may name the hint's player.
  bool (*condition)(int32_t type, int32_t* player) = nullptr;
  void (*showHint)(int32_t type) = nullptr;
};

// The parts of other owners the hint conditions ask. A null member never
// holds.
struct HintConditionOps {
  // The conditions of types 0, 1 and 3.
  bool (*sceneCondition)(int32_t type) = nullptr;
  // The checks of a home base a player's army stands in (type 4), and the
  // second check of types 5 and 6.
  bool (*homeBaseChecks)(int32_t base) = nullptr;
  bool (*secondCheck)() = nullptr;
  // The battle AI's test of an army (types 7..9).
  bool (*armyAiTest)(int32_t army) = nullptr;
};
// Whether army `army`'s lead group stands on one of base `base`'s route
// nodes.
bool ArmyInBaseNodes(int32_t army, int32_t base);
// Hint `type`'s condition over the battle records and the players: type 4
// a player's army in side 1's home base (with the base's checks), type 5
// an army of the first player's side in its own home base or the second
// check, type 6 the same in the other order, types 7..9 the first player
// whose army passes the AI test (it becomes `*player`); types 0, 1 and 3
// are the scene's; other types never hold.
bool HintConditionHolds(int32_t type, const BattlePlayerBlock* players, const HintConditionOps& ops,
                        int32_t* player);
// One frame of the 64 hint counters: a due counter (below 1) sets the
// hint's player to both and, when its condition holds and no hint was
// shown in the last 1,800 ticks (the game-mode state's frame mark, which
// a new battle clears), shows it and marks the tick; then it falls by the
// frame's ticks while above 0, else restarts at 60.
void UpdateHints(int32_t timers[], int32_t* hintPlayer, const PlayerStepFrame& frame, const HintOps& ops);
