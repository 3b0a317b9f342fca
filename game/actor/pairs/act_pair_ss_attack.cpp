/*
 * Runs the life of an attack's spawned object beside its attacker, from its entry in the owner's
 * group list to its deletion. The set-up stores a handle and a list entry, the action and
 * pre-physics steps read the definition row and move, aim or throttle the object, and the release
 * undoes the list entry and deletes it. The table and row have to be set before the set-up, since
 * without them just the handle is stored. The handle is tested before the object is touched in the
 * steps, because the object can die before its pair. A stepped bit in the pair's flags marks
 * first-step work.
 */
#include "game/actor/pairs/act_pair_ss_attack.h"

#include <algorithm>
#include <cmath>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/pairs/actor_enclosures.h"
#include "game/actor/pairs/actor_pair_queries.h"
#include "game/actor/pairs/attack_object_def.h"
#include "game/actor/pairs/attack_objects.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "game/actor/status/act_module_status_object.h"
#include "game/battle/mode/battle_mode_state.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

constexpr uint32_t kNoHandle = 0xFFFFFFFFu;
// Set in the pair's own flags by the first pre-physics step. It guards one-time work there, and
// for a blown object it also switches PostUpdate to its carrier tests.
constexpr uint32_t kStepped = 0x1;
constexpr uint32_t kObjectCollisionMark = 0x2;
constexpr uint64_t kObjectMarked = 0x80;  // the object's action flag
constexpr uint32_t kObjectResting = kStatusRebuildCollision;
constexpr int32_t kEnclosureDState = 20;
constexpr int32_t kCarryingState = 11;
constexpr float kCarriedHeight = 90.0f;
// A frame step this small counts as a stopped clock. The velocity code divides a move by the step,
// so it leaves the old velocity in place instead of dividing by about zero.
constexpr float kTinyStep = 1.1920929e-05f;
constexpr int32_t kMaxHumanPartners = 32;
constexpr uint32_t kObjectPlaced = 0x200;    // the placed object's status flag
constexpr uint64_t kObjectLetGo = 0x8;       // the placed object's action flag
constexpr uint64_t kObjectFollowsNode = 0x10;  // the object's action flag
constexpr float kMaxCarriedWeight = 3.0f;
constexpr int32_t kMaxOrbitPartners = 32;
constexpr float kPlacedGroundProbeRise = 100.0f;
constexpr float kHighestPlacedGround = 30000.0f;

// The slot has to hold this very pointer, so an actor whose index now belongs to another one
// counts as out of the table.
bool InTable(CActDataBase* actor) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || actor == nullptr) return false;
  const int32_t index = actor->GetStatus()->index;
  return index >= 0 && index <= kLastActorIndex && manager->actors[index] == actor;
}

// The cast gives null for an actor with another kind of status, so one null test at the caller
// covers both a missing object and a wrong one.
CActModuleStatusObject* ObjectStatus(CActDataBase* object) {
  return object != nullptr ? dynamic_cast<CActModuleStatusObject*>(object->GetStatus()) : nullptr;
}

CActDataBase* CarrierOf(CActDataBase* object) {
  CActModuleStatusObject* status = ObjectStatus(object);
  return status != nullptr ? status->carrier.Get() : nullptr;
}

float Distance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Negative indices are dropped here because NearerPlayer answers -1 for no player and its result
// is passed in untested.
void PairForDamage(ActorManager* manager, int32_t object, int32_t victim) {
  if (manager == nullptr || object < 0 || victim < 0) return;
  AddDamagePair(&manager->contacts.damage, object, victim);
}

// Player 1's actor, or player 2's in a two-player battle when it stands
// strictly nearer to the owner; -1 for none.
int32_t NearerPlayer(CActDataBase* owner) {
  const ActorServices& services = GetActorServices();
  const int32_t first = services.playerActorIndex(0);
  const int32_t second = TestGameModeFlags(kModeTwoPlayerBattle, 0) ? services.playerActorIndex(1) : -1;
  CActDataBase* a = ActorAt(first);
  CActDataBase* b = ActorAt(second);
  if (b == nullptr) return a != nullptr ? first : -1;
  if (a == nullptr) return second;
  const hxgl::S_VECTOR4& at = owner->GetPosition()->Position;
  return Distance(b->GetPosition()->Position, at) < Distance(a->GetPosition()->Position, at) ? second : first;
}

}  // namespace

// The area test uses the raised probe, not the point itself. The higher surface wins and is then
// clamped: heights of -50 and -20 give -20, which becomes 0.
float ProbePlacedObjectGround(const hxgl::S_VECTOR4& point) {
  const ActorServices& services = GetActorServices();
  const hxgl::S_VECTOR4 probe{point.x, point.y + kPlacedGroundProbeRise, point.z, point.w};
  if (!services.isInsideStageArea(&probe)) return 0.0f;
  const float ground = std::max(services.terrainHeightAt(&probe), services.collisionHeightAt(&probe));
  return std::clamp(ground, 0.0f, kHighestPlacedGround);
}

// With places left, an object at rest 0 takes one, is set to 2 and returns false. The next two
// calls return true as the count goes 2, 1, 0, and the fourth may be active again, so an object is
// active at most one call in three.
bool StepBlowThrottle(uint32_t* restFrames, uint32_t* budget) {
  if (*restFrames > 0) {
    --*restFrames;
    return true;
  }
  // The rest count stays 0 when the budget is spent, so the object tries for a place again at its
  // next step rather than starting a new rest.
  if (*budget >= kBlowBudgetPerFrame) return true;
  ++*budget;
  *restFrames = kBlowRestFrames;
  return false;
}

// ------------------------------------------------------------ shared parts

void CActPairAttackObject::SetDefinition(const void* table, uint16_t id) {
  // The table is an array of row pointers and is kept by address, so it has to stay valid until
  // the release clears it.
  definitions = static_cast<const AttackObjectDef* const*>(table);
  definitionId = id;
}

bool CActPairAttackObject::MatchesDefinitionId(int32_t id) {
  // Without a table even id 0 fails, which matters because a released pair's row is 0. Comparing
  // in 64 bits keeps a negative id from matching a large unsigned row.
  return definitions != nullptr && static_cast<int64_t>(definitionId) == id;
}

const AttackObjectDef* CActPairAttackObject::Definition() const {
  // The row is used as a plain index, so whoever sets it must give one inside the table.
  return definitions != nullptr ? definitions[definitionId] : nullptr;
}

void CActPairAttackObject::SetupObject() {
  // The handle is stored before the definition is tested, so the release can still delete the
  // object of a pair without a definition.
  partnerHandle = partner != nullptr ? MakeActorHandle(partner) : kNoHandle;
  const AttackObjectDef* def = Definition();
  if (def == nullptr || owner == nullptr || partner == nullptr) return;
  CActModuleActionBase* action = owner->GetAction();
  if (def->maxCount != 0 && def->group >= 0) {
    const int32_t live = CountAttackObjects(action, def->group);
    // The extra 1 makes room for the new object. With a limit of 3 and 5 live, three are removed,
    // and the add below brings the group back to 3.
    for (int32_t over = live - def->maxCount + 1; over > 0; --over) {
      const int32_t oldest = PopOldestAttackObject(def->group, action);
      if (oldest < 0) break;
      // A popped index may no longer have an actor; its list entry is gone either way and the loop
      // goes on.
      if (CActDataBase* object = ActorAt(oldest)) DeleteActor(object, false, false);
    }
    // Added after the trimming, so the new object can't be picked as one of the old ones to
    // delete.
    AddAttackObject(action, partner->GetStatus()->index);
  }
  // This counter is separate from the group list: it also rises for a definition with no limit or
  // no group, and the release lowers it by the same flag.
  if ((def->flags & kAttackDefCounted) != 0) ++action->attackObjectCounter;
}

// The definition is read before it is cleared at the end, as it tells which list and counter to
// undo. A second call finds no definition and no handle and so changes nothing.
void CActPairAttackObject::ReleaseObject() {
  const AttackObjectDef* def = Definition();
  // An owner that left the table keeps no list of ours any more.
  if (def != nullptr && InTable(owner)) {
    CActModuleActionBase* action = owner->GetAction();
    if (def->maxCount != 0 && def->group >= 0 && partnerHandle != kNoHandle) {
      // The index comes from the handle's low 24 bits rather than from the object, which may
      // already be gone. A handle of 0x05000012 gives 18.
      RemoveAttackObject(static_cast<int32_t>(partnerHandle & 0xFFFFFFu), action);
    }
    // The test above 0 keeps the counter from going negative if it was already brought down
    // elsewhere.
    if ((def->flags & kAttackDefCounted) != 0 && action->attackObjectCounter > 0) --action->attackObjectCounter;
  }
  // An object that has already left play is skipped, so it isn't deleted twice.
  if (partnerHandle != kNoHandle && IsActorHandleAlive(partnerHandle)) DeleteActor(partner, false, false);
  partnerHandle = kNoHandle;
  definitions = nullptr;
  definitionId = 0;
}

void CActPairAttackObject::RegisterEnclosures(bool allFamilies) {
  const AttackObjectDef* def = Definition();
  ActorManager* manager = GetActorManager();
  if (def == nullptr || manager == nullptr || owner == nullptr || !IsActorHandleAlive(partnerHandle)) return;
  UnitGroupBlock* block = &manager->unitGroups;
  const uint16_t second = def->secondFlags;
  // The marker is handed over before the families are registered below; keep this ahead of them.
  if (allFamilies && (second & kAttackDefMarker) != 0) HandOverEnclosureMarker(block, partner);
  if ((second & kAttackDefEnclosureA) != 0) RegisterEnclosureObjectA(owner, block, partner);
  if (!allFamilies) return;
  if ((second & kAttackDefEnclosureB) != 0) RegisterEnclosureObjectB(owner, block, partner);
  // Families C and D are entered just while the object's action is at its start, whereas A and B
  // are entered at each call. The owner's state then picks one of the two, not both.
  if ((second & kAttackDefEnclosureCD) != 0 && partner->GetAction()->GetActionTime() <= 0.0f) {
    if (owner->GetAction()->TestActionState(kEnclosureDState)) {
      RegisterEnclosureObjectD(owner, block, partner);
    } else {
      RegisterEnclosureObjectC(owner, block, partner);
    }
  }
}

void CActPairAttackObject::MarkObjectCollision() {
  const AttackObjectDef* def = Definition();
  if (def != nullptr && (def->flagsWord & kAttackDefCollisionFlag) != 0) {
    // The object is used without a test here, so callers check its handle first.
    partner->GetCollision()->flags |= kObjectCollisionMark;
  }
}

void CActPairAttackObject::PlaceAtSpawnPoint() {
  const AttackObjectDef* def = Definition();
  CActModuleStatusObject* status = ObjectStatus(partner);
  // Without the every-step flag the status point keeps its earlier value. Kind 5 reads that point
  // as its target later in the same step.
  if (def == nullptr || status == nullptr || (def->flagsWord & kAttackDefSpawnEveryStep) == 0) return;
  const hxgl::S_VECTOR4 point = ComputeAttackSpawnPoint(owner, def);
  status->point[0] = point.x;
  status->point[1] = point.y;
  status->point[2] = point.z;
  status->point[3] = point.w;
}

void CActPairAttackObject::LinkToOwnerNode() {
  const AttackObjectDef* def = Definition();
  if (def == nullptr || def->group < 0 || owner == nullptr || !IsActorHandleAlive(partnerHandle)) return;
  auto link = [&](CActDataBase* source) {
    CActModuleActionBase* sourceAction = source->GetAction();
    // A source without a node for the group leaves the earlier link and flag as they are; nothing
    // here clears them.
    if (!HasLinkedNode(sourceAction, def->group)) return;
    CActModuleActionBase* action = partner->GetAction();
    action->actionFlags |= kObjectFollowsNode;
    action->linkedNode = static_cast<int16_t>(FindLinkedNode(def->group, sourceAction));
  };
  // The owner goes first and the master second, so the later write replaces the node number.
  // Swapping them would let the owner's node win.
  link(owner);
  // A clone's objects also follow its master's node; that match wins.
  if (!IsCloneKind(owner->GetStatus()->kind)) return;
  const auto* clone = dynamic_cast<const CActModuleStatusCloneUnit*>(owner->GetStatus());
  CActDataBase* master = clone != nullptr ? clone->Master() : nullptr;
  if (master != nullptr) link(master);
}

// -------------------------------------------------------------- kind 5

void CActPairLv1SSAttack::StepAction() {
  const AttackObjectDef* def = Definition();
  if (def == nullptr) return;
  if ((def->secondFlags & kAttackDefEnclosureA) != 0) {
    ActorManager* manager = GetActorManager();
    // A missing manager also skips the link, since there is no enclosure record to ask.
    if (manager == nullptr || !HadEnclosureLastFrame(owner, &manager->unitGroups)) return;
  }
  LinkToOwnerNode();
}

void CActPairLv1SSAttack::StepPrePhysics() {
  if (owner == nullptr || !IsActorHandleAlive(partnerHandle)) return;
  // This stays ahead of the stepped test so that the target point can be refreshed at each step,
  // while the launch work below runs once.
  PlaceAtSpawnPoint();
  if ((flags & kStepped) != 0) return;
  flags |= kStepped;
  CActModulePositionBase* at = partner->GetPosition();
  ActorManager* manager = GetActorManager();
  float up = 0.0f;
  float ahead = 0.0f;
  // The mount's offsets are applied before the distances are measured, so the lob and arc start
  // from the raised launch point. Height is added straight, and the forward part follows the
  // owner's yaw.
  if (GetMountLaunchOffsets(manager, owner, &up, &ahead)) {
    const hxgl::S_VECTOR4 forward = FacingOfYaw(owner->GetPosition()->Rotation.y);
    at->Position.x += forward.x * ahead;
    at->Position.y += up;
    at->Position.z += forward.z * ahead;
  }
  MarkObjectCollision();
  const AttackObjectDef* def = Definition();
  if (def == nullptr) return;
  CActModuleStatusObject* status = ObjectStatus(partner);
  const float speed = static_cast<float>(def->speed);
  // A speed of 0 skips the aiming, which also protects the division by the speed in the arc
  // branch.
  if (status != nullptr && speed > 0.0f) {
    const hxgl::S_VECTOR4 target{status->point[0], status->point[1], status->point[2], 1.0f};
    const float distance = GroundDistance(at->Position, target);
    if ((def->flags & kAttackDefLob) != 0) {
      const float range = ComputeLobRange(speed, at->Position.y - owner->GetPosition()->GetGroundHeight());
      // A target nearer than the lob's range leaves the velocity unscaled, as does a range of 0 or
      // less.
      if (range > 0.0f && distance >= range) at->ScaleVelocity(ComputeLobSpeedScale(distance, range));
    }
    if ((def->flagsWord & kAttackDefArc) != 0) {
      // Dividing by the definition's speed turns the wanted speed into a factor: 30 wanted with a
      // defined 20 gives 1.5. With both flags set, this scaling comes on top of the lob's.
      at->ScaleVelocity(ComputeArcLaunchSpeed(distance, target.y - at->Position.y) / speed);
    }
  }
  const int32_t object = partner->GetStatus()->index;
  if ((def->word0 & kAttackDefPairWithTarget) != 0) {
    CActModuleStatusBase* own = owner->GetStatus();
    // A rush target can be flagged and still come back null, so the pointer decides. Without one,
    // the object is paired with up to 32 human pair partners of the owner.
    CActDataBase* target = own->HasRushTarget() ? own->GetRushTarget() : nullptr;
    if (target != nullptr) {
      PairForDamage(manager, object, target->GetStatus()->index);
    } else {
      int32_t held[kMaxHumanPartners];
      int32_t count = 0;
      CollectHumanPairPartners(manager, owner, held, kMaxHumanPartners, &count);
      for (int32_t i = 0; i < count; ++i) PairForDamage(manager, object, held[i]);
    }
  }
  if ((def->secondFlags & kAttackDefNearerPlayer) != 0) PairForDamage(manager, object, NearerPlayer(owner));
}

bool CActPairLv1SSAttack::PostUpdate() {
  // Just family A is registered for this kind, and the false result leaves the ending of the pair
  // to others.
  RegisterEnclosures(false);
  return false;
}

// -------------------------------------------------------------- kind 7

void CActPairLv1SimpleSSAttack::Setup() {
  // The sub-definition is a second row of the same table, so its number has to be set before this
  // call. Left unset, it is row 0.
  SetupObject();
  if (definitions == nullptr || partner == nullptr) return;
  const AttackObjectDef* sub = definitions[subDefinitionId];
  if (sub != nullptr && (sub->flagsWord & kAttackDefMarksObject) != 0) partner->GetAction()->actionFlags |= kObjectMarked;
}

void CActPairLv1SimpleSSAttack::StepPrePhysics() {
  // The flag is set after these tests, so a step without an owner or a live object leaves the
  // one-time marking for a later step.
  if (owner == nullptr || !IsActorHandleAlive(partnerHandle)) return;
  PlaceAtSpawnPoint();
  if ((flags & kStepped) != 0) return;
  MarkObjectCollision();
  flags |= kStepped;
}

bool CActPairLv1SimpleSSAttack::PostUpdate() {
  RegisterEnclosures(true);
  return false;
}

// -------------------------------------------------------------- kind 4

void CActPairLv1PairBlowObject::Setup() {
  CActPairLv1SimpleSSAttack::Setup();
  // A rest count of 0 lets the object compete for the budget at its first action step.
  restFrames = 0;
}

bool CActPairLv1PairBlowObject::IsHeldBy(CActDataBase* actor) {
  return actor != nullptr && IsActorHandleAlive(partnerHandle) && CarrierOf(partner) == actor;
}

void CActPairLv1PairBlowObject::StepAction() {
  CActPairLv1SimpleSSAttack::StepAction();
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || !IsActorHandleAlive(partnerHandle)) return;
  CActModuleStatusBase* status = partner->GetStatus();
  // The counter is shared through the manager, so the pairs stepped earlier in a frame get its
  // places first. A true result means rest and sets the flag; false clears it.
  if (StepBlowThrottle(&restFrames, &manager->blowCounter)) {
    status->SetFlags(kObjectResting, 0);
  } else {
    status->ClearFlags(kObjectResting, 0);
  }
}

void CActPairLv1PairBlowObject::StepPrePhysics() {
  if ((flags & kStepped) != 0) return;
  // Set before the tests below, so a first step that finds no object or carrier isn't repeated.
  // PostUpdate then sees the flag and ends the pair.
  flags |= kStepped;
  if (!IsActorHandleAlive(partnerHandle)) return;
  CActDataBase* carrier = CarrierOf(partner);
  if (carrier == nullptr) return;
  CActModulePositionBase* at = partner->GetPosition();
  // The old position is saved before the move, because the velocity at the end is the difference
  // of the two over the step.
  at->PreviousPosition = at->Position;
  const hxgl::S_VECTOR4& held = carrier->GetPosition()->Position;
  at->Position = hxgl::S_VECTOR4{held.x, held.y + kCarriedHeight, held.z, at->Position.w};
  // The object is already on its carrier at this point, so losing the attacker costs it the
  // velocity update but not its place.
  if (!InTable(owner)) {
    // The object outlives an attacker that has left play: it no longer
    // belongs to it, and the pair forgets it.
    if (CActModuleStatusObject* status = ObjectStatus(partner)) status->ownerLink.Forget();
    owner = nullptr;
    return;
  }
  const float step = owner->GetAction()->frameStep;
  if (std::fabs(step) <= kTinyStep) return;
  // A move of 6 in x over a frame step of 2 gives a velocity of 3.
  const hxgl::S_VECTOR4 velocity{(at->Position.x - at->PreviousPosition.x) / step,
                                 (at->Position.y - at->PreviousPosition.y) / step,
                                 (at->Position.z - at->PreviousPosition.z) / step, 0.0f};
  at->SetVelocity(&velocity);
}

bool CActPairLv1PairBlowObject::PostUpdate() {
  // Before the first step the pair depends on its attacker being in the table. Afterwards the
  // attacker no longer matters, and the object and its carrier decide.
  if ((flags & kStepped) == 0) return !InTable(owner);
  if (!IsActorHandleAlive(partnerHandle)) return true;
  CActDataBase* carrier = CarrierOf(partner);
  if (carrier == nullptr) return true;
  const AttackObjectDef* def = Definition();
  const float above = partner->GetPosition()->Position.y - carrier->GetPosition()->GetGroundHeight();
  // The height is taken from the carrier's ground, not the object's. A lift of 50 ends the pair at
  // a height of 40, while a height of exactly 50 keeps it.
  if (def != nullptr && static_cast<float>(def->lift) > above) return true;
  return !carrier->GetAction()->TestActionState(kCarryingState);
}

// -------------------------------------------------------------- kind 3

float CarriedObjectWeight(CActModuleActionBase* ownerAction, const AttackObjectDef* def) {
  float weight = ComputeObjectWeight(ownerAction);
  if (def != nullptr && (def->flagsWord & kAttackDefDoubleWeight) != 0) weight *= 2.0f;
  // The cap comes after the doubling: a weight of 1.2 becomes 2.4, and 2 becomes 4 and is cut to
  // 3.
  return std::min(weight, kMaxCarriedWeight);
}

void CActPairLv1PairObject::Setup() {
  if (owner == nullptr || partner == nullptr) return;
  partner->GetStatus()->SetFlags(kObjectPlaced, 0);
  CActModuleActionBase* action = partner->GetAction();
  // The old step is kept before it is overwritten, so the action still knows the step it last ran
  // with.
  action->previousStep = action->frameStep;
  action->frameStep = owner->GetAction()->frameStep;
  SetupObject();
  float up = 0.0f;
  float ahead = 0.0f;
  if (GetMountLaunchOffsets(GetActorManager(), owner, &up, &ahead)) {
    // The cast drops the fraction, so 12.7 is kept as 12. The offsets are taken once here and
    // reused by every later placement.
    mountOffsetY = static_cast<int16_t>(up);
    mountOffsetZ = static_cast<int16_t>(ahead);
  }
}

void CActPairLv1PairObject::Release() {
  ReleaseObject();
  distance = 0.0f;
  mountOffsetY = 0;
  mountOffsetZ = 0;
}

void CActPairLv1PairObject::StepAction() {
  const AttackObjectDef* def = Definition();
  if (def == nullptr || owner == nullptr || !IsActorHandleAlive(partnerHandle)) return;
  // A carried object takes its owner's frame step again at each action step, so it slows or stops
  // with the owner. Other objects got it once, in the set-up.
  if (def->category == kAttackDefCarried) {
    CActModuleActionBase* action = partner->GetAction();
    action->previousStep = action->frameStep;
    action->frameStep = owner->GetAction()->frameStep;
  }
  if (IsObjectReleasedByOwner(owner->GetAction(), def->secondFlags)) {
    // Both marks are set and not taken back here, so a let-go object stays let go even if the test
    // fails at a later step.
    partner->GetAction()->actionFlags |= kObjectLetGo;
    partner->GetStatus()->SetFlags(kObjectResting, 0);
  }
  LinkToOwnerNode();
}

void CActPairLv1PairObject::StepPrePhysics() {
  const AttackObjectDef* def = Definition();
  if (def == nullptr || owner == nullptr || !IsActorHandleAlive(partnerHandle)) return;
  CActModulePositionBase* from = owner->GetPosition();
  CActModulePositionBase* at = partner->GetPosition();
  const float yaw = from->Rotation.y;
  const hxgl::S_VECTOR4 forward = FacingOfYaw(yaw);
  // Right of the facing: the heading turning (1, 0, 0).
  const float rightX = forward.z;
  // A facing of (1, 0, 0) gives a right of (0, 0, -1). With 5 ahead and 2 to the side, the object
  // lands at the owner's x + 5 and z - 2.
  const float rightZ = -forward.x;
  float side = 0.0f;
  float up = static_cast<float>(mountOffsetY);
  float ahead = static_cast<float>(mountOffsetZ);
  // A carried object skips the definition's offsets but still gets those of its owner's mount.
  if (def->category != kAttackDefCarried) {
    side += static_cast<float>(def->placeOffset[0]);
    up += static_cast<float>(def->placeOffset[1]);
    ahead += static_cast<float>(def->placeOffset[2]);
  }
  at->PreviousPosition = at->Position;
  at->Position.x = from->Position.x + rightX * side + forward.x * ahead;
  at->Position.y = from->Position.y + up;
  at->Position.z = from->Position.z + rightZ * side + forward.z * ahead;
  if ((def->word0 & kAttackDefOrbit) != 0) {
    // The heading is zeroed before the orbit offset is worked out below, which takes it as an
    // input. Otherwise, an object with no heading bytes faces as its owner does, and one with some
    // keeps its own heading.
    at->Rotation.y = 0.0f;
  } else if (def->headingBytes[0] == 0 && def->headingBytes[1] == 0 && def->headingBytes[2] == 0) {
    at->Rotation.y = WrapAngleOnce(yaw);
  }
  if (def->category == kAttackDefCarried) {
    CActModuleCollisionBase* collision = partner->GetCollision();
    collision->carryWeight = CarriedObjectWeight(owner->GetAction(), def);
  }
  if ((def->word0 & kAttackDefOrbit) != 0) {
    // Added to the finished base position, so the circle is centred on the owner plus the offsets
    // above.
    const hxgl::S_VECTOR4 offset = ComputeOrbitOffset(def, OrbitTurn(), at->Rotation.y, yaw);
    at->Position.x += offset.x;
    at->Position.y += offset.y;
    at->Position.z += offset.z;
  }
  // For these objects the ground height replaces the y worked out so far, including the mount's
  // and the orbit's share. The x and z stay, and the first probe is made at them.
  if ((def->flagsWord & kAttackDefCollisionFlag) != 0 && def->category != kAttackDefCarried) {
    // The ground is probed once, where the object is first placed; it then
    // keeps that height wherever its owner takes it.
    float ground = 0.0f;
    if ((flags & kStepped) == 0) {
      ground = ProbePlacedObjectGround(at->Position);
      at->SetGroundHeight(ground);
    } else {
      ground = at->GetGroundHeight();
    }
    at->Position.y = ground + static_cast<float>(def->groundOffset);
  }
  // Set after the ground block, which needs to see the flag still clear on the first step.
  flags |= kStepped;
  const float step = owner->GetAction()->frameStep;
  if (std::fabs(step) <= kTinyStep) return;
  const hxgl::S_VECTOR4 velocity{(at->Position.x - at->PreviousPosition.x) / step,
                                 (at->Position.y - at->PreviousPosition.y) / step,
                                 (at->Position.z - at->PreviousPosition.z) / step, 0.0f};
  at->SetVelocity(&velocity);
}

float CActPairLv1PairObject::OrbitTurn() const {
  const AttackObjectDef* def = Definition();
  // The definition is used untested, so this may be called just after the caller has found one, as
  // the pre-physics step does.
  const float own = ComputeOrbitFraction(def, partner->GetAction()->GetActionTime());
  ActorManager* manager = GetActorManager();
  if ((def->flagsWord & kAttackDefOrbitEven) == 0 || manager == nullptr) return own;
  // The owner's evenly spread orbiters share the circle in list order,
  // led by the first one's own turn.
  int32_t partners[kMaxOrbitPartners];
  int32_t count = 0;
  CollectAttackPairPartners(manager, owner, partners, kMaxOrbitPartners, &count);
  const int32_t self = partner->GetStatus()->index;
  int32_t n = 0;
  int32_t k = -1;
  float first = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    CActPairAttackObject* other = FindAttackPairOfObject(manager, partners[i]);
    const AttackObjectDef* od = other != nullptr ? other->Definition() : nullptr;
    if (od == nullptr || (od->word0 & kAttackDefOrbit) == 0 || (od->flagsWord & kAttackDefOrbitEven) == 0) continue;
    // The first counted orbiter's turn leads for all, so the spacing holds although their actions
    // began at different times. Objects that don't share the circle are skipped and take no place
    // in the count.
    if (n == 0) first = ComputeOrbitFraction(od, other->partner->GetAction()->GetActionTime());
    if (partners[i] == self) k = n;
    ++n;
  }
  // An object not found among the 32 collected partners falls back to its own turn. Past this line
  // at least one orbiter was counted, so the division below can't be by 0.
  if (k < 0) return own;
  // Third of three orbiters with a lead of 0.5: 2/3 + 0.5 is about 1.167, and taking off the whole
  // turn leaves 0.167.
  const float spread = static_cast<float>(k) / static_cast<float>(n) + first;
  return spread - std::floor(spread);
}

void CActPairLv1PairObject::StepModel() {
  if (owner == nullptr || !IsActorHandleAlive(partnerHandle)) return;
  // Copied at each model step, so the object follows later changes in its owner's visibility and
  // not just the state at the set-up.
  CopyStatusDisplayFlags(partner->GetStatus(), owner->GetStatus());
  owner->GetModel()->AttachTo(partner->GetModel(), -1);
}
