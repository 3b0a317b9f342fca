#pragma once
// hxgl::EffectServices: the effect system's operations that the effect
// channel runs, as a table of function pointers that the effect system
// hands the channel when it creates it (tests hand doubles); and the timed
// effect groups that hxgl::CEffectChannel::AdvanceGroup steps.
//
// All but the group operations are called on the channel's worker. A null
// entry does nothing; without a table messages are taken from the ring and
// dropped.

#include <cstdint>

namespace hxgl {

class IEffectEngine;

struct EffectServices {
  // Message flags 0x1 and 0x4.
  void (*advanceClock)(void* object, float timeStep);
  void (*advanceSubClocks)(void* object);
  // `delta` is +1 or -1 on the effect system's count of live effects.
  void (*adjustLiveCounter)(int32_t delta);
  // Kind 0: every emitter of the object through its type's registration
  // handler.
  void (*registerEmitters)(void* object, IEffectEngine* reg, void* displayList);
  // Kinds 1 and 2: every element of the object's enabled, active layers.
  void (*registerLayers)(void* object, IEffectEngine* reg, void* displayList);
  // Kind 2: the next object of the list, or null.
  void* (*nextLinked)(void* object);
  // Kind 3.
  void (*setDisplayList)(void* object, void* displayList);
  // Kind 3: nothing for an object without sub-effects.
  void (*registerSubEffects)(void* displayList, void* object);
  // Kind 4 and the register. The tag is pointer-sized: the register
  // passes the texture context of the object being collected.
  void (*registerEffect)(void* displayList, void* effect, float value, void* tag);
  // The end of a batch: ends the display list's frame for this collector,
  // with the render context of the channel's owner (the effect system).
  void (*finishDisplayList)(void* displayList, void* owner);
  // AdvanceGroup, on the producer's thread.
  void (*advanceEffect)(void* effect, float timeStep);
  bool (*emittersAlive)(void* effect);
  // Kind 1: the tag the object's collected items carry.
  void* (*tagOf)(void* object);
  // A batch holds its display list from BeginBatch until the worker has
  // finished it (`hold` false), so that the list's owner may let it go
  // meanwhile. Null: the lists are not counted.
  void (*holdDisplayList)(void* displayList, bool hold);
};

// A timed slot of an effect group.
struct S_EFFECT_SLOT {
  uint32_t flags;  // kEffectSlotActive, kEffectSlotFinished
  float time;
  float endTime;
  uint32_t effectCount;
  void* const* effects;
};

inline constexpr uint32_t kEffectSlotActive = 0x1;
inline constexpr uint32_t kEffectSlotFinished = 0x2;

struct S_EFFECT_GROUP {
  S_EFFECT_SLOT* slots;
  uint32_t slotCount;
  uint32_t value;  // posted with every message of the group
};

}  // namespace hxgl
