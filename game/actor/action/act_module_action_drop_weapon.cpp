/*
 * Adds a rest clock and a hide and show exchange with the actor manager to the plain item's
 * action. BeginStep turns the manager's request bits into status flags and an action bit, and the
 * next AdvanceMotion completes a show. Flight, landing and removal stay in the base class, which
 * calls back into Touches and Rest here.
 */
#include "game/actor/action/act_module_action_drop_weapon.h"

#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"

namespace {

constexpr uint16_t kRequestHide = 0x1;
constexpr uint16_t kRequestShow = 0x2;
constexpr uint32_t kShowFlags = 0x18200;

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionDropWeapon::~CActModuleActionDropWeapon() = default;

void CActModuleActionDropWeapon::Setup() {
  CActModuleActionItem::Setup();
  restTime = 0.0f;
}

bool CActModuleActionDropWeapon::BeginStep() {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || status == nullptr || status->index < 0 || status->index >= kActorSlotCount) return false;
  // A reference, so clearing a bit below also clears it in the manager and a request is served
  // once.
  uint16_t& word = manager->holdFlags[status->index];
  if (word == 0) return false;
  if ((word & kRequestHide) != 0) {
    status->SetFlags(kStatusInactiveSet, 0);
    word = static_cast<uint16_t>(word & ~kRequestHide);
  }
  // The bit is dropped even when the actor is not hidden, so a needless show does not wait for a
  // later hide.
  if ((word & kRequestShow) != 0) {
    if ((status->FirstFlags() & kStatusHidden) != 0) {
      status->ClearFlags(kShowFlags, 0);
      actionFlags |= kItemShowAgain;
    }
    word = static_cast<uint16_t>(word & ~kRequestShow);
  }
  return false;
}

void CActModuleActionDropWeapon::AdvanceMotion(CActModuleMotionBase* motion) {
  CActModuleActionItem::AdvanceMotion(motion);
  // The base step has already ended a landed flight, so the landing tick itself counts as rest.
  if ((actionFlags & kItemFlying) == 0) restTime += frameStep;
  if ((actionFlags & kItemShowAgain) != 0) {
    if (status != nullptr) status->ClearFlags(kStatusInactiveSet, 0);
    actionFlags &= ~kItemShowAgain;
  }
}

bool CActModuleActionDropWeapon::Touches(CActModulePositionBase* active) const {
  const float y = active->Position.y;
  // The ground test takes the height as it is, without the item's 60 units off, while the grid
  // test keeps them.
  return active->IsOnGroundAt(true, active->VerticalSpeed, y) ||
         active->GetGridHeight() >= active->VerticalSpeed + y - 60.0f;
}

void CActModuleActionDropWeapon::Rest(CActModulePositionBase* active) {
  // Other kinds keep the height at which their flight ended.
  if (status != nullptr && (status->kind == 123 || status->kind == 124)) active->Position.y = GroundBelow();
}

void CActModuleActionDropWeapon::PositionStageA(CActModulePositionBase*) {
  CActModulePositionBase* active = Active();
  if (active == nullptr || TestActorFlags(kActorModeBattle)) return;
  active->Rotation.y = WrapAngle(GetActorServices().galleryViewYaw());
}
