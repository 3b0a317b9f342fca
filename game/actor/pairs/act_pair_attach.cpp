/*
 * Ties a held actor to its holder: set-up copies what the held thing needs from the holder, later
 * steps pass on the holder's step time and visibility, and the post-collision step hangs the held
 * model on a node of the holder's model. The bound flag and the remembered holder model are the
 * state these steps share; unbinding compares against that model because the holder itself may be
 * gone. The two weapon pairs fill the weapon's status before they start its modules, and at
 * release they unbind first and queue the deletion last. Effects run in the late finish step, once
 * the weapon's model is loaded.
 */
#include "game/actor/pairs/act_pair_attach.h"

#include <span>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/scene/skin_palette.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/pairs/actor_pair_queries.h"
#include "game/actor/pairs/pair_bone_ops.h"
#include "game/actor/pairs/weapon_pair_bones.h"
#include "game/actor/pairs/weapon_pair_effects.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/model_rsc_rows.h"
#include "game/actor/status/act_module_status_unit_common.h"
#include "game/actor/status/act_module_status_weapon_tmpl.h"
#include "game/data/state/character_record.h"

namespace {

constexpr uint32_t kWeaponStarted = 0x600;  // first status word of a weapon taken up
constexpr int32_t kArmyCostumeRaw = 8;
constexpr int32_t kArmyCostumeOfRaw8 = 4;
constexpr uint8_t kEveryPairKind = 255;
constexpr int32_t kFirstPlayerBit = 0x1;
constexpr int32_t kSecondPlayerBit = 0x2;
constexpr int32_t kHandNode = 35;
constexpr uint64_t kHolderReaches = uint64_t{0x200} << 32;  // second action flag word
constexpr uint32_t kWeaponAuraRequested = 0x40000;          // the weapon's effect flag
// One unit of a row's amount is worth 5: degrees for a rotation, length units for a translation.
constexpr float kAdjustStep = 5.0f;
// A sixtieth of a second, fixed: the extra cloth update does not scale with the holder's step
// time.
constexpr float kClothStep = 0.016666668f;
constexpr int32_t kCountedFormsWeaponType = 68;
// While the edit data or another mode runs the actor system, held weapons
// play no effects.
constexpr uint32_t kEffectlessSystemModes = 0x2 | 0x4 | 0x8;

// Weapon type 68 alone is not enough: the seven kinds listed here are refused even when they hold
// it.
bool ShowsCountedForms(CActModuleStatusBase* holder) {
  if (holder->GetWeaponTypeId() != kCountedFormsWeaponType) return false;
  switch (holder->kind) {
    case 39: case 40: case 41: case 42: case 46: case 125: case 126: return false;
    default: return true;
  }
}
constexpr int32_t kLastHumanKind = 46;

// Byte 3 of the weapon data picks the row of the attach table, `slot` the entry in it. Null data
// returns false and leaves the entry as the caller preset it.
bool ReadEntry(const uint8_t* weaponData, int32_t slot, WeaponAttachEntry* entry) {
  return weaponData != nullptr && ReadWeaponAttachEntry(weaponData[3], slot, entry);
}

constexpr uint32_t kOtherModeA = 0x4;
constexpr uint32_t kOtherModeB = 0x8;
constexpr int32_t kLastEventWeaponModel = 1296;
constexpr int32_t kLastHumanCharaType = 99;
constexpr int32_t kLastPlainSpawnParam = 1199;
constexpr int32_t kFirstEventActorKind = 49;
constexpr int32_t kLastEventActorKind = 56;
constexpr int32_t kLastWeaponId = 4943;

// Both ends belong to the range, so limits such as 149 or 4943 are themselves accepted.
bool HeldWithin(int32_t value, int32_t first, int32_t last) { return value >= first && value <= last; }

constexpr int32_t kLastUnitActor = 149;
constexpr uint32_t kEditDataWeapon = 0x1000000;  // second status flag word

// The edit soldier of the army of unit actor `index` (0..149) when that
// record is in use; -1 otherwise.
int32_t ArmyEditSoldierOf(int32_t index) {
  if (!HeldWithin(index, 0, kLastUnitActor)) return -1;
  const ActorServices& services = GetActorServices();
  ActorUnitRecord record;
  if (!services.unitRecord(index, &record) || record.armyEditNumber < 0) return -1;
  // A number in the unit record is not enough: the soldier slot it names must also be in use, or
  // the army counts as having no edited soldier.
  return services.isEditSlotUsed(kEditSlotSoldier, record.armyEditNumber) ? record.armyEditNumber : -1;
}

// The weapon the holder's character carries by its record (0..4,943, else
// -1).
int32_t CharacterWeaponOf(CActModuleStatusBase* holder) {
  const int32_t weapon =
      GetCharacterField(GetCharacterRecord(GetCharacterTable(), holder->GetCharaId()), CHARACTER_WEAPON);
  return HeldWithin(weapon, 0, kLastWeaponId) ? weapon : -1;
}


}  // namespace

// The old step has to be saved before it is overwritten. A held thing at step 1.0 whose holder
// slows to 0.5 ends with previous step 1.0 and frame step 0.5.
void CActPairAttachBase::FollowStepTime() {
  if (owner == nullptr || partner == nullptr) return;
  CActModuleActionBase* held = partner->GetAction();
  held->previousStep = held->frameStep;
  held->frameStep = owner->GetAction()->frameStep;
}

// Both copies run from the holder to the held thing, though the first call names the receiver
// first and the second names it last.
void CActPairAttachBase::ShareVisibility() {
  if (owner == nullptr || partner == nullptr) return;
  CopyStatusDisplayFlags(partner->GetStatus(), owner->GetStatus());
  owner->GetModel()->CopyViewDistancesTo(partner->GetModel());
}

void CActPairAttachBase::BindModelAtNode(int32_t node) {
  if (owner == nullptr || partner == nullptr) return;
  CActModuleModelBase* holder = owner->GetModel();
  CActModuleModelBase* held = partner->GetModel();
  // Two different tests. Unbound, a loaded holder model is enough to hang. Bound, the held model
  // is hung again just while the holder's skeleton is pending and the held model is loaded, so a
  // settled pair is not attached anew at each step.
  const bool hang = IsBound() ? holder->IsSkeletonPending() && held->IsLoaded() : holder->IsLoaded();
  if (hang) {
    held->AttachModelTo(holder, node);
    held->master = holder;
    held->masterNode = node;
    // Kept for Unbind, which has to recognise this model later without reaching the holder.
    hungOn = holder;
    flags |= kAttachPairBound;
  } else if (IsBound() && !holder->IsSkeletonPending() && !holder->IsLoaded()) {
    // The holder's model is neither pending nor loaded. Dropping the flag brings back the unbound
    // test, so the next loaded model is hung afresh; hungOn stays, so Unbind can still undo the
    // old link.
    flags &= ~kAttachPairBound;
  }
}

// The pair's own state is cleared before the early returns, so a second call finds no remembered
// model and does nothing.
void CActPairAttachBase::Unbind() {
  flags &= ~kAttachPairBound;
  CActModuleModelBase* const from = hungOn;
  hungOn = nullptr;
  // The holder may already be gone (its slot released before the pair is
  // dissolved, leaving null here): the model the pair hung the object on is
  // remembered, and only compared, never read.
  if (partner == nullptr || from == nullptr) return;
  CActModuleModelBase* held = partner->GetModel();
  // If the held model has been given another master since, that newer link is left alone.
  if (held->master != from) return;
  held->AttachModelTo(nullptr, -1);
  held->master = nullptr;
  held->masterNode = -1;
}

void CActPairAttachBase::StepEventEffects() {
  if (owner == nullptr || partner == nullptr) return;
  CActModuleModelBase* held = partner->GetModel();
  if (held->IsLoaded()) {
    PlayWeaponEventEffects(owner->GetEffect(), held->GetModelObject());
  } else {
    StopOwnerEventEffects(owner->GetEffect());
  }
}

// The group slot is emptied first and the deletion queued last, while the status is still there to
// give the lane and index of the removal request. Without a manager just the group slot is
// cleared.
void CActPairAttachBase::DeleteHeldWeapon() {
  if (partner == nullptr) return;
  CActModuleStatusBase* status = partner->GetStatus();
  ClearActorGroupSlot(partner);
  if (ActorManager* manager = GetActorManager()) {
    // A full lane drops the request; the deletion below still runs.
    AppendPairRemovalRequest(&manager->pairs, status->passLane, static_cast<int16_t>(status->index),
                             kEveryPairKind);
    QueueActorDeletion(partner, manager);
  }
}

// Only the node number is set here; the hanging itself happens in the post-collision step, once
// the holder's model is loaded.
void CActPairLv1AttachEventObjectActor::Setup() {
  node = kEventObjectNode;
  FollowStepTime();
}

// ------------------------------------------------------------ the weapon

void CActPairLv1AttachWeapon::SetAttachData(const void* data, int8_t value) {
  // The pointer is kept, not the bytes, so the record has to stay in place until Release clears
  // it. Setup reads both values, which means this call has to come before it.
  weaponData = static_cast<const uint8_t*>(data);
  slot = value;
}

// Looked up again at each post-collision step, but BindModelAtNode uses the result just when it
// hangs the model. A changed slot therefore does not move a weapon that already hangs.
int32_t CActPairLv1AttachWeapon::AttachNode() const {
  WeaponAttachEntry entry{};
  return ReadEntry(weaponData, slot, &entry) ? entry.node : -1;
}

void CActPairLv1AttachWeapon::Setup() {
  if (owner == nullptr || partner == nullptr) return;
  // With no weapon data these values stand, and the weapon gets variant -1 and node -1.
  WeaponAttachEntry entry{-1, -1};
  ReadEntry(weaponData, slot, &entry);
  CActModuleStatusBase* holderStatus = owner->GetStatus();
  if (auto* weapon = dynamic_cast<CActModuleStatusWeaponCommon*>(partner->GetStatus())) {
    auto* unit = dynamic_cast<CActModuleStatusUnitCommon*>(holderStatus);
    weapon->weaponId = unit != nullptr ? unit->GetWeaponId() : -1;
    weapon->modelVariant = entry.variant;
    weapon->costumeId = 0;
    // A holder that is no unit gave weapon id -1 above, which can't equal 4941. That is why `unit`
    // is used inside this branch without a null test.
    if (weapon->weaponId == kArmyWeaponId) {
      // Raw costume 8 is turned into 4; any other raw value leaves the choice to the holder's army
      // costume.
      weapon->costumeId = unit->GetCostumeIdRaw() == kArmyCostumeRaw ? kArmyCostumeOfRaw8 : unit->GetArmyCostumeId();
      // The army's edited soldier also designs its weapon.
      const int32_t soldier = ArmyEditSoldierOf(holderStatus->index);
      if (soldier >= 0) {
        weapon->editSlot = soldier;
        weapon->SetFlags(0, kEditDataWeapon);
      }
    }
    weapon->attribute = entry.node;
    weapon->holder = owner;
  }
  // The weapon's id, variant, costume, node and holder are all written by now, so modules that
  // start here find them in place.
  StartActorModules(partner);
  partner->GetStatus()->SetFlags(kWeaponStarted, 0);
  FollowStepTime();
}

// The flag decides whether there is anything to stop, so repeated calls do nothing. When the
// weapon is already gone there is no key to stop by, and just the pair's own record of the effect
// is cleared.
void CActPairLv1AttachWeapon::StopStateEffect() {
  if ((flags & kAttachPairStateEffect) == 0) return;
  if (partner != nullptr) GetActorServices().stopActionEffectOfKey(partner->GetStatus()->index, stateEffect, 0);
  flags &= ~kAttachPairStateEffect;
  stateEffect = -1;
}

// The effect is stopped by the weapon's index and the model is unhung through the weapon, so both
// come before the deletion is queued. The fields are then reset, which leaves AttachNode at -1.
void CActPairLv1AttachWeapon::Release() {
  StopStateEffect();
  Unbind();
  DeleteHeldWeapon();
  slot = -1;
  stateEffect = -1;
  weaponData = nullptr;
}

void CActPairLv1AttachWeapon::StepLateFinish() {
  if (owner == nullptr || partner == nullptr) return;
  CActModuleStatusBase* holder = owner->GetStatus();
  const int32_t weaponType = holder->GetWeaponTypeId();
  // Holders of these weapon types, and those of kinds 67 to 86 below, get neither signal effects
  // nor a state effect on their weapon.
  if (weaponType == 23 || weaponType == 24 || weaponType == 28 || weaponType == 29 || weaponType == 106) return;
  if (holder->kind >= 67 && holder->kind <= 86) return;
  if ((GetActorSystemGlobals().frameFlags.load(std::memory_order_relaxed) & kEffectlessSystemModes) != 0) return;
  const ActorServices& services = GetActorServices();
  // Stepped before the model test, so the signal effects get their step even while the weapon's
  // model is not loaded.
  services.stepWeaponSignalEffects(owner, partner);
  // The weapon's index is the key for both starting and stopping; using the holder's in one place
  // would leave effects that can't be found again.
  const int32_t key = partner->GetStatus()->index;
  CActModuleModelBase* model = partner->GetModel();
  if (!model->IsLoaded()) {
    StopStateEffect();
    return;
  }
  const uint8_t* record = FindWeaponEffectStateRecord(owner->GetAction());
  if (record == nullptr) {
    StopStateEffect();
    return;
  }
  const int32_t effect = WeaponEffectStateEffect(record);
  const bool running = (flags & kAttachPairStateEffect) != 0;
  // An unchanged effect runs on instead of being restarted at each step. With effect 7 running, a
  // record naming 7 returns here, while one naming 9 stops 7 and then starts 9.
  if (running && effect == stateEffect) return;
  if (running) services.stopActionEffectOfKey(key, stateEffect, 0);
  ActionEffectRequest request{};
  request.ownerKey = key;
  request.drawObject = model->GetModelObject();
  const uint32_t first = holder->FirstFlags();
  // 0 or 1 for the two player bits, the first winning if both are set, and 255 for a holder that
  // is neither.
  request.side = (first & kFirstPlayerBit) != 0 ? 0 : (first & kSecondPlayerBit) != 0 ? 1 : 255;
  request.scale = 1.0f;
  const float size = WeaponEffectStateScale(record);
  // A plain scaling matrix: size 2 gives the diagonal 2, 2, 2, 1. The last 1 keeps it an ordinary
  // transform without translation.
  request.placement = hxgl::S_MATRIX44{};
  request.placement.m[0][0] = size;
  request.placement.m[1][1] = size;
  request.placement.m[2][2] = size;
  request.placement.m[3][3] = 1.0f;
  services.requestActionEffect(&request, effect, WeaponEffectStateNode(record));
  // Number and flag change together, because the comparison at the next step and StopStateEffect
  // rely on both.
  stateEffect = effect;
  flags |= kAttachPairStateEffect;
}

// Works on the finished bone matrices of the weapon, so both models must be loaded and the weapon
// must have bones. Holders outside kinds 0 to 46 are left out.
void CActPairLv1AttachWeapon::StepFinish() {
  if (owner == nullptr || partner == nullptr) return;
  CActModuleModelBase* holderModel = owner->GetModel();
  CActModuleModelBase* weaponModel = partner->GetModel();
  if (!holderModel->IsLoaded() || !weaponModel->IsLoaded()) return;
  CActModelObjectBase* object = weaponModel->GetModelObject();
  if (object == nullptr || holderModel->GetModelObject() == nullptr || object->GetBoneMatrices() == nullptr) return;
  const int32_t holderKind = owner->GetStatus()->kind;
  if (holderKind < 0 || holderKind > kLastHumanKind) return;
  uint8_t rowFlags = 0;
  if (!ModelRscWeaponFlags(partner->GetStatus()->GetResourceId(), &rowFlags)) return;
  // A view onto the object's own matrices: what the two bone operations write goes straight into
  // the model.
  const std::span<hxgl::S_MATRIX44> bones(object->GetBoneMatrices(), static_cast<size_t>(object->GetBoneCount()));
  CActModuleActionBase* holderAction = owner->GetAction();
  // The order of the tests matters, since ReachWeaponChain changes bones: it runs just when the
  // row allows it and the holder's action asks for it. Its result tells whether the palette has to
  // be rebuilt.
  if ((rowFlags & kModelRscChainReach) != 0 && (holderAction->actionFlags & kHolderReaches) != 0 &&
      ReachWeaponChain(bones, holderAction->weaponTarget)) {
    // The bones have moved after the pose was built, so the cloth gets one more update before the
    // palette is made.
    if (object->cloth != nullptr) object->cloth->Update(kClothStep);
    hxgl::BuildSkinPalette(object);
  }
  // Comes after the reach, so it slides the bones from where the chain left them. A slide moves
  // them again, hence the second palette build.
  if ((rowFlags & kModelRscGripSlide) != 0 && SlideWeaponGrip(bones, *holderModel->GetNodeMatrix(kHandNode))) {
    hxgl::BuildSkinPalette(object);
  }
}

void CActPairLv1AttachWeapon::StepLateModel() {
  if (owner == nullptr || partner == nullptr) return;
  uint32_t& effectFlags = partner->GetEffect()->effectFlags;
  const int32_t holderKind = owner->GetStatus()->kind;
  // Without a running aura, or with a holder outside kinds 0 to 46, the request is withdrawn;
  // otherwise it would outlast the aura.
  if (holderKind < 0 || holderKind > kLastHumanKind || owner->GetAction()->auraCounter == 0) {
    effectFlags &= ~kWeaponAuraRequested;
    return;
  }
  const int32_t row = partner->GetStatus()->GetResourceId();
  CActModuleMotionBase* motion = partner->GetMotion();
  for (int32_t i = 0; i < kModelRscBoneAdjustCount; ++i) {
    ModelRscBoneAdjust adjust{};
    if (!ModelRscBoneAdjustment(row, i, &adjust) || adjust.bone < 0) continue;
    // An axis outside x, y and z names no adjustment.
    if (adjust.axis < 0 || adjust.axis > 2) continue;
    // An amount of 3 becomes 15: for type 0 a turn of 15 degrees, about 0.262 radians, for type 1
    // a shift of 15 units. Any other type changes nothing.
    const float amount = kAdjustStep * static_cast<float>(adjust.amount);
    if (adjust.type == 0) {
      hxgl::S_MATRIX44 turn;
      const float angle = amount * hxgl::kDegToRad;
      if (adjust.axis == 0) hxgl::MatrixRotationX(&turn, angle);
      if (adjust.axis == 1) hxgl::MatrixRotationY(&turn, angle);
      if (adjust.axis == 2) hxgl::MatrixRotationZ(&turn, angle);
      AddBoneRotation(motion, turn, adjust.bone);
    } else if (adjust.type == 1) {
      hxgl::S_VECTOR4 shift{0.0f, 0.0f, 0.0f, 0.0f};
      if (adjust.axis == 0) shift.x = amount;
      if (adjust.axis == 1) shift.y = amount;
      if (adjust.axis == 2) shift.z = amount;
      AddBoneTranslation(motion, shift, adjust.bone);
    }
  }
  // Requested whenever the aura counter runs, even if the row held no usable adjustment.
  effectFlags |= kWeaponAuraRequested;
}

// ShareVisibility comes first because it applies to all holders, while the rest concerns just
// those that show counted forms.
void CActPairLv1AttachWeapon::StepModel() {
  ShareVisibility();
  if (owner == nullptr || partner == nullptr || !ShowsCountedForms(owner->GetStatus())) return;
  CActModuleModelBase* model = partner->GetModel();
  const uint8_t counted = owner->GetAction()->attackObjectCounter;
  // Counts 1 and 2 pick a draw index; 0 and anything from 3 up go back to the normal display.
  if (counted == 1 || counted == 2) {
    model->SetScaleMode(counted);  // the draw index
  } else {
    model->ClearScaleMode();
  }
}

// ------------------------------------------------------ the event weapon

int32_t ChooseEventWeaponModelId(int32_t weaponType, int32_t charaType, int32_t spawnParam, uint32_t systemFlags) {
  const bool human = HeldWithin(charaType, 0, kLastHumanCharaType);
  // Tested first, so this mode wins when both flags are set, and it decides alone: nothing here
  // falls through.
  if ((systemFlags & kOtherModeA) != 0) {
    return human ? EventWeaponModelId(EventWeaponModelsA, weaponType)
                 : EventWeaponModelId(EventWeaponModelsB, charaType);
  }
  if ((systemFlags & kOtherModeB) != 0) {
    if (human) return EventWeaponModelId(EventWeaponModelsA, weaponType);
    // Other non-human types fall through to the common rule below, even in this mode.
    if (HeldWithin(charaType, 177, 180)) return EventWeaponModelId(EventWeaponModelsB, charaType);
  }
  // For example chara type 120 with spawn parameter 500 looks up table C by weapon type; with
  // spawn parameter 1200 it looks up table D by chara type.
  if (human || HeldWithin(spawnParam, 0, kLastPlainSpawnParam)) {
    return EventWeaponModelId(EventWeaponModelsC, weaponType);
  }
  return EventWeaponModelId(EventWeaponModelsD, charaType);
}

bool FindEventWeaponEntry(const uint8_t* weaponData, int32_t variant, WeaponAttachEntry* out) {
  if (out == nullptr || variant < 0 || variant > 7) return false;
  for (int32_t s = 0; s < kWeaponAttachSlots; ++s) {
    // A fresh entry for each slot, so a failed read can't leave an earlier slot's variant to
    // match. The lowest matching slot wins.
    WeaponAttachEntry entry{};
    if (ReadEntry(weaponData, s, &entry) && entry.variant == variant) {
      *out = entry;
      return true;
    }
  }
  return false;
}

void CActPairLv1AttachWeaponActor::Setup() {
  if (owner == nullptr || partner == nullptr) return;
  const ActorServices& services = GetActorServices();
  CActModuleStatusBase* holder = owner->GetStatus();
  const int32_t holderIndex = holder->index;
  int32_t weaponId = -1;
  if (services.isEventSceneActor(holderIndex)) {
    weaponId = CharacterWeaponOf(holder);
    const uint32_t systemFlags = GetActorSystemGlobals().frameFlags.load(std::memory_order_relaxed);
    // The chosen id just decides whether set-up goes on; it is not stored in the weapon. A result
    // of -1 passes the limit test below.
    const int32_t model = ChooseEventWeaponModelId(holder->GetWeaponTypeId(), holder->GetCharaTypeId(),
                                                   holder->GetSpawnParam(), systemFlags);
    // Past the weapon models, or with the holder's own resources refused,
    // the weapon waits unset: the pair stays listed.
    if (model > kLastEventWeaponModel) return;
    // Returning here leaves the weapon's status unwritten and its modules not started.
    if (!IsCharaRscReadyNoWait(GetCharaRscLoader(), holder->GetCharaId(), holder->GetCostumeId())) return;
    // The node stays unset: the weapon model list holds no weapon data
    // record to take the attach row from (a waiting entry holds the model
    // file's bytes, a created one the manager's slot, and byte 3 of either
    // is no row), and a guessed row would hang the weapon on a wrong node.
  } else {
    // The weapon is prepared before its node and id are asked for, all three by the same holder
    // index and variant.
    services.prepareEventWeapon(holderIndex, variant);
    node = services.eventWeaponNode(holderIndex, variant);
    const bool eventKind = HeldWithin(holder->kind, kFirstEventActorKind, kLastEventActorKind);
    // Kinds 49 to 56 take the id from the event scene's list, other holders from their character
    // record.
    weaponId = eventKind ? services.eventWeaponId(holderIndex, variant) : CharacterWeaponOf(holder);
  }
  if (auto* weapon = dynamic_cast<CActModuleStatusWeaponCommon*>(partner->GetStatus())) {
    weapon->holder = owner;
    weapon->weaponId = weaponId;
    weapon->modelVariant = variant;
    weapon->attribute = node;
    weapon->costumeId = 0;
  }
  StartActorModules(partner);
  partner->GetStatus()->SetFlags(kWeaponStarted, 0);
  FollowStepTime();
}

// Unbinding needs the held actor's model, so it has to come before the deletion is queued.
void CActPairLv1AttachWeaponActor::Release() {
  Unbind();
  DeleteHeldWeapon();
}

