/*
 * Looks up the running motion node's trail state and decodes its record, falling back to the empty
 * trail when the cast, the state or the record is missing.
 */
#include "game/actor/effect/motion_trail.h"

#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"

MotionTrail GetMotionTrail(CActModuleActionBase* action) {
  MotionTrail trail;
  auto* motNode = dynamic_cast<CActModuleActionMotNode*>(action);
  if (motNode == nullptr) return trail;
  CActAddStateBase* state = FindAddState(motNode, kTrailAddedStateKind);
  const uint8_t* record = state != nullptr ? state->GetRecord() : nullptr;
  if (record == nullptr) return trail;
  trail.effect = record[7] * 100 + record[8];
  trail.type = record[9];
  // Signed, so a byte of 255 gives -1, the empty trail's bone.
  trail.bone = static_cast<int8_t>(record[10]);
  trail.scale = static_cast<float>(record[11]) / 100.0f;
  return trail;
}
