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

// The release proper: the object leaves its parent, the cloth and the
// instance resources are given back, the object is destroyed in place and
// its block goes on the free list.
void DestroyReleasedObject(ModelObjectReleaseQueue* queue, CActModelObjectBase* object) {
  // Detached first: by the time a deferred object goes, the object it was
  // attached to may be gone already.
  object->SetParent(nullptr);
  object->attachNode = -1;
  object->rootMatrix = nullptr;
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

bool DeferModelObjectRelease(ModelObjectReleaseQueue* queue, CActModelObjectBase* object) {
  if (queue == nullptr || object == nullptr) return false;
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
  if (chosen == nullptr) return false;
  object->nextReleased = chosen->head;
  chosen->head = object;
  return true;
}

void ReleaseModelObject(ModelObjectReleaseQueue* queue, CActModelObjectBase* object) {
  if (queue == nullptr || object == nullptr) return;
  const bool deferred = queue->queueState == 1 && queue->frameNow != kRscReleaseNoFrame;
  // Six buckets of other frames leave no place: released at once.
  if (deferred && DeferModelObjectRelease(queue, object)) return;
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
