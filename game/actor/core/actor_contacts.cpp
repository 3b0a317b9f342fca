/*
 * Turns touches between two actors into effects, in two stages. DispatchActorContact sorts each
 * touch by the channels of its two sides: body against body is pushed apart at once, some channels
 * add a stage push, channel 4 against a body goes to the damage record, and others are queued in
 * the contact list. ProcessActorContacts later empties that list and picks a handler by actor
 * kind. When one side is on channel 0 the queue puts it first, and the item and mount branches
 * rely on that order.
 */
#include "game/actor/core/actor_contacts.h"

#include <cmath>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/player_links.h"

namespace {

constexpr float kContactEpsilon = 1.1920929e-5f;
constexpr uint64_t kActionItemTaken = 0x1;
constexpr uint64_t kActionPushOutPresent = 0x20;
constexpr uint32_t kCollisionSideTouched = 0x100;

bool IsNotifyChannel(int32_t channel) { return channel == 2 || channel == 3 || channel == 11; }
bool IsListChannel(int32_t channel) { return channel >= 6 && channel <= 10; }
bool IsItemKind(int32_t kind) { return kind >= 122 && kind <= 126; }
// The mounts (IsMountKind) plus kind 44: what a character can take as its
// mount target on contact.
bool IsMountTargetKind(int32_t kind) { return kind == 44 || kind == 46 || kind == 47 || kind == 48 || kind == 90; }
bool HasSideBit(CActDataBase* actor) { return (actor->GetStatus()->FirstFlags() & kStatusPlayerMask) != 0; }

float Length3(const hxgl::S_VECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Dot3(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The position plus the pending push-out offset when one is present.
hxgl::S_VECTOR4 BouncePosition(CActDataBase* actor) {
  // Earlier bounces in the same pass may already have added an offset; counting it here lets the
  // next contact start from the shifted place.
  hxgl::S_VECTOR4 p = actor->GetPosition()->Position;
  const CActModuleActionBase* action = actor->GetAction();
  if ((action->actionFlags & kActionPushOutPresent) != 0) {
    p.x += action->pushOutOffset.x;
    p.y += action->pushOutOffset.y;
    p.z += action->pushOutOffset.z;
    p.w += action->pushOutOffset.w;
  }
  return p;
}

// The facing-relative angle of a direction, wrapped once.
float RelativeAngle(float angle, float facing) { return WrapAngleOnce(angle - facing); }

}  // namespace

// ------------------------------------------------------------------ dispatch

CActDataBase* SubstituteRider(CActDataBase* actor) {
  if (actor == nullptr) return nullptr;
  const int32_t index = actor->GetStatus()->index;
  // Only a character for whom the state 16 query holds is swapped for its partner, so the push
  // goes to the partner. Without a partner the actor itself takes it.
  if (!IsCharacterActorKind(actor->GetStatus()->kind) || !QueryActorActionState(index, 16)) return actor;
  CActDataBase* partner = ActorAt(GetActorType6Partner(index));
  return partner != nullptr ? partner : actor;
}

void DispatchActorContact(int32_t channelA, int32_t channelB, ActorContactLists* lists, int32_t a, int32_t b,
                          const hxgl::S_VECTOR4* vector) {
  // Pairs that match no branch are dropped, such as channel 4 against 6 or 1 against 0.
  if (channelA == 0 && channelB == 0) {
    PushApartActorBodies(a, b, vector);
  } else if (channelA == 0 && IsNotifyChannel(channelB)) {
    NotifyActorContact(a, b, vector);
  } else if (IsNotifyChannel(channelA) && channelB == 0) {
    NotifyActorContact(b, a, vector);
  } else if (channelA == 0 && channelB == 4) {
    AddUniqueContactPair(lists, b, a);
  } else if (channelA == 4 && channelB == 0) {
    AddUniqueContactPair(lists, a, b);
  } else if (channelA == 0 && IsListChannel(channelB)) {
    AddContactPair(lists, a, b);
  } else if ((IsListChannel(channelA) && channelB == 0) || (channelA == 4 && channelB == 4)) {
    AddContactPair(lists, b, a);
  }
}

void PostActorCommand(const hxgl::S_VECTOR4* vector, int32_t channelA, int32_t channelB, int32_t a, int32_t b) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return;
  const hxgl::S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 0.0f};
  // PushApartActorBodies reads through the pointer, so a missing vector is passed on as zero.
  DispatchActorContact(channelA, channelB, &manager->contacts, a, b, vector != nullptr ? vector : &zero);
}

void NotifyActorContact(int32_t body, int32_t other, const hxgl::S_VECTOR4* vector) {
  CActDataBase* actor = SubstituteRider(ActorAt(body));
  if (actor == nullptr) return;
  actor->GetCollision()->AddStagePush(other, vector);
}

void PushApartActorBodies(int32_t a, int32_t b, const hxgl::S_VECTOR4* vector) {
  CActDataBase* first = SubstituteRider(ActorAt(a));
  CActDataBase* second = SubstituteRider(ActorAt(b));
  if (first == nullptr || second == nullptr) return;
  CActModuleCollisionBase* ca = first->GetCollision();
  CActModuleCollisionBase* cb = second->GetCollision();
  // The actor with the lower priority takes the whole vector, the first along it and the second
  // against it; equals take half each. For x = 2, priorities 1 and 3 give the first +2 and the
  // second nothing, while 3 and 3 give +1 and -1.
  const uint32_t wa = ca->GetPushPriority();
  const uint32_t wb = cb->GetPushPriority();
  const auto scaled = [vector](float s) {
    return hxgl::S_VECTOR4{vector->x * s, vector->y * s, vector->z * s, vector->w};
  };
  if (wa < wb) {
    ca->AddActorPush(vector);
  } else if (wb < wa) {
    const hxgl::S_VECTOR4 back = scaled(-1.0f);
    cb->AddActorPush(&back);
  } else {
    const hxgl::S_VECTOR4 half = scaled(0.5f);
    const hxgl::S_VECTOR4 back = scaled(-0.5f);
    ca->AddActorPush(&half);
    cb->AddActorPush(&back);
  }
  // A player bit on one actor marks the other's collision module. The first is asked first, so if
  // both have one, only the second's module is marked.
  if (HasSideBit(first)) {
    cb->flags |= kCollisionSideTouched;
  } else if (HasSideBit(second)) {
    ca->flags |= kCollisionSideTouched;
  }
}

// ------------------------------------------------- the contact list writers

int32_t AddContactPair(ActorContactLists* lists, int32_t first, int32_t second) {
  const int32_t before = lists->count;
  // A full list stores nothing and returns its count, 200; otherwise the result is the slot just
  // filled. Repeated pairs are kept.
  if (before < 0 || before >= kContactCapacity) return before;
  lists->contacts[before][0] = static_cast<uint16_t>(first);
  lists->contacts[before][1] = static_cast<uint16_t>(second);
  lists->count = before + 1;
  return before;
}

void AddUniqueContactPair(ActorContactLists* lists, int32_t object, int32_t body) {
  // The pair goes to the damage record and not to `contacts`; the hit matrix there drops repeats.
  QueueDamagePair(&lists->damage, object, body);
}

void RegisterContactObject(ActorContactLists* lists, int32_t object, int32_t group) {
  const int32_t bit = object - kObjectFirstIndex;
  if (bit < 0 || bit >= kObjectCount) return;
  lists->objectGroupSet[bit / 64] |= uint64_t{1} << (bit % 64);
  lists->objectGroupIds[bit] = static_cast<int16_t>(group);
}

bool CanActorsCollide(int32_t a, int32_t b) {
  const ActorManager* manager = GetActorManager();
  return manager == nullptr || !IsContactPairIgnored(&manager->contacts, a, b);
}

// -------------------------------------------------------------- processing

void ProcessActorContacts(ActorContactLists* lists) {
  // Read once: a pair queued while the loop runs is not handled, because the count is set to zero
  // at the end.
  const int32_t count = lists->count < kContactCapacity ? lists->count : kContactCapacity;
  for (int32_t i = 0; i < count; ++i) {
    CActDataBase* a = ActorAt(lists->contacts[i][0]);
    CActDataBase* b = ActorAt(lists->contacts[i][1]);
    lists->contacts[i][0] = 0xFFFF;
    lists->contacts[i][1] = 0xFFFF;
    if (a == nullptr || b == nullptr) continue;
    const int32_t ka = a->GetStatus()->kind;
    const int32_t kb = b->GetStatus()->kind;
    // The item and mount tests look at one order only, character first; the reverse order does not
    // reach those handlers.
    if (IsCharacterActorKind(ka) && IsItemKind(kb)) {
      ContactItemPickup(a, b);
    } else if (IsCharacterActorKind(ka) && IsMountTargetKind(kb)) {
      ContactMount(a, b);
    } else if (IsObjectKind(ka) && IsObjectKind(kb)) {
      ContactObjectBounce(a, b);
    } else if (IsCharacterActorKind(ka) && IsCharacterActorKind(kb)) {
      // Type 179 as the second actor never reaches the player handlers; it only marks a first
      // actor that has second flag 0x10000.
      if (b->GetStatus()->GetCharaTypeId() == 179) {
        if ((a->GetStatus()->SecondFlags() & 0x10000u) != 0) ContactMarkTouched(b, a);
      } else {
        if (HasSideBit(a)) ContactPlayerTarget(a, b);
        // Tested apart from a: when both have player bits, ContactPlayerTarget backs out and only
        // these touch steps take effect.
        if (HasSideBit(b)) {
          ContactPlayerTouchedBy(b, a);
          GetActorServices().playerTouchReaction(b, a);
        }
      }
    }
  }
  lists->count = 0;
}

void ContactItemPickup(CActDataBase* character, CActDataBase* item) {
  CActModuleActionBase* itemAction = item->GetAction();
  // Two characters can touch one item in the same pass; this flag lets just the first success
  // count. A refused effect leaves it clear, so the item stays open to later contacts.
  if ((itemAction->actionFlags & kActionItemTaken) != 0) return;
  const ActorServices& services = GetActorServices();
  const uint32_t side = character->GetStatus()->FirstFlags() & kStatusPlayerMask;
  bool countersEqual = false;
  // Asked before applyItemEffect, so OnItemTaken gets the answer as it stood before the pickup.
  // Bit 0x1 means side 0, another player bit side 1, and a non-player keeps false.
  if (side != 0) countersEqual = services.playerCountersEqual((side & 0x1) != 0 ? 0 : 1);
  const int32_t id = item->GetStatus()->GetItemType();
  if (!services.applyItemEffect(id, character->GetStatus()->index)) return;
  services.applyItemToActor(character, character->GetAction(), id);
  character->GetEffect()->OnItemTaken(id, countersEqual);
  itemAction->actionFlags |= kActionItemTaken;
}

void ContactMount(CActDataBase* character, CActDataBase* mount) {
  if (IsMountTargetKind(mount->GetStatus()->kind)) character->GetBehavior()->SetMountTarget(mount->GetStatus()->index);
}

void ContactObjectBounce(CActDataBase* a, CActDataBase* b) {
  CActModulePositionBase* positionA = a->GetPosition();
  CActModulePositionBase* positionB = b->GetPosition();
  hxgl::S_VECTOR4 va = *positionA->GetVelocity();
  hxgl::S_VECTOR4 vb = *positionB->GetVelocity();
  const hxgl::S_VECTOR4 pa = BouncePosition(a);
  const hxgl::S_VECTOR4 pb = BouncePosition(b);
  hxgl::S_VECTOR4 d{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z, pb.w};
  const float distance = Length3(d);
  float length = distance;
  // With the centres almost on one point there is no usable direction between them, so the
  // relative velocity supplies it. `distance` keeps its small value, so the overlap stays close to
  // the full sum of the radii. If the velocities match as well, nothing changes.
  if (std::fabs(length) <= kContactEpsilon) {
    d = hxgl::S_VECTOR4{vb.x - va.x, vb.y - va.y, vb.z - va.z, vb.w};
    length = Length3(d);
    if (std::fabs(length) <= kContactEpsilon) return;
  }
  const hxgl::S_VECTOR4 n{d.x / length, d.y / length, d.z / length, d.w / length};
  const float ra = a->GetStatus()->GetBodyRadius();
  const float rb = b->GetStatus()->GetBodyRadius();
  // Radii 1 and 1 at distance 1.5 give (2 - 1.5) * 1.1 = 0.55. Bodies that are apart come out
  // negative and leave.
  const float overlap = (ra + rb - distance) * 1.1f;
  if (overlap < 0.0f) return;
  // Cubed radii act as masses in an elastic collision along n. With ra = 1, rb = 2, ua = 9 and ub
  // = 0 the masses are 1 and 8, and the speeds become -7 and 2.
  const float ma = ra * ra * ra;
  const float mb = rb * rb * rb;
  const float ua = Dot3(n, va);
  const float ub = Dot3(n, vb);
  const float uaAfter = ((ma - mb) * ua + 2.0f * mb * ub) / (ma + mb);
  const float ubAfter = ((mb - ma) * ub + 2.0f * ma * ua) / (ma + mb);
  const auto addAlong = [&n](hxgl::S_VECTOR4* v, float s) {
    v->x += n.x * s;
    v->y += n.y * s;
    v->z += n.z * s;
  };
  addAlong(&va, uaAfter - ua);
  positionA->SetVelocity(&va);
  addAlong(&vb, ubAfter - ub);
  positionB->SetVelocity(&vb);
  // The overlap is shared by speed along n: for 0.55 with ua = 3 and ub = -1, a moves -0.4125 and
  // b +0.1375. The test on w avoids dividing by zero when neither moves along n.
  const float w = std::fabs(ua) + std::fabs(ub);
  CActModuleActionBase* actionA = a->GetAction();
  CActModuleActionBase* actionB = b->GetAction();
  if (std::fabs(w) > kContactEpsilon) {
    const auto push = [&n](CActModuleActionBase* action, float factor) {
      action->pushOutOffset.x += n.x * factor;
      action->pushOutOffset.y += n.y * factor;
      action->pushOutOffset.z += n.z * factor;
      action->pushOutOffset.w = n.w * factor;
    };
    push(actionA, -overlap * ua / w);
    push(actionB, -overlap * ub / w);
  }
  actionA->actionFlags |= kActionPushOutPresent;
  actionB->actionFlags |= kActionPushOutPresent;
}

void ContactMarkTouched(CActDataBase* stateActor, CActDataBase* other) {
  if (stateActor == other) return;
  CActModuleStatusBase* status = other->GetStatus();
  // Two actors of type 179 don't mark each other.
  if (IsCharacterActorKind(status->kind) && status->GetCharaTypeId() == 179) return;
  status->SetFlags(0, 0x40000u);
}

void ContactPlayerTarget(CActDataBase* player, CActDataBase* other) {
  if (HasSideBit(other)) return;
  CActModuleStatusBase* status = player->GetStatus();
  const uint32_t flags = status->FirstFlags();
  const int32_t side = (flags & 0x1u) != 0 ? 0 : (flags & 0x2u) != 0 ? 1 : -1;
  if (GetActorServices().sideRelationValue(side, other->GetStatus()->GetAffinityType()) != 2) return;
  CActDataBase* current = status->HasCounterPartner(true) ? status->GetCounterPartner(true) : nullptr;
  if (current != nullptr) {
    const hxgl::S_VECTOR4* own = &player->GetPosition()->Position;
    const float facing = player->GetPosition()->Rotation.y;
    const float toCurrent = RelativeAngle(AngleToPoint(own, &current->GetPosition()->Position), facing);
    // The candidate's angle is measured from the candidate towards the
    // player, unlike the current target's; kept as the battle tuned it.
    const float fromOther = RelativeAngle(AngleToPoint(&other->GetPosition()->Position, own), facing);
    // A tie keeps the current target. With toCurrent at 0.5, a candidate at -0.3 replaces it and
    // one at -0.5 does not.
    if (!(std::fabs(fromOther) < std::fabs(toCurrent))) return;
  }
  status->SetCounterPartner(other, true);
}

void ContactPlayerTouchedBy(CActDataBase* player, CActDataBase* other) {
  if (player == other) return;
  const int32_t index = player->GetStatus()->index;
  // The side comes from the two player indices here, not from the status flags; an actor that is
  // neither passes -1 on.
  const int32_t side = index == GetPlayerActorIndex(0) ? 0 : index == GetPlayerActorIndex(1) ? 1 : -1;
  ActorManager* manager = GetActorManager();
  if (manager == nullptr) return;
  RegisterPlayerTarget(other->GetStatus()->index, &manager->playerLinks, side);
}
