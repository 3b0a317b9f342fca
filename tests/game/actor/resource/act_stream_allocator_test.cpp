#include "game/actor/resource/act_stream_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/act_create_model_data_callback.h"
#include "game/actor/resource/act_model_rsc_mgr.h"
#include "game/actor/resource/act_motion_rsc_mgr.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "tests/game/actor/resource/rsc_device_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/m1g_writer.h"

namespace {

uint64_t g_streamTestFrame = 0;

class StreamAllocatorTest : public RscDeviceTest {
 protected:
  void SetUp() override {
    RscDeviceTest::SetUp();
    g_streamTestFrame = 0;
    services_->sharedFrameCounter = [] { return g_streamTestFrame; };
  }

  // Opens a region of `bytes` at the tail, fills it with the id's byte and
  // commits it.
  static void Place(CActVertexStreamAllocator* a, int32_t id, uint32_t bytes) {
    ActStreamRegion* region = OpenStreamRegion(a, id, 0);
    ASSERT_NE(region, nullptr) << id;
    void* data = nullptr;
    a->stream->Lock(&data);
    ASSERT_NE(data, nullptr);
    std::memset(static_cast<uint8_t*>(data) + StreamRegionStart(region), id & 0xFF, bytes);
    a->stream->Unlock();
    a->endOffset = bytes;
    CommitStreamRegionAt(a, region);
  }

  // The ordered list as "id@start+size" ("-" free, "*" an old place waiting).
  static std::string Layout(const CActVertexStreamAllocator& a) {
    std::string out;
    for (uint32_t i = 0; i < a.count; ++i) {
      const ActStreamRegion* r = a.ordered[i];
      bool pending = false;
      for (int32_t p = 0; a.pendingMoves[p] != nullptr; ++p) pending |= a.pendingMoves[p] == r;
      if (!out.empty()) out += ' ';
      out += pending ? "*" : "";
      out += r->id < 0 ? "-" : std::to_string(r->id);
      out += '@' + std::to_string(StreamRegionStart(r)) + '+' + std::to_string(StreamRegionSize(r));
    }
    return out;
  }

  // Every used region (old places too) still holds its id's bytes.
  static void ExpectBytesKept(CActVertexStreamAllocator* a) {
    void* data = nullptr;
    a->stream->Lock(&data);
    ASSERT_NE(data, nullptr);
    for (uint32_t i = 0; i < a->count; ++i) {
      const ActStreamRegion* r = a->ordered[i];
      if (r->id < 0) continue;
      const uint8_t* bytes = static_cast<uint8_t*>(data) + StreamRegionStart(r);
      for (uint32_t k = 0; k < StreamRegionSize(r); ++k) ASSERT_EQ(bytes[k], r->id & 0xFF) << r->id;
    }
    a->stream->Unlock();
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

// The whole compaction cycle: each step's answer, layout and request bit.
TEST_F(StreamAllocatorTest, CompactionScript) {
  ASSERT_NE(MakeDevice(), nullptr);
  CActVertexStreamAllocator a;
  ASSERT_TRUE(InitActorStreamAllocator(&a, 1000, 100));
  EXPECT_EQ(GetStreamFreeTail(&a), 900u);
  Place(&a, 1, 100);
  Place(&a, 2, 100);
  Place(&a, 3, 100);
  Place(&a, 4, 200);
  EXPECT_EQ(Layout(a), "1@0+100 2@100+100 3@200+100 4@300+200 -@500+500");
  EXPECT_EQ(GetStreamFreeTail(&a), 400u);

  enum Action { kRelease, kCompact };
  struct Step {
    const char* what;
    Action action;
    int32_t id;      // released
    uint64_t frame;  // the shared frame count during the step
    bool answer;
    const char* layout;
    bool requested;  // compaction still requested afterwards
  };
  const Step steps[] = {
      {"release B between A and C", kRelease, 2, 10, true, "1@0+100 -@100+100 3@200+100 4@300+200 -@500+500", true},
      {"a same-size neighbour trades places, old place pending", kCompact, 0, 10, true,
       "1@0+100 3@100+100 *3@200+100 4@300+200 -@500+500", true},
      {"the frame that drew from the old place is still running", kCompact, 0, 10, false,
       "1@0+100 3@100+100 *3@200+100 4@300+200 -@500+500", true},
      {"then the old place is freed", kCompact, 0, 11, true, "1@0+100 3@100+100 -@200+100 4@300+200 -@500+500",
       true},
      {"a larger region moves to the tail, which keeps the rest", kCompact, 0, 11, true,
       "1@0+100 3@100+100 -@200+100 *4@300+200 4@500+200 -@700+300", true},
      {"its old place is freed", kCompact, 0, 12, true, "1@0+100 3@100+100 -@200+100 -@300+200 4@500+200 -@700+300",
       true},
      {"free neighbours merge; a smaller region moves down", kCompact, 0, 12, true,
       "1@0+100 3@100+100 4@200+200 -@400+100 *4@500+200 -@700+300", true},
      {"old place freed", kCompact, 0, 13, true, "1@0+100 3@100+100 4@200+200 -@400+100 -@500+200 -@700+300", true},
      {"nothing left to move clears the request", kCompact, 0, 13, false, "1@0+100 3@100+100 4@200+200 -@400+600",
       false},
  };
  for (const Step& step : steps) {
    g_streamTestFrame = step.frame;
    const bool answer =
        step.action == kRelease ? ReleaseStreamRegion(&a, step.id, -1) : CompactStreamAllocator(&a);
    EXPECT_EQ(answer, step.answer) << step.what;
    EXPECT_EQ(Layout(a), step.layout) << step.what;
    EXPECT_EQ((a.flags & kStreamCompactionRequested) != 0, step.requested) << step.what;
    ExpectBytesKept(&a);
  }
  // A moved region is found at its new place.
  EXPECT_EQ(StreamRegionStart(FindStreamRegion(&a, 4, -1)), 200u);
  EXPECT_EQ(GetStreamFreeTail(&a), 500u);
}

TEST_F(StreamAllocatorTest, WhatCompactionLeavesInPlace) {
  ASSERT_NE(MakeDevice(), nullptr);
  {
    // The pinned id never moves.
    CActVertexStreamAllocator a;
    ASSERT_TRUE(InitActorStreamAllocator(&a, 1000));
    Place(&a, 1, 100);
    Place(&a, kStreamPinnedRegionId, 100);
    ASSERT_TRUE(ReleaseStreamRegion(&a, 1, -1));
    EXPECT_FALSE(CompactStreamAllocator(&a));
    EXPECT_EQ(StreamRegionStart(FindStreamRegion(&a, kStreamPinnedRegionId, -1)), 100u);
    EXPECT_EQ(a.flags & kStreamCompactionRequested, 0u);
  }
  {
    // An open region: nothing moves under its writer.
    CActVertexStreamAllocator a;
    ASSERT_TRUE(InitActorStreamAllocator(&a, 1000));
    Place(&a, 1, 100);
    Place(&a, 2, 100);
    ASSERT_TRUE(ReleaseStreamRegion(&a, 1, -1));
    ASSERT_NE(OpenStreamRegion(&a, 3, -1), nullptr);
    EXPECT_FALSE(CompactStreamAllocator(&a));
    EXPECT_EQ(StreamRegionStart(FindStreamRegion(&a, 2, -1)), 100u);
    EXPECT_NE(a.flags & kStreamCompactionRequested, 0u);
  }
  {
    // No spare record left (all 128 in the list): a move that needs one is
    // skipped.
    CActVertexStreamAllocator a;
    ASSERT_TRUE(InitActorStreamAllocator(&a, 1000));
    Place(&a, 1, 2);
    for (int32_t id = 2; id <= kActStreamRegionCount - 1; ++id) Place(&a, id, 1);
    ASSERT_EQ(a.count, static_cast<uint32_t>(kActStreamRegionCount));
    ASSERT_TRUE(ReleaseStreamRegion(&a, 1, -1));
    EXPECT_FALSE(CompactStreamAllocator(&a));
    EXPECT_EQ(StreamRegionStart(FindStreamRegion(&a, 2, -1)), 2u);
  }
}

TEST_F(StreamAllocatorTest, OperationsOnAMissingRegionDoNothingAndSaySo) {
  CActVertexStreamAllocator a;
  EXPECT_EQ(OpenStreamRegion(&a, 1, 0), nullptr);  // no capacity: no regions
  EXPECT_EQ(GetStreamFreeTail(&a), 0u);
  EXPECT_FALSE(CompactStreamAllocator(&a));
  ASSERT_NE(MakeDevice(), nullptr);
  ASSERT_TRUE(InitActorStreamAllocator(&a, 1000));
  Place(&a, 7, 300);
  EXPECT_EQ(FindStreamRegion(&a, 7, 3), nullptr);
  EXPECT_FALSE(CommitStreamRegion(&a, 11, -1));
  EXPECT_FALSE(ReleaseStreamRegion(&a, 11, -1));
  EXPECT_FALSE(ReleaseStreamRegion(&a, 7, 3));  // another owner's
  EXPECT_EQ(a.flags, 0u);
  EXPECT_EQ(Layout(a), "7@0+300 -@300+700");
  // A region that took nothing stays listed with size 0, not as a spare.
  ASSERT_NE(OpenStreamRegion(&a, 9, -1), nullptr);
  // While the tail is open: no second region, no free tail.
  EXPECT_EQ(OpenStreamRegion(&a, 10, -1), nullptr);
  EXPECT_EQ(GetStreamFreeTail(&a), 0u);
  a.endOffset = 0;
  ASSERT_TRUE(CommitStreamRegion(&a, 9, -1));
  EXPECT_EQ(Layout(a), "7@0+300 9@300+0 -@300+700");
  EXPECT_TRUE(ReleaseStreamRegion(&a, 7, 0));
  EXPECT_NE(a.flags & kStreamCompactionRequested, 0u);
}

// An empty free record is no room to move into, and a region moved to the
// tail is not moved again in the same step.
TEST_F(StreamAllocatorTest, EmptyHolesAreDroppedAndARegionMovesOnceAStep) {
  ASSERT_NE(MakeDevice(), nullptr);
  {
    CActVertexStreamAllocator a;
    ASSERT_TRUE(InitActorStreamAllocator(&a, 1000));
    Place(&a, 1, 0);
    Place(&a, 2, 100);
    Place(&a, 3, 100);
    ASSERT_TRUE(ReleaseStreamRegion(&a, 1, -1));
    ASSERT_EQ(Layout(a), "-@0+0 2@0+100 3@100+100 -@200+800");
    CompactStreamAllocator(&a);
    EXPECT_EQ(Layout(a), "2@0+100 3@100+100 -@200+800");
    ExpectBytesKept(&a);
  }
  {
    CActVertexStreamAllocator a;
    ASSERT_TRUE(InitActorStreamAllocator(&a, 1000));
    Place(&a, 1, 10);
    Place(&a, 2, 20);
    Place(&a, 3, 5);
    ASSERT_TRUE(ReleaseStreamRegion(&a, 1, -1));
    ASSERT_TRUE(ReleaseStreamRegion(&a, 3, -1));
    ASSERT_TRUE(CompactStreamAllocator(&a));
    const std::string layout = Layout(a);
    size_t live = 0;
    for (size_t at = layout.find("2@"); at != std::string::npos; at = layout.find("2@", at + 1)) {
      live += (at == 0 || layout[at - 1] != '*') ? 1 : 0;
    }
    EXPECT_EQ(live, 1u) << layout;
    ExpectBytesKept(&a);
  }
}

// The resource set's step runs only the allocators that ask for it.
TEST_F(StreamAllocatorTest, TheSetStepsOnlyAllocatorsThatAsk) {
  ASSERT_NE(MakeDevice(), nullptr);
  ActorStreamAllocatorBlock streams;
  EXPECT_FALSE(StepActorStreamCompaction(&streams));
  ASSERT_TRUE(InitActorStreamAllocator(&streams.vertex[1], 1000));
  Place(&streams.vertex[1], 1, 100);
  Place(&streams.vertex[1], 2, 100);
  EXPECT_FALSE(IsActorStreamCompactionPending(&streams));
  ASSERT_TRUE(ReleaseStreamRegion(&streams.vertex[1], 1, -1));
  EXPECT_TRUE(IsActorStreamCompactionPending(&streams));
  // An allocator with a hole that has not asked is left as it is.
  ASSERT_TRUE(InitActorStreamAllocator(&streams.vertex[0], 1000));
  Place(&streams.vertex[0], 5, 100);
  Place(&streams.vertex[0], 6, 100);
  ASSERT_TRUE(ReleaseStreamRegion(&streams.vertex[0], 5, -1));
  streams.vertex[0].flags &= ~kStreamCompactionRequested;
  const std::string quiet = Layout(streams.vertex[0]);
  EXPECT_TRUE(StepActorStreamCompaction(&streams));  // region 2 moved down
  g_streamTestFrame = 1;
  EXPECT_TRUE(StepActorStreamCompaction(&streams));  // its old place freed
  EXPECT_FALSE(StepActorStreamCompaction(&streams));
  EXPECT_FALSE(IsActorStreamCompactionPending(&streams));
  EXPECT_EQ(Layout(streams.vertex[0]), quiet);
}

// A model drawn from a shared stream follows its region when it moves.
TEST_F(StreamAllocatorTest, AMovedModelDrawsFromItsNewPlace) {
  ASSERT_NE(MakeDevice(), nullptr);
  ActorStreamAllocatorBlock provider;
  ASSERT_TRUE(InitActorStreamAllocator(&provider.vertex[0], 2 * 972800));
  ASSERT_TRUE(InitActorStreamAllocator(&provider.index[0], 2 * 61440, 1));
  CActVordaModelRscMgr vorda;
  vorda.Setup(0, 2, &provider);
  std::vector<uint8_t> file = datawriters::BuildM1g(datawriters::SampleM1g());  // 36 vertex bytes, 3 indices
  ASSERT_TRUE(AddRscEntry(&vorda, static_cast<uint32_t>(file.size()), file.data(), 100));
  ASSERT_TRUE(AddRscEntry(&vorda, static_cast<uint32_t>(file.size()), file.data(), 101));
  ASSERT_TRUE(RequestRscEntryLoads(&vorda));
  const hxgl::CModelData* second = vorda.groupSlots[1][0]->resource;
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->vertexBuffers->entries[0].offset, 36u);
  ASSERT_EQ(second->indexBuffers->entries[0].offset, 3u);

  std::vector<uint8_t> before(36);
  void* data = nullptr;
  provider.vertex[0].stream->Lock(&data);
  ASSERT_NE(data, nullptr);
  std::memcpy(before.data(), static_cast<uint8_t*>(data) + 36, 36);
  provider.vertex[0].stream->Unlock();

  ReleaseRscEntry(&vorda, 100, -1);
  EXPECT_TRUE(StepActorStreamCompaction(&provider));
  EXPECT_EQ(second->vertexBuffers->entries[0].offset, 0u);
  EXPECT_EQ(second->indexBuffers->entries[0].offset, 0u);
  provider.vertex[0].stream->Lock(&data);
  EXPECT_EQ(std::memcmp(before.data(), data, 36), 0);
  provider.vertex[0].stream->Unlock();
  EXPECT_EQ(provider.vertex[0].relocateContext, &vorda);
  ResetModelRscMgr(&vorda);
  // The streams outlive the manager: they no longer call into it.
  EXPECT_EQ(provider.vertex[0].relocateContext, nullptr);
  EXPECT_EQ(provider.vertex[0].relocate, nullptr);
  EXPECT_EQ(provider.index[0].relocateContext, nullptr);
}

// An arena the program heap cannot give leaves the pool without a block:
// nothing opens in it, and its tear-down is harmless.
TEST_F(StreamAllocatorTest, AFailedMotionArenaLeavesNoBlock) {
  MotionBlockPool pool;
  EXPECT_FALSE(InitMotionArena(kArenaBytes, &pool));
  EXPECT_EQ(pool.memory, nullptr);
  EXPECT_EQ(pool.orderedCount, 0u);
  EXPECT_EQ(OpenBlock(&pool, 5), nullptr);
  EXPECT_EQ(GetRscPoolTailFree(&pool), 0u);
  EXPECT_FALSE(CompactRscPool(&pool));
  FreeMotionArena(&pool);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), baseline_);
}

// The model-data callback: where the engine's geometry goes.
TEST_F(StreamAllocatorTest, CallbackTable) {
  ASSERT_NE(MakeDevice(), nullptr);
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  hxgl::CDX9VertexStream* vertices = device->CreateVertexStream(nullptr, 16384, 0);
  hxgl::CDX9IndexStream* indices = device->CreateIndexStream(0, nullptr, 1024, hxgl::kIndexFormat16, 0);
  ASSERT_NE(vertices, nullptr);
  ASSERT_NE(indices, nullptr);
  std::vector<uint8_t> bytes(16384, 0x5A);

  CActCreateModelDataCallBack callback;
  callback.vertex[0] = {vertices, 0, 0, 16384};
  hxgl::S_MODEL_VERTEX_BUFFER out{};
  uint32_t read = 0;
  hxgl::CByteArrayInputStream input;
  ASSERT_TRUE(input.Open(bytes.data(), static_cast<uint32_t>(bytes.size())));

  // Stream 2: refused without reading, offsets kept.
  const hxgl::S_MODEL_VERTEX_BUFFER_HEADER stream2{2, 32, 100, 0};
  EXPECT_FALSE(callback.CreateVertexStream(&out, &read, &stream2, &input, device));
  EXPECT_EQ(callback.vertex[0].offset, 0u);
  EXPECT_EQ(callback.vertex[1].offset, 0u);
  // Stream 1 has no stream object.
  const hxgl::S_MODEL_VERTEX_BUFFER_HEADER stream1{1, 32, 100, 0};
  EXPECT_FALSE(callback.CreateVertexStream(&out, &read, &stream1, &input, device));
  // Two requests of 100 vertices of 32 bytes on stream 0.
  const hxgl::S_MODEL_VERTEX_BUFFER_HEADER stream0{0, 32, 100, 0};
  for (uint32_t expected : {0u, 3200u}) {
    ASSERT_TRUE(callback.CreateVertexStream(&out, &read, &stream0, &input, device));
    EXPECT_EQ(read, 3200u);
    EXPECT_EQ(out.offset, expected);
    EXPECT_EQ(out.stride, 32u);
    EXPECT_EQ(out.stream, vertices);
    vertices->Release();  // the reference the model would hold
  }
  EXPECT_EQ(callback.vertex[0].offset, 6400u);
  // A short read answers false.
  hxgl::CByteArrayInputStream shortInput;
  ASSERT_TRUE(shortInput.Open(bytes.data(), 100));
  EXPECT_FALSE(callback.CreateVertexStream(&out, &read, &stream0, &shortInput, device));
  EXPECT_EQ(read, 100u);
  EXPECT_EQ(callback.vertex[0].offset, 6400u);

  // No index stream: false, nothing read.
  const hxgl::S_MODEL_INDEX_BUFFER_HEADER thirty{30, 16, 0};
  hxgl::S_MODEL_INDEX_BUFFER indexOut{};
  read = 7;
  EXPECT_FALSE(callback.CreateIndexStream(&indexOut, &read, &thirty, &input, device));
  EXPECT_EQ(read, 0u);
  // 30 16-bit indices at byte offset 120 start at index 60.
  callback.index = {indices, 0, 120, 1024};
  ASSERT_TRUE(callback.CreateIndexStream(&indexOut, &read, &thirty, &input, device));
  EXPECT_EQ(indexOut.offset, 60u);
  EXPECT_EQ(indexOut.stream, indices);
  EXPECT_EQ(callback.index.offset, 180u);
  indices->Release();
  ASSERT_TRUE(shortInput.Open(bytes.data(), 20));
  EXPECT_FALSE(callback.CreateIndexStream(&indexOut, &read, &thirty, &shortInput, device));
  EXPECT_EQ(read, 20u);
  EXPECT_EQ(callback.index.offset, 180u);

  vertices->Release();
  indices->Release();
}

}  // namespace
