// The gimmick event queues: which notes are taken, a full queue, delivery
// to the gimmick of the noted part (skipping objects that lost theirs),
// and the frame block's queue the collision callbacks fill.

#include "game/stage/gimmick/gimmick_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/stage_gimmick_set.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"

namespace {

using hxgl::S_VECTOR4;

// Records what a delivery hands over and answers the two questions asked when a note is offered.
// Both answers are plain flags, so a test can change them between noting and delivery.
class EventRecordingGimmick : public CGimmickBasic {
 public:
  bool wantsContact = true;
  bool targetable = true;
  struct Touch {
    int32_t part;
    int32_t actor;
    S_VECTOR4 contact;
  };
  std::vector<Touch> touches;
  std::vector<std::pair<int32_t, int32_t>> hits;  // hit, part

  bool HasActorTouch() override { return wantsContact; }
  bool CanBeAttacked() override { return targetable; }
  void OnActorTouch(int32_t part, int32_t actor, const S_VECTOR4* contact) override {
    // The contact is copied by value, so a record can still be read after the queue that held the
    // note is emptied.
    touches.push_back({part, actor, *contact});
  }
  void OnAttacked(int32_t hit, int32_t part) override { hits.emplace_back(hit, part); }
};

class GimmickEventQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetStageRoot(), nullptr);
    // Object 0: entries 0..2 with the gimmick; object 1: entry 3, none.
    groups_[0].firstEntry = &entries_[0];
    groups_[0].entryCount = 3;
    groups_[0].gimmick = &gimmick_;
    groups_[1].firstEntry = &entries_[3];
    groups_[1].entryCount = 1;
    // The owner link leads from an entry index to a gimmick: entries 0 to 2 reach gimmick_, entry
    // 3 reaches a group without one.
    for (int32_t i = 0; i < 4; ++i) entries_[i].owner = &groups_[i < 3 ? 0 : 1];
    objects_.groups = groups_;
    objects_.groupCount = 2;
    objects_.entries = entries_;
    objects_.entryCount = 4;
    InstallPreviewStageObjectSet(&objects_);
    gimmicks_ = std::make_unique<StageGimmickSet>();
    InstallDefaultStageGimmickSet(gimmicks_.get());
  }
  void TearDown() override {
    // Both installs were given raw pointers to what this fixture owns, so they are withdrawn here,
    // before the members are destroyed.
    InstallPreviewStageObjectSet(nullptr);
    InstallDefaultStageGimmickSet(nullptr);
  }

  EventRecordingGimmick gimmick_;
  StageObjectGroup groups_[2];
  StageObjectEntry entries_[4];
  StageObjectSet objects_;
  std::unique_ptr<StageGimmickSet> gimmicks_;
  StageGimmickEventQueue queue_;
};

TEST_F(GimmickEventQueueTest, OnlyWantedNotesAreTakenAndDeliveredToTheNotedPart) {
  const S_VECTOR4 push{1, 2, 3, 0};
  // True says only that the queue did not refuse; it is also returned for notes that are passed
  // over. The counts after these calls show what was stored: of four touches and two attacks, one
  // each.
  EXPECT_TRUE(QueueGimmickTouch(&queue_, 2, 77, false, &push));
  EXPECT_TRUE(QueueGimmickTouch(&queue_, 1, 78, true, &push)) << "skipped, not refused";
  EXPECT_TRUE(QueueGimmickTouch(&queue_, 3, 79, false, &push)) << "no gimmick: nothing noted";
  EXPECT_TRUE(QueueGimmickTouch(&queue_, 99, 80, false, &push)) << "no such entry";
  EXPECT_TRUE(QueueGimmickAttack(&queue_, 1, 500, 4));
  EXPECT_TRUE(QueueGimmickAttack(&queue_, 1, 501, 3)) << "only kind 4 is noted";
  EXPECT_EQ(queue_.touchCount, 1);
  EXPECT_EQ(queue_.attackCount, 1);
  // The flags are asked when a note is offered, not when it is delivered: the two notes already
  // stored still arrive below with both flags off.
  gimmick_.wantsContact = false;
  gimmick_.targetable = false;
  EXPECT_TRUE(QueueGimmickTouch(&queue_, 0, 81, false, &push));
  EXPECT_TRUE(QueueGimmickAttack(&queue_, 0, 502, 4));
  EXPECT_EQ(queue_.touchCount, 1);
  EXPECT_EQ(queue_.attackCount, 1);

  ClearGimmickQueues(&queue_);
  ASSERT_EQ(gimmick_.touches.size(), 1u);
  EXPECT_EQ(gimmick_.touches[0].part, 2);
  EXPECT_EQ(gimmick_.touches[0].actor, 77);
  EXPECT_FLOAT_EQ(gimmick_.touches[0].contact.z, 3.0f);
  ASSERT_EQ(gimmick_.hits.size(), 1u);
  EXPECT_EQ(gimmick_.hits[0], (std::pair<int32_t, int32_t>{500, 1}));
  EXPECT_EQ(queue_.touchCount, 0);
  EXPECT_EQ(queue_.attackCount, 0);
  ClearGimmickQueues(&queue_);
  EXPECT_EQ(gimmick_.touches.size(), 1u) << "an emptied queue delivers nothing again";
}

TEST_F(GimmickEventQueueTest, AFullQueueRefusesAndAGimmickLostBeforeDeliveryIsSkipped) {
  const S_VECTOR4 push{};
  for (int32_t i = 0; i < kGimmickTouchCapacity; ++i) ASSERT_TRUE(QueueGimmickTouch(&queue_, 0, i, false, &push));
  EXPECT_FALSE(QueueGimmickTouch(&queue_, 0, 999, false, &push));
  for (int32_t i = 0; i < kGimmickAttackCapacity; ++i) ASSERT_TRUE(QueueGimmickAttack(&queue_, 0, i, 4));
  EXPECT_FALSE(QueueGimmickAttack(&queue_, 0, 999, 4));
  EXPECT_FALSE(QueueGimmickTouch(nullptr, 0, 1, false, &push));
  // A marked note is not delivered.
  queue_.touches[0].word = 1;
  // Hands over touches alone. The attack notes stay queued until ClearGimmickQueues, which is why
  // the empty hits list at the end says something about the lost gimmick.
  DeliverGimmickTouches(&queue_);
  EXPECT_EQ(gimmick_.touches.size(), static_cast<size_t>(kGimmickTouchCapacity - 1));
  gimmick_.touches.clear();
  // The gimmick is looked up through the group at delivery, so clearing this one pointer is enough
  // to drop the notes waiting for its entries.
  groups_[0].gimmick = nullptr;  // broken apart since the note
  ClearGimmickQueues(&queue_);
  EXPECT_TRUE(gimmick_.touches.empty());
  EXPECT_TRUE(gimmick_.hits.empty());
  EXPECT_EQ(queue_.touchCount, 0);
}

TEST_F(GimmickEventQueueTest, TheCollisionCallbacksFillTheFrameBlocksQueue) {
  // In this fixture the frame queue comes with the installed gimmick set: once the set is
  // uninstalled below, the same call returns null.
  StageGimmickEventQueue* frame = GetFrameGimmickEventQueue();
  ASSERT_NE(frame, nullptr);
  const S_VECTOR4 push{0, 0, 5, 0};
  QueueFrameGimmickContact(1, 12, 0, &push);
  QueueFrameGimmickContact(1, 13, 2, &push);  // a toucher of another kind: skipped
  QueueFrameGimmickTrigger(2, 40, 4);
  EXPECT_EQ(frame->touchCount, 1);
  EXPECT_EQ(frame->attackCount, 1);
  ClearGimmickQueues(frame);
  ASSERT_EQ(gimmick_.touches.size(), 1u);
  EXPECT_EQ(gimmick_.touches[0].actor, 12);
  EXPECT_EQ(gimmick_.hits.size(), 1u);
  // Only the installation ends here; gimmicks_ still owns the set, and TearDown installs null a
  // second time.
  InstallDefaultStageGimmickSet(nullptr);
  EXPECT_EQ(GetFrameGimmickEventQueue(), nullptr);
  QueueFrameGimmickContact(1, 12, 0, &push);  // no set: dropped, no fault
}

}  // namespace
