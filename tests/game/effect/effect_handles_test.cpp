/*
 * Checks how effect objects are found by handle, an id and a serial packed into one number, and
 * what becomes of a handle when its object goes. For lookup and insertion the tests hang stack
 * objects in the root's chains by hand; otherwise the root creates the objects, after
 * DeferCreations has set up its memory, and they wait on the pending list. Destroying an object
 * writes kNoEffectHandle into its handle cell, which a holder can go on reading. Stack objects
 * have to leave the chain heads before the root is destroyed.
 */
#include "game/effect/effect_handles.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "tests/game/effect/effect_fixture.h"

namespace Effect::test {
namespace {

// Forty objects are handed out through used_ and not given back. The chains hold their addresses,
// so they sit in an array that does not move; objects_[39] stays unused and serves as an object in
// no chain.
class EffectHandlesTest : public EffectRootTest {
 protected:
  // Stack objects in the chain of `id` with these serials, in order.
  void Chain(int32_t id, std::initializer_list<uint32_t> serials) {
    // link is the place the next pointer goes, first the head and then each object's nextInChain.
    // The serials are taken as given, so the caller must list them ascending; an earlier chain of
    // the same id is dropped.
    CNormalEffectObject** link = &root_->chainHeads[id];
    for (uint32_t serial : serials) {
      CNormalEffectObject* object = &objects_[used_++];
      object->SetIdAndSerial(static_cast<uint32_t>(id), serial);
      *link = object;
      link = &object->nextInChain;
    }
  }
  std::vector<uint32_t> Serials(int32_t id) const {
    std::vector<uint32_t> serials;
    for (CNormalEffectObject* o = root_->chainHeads[id]; o != nullptr; o = o->nextInChain) serials.push_back(o->GetSerial());
    return serials;
  }
  // Objects made by the root while deferring wait for their engine object:
  // no engine system is needed.
  void DeferCreations() {
    ASSERT_TRUE(root_->SetUpMemory());
    g_frame.exists = true;
  }
  void TearDown() override {
    // The stack objects are not the root's to destroy.
    for (CNormalEffectObject*& head : root_->chainHeads) {
      // Looking at the heads is enough, because stack objects are chained only with each other,
      // and clearing a head lets go of the whole chain.
      for (const CNormalEffectObject& o : objects_) {
        if (head == &o) head = nullptr;
      }
    }
    EffectRootTest::TearDown();
  }
  std::array<CNormalEffectObject, 40> objects_;
  size_t used_ = 0;
};

TEST_F(EffectHandlesTest, HandlesFindObjectsBySerialInAscendingChains) {
  Chain(7, {2, 5});
  Chain(9, {0, 2, 5});
  const struct Case {
    uint32_t handle;
    int32_t id;      // -1: not found
    uint32_t serial;
  } cases[] = {
      {MakeEffectHandle(7, 5), 7, 5},
      {7, 7, 2},  // serial 0 is the head, whatever its serial
      {MakeEffectHandle(7, 2), 7, 2},
      {MakeEffectHandle(7, 3), -1, 0},
      {MakeEffectHandle(9, 4), -1, 0},  // the walk stops at 5
      {MakeEffectHandle(9, 6), -1, 0},
      {MakeEffectHandle(9, 0), 9, 0},
      {MakeEffectHandle(8, 0), -1, 0},  // empty chain
      {MakeEffectHandle(2681, 0), -1, 0},
      {kNoEffectHandle, -1, 0},
  };
  // Handle 7 is the bare id, the same as serial 0. In chain 9 with serials 0, 2 and 5, a search
  // for 4 ends at 5 and one for 6 runs off the end; both find nothing.
  for (const Case& c : cases) {
    CNormalEffectObject* found = FindEffectObject(c.handle);
    if (c.id < 0) {
      EXPECT_EQ(found, nullptr) << std::hex << c.handle;
      continue;
    }
    ASSERT_NE(found, nullptr) << std::hex << c.handle;
    EXPECT_EQ(found->GetId(), c.id);
    EXPECT_EQ(found->GetSerial(), c.serial);
  }
  EXPECT_EQ(GetFirstEffectObject(9)->GetSerial(), 0u);
  EXPECT_EQ(GetFirstEffectObject(2681), nullptr);
  EXPECT_EQ(GetFirstEffectObject(-1), nullptr);
  EXPECT_FALSE(IsValidHandle(kNoEffectHandle));
  // Validity is about the value alone: 0 is id 0 with serial 0, though that chain is empty.
  EXPECT_TRUE(IsValidHandle(0));
}

TEST_F(EffectHandlesTest, InsertTakesTheLowestSerialOfTheLeadingRun) {
  const struct Case {
    std::initializer_list<uint32_t> before;
    std::vector<uint32_t> after;
    uint32_t serial;
  } cases[] = {
      {{}, {0}, 0},
      {{1, 2}, {0, 1, 2}, 0},
      {{0, 1, 2}, {0, 1, 2, 3}, 3},
      {{0, 1, 3}, {0, 1, 2, 3}, 2},
      {{0, 2, 3}, {0, 1, 2, 3}, 1},
  };
  int32_t id = 100;
  for (const Case& c : cases) {
    Chain(id, c.before);
    CNormalEffectObject* object = &objects_[used_++];
    // Counting from 0 along the chain, the first serial that differs marks the gap: 0, 1, 3 stops
    // at the third object, so the new one gets 2 and goes in before 3.
    ASSERT_TRUE(root_->InsertInChain(object, id));
    EXPECT_EQ(Serials(id), c.after) << id;
    EXPECT_EQ(object->GetHandle(), MakeEffectHandle(static_cast<uint32_t>(id), c.serial));
    ++id;
  }
  EXPECT_FALSE(root_->InsertInChain(&objects_[used_], 2681));
  // The rest keep their serials, since a renumbered object would no longer answer to its handle.
  EXPECT_TRUE(root_->RemoveFromChain(101, root_->chainHeads[101]));
  EXPECT_EQ(Serials(101), (std::vector<uint32_t>{1, 2}));
  EXPECT_FALSE(root_->RemoveFromChain(101, &objects_[39]));
}

TEST_F(EffectHandlesTest, ThirtySerialsPerIdAndTheThirtyFirstFails) {
  DeferCreations();
  const int32_t heapBlocks = root_->effectHeap.GetUsedBlockCount();
  std::vector<CNormalEffectObject*> made;
  for (uint32_t i = 0; i < kMaxSerials; ++i) {
    CNormalEffectObject* object = root_->CreateEffectObject(12);
    ASSERT_NE(object, nullptr) << i;
    EXPECT_EQ(object->GetHandle(), MakeEffectHandle(12, i));
    EXPECT_EQ(object->pendingId, 12);
    made.push_back(object);
  }
  const uint32_t cellsFree = root_->handles.GetFreeCount();
  EXPECT_EQ(root_->CreateEffectObject(12), nullptr);
  // The failed 31st creation must leave nothing behind: still 30 blocks for 30 objects, and the
  // same number of free cells.
  EXPECT_EQ(root_->effectHeap.GetUsedBlockCount(), heapBlocks + 30);
  EXPECT_EQ(root_->handles.GetFreeCount(), cellsFree);
  EXPECT_EQ(root_->CreateEffectObject(2681), nullptr);
  EXPECT_EQ(root_->CreateEffectObject(-1), nullptr);
  // The pending list holds the 30 in creation order.
  uint32_t pending = 0;
  for (CNormalEffectObject* o = root_->pendingHead; o != nullptr; o = o->nextPending) EXPECT_EQ(o, made[pending++]);
  EXPECT_EQ(pending, 30u);

  // A freed serial is taken again; those above the gap keep theirs.
  const uint32_t* ref = made[1]->GetHandleRef();
  root_->DestroyEffectByHandle(MakeEffectHandle(12, 1));
  EXPECT_EQ(*ref, kNoEffectHandle);
  EXPECT_EQ(FindEffectObject(MakeEffectHandle(12, 1)), nullptr);
  EXPECT_EQ(FindEffectObject(MakeEffectHandle(12, 29)), made[29]);
  CNormalEffectObject* again = root_->CreateEffectObject(12);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetSerial(), 1u);
  // The new object does not take the cell a holder may still read.
  EXPECT_NE(again->GetHandleRef(), ref);
  EXPECT_EQ(*ref, kNoEffectHandle);

  root_->DestroyEffectsOfId(12);
  EXPECT_EQ(root_->chainHeads[12], nullptr);
  EXPECT_EQ(root_->pendingHead, nullptr);
  EXPECT_EQ(root_->effectHeap.GetUsedBlockCount(), heapBlocks);
  EXPECT_EQ(root_->handles.GetFreeCount(), kHandleCellCount);
}

TEST_F(EffectHandlesTest, ReleaseByHandleAndByIdStampsTheObjects) {
  DeferCreations();
  g_frame.counter = 40;
  CNormalEffectObject* a = root_->CreateEffectObject(30);
  CNormalEffectObject* b = root_->CreateEffectObject(30);
  ASSERT_NE(b, nullptr);
  root_->ReleaseEffectByHandle(b->GetHandle());
  EXPECT_FALSE(a->IsReleased());
  EXPECT_EQ(b->releaseStamp, 40u);
  g_frame.counter = 41;
  root_->ReleaseEffectsOfId(30);
  EXPECT_EQ(a->releaseStamp, 41u);
  EXPECT_EQ(b->releaseStamp, 41u);
}

TEST_F(EffectHandlesTest, EveryObjectGoesWhenTheSceneEnds) {
  DeferCreations();
  CNormalEffectObject* object = root_->CreateEffectObject(2680);
  ASSERT_NE(object, nullptr);
  const uint32_t* ref = object->GetHandleRef();
  EXPECT_EQ(*ref, MakeEffectHandle(2680, 0));
  ResetEffectRoot();
  // The cells must outlast the scene's effect memory, since holders go on reading them.
  EXPECT_EQ(*ref, kNoEffectHandle);
  EXPECT_EQ(root_->chainHeads[2680], nullptr);
  EXPECT_EQ(root_->pendingHead, nullptr);
  EXPECT_EQ(root_->effectHeap.GetUsedBlockCount(), 0);
  // Stop and end of a handle whose object is gone do nothing.
  StopEffectByHandle(MakeEffectHandle(2680, 0), true);
  EndEffectByHandle(MakeEffectHandle(2680, 0), true);
  StopEffectByHandleRef(ref);
  StopEffectByHandleRef(nullptr);
}

// A destroy cannot free an object whose advance its work channel may still
// run: the handle reads -1 at once, the memory goes when the channels'
// flags are cleared.
TEST_F(EffectHandlesTest, AnObjectInItsWorkChannelIsRetiredUntilTheFlagsAreCleared) {
  DeferCreations();
  const int32_t heapBlocks = root_->effectHeap.GetUsedBlockCount();
  CNormalEffectObject* object = root_->CreateEffectObject(77);
  ASSERT_NE(object, nullptr);
  object->engineObject = Engine(OneGroup(1, 10.0f));
  ASSERT_NE(object->engineObject, nullptr);
  // The count is 2 from here: one reference is the fixture's, one the game object's. The fixture
  // releases only its own, so TearDown's count of live blocks shows whether the retired object
  // gave up the other.
  object->engineObject->AddRef();  // the game object's reference
  object->flags = NEF_IN_USE | NEF_IN_CHANNEL;
  ASSERT_TRUE(root_->queueB.PostStop(object, false));
  const uint32_t* ref = object->GetHandleRef();
  root_->DestroyEffectByHandle(MakeEffectHandle(77, 0));
  EXPECT_EQ(*ref, kNoEffectHandle);
  EXPECT_EQ(GetFirstEffectObject(77), nullptr);
  EXPECT_EQ(root_->pendingHead, nullptr);
  EXPECT_EQ(root_->handles.GetFreeCount(), kHandleCellCount);
  EXPECT_EQ(root_->retiredHead, object);
  EXPECT_EQ(root_->effectHeap.GetUsedBlockCount(), heapBlocks + 1);
  EXPECT_EQ(object->engineObject->GetRefCount(), 2);
  // The serial is free for the next object of the id.
  CNormalEffectObject* next = root_->CreateEffectObject(77);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetSerial(), 0u);

  ClearWorkChannelFlags();
  EXPECT_EQ(root_->retiredHead, nullptr);
  EXPECT_EQ(root_->effectHeap.GetUsedBlockCount(), heapBlocks + 1);  // only `next`
  // The queued stop keeps its place in the queue but must no longer refer to the freed object.
  EXPECT_EQ(root_->queueB.GetQueuedCount(), 1u);
  root_->updatePhase = EUP_UPDATE;
  root_->queueB.Execute();  // the forgotten stop replays nothing
}

TEST(EffectHandleTableTest, AFreedCellWaitsBehindEveryOtherFreeCell) {
  EffectHandleTable table;
  uint32_t* first = table.Take();
  ASSERT_NE(first, nullptr);
  *first = 77;
  table.Give(first);
  EXPECT_EQ(*first, kNoEffectHandle);
  // The other cells come out first, then the freed one, then none. Handing it out late gives a
  // holder of the old address time to see kNoEffectHandle rather than another object's handle.
  for (uint32_t i = 0; i < kHandleCellCount - 1; ++i) ASSERT_NE(table.Take(), first) << i;
  EXPECT_EQ(table.Take(), first);
  EXPECT_EQ(table.Take(), nullptr);
  uint32_t outside = 0;
  table.Give(&outside);  // ignored
  EXPECT_EQ(table.GetFreeCount(), 0u);
}

}  // namespace
}  // namespace Effect::test
