/*
 * Keeps an owner's short list of live attack objects and works out where, how fast and how heavy
 * such objects are. The list holds bare actor indices, so a group question goes from the index to
 * the attack pair that binds the object and on to that pair's definition. Entries stay packed at
 * the front in the order they were added, and both the counting and the search for the oldest rely
 * on this. The launch and orbit functions compute from their arguments alone and replace results
 * that are not finite with fixed values, gravity being 1 unit per frame squared.
 */
#include "game/actor/pairs/attack_objects.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector_rotation.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/pairs/act_pair_ss_attack.h"
#include "game/actor/pairs/attack_object_def.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"

namespace {

constexpr float kOffsetStep = 50.0f;
constexpr float kSin45 = 0.70710677f;
constexpr float kArcNearReach = 500.0f;
constexpr float kArcFarSpan = 1500.0f;
constexpr float kArcFarApex = 200.0f;
constexpr float kArcMinRise = 50.0f;
constexpr float kArcFallbackSpeed = 10.0f;
constexpr int32_t kReleaseState = 10;
constexpr uint16_t kReleaseRule = 0x200;
// Bit 15 of the upper half of the 64-bit action flags.
constexpr uint64_t kOwnerLetGo = uint64_t{0x8000} << 32;
constexpr int32_t kLaunchRidingState = 15;
constexpr int32_t kBodyTable = 2;           // file 23061 in the resource tables
constexpr int32_t kBodyRowValues = 11;      // 22-byte rows
// Table values are read as 16-bit units, so a byte offset is halved: byte 6 is value 3 and byte 8
// is value 4.
constexpr int32_t kBodyMountUpValue = 3;    // byte 6
constexpr int32_t kBodyMountAheadValue = 4; // byte 8
constexpr int32_t kBodyRowCount = 2918;
constexpr int32_t kObjectWeightStateKind = 17;

bool IsAttackPairKind(int32_t kind) { return kind == 3 || kind == 4 || kind == 5 || kind == 7; }

int32_t* List(CActModuleActionBase* action) { return action->attackObjects; }

// Closes the gap and keeps the order: taking entry 1 out of 7, 4, 9, -1 leaves 7, 9, -1. The last
// slot is refilled with -1 because the shift leaves its old value behind.
void TakeOut(int32_t* list, int32_t at) {
  for (int32_t i = at; i + 1 < kAttackObjectSlots; ++i) list[i] = list[i + 1];
  list[kAttackObjectSlots - 1] = -1;
}

bool IsOfGroup(int32_t index, int32_t group) { return IsAttackObjectOfGroup(GetActorManager(), index, group); }

}  // namespace

// The first attack pair with this partner settles the answer: if the cast fails the result is null
// and the search does not go on.
CActPairAttackObject* FindAttackPairOfObject(ActorManager* manager, int32_t index) {
  if (manager == nullptr || index < 0) return nullptr;
  for (CActPairBase* const* at = manager->pairs.allPairs; *at != nullptr; ++at) {
    CActPairBase* pair = *at;
    if (IsAttackPairKind(pair->kind) && pair->PartnerIndex() == index) return dynamic_cast<CActPairAttackObject*>(pair);
  }
  return nullptr;
}

bool IsAttackObjectOfGroup(ActorManager* manager, int32_t index, int32_t group) {
  // A definition without a group holds -1, so a negative group must be refused here or it would
  // match every such definition.
  if (group < 0) return false;
  CActPairAttackObject* attack = FindAttackPairOfObject(manager, index);
  const AttackObjectDef* def = attack != nullptr ? attack->Definition() : nullptr;
  return def != nullptr && def->group == group;
}

int32_t CountAttackObjects(CActModuleActionBase* ownerAction, int32_t group) {
  if (ownerAction == nullptr || group < 0) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < kAttackObjectSlots && List(ownerAction)[i] != -1; ++i) {
    if (IsOfGroup(List(ownerAction)[i], group)) ++count;
  }
  return count;
}

// New indices go into the first free entry and removal keeps the order, so the first match from
// the front is the one listed longest. The index leaves the list before it is returned; the actor
// itself is not touched here.
int32_t PopOldestAttackObject(int32_t group, CActModuleActionBase* ownerAction) {
  if (ownerAction == nullptr || group < 0) return -1;
  int32_t* list = List(ownerAction);
  for (int32_t i = 0; i < kAttackObjectSlots && list[i] != -1; ++i) {
    const int32_t index = list[i];
    if (!IsOfGroup(index, group)) continue;
    TakeOut(list, i);
    return index;
  }
  return -1;
}

bool RemoveAttackObject(int32_t index, CActModuleActionBase* ownerAction) {
  // A free entry holds -1, so a negative index would match a free slot and must be refused.
  if (ownerAction == nullptr || index < 0) return false;
  int32_t* list = List(ownerAction);
  for (int32_t i = 0; i < kAttackObjectSlots; ++i) {
    if (list[i] != index) continue;
    TakeOut(list, i);
    return true;
  }
  return false;
}

bool AddAttackObject(CActModuleActionBase* ownerAction, int32_t index) {
  if (ownerAction == nullptr || index < 0) return false;
  int32_t* list = List(ownerAction);
  for (int32_t i = 0; i < kAttackObjectSlots; ++i) {
    if (list[i] >= 0) continue;
    list[i] = index;
    return true;
  }
  return false;
}

// A negative id is an unused entry and is skipped, not taken as the end of the list. An owner
// whose action module is of another class has no linked nodes and gets -1.
int32_t FindLinkedNode(int32_t group, CActModuleActionBase* ownerAction) {
  auto* action = dynamic_cast<CActModuleActionMotNodeCommon*>(ownerAction);
  if (action == nullptr || group < 0) return -1;
  for (const int16_t id : action->linkedNodes) {
    if (id < 0) continue;
    const MotNodeRecord* node = FindNodeBody(action, id);
    if (node != nullptr && node->linkGroup == group) return id;
  }
  return -1;
}

bool HasLinkedNode(CActModuleActionBase* ownerAction, int32_t group) {
  return FindLinkedNode(group, ownerAction) >= 0;
}

// Without a definition the point is the owner's own position. Offsets count in steps of 50 units,
// so a sideOffset of 2 is 100 units to the right. Only the up offset changes the height, as the
// facing and right vectors are applied to x and z alone.
hxgl::S_VECTOR4 ComputeAttackSpawnPoint(CActDataBase* owner, const AttackObjectDef* def) {
  if (owner == nullptr) return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  const CActModulePositionBase* position = owner->GetPosition();
  hxgl::S_VECTOR4 point = position->Position;
  point.w = 1.0f;
  if (def == nullptr) return point;
  const float heading = position->Rotation.y;
  const hxgl::S_VECTOR4 forward = FacingOfYaw(heading);
  // (1, 0, 0) turned by the heading: the facing turned a quarter to the right.
  const hxgl::S_VECTOR4 right = FacingOfYaw(heading + hxgl::kPi / 2.0f);
  const float side = def->sideOffset * kOffsetStep;
  const float up = def->upOffset * kOffsetStep;
  const float ahead = def->forwardOffset * kOffsetStep;
  point.x += right.x * side + forward.x * ahead;
  point.y += up;
  point.z += right.z * side + forward.z * ahead;
  return point;
}

// With equal horizontal and vertical speed c, the flight lasts c + sqrt(c * c + 2 * height) frames
// and covers c units in each. Speed 10 from height 0 gives about 14.14 * 7.07 = 100. A height far
// enough below 0 makes the root NaN, which becomes 0.
float ComputeLobRange(float speed, float height) {
  const float c = speed * kSin45;
  const float range = (c + std::sqrt(c * c + 2.0f * height)) * speed * kSin45;
  return std::isfinite(range) ? range : 0.0f;
}

float ComputeLobSpeedScale(float distance, float range) {
  // Written as negated comparisons so that a NaN in either value also ends in 1. Reach from ground
  // level grows with the square of the speed, hence the root: distance 400 with range 100 gives 2.
  if (!(range > 0.0f) || !(distance >= range)) return 1.0f;
  return std::sqrt(distance / range);
}

float ComputeArcLaunchSpeed(float distance, float rise) {
  // The near case is linear: 250 units give 250 * 40 / 500 + 10 = 30.
  if (distance <= kArcNearReach) return distance * 40.0f / kArcNearReach + 10.0f;
  float apex = (distance - kArcNearReach) / kArcFarSpan * kArcFarApex + rise * 0.5f;
  // The apex must lie above the end point or the root for the fall has no real value. Distance 650
  // with rise 100 gives 20 + 50 = 70, below the rise, so 150 is used.
  if (apex - rise < 0.0f) apex = rise + kArcMinRise;
  // Frames spent falling from the apex to the end point plus frames spent climbing to it. Distance
  // 1250 with rise 0 has apex 100 and span 28.3; across is 44.2, and with the vertical part 2 *
  // 100 the speed is about 46.4.
  const float span = std::sqrt(2.0f * apex - 2.0f * rise) + std::sqrt(2.0f * apex);
  const float across = distance / span;
  const float squared = across * across + 2.0f * apex;
  if (!std::isfinite(squared) || squared < 0.0f) return kArcFallbackSpeed;
  return std::sqrt(squared);
}

// Both outputs are zeroed before any check, so they must not be null and read 0 on every false
// return.
bool GetMountLaunchOffsets(ActorManager* manager, CActDataBase* owner, float* y, float* z) {
  *y = 0.0f;
  *z = 0.0f;
  if (manager == nullptr || owner == nullptr || !owner->GetAction()->TestActionState(kLaunchRidingState)) return false;
  const int32_t index = FindSideListActorType6(&manager->pairs, owner);
  CActDataBase* mount = index >= 0 && index <= kLastActorIndex ? manager->actors[index] : nullptr;
  const ActorRscTables* tables = GetActorRscTables();
  if (mount == nullptr || tables == nullptr) return false;
  const int32_t row = mount->GetStatus()->GetModelId();
  // The model id selects the table row, so it is bounded before the reads; row 2 reads values 25
  // and 26.
  if (row < 0 || row >= kBodyRowCount) return false;
  *y = static_cast<float>(ReadActorRscTableValue(tables, kBodyTable, row * kBodyRowValues + kBodyMountUpValue));
  *z = static_cast<float>(ReadActorRscTableValue(tables, kBodyTable, row * kBodyRowValues + kBodyMountAheadValue));
  return true;
}

// The order matters: the base is chosen first, then the factors multiply it. A heavy carrier with
// entry 7 and an entry 5 of 25 percent gets 4 * 1.25 = 5 before any added state.
float ComputeObjectWeight(CActModuleActionBase* ownerAction) {
  if (ownerAction == nullptr || ownerAction->status == nullptr) return 1.0f;
  CActModuleStatusBase* status = ownerAction->status;
  const bool heavy = status->CanCarryHeavy();
  float weight = heavy ? 3.0f : 1.0f;
  const int32_t player = status->PlayerSlotFromFlags();
  ActorBattlePlayerRecord record{};
  if (player >= 0 && GetActorServices().battlePlayerRecord(player, &record)) {
    if (heavy && record.hasEntryKind7) weight = 4.0f;
    if (record.hasEntryKind5) weight *= 1.0f + 0.01f * static_cast<float>(record.entryKind5Percent);
  }
  auto* node = dynamic_cast<CActModuleActionMotNode*>(ownerAction);
  if (node != nullptr && node->actionRequest.addedStates != nullptr) {
    if (CActAddStateBase* state = FindAddState(node, kObjectWeightStateKind)) weight *= state->GetValue();
  }
  return weight;
}

float ComputeOrbitFraction(const AttackObjectDef* def, float progress) {
  if (def == nullptr) return 0.0f;
  // Speed 10, progress 40 and phase 50 make 450 degrees, 1.25 turns, so the fraction is 0.25.
  const float turns = std::fabs(static_cast<float>(def->speed) * progress + static_cast<float>(def->phase)) / 360.0f;
  const float fraction = turns - std::floor(turns);
  return std::isfinite(fraction) ? fraction : 0.0f;
}

hxgl::S_VECTOR4 ComputeOrbitOffset(const AttackObjectDef* def, float fraction, float objectYaw, float ownerYaw) {
  if (def == nullptr) return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f};
  // Clockwise negates the angle, which flips only the sine part along x. At fraction 0.25 the
  // offset before turning is plus or minus radius x, with y and z at 0.
  const float turn = (def->flagsWord & kAttackDefOrbitClockwise) != 0 ? -2.0f * hxgl::kPi : 2.0f * hxgl::kPi;
  const float a = fraction * turn;
  const hxgl::S_VECTOR4 offset{std::sin(a) * static_cast<float>(def->radii[0]),
                               std::cos(a) * static_cast<float>(def->radii[1]),
                               std::cos(a) * static_cast<float>(def->radii[2]), 0.0f};
  hxgl::S_VECTOR4 turned;
  RotateVectorAboutY(&turned, &offset, objectYaw);
  if (def->radii[1] != 0) {
    const hxgl::S_VECTOR4 once = turned;
    RotateVectorAboutY(&turned, &once, ownerYaw);
  }
  return turned;
}

bool IsObjectReleasedByOwner(CActModuleActionBase* ownerAction, uint16_t secondFlags) {
  if (ownerAction == nullptr) return false;
  // The rule bit picks exactly one test: clear asks for the action state, set asks for the owner's
  // flag, and the other condition is then ignored.
  const bool ruleSet = (secondFlags & kReleaseRule) != 0;
  if (!ruleSet && ownerAction->TestActionState(kReleaseState)) return true;
  return ruleSet && (ownerAction->actionFlags & kOwnerLetGo) != 0;
}
