/*
 * Answers questions about single actors and applies small commands to them, by table index, by
 * player number or through a link. A player number is first turned into an index by
 * GetPlayerActorIndex and then takes the same path through ActorAt. A missing actor makes a
 * command do nothing and gives a query a neutral answer such as the zero point, 0, false or -1,
 * though IsActorStatusBit8Set and IsActorStatus65OrGone answer true. Links pair a pointer with a
 * handle that is checked before the pointer is used. The last functions hand out entries of a
 * fixed operation pool, which is reset only as a whole.
 */
#include "game/actor/core/actor_queries.h"

#include <atomic>
#include <cmath>
#include <numbers>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector_rotation.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_model_step.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn_objects.h"
#include "game/battle/mode/battle_geometry.h"
#include "game/battle/mode/game_mode_state.h"

// ------------------------------------------------------------ shared helpers

const hxgl::S_VECTOR4* ActorZeroPoint() {
  // One static point serves every caller, so the returned pointer stays valid; by its value a
  // missing actor looks like one standing at the origin.
  static const hxgl::S_VECTOR4 kZeroPoint{0.0f, 0.0f, 0.0f, 1.0f};
  return &kZeroPoint;
}

// Corrects by one turn at most, so the input has to lie above -3 pi and no higher than 3 pi. An
// angle of 4.0 becomes about -2.283, and exactly -pi becomes pi.
float WrapAngleOnce(float angle) {
  if (angle > hxgl::kPi) return angle - hxgl::kTwoPi;
  if (angle <= -hxgl::kPi) return angle + hxgl::kTwoPi;
  return angle;
}

float WrapAngle(float angle) {
  constexpr float kPi = std::numbers::pi_v<float>;
  // The remainder brings an angle of any number of turns into -pi..pi, both ends included; the
  // next line moves the lower end to pi, so a half turn has one form only.
  angle = std::remainder(angle, 2.0f * kPi);
  return angle <= -kPi ? angle + 2.0f * kPi : angle;
}

// Answers 0 for ahead, 1 for behind, 2 for the positive side and 3 for the negative side. An angle
// of 1.0 gives 2 and -1.0 gives 3; exactly a quarter pi already counts as a side, and exactly
// three quarters as behind.
int32_t GetDirectionQuadrant(float angle) {
  constexpr float kQuarterPi = 0.7853982f;
  constexpr float kThreeQuarterPi = 2.3561945f;
  const float a = std::fabs(angle);
  if (a < kQuarterPi) return 0;
  if (a >= kThreeQuarterPi) return 1;
  return angle > 0.0f ? 2 : 3;
}

float GroundDistance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) { return PlanarDistance(a.x, a.z, b.x, b.z); }

float AngleToPoint(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to) {
  // With x as the first argument, angle 0 points along +z and a positive angle leans towards +x.
  // Two equal points give 0.
  return std::atan2(to->x - from->x, to->z - from->z);
}

hxgl::S_VECTOR4 FacingOfYaw(float yaw) {
  const hxgl::S_VECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::S_VECTOR4 facing;
  RotateVectorAboutY(&facing, &forward, yaw);
  return facing;
}

bool MakeSpanTransform(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, float scale, hxgl::S_MATRIX44* out) {
  const hxgl::S_VECTOR4 direction{to->x - from->x, to->y - from->y, to->z - from->z, 0.0f};
  const float horizontal = direction.x * direction.x + direction.z * direction.z;
  // The limit is compared with a squared length, so it stands for a ground distance of about
  // 0.000345.
  if (horizontal <= 1.1920929e-7f) return false;  // straight up or none: no stable look-at
  const hxgl::S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
  const hxgl::S_VECTOR4 position{from->x, from->y, from->z, 1.0f};
  hxgl::S_MATRIX44 m;
  hxgl::MatrixFromDirUpPos(&m, &position, &up, &direction);
  // Only the upper three rows and columns are scaled; the translation in the fourth row must stay
  // at the start point. The result is copied out only now, so a false answer leaves the caller's
  // matrix untouched.
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) m.m[r][c] *= scale;
  }
  *out = m;
  return true;
}

CActDataBase* ActorAt(int32_t index) { return ActorAtIndex(GetActorManager(), index); }

// The end value means both that no slot is free and that there is no manager. The index is not
// reserved: the same one comes back until an actor is placed there.
int32_t FindFreeActorIndex() {
  if (GetActorManager() == nullptr) return kMountSlotEnd;
  for (int32_t i = kMountSlotFirst; i < kMountSlotEnd; ++i) {
    if (ActorAt(i) == nullptr) return i;
  }
  return kMountSlotEnd;
}

int32_t ActorPlayerSlot(CActDataBase* actor) {
  return actor != nullptr ? actor->GetStatus()->PlayerSlotFromFlags() : -1;
}

// Turns a model id into the small type number used for aim commands and for the partner query; 127
// and 130 share type 2, and an id not listed gives -1.
int32_t MapArmsType(int32_t armsType) {
  switch (armsType) {
    case 123: return 0;
    case 126: return 1;
    case 127:
    case 130: return 2;
    case 128: return 3;
    default: return -1;
  }
}

// ------------------------------------------------------ reading one actor

const hxgl::S_VECTOR4* GetActorPosition(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor == nullptr ? ActorZeroPoint() : &actor->GetPosition()->Position;
}

float GetActorDirection(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor == nullptr ? 0.0f : actor->GetPosition()->Rotation.y;
}

float GetActorAimDirection(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return 0.0f;
  const float facing = actor->GetPosition()->Rotation.y;
  if (!IsArmsKind(actor->GetStatus()->kind)) return facing;
  // The aim yaw is relative to the facing, so the sum can pass a half turn: 3.0 + 1.0 comes back
  // as about -2.283.
  return WrapAngleOnce(facing + actor->GetBehavior()->GetAimYaw());
}

bool IsActorCode22Ready(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return false;
  // State 22 has to be on and state 3 off; after that the stock check must pass and bit 16 of the
  // first flag word must be clear.
  if (!QueryActorActionState(index, 22) || QueryActorActionState(index, 3)) return false;
  CActModuleStatusBase* status = actor->GetStatus();
  return status->CheckRanbuStock() && (status->FirstFlags() & 0x10000u) == 0;
}

int32_t GetActorType6Partner(int32_t index) {
  // The pair registry is searched only for an actor in state 16.
  if (!QueryActorActionState(index, 16)) return -1;
  return FindSideListActorType6(&GetActorManager()->pairs, ActorAt(index));
}

bool HasActorType6Partner(int32_t index) {
  const int32_t partner = GetActorType6Partner(index);
  return partner >= 0 && partner < kActorSlotCount;
}

bool IsEntryColumnEnabled(int32_t entry, int32_t column) {
  // The column limit also keeps the shift at the end within the 32 bits of the mask.
  if (entry < 0 || entry >= 280 || column < 0 || column > 27) return false;
  int16_t type = -1;
  if (!GetActorServices().animalEntryType(entry, &type)) return false;
  // The enabled columns of each type, bit c for column c.
  constexpr uint32_t kCommon = (1u << 0) | (1u << 1);
  // Type 199 has columns 0, 1 and 23, so column 22 answers false for it. Type 205 is the one type
  // here with columns but without the common pair 0 and 1, and a type outside the cases has none.
  const auto bits = [](int32_t t) -> uint32_t {
    switch (t) {
      case 198: return kCommon | (1u << 22);
      case 199:
      case 203:
      case 204: return kCommon | (1u << 23);
      case 200:
      case 201:
      case 202: return kCommon | (1u << 22) | (1u << 23) | (1u << 26) | (1u << 27);
      case 205: return 0x7F0u | 0x1FFE000u;  // 4..10, 13..24
      case 206:
      case 207: return 0;
      default: return t >= 208 && t <= 217 ? kCommon | (1u << 22) | (1u << 23) | (1u << 27) : 0;
    }
  };
  return (bits(type) & (1u << column)) != 0;
}

// The index fills the low 24 bits and the slot's generation the top byte: generation 3 at index 45
// gives 0x0300002D. A reader gets the index back by masking with 0xFFFFFF.
bool MakeActorHandle(int32_t index, uint32_t* out) {
  const ActorManager* manager = GetActorManager();
  if (manager == nullptr || index < 0 || index > kLastActorIndex) return false;
  *out = (uint32_t{manager->generations[index]} << 24) | static_cast<uint32_t>(index);
  return true;
}

namespace {

const hxgl::S_VECTOR4* NodePoint(int32_t index, int32_t node) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return ActorZeroPoint();
  CActModuleModelBase* model = actor->GetModel();
  // Without a loaded model that has been asked to draw, the node matrix is not used and the
  // actor's own position stands in for the node.
  if (model->IsLoaded() && model->IsDrawRequested()) {
    // The node matrix's fourth row is its translation (w 1).
    return reinterpret_cast<const hxgl::S_VECTOR4*>(model->GetNodeMatrix(node)->m[3]);
  }
  return &actor->GetPosition()->Position;
}

bool TestStatusBit(int32_t index, int32_t bit) {
  CActDataBase* actor = ActorAt(index);
  // Bits are counted over both flag words, so 32 and above lie in the second: bit 44 is 0x1000
  // there.
  return actor != nullptr && (actor->GetStatus()->flags.load(std::memory_order_relaxed) & (uint64_t{1} << bit)) != 0;
}

}  // namespace

const hxgl::S_VECTOR4* GetActorAnchorPoint(int32_t index) { return NodePoint(index, 1); }
const hxgl::S_VECTOR4* GetActorNode12Point(int32_t index) { return NodePoint(index, 12); }

const hxgl::S_VECTOR4* GetHandleActorAnchorPoint(uint32_t handle) {
  // The generation is dropped without being compared, so the answer belongs to whichever actor
  // holds the slot now. A caller that needs the original actor has to check the handle first.
  return GetActorAnchorPoint(static_cast<int32_t>(handle & 0xFFFFFFu));
}

const hxgl::S_VECTOR4* GetRowAimPoint(hxgl::S_VECTOR4* out, CActDataBase* actor, const uint8_t* row) {
  if (out == nullptr || actor == nullptr || row == nullptr) return nullptr;
  const CActModulePositionBase* own = actor->GetPosition();
  if (own == nullptr) return nullptr;
  constexpr float kAimStep = 50.0f;
  // The row bytes are unsigned and count in steps of 50, so each offset lies in 0..12,750. Bytes
  // 2, 1 and 4 give an offset of (100, 50, 200), turned by the actor's yaw before it is added.
  const hxgl::S_VECTOR4 offset{static_cast<float>(row[117]) * kAimStep, static_cast<float>(row[118]) * kAimStep,
                               static_cast<float>(row[119]) * kAimStep, 0.0f};
  hxgl::S_VECTOR4 turned;
  RotateVectorAboutY(&turned, &offset, own->Rotation.y);
  *out = hxgl::S_VECTOR4{own->Position.x + turned.x, own->Position.y + offset.y, own->Position.z + turned.z, 1.0f};
  return out;
}

int32_t GetActorActionValue(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor == nullptr ? 0 : actor->GetAction()->actionValue;
}

// A missing actor counts as having the bit, so callers need no separate test for one that is gone.
bool IsActorStatusBit8Set(int32_t index) { return ActorAt(index) == nullptr || TestStatusBit(index, 8); }

bool IsActorStatusBit28Set(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor != nullptr && IsCharacterActorKind(actor->GetStatus()->kind) && TestStatusBit(index, 28);
}

bool HasStatusFlagBit24(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor != nullptr && TestStatusFlags(actor->GetStatus(), 0x1000000u, 0);
}

bool IsArmsStatusBit12Set(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor != nullptr && IsArmsKind(actor->GetStatus()->kind) && TestStatusBit(index, 12);
}

bool IsActorActionMode2(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return false;
  const int32_t kind = actor->GetStatus()->kind;
  // These kinds answer false whatever their current entry holds.
  if (kind == 23 || kind == 24 || kind == 28 || kind == 29 || kind == 106) return false;
  const uint8_t* entry = actor->GetAction()->currentEntry;
  // The mode is the first byte of the current entry, and an actor without an entry has no mode.
  return entry != nullptr && entry[0] == 2;
}

int32_t GetActorStatusValue50(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr || !actor->GetStatus()->UsesAffinity()) return 0;
  return actor->GetStatus()->GetSpiritLevel();
}

bool IsActorStatus65OrGone(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor == nullptr || actor->GetStatus()->IsFirstWeaponForm();
}

bool IsActorStationary(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return false;
  const CActModulePositionBase* position = actor->GetPosition();
  // All three timers must have reached 0. SetActorTargetPlacement raises two of them to 60, so an
  // actor given a placement is not stationary while either stays above 0.
  return !(position->TurnRequestTime > 0.0f) && !(position->FaceRequestTime > 0.0f) &&
         !(position->FacePointTime > 0.0f);
}

bool GetActorModelPoint(int32_t index, hxgl::S_VECTOR4* out) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return false;
  actor->GetModel()->GetHeadPosition(out);
  return true;
}

float CallActorStatus132(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor == nullptr ? 0.0f : actor->GetStatus()->GetMoveSpeed();
}

bool GetActorLinkedIndex(int32_t index, int32_t* out) {
  *out = -1;
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return false;
  const CActModuleStatusBase* status = actor->GetStatus();
  if (!IsVehicleKind(status->kind) && status->kind != 44) return false;
  // The rider or operator; none (or one that left play) is the link unset.
  CActDataBase* rider = status->GetRider();
  if (rider == nullptr) return false;
  *out = rider->GetStatus()->index;
  // The rider's index is left in the output even when the answer is false: a rider at index 300
  // gives 300 and false. Callers must go by the return value and not by the output alone.
  return *out >= 0 && *out < 150;
}

// Not a plain query: the chosen actor has the added states linked to the caller's index processed
// before it is returned.
CActDataBase* PickNearestPartnerActor(ActorManager* manager, CActDataBase* actor) {
  if (manager == nullptr || actor == nullptr) return nullptr;
  const int32_t index = actor->GetStatus()->index;
  const hxgl::S_VECTOR4& from = actor->GetPosition()->Position;
  CActDataBase* nearest = nullptr;
  // This start value is also the reach: a candidate 100,000 or more away is never chosen.
  float nearestDistance = 100000.0f;
  constexpr int32_t kCategory0Limit = 300;
  for (int32_t i = 0; i < kCategory0Limit && manager->category0[i] != nullptr; ++i) {
    CActDataBase* candidate = manager->category0[i];
    // Only actors whose count of added states for this index is above 0 take part, and the actor
    // itself is left out.
    if (candidate == actor || candidate->GetAction()->CountAddedStates(index) <= 0) continue;
    const hxgl::S_VECTOR4& at = candidate->GetPosition()->Position;
    const float dx = at.x - from.x;
    const float dy = at.y - from.y;
    const float dz = at.z - from.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The strict comparison lets the earlier actor in the list win when two are equally far.
    if (distance < nearestDistance) {
      nearestDistance = distance;
      nearest = candidate;
    }
  }
  // Done after the walk, so only the final choice is processed and not every candidate that was
  // nearest for a while.
  if (nearest != nullptr) nearest->GetAction()->ProcessAddedStates(index);
  return nearest;
}

// ----------------------------------------------------- the actor of a player

int32_t GetPlayerActorIndex(int32_t player) {
  // Other player numbers give -1, which callers pass on to ActorAt and then treat as no actor.
  if (player != 0 && player != 1) return -1;
  return GetActorServices().playerActorIndex(player);
}

// Follows the player's actor to its type 6 partner in the pair registry, then that partner's model
// id to an arms type. A break anywhere on the way gives -1, as does a model id that MapArmsType
// does not list.
int32_t GetPlayerArmsPartnerType(int32_t player) {
  const int32_t own = GetPlayerActorIndex(player);
  if (ActorAt(own) == nullptr) return -1;
  const int32_t partner = FindSideListActorType6(&GetActorManager()->pairs, ActorAt(own));
  CActDataBase* arms = ActorAt(partner);
  if (arms == nullptr || !IsArmsKind(arms->GetStatus()->kind)) return -1;
  return MapArmsType(arms->GetStatus()->GetModelId());
}

bool FindActorSideInList(const ActorLink* const* list, int32_t playerSlot) {
  if (list == nullptr) return false;
  for (; *list != nullptr; ++list) {
    CActDataBase* actor = GetLinkedActor(*list);
    // A link whose actor has gone is passed over; only a null entry ends the list.
    if (actor != nullptr && actor->GetStatus()->PlayerSlotFromFlags() == playerSlot) return true;
  }
  return false;
}

bool IsPlayerItemEffectActive(int32_t player, int32_t item) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  if (actor == nullptr || item < 0 || item > 82) return false;
  return GetActorServices().isItemEffectActive(actor->GetAction(), item);
}

float GetPlayerActionPartScale(int32_t player) {
  const int32_t index = GetPlayerActorIndex(player);
  CActDataBase* actor = ActorAt(index);
  // The part scales apply to actors with edit data only; others keep their size with a factor of
  // 1.
  if (actor == nullptr || (actor->GetStatus()->SecondFlags() & kStatusSecondEditData) == 0) return 1.0f;
  const int32_t motion = actor->GetAction()->GetNodeId();
  if (motion > 4499) return 1.0f;
  // The four blocks of part motions; every other id (classes 5 and 0) takes
  // the model's scale alone.
  int32_t partClass = 0;
  // Motion 1580 falls in the second block, class 2. With a model scale of 0.9 and a part scale of
  // 1.1 the result is 0.99, while motion 1710 is past the last block and gives the 0.9 alone.
  if (motion >= 1541 && motion <= 1573) {
    partClass = 1;
  } else if (motion >= 1574 && motion <= 1606) {
    partClass = 2;
  } else if (motion >= 1607 && motion <= 1639) {
    partClass = 3;
  } else if (motion >= 1640 && motion <= 1709) {
    partClass = 4;
  }
  const float scale = actor->GetModel()->GetFactorB();
  if (partClass == 0) return scale;
  return scale * GetActorServices().extraPartScale(ResolveActorSlotId(index), partClass);
}

bool TestPlayerActorAction(int32_t player, int32_t code) {
  return QueryActorActionState(GetPlayerActorIndex(player), code);
}

bool IsPlayerActorModelReady(int32_t player) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  return actor != nullptr && actor->GetModel()->IsLoaded() && actor->GetModel()->IsDrawRequested();
}

const hxgl::S_VECTOR4* GetPlayerActorAnchorPoint(int32_t player) {
  return GetActorAnchorPoint(GetPlayerActorIndex(player));
}

const hxgl::S_VECTOR4* GetPlayerActorNode11Point(int32_t player) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  // Falls back to the zero point, where the anchor point query would fall back to the actor's
  // position.
  if (actor == nullptr || !actor->GetModel()->IsDrawRequested()) return ActorZeroPoint();
  return reinterpret_cast<const hxgl::S_VECTOR4*>(actor->GetModel()->GetNodeMatrix(11)->m[3]);
}

bool IsPlayerCameraMode() { return TestGameModeFlags(0x1000, 0x102); }

const hxgl::S_VECTOR4* GetBoundActorPosition(int32_t player) {
  // In camera mode the player's camera slot stands in for the actor. The direction and rotation
  // queries below switch on the same test, so the three answers describe the same thing.
  if (IsPlayerCameraMode()) {
    const ActorCameraSlot* slot = player == 0 || player == 1 ? GetActorServices().cameraSlot(player) : nullptr;
    return slot != nullptr ? &slot->position : ActorZeroPoint();
  }
  return GetActorPosition(GetPlayerActorIndex(player));
}

float GetBoundActorDirection(int32_t player) {
  if (IsPlayerCameraMode()) {
    const ActorCameraSlot* slot = player == 0 || player == 1 ? GetActorServices().cameraSlot(player) : nullptr;
    return slot != nullptr ? slot->facing : 0.0f;
  }
  return GetActorDirection(GetPlayerActorIndex(player));
}

const hxgl::S_VECTOR4* GetBoundActorRotation(int32_t player) {
  if (IsPlayerCameraMode()) {
    const ActorCameraSlot* slot = player == 0 || player == 1 ? GetActorServices().cameraSlot(player) : nullptr;
    return slot != nullptr ? &slot->rotation : ActorZeroPoint();
  }
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  return actor != nullptr ? actor->GetPosition()->GetRotation() : ActorZeroPoint();
}

hxgl::S_VECTOR4 GetPlayerArmsTarget(int32_t player) {
  const int32_t own = GetPlayerActorIndex(player);
  if (ActorAt(own) == nullptr) return *ActorZeroPoint();
  const int32_t partner = FindSideListActorType6(&GetActorManager()->pairs, ActorAt(own));
  CActDataBase* arms = ActorAt(partner);
  // Kind 44 alone is accepted here, where GetPlayerArmsPartnerType takes any arms kind.
  if (arms == nullptr || arms->GetStatus()->kind != 44) return *ActorZeroPoint();
  return arms->GetBehavior()->GetAimTarget();
}

void ApplyPlayerAbilityItems(int32_t player) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  if (actor == nullptr) return;
  const ActorServices& services = GetActorServices();
  for (int32_t k = 0; k < 3; ++k) {
    // Skills 45, 46 and 47 stand for items 7, 8 and 9 in that order: a level other than 0 in skill
    // 46 applies item 8. The items are independent, so one call may apply all three.
    if (services.playerWeaponSkillLevel(player, 45 + k) != 0) {
      services.applyItemToActor(actor, actor->GetAction(), 7 + k);
    }
  }
}

bool IsOtherPlayerMountId(int32_t player, int32_t id) {
  if (id < 150 || id > 299 || (player != 0 && player != 1) || !IsGameModeBit23Set()) return false;
  ActorBattlePlayerRecord other;
  // 1 - player swaps 0 and 1, which is why other player numbers are turned away above.
  if (!GetActorServices().battlePlayerRecord(1 - player, &other)) return false;
  // Mount word 4 of the other player matches id 154.
  return id == 150 + other.mountWord;
}

bool IsPlayer0LinkedToPlayer1() {
  const int32_t target = GetPlayerLinkTargetIndex(0);
  // The first test keeps two missing actors from matching as -1 and -1; the second rules out a
  // player linked to his own actor when both players share one.
  return target >= 0 && target != GetPlayerActorIndex(0) && target == GetPlayerActorIndex(1);
}

int32_t HoldPlayer0Actor() {
  ActorManager* manager = GetActorManager();
  const int32_t index = GetPlayerActorIndex(0);
  if (ActorAtIndex(manager, index) == nullptr) return -1;
  // The bit is added to the others, so a 0x4 set by SetLeadActorActionBit stays.
  manager->holdFlags[index] |= 0x2;
  return index;
}

// --------------------------------------------------------------- commands

namespace {

// The amount is either a percentage, turned into a factor, or a plain value; the duration is
// passed on unchanged in both cases.
void StartAddedStateOfKind(CActModuleActionBase* action, int32_t kind, int16_t duration, int16_t amount,
                           bool percent) {
  const float value = percent ? PercentFactor(amount) : static_cast<float>(amount);
  GetActorServices().startActorAddedState(action, kind, static_cast<float>(duration), value);
}

}  // namespace

void SetActorDirection(ActorManager* manager, int32_t index, float angle, const hxgl::S_VECTOR4* position) {
  CActDataBase* actor = ActorAtIndex(manager, index);
  if (actor == nullptr) return;
  CActModulePositionBase* placed = actor->GetPosition();
  placed->SetPositionFromVector(position);
  // The angle is wrapped by one turn only, so callers must not pass a sum of several turns.
  placed->Rotation.y = WrapAngleOnce(angle);
  if (IsVehicleKind(actor->GetStatus()->kind)) placed->ClearHeightUpdated();
}

// Nothing moves here: the point and angle are stored as requests, and the two timers set to 60
// mark them as active.
void SetActorTargetPlacement(ActorManager* manager, int32_t index, const hxgl::S_VECTOR4* point, float angle) {
  CActDataBase* actor = ActorAtIndex(manager, index);
  if (actor == nullptr) return;
  CActModulePositionBase* position = actor->GetPosition();
  position->FacePoint[0] = point->x;
  position->FacePoint[1] = point->y;
  position->FacePoint[2] = point->z;
  position->FaceRequestAngle = WrapAngleOnce(angle);
  position->FacePointTime = 60.0f;
  position->FaceRequestTime = 60.0f;
}

void MoveActorToPoint(int32_t index, const hxgl::S_VECTOR4* point, float angle) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return;
  hxgl::S_VECTOR4 target = *point;
  // The height comes from the actor's motion position, so only x and z of the given point count.
  // The change is made on a copy, leaving the caller's point as it was.
  target.y = actor->GetPosition()->GetMotionPosition()->y;
  SetActorTargetPlacement(GetActorManager(), index, &target, angle);
}

void CallActorStatus91(int32_t index, const hxgl::S_VECTOR4* point) {
  CActDataBase* actor = ActorAt(index);
  if (actor != nullptr) actor->GetStatus()->SetTargetPoint(point);
}

void PostKind43BehaviorEvent(ActorManager* manager, int32_t index, const hxgl::S_VECTOR4* point) {
  CActDataBase* actor = ActorAtIndex(manager, index);
  if (actor == nullptr) return;
  CActModuleStatusBase* status = actor->GetStatus();
  if (!IsArmsKind(status->kind)) return;
  CActModuleBehaviorBase* behavior = actor->GetBehavior();
  // The target goes in before the command, so the command is given with the new target in place.
  behavior->SetAimTarget(point);
  behavior->AimCommand(MapArmsType(status->GetModelId()), true);
}

void SetActorHeadTurnLimits(int32_t index, float value) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return;
  constexpr float kHalfPi = hxgl::kPi / 2.0f;
  constexpr float kQuarterPi = hxgl::kPi / 4.0f;
  // Both limits start at a quarter turn to each side, and the listed types narrow or replace one
  // or both: type 178 may turn only an eighth upward in value but keeps the full lower limit.
  float upper = kHalfPi;
  float lower = -kHalfPi;
  switch (actor->GetStatus()->GetCharaTypeId()) {
    case 177: lower = kHeadTurnSharedLowerLimit; break;
    case 178: upper = kQuarterPi; break;
    case 180:
      upper = kQuarterPi;
      lower = kHeadTurnSharedLowerLimit;
      break;
    default: break;
  }
  CActModuleModelBase* model = actor->GetModel();
  constexpr int32_t kHeadEffector = 8;
  model->SetPartFlag(kHeadEffector);
  // This vector is a parameter block and not a point: the actor index as a float, the given value,
  // then the upper and lower limit.
  const hxgl::S_VECTOR4 target{static_cast<float>(index), value, upper, lower};
  const hxgl::S_VECTOR4 extra{0.0f, 0.0f, 0.0f, 0.0f};
  model->SetFbIkEffector(kHeadEffector, &target, &extra);
  // Event actors rebuild their model to take the new limits.
  if (index >= 300 && index <= 449) model->RequestRefresh();
}

void CallActorModel118(int32_t index, int32_t value) {
  if (CActDataBase* actor = ActorAt(index)) actor->GetModel()->SetEyeLineTarget(0, 1, index, value);
}

void ClearActorEyeLineTarget(int32_t index) {
  // The zero flag and the two -1 values undo what CallActorModel118 sets on the same channel 0.
  if (CActDataBase* actor = ActorAt(index)) actor->GetModel()->SetEyeLineTarget(0, 0, -1, -1);
}

void SetLeadActorActionBit(bool on, bool notify) { SetLeadActorActionBit(GetActorManager(), on, notify); }

void SetLeadActorActionBit(ActorManager* manager, bool on, bool notify) {
  CActDataBase* lead = ActorAtIndex(manager, 0);
  if (lead == nullptr) return;
  constexpr uint64_t kLeadBit = uint64_t{1} << 14;
  CActModuleActionBase* action = lead->GetAction();
  if (on) {
    action->actionFlags |= kLeadBit;
  } else {
    action->actionFlags &= ~kLeadBit;
  }
  // The hold flag is raised on switching the bit off as well as on, and only when the caller asks
  // for it.
  if (notify) manager->holdFlags[0] |= 0x4;
}

bool IsLeadActorActionBitSet() {
  CActDataBase* lead = ActorAt(0);
  return lead != nullptr && (lead->GetAction()->actionFlags & (uint64_t{1} << 14)) != 0;
}

void StartActorAddedState49(CActModuleActionBase* action, int16_t duration, int16_t amount, bool percent) {
  StartAddedStateOfKind(action, 49, duration, amount, percent);
}

void StartActorAddedState50(CActModuleActionBase* action, int16_t duration, int16_t amount, bool percent) {
  StartAddedStateOfKind(action, 50, duration, amount, percent);
}

void ApplyItemToActor(int32_t index, int32_t item) {
  CActDataBase* actor = ActorAt(index);
  // Actors of other kinds are passed over silently, so callers may offer an item to any index.
  if (actor != nullptr && IsCharacterActorKind(actor->GetStatus()->kind)) {
    GetActorServices().applyItemToActor(actor, actor->GetAction(), item);
  }
}

void ApplyItemToUnitActor(int32_t unit, int32_t item) {
  ActorUnitRecord record;
  if (GetActorServices().unitRecord(unit, &record)) ApplyItemToActor(record.actor, item);
}

void SetActorInputParam(int32_t index, float value) { SetActorInputParam(GetActorManager(), index, value); }

void SetActorInputValue(int32_t index, float value, uint32_t count) {
  CActDataBase* actor = ActorAt(index);
  // Bit 8 marks a dead actor (DamageAndReport sets it), and input for a dead actor is dropped.
  if (actor != nullptr && !TestStatusBit(index, 8)) actor->GetInput()->SetDirection(value, count);
}

void SetActorStatusBit44(int32_t index) {
  // The second argument is the upper flag word, where 0x1000 is bit 12, or bit 44 counted over all
  // 64.
  if (CActDataBase* actor = ActorAt(index)) actor->GetStatus()->SetFlags(0, 0x1000u);
}

void StartActorAction3(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  // An actor with bit 16 set is not started; IsActorCode22Ready refuses on the same bit.
  if (actor != nullptr && !TestStatusBit(index, 16)) actor->GetAction()->Start();
}

void CallActorModel55(int32_t index) {
  if (CActDataBase* actor = ActorAt(index)) actor->GetModel()->ReleaseFbIkEffector(8);
}

void CallActorModel119(int32_t index, int32_t value) {
  if (CActDataBase* actor = ActorAt(index)) actor->GetModel()->SetReinsEvent(true, value);
}

namespace {

// Status slot 120 with (amount, 0); a true answer reports the unit to the
// battle and marks the actor dead (flag bit 8). The actor or null.
CActDataBase* DamageAndReport(ActorManager* manager, int32_t index, float amount) {
  CActDataBase* actor = ActorAtIndex(manager, index);
  // Null means either no actor or damage that was not answered with true, so a returned actor
  // always has been reported and marked dead in this call.
  if (actor == nullptr || !actor->GetStatus()->Damage(amount, false)) return nullptr;
  GetActorServices().reportUnit(index);
  actor->GetStatus()->SetFlags(0x100u, 0);
  return actor;
}

}  // namespace

void DamageActorStrength(ActorManager* manager, int32_t index, float amount) {
  DamageAndReport(manager, index, amount);
}

void RunUnitActorAction(int32_t index, int32_t record) {
  CActDataBase* actor = ActorAt(index);
  // Effect records describe officers: only unit slots with unit kinds.
  if (index >= kUnitActorLimit || actor == nullptr || !IsCharacterActorKind(actor->GetStatus()->kind)) return;
  GetActorServices().applyEffectRecord(actor, actor->GetAction(), record);
}

// The actor is passed twice, so the attack starts from it and names it again as the second party.
// The direction comes from its yaw and the point lies at half its body height.
void EmitAttackAtSelf(CActDataBase* actor, int32_t kind, float value, int32_t extra) {
  if (actor == nullptr) return;
  const CActModulePositionBase* position = actor->GetPosition();
  const hxgl::S_VECTOR4 direction = FacingOfYaw(position->Rotation.y);
  hxgl::S_VECTOR4 point = position->Position;
  point.y += 0.5f * actor->GetStatus()->GetBodyHeight();
  GetActorServices().emitAttackDirected(&direction, actor, actor, kind, nullptr, &point, value, extra);
}

void DamageActorAndSetActionState(ActorManager* manager, int32_t index) {
  // The follow-up request is posted only when the 1000 damage is answered with true; an actor that
  // withstands it gets the damage alone.
  if (CActDataBase* actor = DamageAndReport(manager, index, 1000.0f)) {
    GetActorServices().postFatalDamageRequest(actor->GetAction());
  }
}

namespace {

float ChangeOf(int16_t amount, bool percent, float full) {
  // An amount of -20 with a full value of 500 gives -100 as a percentage and -20 as a plain
  // change.
  return percent ? static_cast<float>(amount) / 100.0f * full : static_cast<float>(amount);
}

}  // namespace

void ChangeActorStrength(CActModuleStatusBase* status, int16_t amount, bool percent) {
  // The record is read only for an index within the unit range. Elsewhere the full value is 0, so
  // a percentage changes nothing while a plain amount still counts.
  const float full = status->index >= 0 && status->index < kUnitActorLimit ? UnitStatusRecordOf(status->index).maxStrength
                                                                          : 0.0f;
  const float change = ChangeOf(amount, percent, full);
  // The sign picks the call and is removed for damage, so both receive an amount that is not
  // negative. A change of 0 takes the damage branch with 0.
  if (change > 0.0f) {
    status->Heal(change);
  } else {
    status->Damage(-change, true);
  }
}

void ChangeActorGauge(CActModuleStatusBase* status, int16_t amount, bool percent) {
  // The full gauge is taken as 500, so 10 percent is a change of 50.
  const float change = ChangeOf(amount, percent, 500.0f);
  if (change > 0.0f) {
    status->AddRanbuGauge(change);
  } else {
    status->DrainRanbuGauge(-change, true);
  }
}

bool ChooseSideFlourish(CActDataBase* actor, SideFlourishChoice* out) {
  if (actor == nullptr) return false;
  const uint32_t sides = actor->GetStatus()->FirstFlags() & kStatusPlayerMask;
  if (sides == 0) return false;  // no player side: no actor to pick
  // The table length has to match the mask 0x3 below, which gives 0..3.
  static constexpr int32_t kFlourishTypes[4] = {4, 7, 8, 9};
  // With both side bits set the first one wins. The result is used as an actor index, 0 or 1.
  out->pickedActor = (sides & 0x1u) != 0 ? 0 : 1;
  // NextRandom answers the new state from bit 16 up.
  out->objectType = kFlourishTypes[NextRandom() & 0x3u];
  return true;
}

bool SpawnSideFlourish(CActDataBase* actor) {
  SideFlourishChoice choice{};
  if (!ChooseSideFlourish(actor, &choice)) return false;
  // Copied before the first spawn, so both objects appear at the same point whatever spawning does
  // to the actor.
  const hxgl::S_VECTOR4 at = *GetActorPosition(choice.pickedActor);
  SpawnObjectActor(0, &at, kSideFlourishDirectionRange, -1, 0);
  SpawnObjectActor(choice.objectType, &at, -kSideFlourishDirectionRange, -1, 0);
  return true;
}

// ------------------------------------------------------- further accessors

bool IsActorSlotUsed(int32_t index) { return ActorAt(index) != nullptr; }

// Compares addresses only and never reads through the given pointer, so it can be asked about an
// actor that may already be gone. Null counts as an entry.
bool IsActorTableEntry(const CActDataBase* actor) {
  if (actor == nullptr) return true;
  const ActorManager* manager = GetActorManager();
  if (manager == nullptr) return false;
  for (const CActDataBase* entry : manager->actors) {
    if (entry == actor) return true;
  }
  return false;
}

bool IsActorActionValueAtLeast(int32_t index, uint32_t value) {
  CActDataBase* actor = ActorAt(index);
  // Compared without sign, so a value below 0 would count as very large and pass.
  return actor != nullptr && static_cast<uint32_t>(actor->GetAction()->actionValue) >= value;
}

uint64_t GetActorInputWord(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor == nullptr ? 0 : actor->GetInput()->GetInputWord();
}

uint64_t GetPlayerInputWord(int32_t player) { return GetActorInputWord(GetPlayerActorIndex(player)); }

const hxgl::S_VECTOR4* GetActorSecondPosition(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor == nullptr ? ActorZeroPoint() : &actor->GetPosition()->PreviousPosition;
}

const hxgl::S_VECTOR4* GetBoundSecondPosition() {
  if (IsPlayerCameraMode()) {
    // A camera slot is asked for its current position here, since no earlier one is read from it.
    // Unlike the other bound queries, this one is for player 0 alone.
    const ActorCameraSlot* slot = GetActorServices().cameraSlot(0);
    return slot != nullptr ? &slot->position : ActorZeroPoint();
  }
  return GetActorSecondPosition(GetPlayerActorIndex(0));
}

bool AreActorStatusBits4And5Set(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  // Both bits are needed: 0x10 without 0x20 answers false.
  return actor != nullptr && (actor->GetStatus()->FirstFlags() & 0x30u) == 0x30u;
}

bool IsStatusLifeLow(CActModuleStatusBase* status) {
  if (status == nullptr) return false;
  const float maximum = status->GetMaxLife();
  // No maximum (a module without a unit): no ratio, since the division would
  // give infinity or nothing.
  if (!(maximum > 0.0f)) return false;
  // One fifth itself counts as low: 200 of 1000 answers true, 201 does not.
  return status->GetLife() / maximum <= 0.2f;
}

bool IsActorStrengthLow(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return false;
  return IsStatusLifeLow(actor->GetStatus());
}

bool IsPlayerStrengthLow(int32_t player) { return IsActorStrengthLow(GetPlayerActorIndex(player)); }

void SetActorStatusBit28(int32_t index, bool on) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr || !IsCharacterActorKind(actor->GetStatus()->kind)) return;
  if (on) {
    actor->GetStatus()->SetFlags(0x10000000u, 0);
  } else {
    actor->GetStatus()->ClearFlags(0x10000000u, 0);
  }
}

void SetPlayerStatusBit30Or29(int32_t player, bool on) {
  if (CActDataBase* actor = ActorAt(GetPlayerActorIndex(player))) {
    // The switch picks which bit is set; the other bit is not cleared, so calls with both values
    // leave both set.
    actor->GetStatus()->SetFlags(on ? 0x40000000u : 0x20000000u, 0);
  }
}

void SetPlayerStatusBit39(int32_t player, bool on) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  if (actor == nullptr) return;
  if (on) {
    // 0x80 in the upper word is bit 39 counted over all 64.
    actor->GetStatus()->SetFlags(0, 0x80u);
  } else {
    actor->GetStatus()->ClearFlags(0, 0x80u);
  }
}

int32_t GetPlayerLinkTargetIndex(int32_t slot) {
  const ActorManager* manager = GetActorManager();
  if (manager == nullptr || slot < 0 || slot > 1) return -1;
  const uint32_t handle = manager->playerLinks.targetHandle[slot];
  // The index is taken from the handle only while its actor is alive, so a link to an actor that
  // has gone reads as no link.
  return IsActorHandleAlive(handle) ? static_cast<int32_t>(handle & 0xFFFFFFu) : -1;
}

bool IsPlayerLinkTargetIndex(int32_t slot, int32_t index) {
  // Without the first test, asking for index -1 would match a player who has no target.
  const int32_t target = GetPlayerLinkTargetIndex(slot);
  return target >= 0 && target == index;
}

bool IsPlayerLinkTargetAlive(int32_t slot) { return GetPlayerLinkTargetIndex(slot) >= 0; }

void StartPlayerActorAction3(int32_t player) { StartActorAction3(GetPlayerActorIndex(player)); }

void PostKind43BehaviorEvent(int32_t index, const hxgl::S_VECTOR4* point) {
  PostKind43BehaviorEvent(GetActorManager(), index, point);
}

void DamageActorStrength(int32_t index, float amount) { DamageActorStrength(GetActorManager(), index, amount); }

void DamageActorAndSetActionState(int32_t index) { DamageActorAndSetActionState(GetActorManager(), index); }

void SetActorInputParam(ActorManager* manager, int32_t index, float value) {
  if (CActDataBase* actor = ActorAtIndex(manager, index)) actor->GetInput()->SetSubDirection(value, 14400);
}

void ClearActorReinsEvent(int32_t index) {
  if (CActDataBase* actor = ActorAt(index)) actor->GetModel()->SetReinsEvent(false, -1);
}

bool GetPlayerModelPoint(int32_t player, hxgl::S_VECTOR4* out) {
  return GetActorModelPoint(GetPlayerActorIndex(player), out);
}

// The listed kinds answer false before any side is compared. For the rest the hostility service
// decides, seen from player 0's actor, and without that actor nobody opposes.
bool IsActorOpposingPlayer(CActDataBase* actor) {
  if (actor == nullptr) return false;
  const int32_t kind = actor->GetStatus()->kind;
  // The model-make kind sets hold officers and soldiers (9..17, 19, 21..25)
  // and not the arms: they do not say who fights the player, so only the
  // arms join the kinds listed here.
  const bool neverOpposes = (kind >= 32 && kind <= 42) || kind == 46 || (kind >= 49 && kind <= 86) || kind == 125 ||
                            kind == 126 || IsArmsKind(kind);
  if (neverOpposes) return false;
  CActDataBase* player = ActorAt(GetPlayerActorIndex(0));
  return player != nullptr && GetActorServices().isTargetHostile(player, actor, false);
}

void SetActorPositionParam(int32_t index, float value) {
  if (CActDataBase* actor = ActorAt(index)) actor->GetPosition()->SetGroundHeight(value);
}

int32_t GetPlayerGroundSurfaceId(int32_t player) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  return actor != nullptr ? actor->GetPosition()->GetGroundSurfaceId() : -1;
}

const hxgl::S_MATRIX44* GetPlayerShadowMatrix(int32_t player) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  // The matrix handed out is the model's bounding box. A missing actor gives null here, so callers
  // have to test the pointer.
  return actor != nullptr ? actor->GetModel()->GetBoundingBox() : nullptr;
}

int32_t GetPlayerAwakeCount(int32_t player) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  return actor != nullptr ? actor->GetStatus()->GetAwakeCount() : 0;
}

void LockActorMotionRoot(int32_t index) {
  if (CActDataBase* actor = ActorAt(index)) actor->GetMotion()->SetRootLock(true);
}

bool GetActorHeadAngles(int32_t index, hxgl::S_VECTOR4* out) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr || out == nullptr) return false;
  actor->GetModel()->GetHeadAngles(out);
  return true;
}

void SetActorInputWord(int32_t index, uint64_t word) {
  CActDataBase* actor = ActorAt(index);
  // Input words for a dead actor are dropped, as in SetActorInputValue.
  if (actor == nullptr || TestStatusBit(index, 8)) return;
  actor->GetInput()->SetInputWord(word);
}

int32_t GetPlayerRecordMountWord(int32_t player) {
  ActorBattlePlayerRecord record;
  // The answer 0 covers a bad player number, a missing record and a mount word that is really 0.
  if ((player != 0 && player != 1) || !GetActorServices().battlePlayerRecord(player, &record)) return 0;
  return record.mountWord;
}

bool GetPlayerFramingPoints(int32_t player, hxgl::S_VECTOR4* first, hxgl::S_VECTOR4* second) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  if (actor == nullptr || first == nullptr || second == nullptr) return false;
  return actor->GetAction()->GetFramingPoints(first, second) != 0;
}

bool GetPlayerFramingDistanceHint(int32_t player, float* out) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  return actor != nullptr && out != nullptr && actor->GetAction()->GetFramingDistanceHint(out);
}

bool GetPlayerFramingDistanceHintB(int32_t player, float* out) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  return actor != nullptr && out != nullptr && actor->GetAction()->GetFramingDistanceHintB(out);
}

const hxgl::S_VECTOR4* GetPlayerCollisionCorrection(int32_t player) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  return actor != nullptr ? &actor->GetPosition()->CollisionCorrection : ActorZeroPoint();
}

// Takes the actor as present, so callers test for null first. An actor at height 10 with a body
// height of 180 has its middle at 100; x and z are unchanged.
hxgl::S_VECTOR4 ActorMiddlePoint(CActDataBase* actor) {
  hxgl::S_VECTOR4 middle = actor->GetPosition()->Position;
  middle.y += actor->GetStatus()->GetBodyHeight() * 0.5f;
  return middle;
}

void SpawnActorEffectAtMiddle(int32_t index, int32_t entry) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return;
  const hxgl::S_VECTOR4 middle = ActorMiddlePoint(actor);
  GetActorServices().spawnActorEffectDirected(entry, &middle, actor);
}

bool IsActorVisible(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return false;
  const hxgl::S_VECTOR4 middle = ActorMiddlePoint(actor);
  // Judged by the middle point alone, for view 0.
  return !IsActorCulledForView(0, &middle, 0.0f);
}

CActDataBase* GetLinkedActor(const ActorLink* link) {
  // The handle is checked before the pointer is given out, because the pointer by itself does not
  // show that its actor has gone.
  if (link == nullptr || link->actor == nullptr || !IsActorHandleAlive(link->handle)) return nullptr;
  return link->actor;
}

void ClearActorLink(ActorLink* link) {
  if (link != nullptr) *link = ActorLink{kNoActorHandle, nullptr};
}

bool LinkActorIndex(int32_t index, ActorLink* link) {
  if (link == nullptr) return false;
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) {
    // A failed link is cleared, so the link cannot go on naming the actor it held before.
    ClearActorLink(link);
    return false;
  }
  MakeActorHandle(actor, link);
  return true;
}

int32_t CheckedLinkIndex(int16_t index, const ActorLink* link) {
  // Below 300 the index counts only with a live handle: 299 with a dead one gives -1. From 300 up,
  // and for negative values, the index is returned as it is, matching pair requests, which carry a
  // handle only below 300.
  if (index >= 0 && index < 300) return link != nullptr && IsActorHandleAlive(link->handle) ? index : -1;
  return index;
}

float GetActorSoundValue(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return -1.0f;
  const int32_t kind = actor->GetStatus()->kind;
  // These kinds give -1, the same answer as a missing actor.
  if (kind >= 49 && kind <= 56) return -1.0f;
  return actor->GetAction()->GetActionTime();
}

int32_t GetUnitActorMotionId(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr || !IsCharacterActorKind(actor->GetStatus()->kind)) return -1;
  return actor->GetAction()->GetNodeId();
}

bool IsLeadActorMount() {
  CActDataBase* lead = ActorAt(0);
  return lead != nullptr && IsVehicleKind(lead->GetStatus()->kind);
}

bool IsBattleUnitFlag4Or20(int32_t unit) {
  if (unit < 0 || unit >= kUnitActorLimit) return false;
  // 0x24 joins the flags 0x4 and 0x20, and either one is enough.
  return (UnitStatusRecordOf(unit).flags & 0x24u) != 0;
}

int32_t GetPlayerBehaviorValue(int32_t player) {
  CActDataBase* actor = ActorAt(GetPlayerActorIndex(player));
  if (actor == nullptr || !actor->GetBehavior()->HasPendingActor()) return -1;
  return actor->GetBehavior()->GetPendingActor();
}

void CollectFlaggedUnitActors(const uint32_t set[5], const uint32_t cleared[5], int32_t* count,
                              CActDataBase* list[150]) {
  *count = 0;
  for (int32_t i = 0; i < kUnitActorLimit; ++i) {
    const uint32_t bit = 1u << (i % 32);
    // Unit 37 is bit 5 of word 1. A unit is taken when its bit is in the first set and not in the
    // second, so the second set wins where both have it.
    if ((set[i / 32] & bit) == 0 || (cleared[i / 32] & bit) != 0) continue;
    // Units without an actor leave no gap: the list is packed in rising index order, and entries
    // past the count are not written.
    if (CActDataBase* actor = ActorAt(i)) list[(*count)++] = actor;
  }
}

hxgl::S_VECTOR4 FixedPointToVector(const int16_t values[4]) {
  // 10000 stands for 1.0, so -5000 becomes -0.5 and the range ends near 3.28 either way.
  return hxgl::S_VECTOR4{static_cast<float>(values[0]) / 10000.0f, static_cast<float>(values[1]) / 10000.0f,
                         static_cast<float>(values[2]) / 10000.0f, static_cast<float>(values[3]) / 10000.0f};
}

// ------------------------------------------------- the operation value pool

int32_t TakeOperationEntry(ActorOperationPool* pool) {
  // The count is raised by compare and exchange, so two threads never get the same entry and the
  // count never passes the capacity. Relaxed order is enough because only the number has to be
  // unique; what the entry holds is written afterwards by its taker.
  std::atomic_ref<int32_t> used(pool->used);
  int32_t taken = used.load(std::memory_order_relaxed);
  do {
    if (taken < 0 || taken >= kOperationValueCapacity) return -1;
  } while (!used.compare_exchange_weak(taken, taken + 1, std::memory_order_relaxed));
  return taken;
}

bool AddActorAttachment(ActorOperationPool* pool, ActorOperationList* list, const hxgl::S_MATRIX44* rotation,
                        uint8_t argument) {
  ActorOperationEntry** slot = nullptr;
  // The list slot is looked for before the pool is touched, since entries cannot be given back one
  // by one and a full list would otherwise use one up. The search is not atomic, so a list must be
  // filled by one thread at a time; only the pool may be shared.
  for (ActorOperationEntry*& candidate : list->slots) {
    if (candidate == nullptr) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) return false;  // ten taken: nothing may be written past them
  const int32_t taken = TakeOperationEntry(pool);
  if (taken < 0) {
    *slot = nullptr;
    return false;
  }
  // The value and the entry share the number taken, so reserving one reserves the other.
  hxgl::S_VECTOR4* value = &pool->values[taken];
  hxgl::MatrixToQuat(value, rotation);
  ActorOperationEntry* entry = &pool->entries[taken];
  *entry = ActorOperationEntry{value, 9, argument};
  *slot = entry;
  return true;
}

void ClearActorOperationPool(ActorOperationPool* pool) {
  // Lists that still point at these entries are not cleared here and would find a null value, so
  // they must be reset along with the pool. The count is written plainly, so nobody may be taking
  // entries meanwhile.
  for (ActorOperationEntry& entry : pool->entries) entry = ActorOperationEntry{nullptr, 0xFF, 0xFF};
  pool->used = 0;
}
