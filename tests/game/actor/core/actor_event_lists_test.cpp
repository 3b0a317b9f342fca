/*
 * Checks the bounded storage behind actor events, player markers and notices by filling it,
 * overflowing it and reading counts and contents back. The first two tests each allocate their own
 * ActorEventLists, so no state passes between them, and both end by resetting the lists to see
 * them empty. The last test calls the posting functions with a null actor, which must report
 * false.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/actor/core/actor_event_lists.h"

namespace {

TEST(ActorEventListsTest, EventsFillToCapacityThenDrop) {
  auto lists = std::make_unique<ActorEventLists>();
  for (int32_t i = 0; i < kActorEventCapacity; ++i) {
    ActorEvent event;
    event.code = i;
    ASSERT_TRUE(RecordActorEvent(lists.get(), event)) << i;
  }
  ActorEvent late;
  late.code = 999;
  EXPECT_FALSE(RecordActorEvent(lists.get(), late)) << "a full list drops the event";
  EXPECT_EQ(ActorEventCount(lists.get()), kActorEventCapacity);
  // Each event's code is its index, so the last slot must still hold capacity - 1; finding 999
  // there would mean the late event had overwritten it.
  EXPECT_EQ(lists->events[kActorEventCapacity - 1].code, kActorEventCapacity - 1) << "the last kept is untouched";
  EXPECT_FALSE(RecordActorEvent(nullptr, late));
  ResetActorEventLists(lists.get());
  EXPECT_EQ(ActorEventCount(lists.get()), 0);
  EXPECT_TRUE(RecordActorEvent(lists.get(), late));
}

TEST(ActorEventListsTest, MarkersOfTwoPlayersOnlyAndNoticesPerBucket) {
  auto lists = std::make_unique<ActorEventLists>();
  PlayerMarkerRecord record;
  record.nodeId = 77;
  for (int32_t player : {-1, 2, 5}) StorePlayerMarker(lists.get(), player, record);
  EXPECT_EQ(lists->markerSet[0] + lists->markerSet[1], 0) << "indices outside 0, 1 are ignored";
  StorePlayerMarker(lists.get(), 1, record);
  EXPECT_EQ(lists->markerSet[1], 1);
  EXPECT_EQ(lists->markers[1].nodeId, 77);

  for (int32_t bucket : {-1, kNoticeBucketCount}) EXPECT_FALSE(AppendActorNotice(lists.get(), bucket, 1u));
  // Putting i into the value lets the last slot be checked by content, so a refused append that
  // still wrote its 1 would show.
  for (int32_t i = 0; i < kNoticeListCapacity; ++i) ASSERT_TRUE(AppendActorNotice(lists.get(), 4, 0x000A0000u | i));
  EXPECT_FALSE(AppendActorNotice(lists.get(), 4, 1u)) << "a full list drops the notice";
  EXPECT_EQ(lists->noticeCounts[4], kNoticeListCapacity);
  EXPECT_EQ(lists->notices[4][kNoticeListCapacity - 1], 0x000A0000u | (kNoticeListCapacity - 1));
  EXPECT_TRUE(AppendActorNotice(lists.get(), 0, 1u)) << "each bucket has its own list";

  ResetActorEventLists(lists.get());
  EXPECT_EQ(lists->noticeCounts[4], 0);
  EXPECT_EQ(lists->markerSet[1], 0);
}

TEST(ActorEventListsTest, PostingWithoutAManagerOrActorKeepsNothing) {
  EXPECT_FALSE(PostActorEvent(nullptr, 84));
  EXPECT_FALSE(PostActorNotice(nullptr));
}

}  // namespace
