#pragma once
// The two dispatch operations of the unit step: the transition handler of
// the unit's current kind (which kind comes next) and the action handler of
// the kind just stored (one step of it). Both work on the behaviour
// context's current unit runtime record, which they copy into the pointer
// of the kind's range before the handler runs.
//
// The unit step calls, for a unit that is due to choose: its controller's
// choice; on 137 DispatchUnitTransition (controller 1); then
// SetUnitActionKind with the result and DispatchUnitAction with the same
// kind. So the old kind's transition and the new kind's action run in the
// same frame.

#include <cstdint>

struct BehaviourContext;

// The kind that follows the current unit's kind k: the transition handler
// of k for kinds 0..134; 0 for kinds 135 and 136 (their transitions are
// reached only through CallBehaviourTransition); any other k unchanged.
// 137 without a context or current unit.
int32_t DispatchUnitTransition(BehaviourContext* context);

// One step of the current unit's stored kind: `kind` selects the range,
// the stored kind the entry (the caller passes the kind it has just
// stored). Nothing for a kind above 136, or when the stored kind lies
// outside the range that `kind` selects.
void DispatchUnitAction(BehaviourContext* context, int32_t kind);

// The transition handler of the current unit's kind in every range,
// kinds 135 and 136 included: the attached units' fallback choice calls
// it for the kinds it hands to the tables. A kind outside 0..136 comes back
// unchanged; 137 without a context or current unit.
int32_t CallBehaviourTransition(BehaviourContext* context);
