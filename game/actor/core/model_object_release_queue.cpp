#include "game/actor/core/model_object_release_queue.h"

#include <cstring>

#include "engine/physics/cloth/cloth_set.h"

void ReleaseClothReferences(hxgl::ClothSet* cloth) {
  if (cloth == nullptr) return;
  // A worker may still step the set; its objects go only after the step.
  cloth->WaitOutSteps();
  cloth->ReleaseObjects();
  cloth->ReleaseResults();
}

namespace {

// The release proper: the owner's bookkeeping goes, the cloth and the
// instance resources are given back, the object is destroyed in place and
// its block goes on the free list.
void DestroyReleasedObject(ModelObjectReleaseQueue* queue, CActModelObjectBase* object) {
  object->ownerRecord = nullptr;
  object->ownerIndex = -1;
  object->ownerWord = 0;
  if (object->cloth != nullptr) ReleaseClothReferences(object->cloth);
  object->ReleaseResources();
  object->ReleaseOwnedParts();
  object->~CActModelObjectBase();
  void* memory = object;
  std::memcpy(memory, &queue->freeList, sizeof(void*));
  queue->freeList = memory;
}

// Frames since `stamp`; a counter that wrapped past the stamp counts one
// frame less, as the running screens count.
uint64_t FramesSince(uint64_t now, uint64_t stamp) {
  return now < stamp ? now - stamp - 1 : now - stamp;
}

}  // namespace

void StartRscReleaseQueue(ModelObjectReleaseQueue* queue) { queue->queueState = 1; }

void StampRscReleaseQueue(ModelObjectReleaseQueue* queue, uint64_t frame) { queue->frameNow = frame; }

void QueueModelObjectRelease(ModelObjectReleaseQueue* queue, CActModelObjectBase* object) {
  if (object == nullptr) return;
  if (queue->queueState == 1 && queue->frameNow != kRscReleaseNoFrame) {
    RscReleaseBucket* chosen = nullptr;
    for (RscReleaseBucket& bucket : queue->buckets) {
      if (bucket.head != nullptr && bucket.stamp == queue->frameNow) {
        chosen = &bucket;
        break;
      }
    }
    if (chosen == nullptr) {
      for (RscReleaseBucket& bucket : queue->buckets) {
        if (bucket.head == nullptr) {
          chosen = &bucket;
          chosen->stamp = queue->frameNow;
          break;
        }
      }
    }
    // Six buckets of other frames leave no place: released at once.
    if (chosen != nullptr) {
      object->nextReleased = chosen->head;
      chosen->head = object;
      return;
    }
  }
  DestroyReleasedObject(queue, object);
}

void FlushRscReleaseQueue(ModelObjectReleaseQueue* queue, bool force) {
  if (queue->frameNow == kRscReleaseNoFrame) return;
  for (RscReleaseBucket& bucket : queue->buckets) {
    if (bucket.head == nullptr) continue;
    if (!force && FramesSince(queue->frameNow, bucket.stamp) < kRscReleaseDelayFrames) continue;
    CActModelObjectBase* object = bucket.head;
    while (object != nullptr) {
      CActModelObjectBase* next = object->nextReleased;
      DestroyReleasedObject(queue, object);
      object = next;
    }
    bucket.head = nullptr;
    bucket.stamp = kRscReleaseNoFrame;
  }
}

void StopActorRscRelease(ModelObjectReleaseQueue* queue) {
  FlushRscReleaseQueue(queue, true);
  queue->queueState = 0;
}
