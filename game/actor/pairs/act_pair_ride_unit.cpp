#include "game/actor/pairs/act_pair_ride_unit.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/collision/damage_amount.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_model_step.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/status/act_module_status_arms.h"
#include "game/actor/status/act_module_status_vehicle.h"
#include "game/actor/pairs/actor_pair_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_work_block_hook.h"

namespace {

constexpr int32_t kMachineKind = 44;
constexpr int32_t kRidingState = 16;
constexpr int32_t kMountStateA = 47;
constexpr int32_t kMountStateB = 22;
constexpr uint32_t kRiderRiding = 0x1000;     // first status word
constexpr uint32_t kRiderOperating = 0x40;    // first status word
constexpr uint32_t kRiderKeepsRiding = 0x10000;
constexpr uint32_t kAttachmentEnded = 0x20000;
constexpr uint64_t kRiderFollowsStateA = uint64_t{0x2000} << 32;  // second action word
constexpr uint64_t kRiderFollowsStateB = uint64_t{0x4000} << 32;
constexpr uint64_t kRiderMountBurstFull = uint64_t{0x800} << 32;
constexpr int32_t kBurstThresholdCap = 500;
constexpr uint32_t kPlayersHiddenModes = 0x180000;
// The added state a player's officer with the riding ability gathers its
// gauge by while mounted (its period the ability's amount), and the scale
// that turns the ability's rate into the value of each pulse.
constexpr int32_t kRideAbilityState = 31;
constexpr float kRideAbilityRateScale = 500.0f;
// The machines' model numbers and the operated mode (and display) each
// is worked in.
struct MachineVariant {
  int32_t model;
  int32_t variant;
};
constexpr MachineVariant kMachineVariants[] = {{123, 0}, {126, 1}, {127, 2}, {130, 2}, {128, 3}};
// A rider model scaled on its own (not part by part) takes the mount's
// size through this scale mode.
constexpr int32_t kRiderScaleMode = 3;
// Byte 16 of a mount record: the second of its look bytes from 15 on.
constexpr int32_t kMountSizeByte = 16 - 15;
// The x value of each mount size class.
constexpr float kMountSizeScales[12] = {0.92f, 1.0f, 1.083f, 1.166f, 1.25f, 0.96f,
                                        1.0f,  1.04f, 1.08f, 1.12f,  0.92f, 1.0f};

CActModuleStatusVehicle* HorseLikeStatus(CActDataBase* mount) {
  if (mount == nullptr || !IsVehicleKind(mount->GetStatus()->kind)) return nullptr;
  return dynamic_cast<CActModuleStatusVehicle*>(mount->GetStatus());
}

CActModuleStatusArms* MachineStatus(CActDataBase* mount) {
  if (mount == nullptr || mount->GetStatus()->kind != kMachineKind) return nullptr;
  return dynamic_cast<CActModuleStatusArms*>(mount->GetStatus());
}

// A link is cleared only when it names this pair's rider or nobody still in
// play: an inert pair's rider never owned the link, and a later rider's
// record is not this pair's to clear.
void ForgetIfOurs(StatusRememberedActor* link, const CActDataBase* rider) {
  if (link->Get() == nullptr || link->link.actor == rider) link->Forget();
}

void SetActionFlags(CActModuleActionBase* action, uint64_t bits, bool on) {
  if (on) {
    action->actionFlags |= bits;
  } else {
    action->actionFlags &= ~bits;
  }
}

// The rider's action lets go of the mount's position module it steered by:
// the module handed, which outlives the pair's link to a mount released
// before the pre-physics step.
void DropMountPosition(CActDataBase* rider, CActModulePositionBase** handed) {
  if (rider != nullptr && *handed != nullptr) {
    CActModuleActionBase* action = rider->GetAction();
    if (action->facingSource == *handed) action->facingSource = nullptr;
  }
  *handed = nullptr;
}

// A player on a horse-like mount gathers its gauge by its riding ability,
// and a player without the ability carries no such state onto the mount.
// Computer riders neither gain nor lose it.
void GiveRideAbility(CActDataBase* rider) {
  const int32_t player = rider->GetStatus()->PlayerSlotFromFlags();
  auto* action = dynamic_cast<CActModuleActionMotNode*>(rider->GetAction());
  if (player < 0 || action == nullptr) return;
  if (HasAbility1(player)) {
    GiveIntervalState(action, kRideAbilityState, GetAbility1Amount(player),
                      kRideAbilityRateScale * GetAbility1Rate(player));
  } else {
    EndAddStateKind(action, kRideAbilityState);
  }
}

void TakeRideAbility(CActDataBase* rider) {
  const int32_t player = rider->GetStatus()->PlayerSlotFromFlags();
  auto* action = dynamic_cast<CActModuleActionMotNode*>(rider->GetAction());
  if (player >= 0 && action != nullptr && HasAbility1(player)) EndAddStateKind(action, kRideAbilityState);
}

int32_t MachineVariantOf(CActModuleStatusBase* machine) {
  const int32_t model = machine->GetModelId();
  for (const MachineVariant& entry : kMachineVariants) {
    if (entry.model == model) return entry.variant;
  }
  return -1;
}

}  // namespace

int32_t GetMountSizeClass(int32_t mount) {
  EditWorkBlockView block{};
  if (mount < 0 || mount >= kEditWorkHorseCount || !GetEditWorkBlock(&block)) return -1;
  return block.horses[mount].look.bytes[kMountSizeByte];
}

float MountSizeScale(int32_t sizeClass) {
  if (sizeClass < 0 || sizeClass >= static_cast<int32_t>(std::size(kMountSizeScales))) return 1.0f;
  return kMountSizeScales[sizeClass];
}

void CActPairLv1RideUnit::Setup() {
  CActDataBase* rider = owner;
  CActDataBase* mount = partner;
  if (rider == nullptr || mount == nullptr) {
    flags |= kRidePairInert;
    return;
  }
  CActModuleStatusVehicle* vehicle = HorseLikeStatus(mount);
  CActModuleStatusArms* machine = MachineStatus(mount);
  const bool singleOperator = machine != nullptr && (machine->armsFlags & kArmsFlagSingleOperator) != 0;
  // A mount carries one rider: a second ride pair stays inert.
  if ((vehicle != nullptr && vehicle->GetRider() != nullptr) ||
      (singleOperator && machine->GetRider() != nullptr)) {
    flags |= kRidePairInert;
    return;
  }
  CActModuleStatusBase* riderStatus = rider->GetStatus();
  riderStatus->SetFlags(kRiderRiding, 0);
  mount->GetInput()->SetMasterInput(rider->GetInput());
  if (mount->GetStatus()->kind == kMachineKind) {
    if (singleOperator) machine->operatorLink.Remember(rider);
    riderStatus->SetFlags(kRiderOperating, 0);
    // A player works the aim by hand; a computer operator aims by itself.
    const int32_t player = riderStatus->PlayerSlotFromFlags();
    const int32_t variant = MachineVariantOf(mount->GetStatus());
    mount->GetBehavior()->AimCommand(variant, player < 0);
    if (player >= 0) GetActorServices().setPlayerMachineControl(player, variant, true);
    const CActModulePositionBase* at = mount->GetPosition();
    const float bearing = AngleToPoint(&at->Position, &rider->GetPosition()->Position);
    angleOffset = WrapAngleOnce(bearing - at->Rotation.y);
    return;
  }
  if (vehicle == nullptr) return;
  vehicle->rider.Remember(rider);
  GiveRideAbility(rider);
}

void CActPairLv1RideUnit::StepOffMachine(CActDataBase* rider, CActDataBase* machine) const {
  // The operator steps out of the machine's hit shape on its own side.
  CActModuleStatusBase* status = machine->GetStatus();
  const float offset = std::max(status->GetHitRadius(), status->GetHitSubRadius());
  const CActModulePositionBase* machineAt = machine->GetPosition();
  const float bearing = machineAt->Rotation.y + angleOffset;
  CActModulePositionBase* at = rider->GetPosition();
  hxgl::S_VECTOR4 place = at->Position;
  place.x += offset * std::sin(bearing);
  place.z += offset * std::cos(bearing);
  at->SetPositionFromVector(&place);
  at->Rotation = machineAt->Rotation;
  rider->GetModel()->UpdateWorldMatrices(at);
  rider->GetAction()->Reset();
}

void CActPairLv1RideUnit::Release() {
  if (IsInert()) return;
  CActDataBase* rider = owner;
  CActDataBase* mount = partner;
  CActModuleStatusBase* riderStatus = rider != nullptr ? rider->GetStatus() : nullptr;
  if (riderStatus != nullptr && (riderStatus->FirstFlags() & kRiderKeepsRiding) == 0) {
    riderStatus->ClearFlags(kRiderRiding, 0);
  }
  DropMountPosition(rider, &handedPosition);
  if (rider != nullptr) {
    CActModuleModelBase* model = rider->GetModel();
    model->AttachModelTo(nullptr, -1);
    if ((flags & kRidePairAttached) != 0) {
      riderStatus->SetFlags(kAttachmentEnded, 0);
      // Riders that scale their parts wait for the parts model's scale
      // records; the others drop the mount's scale.
      if (!IsStatusKindInSubSet(riderStatus)) {
        model->ResetScalePercent();
        model->ClearScaleMode();
      }
      flags &= ~kRidePairAttached;
    }
  }
  if (mount != nullptr) mount->GetInput()->ClearMasterInput();
  if (CActModuleStatusArms* machine = MachineStatus(mount)) {
    ForgetIfOurs(&machine->operatorLink, rider);
    mount->GetBehavior()->StopAim();
    if (riderStatus == nullptr) return;
    riderStatus->ClearFlags(kRiderOperating, 0);
    const int32_t player = riderStatus->PlayerSlotFromFlags();
    if (player >= 0) GetActorServices().setPlayerMachineControl(player, -1, false);
    StepOffMachine(rider, mount);
    return;
  }
  if (CActModuleStatusVehicle* vehicle = HorseLikeStatus(mount)) {
    ForgetIfOurs(&vehicle->rider, rider);
    if (rider != nullptr) TakeRideAbility(rider);
    // A computer rider that fell takes its mount with it.
    if (riderStatus != nullptr && (riderStatus->FirstFlags() & kStatusDead) != 0 &&
        riderStatus->PlayerSlotFromFlags() < 0) {
      vehicle->SetFlags(kStatusDead, 0);
    }
  }
  if (rider != nullptr && IsVehicleKind(mount != nullptr ? mount->GetStatus()->kind : -1)) {
    SetActionFlags(rider->GetAction(), kRiderFollowsStateA | kRiderFollowsStateB, false);
  }
}

bool CActPairLv1RideUnit::IsMountBurstFull() const {
  CActModuleStatusVehicle* vehicle = HorseLikeStatus(partner);
  if (vehicle == nullptr) return false;
  const int32_t threshold = GetActorServices().vehicleBurstThreshold(vehicle->vehicleNumber);
  if (threshold < 0) return false;
  return vehicle->burstCounter >= std::min(threshold, kBurstThresholdCap);
}

void CActPairLv1RideUnit::StepPreAction() {
  if (owner == nullptr || partner == nullptr) return;
  if (IsInert()) {
    // The rider that found the mount taken does not go on acting as one.
    owner->GetAction()->Reset();
    return;
  }
  CActModuleActionBase* riderAction = owner->GetAction();
  const bool horseLike = IsVehicleKind(partner->GetStatus()->kind);
  if (horseLike) SetActionFlags(riderAction, kRiderMountBurstFull, IsMountBurstFull());
  // The rider's action steers by the mount's place until the pre-physics step.
  handedPosition = partner->GetPosition();
  riderAction->facingSource = handedPosition;
  if (!horseLike) return;
  CActModuleActionBase* mountAction = partner->GetAction();
  SetActionFlags(riderAction, kRiderFollowsStateA, mountAction->TestActionState(kMountStateA));
  SetActionFlags(riderAction, kRiderFollowsStateB, mountAction->TestActionState(kMountStateB));
}

void CActPairLv1RideUnit::StepPrePhysics() {
  if (IsInert()) return;
  DropMountPosition(owner, &handedPosition);
  if (owner == nullptr || partner == nullptr) return;
  CActModulePositionBase* riderAt = owner->GetPosition();
  const CActModulePositionBase* mountAt = partner->GetPosition();
  riderAt->Position = mountAt->Position;
  riderAt->Rotation = mountAt->Rotation;
  if (partner->GetStatus()->kind == kMachineKind) {
    riderAt->Rotation.y = WrapAngleOnce(riderAt->Rotation.y + partner->GetBehavior()->GetAimYaw());
  }
}

int32_t CActPairLv1RideUnit::GetMountAttachNode() const {
  if (partner == nullptr) return 0;
  CActModuleStatusBase* mount = partner->GetStatus();
  if (mount->kind != kMachineKind && !IsVehicleKind(mount->kind)) return 0;
  return mount->GetModelAttribute();
}

void CActPairLv1RideUnit::StepPostCollision() {
  if (IsInert() || owner == nullptr || partner == nullptr) return;
  CActModuleModelBase* riderModel = owner->GetModel();
  CActModuleModelBase* mountModel = partner->GetModel();
  if ((flags & kRidePairAttached) != 0) {
    // A rebuilt rider model is hung and scaled again once its skeleton is
    // back.
    if (riderModel->IsLoaded()) {
      riderModel->AttachModelTo(mountModel, GetMountAttachNode());
    } else {
      flags &= ~kRidePairAttached;
    }
    return;
  }
  if (!IsModelSkeletonReady(riderModel) || !IsModelSkeletonReady(mountModel)) return;
  riderModel->AttachModelTo(mountModel, GetMountAttachNode());
  // The rider keeps its own size on a large or small mount. Riders that
  // scale part by part wait for the parts model's scale records.
  const int32_t sizeClass = GetMountSizeClass(partner->GetStatus()->GetSpawnParam());
  if (sizeClass >= 0 && !IsStatusKindInSubSet(owner->GetStatus())) {
    riderModel->SetScaleMode(kRiderScaleMode);
    riderModel->SetScalePercent(1.0f / MountSizeScale(sizeClass));
  }
  flags |= kRidePairAttached;
}

void CActPairLv1RideUnit::StepFinish() {
  if (IsInert() || owner == nullptr || partner == nullptr) return;
  CActModulePositionBase* riderAt = owner->GetPosition();
  owner->GetCollision()->CheckContacts();
  const float height = partner->GetPosition()->Position.y;
  riderAt->Position.y = height;
  riderAt->SetMotionHeight(height);
}

bool CActPairLv1RideUnit::PostUpdate() {
  if (owner == nullptr || partner == nullptr) return true;
  return !owner->GetAction()->TestActionState(kRidingState);
}

void CActPairLv1RideUnit::StepModel() {
  if (IsInert() || owner == nullptr || partner == nullptr) return;
  CActModuleStatusBase* rider = owner->GetStatus();
  CActModuleStatusBase* mount = partner->GetStatus();
  // Rider and mount are shown together: a player's pair by the game mode's
  // hiding, any other hidden only when both are culled in both views.
  if (rider->PlayerSlotFromFlags() >= 0) {
    const bool hidden = TestGameModeFlags(kPlayersHiddenModes, 0);
    SetActorCulling(rider, hidden, hidden);
    SetActorCulling(mount, hidden, hidden);
  } else {
    ShareStatusVisibility(rider, mount);
  }
  if (mount->kind != kMachineKind) CopyStatusDisplayFlags(mount, rider);
}
