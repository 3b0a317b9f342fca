// The effect root over a real engine effect system on the recording
// device: a scene's set-up, its two work channels advancing effect objects
// on their own threads, and its end and release.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "engine/effect/effect_channel.h"
#include "engine/effect/effect_container.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/effect_system.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"
#include "game/render/frame/render_queue.h"
#include "tests/engine/core/threads/thread_test_env.h"
#include "tests/game/effect/effect_scene_fixture.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace Effect {
namespace {

TEST_F(EffectSceneTest, TheWorkChannelsAdvanceObjectsByTheParityOfTheirId) {
  const int32_t systemBlocks = root_->effectHeap.GetUsedBlockCount();
  root_->BeginScene();
  ASSERT_NE(root_->channels[0], nullptr);
  ASSERT_NE(root_->channels[1], nullptr);
  ASSERT_NE(root_->lock, nullptr);
  ASSERT_NE(root_->resources.MainTextureList, nullptr);
  CNormalEffectObject* even = root_->CreateEffectObject(40);
  CNormalEffectObject* odd = root_->CreateEffectObject(41);
  ASSERT_NE(even, nullptr);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(even->channel, root_->channels[0]);
  EXPECT_EQ(odd->channel, root_->channels[1]);
  EXPECT_EQ(root_->blocks.GetUsedBlocks(), 2u);
  EXPECT_EQ(static_cast<void*>(even->engineObject), static_cast<void*>(root_->blocks.BlockData(0)));
  EXPECT_EQ(even->visibility, EVS_NEAR);
  EXPECT_LE(even->stepPhase, 3);
  for (CNormalEffectObject* o : {even, odd}) {
    PlayEffectObjectScaled(hxgl::S_MATRIX44{}, o, 1.0f, 0);
    o->SetInUse();
  }

  // Each round is a frame of the object pass: the channels take a batch,
  // every object posts its advance, and the draw hand-over clears the flags
  // once the workers are done.
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    for (hxgl::CEffectChannel* channel : root_->channels) ASSERT_TRUE(channel->BeginBatch(nullptr));
    for (CNormalEffectObject* o : {even, odd}) {
      EXPECT_FALSE(o->Step(0.5f));
      EXPECT_TRUE(o->IsInChannel());
      // Operations meanwhile wait in queue A.
      SetEffectObjectScale(o, 2.0f);
    }
    for (hxgl::CEffectChannel* channel : root_->channels) ASSERT_TRUE(channel->EndBatch());
    for (hxgl::CEffectChannel* channel : root_->channels) {
      ASSERT_TRUE(WaitUntil([channel] { return channel->GetHandedBatches() == 0 && channel->GetRing().GetCount() == 0; }));
    }
    ClearWorkChannelFlags();
    root_->updatePhase = EUP_UPDATE;
    root_->queueA.Execute();
    root_->updatePhase = EUP_OUTSIDE;
  }
  for (CNormalEffectObject* o : {even, odd}) {
    EXPECT_FLOAT_EQ(o->engineObject->GetGroup(0)->elapsed, 0.5f * kRounds);
    EXPECT_FLOAT_EQ(o->engineObject->GetGroup(1)->elapsed, 0.5f * kRounds);
  }
  EXPECT_EQ(root_->queueA.GetQueuedCount(), 0u);

  // The end of the scene: everything goes, the heap keeps only the scene's
  // memory, and the release gives that back too.
  const uint32_t* ref = even->GetHandleRef();
  ResetEffectRoot();
  EXPECT_EQ(*ref, kNoEffectHandle);
  EXPECT_EQ(root_->channels[0], nullptr);
  EXPECT_EQ(root_->channels[1], nullptr);
  EXPECT_EQ(root_->lock, nullptr);
  EXPECT_EQ(root_->blocks.GetUsedBlocks(), 0u);
  EXPECT_EQ(root_->effectHeap.GetUsedBlockCount(), systemBlocks);  // the engine system's own
  ReleaseEffectEngine();
  EXPECT_EQ(root_->engineSystem, nullptr);
  EXPECT_EQ(root_->heapArena, nullptr);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore_);
}

// The scene releases clear the objects' channel flags before they destroy
// objects: the clear first waits for the batches the channels still run,
// so no object is freed under a worker. Looped: a clear that did not wait
// would find a batch still running in some round.
TEST_F(EffectSceneTest, ClearingTheChannelFlagsWaitsForTheChannelsToRunTheirBatches) {
  root_->BeginScene();
  CNormalEffectObject* objects[2] = {root_->CreateEffectObject(40), root_->CreateEffectObject(41)};
  for (CNormalEffectObject* o : objects) {
    ASSERT_NE(o, nullptr);
    PlayEffectObjectScaled(hxgl::S_MATRIX44{}, o, 1.0f, 0);
    o->SetInUse();
  }
  constexpr int kRounds = 40;
  for (int round = 1; round <= kRounds; ++round) {
    for (hxgl::CEffectChannel* channel : root_->channels) ASSERT_TRUE(channel->BeginBatch(nullptr));
    for (CNormalEffectObject* o : objects) EXPECT_FALSE(o->Step(0.25f));
    for (hxgl::CEffectChannel* channel : root_->channels) ASSERT_TRUE(channel->EndBatch());
    ClearWorkChannelFlags();
    for (hxgl::CEffectChannel* channel : root_->channels) {
      EXPECT_EQ(channel->GetHandedBatches(), 0) << round;
      EXPECT_EQ(channel->GetRing().GetCount(), 0u) << round;
    }
    for (CNormalEffectObject* o : objects) {
      EXPECT_FALSE(o->IsInChannel());
      EXPECT_FLOAT_EQ(o->engineObject->GetGroup(0)->elapsed, 0.25f * static_cast<float>(round));
    }
  }
  // What the release does next finds every object its own.
  ReleaseSceneEffects();
  EXPECT_EQ(GetFirstEffectObject(40), nullptr);
  EXPECT_EQ(root_->channels[0], nullptr);
}

TEST_F(EffectSceneTest, ObjectsMadeWhileDeferringAreBuiltByTheNextUpdate) {
  root_->BeginScene();
  g_sceneFrame = true;
  CNormalEffectObject* a = root_->CreateEffectObject(40);
  CNormalEffectObject* b = root_->CreateEffectObject(42);  // no data for 42
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->engineObject, nullptr);
  EXPECT_EQ(root_->pendingHead, a);
  EXPECT_EQ(a->nextPending, b);
  const uint32_t* refB = b->GetHandleRef();
  root_->updatePhase = EUP_UPDATE;
  root_->ProcessPendingCreates();
  root_->updatePhase = EUP_OUTSIDE;
  EXPECT_NE(a->engineObject, nullptr);
  EXPECT_EQ(a->channel, root_->channels[0]);
  EXPECT_EQ(root_->pendingHead, nullptr);
  EXPECT_EQ(*refB, kNoEffectHandle);
  EXPECT_EQ(GetFirstEffectObject(42), nullptr);
  EXPECT_EQ(FindEffectObject(MakeEffectHandle(40, 0)), a);

  // Outside a scene frame an object is built at once; without data it is
  // not made at all.
  g_sceneFrame = false;
  EXPECT_EQ(root_->CreateEffectObject(42), nullptr);
  CNormalEffectObject* c = root_->CreateEffectObject(41);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->engineObject, nullptr);
  EXPECT_EQ(root_->blocks.GetUsedBlocks(), 2u);
  // A released object is settled six frames on; destroying it frees its block.
  g_counter = 10;
  c->Release();
  g_counter = 16;
  EXPECT_TRUE(c->IsReleaseSettled());
  root_->DestroyEffectByHandle(c->GetHandle());
  EXPECT_EQ(root_->blocks.GetUsedBlocks(), 1u);
  EXPECT_EQ(GetFirstEffectObject(41), nullptr);
}

// The render queue's effect lists live from the scene start to its end,
// with the item capacities of the three draw classes.
TEST_F(EffectSceneTest, TheSceneStartMakesTheQueuesEffectListsAndItsEndDropsThem) {
  // The queue's frame allocator lives in the program heap's work arena.
  std::unique_ptr<uint8_t[]> work(new uint8_t[kWorkArenaSize]());
  ASSERT_TRUE(GetProgramHeap().slot.Setup(work.get(), &GetProgramHeap().heap));
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  queue->Init();
  root_->BeginScene();
  for (uint32_t kind = 0; kind < 3; ++kind) {
    for (uint32_t view = 0; view < 2; ++view) {
      hxgl::CDX9EffectDisplayList* list = queue->GetEffectBuffer(view, kind, 2);
      ASSERT_NE(list, nullptr) << view << " " << kind;
      EXPECT_EQ(list->itemCapacity, kEffectListCapacities[kind]);
    }
  }
  ResetEffectRoot();
  EXPECT_EQ(queue->GetEffectBuffer(0, 0, 0), nullptr);
  EXPECT_EQ(root_->lock, nullptr);
  DestroyRenderQueue();
  GetProgramHeap().slot.Release();
}

TEST_F(EffectSceneTest, NoFreeBlockMeansNoObject) {
  root_->BeginScene();
  for (uint32_t i = 0; i < 136; ++i) ASSERT_TRUE(root_->blocks.BeginBlock());
  const int32_t heapBlocks = root_->effectHeap.GetUsedBlockCount();
  EXPECT_EQ(root_->CreateEffectObject(40), nullptr);
  EXPECT_EQ(root_->effectHeap.GetUsedBlockCount(), heapBlocks);
  EXPECT_EQ(root_->chainHeads[40], nullptr);
}

}  // namespace
}  // namespace Effect
