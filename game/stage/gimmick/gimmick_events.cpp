/*
 * Holds touches and attacks noted during collision until the gimmicks can be told about them. The
 * queue functions check that the entry's gimmick is interested and store the entry index, not a
 * pointer. Delivery looks the gimmick up again from that index, so a gimmick that has gone in
 * between is passed over. ClearGimmickQueues hands out both lists and then empties the queue.
 */
#include "game/stage/gimmick/gimmick_events.h"

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/stage_object_set.h"

namespace {

// The gimmick driving the object of entry n of the active object set, and
// the entry's part number in that object; null when there is none.
CGimmickBasic* GimmickOfEntry(int32_t entry, int32_t* outPart) {
  const StageObjectEntry* part = GetStageObjectEntry(entry);
  if (part == nullptr || part->owner == nullptr) return nullptr;
  const StageObjectGroup* group = part->owner;
  if (outPart != nullptr) {
    // The part number is the entry's offset from the object's first entry, so firstEntry + 2 gives
    // 2. An entry outside the object's own range gives -1, and the gimmick is still returned.
    const bool inGroup = group->firstEntry != nullptr && part >= group->firstEntry &&
                         part < group->firstEntry + group->entryCount;
    *outPart = inGroup ? static_cast<int32_t>(part - group->firstEntry) : -1;
  }
  return group->gimmick;
}

}  // namespace

bool QueueGimmickTouch(StageGimmickEventQueue* queue, int32_t entry, int32_t value, bool skip,
                       const hxgl::S_VECTOR4* position) {
  if (queue == nullptr) return false;
  if (skip) return true;
  CGimmickBasic* gimmick = GimmickOfEntry(entry, nullptr);
  // A note nobody wants counts as handled, which leaves false to mean a full or absent queue.
  if (gimmick == nullptr || !gimmick->HasActorTouch()) return true;
  if (queue->touchCount >= kGimmickTouchCapacity) return false;
  GimmickTouchRequest& request = queue->touches[queue->touchCount++];
  request.position = position != nullptr ? *position : hxgl::S_VECTOR4{};
  request.entry = entry;
  request.value = value;
  // Delivery passes over a touch whose word is not 0, so a new note has to start at 0.
  request.word = 0;
  return true;
}

bool QueueGimmickAttack(StageGimmickEventQueue* queue, int32_t entry, int32_t value, int32_t kind) {
  if (queue == nullptr) return false;
  if (kind != kGimmickAttackKind) return true;
  CGimmickBasic* gimmick = GimmickOfEntry(entry, nullptr);
  if (gimmick == nullptr || !gimmick->CanBeAttacked()) return true;
  if (queue->attackCount >= kGimmickAttackCapacity) return false;
  queue->attacks[queue->attackCount++] = GimmickAttackRequest{entry, value, kind};
  return true;
}

void DeliverGimmickTouches(StageGimmickEventQueue* queue) {
  if (queue == nullptr) return;
  // A gimmick reached here may queue nothing new (the collision step is
  // over), so the count is stable; it is still read once.
  const int32_t count = queue->touchCount < kGimmickTouchCapacity ? queue->touchCount : kGimmickTouchCapacity;
  for (int32_t i = 0; i < count; ++i) {
    const GimmickTouchRequest& request = queue->touches[i];
    if (request.word != 0) continue;
    int32_t part = -1;
    // The object may have lost its gimmick since the note (a break).
    CGimmickBasic* gimmick = GimmickOfEntry(request.entry, &part);
    if (gimmick != nullptr) gimmick->OnActorTouch(part, request.value, &request.position);
  }
}

void DeliverGimmickAttacks(StageGimmickEventQueue* queue) {
  if (queue == nullptr) return;
  // The count is clamped to the capacity so the loop cannot read past the array.
  const int32_t count = queue->attackCount < kGimmickAttackCapacity ? queue->attackCount : kGimmickAttackCapacity;
  for (int32_t i = 0; i < count; ++i) {
    const GimmickAttackRequest& request = queue->attacks[i];
    if (request.kind != kGimmickAttackKind) continue;
    int32_t part = -1;
    CGimmickBasic* gimmick = GimmickOfEntry(request.entry, &part);
    // The argument order differs from OnActorTouch: here the value comes first and the part number
    // second.
    if (gimmick != nullptr) gimmick->OnAttacked(request.value, part);
  }
}

void ClearGimmickQueues(StageGimmickEventQueue* queue) {
  if (queue == nullptr) return;
  // Touches go out before attacks, and emptying comes last because neither delivery removes its
  // notes; running one of them twice would deliver the same notes twice.
  DeliverGimmickTouches(queue);
  DeliverGimmickAttacks(queue);
  EmptyGimmickEventQueue(queue);
}

void QueueFrameGimmickContact(int32_t entry, int32_t id, int32_t kindIndex, const hxgl::S_VECTOR4* vector) {
  (void)QueueGimmickTouch(GetFrameGimmickEventQueue(), entry, id, kindIndex != 0, vector);
}

void QueueFrameGimmickTrigger(int32_t entry, int32_t id, int32_t kindIndex) {
  (void)QueueGimmickAttack(GetFrameGimmickEventQueue(), entry, id, kindIndex);
}
