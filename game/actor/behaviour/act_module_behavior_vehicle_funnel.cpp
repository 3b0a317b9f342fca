/*
 * Steers a floating vehicle after one player, horizontally through its own actor input and
 * vertically by changing its position directly. Each Think picks a goal, either a point above the
 * player or a fixed formation point, and then handles the two directions separately. The follow
 * flags carry the moving states from one Think to the next, so starting and stopping use different
 * distances. Nothing happens until followedPlayer is 0 or 1.
 */
#include "game/actor/behaviour/act_module_behavior_vehicle_funnel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/vector_rotation.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"

namespace {
constexpr int32_t kActionFormation = 21;
constexpr float kFollowHeight = 250.0f;
constexpr float kStopNear = 100.0f;    // horizontal: stop within, start beyond kStartFar
constexpr float kStartFar = 1000.0f;
constexpr float kSettleHeight = 20.0f;  // vertical: stop within, start beyond kStartHeight
constexpr float kStartHeight = 50.0f;
constexpr uint32_t kSteerStrength = 14400;
}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleBehaviorVehicleFunnel::~CActModuleBehaviorVehicleFunnel() = default;

void CActModuleBehaviorVehicleFunnel::Think() {
  if (followedPlayer < 0 || followedPlayer > 1) return;
  CActDataBase* vehicle = status->owner;
  CActModulePositionBase* place = vehicle->GetPosition();
  const hxgl::S_VECTOR4* player = GetBoundActorPosition(followedPlayer);
  hxgl::S_VECTOR4 follow{player->x, player->y + kFollowHeight, player->z, 1.0f};
  float verticalLimit = 1.0f;
  if (vehicle->GetAction()->TestActionState(kActionFormation)) {
    // The point is taken once on entering formation and then stays put, even if the player moves
    // or turns. Its height is the player's plus 250 minus 100, so 150 above.
    if ((followFlags & kFunnelFormationTaken) == 0) {
      const hxgl::S_VECTOR4 offset{0.0f, -100.0f, 1500.0f, 0.0f};
      hxgl::S_VECTOR4 turned{};
      RotateVectorAboutY(&turned, &offset, GetBoundActorDirection(followedPlayer));
      formationPoint = hxgl::S_VECTOR4{follow.x + turned.x, follow.y + turned.y, follow.z + turned.z, 1.0f};
    }
    // Raising both moving bits on every Think skips the start distances, so the vehicle closes in
    // even from nearby.
    followFlags |= kFunnelMovingAcross | kFunnelMovingUp | kFunnelFormationTaken;
    follow = formationPoint;
    verticalLimit = 4.0f;
  } else {
    // Lets the next formation take a fresh point.
    followFlags &= ~kFunnelFormationTaken;
  }

  const int32_t index = status->index;
  const float across = GroundDistance(follow, place->Position);
  // Between 100 and 1000 the previous state holds: a vehicle at 500 keeps moving if it was moving
  // and otherwise waits. A start at this step sends its first input on the next Think.
  if ((followFlags & kFunnelMovingAcross) != 0) {
    if (across < kStopNear) {
      followFlags &= ~kFunnelMovingAcross;
    } else {
      SetActorInputValue(index, AngleToPoint(&place->Position, &follow), kSteerStrength);
    }
  } else if (across > kStartFar) {
    followFlags |= kFunnelMovingAcross;
  }

  const float dy = follow.y - place->Position.y;
  if ((followFlags & kFunnelMovingUp) != 0) {
    if (std::fabs(dy) < kSettleHeight) {
      followFlags &= ~kFunnelMovingUp;
    } else {
      // At most 1 unit per Think, or 4 in formation. A gap of 60 starts the movement, which then
      // ends once the gap is below 20.
      place->Position.y += std::clamp(dy, -verticalLimit, verticalLimit);
    }
  } else if (std::fabs(dy) > kStartHeight) {
    followFlags |= kFunnelMovingUp;
  }

  // Whether the followed player answers the formation state.
  if (QueryActorActionState(GetPlayerActorIndex(followedPlayer), kActionFormation)) {
    followFlags |= kFunnelPlayerInFormation;
  } else {
    followFlags &= ~kFunnelPlayerInFormation;
  }
}
