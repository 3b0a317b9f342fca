/*
 * Finds the handler of a unit's kind and calls it with the address of a per-range pointer instead
 * of the record. Transitions answer a kind and leave storing it to the caller, while actions
 * answer nothing.
 */
#include "game/battle/behaviour/behaviour_dispatch.h"

#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_runtime_record.h"

namespace {

int32_t RunTransition(BehaviourContext* context, int32_t kind) {
  const BEHAVIOUR_RANGE_ID range = GetBehaviourRange(kind);
  const BehaviourTransitionHandler handler = GetBehaviourTransition(kind);
  // A kind without a handler answers itself, so the unit stays in it. The range test must come
  // before the next line, which uses the range as an array index.
  if (range == BEHAVIOUR_RANGE_NONE || handler == nullptr) return kind;
  context->rangeRecords[range] = context->current;
  return handler(&context->rangeRecords[range]);
}

}  // namespace

int32_t DispatchUnitTransition(BehaviourContext* context) {
  if (context == nullptr || context->current == nullptr) return kBehaviourNoKind;
  const int32_t kind = context->current->kind;
  if (GetBehaviourRange(kind) == BEHAVIOUR_RANGE_ATTACHED) return ToKind(BehaviourKind::Idle);
  return RunTransition(context, kind);
}

int32_t CallBehaviourTransition(BehaviourContext* context) {
  if (context == nullptr || context->current == nullptr) return kBehaviourNoKind;
  return RunTransition(context, context->current->kind);
}

void DispatchUnitAction(BehaviourContext* context, int32_t kind) {
  if (context == nullptr || context->current == nullptr) return;
  const BEHAVIOUR_RANGE_ID range = GetBehaviourRange(kind);
  if (range == BEHAVIOUR_RANGE_NONE) return;
  // The entry comes from the stored kind; one of another range would index
  // past the selected range's table, so it runs nothing.
  const int32_t stored = context->current->kind;
  if (GetBehaviourRange(stored) != range) return;
  const BehaviourActionHandler handler = GetBehaviourAction(stored);
  // Leaves before the range pointer is written, so a kind without an action changes nothing in the
  // context.
  if (handler == nullptr) return;
  context->rangeRecords[range] = context->current;
  handler(&context->rangeRecords[range]);
}
