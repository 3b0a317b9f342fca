/*
 * Turns a row of a record's camera table into a camera move and hands it to the view module.
 * StartEventCamera picks the row, reads its points from the player's anchors, shifts them by the
 * cast members the row names, and then either starts the move or parks it in the record's
 * pendingCamera. A parked move is started by CountDownEventCamera when its delay has run out, or
 * by FlushEventCamera without waiting. A record holds one parked move at a time, and a null entry
 * in it means none.
 */
#include "game/event/realm/realm_event_camera.h"

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/core/shared_random.h"
#include "game/actor/core/actor_queries.h"
#include "game/event/demo/demo_correction.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/realm/realm_event_cast.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_record.h"
#include "game/render/view/view_module_slots.h"
#include "game/render/view/view_module_talk_event.h"

namespace {

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Camera entry kinds that cut rather than move.
constexpr int32_t kLastCutKind = 5;

// The points are stored as integers; w is set to 1 to make a position.
hxgl::S_VECTOR4 Point(const int32_t* values) {
  return {static_cast<float>(values[0]), static_cast<float>(values[1]), static_cast<float>(values[2]), 1.0f};
}

// Moves both points of one camera by the cast member `anchor` names: -1
// leaves them, a member with a demo actor adds its position, anything else
// puts them at the origin. Shots are framed for a standard body: for a
// taller or shorter officer both points first shift along the offset of
// the actor's anchor node, by (2 - v)(1 - v) for a height fraction v.
void Anchor(RealmEventRecord* record, int32_t anchor, hxgl::S_VECTOR4* eye, hxgl::S_VECTOR4* target) {
  if (anchor == -1) return;
  EventCastEntry* member = FindCastEntryById(record, anchor);
  // Binding comes before the actor index is read, because the index is taken from the member's
  // head right after it.
  if (member != nullptr) BindEventCastEntry(member, GetDemoEntryHost());
  const int32_t actor = member != nullptr ? member->head.actorIndex : -1;
  if (!InRange(actor, kDemoActorIndexFirst, kDemoActorIndexLast)) {
    *eye = {0.0f, 0.0f, 0.0f, 1.0f};
    *target = {0.0f, 0.0f, 0.0f, 1.0f};
    return;
  }
  const hxgl::S_VECTOR4& at = *GetActorPosition(actor);
  float height = 1.0f;
  // The height stays 1 when the row is out of range, though the shift is then skipped altogether.
  // A height of 1 gives a lift of 0, 0.9 gives 1.1 * 0.1 = 0.11, and 1.1 gives 0.9 * -0.1 = -0.09,
  // which shifts the points the other way.
  if (InRange(member->head.characterRow, 0, kLastEventCastRow) && DemoOfficerBodyHeight(member->head.characterRow, &height)) {
    const hxgl::S_VECTOR4& node = *GetActorNode12Point(actor);
    const float lift = (2.0f - height) * (1.0f - height);
    for (hxgl::S_VECTOR4* p : {eye, target}) {
      p->x -= lift * (node.x - at.x);
      p->y -= lift * (node.y - at.y);
      p->z -= lift * (node.z - at.z);
    }
  }
  for (hxgl::S_VECTOR4* p : {eye, target}) {
    p->x += at.x;
    p->y += at.y;
    p->z += at.z;
    // The position is added to x, y and z, but w is replaced, since adding two w values of 1 would
    // give 2.
    p->w = at.w;
  }
}

void StartMove(const EventPendingCamera& move) {
  const EventCameraEntry& entry = *move.entry;
  // A duration of 0 or less becomes 1, so the request never carries a zero or a negative number
  // wrapped by the unsigned cast.
  const int32_t duration = entry.duration > 0 ? entry.duration : 1;
  ViewModuleSlots* slots = GetViewModuleSlots();
  RequestTalkEventShots(slots, static_cast<uint16_t>(duration), move.startEye, move.startTarget, move.endEye,
                        move.endTarget, static_cast<uint16_t>(move.moveType), static_cast<uint16_t>(move.turnDirection),
                        move.fov);
  // Has to follow the request, since it ends the talk event that the request has just set up.
  if (InRange(entry.kind, 0, kLastCutKind)) EndTalkEvent();
}

}  // namespace

int32_t PickEventCameraCandidate(int32_t count, uint32_t random) {
  if (count <= 2) return 0;
  return static_cast<int32_t>(random % static_cast<uint32_t>(count - 1));
}

void StartEventCamera(RealmEventRecord* record, int32_t index) {
  if (record == nullptr || index < 0) return;
  const EventCameraEntry* entry = nullptr;
  // Below kEventCameraGroupBase the index is a table row; from there on it names a group, numbered
  // index - kEventCameraGroupBase. An index past the table but below the base leaves the entry
  // null and nothing starts.
  if (index < kEventCameraGroupBase) {
    if (index < kEventCameraCount) entry = &record->tables.cameras[index];
  } else {
    const EventCameraEntry* candidates[kEventCameraGroupPicks] = {};
    int32_t count = 0;
    for (const EventCameraEntry& camera : record->tables.cameras) {
      // Stops at the capacity of the candidate array; later cameras of the same group are not
      // considered.
      if (count == kEventCameraGroupPicks) break;
      if (camera.group + kEventCameraGroupBase == index) candidates[count++] = &camera;
    }
    if (count == 0) return;
    // A random number is drawn only for more than two candidates, so smaller groups do not advance
    // the shared sequence.
    entry = candidates[PickEventCameraCandidate(count, count > 2 ? NextRandom() : 0u)];
  }
  if (entry == nullptr) return;

  EventPendingCamera move;
  move.entry = entry;
  const DemoRequest* request = gDemoRequest;
  // Without a player or a valid point the move keeps the default values of EventPendingCamera, and
  // the anchors below still apply to them.
  if (request != nullptr && InRange(entry->point, 0, kRealmEventCameraAnchorCount - 1)) {
    const RealmEventCameraAnchor& point = request->cameraAnchors[entry->point];
    move.moveType = static_cast<int16_t>(point.words[0]);
    move.turnDirection = static_cast<int16_t>(point.words[1]);
    // Only the low 16 bits of the word count, read as signed, before the conversion to float.
    move.fov = static_cast<float>(static_cast<int16_t>(point.words[2]));
    move.startEye = Point(&point.values[0]);
    move.startTarget = Point(&point.values[3]);
    move.endEye = Point(&point.values[6]);
    move.endTarget = Point(&point.values[9]);
  }
  // The start and end pairs have separate anchors. Positions are read now, even for a delayed
  // move, so an actor that walks during the delay does not drag the camera points along.
  Anchor(record, entry->startAnchor, &move.startEye, &move.startTarget);
  Anchor(record, entry->endAnchor, &move.endEye, &move.endTarget);
  // Any delay but -1 parks the move, replacing one that was still waiting. The parked entry may
  // point into this record's table, so the two must live together.
  if (entry->delay != -1) {
    move.delay = static_cast<float>(entry->delay);
    record->pendingCamera = move;
    return;
  }
  StartMove(move);
  // An immediate start also discards a move that was still waiting, so that it cannot cut in
  // later.
  record->pendingCamera = EventPendingCamera{};
}

bool CountDownEventCamera(RealmEventRecord* record, float ticks) {
  if (record == nullptr || record->pendingCamera.entry == nullptr) return false;
  EventPendingCamera& move = record->pendingCamera;
  // A stored delay of 0 or less lies outside the data: it starts at once
  // rather than keeping the step from ever going idle.
  if (move.delay > 0.0f) {
    // With a delay of 3 and steps of 2 ticks, the first call leaves 1 and answers false; the
    // second reaches -1 and starts the move. The overrun is not passed on.
    move.delay -= ticks;
    if (move.delay > 0.0f) return false;
  }
  // `move` refers to the record's own field, so it is copied before the field is cleared; clearing
  // first would lose the shot.
  const EventPendingCamera started = move;
  move = EventPendingCamera{};
  StartMove(started);
  return true;
}

// Starts the waiting move whatever delay remains. True means that a move was started, false that
// none was waiting.
bool FlushEventCamera(RealmEventRecord* record) {
  if (record == nullptr || record->pendingCamera.entry == nullptr) return false;
  const EventPendingCamera started = record->pendingCamera;
  record->pendingCamera = EventPendingCamera{};
  StartMove(started);
  return true;
}
