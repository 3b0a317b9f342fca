// The effect camera's depth matrices, instanced collection, the display
// list's depth buckets and frames, and drawing a frame on the recording
// device.

#include "engine/effect/effect_display_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_channel.h"
#include "engine/effect/effect_system.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/i_effect_shader.h"
#include "engine/effect/particle_draw_command.h"
#include "engine/effect/particle_vertex_writer.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "tests/engine/core/threads/thread_test_env.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

constexpr float kListPi = 3.14159265f;

// The eye is at the origin looking along -z, so a point n units ahead has z = -n. With near 1, as
// the callers pass, the smallest depth in range is 1 / far.
CCamera ListTestCamera(float nearPlane, float farPlane) {
  CCamera camera;
  camera.Setup({0, 0, 0, 1}, {0, 0, -1, 1}, {0, 1, 0, 0}, 0.0f, kListPi / 2, nearPlane, farPlane, 1.0f, 0.0f);
  return camera;
}

// ------------------------------------------------------------ the camera ---

TEST(EffectCameraTest, DepthProjectionGivesDistanceOverFar) {
  CCamera base = ListTestCamera(1.0f, 100.0f);
  CEffectCamera camera;
  camera.SetFromCameraBlock(nullptr);  // nothing happens
  camera.SetFromCameraBlock(&base.params);
  // The ordinary projection has scale 1 for this view; divided by far 100 it becomes 0.01. The
  // -0.01 at (2, 3) turns z = -50 into w = 0.5, half the way to the far plane.
  EXPECT_FLOAT_EQ(camera.depthProjection.m[0][0], 0.01f);
  EXPECT_FLOAT_EQ(camera.depthProjection.m[1][1], 0.01f);
  EXPECT_FLOAT_EQ(camera.depthProjection.m[2][3], -0.01f);
  S_VECTOR4 c;
  const S_VECTOR4 ahead{0, 0, -50, 1};
  Vec4Transform(&c, &camera.depthViewProjection, &ahead);
  EXPECT_FLOAT_EQ(c.w, 0.5f);
  EXPECT_EQ(std::memcmp(&camera.params.viewProjection, &base.params.viewProjection, sizeof(S_MATRIX44)), 0);
  const CEffectCamera copy(camera);
  EXPECT_EQ(std::memcmp(&copy.depthViewProjection, &camera.depthViewProjection, sizeof(S_MATRIX44)), 0);
}

// Six placements go through the collection, then the work buffer and at last the result list are
// made too small. With far 100 the visible ones, at z -30, -10 and -10, get the keys 0.3, 0.1 and
// 0.1.
TEST(EffectCameraTest, InstancedCollectionOrdersVisiblePlacementsByDistance) {
  TestAllocator allocator;
  CEffectData* data = test::LoadEffectFile(test::EffectFileOf({1}), &allocator);
  ASSERT_NE(data, nullptr);
  CEffectObject* object = CEffectObject::Create(&allocator, data, nullptr);
  ASSERT_NE(object, nullptr);
  const S_MATRIX44 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  object->SetMatrix(identity);
  CCamera base = ListTestCamera(1.0f, 100.0f);
  CEffectCamera camera;
  camera.SetFromCameraBlock(&base.params);
  // The first row of each placement is the point tested; (1, 3) its alpha.
  auto placement = [](float z, float alpha) {
    // Row 0 is the point (0, 0, z, 1). The alpha is scaled by 2^-112, so a visible placement holds
    // a tiny positive number, which the collection must not round to hidden.
    S_MATRIX44 m{};
    m.m[0][2] = z;
    m.m[0][3] = 1.0f;
    m.m[1][3] = std::ldexp(alpha, -112);
    return m;
  };
  const S_MATRIX44 placements[] = {placement(-30, 1), placement(-10, 1), placement(-20, 0),
                                   placement(-10, 1), placement(40, 1),  placement(-5, -1)};
  const InstancedEffectEntry entry{object, placements, 1.0f, 6};
  InstancedEffectResult results[4];
  InstancedCollectRequest request{&entry, 1, results, 4, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
  CollectInstancedEffects(&request, &camera);
  // Hidden by alpha (0 and negative) and behind the eye: three remain,
  // nearest first, equal distances in the order found.
  ASSERT_EQ(request.resultCount, 3u);
  // Placements 1 and 3 are both 10 units away, so an insertion has to go behind equal keys for the
  // one found first to stay in front.
  EXPECT_EQ(results[0].instance, &placements[1]);
  EXPECT_EQ(results[1].instance, &placements[3]);
  EXPECT_EQ(results[2].instance, &placements[0]);
  EXPECT_FLOAT_EQ(results[2].key, 0.3f);
  EXPECT_EQ(request.currentInstance, &placements[0]);
  // Too little work buffer behind the results for one draw item ends the
  // collection before any object is collected.
  uint8_t* behind = reinterpret_cast<uint8_t*>(results + 3);
  // The work buffer starts right behind the three results, inside the array's unused fourth
  // element. One draw item takes 12 bytes, so 11 stop the collection and 12 let it run.
  for (const auto& [room, collects] : {std::pair{11, false}, std::pair{12, true}}) {
    SCOPED_TRACE(room);
    request.currentInstance = nullptr;
    request.workEnd = behind + room;
    CollectInstancedEffects(&request, &camera);
    EXPECT_EQ(request.writePosition, behind);
    EXPECT_EQ(request.currentInstance, collects ? &placements[0] : nullptr);
  }
  request.workEnd = nullptr;
  // A full result list ends the search.
  request.resultCapacity = 1;
  // With room for one, the search stops at placement 0, though 1 and 3 lie nearer: a full list
  // holds what was found first, not what is nearest.
  CollectInstancedEffects(&request, &camera);
  ASSERT_EQ(request.resultCount, 1u);
  EXPECT_EQ(results[0].instance, &placements[0]);
  // Distance 0 would sort ahead of the 0.3 held, yet a full list refuses it instead of pushing an
  // entry out.
  EXPECT_FALSE(InsertByDistance(&request, &entry, 0.0f, &placements[1]));
  object->Release();
  data->Release();
}

// ----------------------------------------------------------------- depth ---

TEST(EffectDepthTest, DepthLog2IsExactAtPowersOfTwo) {
  // Between powers of two the function runs in a straight line: 0.75, halfway from 0.5 to 1, gives
  // -0.5, where the true logarithm is about -0.415. Zero, negative and not-a-number inputs all
  // give -128, a finite floor.
  struct Case {
    float x;
    float log;
  } cases[] = {{1.0f, 0.0f}, {0.5f, -1.0f}, {0.75f, -0.5f}, {8.0f, 3.0f}, {0.0f, -128.0f}, {-1.0f, -128.0f},
               {NAN, -128.0f}};
  for (const Case& c : cases) EXPECT_EQ(DepthLog2(c.x), c.log) << c.x;
}

// ------------------------------------------------------------------ list ---

// Depths that land in bucket b of 16 with near 1 and far 65,536.
float DepthForBucket(uint32_t b) { return std::ldexp(1.4142135f, static_cast<int>(b) - 16); }

// Holds one list on a recording device. A test makes the list, registers items between BeginFrame
// and EndFrame and then reads the chain; TearDown releases the list and checks that no block is
// left.
class EffectDisplayListTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    test::GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    EffectRenderContext::Init(&context_, nullptr);
  }
  void TearDown() override {
    // The list goes before the leak check, which would count its block, and before the base class
    // takes the device down. It is null if a test ended before MakeList.
    if (list_ != nullptr) list_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    test::GfxDeviceTest::TearDown();
  }
  // Call it once in a test, as a second call would overwrite list_ and leave the first list
  // unreleased. Four vertices for each item are enough for a list full of quads. Near is 1, so
  // farPlane is also the far over near range.
  CDX9EffectDisplayList* MakeList(uint32_t buckets, uint32_t capacity, float farPlane) {
    list_ = CDX9EffectDisplayList::Create(4 * capacity, device_, buckets, capacity, &allocator_);
    camera_ = ListTestCamera(1.0f, farPlane);
    return list_;
  }
  std::vector<float> ChainDepths() const {
    std::vector<float> depths;
    for (DisplayListItem* item = list_->GetChain(); item != nullptr; item = item->next) depths.push_back(item->depth);
    return depths;
  }

  TestAllocator allocator_;
  CDX9EffectDisplayList* list_ = nullptr;
  CCamera camera_;
  EffectRenderContext context_;
  ParticleDrawCommand nothing_{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}};
};

TEST_F(EffectDisplayListTest, CreateRefusesZeroCountsAndTakesOneTaggedBlock) {
  EXPECT_EQ(CDX9EffectDisplayList::Create(16, device_, 0, 4, &allocator_), nullptr);
  EXPECT_EQ(CDX9EffectDisplayList::Create(16, device_, 16, 0, &allocator_), nullptr);
  EXPECT_EQ(CDX9EffectDisplayList::Create(16, device_, 16, 4, nullptr), nullptr);
  EXPECT_EQ(CDX9EffectDisplayList::Create(0, device_, 16, 4, &allocator_), nullptr);  // no vertex buffer
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
  ASSERT_NE(MakeList(16, 4, 100.0f), nullptr);
  EXPECT_EQ(allocator_.LiveBlocks(), 1);
  EXPECT_EQ(allocator_.Tags()[0].kind, 9u);
  EXPECT_EQ(list_->GetRefCount(), 1);
  EXPECT_EQ(list_->BlendWords()[3], 0x114422u);
  EXPECT_EQ(list_->stencilMask, 255u);
  EXPECT_EQ(list_->GetFrame(0)->vertexBufferBytes, 16u * 32);
}

// The stored depth is 1 + log2(depth) / log2(far / near). With a range of 2^10, 0.5 becomes 1 - 1
// / 10 = 0.9, and 0.9 * 256 = 230.4 falls in bucket 230.
TEST_F(EffectDisplayListTest, DepthsNormaliseByTheFarOverNearRange) {
  ASSERT_NE(MakeList(256, 8, 1024.0f), nullptr);
  ASSERT_TRUE(list_->BeginFrame(1, &camera_.params));
  list_->Register(&nothing_, 0.5f, nullptr);
  EXPECT_EQ(list_->GetHighestBucket(), 230u);
  // The far plane, nearer than the near plane, not a number: dropped.
  list_->Register(&nothing_, 1.0f, nullptr);
  // The near plane lies at 1 / 1024, about 0.00098, so 0.0005 would come out below 0, just as the
  // 1.0 above would land in bucket 256, one past the last.
  list_->Register(&nothing_, 0.0005f, nullptr);
  list_->Register(&nothing_, NAN, nullptr);
  EXPECT_EQ(list_->itemCount, 1u);
  // Depths out of range are not counted as rejected; that count is for items a full list turns
  // away.
  EXPECT_EQ(list_->rejectedCount, 0u);
  list_->EndFrame(&context_);
  EXPECT_EQ(ChainDepths(), std::vector<float>{0.9f});
}

TEST_F(EffectDisplayListTest, AFullListEvictsTheFarthestAndChainsBackToFront) {
  ASSERT_NE(MakeList(16, 2, 65536.0f), nullptr);
  ASSERT_TRUE(list_->BeginFrame(1, &camera_.params));
  // The range is 2^16, one doubling to each of 16 buckets: for b = 5 the depth is 1.4142 * 2^-11,
  // DepthLog2 gives -10.586, and 16 more make 5.414, bucket 5. The list holds two, so the first 7
  // pushes out the 9 and the second leaves no room for both 7s, which makes two rejected.
  for (uint32_t b : {5u, 9u, 7u, 7u}) list_->Register(&nothing_, DepthForBucket(b), reinterpret_cast<void*>(uintptr_t{b}));
  EXPECT_EQ(list_->rejectedCount, 2u);
  EXPECT_EQ(list_->GetHighestBucket(), 7u);
  list_->EndFrame(&context_);
  ASSERT_EQ(ChainDepths().size(), 2u);
  EXPECT_EQ(list_->GetChain()->tag, reinterpret_cast<void*>(7));
  EXPECT_EQ(list_->GetChain()->next->tag, reinterpret_cast<void*>(5));
  // Demand is the items kept plus those turned away, 2 + 2. As a peak it stays 4 after the smaller
  // frame below.
  EXPECT_EQ(list_->peakItemDemand, 4u);

  // Within a bucket the item registered last comes first.
  ASSERT_TRUE(list_->BeginFrame(1, &camera_.params));
  list_->Register(&nothing_, DepthForBucket(3), reinterpret_cast<void*>(1));
  list_->Register(&nothing_, DepthForBucket(3), reinterpret_cast<void*>(2));
  list_->EndFrame(&context_);
  EXPECT_EQ(list_->GetChain()->tag, reinterpret_cast<void*>(2));
  EXPECT_EQ(list_->peakItemDemand, 4u);
}

// BeginFrame is told the number of collectors, and the frame closes on that many EndFrame calls.
// Until then another BeginFrame is refused, so no collector finds its frame replaced.
TEST_F(EffectDisplayListTest, AFrameClosesOnlyAfterEveryCollector) {
  ASSERT_NE(MakeList(16, 4, 100.0f), nullptr);
  // With no frame open, EndFrame does nothing and the next frame opens.
  list_->EndFrame(&context_);
  EXPECT_EQ(list_->GetOpenCount(), 0u);
  ASSERT_TRUE(list_->BeginFrame(2, &camera_.params));
  EXPECT_FALSE(list_->BeginFrame(1, &camera_.params));
  EXPECT_EQ(list_->CurrentFrame()->state.load(), DLF_FILLING);
  EXPECT_EQ(list_->CurrentFrame()->fog[4], 0u);
  list_->EndFrame(&context_);
  EXPECT_EQ(list_->CurrentFrame()->state.load(), DLF_FILLING);
  list_->EndFrame(&context_);
  EXPECT_EQ(list_->CurrentFrame()->state.load(), DLF_FINISHED);
  list_->EndFrame(&context_);  // one too many: ignored
  EXPECT_TRUE(list_->BeginFrame(1, &camera_.params));
}

// Three collectors, this thread among them, register 200 items each at once. The list holds
// exactly 600, so no eviction can hide a lost item, and the 97 repeating depths bring the threads
// to the same buckets.
TEST_F(EffectDisplayListTest, CollectorsOnSeveralThreadsLoseNoItem) {
  constexpr uint32_t kPerThread = 200;
  ASSERT_NE(MakeList(256, 3 * kPerThread, 100.0f), nullptr);
  std::vector<ParticleDrawCommand> quads(3 * kPerThread);
  for (ParticleDrawCommand& q : quads) {
    q = ParticleDrawCommand{};
    q.Width = 1.0f;
    q.Height = 1.0f;
  }
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(list_->BeginFrame(3, &camera_.params));
    auto collect = [&](uint32_t first) {
      for (uint32_t i = 0; i < kPerThread; ++i) {
        list_->Register(&quads[first + i], 0.05f + 0.001f * static_cast<float>(i % 97), nullptr);
      }
      list_->EndFrame(&context_);
    };
    std::thread a(collect, 0u);
    std::thread b(collect, kPerThread);
    collect(2 * kPerThread);
    a.join();
    b.join();
    ASSERT_EQ(list_->CurrentFrame()->state.load(), DLF_FINISHED);
    EXPECT_EQ(list_->itemCount, 3 * kPerThread);
    EXPECT_EQ(ChainDepths().size(), 3 * kPerThread);
    EXPECT_EQ(list_->CurrentFrame()->commandCount, 3 * kPerThread);
    EXPECT_EQ(list_->peakVertexCount, 12 * kPerThread);
    // These rounds draw nothing, so the test sets the state in which Draw leaves a frame.
    list_->CurrentFrame()->state.store(DLF_FREE);
  }
}

// Two effect work channels with the effect system's table and the stepping
// thread fill one frame at once; the channels end it with the effect
// system's render context.
TEST_F(EffectDisplayListTest, TwoChannelsAndTheSteppingThreadFillOneFrame) {
  constexpr uint32_t kPerCollector = 100;
  ASSERT_NE(MakeList(256, 3 * kPerCollector, 100.0f), nullptr);
  CEffectSystem* system = CEffectSystem::Create(device_, &allocator_);
  ASSERT_NE(system, nullptr);
  CEffectChannel* channels[2] = {};
  for (CEffectChannel*& channel : channels) {
    channel = CEffectChannel::Create(system, &allocator_, 16, GetEffectObjectChannelServices());
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(channel->StartWorker(3));
  }
  std::vector<ParticleDrawCommand> quads(3 * kPerCollector);
  for (ParticleDrawCommand& q : quads) {
    q = ParticleDrawCommand{};
    q.Width = 1.0f;
  }
  for (int round = 0; round < 10; ++round) {
    // The three collectors are the two channels and this thread. BeginBatch gives a channel the
    // list, its worker registers the posted items, and EndBatch leads the channel to end its share
    // of the frame.
    ASSERT_TRUE(list_->BeginFrame(3, &camera_.params));
    for (uint32_t c = 0; c < 2; ++c) {
      ASSERT_TRUE(channels[c]->BeginBatch(list_));
      for (uint32_t i = 0; i < kPerCollector; ++i) {
        // Kind 4: register the item at the message's depth with its word as the tag.
        const EffectMessage message{&quads[c * kPerCollector + i], c + 1, 0.05f + 0.001f * static_cast<float>(i),
                                    EMF_EXECUTE_KIND, 4};
        ASSERT_TRUE(channels[c]->PostMessage(message));
      }
      ASSERT_TRUE(channels[c]->EndBatch());
    }
    for (uint32_t i = 0; i < kPerCollector; ++i) {
      list_->GetRegister()->Register(&quads[2 * kPerCollector + i], 0.05f + 0.001f * static_cast<float>(i));
    }
    list_->EndFrame(system->GetRenderContext());
    // The workers may still be registering after this thread has ended its share, so the counts
    // are read once the frame is finished.
    ASSERT_TRUE(WaitUntil([&] { return list_->CurrentFrame()->state.load() == DLF_FINISHED; }));
    EXPECT_EQ(list_->itemCount, 3 * kPerCollector);
    EXPECT_EQ(list_->CurrentFrame()->commandCount, 3 * kPerCollector);
    uint32_t fromChannelTwo = 0;
    for (DisplayListItem* item = list_->GetChain(); item != nullptr; item = item->next) {
      fromChannelTwo += item->tag == reinterpret_cast<void*>(2) ? 1 : 0;
    }
    EXPECT_EQ(fromChannelTwo, kPerCollector);
    EXPECT_EQ(list_->GetOpenCount(), 0u);
    // A finished frame does not yet mean the channels have handed back their batches, so the next
    // round waits for that too.
    for (CEffectChannel* channel : channels) ASSERT_TRUE(WaitUntil([&] { return channel->GetHandedBatches() == 0; }));
    list_->CurrentFrame()->state.store(DLF_FREE);
  }
  for (CEffectChannel* channel : channels) channel->Release();
  system->Release();
}

// A shader that records what the drawing asks of it.
class ListRecordingShader : public IEffectShader {
 public:
  explicit ListRecordingShader(bool accept) : accept_(accept) {}
  bool Begin(EffectRenderContext* context, const void* cameraBlock, const void*, const void*, uint32_t,
             uint32_t stencilMask) override {
    log.push_back("Begin " + std::to_string(stencilMask));
    // Noted during Begin because the context's pointer is null again once the draw is over.
    blendWordsSeen = context->blendWords;
    cameraSeen = cameraBlock;
    return accept_;
  }
  void End(EffectRenderContext*) override { log.push_back("End"); }
  void BeginMode(EffectRenderContext*, uint32_t mode) override {
    log.push_back("BeginMode " + std::to_string(mode));
    // The drawing calls through this pointer. It is a plain function with no shader to count in,
    // hence the static counter, which SetUp resets.
    draw = DrawOne;
  }
  void EndMode(EffectRenderContext*) override { log.push_back("EndMode"); }
  // Constant counts that free nothing, as the tests keep these shaders on the stack.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  static void DrawOne(EffectRenderContext*, const void*) { ++drawn; }

  std::vector<std::string> log;
  const uint32_t* blendWordsSeen = nullptr;
  const void* cameraSeen = nullptr;
  static inline int drawn = 0;

 private:
  bool accept_;
};

// Starts each test with a finished but empty frame, into which SetModes writes the commands
// directly, so drawing is tested apart from collecting.
class EffectFrameDrawTest : public EffectDisplayListTest {
 protected:
  void SetUp() override {
    EffectDisplayListTest::SetUp();
    ASSERT_TRUE(EffectRenderContext::Setup(&context_, device_));
    ASSERT_NE(MakeList(16, 8, 100.0f), nullptr);
    ASSERT_TRUE(list_->BeginFrame(1, &camera_.params));
    list_->EndFrame(&context_);
    ListRecordingShader::drawn = 0;
  }
  void TearDown() override {
    EffectRenderContext::Release(&context_);
    EffectDisplayListTest::TearDown();
  }
  void SetModes(std::initializer_list<uint16_t> modes) {
    DisplayListFrame* frame = list_->CurrentFrame();
    frame->commandCount = 0;
    for (uint16_t mode : modes) frame->commands[frame->commandCount++].shaderMode = mode;
  }
  S_DX9_GD_RENDER_STATE_SET States() const {
    S_DX9_GD_RENDER_STATE_SET states;
    device_->GetRenderStateSet(&states);
    return states;
  }
};

// Both declarations read the same 32-byte vertices: A's blend weight sits
// where B keeps w, and the colours and texture coordinate agree.
TEST_F(EffectFrameDrawTest, BothDeclarationsReadOneVertexLayout) {
  struct Expected {
    uint16_t offset;
    int8_t type;
    int8_t usage;
    uint8_t usageIndex;
  };
  // Rows are offset, type, usage and usage index. A's position ends at byte 12, where one float
  // holds the blend weight; B's position runs on to byte 16, and from there the rows agree.
  const Expected a[] = {{0, 2, 0, 0}, {12, 0, 1, 0}, {16, 14, 10, 0}, {20, 14, 10, 1}, {24, 1, 5, 0}};
  const Expected b[] = {{0, 3, 0, 0}, {16, 14, 10, 0}, {20, 14, 10, 1}, {24, 1, 5, 0}};
  const auto check = [](const CDX9VertexDeclaration* d, const Expected* want, uint32_t n) {
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->elementCount, n);
    for (uint32_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(d->elements[i].stream, 0);
      EXPECT_EQ(d->elements[i].offset, want[i].offset);
      EXPECT_EQ(d->elements[i].type, want[i].type);
      EXPECT_EQ(d->elements[i].usage, want[i].usage);
      EXPECT_EQ(d->elements[i].usageIndex, want[i].usageIndex);
    }
  };
  check(context_.declarationA, a, 5);
  check(context_.declarationB, b, 4);

  // Written as B and read as A: the w of 0.25 at byte 12 must come out as the blend weight.
  const EffectVertexB written{1.0f, 2.0f, 3.0f, 0.25f, 0xFF102030u, 0x80405060u, 0.5f, 0.75f};
  EffectVertexA read{};
  std::memcpy(&read, &written, sizeof(read));
  EXPECT_EQ(read.x, 1.0f);
  EXPECT_EQ(read.z, 3.0f);
  EXPECT_EQ(read.blendWeight, 0.25f);
  EXPECT_EQ(read.colour0, 0xFF102030u);
  EXPECT_EQ(read.colour1, 0x80405060u);
  EXPECT_EQ(read.u, 0.5f);
  EXPECT_EQ(read.v, 0.75f);
}

// Mode 40 is drawn instanced, mode 3 is not. The commands form three runs, 3, then 40 twice, then
// 3, so there are three mode pairs in the log and one switch each way.
TEST_F(EffectFrameDrawTest, ModeChangesSwitchInstancingOnceEachWay) {
  SetModes({3, 40, 40, 3});
  ListRecordingShader shader(true);
  device_->SetZWriteEnable(true);
  const S_DX9_GD_RENDER_STATE_SET before = States();
  capture_.ClearCalls();
  EXPECT_TRUE(list_->Draw(&context_, &shader, nullptr));
  const std::vector<std::string> expected = {"Begin 0",   "BeginMode 3", "EndMode", "BeginMode 40", "EndMode",
                                             "BeginMode 3", "EndMode",   "End"};
  EXPECT_EQ(shader.log, expected);
  EXPECT_EQ(ListRecordingShader::drawn, 4);
  EXPECT_EQ(shader.blendWordsSeen, list_->BlendWords());
  EXPECT_EQ(shader.cameraSeen, &list_->CurrentFrame()->cameraBlock);
  EXPECT_EQ(context_.blendWords, nullptr);
  // On: stream 1 per instance, stream 0 indexed; off: both back to 1.
  EXPECT_EQ(Calls("SetStreamSourceFreq").size(), 4u);
  EXPECT_EQ(device_->GetVertexDeclaration(), context_.declarationB);
  const S_DX9_GD_RENDER_STATE_SET after = States();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
  EXPECT_EQ(list_->CurrentFrame()->state.load(), DLF_FREE);
}

TEST_F(EffectFrameDrawTest, OneModeBeginsOnceAndAStencilOptionPassesTheMask) {
  SetModes({5, 5, 5});
  // Without the option Begin gets mask 0, as in the test above; with it the frame's own mask goes
  // through, 0x3C being the 60 in the log.
  list_->CurrentFrame()->stencilOption = 1;
  list_->CurrentFrame()->stencilMask = 0x3C;
  ListRecordingShader shader(true);
  EXPECT_TRUE(EffectRenderContext::DrawFrame(&context_, list_->CurrentFrame(), &shader, nullptr, list_->BlendWords()));
  const std::vector<std::string> expected = {"Begin 60", "BeginMode 5", "EndMode", "End"};
  EXPECT_EQ(shader.log, expected);
  EXPECT_TRUE(Calls("SetStreamSourceFreq").empty());
}

TEST_F(EffectFrameDrawTest, RefusedOrMissingShadersLeaveTheStatesAsTheyWere) {
  SetModes({3});
  device_->SetAlphaTestCached(true);
  const S_DX9_GD_RENDER_STATE_SET before = States();
  ListRecordingShader refusing(false);
  EXPECT_FALSE(EffectRenderContext::DrawFrame(&context_, list_->CurrentFrame(), &refusing, nullptr, nullptr));
  // A refusal ends the draw at once: no mode begins, and no End follows the Begin that failed.
  EXPECT_EQ(refusing.log, std::vector<std::string>{"Begin 0"});
  const S_DX9_GD_RENDER_STATE_SET afterRefusal = States();
  EXPECT_EQ(std::memcmp(&before, &afterRefusal, sizeof(before)), 0);
  // No shader: the context's fixed-function shader and declaration A.
  ListRecordingShader fixedFunction(true);
  // Points at a local, so it is cleared again below: TearDown releases the context after this
  // function's locals are gone.
  context_.fixedFunction = &fixedFunction;
  EXPECT_TRUE(EffectRenderContext::DrawFrame(&context_, list_->CurrentFrame(), nullptr, nullptr, nullptr));
  EXPECT_EQ(fixedFunction.log.size(), 4u);
  EXPECT_EQ(device_->GetVertexDeclaration(), context_.declarationA);
  context_.fixedFunction = nullptr;
  const S_DX9_GD_RENDER_STATE_SET afterDraw = States();
  EXPECT_EQ(std::memcmp(&before, &afterDraw, sizeof(before)), 0);
  // Nothing without a frame.
  EXPECT_FALSE(EffectRenderContext::DrawFrame(&context_, nullptr, &fixedFunction, nullptr, nullptr));
}

}  // namespace
}  // namespace hxgl
