/*
 * Answers questions about a demo actor by finding the realm event cast member, or in one case the
 * prop, that is bound to its actor index, and reading one field of it. Helpers in the unnamed
 * namespace apply the gates and hand back either an entry or null, and the public queries turn
 * null into their neutral answer. All state comes from the shared gDemoRequest and the event
 * scene's actor table. Nothing here writes to either, and pointers are looked up afresh for each
 * call.
 */
#include "game/event/realm/realm_cast_queries.h"

#include <cstdint>

#include "game/event/demo/demo_actor_queries.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/realm/realm_event_cast.h"
#include "game/event/realm/realm_event_files.h"
#include "game/event/realm/realm_event_lookups.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_record.h"

namespace {

// Compared with a member's talkState. A state that is neither 1 nor 2 makes IsCastStill and
// IsCastTalking both false, so one is not the negation of the other.
constexpr int32_t kTalkStill = 1;
constexpr int32_t kTalkTalking = 2;
constexpr int32_t kWalkArrived = 3;
// The third state of the message mode (7, 8 and 10).
constexpr int32_t kRealmEventMessageState = 10;

RealmEventRecord* CurrentRecord() { return gDemoRequest != nullptr ? gDemoRequest->current : nullptr; }

// The slot test keeps out records whose slot is negative or not below kRealmEventSlotCount, even
// when the record itself exists.
bool HasSlot(const RealmEventRecord* record) {
  return record != nullptr && record->slot >= 0 && record->slot < kRealmEventSlotCount;
}

// The current record's member for the index, behind the slot gate.
EventCastEntry* SlotMember(int32_t actorIndex) {
  RealmEventRecord* record = CurrentRecord();
  return HasSlot(record) ? FindCastByActor(record, actorIndex) : nullptr;
}

// The full gate: an index the event scene owns is none of the realm
// event's business, and the player must be running on a slotted record.
RealmEventRecord* FullGateRecord(int32_t actorIndex) {
  // Ownership is tested first, so a running event scene hides the index even while a realm event
  // is playing. List kind 0 marks such an index; with another kind, or a stopped scene, the realm
  // event may still answer.
  if (IsDemoSceneRunning(gDemoEventScene) && GetDemoActorListKind(DemoSceneActorTable(), actorIndex) == 0) {
    return nullptr;
  }
  if (gDemoRequest == nullptr || gDemoRequest->state == kRealmEventBetweenScenes ||
      gDemoRequest->state == kRealmEventIdle) {
    return nullptr;
  }
  // The state has been checked by now, which is what separates this gate from SlotMember: that one
  // also answers between scenes and while idle.
  RealmEventRecord* record = gDemoRequest->current;
  return HasSlot(record) ? record : nullptr;
}

// Linear search in which the first prop bound to the index wins. A negative index is refused up
// front, so a prop whose own index is negative can never match.
const EventPropEntry* FindProp(const RealmEventRecord* record, int32_t actorIndex) {
  if (record == nullptr || record->props == nullptr || actorIndex < 0) return nullptr;
  for (int32_t i = 0; i < record->propCount; ++i) {
    if (record->props[i].actorIndex == actorIndex) return &record->props[i];
  }
  return nullptr;
}

// The words of whichever entry plays the index.
const DemoActorHead* MotionWordsOwner(int32_t actorIndex) {
  const DemoActorHead* head = FindDemoActorEntry(DemoSceneActorTable(), actorIndex);
  // An entry of list kind 0 settles the matter: when its conditions fail the answer is null, and
  // the realm cast is not tried as a fallback. Only an index without such an entry goes on to
  // SlotMember.
  if (head != nullptr && head->listKind == 0) {
    return GetDemoCurrentEntry() != nullptr && IsPerDemoId(DemoRequestedDemoId) ? head : nullptr;
  }
  const EventCastEntry* member = SlotMember(actorIndex);
  return member != nullptr ? &member->head : nullptr;
}

// Bounds the word index before the fixed arrays in DemoActorHead are read; the three motion
// queries below test it before they look up an owner.
bool IsMotionWord(int32_t n) { return n >= 0 && n < kDemoActorMotionSlots; }

}  // namespace

bool IsCastPlayerCharacter(RealmEventRecord* record, int32_t actorIndex) {
  const EventCastEntry* member = FindCastByActor(record, actorIndex);
  return member != nullptr && member->head.characterRow == kPlayerCharacterRowA;
}

bool IsCastUnseen(RealmEventRecord* record, int32_t actorIndex) {
  const EventCastEntry* member = FindCastByActor(record, actorIndex);
  return member != nullptr && member->unseen != 0;
}

// Looks only in the record passed and applies no player or slot gate, so the answer does not
// depend on the player's state.
bool IsCastArrived(RealmEventRecord* record, int32_t actorIndex) {
  const EventCastEntry* member = FindCastByActor(record, actorIndex);
  return member != nullptr && member->walk.state == kWalkArrived;
}

bool IsCastTurning(int32_t actorIndex) { return IsRequestCastTurning(gDemoRequest, actorIndex); }

float GetCastFacing(int32_t actorIndex) { return GetRequestCastFacing(gDemoRequest, actorIndex); }

// Uses the slot gate alone, so the talk value stays readable in player states where the full-gate
// queries already answer neutrally.
int32_t GetCastTalkValue(int32_t actorIndex) {
  const EventCastEntry* member = SlotMember(actorIndex);
  return member != nullptr ? member->source.talk : -1;
}

float GetCastHoldTime(int32_t actorIndex) {
  RealmEventRecord* record = FullGateRecord(actorIndex);
  if (record == nullptr) return 0.0f;
  const int32_t state = gDemoRequest->state;
  if (state != kRealmEventPlaying && state != kRealmEventChoosing && state != kRealmEventMessageState) return 0.0f;
  const EventCastEntry* member = FindCastByActor(record, actorIndex);
  // Props keep no reach value of their own.
  if (member == nullptr) return 0.0f;
  // A valid group overrides the member's own reach. With group 2 the answer is groupReach[2]; with
  // group -1, or one at or above kEventGroupCount, it is member->reach.
  const int32_t group = member->source.group;
  return group >= 0 && group < kEventGroupCount ? record->groupReach[group] : member->reach;
}

int32_t GetCastMotion(int32_t actorIndex) {
  // The gate's null is passed straight into the search, so FindCastByActor has to keep accepting a
  // null record.
  const EventCastEntry* member = FindCastByActor(FullGateRecord(actorIndex), actorIndex);
  return member != nullptr ? member->motion : -1;
}

float GetCastStepFacing(int32_t actorIndex) {
  RealmEventRecord* record = FullGateRecord(actorIndex);
  // The cast is searched before the props, so a member wins if both are bound to the same index. A
  // prop answers with the second component of its rotation.
  if (const EventCastEntry* member = FindCastByActor(record, actorIndex)) return member->stepFacing;
  const EventPropEntry* prop = FindProp(record, actorIndex);
  return prop != nullptr ? prop->rotation[1] : 0.0f;
}

bool IsCastTalking(int32_t actorIndex) {
  const EventCastEntry* member = FindCastByActor(FullGateRecord(actorIndex), actorIndex);
  return member != nullptr && member->talkState == kTalkTalking;
}

bool IsCastStill(int32_t actorIndex) {
  const EventCastEntry* member = FindCastByActor(FullGateRecord(actorIndex), actorIndex);
  return member != nullptr && member->talkState == kTalkStill;
}

int32_t GetCastMotionId(int32_t actorIndex, int32_t n) {
  const DemoActorHead* head = IsMotionWord(n) ? MotionWordsOwner(actorIndex) : nullptr;
  return head != nullptr ? head->motionIds[n] : -1;
}

int32_t GetCastMotionLink(int32_t actorIndex, int32_t n) {
  const DemoActorHead* head = IsMotionWord(n) ? MotionWordsOwner(actorIndex) : nullptr;
  return head != nullptr ? head->motionLinks[n] : -1;
}

int32_t GetCastMotionParam(int32_t actorIndex, int32_t n) {
  const DemoActorHead* head = IsMotionWord(n) ? MotionWordsOwner(actorIndex) : nullptr;
  return head != nullptr ? head->motionParams[n] : -1;
}

// The current member only supplies the search key. The previous cast is matched by character row
// and motion, not by actor index, so the value is found even if the character was bound to another
// index there. With duplicates the first match wins.
float GetLeftCastActionValue(DemoRequest* request, int32_t actorIndex) {
  if (request == nullptr || request->previousCast == nullptr) return 0.0f;
  const EventCastEntry* member = FindCastByActor(request->current, actorIndex);
  const RealmEventRecord* before = request->previousCast;
  if (member == nullptr || before->cast == nullptr) return 0.0f;
  for (int32_t i = 0; i < before->castCount; ++i) {
    const EventCastEntry& left = before->cast[i];
    if (left.head.characterRow == member->head.characterRow && left.motion == member->motion) return left.actionValue;
  }
  return 0.0f;
}
