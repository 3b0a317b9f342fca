/*
 * Answers questions about the cast of the current realm event and forwards a few single operations
 * to the player. Calls on the global request read gDemoRequest afresh each time, take its current
 * record and then find a member by cast id, actor index or cast position. A missing request,
 * record or member ends in a neutral result. Most calls only read, but asking for an actor index
 * by cast id can bind the member, and the hand-over query advances the members' unit-binding
 * words, so it is meant to be called repeatedly until it gives false.
 */
#include "game/event/realm/realm_event_lookups.h"

#include <cstdint>

#include "engine/core/math/math_constants.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_services.h"
#include "game/event/realm/realm_cast_queries.h"
#include "game/event/realm/realm_event_cast.h"
#include "game/event/realm/realm_event_files.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_record.h"
#include "game/event/realm/realm_event_steps.h"

namespace {

constexpr int32_t kWalkState0 = 0;
constexpr int32_t kTurnedOnce = 1;
// Unit-binding words of the hand-over: 0 a player character still on the
// event's side, 1 and 2 on its way to its unit.
constexpr int32_t kBindingPlayer = 0;
constexpr int32_t kBindingHandingOver = 1;
constexpr int32_t kBindingHandingOverLate = 2;
// The units the two player characters are handed to: the first player's
// and the second player's.
constexpr int32_t kFirstPlayerUnit = 0;
constexpr int32_t kSecondPlayerUnit = 1;

// Only kPlayerCharacterRowB selects unit 1; every other row falls to unit 0, so the caller must
// already know that the member is a player character.
int32_t PlayerUnitOf(const EventCastEntry& member) {
  return member.head.characterRow == kPlayerCharacterRowB ? kSecondPlayerUnit : kFirstPlayerUnit;
}

RealmEventRecord* CurrentOf(const DemoRequest* request) { return request != nullptr ? request->current : nullptr; }
RealmEventRecord* CurrentRecord() { return CurrentOf(gDemoRequest); }

}  // namespace

// ------------------------------------------------------ lookups by cast id

int32_t GetCastRowById(RealmEventRecord* record, int32_t castId) {
  const EventCastEntry* member = FindCastEntryById(record, castId);
  return member != nullptr ? member->head.characterRow : -1;
}

int32_t GetCastActorById(RealmEventRecord* record, int32_t castId) {
  EventCastEntry* member = FindCastEntryById(record, castId);
  if (member == nullptr) return -1;
  // Binding comes before the read because a member may not have its demo actor yet; this is why
  // the lookup needs a writable record.
  BindEventCastEntry(member, GetDemoEntryHost());
  return member->head.actorIndex;
}

int32_t GetCurrentCastRowById(int32_t castId) {
  RealmEventRecord* record = CurrentRecord();
  // A record whose pack was not read still has slot -1 and is refused here, while the actor lookup
  // below has no such check.
  if (record == nullptr || record->slot < 0 || record->slot >= kRealmEventSlotCount) return -1;
  return GetCastRowById(record, castId);
}

int32_t GetCurrentCastActorById(int32_t castId) { return GetCastActorById(CurrentRecord(), castId); }

int32_t GetCastMotionViaId(RealmEventRecord* record, int32_t actorIndex) {
  // The member is looked up again by its id, so the result follows the id's own resolution: for
  // the substitute id 70 it can be another member than the one bound to actorIndex.
  const int32_t castId = GetCastIdForActor(record, actorIndex);
  const EventCastEntry* member = castId >= 0 ? FindCastEntryById(record, castId) : nullptr;
  return member != nullptr ? member->motion : -1;
}

hxgl::S_VECTOR4 GetCastPositionViaId(RealmEventRecord* record, int32_t actorIndex) {
  const int32_t castId = GetCastIdForActor(record, actorIndex);
  const EventCastEntry* member = castId >= 0 ? FindCastEntryById(record, castId) : nullptr;
  return member != nullptr ? member->head.position : hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
}

bool GetCastWalkFacingInState(int32_t position, int32_t walkState, float* facing) {
  const RealmEventRecord* record = CurrentRecord();
  if (record == nullptr || record->cast == nullptr || position < 0 || position >= record->castCount) return false;
  const EventCastEntry& member = record->cast[position];
  // The state is tested before anything is written, and a null facing turns the call into a plain
  // state test.
  if (member.walk.state != walkState) return false;
  if (facing != nullptr) *facing = WalkHeading(member);
  return true;
}

bool GetCastWalkFacingType0(int32_t position, float* facing) {
  return GetCastWalkFacingInState(position, kWalkState0, facing);
}

// ---------------------------------------------- queries through a DemoRequest

bool IsRequestCastPlayerCharacter(DemoRequest* request, int32_t actorIndex) {
  return IsCastPlayerCharacter(CurrentOf(request), actorIndex);
}

bool IsRequestCastUnseen(DemoRequest* request, int32_t actorIndex) {
  return IsCastUnseen(CurrentOf(request), actorIndex);
}

bool IsRequestCastArrived(DemoRequest* request, int32_t actorIndex) {
  return IsCastArrived(CurrentOf(request), actorIndex);
}

bool IsRequestCastTurning(DemoRequest* request, int32_t actorIndex) {
  RealmEventRecord* record = CurrentOf(request);
  if (record == nullptr) return false;
  const int32_t current = record->talk.current;
  // The index must be checked before it selects an entry of tables.talks below.
  if (current < 0 || current >= kEventTalkCount) return false;
  const EventCastEntry* member = FindCastByActor(record, actorIndex);
  if (member == nullptr || member->turnCounter != kTurnedOnce) return false;
  const EventTalkEntry& talk = record->tables.talks[current];
  // Bystanders count as well: with speaker 3 and listener 5, members 3 and 8 pass and 5 fails. A
  // listener id that finds nobody gives null, which excludes no one.
  return member == FindCastEntryById(record, talk.speaker) || member != FindCastEntryById(record, talk.listener);
}

float GetRequestCastFacing(DemoRequest* request, int32_t actorIndex) {
  const EventCastEntry* member = FindCastByActor(CurrentOf(request), actorIndex);
  // The source facing is in degrees, so 90 gives about 1.571.
  return member != nullptr ? static_cast<float>(member->source.facing) * hxgl::kDegToRad : 0.0f;
}

void ApplyRequestEventMove(DemoRequest* request, int32_t move) {
  if (RealmEventRecord* record = CurrentOf(request)) ApplyEventMove(record, move);
}

bool IsRequestCastHandOverPending(DemoRequest* request) {
  RealmEventRecord* record = CurrentOf(request);
  if (record == nullptr || record->cast == nullptr) return false;
  bool pending = false;
  for (int32_t i = 0; i < record->castCount; ++i) {
    EventCastEntry& member = record->cast[i];
    const int32_t binding = member.head.unitBinding;
    // Later members are not looked at in this pass: with words 2, 0 the second member is placed
    // only after the first has left 2.
    if (binding == kBindingHandingOver || binding == kBindingHandingOverLate) return true;
    if (binding != kBindingPlayer) continue;
    GetDemoServices().updateEventView(PlayerUnitOf(member), member.head.position, member.stepFacing);
    // Marking the member keeps the next pass from placing it again. Words 0, 5, 0 become 1, 5, 1
    // in one pass, and later passes stop at the first 1 until code elsewhere changes it.
    member.head.unitBinding = kBindingHandingOver;
    pending = true;
  }
  return pending;
}

// ------------------------------------- queries through the global DemoRequest

bool IsCurrentCastPlayerCharacter(int32_t actorIndex) { return IsRequestCastPlayerCharacter(gDemoRequest, actorIndex); }

bool IsCurrentCastUnseen(int32_t actorIndex) { return IsRequestCastUnseen(gDemoRequest, actorIndex); }

bool IsCurrentCastArrived(int32_t actorIndex) { return IsRequestCastArrived(gDemoRequest, actorIndex); }

void ApplyCurrentEventMove(int32_t move) { ApplyRequestEventMove(gDemoRequest, move); }

float GetCurrentLeftCastActionValue(int32_t actorIndex) { return GetLeftCastActionValue(gDemoRequest, actorIndex); }

void OpenCurrentEventChoice(int32_t choice) { OpenEventChoice(gDemoRequest, choice); }
