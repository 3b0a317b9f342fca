#pragma once
// Effect::CEffectOperateManager: a queue of operations on effect objects,
// held while the objects may not be touched and replayed, in posting order,
// by the effect update. The root keeps two: queue A for objects whose
// advance is in a work channel, queue B for operations deferred while a 3D
// scene frame runs outside the effect update.
//
// Sections: the record, the queue.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {
class IModelAttachment;
}  // namespace hxgl

namespace Effect {

class CNormalEffectObject;

// ------------------------------------------------------------ the record ---

enum EFFECT_OPERATE_ID : int32_t {
  EOP_PLAY_SCALED = 0,
  EOP_RESTART_SCALED = 1,
  EOP_STOP = 2,
  EOP_START = 3,
  EOP_START_VALUE = 4,
  EOP_START_ATTACHED = 5,
  EOP_END = 6,
  EOP_SET_MATRIX = 7,
  EOP_SET_SCALE = 8,
  EOP_SET_COLOR = 9,
  EOP_PREWARM = 10,
  EOP_ADVANCE = 11,
  EOP_SET_PARAM0 = 12,
  EOP_FREE = -1,  // any kind above 12 is free as well
};

// One queued operation: its kind, the object and the arguments of that kind.
struct EffectOperateRecord {
  int32_t kind = EOP_FREE;
  CNormalEffectObject* object = nullptr;
  EffectOperateRecord* next = nullptr;
  float scale = 0.0f;      // kinds 0, 1, 5, 8
  float value = 0.0f;      // kinds 11 (time), 12
  uint32_t eventValue = 0;  // kinds 3, 4
  uint32_t viewMask = 0;    // kinds 0, 1, 3, 4, 5
  uint32_t node = 0;        // kind 5
  uint8_t fade = 0;         // kinds 2, 6
  uint8_t hasSecond = 0;    // kind 3
  hxgl::IModelAttachment* attachment = nullptr;  // kind 5
  float color[4] = {};                           // kind 9
  hxgl::S_MATRIX44 matrix{};                     // kinds 0, 3, 5, 7
  hxgl::S_MATRIX44 second{};                     // kind 3

  bool IsFree() const { return kind < 0 || kind > EOP_SET_PARAM0; }
};

// ------------------------------------------------------------- the queue ---

class CEffectOperateManager {
 public:
  static constexpr uint32_t kRecordCount = 300;

  CEffectOperateManager() { Reset(); }
  virtual ~CEffectOperateManager() = default;
  CEffectOperateManager(const CEffectOperateManager&) = delete;
  CEffectOperateManager& operator=(const CEffectOperateManager&) = delete;

  // One form per kind; false (nothing queued) while the queue is busy or
  // all records are in use.
  bool PostPlayScaled(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix, float scale,
                      uint32_t viewMask);
  bool PostRestartScaled(CNormalEffectObject* object, float scale, uint32_t viewMask);
  bool PostStop(CNormalEffectObject* object, bool fade);
  bool PostStart(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix, const hxgl::S_MATRIX44* second,
                 uint32_t value, uint32_t viewMask);
  bool PostStartValue(CNormalEffectObject* object, uint32_t value, uint32_t viewMask);
  bool PostStartAttached(CNormalEffectObject* object, hxgl::IModelAttachment* attachment, uint32_t node,
                         const hxgl::S_MATRIX44& matrix, float scale, uint32_t viewMask);
  bool PostEnd(CNormalEffectObject* object, bool fade);
  bool PostSetMatrix(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix);
  bool PostSetScale(CNormalEffectObject* object, float scale);
  bool PostSetColor(CNormalEffectObject* object, float c0, float c1, float c2, float c3);
  bool PostPrewarm(CNormalEffectObject* object);
  bool PostAdvance(CNormalEffectObject* object, float t);
  bool PostSetParam0(CNormalEffectObject* object, float value);

  // The first free record; null while busy or full.
  EffectOperateRecord* FindFreeRecord();
  // Appends at the tail with next = null.
  void Append(EffectOperateRecord* record);
  // Replays at most 300 records from the head through the operations'
  // dispatch (an advance becomes the object's pending advance) and empties
  // the queue. Records whose object has no engine object are dropped.
  void Execute();
  // Drops every queued start at a model node of `attachment`.
  void RemoveAttachOps(const hxgl::IModelAttachment* attachment);
  // Forgets every queued operation on `object`, which is being destroyed:
  // the record stays linked with no object and is dropped by the replay.
  void ForgetObject(const CNormalEffectObject* object);
  void Reset();

  bool IsBusy() const { return busy_ != 0; }
  uint32_t GetQueuedCount() const;
  const EffectOperateRecord* GetHead() const { return head_; }
  const EffectOperateRecord* GetRecord(uint32_t i) const { return i < kRecordCount ? &records_[i] : nullptr; }

 private:
  EffectOperateRecord* Take(CNormalEffectObject* object, int32_t kind);
  static void Replay(const EffectOperateRecord& record);

  EffectOperateRecord records_[kRecordCount];
  EffectOperateRecord* head_ = nullptr;
  EffectOperateRecord* tail_ = nullptr;
  uint8_t busy_ = 0;
};

}  // namespace Effect
