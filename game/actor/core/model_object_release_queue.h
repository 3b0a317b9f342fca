#pragma once
// The deferred release of actor model objects. A model object an actor
// gives up may still be drawn by frames in flight, so it is queued with the
// frame that gave it up and destroyed five frames later; its memory then
// goes back on the pool's free list, never to the heap.
//
// Sections: the model-object base, the queue, queuing and flushing.

#include <cstdint>

#include "engine/scene/model_object.h"

namespace hxgl {
struct ClothSet;
}

// ------------------------------------------------------- the model object

// Base of the actor's render model objects (the main and the dirt model
// object derive from it). Objects live in the pool's fixed blocks: the
// queue destroys them in place and recycles their memory.
class CActModelObjectBase : public hxgl::CModelObject {
 public:
  CActModelObjectBase() = default;
  ~CActModelObjectBase() override = default;

  // Slot 9: what the derived object gives back after its instance
  // resources (slot 6) went; nothing here.
  virtual void ReleaseOwnedParts() {}
  // The row slots of the render-queue block being built back to none;
  // nothing here: only the actor render objects keep row slots.
  virtual void ClearBuiltSlots() {}

  CActModelObjectBase* nextReleased = nullptr;  // link while queued
  hxgl::ClothSet* cloth = nullptr;  // cloth objects built for this object, or null
};

// Drops the references a model object's cloth record holds on its cloth
// objects; null does nothing.
void ReleaseClothReferences(hxgl::ClothSet* cloth);

// ------------------------------------------------------------- the queue

inline constexpr int32_t kRscReleaseBucketCount = 6;
// Objects become old enough in the fifth frame after the one that queued them.
inline constexpr uint64_t kRscReleaseDelayFrames = 5;
inline constexpr uint64_t kRscReleaseNoFrame = ~uint64_t{0};

struct RscReleaseBucket {
  CActModelObjectBase* head = nullptr;
  uint64_t stamp = kRscReleaseNoFrame;  // all ones while empty
};

struct ModelObjectReleaseQueue {
  // Head of the pool's free model objects; a free object's first word
  // links to the next one.
  void* freeList = nullptr;
  // -1 constructed, 1 once the pool is set up, 0 after a forced flush;
  // objects are queued only while it is 1.
  int32_t queueState = -1;
  RscReleaseBucket buckets[kRscReleaseBucketCount];
  uint64_t frameNow = kRscReleaseNoFrame;  // all ones until the first stamp
};

// ---------------------------------------------------- queuing and flushing

// The pool's set-up makes the queue take objects.
void StartRscReleaseQueue(ModelObjectReleaseQueue* queue);
// The frame count of the current frame (the running screen's; 0 without one).
void StampRscReleaseQueue(ModelObjectReleaseQueue* queue, uint64_t frame);
// Gives `object` up: queued under the current stamp (DeferModelObjectRelease)
// while the queue is active and stamped, otherwise, or when every bucket
// holds objects of other frames, released at once: detached from its
// parent (parent, parent node -1, explicit parent matrix), its cloth
// references dropped, slots 6 and 9, destroyed in place, its block on the
// free list.
void ReleaseModelObject(ModelObjectReleaseQueue* queue, CActModelObjectBase* object);
// Puts `object` into the bucket of the current stamp: the first bucket
// holding that stamp, else the first empty one, which takes it. False,
// with nothing queued, when all six hold objects of other frames.
bool DeferModelObjectRelease(ModelObjectReleaseQueue* queue, CActModelObjectBase* object);
// Destroys the objects of every bucket at least five frames old (every
// bucket when forced); nothing before the first stamp, even when forced.
void FlushRscReleaseQueue(ModelObjectReleaseQueue* queue, bool force);
// Tear-down: forced flush, then later releases happen immediately.
void StopActorRscRelease(ModelObjectReleaseQueue* queue);
