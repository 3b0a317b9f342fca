// The damage collisions' guard result and their side effects after the
// reaction: the hit effects and markers, the master's marks on the
// victim, the gauges, the attribute states and their triggers, the spirit
// loss and the hit-effect roll. Resolve calls them in its order; they
// keep no state of their own.
//
// Sections: helpers; the guard result; hit effects; the master's side
// effects; attribute triggers; kills.

#include <algorithm>
#include <cmath>

#include "engine/core/math/matrix44.h"
#include "engine/core/shared_random.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/action/damage_scaling.h"
#include "game/actor/action/f_rate_controller.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/collision/act_collide_damage.h"
#include "game/actor/collision/damage_amount.h"
#include "game/actor/collision/damage_contact.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_unit_common.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

// ------------------------------------------------------------------ helpers

// Motion flag bits of the victim's current node the guard result and the
// attribute triggers read (word 0 the low node flags, word 1 the high).
constexpr uint32_t kMotionGuardAlways = 0x4;        // word 1: result 4
constexpr uint32_t kMotionGuardLocked = 0x10000;    // word 0: result 1
constexpr uint32_t kMotionSkill16Guard = 0x2000;    // word 0: skill 16 guards
constexpr uint32_t kMotionStrictWord0 = 0x400 | 0x1000 | 0x800;
constexpr uint32_t kMotionStrictWord1 = 0x2000;
// Row bits (word A at byte 0, word B at byte 4).
constexpr uint32_t kRowChainShot = 0x100000;          // B
constexpr uint32_t kRowNoHitEffects = 0x400;          // B
constexpr uint32_t kRowMarksLoss = 0x80000;           // B
constexpr uint32_t kRowMarkStrong = 0x8000000;        // B
constexpr uint32_t kRowMarkWeak = 0x10000000;         // B
constexpr uint32_t kRowShake = 0x200000;              // B, with kRowChainShot
constexpr uint32_t kRowNoSpiritLoss = 0x40000000;     // A
constexpr uint32_t kRowSpiritKeepsOne = 0x20000000;   // A
// Victim action flags (the low word) a player master's hit sets.
constexpr uint64_t kActionHitBySide0 = 0x800000;
constexpr uint64_t kActionHitBySide1 = 0x1000000;
constexpr uint64_t kActionHitMarksLoss = 0x2000000;
// Game-mode event flags of a player's hit on an officer by relation.
constexpr uint32_t kEventFlagFavoured = 121;  // relation 0
constexpr uint32_t kEventFlagOpposed = 122;   // relation 2
constexpr int32_t kGuardWindow = 5;
constexpr int32_t kConstantAutoGuard = 42;
constexpr int32_t kConstantGuardCount = 92;
constexpr int32_t kSkillGuardOnKnockback = 15;
constexpr int32_t kSkillGuardFlagged = 16;
// The attribute-2 flourish's two entry kinds, in the order they start.
constexpr int32_t kFlourishKinds[2] = {22, 21};
constexpr int32_t kHitEffectEntry = 12;
constexpr int32_t kSpiritLightCharacter = 49;
constexpr int32_t kShakeController = 3;
constexpr float kShakeFrames = 600.0f;
constexpr float kShakeStrength = 0.7f;
constexpr int32_t kAttributeOverflow = 99;
constexpr int32_t kNobody = 150;
constexpr int32_t kSkillKillVoice = 48;
constexpr uint32_t kKillVoiceChance = 2;
constexpr float kLowLifeShare = 0.2f;

// The awakening an attack kind 0..8 gives.
constexpr float kAwakeByAttackKind[9] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 25.0f, 1.0f, 1.0f, 0.0f};
// The spirit loss by attack kind and difficulty 0..5, and the bonus of a
// victim in the air.
constexpr float kSpiritLossKind1[6] = {7.0f, 4.0f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kSpiritLossKind2And6[6] = {7.0f, 5.0f, 2.0f, 1.0f, 1.0f, 1.0f};
constexpr float kSpiritLossInAir[6] = {6.0f, 6.0f, 6.0f, 3.0f, 2.0f, 2.0f};

const MotNodeAttributes* MotionRecordOf(const CActModuleActionMotNode* action) {
  return action != nullptr && action->currentNode != nullptr ? action->currentNode->attributes : nullptr;
}

// The victims the attribute triggers and the hit-effect roll consider.
bool IsAttributeVictimKind(int32_t kind) { return (kind >= 0 && kind <= 42) || (kind >= 49 && kind <= 66); }

// The chance rolls take a percentage; a rate that is not a positive finite
// number rolls 0, and the roll still advances the generator.
uint32_t ChancePercent(float rate) {
  if (!(rate > 0.0f) || !std::isfinite(rate)) return 0;
  return rate >= 100.0f ? 100u : static_cast<uint32_t>(rate);
}

// Row indices whose chain shots no longer count as their master's.
bool IsDetachedChainRow(int32_t row) { return (row >= 85 && row <= 95) || (row >= 97 && row <= 121); }

// The relation of a player master's side to the victim's affinity; -1
// for a master of no side.
int32_t MasterRelation(CActDataBase* master, CActDataBase* victim) {
  const int32_t side = master != nullptr ? GetActorSideFromFlags(master->GetStatus()) : -1;
  if (side < 0 || victim == nullptr) return -1;
  return GetActorServices().sideRelationValue(side, victim->GetStatus()->GetAffinityType());
}

}  // namespace

float SpiritLossValue(int32_t relation, int32_t attackKind, bool victimInAir, int32_t difficulty) {
  if (relation != 0 || difficulty < 0 || difficulty > 5) return 0.0f;
  float loss = 0.0f;
  if (attackKind == 1) {
    loss = kSpiritLossKind1[difficulty];
  } else if (attackKind == 2 || attackKind == 6) {
    loss = kSpiritLossKind2And6[difficulty];
  }
  return victimInAir ? loss + kSpiritLossInAir[difficulty] : loss;
}

// ---------------------------------------------------------- the guard result

bool CActCollideDamageNoMasterObj2Unit::HasKnockback() const {
  // Row word B 0x100 rules knockback out; the knockback class and strength
  // that would rule it in have no place in the shot row, so no hit counts
  // as knocking back until the record carries them.
  return false;
}

hxgl::S_VECTOR4 CActCollideDamageNoMasterObj2Unit::HitPoint() const {
  hxgl::S_MATRIX44 contact;
  if (!PlaceDamageContact(this, &contact)) return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  return hxgl::S_VECTOR4{contact.m[3][0], contact.m[3][1], contact.m[3][2], contact.m[3][3]};
}

int32_t CActCollideDamageNoMasterObj2Unit::GetGuardResult(bool knockback, bool guardFlag) {
  return GuardResultFor(-1, knockback, guardFlag);
}

int32_t CActCollideDamageObj2Unit::GetGuardResult(bool knockback, bool guardFlag) {
  int32_t side = master != nullptr ? GetActorSideFromFlags(master->GetStatus()) : -1;
  if (attackRecord != nullptr && (AttackRowWord1(attackRecord) & kRowChainShot) != 0 && attackerAction != nullptr &&
      IsDetachedChainRow(attackerAction->rowIndex)) {
    side = -1;
  }
  return GuardResultFor(side, knockback, guardFlag);
}

int32_t CActCollideDamageNoMasterObj2Unit::GuardResultFor(int32_t side, bool knockback, bool guardFlag) {
  if (target == nullptr || targetAction == nullptr) return 0;
  const ActorServices& services = GetActorServices();
  const MotNodeAttributes* motion = MotionRecordOf(targetAction);
  const uint32_t word0 = motion != nullptr ? motion->nodeFlagsLo : 0;
  const uint32_t word1 = motion != nullptr ? motion->nodeFlagsHi : 0;
  CActModuleStatusBase* status = target->GetStatus();
  if ((word1 & kMotionGuardAlways) != 0) return 4;
  if (status->IsInSpecialState()) return 3;
  const auto& bytes = targetAction->damageBytes;
  const bool locked = bytes.guardLocks[0] != 0 || bytes.guardLocks[1] != 0 || bytes.guardLocks[2] != 0;
  if ((word0 & kMotionGuardLocked) != 0 || locked || status->CannotGuard()) return 1;
  if ((side == 0 || side == 1) && IsOfficerActor(target) &&
      services.sideRelationValue(side, status->GetAffinityType()) == 2) {
    return 1;
  }
  const bool airborne = targetAction->TestActionState(15);
  int32_t constant = 0;
  if (bytes.autoGuard != 0 && status->AllowsAutoGuard() && !airborne &&
      services.battleConstant(kConstantAutoGuard, &constant) &&
      RandomPercent(static_cast<uint32_t>(std::clamp(constant, 0, 10) * 10))) {
    return 2;
  }
  const int32_t slot = status->PlayerSlotFromFlags();
  if (slot >= 0) {
    if (status->AllowsAutoGuard() && !airborne &&
        RandomPercent(ChancePercent(services.sideDamageRate(slot, kSideRateAutoGuard, 1.0f)))) {
      return 2;
    }
    if (knockback && HasEquippedSkill(slot, kSkillGuardOnKnockback)) return 1;
    if ((word0 & kMotionSkill16Guard) != 0 && HasEquippedSkill(slot, kSkillGuardFlagged)) return 1;
    if (guardFlag) return 1;
  }
  // Without the constants table no guard count is enough.
  if (!services.battleConstant(kConstantGuardCount, &constant)) return 0;
  return services.guardCountInWindow(status->index, kGuardWindow) >= constant / 1000 ? 1 : 0;
}

// ------------------------------------------------------------- hit effects

void CActCollideDamageNoMasterObj2Unit::SpawnHitEffects() {
  if (target == nullptr) return;
  const ActorServices& services = GetActorServices();
  if ((effectFlags & 0x4) != 0) {
    ActionEffectRequest request;
    hxgl::MatrixTranslation(&request.placement, &target->GetPosition()->Position);
    request.attach = 0;
    for (int32_t kind : kFlourishKinds) services.requestActionEffectKind(kind, &request, -1);
  }
  if (attackRecord == nullptr || (AttackRowWord1(attackRecord) & kRowNoHitEffects) != 0 || hitType == 4) return;
  hxgl::S_MATRIX44 placement;
  if (!PlaceDamageContact(this, &placement)) return;
  hxgl::S_VECTOR4 point{placement.m[3][0], placement.m[3][1], placement.m[3][2], placement.m[3][3]};
  const int32_t kind = ChooseReactionCode();
  if (CActModuleEffectBase* effect = target->GetEffect()) {
    // The chosen kind is the victim's voice; the flag byte is the hit's
    // attribute mask.
    effect->OnActionEvent(&placement, result != 0 ? 1 : 0, static_cast<int32_t>(reactionParam2), 0, kind,
                          effectFlags, 0);
  }
  RequestHitMarker(&point);
}

void CActCollideDamageObj2Unit::RollHitEffect() {
  if (master == nullptr || target == nullptr || attackRecord == nullptr) return;
  const int32_t slot = ActorPlayerSlot(master);
  if (slot < 0 || (AttackRowWord1(attackRecord) & kRowChainShot) != 0) return;
  if (!IsAttributeVictimKind(target->GetStatus()->kind)) return;
  const ActorServices& services = GetActorServices();
  if (!RandomPercent(ChancePercent(services.sideDamageRate(slot, kSideRateHitEffect, 1.0f)))) return;
  const hxgl::S_VECTOR4 point = HitPoint();
  if (CActModuleEffectBase* effect = target->GetEffect()) {
    const hxgl::S_VECTOR4 angles = target->GetPosition()->Rotation;
    effect->SpawnEffect(kHitEffectEntry, &point, &angles, nullptr, -1, 1.0f);
  }
  services.reportHitEffectRoll(master->GetStatus()->index, target->GetStatus()->index);
}

// ------------------------------------------------- the master's side effects

void CActCollideDamageObj2Unit::OnHitByMaster() {
  if (master == nullptr || target == nullptr || targetAction == nullptr) return;
  const int32_t side = GetActorSideFromFlags(master->GetStatus());
  if (side < 0 || !IsOfficerActor(target)) return;
  targetAction->actionFlags |= side == 0 ? kActionHitBySide0 : kActionHitBySide1;
  if (attackRecord != nullptr && (AttackRowWord1(attackRecord) & kRowMarksLoss) != 0 && hitType != 2 &&
      hitType != 4) {
    targetAction->actionFlags |= kActionHitMarksLoss;
  }
  const int32_t relation = GetActorServices().sideRelationValue(side, target->GetStatus()->GetAffinityType());
  if (relation == 0) SetGameModeMarkBit(kEventFlagFavoured);
  if (relation == 2) SetGameModeMarkBit(kEventFlagOpposed);
}

void CActCollideDamageObj2Unit::GainGaugesOnHit() {
  if ((hitType != 0 && hitType != 1) || master == nullptr || target == nullptr || attackRecord == nullptr) return;
  // The rows of word B 0x100000 gain only with extra flags bit 1, which
  // the shot row does not carry.
  if ((AttackRowWord1(attackRecord) & kRowChainShot) != 0) return;
  CActModuleStatusUnitCommon* own = DamageUnitStatus(master);
  if (own == nullptr) return;
  const int32_t kind = GetHitKind(attackerAction);
  if (own->UsesAwake() && kind >= 0 && kind <= 8) own->AddAwakeGauge(kAwakeByAttackKind[kind]);
  if (own->UsesRanbuGauge() && !own->IsAwake() && kind != 4) own->AddRanbuGauge(0.5f);
  CActModuleStatusUnitCommon* other = DamageUnitStatus(target);
  if (other != nullptr && other->UsesRanbuGauge() && !other->IsAwake()) other->AddRanbuGauge(0.5f);
  if (own->UsesCombo()) own->AddComboHit();

  const int32_t slot = ActorPlayerSlot(master);
  if (slot < 0 || (masterAction != nullptr && masterAction->TestActionState(20))) return;
  // A victim without a maximum life (or with a broken one) gives no share
  // of it.
  const float maxLife = target->GetStatus()->GetMaxLife();
  float p = 0.0f;
  if (maxLife > 0.0f && std::isfinite(maxLife) && std::isfinite(damage)) {
    p = std::min(damage * 100.0f / maxLife, 100.0f);
  }
  const ActorServices& services = GetActorServices();
  const float life = services.sideDamageRate(slot, kSideRateDrain, p);
  if (life > 0.0f) {
    own->Heal(life);
    flags |= 0x1;
  }
  const float ranbu = services.sideDamageRate(slot, kSideRateRanbu, p);
  if (ranbu > 0.0f) {
    own->AddRanbuGauge(ranbu);
    flags |= 0x2;
  }
  const float third = services.sideDamageRate(slot, kSideRateThirdGauge, p);
  if (third > 0.0f) {
    own->AddAwakeGauge(third);
    flags |= 0x4;
  }
}

void CActCollideDamageObj2Unit::ApplyAttributeStates() {
  if ((hitType != 0 && hitType != 1) || master == nullptr || targetAction == nullptr || attackRecord == nullptr) {
    return;
  }
  const ActorServices& services = GetActorServices();
  auto level = [&](int32_t attribute) { return services.attributeLevel(master, attackRecord, attribute); };
  if ((effectFlags & 0x01) != 0) ApplyAilment(targetAction, 7, level(0));
  if ((effectFlags & 0x02) != 0) ApplyAilment(targetAction, 8, level(1));
  if ((effectFlags & 0x04) != 0) ApplyAilment(targetAction, 11, level(1));
  if ((effectFlags & 0x80) != 0) ApplyAilment(targetAction, 8, level(1));
  if ((effectFlags & 0x20) != 0) ApplyAilment(targetAction, 9, level(5));
  if ((effectFlags & 0x40) != 0) {
    const float product = static_cast<float>(level(6)) * damage;
    // A product out of range (a broken damage) adds the least amount.
    const int32_t whole = std::isfinite(product) && std::fabs(product) < 2.0e9f ? static_cast<int32_t>(product) : 0;
    ApplyAilment(targetAction, 10, whole / 10 + 1);
    // Past 99 the state has done its work: it ends.
    if (GetAddedState10Value(targetAction) > kAttributeOverflow) EndAddStateKind(targetAction, 10);
  }
  const uint32_t wordB = AttackRowWord1(attackRecord);
  if ((wordB & (kRowMarkStrong | kRowMarkWeak)) != 0) {
    GiveMarkedByAttacker(targetAction, master->GetStatus()->index, (wordB & kRowMarkStrong) != 0);
  }
  if ((wordB & kRowChainShot) != 0 && (wordB & kRowShake) != 0) {
    if (CFRateController* shake = targetAction->RateController(kShakeController)) {
      shake->Start(kShakeFrames, kShakeStrength, nullptr);
    }
  }
}

void CActCollideDamageObj2Unit::ReduceSpirit() {
  if (master == nullptr || target == nullptr || attackRecord == nullptr || targetAction == nullptr) return;
  const int32_t slot = ActorPlayerSlot(master);
  if (slot < 0 || !IsOfficerActor(target) || (AttackRowWord0(attackRecord) & kRowNoSpiritLoss) != 0) return;
  CActModuleStatusUnitCommon* victim = DamageUnitStatus(target);
  if (victim == nullptr) return;
  const int32_t kind = GetHitKind(attackerAction);
  const int32_t relation = MasterRelation(master, target);
  const bool inAir = targetAction->TestActionState(3);
  const float value = SpiritLossValue(relation, kind, inAir, GetGameModeValue12());
  // Character 49's side (its player's officer), or a master that is
  // character 49 striking with attack kind 4, takes a fifth.
  const bool light = GetActorServices().playerOfficer(slot) == kSpiritLightCharacter ||
                     (master->GetStatus()->GetCharaId() == kSpiritLightCharacter && kind == 4);
  const float loss = value * (light ? 0.2f : 1.0f);
  victim->AddSpirit(-loss, (AttackRowWord0(attackRecord) & kRowSpiritKeepsOne) != 0);
}

// ------------------------------------------------------- attribute triggers

bool CActCollideDamageObj2Unit::AttributeFires(int32_t attribute, int32_t mode) {
  if (hitType == 1 || master == nullptr || target == nullptr || attackRecord == nullptr) return false;
  if ((target->GetStatus()->FirstFlags() & 0x200000) != 0) return false;
  const auto* masterNode = dynamic_cast<const CActModuleActionMotNode*>(masterAction);
  if (masterNode == nullptr || (masterNode->damageBytes.attributeMask & (1u << attribute)) == 0) return false;
  if (mode >= 1) {
    if (targetAction == nullptr) return false;
    for (int32_t state : {0, 1, 15, 3}) {
      if (targetAction->TestActionState(state)) return false;
    }
  }
  if (mode >= 2) {
    const MotNodeAttributes* motion = MotionRecordOf(targetAction);
    if (motion != nullptr &&
        ((motion->nodeFlagsLo & kMotionStrictWord0) != 0 || (motion->nodeFlagsHi & kMotionStrictWord1) != 0)) {
      return false;
    }
  }
  const ActorServices& services = GetActorServices();
  const int32_t level = services.attributeLevel(master, attackRecord, attribute);
  return level != 0 && services.attributeRoll(attribute, level);
}

void CActCollideDamageObj2Unit::CheckAttributeTrigger3() {
  if (target == nullptr || !IsAttributeVictimKind(target->GetStatus()->kind)) return;
  if (AttributeFires(3, 0)) effectFlags |= 0x08;
}

void CActCollideDamageObj2Unit::CheckAttributeTriggers() {
  if (target == nullptr || !IsAttributeVictimKind(target->GetStatus()->kind)) return;
  struct Test {
    int32_t attribute;
    int32_t mode;
  };
  static constexpr Test kOrder[] = {{1, 1}, {0, 0}, {2, 2}, {4, 0}, {5, 0}, {6, 0}, {7, 1}};
  for (const Test& test : kOrder) {
    if (AttributeFires(test.attribute, test.mode)) effectFlags |= static_cast<uint8_t>(1u << test.attribute);
  }
}

// -------------------------------------------------------------------- kills

void CActCollideDamageObj2Unit::FillKillRecord(DamageKillRecord* record) {
  if (record == nullptr) return;
  *record = DamageKillRecord{};
  if (target == nullptr || targetAction == nullptr) return;
  CActModuleStatusBase* victim = target->GetStatus();
  const int32_t attackClass = GetHitKind(attackerAction);
  const MotNodeAttributes* motion = MotionRecordOf(targetAction);
  record->valid = 1;
  record->victimSpecial = victim->IsInSpecialState() ? 1 : 0;
  record->attackClass4 = attackClass == 4 ? 1 : 0;
  record->attackClass7 = attackClass == 7 ? 1 : 0;
  record->attackClass5 = attackClass == 5 ? 1 : 0;
  record->attackClass3 = attackClass == 3 ? 1 : 0;
  record->victimMotionBit12 = motion != nullptr && (motion->nodeFlagsLo & 0x1000) != 0 ? 1 : 0;
  record->relation = IsOfficerActor(target) ? MasterRelation(master, target) : 1;
  record->victimRiding = targetAction->TestActionState(16) ? 1 : 0;
  record->attackClass1 = attackClass == 1 ? 1 : 0;
  record->attackClass2 = attackClass == 2 ? 1 : 0;
  if (master != nullptr) {
    CActModuleStatusBase* own = master->GetStatus();
    record->masterLifeLow = own->GetLife() <= kLowLifeShare * own->GetMaxLife() ? 1 : 0;
    record->masterSpecialClass4 =
        GetActorSideFromFlags(own) >= 0 && attackClass == 4 && own->IsInSpecialState() ? 1 : 0;
  }
  record->victimState53 = targetAction->TestActionState(53) ? 1 : 0;
  record->victimState54 = targetAction->TestActionState(54) ? 1 : 0;
  record->chainAttack = attackRecord != nullptr && (AttackRowWord1(attackRecord) & kRowChainShot) != 0 &&
                                attackerAction != nullptr && IsDetachedChainRow(attackerAction->rowIndex)
                            ? 1
                            : 0;
}

void CActCollideDamageObj2Unit::ApplyKillRewards() {
  CActModuleStatusUnitCommon* own = DamageUnitStatus(master);
  const int32_t slot = ActorPlayerSlot(master);
  if (own == nullptr || slot < 0 || (own->FirstFlags() & kStatusDead) != 0) return;
  const ActorServices& services = GetActorServices();
  float life = services.sideDamageRate(slot, kSideRateKillDrain, 1.0f);
  if (masterAction != nullptr && masterAction->TestActionState(15)) life += GetAbility5Amount(slot);
  if (life > 0.0f) {
    own->Heal(life);
    flags |= 0x1;
  }
  const float ranbu = services.sideDamageRate(slot, kSideRateKillRanbu, 1.0f);
  if (ranbu > 0.0f) {
    own->AddRanbuGauge(ranbu);
    flags |= 0x2;
  }
  const float gauge = services.sideDamageRate(slot, kSideRateKillGauge, 1.0f);
  if (gauge > 0.0f) {
    own->AddAwakeGauge(gauge);
    flags |= 0x4;
  }
  // The kill voice: the chance and the choice are drawn as the game draws
  // them; the voice request itself has no receiver yet.
  if (services.playerWeaponSkillLevel(slot, kSkillKillVoice) > 0 && RandomPercent(kKillVoiceChance)) {
    RandomInt(99);
  }
}

int32_t CActCollideDamageObj2Unit::CreditKill(const DamageKillRecord* record) {
  if (target == nullptr) return kNobody;
  int32_t credited = kNobody;
  if (master != nullptr) {
    const int32_t kind = master->GetStatus()->kind;
    credited = master->GetStatus()->index;
    if (kind == 46 || kind == 47 || kind == 90) {
      // A mount's kill goes to its rider; a mount without one credits
      // nobody.
      CActDataBase* rider = master->GetStatus()->GetRider();
      credited = rider != nullptr ? rider->GetStatus()->index : kNobody;
    } else if (kind == 48) {
      // A cart's kill goes to the actor of the player record its behaviour
      // names; the behaviours keep no such record yet, so nobody is
      // credited rather than the cart itself.
      credited = kNobody;
    }
  }
  GetActorServices().reportKill(target->GetStatus()->index, credited, record);
  return credited;
}
