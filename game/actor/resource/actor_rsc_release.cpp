/*
 * Runs one frame of resource upkeep: the queue is stamped with the frame count before the flush
 * that judges ages by it, then the loader advances.
 */
#include "game/actor/resource/actor_rsc_release.h"

#include "game/actor/core/actor_services.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/resource/chara_rsc_loader.h"

void StepActorRscRelease(ModelObjectReleaseQueue* queue) {
  if (queue == nullptr) return;
  StampRscReleaseQueue(queue, GetActorServices().sharedFrameCounter());
  FlushRscReleaseQueue(queue, false);
  UpdateCharaRscLoader(GetCharaRscLoader());
}
