// The realm-event loader over an archive made by the project's writers: the
// set-up, the load order and what a missing or damaged file leaves.

#include "game/event/realm/realm_event_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/actor/resource/chara_rsc_loader.h"
#include "game/event/realm/realm_event_faces.h"
#include "game/event/realm/realm_event_player.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/realm_event_files_writer.h"

namespace {

// Each test writes an archive, sets the request up on a demo heap and then loads. The request does
// not own its arena for good: whoever drops or replaces the request must first give the arena back
// to demoHeap_.
class RealmEventLoaderTest : public ArchiveFixture {
 protected:
  void TearDown() override {
    // The face holder lives on the fixture's program heap.
    DropRealmEventFaceHolder();
    // The arena goes last, because the face holder's allocator is the heap inside the request. It
    // is null in tests that had no demo heap.
    ShutdownFileSystem();
    if (request_->arena != nullptr) demoHeap_.Free(request_->arena);
  }

  // The table, packs 0 and 2 (1 is missing), the choices and the anchors;
  // `skip` leaves one file out.
  void WriteEventFiles(int32_t skip = -1) {
    // The choice and camera files get one row each. Their readers report such short files as
    // failed, yet the load is expected to succeed, so only a missing file stops it.
    datawriters::LinkDataArchiveWriter archive;
    if (skip != kRealmEventTableFile) {
      archive.AddStored(kRealmEventTableFile,
                        datawriters::RealmEventTableFile({{0, 2, 1, 100, 200, 12, 0}, {0, 0, 0, 0, 0, 3, 0}}, {{}}));
    }
    datawriters::RealmEventPackWriter pack;
    // Set 4 has the largest cast, and the prop count of 3 in set 63 is one more than the props
    // written. The load has to size the cast from the first and cut the second down to 2.
    pack.castSets[4][EventCastSetHeader::kCastCount] = 5;
    pack.castSets[63][EventCastSetHeader::kPropCount] = 3;
    pack.props = {{10, -20, 0, 42, 180, 3, 0}, {1, 2, 0, 43, 0, 0, 0}};
    archive.AddStored(kRealmEventPackFileBase + 0, pack.Build());
    // A pack straight from the writer has no props, which gives slot 2 a record that is filled but
    // has a prop count of 0.
    archive.AddStored(kRealmEventPackFileBase + 2, datawriters::RealmEventPackWriter().Build());
    if (skip != kRealmEventChoiceFile) {
      archive.AddStored(kRealmEventChoiceFile, datawriters::RealmEventChoiceFile({{7, 1, {"a", "b", "c", "d"}}}));
    }
    if (skip != kRealmEventCameraFile) {
      archive.AddStored(kRealmEventCameraFile, datawriters::RealmEventCameraFile({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                                                  13, 14, 15, 16}}));
    }
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
  }

  TestAllocator demoHeap_;
  std::unique_ptr<DemoRequest> request_ = std::make_unique<DemoRequest>();
};

TEST_F(RealmEventLoaderTest, LoadsTheFilesInOrderAndRequestsTheEvent) {
  WriteEventFiles();
  // The set-up has to run first: it makes the arena, the table and the face holder that the load
  // then fills or uses.
  SetUpRealmEventRequest(request_.get(), &demoHeap_);
  ASSERT_NE(request_->arena, nullptr);
  ASSERT_NE(request_->table, nullptr);
  EXPECT_EQ(request_->state, kRealmEventIdle);
  // The talk faces will be made from the request's heap.
  ASSERT_NE(gRealmEventFaceHolder, nullptr);
  EXPECT_EQ(gRealmEventFaceHolder->allocator, &request_->heap);
  ASSERT_TRUE(LoadRealmEventData(request_.get()));
  EXPECT_EQ(request_->state, kRealmEventRequested);
  EXPECT_EQ(request_->loaded, 1);

  const RealmEventSceneEntry* scene = GetRealmEventScene(request_.get(), 0);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->slot, 2);
  EXPECT_EQ(scene->music, 12);
  EXPECT_EQ(request_->table->allocator, &request_->heap);

  RealmEventRecord& first = *request_->slots[0];
  EXPECT_EQ(first.slot, 0);
  EXPECT_EQ(first.allocator, &request_->heap);
  EXPECT_EQ(first.castCapacity, 5) << "the largest cast of the 64 cast sets";
  ASSERT_NE(first.cast, nullptr);
  EXPECT_EQ(first.cast[4].head.characterRow, -1);
  EXPECT_EQ(first.propCount, 2) << "header 63 asks for 3; the file holds 2";
  EXPECT_EQ(first.props[1].words[1], 43);
  EXPECT_EQ(first.props[1].actorIndex, -1);

  // Slot numbers follow the pack numbers, so the gap at 1 does not move pack 2 forward.
  EXPECT_EQ(request_->slots[1]->slot, -1) << "a missing pack leaves its slot empty";
  EXPECT_EQ(request_->slots[1]->allocator, &request_->heap);
  EXPECT_EQ(request_->slots[2]->slot, 2);
  EXPECT_EQ(request_->slots[2]->propCount, 0);
  for (int32_t slot = 3; slot < kRealmEventSlotCount; ++slot) {
    const RealmEventRecord& record = *request_->slots[slot];
    EXPECT_EQ(record.slot, -1) << slot;
    EXPECT_EQ(record.allocator, &request_->heap) << slot << " is bound for a later read";
    EXPECT_EQ(record.enabled, 1);
  }
  EXPECT_EQ(request_->common.castCapacity, kCommonCastEntries);
  EXPECT_EQ(request_->common.castCount, 0);

  EXPECT_EQ(request_->choices[0]->kind, 1);
  EXPECT_STREQ(request_->choices[0]->params[3], "d");
  EXPECT_EQ(request_->choices[1]->kind, 255) << "rows the file lacks stay empty";
  EXPECT_EQ(request_->cameraAnchors[0].values[11], 12);
  EXPECT_EQ(request_->cameraAnchors[1].values[0], -1);
  EXPECT_NE(request_->cameraFile, nullptr);
  // The choice texts point into this file's bytes, so the block has to stay after the load.
  EXPECT_NE(request_->choiceFile, nullptr);
}

TEST_F(RealmEventLoaderTest, AMissingChoiceOrCameraFileLeavesThePlayerIdle) {
  for (int32_t missing : {kRealmEventChoiceFile, kRealmEventCameraFile}) {
    // The file system is shut down before the archive under it is written anew and opened again.
    ShutdownFileSystem();
    WriteEventFiles(missing);
    // The old arena has to be freed before the request is replaced, since the request holds the
    // pointer to it.
    if (request_->arena != nullptr) demoHeap_.Free(request_->arena);
    request_ = std::make_unique<DemoRequest>();
    SetUpRealmEventRequest(request_.get(), &demoHeap_);
    EXPECT_FALSE(LoadRealmEventData(request_.get())) << missing;
    EXPECT_EQ(request_->state, kRealmEventIdle) << missing;
    EXPECT_EQ(request_->loaded, 0);
  }
}

// A load that reaches the request moves the character-resource loader on
// to the event's talk request; one stopped by a missing file leaves it.
TEST_F(RealmEventLoaderTest, ACompleteLoadMovesTheCharacterLoaderOnToTheTalk) {
  // The loader is never passed to the load, which reaches it by itself. It therefore has to exist
  // before the first case runs.
  CharaRscLoader* loader = CreateCharaRscLoader(CharaRscLoaderOps{});
  ASSERT_NE(loader, nullptr);
  struct Case {
    int32_t skip;
    int32_t mode;
    int32_t next;
  };
  // Each case gives the file left out, the loader's mode beforehand and the pending mode expected.
  // Modes 0 and 2 lead to 2 and mode 1 leads to 3; a stopped load leaves -1.
  const Case cases[] = {{-1, 0, 2}, {-1, 1, 3}, {-1, 2, 2}, {kRealmEventChoiceFile, 0, -1},
                        {kRealmEventCameraFile, 1, -1}};
  for (const Case& c : cases) {
    ShutdownFileSystem();
    WriteEventFiles(c.skip);
    if (request_->arena != nullptr) demoHeap_.Free(request_->arena);
    request_ = std::make_unique<DemoRequest>();
    SetUpRealmEventRequest(request_.get(), &demoHeap_);
    loader->mode = c.mode;
    // Reset for each case, so that a value left by the case before cannot pass for this one's
    // result.
    loader->pendingMode = -1;
    EXPECT_EQ(LoadRealmEventData(request_.get()), c.skip < 0) << c.skip << " " << c.mode;
    EXPECT_EQ(loader->pendingMode, c.next) << c.skip << " " << c.mode;
  }
  // Destroyed here because the fixture's TearDown does not do it, and a later test would otherwise
  // load with this loader still present.
  DestroyCharaRscLoader();
}

TEST_F(RealmEventLoaderTest, AMissingTableLeavesEveryScene) {
  WriteEventFiles(kRealmEventTableFile);
  SetUpRealmEventRequest(request_.get(), &demoHeap_);
  // The table is the one file of the three that may be missing: the load succeeds and the scenes
  // keep their empty values.
  ASSERT_TRUE(LoadRealmEventData(request_.get()));
  EXPECT_EQ(GetRealmEventScene(request_.get(), 0)->slot, -1);
  request_->requestedScene = 0;
  // Scene 0 has slot -1 and so names no pack; starting it goes to the state between scenes instead
  // of playing.
  StartRealmEventScene(request_.get());
  EXPECT_EQ(request_->state, kRealmEventBetweenScenes);
}

TEST_F(RealmEventLoaderTest, WithoutTheDemoHeapNothingIsRead) {
  WriteEventFiles();
  SetUpRealmEventRequest(request_.get(), nullptr);
  EXPECT_EQ(request_->arena, nullptr);
  EXPECT_FALSE(LoadRealmEventData(request_.get()));
  EXPECT_EQ(request_->state, kRealmEventIdle);
  EXPECT_EQ(request_->slots[0]->slot, -1);

  // Refusing the first allocation must end the same way as having no heap at all: no arena, and a
  // load that returns false.
  demoHeap_.RefuseAllocation(1);
  SetUpRealmEventRequest(request_.get(), &demoHeap_);
  EXPECT_EQ(request_->arena, nullptr);
  EXPECT_FALSE(LoadRealmEventData(request_.get()));
}

TEST_F(RealmEventLoaderTest, ARequestedEventSurvivesTheSetUp) {
  request_->state = kRealmEventRequested;
  // Only the requested state is carried over. The scene number is reset to -1 even then, and a
  // playing event falls back to idle.
  request_->currentScene = 4;
  SetUpRealmEventRequest(request_.get(), nullptr);
  EXPECT_EQ(request_->state, kRealmEventRequested);
  EXPECT_EQ(request_->currentScene, -1);
  request_->state = kRealmEventPlaying;
  SetUpRealmEventRequest(request_.get(), nullptr);
  EXPECT_EQ(request_->state, kRealmEventIdle);
}

TEST_F(RealmEventLoaderTest, PacksOutsideTheSlotsOrWithoutRoomFail) {
  WriteEventFiles();
  TestAllocator heap;
  auto record = std::make_unique<RealmEventRecord>();
  // Binding gives the record the heap from which the pack read takes its memory.
  BindRealmEventSlot(&heap, record.get());
  EXPECT_FALSE(ReadRealmEventPack(record.get(), -1));
  EXPECT_FALSE(ReadRealmEventPack(record.get(), kRealmEventSlotCount));
  // Success alone does not mean that a pack is there; a caller has to look at the slot, which
  // stays -1.
  EXPECT_TRUE(ReadRealmEventPack(record.get(), 1)) << "a pack the archive lacks is not an error";
  EXPECT_EQ(record->slot, -1);
  heap.RefuseAllocation(1);
  EXPECT_FALSE(ReadRealmEventPack(record.get(), 0)) << "no room for the file";
  EXPECT_EQ(record->slot, -1);
  // The file is the first allocation and the cast the second. The slot is set before the cast is
  // made, so after this failure it reads 0 while the cast capacity is still 0.
  heap.RefuseAllocation(2);
  EXPECT_FALSE(ReadRealmEventPack(record.get(), 0)) << "no room for the cast";
  EXPECT_EQ(record->castCapacity, 0);
  EXPECT_EQ(record->slot, 0);
}

}  // namespace
