/*
 * Runs the per-frame release step against a fake frame counter and checks that an object put into
 * the model object release queue is destroyed only after it has aged.
 */
#include "game/actor/resource/actor_rsc_release.h"

#include <gtest/gtest.h>

#include <new>

#include "game/actor/core/actor_services.h"
#include "game/actor/core/model_object_release_queue.h"
#include "tests/support/scoped_services.h"

namespace {

uint64_t g_rscStepFrame = 0;

class RscStepObject : public CActModelObjectBase {
 public:
  explicit RscStepObject(int* destroyed) : destroyed_(destroyed) {}
  ~RscStepObject() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(ActorRscReleaseStepTest, StampsTheScreenFrameAndFlushesWhatAged) {
  ScopedServices<&GetActorServices, &InstallActorServices> services;
  services->sharedFrameCounter = [] { return g_rscStepFrame; };
  ModelObjectReleaseQueue queue;
  StartRscReleaseQueue(&queue);
  int destroyed = 0;
  alignas(16) unsigned char block[sizeof(RscStepObject)];

  g_rscStepFrame = 100;
  StepActorRscRelease(&queue);
  EXPECT_EQ(queue.frameNow, 100u);
  // Released at frame 100, the object survives the step at 104 and is destroyed at 105. Its
  // storage is the local block, which then heads the free list.
  ReleaseModelObject(&queue, new (block) RscStepObject(&destroyed));
  g_rscStepFrame = 104;
  StepActorRscRelease(&queue);
  EXPECT_EQ(destroyed, 0);
  g_rscStepFrame = 105;
  StepActorRscRelease(&queue);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(queue.freeList, static_cast<void*>(block));
  StepActorRscRelease(nullptr);
}

}  // namespace
