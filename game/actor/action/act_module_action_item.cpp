/*
 * Carries an item from its spawn through flight and landing to rest and removal, with the stage
 * kept as bits in actionFlags. Setup picks flying or resting, and PlaceAfterSetup needs that
 * choice to give the launch speeds. Decide marks the touchdown, PositionStageB stops the movement
 * and AdvanceMotion clears both flight bits, after which the position stages take their resting
 * branch. Ageing, travel and spin all scale with the frameStep that AdvanceTime stores.
 */
#include "game/actor/action/act_module_action_item.h"

#include <cmath>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector_rotation.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/status/act_module_status_item.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

// Directions this close to a full turn mean "none".
constexpr float kNoDirectionLow = 6.2831736f;
// The band is two pi, about 6.2831853, give or take roughly 0.000012, which absorbs rounding in a
// stored direction.
constexpr float kNoDirectionHigh = 6.2831974f;
constexpr int32_t kSpecialItem = 83;
constexpr float kEps = 1.1920929e-5f;

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionItem::~CActModuleActionItem() = default;

void CActModuleActionItem::Setup() {
  actionTime = 0.0f;
  totalTime = 0.0f;
  if (position != nullptr) {
    const float direction = position->MoveDirection;
    if (direction < kNoDirectionLow || direction > kNoDirectionHigh) actionFlags |= kItemFlying;
  }
  const auto* item = dynamic_cast<const CActModuleStatusItem*>(status);
  // A null status, or one that is not an item's, gives a null item here and leaves the decision to
  // the mode flags.
  if (TestActorFlags(kActorModeGallery | 0x10) || (item != nullptr && item->itemId == kSpecialItem)) actionFlags |= kItemNeverExpires;
}

void CActModuleActionItem::AdvanceTime(float ticks) {
  previousStep = frameStep;
  // A step of 0 freezes ageing, spin and travel together, since each is multiplied by it.
  frameStep = TestGameModeFlags(0x180000, 0x1000) ? 0.0f : ticks;
}

void CActModuleActionItem::AdvanceMotion(CActModuleMotionBase*) {
  actionTime += frameStep;
  // Kind 124 never times out, but kItemRemove still takes it away.
  const bool expires = (actionFlags & kItemNeverExpires) == 0 && actionTime >= kItemLifeTime &&
                       (status == nullptr || status->kind != 124);
  if ((actionFlags & kItemRemove) != 0 || expires) Remove();
  // Both bits together (0x6) mark a flight that has touched down. PositionStageB tests for the
  // same pair, so it must run between Decide and this point, or the flight's speeds would stay
  // set.
  if ((actionFlags & (kItemFlying | kItemLanded)) == (kItemFlying | kItemLanded)) {
    actionFlags &= ~(kItemFlying | kItemLanded);
  }
}

void CActModuleActionItem::PositionStageB(CActModulePositionBase* target) {
  if (target == nullptr) return;
  if ((actionFlags & (kItemFlying | kItemLanded)) != (kItemFlying | kItemLanded)) return;
  target->MoveSpeed = 0.0f;
  target->VerticalSpeed = 0.0f;
  // Two pi is the value Setup reads as no direction.
  target->MoveDirection = hxgl::kTwoPi;
}

void CActModuleActionItem::Remove() {
  // The deletion is deferred, so AdvanceMotion may go on using its own fields after this call.
  if (status != nullptr) DeleteActor(status->owner, /*immediate=*/false, /*unlocked=*/false);
}

float CActModuleActionItem::GroundBelow() const {
  CActModulePositionBase* active = Active();
  if (active == nullptr) return 0.0f;
  const float ground = active->GetGroundHeight();
  const float grid = active->GetGridHeight();
  return ground > grid ? ground : grid;
}

bool CActModuleActionItem::Touches(CActModulePositionBase* active) const {
  const float y = active->Position.y;
  // The 60 units are the resting height. At y 100 with a vertical speed of -5, a grid height of 35
  // or more counts as a touch.
  return active->IsLanding(true, active->VerticalSpeed, y - 60.0f) ||
         active->GetGridHeight() >= active->VerticalSpeed + y - 60.0f;
}

void CActModuleActionItem::Decide(bool) {
  CActModulePositionBase* active = Active();
  if ((actionFlags & kItemFlying) == 0 || active == nullptr) return;
  if (Touches(active)) actionFlags |= kItemLanded;
}

void CActModuleActionItem::PositionStageA(CActModulePositionBase*) {
  CActModulePositionBase* active = Active();
  if ((actionFlags & kItemFlying) != 0 || active == nullptr) return;
  active->Rotation.y = WrapAngle(active->Rotation.y + frameStep * hxgl::kDegToRad);
}

void CActModuleActionItem::PositionStageC(CActModulePositionBase*) {
  CActModulePositionBase* active = Active();
  if (active == nullptr) return;
  if ((actionFlags & kItemFlying) != 0) {
    if (std::fabs(active->MoveSpeed) > kEps) {
      // The travel is laid along z and then turned by the move direction, so speed 1.5 over a step
      // of 2 moves the item 3 units that way.
      const hxgl::S_VECTOR4 ahead{0.0f, 0.0f, active->MoveSpeed * frameStep, 0.0f};
      hxgl::S_VECTOR4 moved{};
      RotateVectorAboutY(&moved, &ahead, active->MoveDirection);
      active->Position.x += moved.x;
      active->Position.y += moved.y;
      active->Position.z += moved.z;
    }
    if (std::fabs(active->VerticalSpeed) > kEps) active->Position.y += active->VerticalSpeed * frameStep;
    return;
  }
  Rest(active);
}

// The height follows the yaw, so no timer is needed: yaw 0 gives 60 units above the ground, and
// yaw pi gives the sine of a quarter turn, 1, and so 80.
void CActModuleActionItem::Rest(CActModulePositionBase* active) {
  // The item hovers and bobs with its spin.
  active->Position.y = GroundBelow() + 60.0f + 20.0f * hxgl::FastSin(std::fabs(active->Rotation.y * 0.5f));
}

void CActModuleActionItem::AfterCollision(CActModulePositionBase*) {
  CActModulePositionBase* active = Active();
  if (active == nullptr) return;
  active->UpdateHeights(&active->Position, &active->Rotation, 100.0f, active->CollisionCorrection.y);
  active->ApplyCeiling(100.0f);
  active->Land();
  if ((actionFlags & kItemFlying) == 0) return;
  // Read after UpdateHeights, so the floor belongs to the corrected position.
  const float floor = GroundBelow() + FlightFloorOffset();
  if (active->Position.y < floor) active->Position.y = floor;
}

void CActModuleActionItem::PlaceAfterSetup(CActModulePositionBase*) {
  CActModulePositionBase* active = Active();
  if (active == nullptr) return;
  const hxgl::S_VECTOR4 p = *active->GetMotionPosition();
  active->Position = p;
  active->PreviousPosition = p;
  // The stored positions all take the spawn point, so the placement does not look like a move from
  // an older place.
  active->SetMotionPosition(&p);
  active->SetPreCollisionPosition(&p);
  active->SetCollisionVectorA(&p);
  active->SetCollisionVectorB(&p);
  active->UpdateHeights(&active->Position, &active->Rotation, 100.0f, active->CollisionCorrection.y);
  active->ApplyCeiling(100.0f);
  active->Land();
  active->Position.y = GroundBelow() + 60.0f;
  if ((actionFlags & kItemFlying) != 0) {
    active->VerticalSpeed = 10.0f;
    active->MoveSpeed = 1.5f;
  }
}

void CActModuleActionItem::FinishPosition(CActModulePositionBase*) {
  CActModulePositionBase* active = Active();
  if ((actionFlags & kItemFlying) != 0 && active != nullptr) active->ApplyGravity(frameStep * 0.5f, false);
}
