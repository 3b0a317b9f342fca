/*
 * Settles in two steps what becomes of a pair of collision objects, with queryKind carrying the
 * decision from one step to the other. PairFilter takes a snapshot of both objects with ReadSide,
 * tests their kind bits and writes trigger or solid into the pair. ContactHandler later reads that
 * state, takes fresh snapshots and passes them to HandleTrigger or HandleSolid. Those two send
 * actor contacts through the actor manager and gimmick notes through the actor services. A pair
 * can arrive in either order, so the rules for two different kinds cover both.
 */
#include "game/actor/collision/collision_pair_callbacks.h"

#include "engine/collision/collision_object.h"
#include "engine/collision/narrow_phase.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/action/action_shared_ops.h"
#include "game/actor/action/attack_emission.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_contacts.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"

namespace {

using hxgl::S_CE_OBJECT;
using hxgl::S_VECTOR4;

// A MoveSpeed within this distance of zero, on either side, counts as standing still in
// MarkObjectTriggered.
constexpr float kMoveEpsilon = 1.1920929e-5f;
constexpr uint32_t kShotRowEndsOnGimmick = 0x1000;  // row flags word 1

// What the callbacks read of one object, each word under its lock.
struct PairSide {
  S_CE_OBJECT* object;
  uint32_t bits;
  int32_t owner;
  // Sign-extended from 16 bits, so a low half of 0xffff reads as -1; the owner has no such step,
  // and 0xffff there stays 65535.
  int32_t id;
  int32_t kindIndex;
};

// Splits the user word in two: 0x00050012 gives owner 5 and id 18. The callbacks work on this
// copy, so one decision sees one value of each word throughout.
PairSide ReadSide(S_CE_OBJECT* object) {
  PairSide side = {object, object->GetFlags(), 0, 0, object->GetCategoryIndex()};
  const uint32_t user = object->GetUserWord();
  side.owner = static_cast<int32_t>(user >> 16);
  side.id = static_cast<int16_t>(user & 0xffffu);
  return side;
}

bool Has(const PairSide& side, uint32_t bits) { return (side.bits & bits) != 0; }

void DispatchActorCommand(const PairSide& first, const PairSide& second, const S_VECTOR4* vector) {
  ActorManager* manager = GetActorManager();
  // Without an actor manager there is no contact list to write to, and the contact is dropped.
  if (manager == nullptr) return;
  DispatchActorContact(first.kindIndex, second.kindIndex, &manager->contacts, first.owner, second.owner, vector);
}

// The gimmick is named by its owner number but the toucher by its collision id, so the two
// arguments are not interchangeable.
void QueueGimmickContact(const PairSide& gimmick, const PairSide& toucher, const S_VECTOR4* vector) {
  GetActorServices().queueGimmickContact(gimmick.owner, toucher.id, toucher.kindIndex, vector);
}

// `to` - `from` in x, y, z; w from `to`.
S_VECTOR4 PointDelta(const S_VECTOR4& to, const S_VECTOR4& from) {
  return {to.x - from.x, to.y - from.y, to.z - from.z, to.w};
}

void HandleTrigger(const PairSide& a, const PairSide& b) {
  const S_VECTOR4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
  // Two character bodies match none of these tests, as bit 0 is not in kKindBitsNonMainBodies;
  // their contacts go through HandleSolid.
  if ((Has(a, kKindBitActorBody) && Has(b, kKindBitsNonMainBodies)) ||
      (Has(b, kKindBitActorBody) && Has(a, kKindBitsNonMainBodies)) ||
      (Has(a, kKindBitObjectActor) && Has(b, kKindBitObjectActor))) {
    DispatchActorCommand(a, b, &zero);
  } else if (Has(a, kKindBitStage3) && Has(b, kKindBitObjectActor)) {
    // Kind 3 against kind 4 is the one pairing that also reaches back to the object's own shot,
    // besides the note to the gimmick.
    GetActorServices().queueGimmickTrigger(a.owner, b.id, b.kindIndex);
    MarkObjectTriggered(b.owner);
  } else if (Has(a, kKindBitObjectActor) && Has(b, kKindBitStage3)) {
    GetActorServices().queueGimmickTrigger(b.owner, a.id, a.kindIndex);
    MarkObjectTriggered(a.owner);
  } else if (Has(a, kKindBitActorBody) && Has(b, kKindBitsGimmick)) {
    QueueGimmickContact(b, a, &zero);
  } else if (Has(b, kKindBitActorBody) && Has(a, kKindBitsGimmick)) {
    QueueGimmickContact(a, b, &zero);
  }
}

void HandleSolid(const PairSide& a, const PairSide& b, const hxgl::S_CE_BNP_OUTPUT& output) {
  const S_VECTOR4& pointA = output.pair.pointA;
  const S_VECTOR4& pointB = output.pair.pointB;
  if (Has(a, kKindBitActorBody) && Has(b, kKindBitActorBody)) {
    // Runs from a's contact point to b's, matching the order in which the two are named: (1, 0, 0)
    // on a and (3, 0, 0) on b give (2, 0, 0).
    const S_VECTOR4 d = PointDelta(pointB, pointA);
    DispatchActorCommand(a, b, &d);
  } else if (Has(a, kKindBitActorBody) && Has(b, kKindBitsStageMet)) {
    const S_VECTOR4 d = PointDelta(pointB, pointA);
    DispatchActorCommand(a, b, &d);
    // Kind 2 is in kKindBitsStageMet but not in kKindBitsGimmick, so it gives the actor its
    // command and queues no gimmick note.
    if (Has(b, kKindBitsGimmick)) QueueGimmickContact(b, a, &d);
  } else if (Has(a, kKindBitsStageMet) && Has(b, kKindBitActorBody)) {
    // The actor is named first, and the vector is the one of the other
    // order: from the actor's point to the stage object's.
    const S_VECTOR4 d = PointDelta(pointA, pointB);
    DispatchActorCommand(b, a, &d);
    if (Has(a, kKindBitsGimmick)) QueueGimmickContact(a, b, &d);
  }
}

}  // namespace

void MarkPairSolid(hxgl::CCollisionBpPair* pair) {
  // A pair in any state but these two is left untouched. extraData is cleared with the mark, since
  // ContactHandler passes over input that carries a record.
  if (pair->queryKind != hxgl::kCePairUnmarked && pair->queryKind != kPairStateTrigger) return;
  pair->extraData = nullptr;
  pair->queryKind = kPairStateSolid;
}

void MarkPairTrigger(hxgl::CCollisionBpPair* pair) {
  if (pair->queryKind != hxgl::kCePairUnmarked) return;
  pair->extraData = nullptr;
  pair->queryKind = kPairStateTrigger;
}

unsigned int PairFilter(hxgl::CCollisionBpPair* pair) {
  if (pair == nullptr || pair->objectA == nullptr || pair->objectB == nullptr || pair->objectA == pair->objectB) {
    return 0;
  }
  const PairSide a = ReadSide(pair->objectA);
  const PairSide b = ReadSide(pair->objectB);
  // True when one object has a bit of x and the other a bit of y, whichever comes first in the
  // pair.
  const auto either = [&a, &b](uint32_t x, uint32_t y) {
    return (Has(a, x) && Has(b, y)) || (Has(a, y) && Has(b, x));
  };
  const ActorServices& services = GetActorServices();
  if (Has(a, kKindBitActorBody) && Has(b, kKindBitActorBody)) {
    // Character bodies are marked without asking CanActorsCollide, which is consulted only for
    // pairs with a kind-4 object.
    MarkPairSolid(pair);
  } else if (either(kKindBitObjectActor, kKindBitObjectActor) || either(kKindBitActorBody, kKindBitObjectActor)) {
    // Not two actors that ignore each other this frame (the same actor,
    // summons, objects of other groups or the object's ignore row).
    if (CanActorsCollide(a.owner, b.owner)) MarkPairTrigger(pair);
  } else if (either(kKindBitActorBody, kKindBitsOtherBodies)) {
    MarkPairTrigger(pair);
  } else if (either(kKindBitActorBody, kKindBitRiderBody)) {
    // Kind 9 is not in kKindBitsOtherBodies, so it reaches this test: the owner of the character
    // body, not of the kind-9 one, has to pass IsIdAvailable, or the pair stays unmarked.
    if ((Has(a, kKindBitActorBody) && IsIdAvailable(a.owner)) || (Has(b, kKindBitActorBody) && IsIdAvailable(b.owner))) {
      MarkPairTrigger(pair);
    }
  } else if (Has(a, kKindBitActorBody) && Has(b, kKindBitsStageMet)) {
    // The lookup goes by the stage object's owner number, so it takes b here and a in the mirrored
    // branch.
    if (services.stageObjectBlocksCharacters(b.owner)) {
      MarkPairSolid(pair);
    } else {
      MarkPairTrigger(pair);
    }
  } else if (Has(a, kKindBitsStageMet) && Has(b, kKindBitActorBody)) {
    // A kind-2 object that lets characters through is left unmarked in this
    // order and only reported in the other; the contact handler acts on
    // neither, so both orders come to the same.
    if (services.stageObjectBlocksCharacters(a.owner)) {
      MarkPairSolid(pair);
    } else if (Has(a, kKindBitsGimmick)) {
      MarkPairTrigger(pair);
    }
  } else if (either(kKindBitsGimmick, kKindBitObjectActor)) {
    MarkPairTrigger(pair);
  }
  return 0;
}

unsigned int ContactHandler(hxgl::S_CE_BNP_INPUT* input, hxgl::S_CE_BNP_OUTPUT* output) {
  if (input == nullptr || output == nullptr || input->objectA == nullptr || input->objectB == nullptr) return 0;
  // A contact set another user of the world asked for carries its own
  // record here; only the pair pass's jobs hold a pair result.
  if (input->extraData != nullptr || output->pair.result == 0) return 0;
  const PairSide a = ReadSide(input->objectA);
  const PairSide b = ReadSide(input->objectB);
  if (input->queryKind == kPairStateTrigger) {
    HandleTrigger(a, b);
  } else if (input->queryKind == kPairStateSolid) {
    HandleSolid(a, b, *output);
  }
  return 0;
}

void MarkObjectTriggered(int32_t actorIndex) {
  CActDataBase* actor = ActorAt(actorIndex);
  if (actor == nullptr) return;
  const CActModuleStatusBase* status = actor->GetStatus();
  // Both ends of the range count: kinds 107 and 121 pass, 106 and 122 do not.
  if (status == nullptr || status->kind < 107 || status->kind > 121 || status->owner == nullptr) return;
  const CActModulePositionBase* position = actor->GetPosition();
  if (position == nullptr || (position->MoveSpeed >= -kMoveEpsilon && position->MoveSpeed <= kMoveEpsilon)) return;
  // An action module of another class gives null here, and the object is left alone.
  auto* shot = dynamic_cast<CActModuleActionAAD*>(actor->GetAction());
  if (shot == nullptr) return;
  const uint8_t* row = shot->CurrentRow();
  if (row == nullptr || (AttackRowWord1(row) & kShotRowEndsOnGimmick) == 0) return;
  // Only this bit is added, so a second contact in the same step changes nothing and the other
  // flags survive.
  shot->actionFlags |= kShotFlagEndEventA;
}
