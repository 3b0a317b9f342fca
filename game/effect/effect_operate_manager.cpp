/*
 * Stores operations on effect objects in a fixed pool of 300 records and replays them later in
 * posting order. A Post call gets a free record through Take, fills in its arguments and links it
 * at the tail with Append. Execute walks the list from the head, hands records whose object still
 * has an engine object to Replay, and frees them as it goes. While Execute or RemoveAttachOps
 * walks the list, busy_ is set and new posts fail.
 */
#include "game/effect/effect_operate_manager.h"

#include "game/effect/effect_operations.h"
#include "game/effect/normal_effect_object.h"

namespace Effect {

void CEffectOperateManager::Reset() {
  for (EffectOperateRecord& record : records_) record = EffectOperateRecord{};
  head_ = nullptr;
  tail_ = nullptr;
  busy_ = 0;
}

uint32_t CEffectOperateManager::GetQueuedCount() const {
  uint32_t count = 0;
  // The bound ends the walk even if the links formed a loop; the result can't exceed 301.
  for (const EffectOperateRecord* r = head_; r != nullptr && count <= kRecordCount; r = r->next) ++count;
  return count;
}

EffectOperateRecord* CEffectOperateManager::FindFreeRecord() {
  // An operation posted to this same queue from inside a replay is refused here, so the list can't
  // grow through a Post call while it is walked.
  if (busy_ != 0) return nullptr;
  for (EffectOperateRecord& record : records_) {
    if (record.IsFree()) return &record;
  }
  return nullptr;
}

// The record needs a valid kind before it is linked. FindFreeRecord judges by the kind alone and
// could otherwise hand it out again while it is in the list.
void CEffectOperateManager::Append(EffectOperateRecord* record) {
  record->next = nullptr;
  if (tail_ != nullptr) {
    tail_->next = record;
  } else {
    head_ = record;
  }
  tail_ = record;
}

EffectOperateRecord* CEffectOperateManager::Take(CNormalEffectObject* object, int32_t kind) {
  EffectOperateRecord* record = FindFreeRecord();
  if (record == nullptr) return nullptr;
  *record = EffectOperateRecord{};
  record->kind = kind;
  record->object = object;
  return record;
}

// The fill argument runs only after a record has been obtained and reset. Several assignments are
// wrapped in parentheses so that the preprocessor takes their commas as part of one argument.
#define EFFECT_POST(kind, fill)                    \
  EffectOperateRecord* r = Take(object, kind);     \
  if (r == nullptr) return false;                  \
  fill;                                            \
  Append(r);                                       \
  return true

bool CEffectOperateManager::PostPlayScaled(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix, float scale,
                                           uint32_t viewMask) {
  // The matrix is copied into the record, so the caller's need not outlive the call.
  EFFECT_POST(EOP_PLAY_SCALED, (r->scale = scale, r->viewMask = viewMask, r->matrix = matrix));
}

bool CEffectOperateManager::PostRestartScaled(CNormalEffectObject* object, float scale, uint32_t viewMask) {
  EFFECT_POST(EOP_RESTART_SCALED, (r->scale = scale, r->viewMask = viewMask));
}

bool CEffectOperateManager::PostStop(CNormalEffectObject* object, bool fade) {
  EFFECT_POST(EOP_STOP, r->fade = fade ? 1 : 0);
}

bool CEffectOperateManager::PostStart(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix,
                                      const hxgl::S_MATRIX44* second, uint32_t value, uint32_t viewMask) {
  // A null second matrix is noted in hasSecond, and r->second is then assigned to itself, which
  // leaves it zeroed.
  EFFECT_POST(EOP_START, (r->eventValue = value, r->viewMask = viewMask, r->matrix = matrix,
                          r->hasSecond = second != nullptr ? 1 : 0, r->second = second != nullptr ? *second : r->second));
}

bool CEffectOperateManager::PostStartValue(CNormalEffectObject* object, uint32_t value, uint32_t viewMask) {
  EFFECT_POST(EOP_START_VALUE, (r->eventValue = value, r->viewMask = viewMask));
}

bool CEffectOperateManager::PostStartAttached(CNormalEffectObject* object, hxgl::IModelAttachment* attachment,
                                              uint32_t node, const hxgl::S_MATRIX44& matrix, float scale,
                                              uint32_t viewMask) {
  // Only the attachment's pointer is kept, so RemoveAttachOps must drop this record before the
  // model goes away.
  EFFECT_POST(EOP_START_ATTACHED, (r->attachment = attachment, r->node = node, r->scale = scale,
                                   r->viewMask = viewMask, r->matrix = matrix));
}

bool CEffectOperateManager::PostEnd(CNormalEffectObject* object, bool fade) {
  EFFECT_POST(EOP_END, r->fade = fade ? 1 : 0);
}

bool CEffectOperateManager::PostSetMatrix(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix) {
  EFFECT_POST(EOP_SET_MATRIX, r->matrix = matrix);
}

bool CEffectOperateManager::PostSetScale(CNormalEffectObject* object, float scale) {
  EFFECT_POST(EOP_SET_SCALE, r->scale = scale);
}

bool CEffectOperateManager::PostSetColor(CNormalEffectObject* object, float c0, float c1, float c2, float c3) {
  EFFECT_POST(EOP_SET_COLOR, (r->color[0] = c0, r->color[1] = c1, r->color[2] = c2, r->color[3] = c3));
}

bool CEffectOperateManager::PostPrewarm(CNormalEffectObject* object) { EFFECT_POST(EOP_PREWARM, (void)0); }

bool CEffectOperateManager::PostAdvance(CNormalEffectObject* object, float t) {
  EFFECT_POST(EOP_ADVANCE, r->value = t);
}

bool CEffectOperateManager::PostSetParam0(CNormalEffectObject* object, float value) {
  EFFECT_POST(EOP_SET_PARAM0, r->value = value);
}

#undef EFFECT_POST

// Calls the dispatching operations, which choose a queue anew. An object that would have to wait
// on this same queue meets the busy mark and its operation is lost, so Execute must run when the
// objects may be touched.
void CEffectOperateManager::Replay(const EffectOperateRecord& r) {
  CNormalEffectObject* o = r.object;
  switch (r.kind) {
    case EOP_PLAY_SCALED: PlayEffectObjectScaled(r.matrix, o, r.scale, r.viewMask); break;
    case EOP_RESTART_SCALED: RestartEffectObjectScaled(o, r.scale, r.viewMask); break;
    case EOP_STOP: StopEffectObject(o, r.fade != 0); break;
    case EOP_START: StartEffectObject(o, r.matrix, r.hasSecond != 0 ? &r.second : nullptr, r.eventValue, r.viewMask); break;
    case EOP_START_VALUE: StartEffectObjectValue(o, r.eventValue, r.viewMask); break;
    case EOP_START_ATTACHED: StartEffectObjectAttached(o, r.attachment, r.node, r.matrix, r.scale, r.viewMask); break;
    case EOP_END: EndEffectObject(o, r.fade != 0); break;
    case EOP_SET_MATRIX: SetEffectObjectMatrix(o, r.matrix); break;
    case EOP_SET_SCALE: SetEffectObjectScale(o, r.scale); break;
    case EOP_SET_COLOR: SetEffectObjectColor(o, r.color[0], r.color[1], r.color[2], r.color[3]); break;
    case EOP_PREWARM: PrewarmEffectObject(o); break;
    // The advance is kept for the object's next step rather than run now.
    case EOP_ADVANCE: o->SetPendingAdvance(r.value); break;
    case EOP_SET_PARAM0: SetEffectObjectParam0(o, r.value); break;
    default: break;
  }
}

void CEffectOperateManager::Execute() {
  busy_ = 1;
  EffectOperateRecord* record = head_;
  for (uint32_t n = 0; n < kRecordCount && record != nullptr; ++n) {
    // The link is saved before the record is reset, which clears it.
    EffectOperateRecord* next = record->next;
    if (record->object != nullptr && record->object->engineObject != nullptr) Replay(*record);
    *record = EffectOperateRecord{};
    record = next;
  }
  head_ = nullptr;
  tail_ = nullptr;
  busy_ = 0;
}

void CEffectOperateManager::RemoveAttachOps(const hxgl::IModelAttachment* attachment) {
  busy_ = 1;
  EffectOperateRecord* previous = nullptr;
  EffectOperateRecord* record = head_;
  for (uint32_t n = 0; n < kRecordCount && record != nullptr; ++n) {
    EffectOperateRecord* next = record->next;
    if (record->kind == EOP_START_ATTACHED && record->object != nullptr && record->attachment == attachment) {
      if (previous != nullptr) {
        previous->next = next;
      } else {
        head_ = next;
      }
      // When the last record goes, the tail moves back to the one before it, or to null when the
      // list is now empty, so that Append still links correctly.
      if (tail_ == record) tail_ = previous;
      *record = EffectOperateRecord{};
    } else {
      // Only records that stay become previous: with A, B, C queued and B removed, A ends up
      // linked to C.
      previous = record;
    }
    record = next;
  }
  busy_ = 0;
}

void CEffectOperateManager::ForgetObject(const CNormalEffectObject* object) {
  for (EffectOperateRecord* record = head_; record != nullptr; record = record->next) {
    // The record keeps its kind, so it still takes up one of the 300 until Execute frees it.
    if (record->object == object) record->object = nullptr;
  }
}

}  // namespace Effect
