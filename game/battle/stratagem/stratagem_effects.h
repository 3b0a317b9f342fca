#pragma once
// The effect handlers a firing stratagem runs, one per effect kind, with
// the selection and notice services only they use.
//
// Sections: the handlers (by kind), selection and notices.
//
// Every handler takes (board, record index, effect entry 0..2), applies
// its effect at once and answers whether it left a timed effect that the
// conclusion undoes (only the base fire, kind 5, and the side's timed
// value, kind 58). A handler never fails: a missing caster, target or base
// makes it do nothing for that entry. They run inside ExecuteStratagem on the
// thread that steps the battle frame, before the AI worker is kicked; the
// AI requests they post are claimed by the worker in its next step.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct StratagemBoard;

// ------------------------------------------------------------ the handlers
// Kind 5: fire mode 0 sets fire to the enemy base chosen near the
// stratagem's point (kept as the record's base); fire mode 5 to every
// enemy base in the battle world, with the fire notice. True for those two
// modes.
bool ApplyBaseFireEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 11: unless the caster's current group has a unit, stratagem timer 0
// of every living enemy officer army without a unit in its current group
// is cleared.
bool ClearIdleEnemyTimers(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 15: the selected armies get buff (parameter 1) = (now + duration,
// parameter 2), and those that are no player's have gauge (parameter 3)
// topped to the duration in seconds (at most its maximum).
bool ApplyArmyBuffs(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 23: the enemy army nearest the caster is sent (order 15) to a free
// cell near the caster, when the tuning roll (parameter 87) holds.
bool OrderNearestEnemyToPoint(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 24: the nearest enemy special army (242..249) changes to the
// caster's side, else the nearest enemy battle object.
bool ConvertNearestEnemy(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 33: the weather becomes parameter 1 (through the transition table
// when parameter 2 is 1).
bool WeatherEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 34: a battle object of kind parameter 1 at the stratagem's point
// (kept as the record's battle object); kind 6 also changes the weather
// through the table to parameter 2.
bool PlaceStratagemObject(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 39: the caster's current base, when its side holds it, is bound to
// the stratagem (the base the caster's item slot bound before is freed).
bool BindStratagemToBase(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 40 (parameter 1 must be 0): up to three tenths of the enemy's
// officer armies are routed (pools emptied, groups released); with none to
// rout the enemy side's pool loses three tenths.
bool RoutEnemyArmies(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 45: the gauge of the player whose army is the caster rises by
// parameter 1 percent of its maximum, unless blocked.
bool FillPlayerGauge(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 46: the caster's current base, when its side holds it, loses
// parameter 1 percent of its strength total from its durability.
bool DrainCurrentBase(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 53: the caster's current base, when its side holds it, gets the
// timed values (parameters 1 and 2) until now + duration.
bool SetBaseTimedEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 55: the enemy side's attrition order (parameters 1..3) until now +
// duration.
bool SetEnemySideTimedEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 58: the enemy side's base penalty (parameter 1) until now +
// duration. True: the conclusion resets the weather.
bool SetSideTimedEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kinds 61 and 66: every base of the caster's side (61) or the caster's
// current base (66) gains maximum (parameter 1) and durability (parameter
// 2), both raised by the row's bonus for the weather, and its strength is
// recomputed.
bool BoostSideBases(StratagemBoard* board, int32_t record, int32_t entry);
bool BoostCurrentBase(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 65: the enemy army farthest from the caster is sent against the
// caster (order 13), when the tuning roll (parameter 86) holds.
bool OrderFarthestEnemyToCaster(StratagemBoard* board, int32_t record, int32_t entry);

// Kind 19: the caster is moved to a free cell of an enemy front base (one
// joined to the enemy's lines, linked to a base of the casting side joined
// to its own), chosen at random among them in the order of the enemy's
// base list; without one, the enemy's main base.
bool SendToFrontierBaseEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 22: the caster is moved to a free cell of its side's main base's
// route node (a player's army by its warp request).
bool ReturnToBaseEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 29: reinforcements of kind parameter 1 for the casting side, by the
// row's base mode (the fire mode word): 2 at the one base picked for it, 3
// at each of its bases flagged 0x200, 5 at each of its bases.
bool ReinforceBasesEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 35: the defending army of the caster's current base (held by the
// casting side) is rebuilt when it has left, else its first left group
// from a random one on is refilled (full strength, every member back).
bool ReviveBaseGarrisonEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kinds 59 and 60: the base picked for the casting side is captured at
// once, its defenders disbanded (59) or going over (60); it becomes the
// record's base, and the players' commands on it are settled.
bool SeizeBaseEffect(StratagemBoard* board, int32_t record, int32_t entry);
bool SeizeBaseTurnEffect(StratagemBoard* board, int32_t record, int32_t entry);

// Kind 37: an army of the summon pool (242 + the slot taken) for the
// casting side, from the template of parameter 1: its groups' units
// released, deployed at the record's point facing the caster's heading,
// flagged as a special-list army, its summon record stored (lifetime battle
// parameter 21 in seconds) and listed among the side's special armies (and
// taken off the other side's, for a slot whose last summon fought there);
// the record's target record becomes 242 + the record index. Nothing
// without a free slot or a template.
bool SummonArmyEffect(StratagemBoard* board, int32_t record, int32_t entry);

// ------------------------------------------------------------------- allies
// The allies these hand a task are the casting side's armies on the field
// with an officer, other than the caster, that CanArmyAct lets act; an
// ally's AI drops its task when its timed reset comes due (at once for
// the call and the recall).
//
// Kind 49: one ally at random is set at the caster's rally point (a free
// cell of its current group's route node) and becomes the record's target
// army; a player's ally is not moved. With no ally the general notice is
// not posted.
bool CallAllyEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 20: every set-up army of the casting side that has left the field
// (flag 4, not withdrawn by a gathering) with an idle set-up entry is
// redeployed at the caster's rally point, its entry's target, alert and
// gathering marks cleared; kind 51 the same for one of them at random.
// Players' armies are not redeployed here.
bool RecallAlliesEffect(StratagemBoard* board, int32_t record, int32_t entry);
bool RecallOneAllyEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 68: one ally at random goes to a free cell of a random route node
// of one random base of the side's target bases, with the capture order
// (4), which it drops 3,600 ticks on. Kind 67: up to three allies a
// target base (a random choice of them when there are more), each to a
// random base still short of three, dropping it after the duration.
bool AssaultOneBaseEffect(StratagemBoard* board, int32_t record, int32_t entry);
bool AssaultBasesEffect(StratagemBoard* board, int32_t record, int32_t entry);
// Kind 31: a reinforcement of kind parameter 1 for the casting side at the
// record's point; the enemy armies within the radius + 2,000 whose current
// group stands on a node joined to the point's are caught. When one of
// them is alert the ambush is reported as noticed and nobody is held;
// otherwise each is held for the duration (a player's through its
// player, another's groups, whose lock counter lasts at least the
// duration in seconds, and AI record) and, unless flagged 2, its
// officer unit loses parameter 2 strength (a group without one as much
// morale), never below 1. The first caught
// army becomes the record's target army (250 none).
bool AmbushReinforceEffect(StratagemBoard* board, int32_t record, int32_t entry);

// --------------------------------------------------------------- strength
// Kind 4: parameter 1 is the gain v. By the row's target selection: 0, the
// caster's current group without an officer unit gains 10 v morale, then
// as 1; 1, the casting side's officer units (but the caster's, fixed
// units and units without a group) within the radius of the point take
// the stratagem on their actors with game effect 83, and the side's armies
// on the field within the radius whose current group has no officer unit
// raise that group's morale (its leader factor, 0..1000) by 10 v; 2, the
// same over the whole field; others nothing.
bool RestoreStrengthEffect(StratagemBoard* board, int32_t record, int32_t entry);

// --------------------------------------------------------- vision sources
// Kind 57, on the caster's enemy: parameter 1 x (100 + the row's bonus for
// the game-mode situation) / 100 picks, each one draw below E + A (E the
// enemy's vision sources, A the armies of its second list not yet
// picked; stopping when both are spent): below E that vision source is
// freed, else that army is picked; the picked armies' current groups are
// then pruned in the order picked.
bool RemoveVisionSourcesEffect(StratagemBoard* board, int32_t record, int32_t entry);

// ---------------------------------------------------- selection and notices
// The caster's current base: the owning base of its current group's route
// node (a node of 128 or more reads as node 0); 20 when none.
int32_t StratagemCasterBase(int32_t caster);
// The enemy officer armies a rout of `caster` may take, in list order, into
// `out` (room for 250); their count. `cap` gets three tenths of the
// enemy's armies on the field (one more under weathers 5, 18 and 20, at
// most all of them).
int32_t CollectRoutableArmies(int32_t caster, int32_t* out, int32_t* cap);
// The rout's notices for `side`: one per routed army (kind 49, its officer
// and cell), or with `count` 0 one for the side (kind 50).
void PostRoutNotices(int32_t side, int32_t count, const int32_t* armies);
// Whether army `army` (with a side, on the field) is of camp `camp` (3 any)
// and stands within `radius` of `point` on the ground plane.
bool IsArmyInStratagemRadius(int32_t army, int32_t camp, const hxgl::S_VECTOR4& point, float radius);
// The notice naming the caster's stratagem and, for a target below 250,
// the target with the success (text 14) or failure (text 19) wording.
void PostStratagemTargetNotice(int32_t caster, int32_t target, int32_t stratagem, bool success);
