#include "game/actor/action/act_module_action_item.h"

#include "engine/core/math/math_constants.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/status/act_module_status_item.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

// Directions this close to a full turn mean "none".
constexpr float kNoDirectionLow = 6.2831736f;
constexpr float kNoDirectionHigh = 6.2831974f;
constexpr int32_t kSpecialItem = 83;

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
  if (TestActorFlags(0x4 | 0x10) || (item != nullptr && item->itemId == kSpecialItem)) actionFlags |= kItemNeverExpires;
}

void CActModuleActionItem::AdvanceTime(float ticks) {
  previousStep = frameStep;
  frameStep = TestGameModeFlags(0x180000, 0x1000) ? 0.0f : ticks;
}

void CActModuleActionItem::AdvanceMotion(CActModuleMotionBase*) {
  actionTime += frameStep;
  const bool expires = (actionFlags & kItemNeverExpires) == 0 && actionTime >= kItemLifeTime &&
                       (status == nullptr || status->kind != 124);
  if ((actionFlags & kItemRemove) != 0 || expires) Remove();
  if ((actionFlags & (kItemFlying | kItemLanded)) == (kItemFlying | kItemLanded)) {
    actionFlags &= ~(kItemFlying | kItemLanded);
  }
}

void CActModuleActionItem::PositionStageB(CActModulePositionBase* target) {
  if (target == nullptr) return;
  if ((actionFlags & (kItemFlying | kItemLanded)) != (kItemFlying | kItemLanded)) return;
  target->MoveSpeed = 0.0f;
  target->VerticalSpeed = 0.0f;
  target->MoveDirection = hxgl::kTwoPi;
}

void CActModuleActionItem::Remove() {
  ActorManager* manager = GetActorManager();
  CActDataBase* self = status != nullptr ? status->owner : nullptr;
  if (manager == nullptr || self == nullptr) return;
  ClearActorGroupSlot(self);
  QueueActorDeletion(self, manager);
}
