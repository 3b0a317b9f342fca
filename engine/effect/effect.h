#pragma once
// hxgl::CEffect: the emitter interface of an emitter group. It carries the
// emitter's local matrix, time and flag words, and the operations through
// which the group and the display list start, step, draw, fade, query and
// destroy it; every other command arrives through HandleEvent.
//
// hxgl::CParticleEffect (particle_effect.h) is the one emitter class.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {

class AttachedPointWords;
class CEffectCamera;
class CEffectContainer;
class CEffectMeshContainer;
class IEffectEngine;
class IInputStream;
class IMemoryAllocator;
struct EffectBlockHeader;

// The four words an event to an emitter points at (see
// CEffectContainer's senders). Wide enough for pointers and functions.
struct EffectEventBlock {
  uint64_t first;  // an id, a value or a function
  uint64_t type;
  uint64_t value;  // a value, float bits or a pointer
  uint64_t extra;
};

inline constexpr uint32_t kEffectActive = 0x1;
inline constexpr uint32_t kEffectResetBit = 0x2;

class CEffect {
 public:
  CEffect(const CEffect&) = delete;
  CEffect& operator=(const CEffect&) = delete;

  // Reads the 64-byte matrix, then time, the two words and flags; true when
  // both reads were complete.
  virtual bool InitFromStream(IInputStream* stream, IMemoryAllocator* allocator);
  // The same from memory; the address behind the 80 bytes read.
  virtual const uint8_t* InitFromMemory(const uint8_t* record, IMemoryAllocator* allocator);
  virtual ~CEffect() = default;
  // Time 0, flags bit 1 cleared.
  virtual void Reset();
  virtual void Prewarm() {}
  virtual void SetMeshContainer(CEffectMeshContainer* container) = 0;
  // Runs the destructor and returns the emitter to its allocator.
  virtual void Destroy() {}
  virtual void Advance(float) {}
  virtual void Collect(IEffectEngine*, CEffectCamera*) {}
  virtual void CountParticles(uint32_t*, uint32_t*) {}
  // Codes with bit 15 set, by their low byte: 0 SetActive(argument != 0),
  // 1 Reset, 4 EmitByRate(argument's low word as f32), 5 EmitOnRequest.
  virtual void HandleEvent(uint32_t code, uint64_t argument);
  // Events 2 and 3 of the base handler; no emitter of this build uses them.
  virtual void EventTwo(uint64_t) {}
  virtual void EventThree(uint64_t) {}
  virtual void EmitByRate(float) {}
  virtual void EmitOnRequest(const void*) {}
  // Event 6 of the base handler; unused like 2 and 3.
  virtual void EventSix(uint64_t) {}
  virtual void BeginFade() {}
  virtual void SetFadeFactor(float) {}
  virtual bool IsAlive() = 0;
  // Whether any of the emitter's particle groups tests collisions.
  virtual bool UsesCollision() { return false; }
  // An independent copy owned by `group`, its particle storage to come from
  // `heap`; null when it cannot be built.
  virtual CEffect* Clone(CEffectContainer* group, IMemoryAllocator* allocator, EffectBlockHeader* heap) = 0;
  // The words this effect keeps for the attached-point shapes of its data;
  // null for an effect without such data.
  virtual AttachedPointWords* GetAttachedPointWords() { return nullptr; }

  void SetActive(bool on) { flags_ = on ? (flags_ | kEffectActive) : (flags_ & ~kEffectActive); }
  bool IsActive() const { return (flags_ & kEffectActive) != 0; }
  uint32_t GetFlags() const { return flags_; }
  float GetTime() const { return time_; }
  const S_MATRIX44& GetLocalMatrix() const { return local_; }
  CEffectContainer* GetOwnerGroup() const { return owner_; }
  // The two words of the emitter record after the time; no behaviour.
  uint32_t GetRecordWord(uint32_t i) const { return i < 2 ? words_[i] : 0; }

 protected:
  CEffect() = default;

  IMemoryAllocator* allocator_ = nullptr;
  CEffectContainer* owner_ = nullptr;
  S_MATRIX44 local_{};
  float time_ = 0.0f;
  uint32_t words_[2] = {};
  uint32_t flags_ = 0;
  uint32_t built_ = 0;  // 1 once the emitter is built
};

}  // namespace hxgl
