#pragma once
// Effect::CNormalEffectObject: the game's record of one effect instance. It
// wraps one engine effect object and carries the effect's handle, flags,
// placement (a matrix, or a model node it follows), its work channel, its
// release stamp and its level-of-detail state. Objects live in the root's
// effect heap and in their id's instance chain (effect_root.h).
//
// The handle lives in a cell of the root's handle table, not in the object:
// a stored-handle reference (the cell's address) stays readable after the
// object is gone and reads -1 from then on (see EffectHandleTable).

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {
class CEffectChannel;
class CEffectObject;
class IModelAttachment;
struct EffectRecordHeader;
struct ParticleGroup;
}  // namespace hxgl

namespace Effect {

enum NORMAL_EFFECT_FLAG_ID : uint8_t {
  NEF_IN_USE = 0x01,
  NEF_STOPPING = 0x02,     // a stop with fade runs; the groups are hidden once finished
  NEF_ENDING = 0x04,       // an end with fade runs; detached once finished
  NEF_SKIP_DRAW = 0x08,    // left out of the next draw hand-over, then cleared
  NEF_IN_CHANNEL = 0x10,   // posted to its work channel: untouchable until cleared
  NEF_TOUCHED = 0x20,      // operated on or stepped while visible this frame
  NEF_HOLD_MATRIX = 0x40,  // does not take its matrix from its model node
};

enum EFFECT_VISIBILITY_ID : int32_t {
  EVS_UNSET = -1,
  EVS_NEAR = 0,
  EVS_HIDDEN = 1,
  EVS_FAR = 3,
};

inline constexpr uint64_t kNotReleased = ~uint64_t{0};
// The distance from which a visible effect counts as far.
inline constexpr float kFarEffectDistance = 2500.0f;

// Ids whose steps are thinned out by their visibility.
bool IsDetailSkipped(int32_t id);

class CNormalEffectObject {
 public:
  // `handleCell` is the object's handle storage (null: a cell of its own
  // inside the object, for objects made outside the root).
  explicit CNormalEffectObject(uint32_t* handleCell = nullptr);
  // Resets the fields as the constructor does.
  virtual ~CNormalEffectObject();
  CNormalEffectObject(const CNormalEffectObject&) = delete;
  CNormalEffectObject& operator=(const CNormalEffectObject&) = delete;

  // Deletes an object made by the root: destructor, then its memory back to
  // the root's effect heap.
  static void Delete(CNormalEffectObject* object);

  // --- release stamp: the frame step counter at release; settled six steps
  // later, when no work channel or drawn frame still uses the object.
  void Release();
  bool IsReleaseSettled() const;
  void ClearReleaseStamp() { releaseStamp = kNotReleased; }
  bool IsReleased() const { return releaseStamp != kNotReleased; }

  // The per-frame step; true when the effect finished in this step.
  bool Step(float dt);
  // Visibility from the view frusta of the first `views` views and the
  // distance.
  void UpdateVisibility(uint32_t views, const hxgl::S_VECTOR4& centre, float radius, float distance);

  bool IsActive() const { return engineObject != nullptr && (flags & NEF_IN_USE) != 0; }
  bool IsTouched() const { return engineObject != nullptr && (flags & NEF_TOUCHED) != 0; }
  bool IsInChannel() const { return (flags & NEF_IN_CHANNEL) != 0; }
  bool IsStopping() const { return (flags & NEF_STOPPING) != 0; }
  bool HasFlagBit(uint32_t n) const { return n < 8 && (flags & (1u << n)) != 0; }
  bool HasViewMaskBit(uint32_t n) const { return n < 3 && (viewMask & (1u << n)) != 0; }
  void ClearChannelFlag() { flags = static_cast<uint8_t>(flags & ~NEF_IN_CHANNEL); }
  void ClearTouched() { flags = static_cast<uint8_t>(flags & ~NEF_TOUCHED); }
  void SetInUse() { flags = static_cast<uint8_t>(flags | NEF_IN_USE); }
  // 0: view 0 only, 1: view 1 only, 2: both views.
  int32_t GetViewIndex() const;
  bool AnyGroupUnfinished() const;
  // Pending advance = x times the root's time step / 60.
  void SetPendingAdvance(float x);
  // The engine object's motion event to the first emitter of `group`;
  // nothing while the object is in its work channel.
  void SendToFirstEmitter(uint32_t group, void (*callback)(hxgl::ParticleGroup*, hxgl::EffectRecordHeader*, float),
                          uint32_t value, uint32_t extra);

  uint32_t GetHandle() const { return *handle_; }
  void SetHandle(uint32_t handle) { *handle_ = handle; }
  // The stored-handle reference handed to holders.
  const uint32_t* GetHandleRef() const { return handle_; }
  uint32_t* GetHandleCell() const { return handle_ == &ownHandle_ ? nullptr : handle_; }
  // Lets go of the handle cell (returned, null for an object's own): the
  // object reads -1 from its own storage from now on.
  uint32_t* DetachHandleCell();
  uint16_t GetId() const { return static_cast<uint16_t>(*handle_ & 0xFFFFu); }
  uint16_t GetSerial() const { return static_cast<uint16_t>(*handle_ >> 16); }
  void SetIdAndSerial(uint32_t id, uint32_t serial) { *handle_ = (id & 0xFFFFu) | (serial << 16); }

  // Fields in their order.
  int32_t pendingId = -1;
 private:
  uint32_t* handle_;
  uint32_t ownHandle_ = 0xFFFFFFFFu;

 public:
  uint8_t flags = 0;
  uint8_t viewMask = 0;  // bit 1: view 0 only; bit 2: view 1 only
  uint16_t nodeIndex = 0;
  uint64_t releaseStamp = kNotReleased;
  hxgl::IModelAttachment* attachment = nullptr;
  hxgl::CEffectObject* engineObject = nullptr;  // reference held
  hxgl::CEffectChannel* channel = nullptr;
  CNormalEffectObject* nextAttached = nullptr;
  CNormalEffectObject* previousAttached = nullptr;
  CNormalEffectObject* nextPending = nullptr;
  CNormalEffectObject* nextInChain = nullptr;
  hxgl::S_MATRIX44 world{};
  float pendingAdvance = 0.0f;
  int32_t visibility = EVS_UNSET;
  uint8_t detailSkipping = 0;
  uint8_t spare = 0;
  uint8_t stepPhase = 0;

 private:
  void ResetFields();
};

// Idle without destroying: nothing while in the work channel; else ended
// (attached) or stopped without fade, flags and view mask cleared, channel
// cleared, not released, engine object rewound.
void ResetEffectObject(CNormalEffectObject* object);
// Destroys an object with its engine object (see the .cpp for the order).
// The object must already be out of its chain. An object whose advance is
// still in its work channel is retired instead: its handle reads -1 at
// once, and it is destroyed when the channels' flags are next cleared.
void DestroyEffectObject(CNormalEffectObject* object);

}  // namespace Effect
