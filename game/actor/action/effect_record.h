#pragma once
// The one-shot application of a tactic's effect record to the actor of an
// officer the tactic reaches. Each of the record's three entries, by its
// type, starts an area effect on the manager's emitters, aims an attack at
// the actor itself, changes life or the gauge, drops objects at the
// controlling player's actor, or gives an added state of kinds 49..60 for
// the record's time. Every entry is applied; one that cannot start (all
// emitters busy, an empty added-state pool) drops only itself.
//
// The area entries (type 0 with an interval or size, 1, 54, 56) take the
// army of the actor's unit from `ActorServices::actorArmy` and its place
// from `armyPlace`; both wait for the battle data, and until it installs
// them no area entry starts.
//
// The records are the effect record table's (the 112 stratagem effects):
// the area time in seconds (word 1), the time of every other timed effect
// (word 2), three entries {type, p0, p1, p2} (words 3..14), the area spawn
// type and count (values18[8], [9]) and 21 situation percentages (values21).

#include <cstdint>

class CActDataBase;
class CActModuleActionBase;

// Record `record` (0..111) of the effect record table on the actor (a unit
// actor; the callers check its index and kind). The added states need a
// motion-node action; other actions take only the immediate effects. A
// missing table, record or actor applies nothing.
void ApplyEffectRecord(CActDataBase* actor, CActModuleActionBase* action, int32_t record);
