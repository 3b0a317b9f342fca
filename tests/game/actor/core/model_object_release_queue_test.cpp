#include "game/actor/core/model_object_release_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/physics/cloth/cloth_set.h"

namespace {

std::vector<std::string>& ReleaseQueueLog() {
  static std::vector<std::string> log;
  return log;
}

std::vector<std::string>& StillAttachedLog() {
  static std::vector<std::string> log;
  return log;
}

class ReleaseQueueObject : public CActModelObjectBase {
 public:
  explicit ReleaseQueueObject(std::string name) : name_(std::move(name)) {}
  ~ReleaseQueueObject() override { ReleaseQueueLog().push_back(name_ + " destroyed"); }
  void ReleaseResources() override {
    ReleaseQueueLog().push_back(name_ + " slot 6");
    // What slot 6 finds of the attachment: the release detaches first.
    if (GetParent() != nullptr || attachNode != -1 || rootMatrix != nullptr) {
      StillAttachedLog().push_back(name_);
    }
    CActModelObjectBase::ReleaseResources();
  }
  void ReleaseOwnedParts() override { ReleaseQueueLog().push_back(name_ + " slot 9"); }

 private:
  std::string name_;
};

class ReleaseQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseQueueLog().clear();
    StillAttachedLog().clear();
  }

  // Builds an object in block i, attached to a parent at node 3 with an
  // explicit parent matrix.
  ReleaseQueueObject* Make(int i) {
    auto* object = new (blocks_[i]) ReleaseQueueObject("o" + std::to_string(i));
    object->SetParent(&parent_);
    object->attachNode = 3;
    object->rootMatrix = &parentMatrix_;
    return object;
  }
  ModelObjectReleaseQueue ActiveAt(uint64_t frame) {
    ModelObjectReleaseQueue queue;
    StartRscReleaseQueue(&queue);
    StampRscReleaseQueue(&queue, frame);
    return queue;
  }
  bool Destroyed(int i) const {
    const std::string text = "o" + std::to_string(i) + " destroyed";
    for (const std::string& line : ReleaseQueueLog()) {
      if (line == text) return true;
    }
    return false;
  }

  alignas(16) unsigned char blocks_[8][sizeof(ReleaseQueueObject)];
  hxgl::CModelObject parent_;
  hxgl::S_MATRIX44 parentMatrix_{};
};

TEST_F(ReleaseQueueTest, QueuedObjectsDieInTheFifthFrameAfterTheirs) {
  ModelObjectReleaseQueue queue = ActiveAt(100);
  ReleaseModelObject(&queue, Make(0));
  ReleaseModelObject(&queue, Make(1));  // same frame, same bucket
  StampRscReleaseQueue(&queue, 101);
  ReleaseModelObject(&queue, Make(2));
  EXPECT_EQ(queue.buckets[0].stamp, 100u);
  EXPECT_EQ(queue.buckets[1].stamp, 101u);
  EXPECT_EQ(queue.buckets[2].head, nullptr);
  EXPECT_TRUE(ReleaseQueueLog().empty());

  StampRscReleaseQueue(&queue, 104);
  FlushRscReleaseQueue(&queue, false);
  EXPECT_TRUE(ReleaseQueueLog().empty());

  StampRscReleaseQueue(&queue, 105);
  FlushRscReleaseQueue(&queue, false);
  EXPECT_EQ(ReleaseQueueLog(), (std::vector<std::string>{"o1 slot 6", "o1 slot 9", "o1 destroyed", "o0 slot 6",
                                                         "o0 slot 9", "o0 destroyed"}));
  EXPECT_EQ(queue.buckets[0].head, nullptr);
  EXPECT_EQ(queue.buckets[0].stamp, kRscReleaseNoFrame);
  EXPECT_FALSE(Destroyed(2));
  // Both blocks are on the free list, the last destroyed first.
  EXPECT_EQ(queue.freeList, static_cast<void*>(blocks_[0]));
  void* next = nullptr;
  std::memcpy(&next, blocks_[0], sizeof next);
  EXPECT_EQ(next, static_cast<void*>(blocks_[1]));

  StampRscReleaseQueue(&queue, 106);
  FlushRscReleaseQueue(&queue, false);
  EXPECT_TRUE(Destroyed(2));
}

TEST_F(ReleaseQueueTest, ForcedFlushAndStopReleaseAtOnce) {
  ModelObjectReleaseQueue queue = ActiveAt(100);
  ReleaseModelObject(&queue, Make(0));
  FlushRscReleaseQueue(&queue, true);
  EXPECT_TRUE(Destroyed(0));

  ReleaseModelObject(&queue, Make(1));
  StopActorRscRelease(&queue);
  EXPECT_TRUE(Destroyed(1));
  EXPECT_EQ(queue.queueState, 0);
  ReleaseQueueLog().clear();
  ReleaseModelObject(&queue, Make(2));
  EXPECT_TRUE(Destroyed(2));
  EXPECT_EQ(queue.freeList, static_cast<void*>(blocks_[2]));
  // Immediate and deferred releases alike leave the parent, the parent
  // node and the parent matrix before slot 6 runs.
  EXPECT_TRUE(StillAttachedLog().empty());
}

TEST_F(ReleaseQueueTest, WithoutAStampNothingIsQueuedOrFlushed) {
  ModelObjectReleaseQueue queue;
  StartRscReleaseQueue(&queue);
  // Queuing before the first stamp releases at once.
  ReleaseModelObject(&queue, Make(0));
  EXPECT_TRUE(Destroyed(0));
  // A bucket filled by hand stays while no frame is stamped, forced or not.
  ReleaseQueueObject* held = Make(1);
  queue.buckets[0].head = held;
  queue.buckets[0].stamp = 3;
  FlushRscReleaseQueue(&queue, true);
  EXPECT_FALSE(Destroyed(1));
  EXPECT_EQ(queue.buckets[0].head, held);
  // A queue that was never set up releases at once too.
  ModelObjectReleaseQueue idle;
  StampRscReleaseQueue(&idle, 5);
  ReleaseModelObject(&idle, Make(2));
  EXPECT_TRUE(Destroyed(2));
}

TEST_F(ReleaseQueueTest, AgesAcrossAWrappedCounter) {
  const uint64_t nearEnd = kRscReleaseNoFrame - 2;
  ModelObjectReleaseQueue queue = ActiveAt(nearEnd);
  ReleaseModelObject(&queue, Make(0));
  // Past the wrap one frame is counted less: frame 2 is five frames on but
  // counts as four, frame 3 as five.
  StampRscReleaseQueue(&queue, 2);
  FlushRscReleaseQueue(&queue, false);
  EXPECT_FALSE(Destroyed(0));
  StampRscReleaseQueue(&queue, 3);
  FlushRscReleaseQueue(&queue, false);
  EXPECT_TRUE(Destroyed(0));
}

TEST_F(ReleaseQueueTest, SixBucketsOfOtherFramesReleaseTheSeventhAtOnce) {
  ModelObjectReleaseQueue queue = ActiveAt(10);
  for (int i = 0; i < kRscReleaseBucketCount; ++i) {
    StampRscReleaseQueue(&queue, 10 + static_cast<uint64_t>(i));
    ReleaseModelObject(&queue, Make(i));
  }
  EXPECT_TRUE(ReleaseQueueLog().empty());
  StampRscReleaseQueue(&queue, 20);
  ReleaseModelObject(&queue, Make(6));
  EXPECT_TRUE(Destroyed(6));
  EXPECT_FALSE(Destroyed(0));
}

// The bucket of the current stamp wins over an earlier empty bucket; a
// new stamp takes the first empty one; with six other stamps nothing is
// queued and the caller keeps the object.
TEST_F(ReleaseQueueTest, DeferringPicksTheBucketOfTheCurrentStamp) {
  ModelObjectReleaseQueue queue = ActiveAt(50);
  ASSERT_TRUE(DeferModelObjectRelease(&queue, Make(0)));
  StampRscReleaseQueue(&queue, 51);
  ASSERT_TRUE(DeferModelObjectRelease(&queue, Make(1)));
  // Bucket 0 emptied by a flush five frames on; frame 51 is still young.
  StampRscReleaseQueue(&queue, 55);
  FlushRscReleaseQueue(&queue, false);
  ASSERT_EQ(queue.buckets[0].head, nullptr);
  StampRscReleaseQueue(&queue, 51);
  ReleaseQueueObject* same = Make(2);
  ASSERT_TRUE(DeferModelObjectRelease(&queue, same));
  EXPECT_EQ(queue.buckets[1].head, same);
  EXPECT_EQ(same->nextReleased, reinterpret_cast<CActModelObjectBase*>(blocks_[1]));
  EXPECT_EQ(queue.buckets[0].head, nullptr);
  StampRscReleaseQueue(&queue, 60);
  ReleaseQueueObject* fresh = Make(3);
  ASSERT_TRUE(DeferModelObjectRelease(&queue, fresh));
  EXPECT_EQ(queue.buckets[0].head, fresh);
  EXPECT_EQ(queue.buckets[0].stamp, 60u);

  for (uint64_t frame = 61; frame < 65; ++frame) {
    StampRscReleaseQueue(&queue, frame);
    ASSERT_TRUE(DeferModelObjectRelease(&queue, Make(static_cast<int>(frame - 57))));
  }
  StampRscReleaseQueue(&queue, 70);
  ReleaseQueueLog().clear();
  ReleaseQueueObject* left = Make(0);
  EXPECT_FALSE(DeferModelObjectRelease(&queue, left));
  EXPECT_EQ(left->nextReleased, nullptr);
  EXPECT_FALSE(Destroyed(0)) << "deferring alone never releases";
  for (const RscReleaseBucket& bucket : queue.buckets) EXPECT_NE(bucket.stamp, 70u);
  left->~ReleaseQueueObject();
  FlushRscReleaseQueue(&queue, true);
}

}  // namespace

TEST_F(ReleaseQueueTest, AClothSetIsReleasedOnlyAfterItsWorkerStep) {
  // An unstarted queue releases at once; a worker's step on the object's
  // cloth set must end before the set's objects go.
  hxgl::ClothSet cloth{};
  cloth.NoteStepSubmitted();
  ReleaseQueueObject* object = Make(0);
  object->cloth = &cloth;
  ModelObjectReleaseQueue queue;
  std::atomic<bool> released{false};
  std::thread releaser([&] {
    ReleaseModelObject(&queue, object);
    released.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(released.load()) << "the release waits for the step in flight";
  cloth.EndStep();
  releaser.join();
  EXPECT_TRUE(Destroyed(0));
  EXPECT_EQ(cloth.resultsClaim.load(), 0) << "the claim is given back after the release";
}
