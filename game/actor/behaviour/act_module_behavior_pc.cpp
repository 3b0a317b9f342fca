/*
 * Adds to the computer officer's behaviour a search for the nearest operable gimmick and a
 * short-lived pending actor index. Both run as the last two steps of the inherited Think. Start
 * takes the player's side and actor index from the status module, and Reset drops them again, so
 * Start has to follow a Reset.
 */
#include "game/actor/behaviour/act_module_behavior_pc.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"

namespace {
// The screens on which a player's reference point is its view's camera.
constexpr uint32_t kCameraReferenceModesA = 0x1000;
constexpr uint32_t kCameraReferenceModesB = 0x102;
}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleBehaviorPc::~CActModuleBehaviorPc() = default;

void CActModuleBehaviorPc::Start() {
  CActModuleBehaviorNpc::Start();
  playerSide = status->PlayerSlotFromFlags();
  ownActor = status->index;
}

void CActModuleBehaviorPc::Reset() {
  nearGimmickPoint = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  playerSide = -1;
  nearGimmickIndex = -1;
  nearGimmickValue = -1;
  pendingFlags = 0;
  ownActor = -1;
  pendingActor = -1;
  userValue = -1;
  CActModuleBehaviorNpc::Reset();
}

void CActModuleBehaviorPc::ScanNearGimmick() {
  const ActorServices& services = GetActorServices();
  hxgl::S_VECTOR4 reference = status->owner->GetPosition()->Position;
  // Without a player side, or when the camera gives no eye point, the actor's own position stays
  // the reference.
  if (playerSide >= 0 && TestGameModeFlags(kCameraReferenceModesA, kCameraReferenceModesB)) {
    hxgl::S_VECTOR4 eye;
    if (services.cameraEye(playerSide, &eye)) reference = eye;
  }
  ActorNearGimmick found;
  if (services.nearOperableGimmick(&reference, &found)) {
    nearGimmickIndex = found.index;
    nearGimmickValue = found.value;
    nearGimmickPoint = found.position;
  } else if (nearGimmickIndex >= 0) {
    nearGimmickIndex = -1;
    nearGimmickValue = -1;
    nearGimmickPoint = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  }
}

// The first Think after a set lowers the bit and keeps the index; the second, without a new set,
// drops it. Values outside 0 to 149 are left alone.
void CActModuleBehaviorPc::ExpirePendingActor() {
  if ((pendingFlags & 0x1) != 0) {
    pendingFlags &= ~0x1u;
  } else if (IsUnitIndex(pendingActor)) {
    pendingActor = -1;
  }
}
