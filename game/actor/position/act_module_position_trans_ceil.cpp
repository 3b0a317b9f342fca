/*
 * Refreshes a flying object's ceiling from the stage's top collision height at the given position;
 * rotation, lift and dy play no part.
 */
#include "game/actor/position/act_module_position_trans_ceil.h"

#include "game/actor/core/actor_services.h"

CActModulePositionTransCeil::~CActModulePositionTransCeil() = default;

void CActModulePositionTransCeil::UpdateHeights(const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4*, float,
                                                float) {
  CeilingHeight = GetActorServices().topCollisionHeightAt(position);
}
