#pragma once
// The life of a running stratagem, as the stratagem runner steps it: the
// item slot's use, the gathering (mode 0: armies withdrawn, own bases
// marked, requests sent toward them, a waiting time), the trap (mode 1:
// waits for an enemy army near its point), the demo scene, the notices
// and messages, the conclusion of timed effects, and the objective
// markers the battle settles.
//
// Sections: start, gathering, trap, both modes, conclusion, objectives.
//
// Everything runs on the thread that steps the battle frame, before the AI
// worker is kicked; the AI requests posted here are claimed by the worker
// in its next step. The marker services are also reached from the defeat
// handling inside the AI step while the stepping thread waits.

#include <cstdint>

struct StratagemBoard;
struct BattleMapRecord;

// Event ids (queue priorities) of the stratagem messages.
inline constexpr int32_t kStratagemNoticeEventId = 3000;
inline constexpr int32_t kStratagemReactionEventId = 1000;

// ------------------------------------------------------------------ start
// The caster's item slot (casters 0..41) is used now: state 1, use frame
// now, ready again after the row's reuse delay (never for -1).
void MarkItemSlotUsed(StratagemBoard* board, int32_t record);

// -------------------------------------------------------------- gathering
// Armies withdrawn from a gathering carry this flag bit.
inline constexpr uint32_t kArmyWithdrawnByGathering = 0x10000u;
// Base flag bits of a base marked by a gathering of side 0 / side 1.
inline constexpr uint32_t kBaseGatherMarkSideZero = 0x800u;
inline constexpr uint32_t kBaseGatherMarkSideOne = 0x1000u;
// Withdraws the row's gathering count (at most 3) of the caster's allies,
// best scored first (not exposed +8, strong +4, nearest the main base +2),
// and posts the gathering notices; sets the record's failed byte when the
// caster has no set-up entry or too few allies qualify.
void GatherWithdrawingArmies(StratagemBoard* board, int32_t record);
// Whether army `army` stands exposed: on an enemy base with no own base of
// the front beside it, on an own base that is cut off, or on enemy front
// ground without a base.
bool IsArmyExposed(int32_t army);
// Marks the row's base count of the caster's own bases at random, places a
// map marker on each, and sends the side's defenders (order 6) and the
// enemy's attackers (order 4) toward the nearest marked base. Sets the
// failed byte when the side has too few bases.
void MarkGatheringBases(StratagemBoard* board, int32_t record);
// Gathering watch: 0 end (failed, or the caster is held back), 1 time is
// up (or a scene still plays), 2 fire now (the scene ended), 3 wait; the
// seconds left are kept on the board for the record's side.
int32_t CheckGatheringTime(StratagemBoard* board, int32_t record);
// The base marks of the record's side removed with their map markers.
void ClearGatheringMarks(StratagemBoard* board, int32_t record);
// The waiting gathering of `side` fails and loses its marks (a marked base
// was lost).
void CancelGatheringOfSide(StratagemBoard* board, int32_t side);
// The same on the battle's board (a base of the side changed hands).
void CancelSideStratagem(int32_t side);
// Every running stratagem cast by army `army` fails and loses its
// gathering marks (its caster fell).
void CancelArmyStratagems(StratagemBoard* board, int32_t army);
// The message of a gathering that ended without firing.
void PostGatheringEndMessage(int32_t caster, int32_t stratagem);
// The gathering's withdrawn armies let go: their set-up entries' gathering
// byte 2, the chosen slots none.
void ReleaseChosenArmies(StratagemBoard* board, int32_t record);

// ------------------------------------------------------------------- trap
// Trap watch: 0 end (the caster is held back, or its battle object is
// gone), 1 sprung (an enemy army of the officer list stands within the
// radius on a node joined to the trap's), 3 wait (also for radius 0).
int32_t CheckTrap(StratagemBoard* board, int32_t record);

// ------------------------------------------------------------- both modes
// True when the record may fire now: a scene it started has ended (state
// 2), or a demo scene (ids 19..26) has just been started (state 2). False
// under game-mode flag 0x800000, for another scene id, or when the scene
// could not start: the stratagem then fires without one.
inline constexpr uint32_t kModeNoStratagemScene = 0x800000u;
bool StartStratagemScene(StratagemBoard* board, int32_t record);
// The general notice of a stratagem naming its caster and, by the row's
// notice kind, its target army, side or base.
void PostStratagemNotice(int32_t targetArmy, int32_t caster, int32_t base, int32_t stratagem);
// For a gathering row: the enemy army nearest the caster answers.
void PostEnemyReactionMessage(int32_t stratagem, int32_t caster);

// ------------------------------------------------------------- conclusion
inline constexpr int32_t kFireEffectKind = 5;
inline constexpr int32_t kSideTimedEffectKind = 58;
inline constexpr int32_t kConcludedWeather = 2;
// Undoes the row's timed effects (fire, side weather) and clears the
// record (state 4).
void ConcludeStratagem(StratagemBoard* board, int32_t record);
// Puts out the fire of kind 5: fire mode 0 unmarks the record's base, fire
// mode 5 every base fire of the board (with the fire notice).
void ConcludeBaseFireEffect(StratagemBoard* board, int32_t record);

// -------------------------------------------------------------- objectives
inline constexpr int32_t kObjectiveArmy = 21;
inline constexpr int32_t kObjectiveBase = 22;
// The first open objective of `map` of `kind` (below 100) naming `target`
// settles to `newState` (at most 2); an army objective whose army has left
// its side releases the army's markers, a base objective the marker at
// the base.
void UpdateObjectiveMarker(int32_t target, int32_t kind, BattleMapRecord* map, int32_t newState);
