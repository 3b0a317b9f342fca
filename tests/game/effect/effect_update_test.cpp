// The per-frame effect update: the objects made while deferring, the two
// operate queues around the managers, the object pass that posts each
// object's advance to the work channel of its id's parity, releases and
// destroys finished objects and lists the ids drawn per draw class, and the
// demo, view and game-mode filters; then the draw hand-over of the listed
// ids to the render queue's effect lists per view and draw class.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/effect/effect_channel.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/effect/effect_container.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_services.h"
#include "engine/effect/effect_object.h"
#include "engine/effect/effect_system.h"
#include "engine/effect/hxgl_effect_shader.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_play.h"
#include "game/effect/normal_effect_object.h"
#include "game/render/frame/render_queue.h"
#include "tests/game/effect/effect_archive_fixture.h"
#include "tests/game/effect/effect_scene_fixture.h"

namespace Effect {
namespace {

struct Seen {
  int calls = 0;
  uint8_t phase = 0xFF;
  uint32_t rootFlags = 0;
  uint32_t views = 0;  // bit v: the camera of view v was copied
};
Seen g_seen;
int32_t g_demoType = -1;
bool g_hidden[2] = {};

class EffectUpdateTest : public EffectSceneTest {
 protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    g_seen = Seen{};
    g_demoType = -1;
    g_hidden[0] = g_hidden[1] = false;
    services_->demoEventType = [] { return g_demoType; };
    services_->viewHidden = [](uint32_t v) { return v < 2 && g_hidden[v]; };
    // Called by the object pass for each change of view: what the update
    // looks like from inside.
    services_->viewCamera = [](uint32_t view, hxgl::S_CAMERA* out) {
      ++g_seen.calls;
      g_seen.phase = g_pEffectRoot->updatePhase;
      g_seen.rootFlags = g_pEffectRoot->flags;
      g_seen.views |= 1u << view;
      *out = hxgl::S_CAMERA{};
      out->farPlane = 100.0f + static_cast<float>(view);
      return true;
    };
    modeFlags_ = GetGameModeState()->flagsA.load();
  }
  void TearDown() override {
    GetGameModeState()->flagsA.store(modeFlags_);
    EffectSceneTest::TearDown();
  }
  // An object of `id` playing at the origin.
  CNormalEffectObject* Playing(int32_t id) {
    if (root_->resources.EffectDataTable[id] == nullptr) LoadAs(id);
    const uint32_t* ref = CreateAndPlayAt(id, TranslationOf(hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}), 1.0f);
    return ref != nullptr ? FindEffectObject(*ref) : nullptr;
  }
  std::vector<int32_t> Listed(uint32_t drawClass) const {
    const EffectDrawIdList& list = root_->DrawIdsOf(drawClass);
    return std::vector<int32_t>(list.ids, list.ids + list.count);
  }
  // One frame: the counter steps, then the update.
  void Frame() {
    ++g_counter;
    EXPECT_TRUE(UpdateEffects());
  }
  uint32_t modeFlags_ = 0;
};

// The channels of a running scene without their workers, so what the
// object pass posts stays in their rings to be read.
class EffectUpdateChannelTest : public EffectUpdateTest {
 protected:
  void SetUp() override {
    EffectUpdateTest::SetUp();
    root_->BeginScene();
    for (hxgl::CEffectChannel*& channel : root_->channels) {
      ReleaseAndClear(&channel);
      channel = hxgl::CEffectChannel::Create(root_->engineSystem, &root_->effectHeap, kWorkChannelCapacity,
                                             hxgl::GetEffectObjectChannelServices());
      ASSERT_NE(channel, nullptr);
    }
  }
  // Every message in channel c's ring, taken out.
  std::vector<hxgl::EffectMessage> Drain(int c) {
    std::vector<hxgl::EffectMessage> out;
    hxgl::BlockingRing& ring = root_->channels[c]->GetRing();
    for (uint32_t n = ring.GetCount(); n > 0; --n) {
      hxgl::EffectMessage m{};
      EXPECT_TRUE(ring.Pop(&m));
      out.push_back(m);
    }
    return out;
  }
};

// One update, watched from its channels: queue B's operations (here an
// object made and played while deferring, and an advance), the stage
// manager's bytes, queue A's operations (an advance of an object still in
// its channel) and the object pass, in that order, with nothing deferred
// meanwhile.
TEST_F(EffectUpdateChannelTest, TheUpdateReplaysBThenAThenStepsEachObjectInTheChannelOfItsParity) {
  g_sceneFrame = true;
  LoadAs(43);
  CNormalEffectObject* even = Playing(40);  // deferred: built by the update, played from queue B
  CNormalEffectObject* odd = Playing(41);
  CNormalEffectObject* odd2 = Playing(43);
  ASSERT_NE(even, nullptr);
  ASSERT_NE(odd, nullptr);
  ASSERT_NE(odd2, nullptr);
  EXPECT_EQ(even->engineObject, nullptr);
  // B then A: the later pending advance is the one stepped.
  AdvanceEffectObject(odd, 6.0f);
  odd->flags |= NEF_IN_CHANNEL;
  AdvanceEffectObject(odd, 12.0f);
  EXPECT_EQ(root_->queueB.GetQueuedCount(), 4u);
  EXPECT_EQ(root_->queueA.GetQueuedCount(), 1u);
  // The stage manager is told of the blocks left.
  root_->stageManager.startsThisUpdate = 7;
  while (root_->blocks.GetBlockCount() - root_->blocks.GetUsedBlocks() > 4) ASSERT_TRUE(root_->blocks.BeginBlock());

  EXPECT_EQ(root_->updatePhase, EUP_OUTSIDE);
  ++g_counter;
  EXPECT_TRUE(root_->Update());
  EXPECT_EQ(root_->updatePhase, EUP_OUTSIDE);
  EXPECT_EQ(root_->flags & ERF_OBJECT_PASS, 0u);
  EXPECT_EQ(g_seen.phase, EUP_UPDATE);
  EXPECT_NE(g_seen.rootFlags & ERF_OBJECT_PASS, 0u);
  EXPECT_EQ(root_->stageManager.startsThisUpdate, 0);
  EXPECT_EQ(root_->stageManager.lowMemory, 1);
  EXPECT_EQ(root_->queueA.GetQueuedCount(), 0u);
  EXPECT_EQ(root_->queueB.GetQueuedCount(), 0u);
  ASSERT_NE(even->engineObject, nullptr);
  EXPECT_TRUE(even->IsActive());

  const float dt = 1.0f / 60.0f;
  const std::vector<hxgl::EffectMessage> ring0 = Drain(0);
  const std::vector<hxgl::EffectMessage> ring1 = Drain(1);
  // A batch each: its opening, the advances, its end.
  ASSERT_EQ(ring0.size(), 3u);
  ASSERT_EQ(ring1.size(), 4u);
  for (const std::vector<hxgl::EffectMessage>* ring : {&ring0, &ring1}) {
    EXPECT_EQ(ring->front().flags, hxgl::EMF_DISPLAY_LIST);
    EXPECT_EQ(ring->front().object, nullptr);
    EXPECT_EQ(ring->back().flags, 0);
  }
  EXPECT_EQ(ring0[1].object, even->engineObject);
  EXPECT_FLOAT_EQ(ring0[1].timeStep, dt);
  EXPECT_EQ(ring1[1].object, odd->engineObject);
  EXPECT_FLOAT_EQ(ring1[1].timeStep, 12.0f / 60.0f + dt);
  EXPECT_EQ(ring1[2].object, odd2->engineObject);
  for (CNormalEffectObject* o : {even, odd, odd2}) {
    EXPECT_TRUE(o->IsInChannel());
    EXPECT_TRUE(o->IsTouched());
  }
  EXPECT_EQ(Listed(EDC_MAIN), (std::vector<int32_t>{40, 41, 43}));
}

TEST_F(EffectUpdateTest, AnObjectMadeWhileDeferringWithoutDataIsDeletedByTheUpdate) {
  root_->BeginScene();
  g_sceneFrame = true;
  CNormalEffectObject* object = root_->CreateEffectObject(44);  // nothing loaded for 44
  ASSERT_NE(object, nullptr);
  const uint32_t* ref = object->GetHandleRef();
  const uint32_t handle = *ref;
  Frame();
  EXPECT_EQ(*ref, kNoEffectHandle);
  EXPECT_EQ(FindEffectObject(handle), nullptr);
  EXPECT_EQ(root_->pendingHead, nullptr);
}

TEST_F(EffectUpdateTest, AFinishedObjectIsReleasedThenDestroyedSixPassesLater) {
  CNormalEffectObject* object = Playing(40);
  ASSERT_NE(object, nullptr);
  const uint32_t* ref = object->GetHandleRef();
  Frame();
  EXPECT_FALSE(object->IsReleased());
  EXPECT_TRUE(object->IsTouched());
  for (uint32_t g = 0; g < object->engineObject->GetGroupCount(); ++g) {
    hxgl::CEffectContainer* group = object->engineObject->GetGroup(g);
    group->elapsed = group->lifetime;
  }
  Frame();
  ASSERT_TRUE(object->IsReleased());
  const uint64_t stamp = object->releaseStamp;
  for (int i = 0; i < 5; ++i) {
    Frame();
    ASSERT_EQ(*ref, MakeEffectHandle(40, 0)) << i;
    EXPECT_EQ(object->releaseStamp, stamp);
  }
  EXPECT_TRUE(Listed(EDC_MAIN).empty());
  Frame();
  EXPECT_EQ(*ref, kNoEffectHandle);
  EXPECT_EQ(root_->chainHeads[40], nullptr);
  EXPECT_EQ(root_->blocks.GetUsedBlocks(), 0u);
}

// Each id is listed once, in the list of its draw class, in id order.
TEST_F(EffectUpdateTest, TheDrawListsHoldEachSteppedIdOnceByClass) {
  for (int32_t id : {2680, 1940, 1925, 2645, 41, 40, 40, 1980}) ASSERT_NE(Playing(id), nullptr) << id;
  CNormalEffectObject* hidden = Playing(2000);
  hidden->visibility = EVS_HIDDEN;  // stepped, not drawn: still listed
  Frame();
  EXPECT_EQ(Listed(EDC_MAIN), (std::vector<int32_t>{40, 41, 1980, 2000}));
  EXPECT_EQ(Listed(EDC_OVERLAY), (std::vector<int32_t>{1925, 2645}));
  EXPECT_EQ(Listed(EDC_SCREEN), (std::vector<int32_t>{1940, 2680}));
  EXPECT_EQ(root_->MainDrawIds.ids[4], -1);
  EXPECT_FALSE(hidden->IsTouched());
  // The next pass lists again from nothing.
  root_->DestroyEffectsOfId(40);
  Frame();
  EXPECT_EQ(Listed(EDC_MAIN), (std::vector<int32_t>{41, 1980, 2000}));
}

TEST_F(EffectUpdateTest, ADemoEventOfType8StepsOnlyTheEventSetAndTheWeatherAndHidesTheEventSet) {
  CNormalEffectObject* plain = Playing(40);
  CNormalEffectObject* event = Playing(1970);
  CNormalEffectObject* weather = Playing(1459);
  g_demoType = 8;
  Frame();
  EXPECT_EQ(Listed(EDC_MAIN), (std::vector<int32_t>{1459, 1970}));
  EXPECT_FALSE(plain->IsTouched());
  EXPECT_TRUE(weather->IsTouched());
  EXPECT_EQ(event->visibility, EVS_HIDDEN);
  EXPECT_EQ(plain->visibility, EVS_NEAR);
  // Types 6 and 7 filter only under the demo's game flags, and hide nothing.
  struct Case {
    int32_t type;
    uint32_t flags;
    bool filtered;
  };
  for (const Case c : {Case{6, 0, false}, Case{6, 0x800, true}, Case{7, 0x200, true}, Case{13, 0x800, false},
                       Case{-1, 0xA00, false}, Case{12, 0, true}}) {
    g_demoType = c.type;
    GetGameModeState()->flagsA.store(c.flags);
    event->visibility = EVS_NEAR;
    Frame();
    EXPECT_EQ(plain->IsTouched(), !c.filtered) << c.type;
    EXPECT_EQ(event->visibility, c.type == 12 ? EVS_HIDDEN : EVS_NEAR) << c.type;
  }
}

TEST_F(EffectUpdateTest, FrozenEffectsAreNotSteppedButSettledOnesStillGo) {
  CNormalEffectObject* playing = Playing(40);
  CNormalEffectObject* released = Playing(41);
  const uint32_t* releasedRef = released->GetHandleRef();
  released->Release();
  GetGameModeState()->flagsA.store(0x80000000u);
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_FALSE(playing->IsTouched());
  EXPECT_FALSE(playing->IsReleased());
  EXPECT_TRUE(Listed(EDC_MAIN).empty());
  EXPECT_EQ(*releasedRef, kNoEffectHandle);
  EXPECT_EQ(g_seen.calls, 0);
}

// Two players with one view hidden: effects bound to a view are left, and
// the view follower (id 40) goes altogether.
TEST_F(EffectUpdateTest, AHiddenViewSkipsViewBoundObjectsAndReleasesTheViewFollower) {
  CNormalEffectObject* follower = Playing(40);
  CNormalEffectObject* followerFree = Playing(40);
  CNormalEffectObject* bound = Playing(41);
  CNormalEffectObject* view1 = Playing(43);
  CNormalEffectObject* both = Playing(45);
  follower->viewMask = 0x02;
  bound->viewMask = 0x04;
  view1->viewMask = 0x04;
  Frame();  // both views shown: each object with its own view's camera
  EXPECT_EQ(g_seen.views, 0x3u);
  EXPECT_TRUE(bound->IsTouched());
  EXPECT_FALSE(follower->IsReleased());

  GetGameModeState()->flagsA.store(0x1);
  g_hidden[1] = true;
  Frame();
  EXPECT_FALSE(bound->IsTouched());
  EXPECT_FALSE(view1->IsTouched());
  EXPECT_TRUE(both->IsTouched());
  EXPECT_TRUE(follower->IsReleased());
  EXPECT_TRUE(followerFree->IsReleased());
  EXPECT_FALSE(bound->IsReleased());
  // A stamp is kept, so the follower settles and goes.
  const uint64_t stamp = follower->releaseStamp;
  Frame();
  EXPECT_EQ(follower->releaseStamp, stamp);
  // Game-mode flag 0x800000 keeps the single view's objects.
  GetGameModeState()->flagsA.store(0x800001);
  Frame();
  EXPECT_TRUE(bound->IsTouched());
}

// ------------------------------------------------------- the draw hand-over ---

// A render queue with the scene's effect lists, and the work channels
// without workers; the test plays the workers' part for the lists.
class EffectDrawTest : public EffectUpdateChannelTest {
 protected:
  void SetUp() override {
    work_.reset(new uint8_t[kWorkArenaSize]());
    ASSERT_TRUE(GetProgramHeap().slot.Setup(work_.get(), &GetProgramHeap().heap));
    queue_ = CreateRenderQueue();
    ASSERT_NE(queue_, nullptr);
    queue_->Init();
    EffectUpdateChannelTest::SetUp();
    ASSERT_NE(queue_->GetWriteEffectBuffer(0, EDC_MAIN), nullptr);
  }
  void TearDown() override {
    DestroyEffectRoot();
    DestroyRenderQueue();
    GetProgramHeap().slot.Release();
    EffectUpdateChannelTest::TearDown();
  }
  // Outside a running scene: a main-class effect (40) and a screen-class
  // one (1940) playing, one frame stepped (the root's view camera's far
  // plane 777) and handed to view 0's lists.
  void StepAndSubmitAFrame() {
    root_->flags &= ~ERF_SCENE_RUNNING;
    ASSERT_NE(Playing(40), nullptr);
    ASSERT_NE(Playing(1940), nullptr);
    root_->cameras[0].params.farPlane = 777.0f;
    ++g_counter;
    ASSERT_TRUE(root_->Update());
    root_->SubmitEffectDraws(0);
  }
  // Channel c's messages since the last drain, each batch's list closed
  // and let go as its worker would.
  std::vector<hxgl::EffectMessage> Run(int c) {
    std::vector<hxgl::EffectMessage> messages = Drain(c);
    const hxgl::EffectServices* services = hxgl::GetEffectObjectChannelServices();
    void* list = nullptr;
    for (const hxgl::EffectMessage& m : messages) {
      if (m.flags == hxgl::EMF_DISPLAY_LIST) list = m.object;
      if (m.flags != 0 || list == nullptr) continue;
      services->finishDisplayList(list, static_cast<hxgl::CSafeResource*>(root_->engineSystem));
      services->holdDisplayList(list, false);
      list = nullptr;
    }
    return messages;
  }
  // The batches of a channel's messages: per batch its list and the engine
  // objects posted for drawing.
  struct Batch {
    void* list;
    std::vector<void*> drawn;
  };
  static std::vector<Batch> Batches(const std::vector<hxgl::EffectMessage>& messages) {
    std::vector<Batch> out;
    for (const hxgl::EffectMessage& m : messages) {
      if (m.flags == hxgl::EMF_DISPLAY_LIST) out.push_back(Batch{m.object, {}});
      if (m.flags == hxgl::EMF_EXECUTE_KIND && m.kind == 1 && !out.empty()) out.back().drawn.push_back(m.object);
    }
    return out;
  }
  void* List(uint32_t view, uint32_t drawClass) const { return queue_->GetWriteEffectBuffer(view, drawClass); }

  std::unique_ptr<uint8_t[]> work_;
  RenderQueue* queue_ = nullptr;
};

TEST_F(EffectDrawTest, EachViewAndClassGetsItsListedTouchedObjectsThroughTheirChannels) {
  CNormalEffectObject* main = Playing(40);
  CNormalEffectObject* hidden = Playing(40);  // listed by its id, not stepped: not drawn
  CNormalEffectObject* view0 = Playing(41);
  CNormalEffectObject* overlay = Playing(1925);
  CNormalEffectObject* screen = Playing(1940);
  CNormalEffectObject* skipping = Playing(1941);
  hidden->visibility = EVS_HIDDEN;
  view0->viewMask = 0x02;
  skipping->flags |= NEF_SKIP_DRAW;
  ++g_counter;
  ASSERT_TRUE(root_->Update());
  Run(0);
  Run(1);
  const uint32_t buffer = queue_->GetWriteIndex();

  for (uint32_t view = 0; view < 2; ++view) {
    g_seen = Seen{};
    root_->SubmitEffectDraws(view);
    EXPECT_EQ(g_seen.phase, EUP_DRAW);
    EXPECT_EQ(root_->updatePhase, EUP_OUTSIDE);
    const std::vector<Batch> even = Batches(Run(0));
    const std::vector<Batch> odd = Batches(Run(1));
    ASSERT_EQ(even.size(), 3u);
    ASSERT_EQ(odd.size(), 3u);
    for (uint32_t c = 0; c < kEffectDrawClassCount; ++c) {
      EXPECT_EQ(even[c].list, List(view, c)) << view << " " << c;
      EXPECT_EQ(odd[c].list, List(view, c)) << view << " " << c;
      EXPECT_FALSE(queue_->IsEffectBufferSynced(view, c, buffer)) << view << " " << c;
    }
    EXPECT_EQ(even[EDC_MAIN].drawn, std::vector<void*>{main->engineObject});
    EXPECT_EQ(odd[EDC_MAIN].drawn, view == 0 ? std::vector<void*>{view0->engineObject} : std::vector<void*>{});
    EXPECT_EQ(odd[EDC_OVERLAY].drawn, std::vector<void*>{overlay->engineObject});
    EXPECT_EQ(even[EDC_SCREEN].drawn, std::vector<void*>{screen->engineObject});
    // Skipped once, drawn the next time.
    EXPECT_EQ(odd[EDC_SCREEN].drawn, view == 0 ? std::vector<void*>{} : std::vector<void*>{skipping->engineObject});
    EXPECT_EQ(skipping->flags & NEF_SKIP_DRAW, 0);
    EXPECT_TRUE(main->IsInChannel());
    EXPECT_FALSE(hidden->IsInChannel());
  }
  EXPECT_EQ(root_->drawReady[EDC_OVERLAY][buffer], 1);
  EXPECT_EQ(root_->drawReady[EDC_SCREEN][buffer], 1);
  // The lists the workers closed wait for nobody.
  queue_->WaitBuffersIdle();
}

TEST_F(EffectDrawTest, AFrameWithoutScreenIdsLeavesItsScreenByteClear) {
  ASSERT_NE(Playing(40), nullptr);
  const uint32_t buffer = queue_->GetWriteIndex();
  root_->drawReady[EDC_SCREEN][buffer] = 1;
  ++g_counter;
  ASSERT_TRUE(root_->Update());
  root_->SubmitEffectDraws(0);
  EXPECT_EQ(root_->drawReady[EDC_SCREEN][buffer], 0);
  EXPECT_EQ(root_->drawReady[EDC_OVERLAY][buffer], 0);
  Run(0);
  Run(1);
  // Without the view's camera neither the main nor the overlay list opens.
  services_->viewCamera = [](uint32_t, hxgl::S_CAMERA*) { return false; };
  root_->SubmitEffectDraws(0);
  EXPECT_EQ(Batches(Run(0)).size(), 1u);  // the screen class, with the root's camera
  Run(1);
}

TEST_F(EffectDrawTest, ADemoEventOfType7DrawsOnlyTheWeather) {
  CNormalEffectObject* weather = Playing(1477);
  CNormalEffectObject* plain = Playing(42);
  ASSERT_NE(Playing(1940), nullptr);
  ++g_counter;
  ASSERT_TRUE(root_->Update());
  Run(0);
  Run(1);
  g_demoType = 7;
  GetGameModeState()->flagsA.store(0x200);
  root_->SubmitEffectDraws(0);
  const std::vector<Batch> odd = Batches(Run(1));
  const std::vector<Batch> even = Batches(Run(0));
  ASSERT_EQ(odd.size(), 3u);
  EXPECT_EQ(odd[0].drawn, std::vector<void*>{weather->engineObject});
  EXPECT_TRUE(even[0].drawn.empty());
  EXPECT_TRUE(even[2].drawn.empty());  // the screen class opened and closed empty
  EXPECT_NE(plain->engineObject, nullptr);
  EXPECT_EQ(root_->drawReady[EDC_SCREEN][queue_->GetWriteIndex()], 0);
}

// Outside a running scene the lists are filled at once and closed by the
// end of each class, so the next frame opens them again.
TEST_F(EffectDrawTest, WithoutARunningSceneTheListIsFilledDirectlyAndClosed) {
  root_->flags &= ~ERF_SCENE_RUNNING;
  CNormalEffectObject* object = Playing(40);
  ++g_counter;
  ASSERT_TRUE(root_->Update());
  EXPECT_EQ(root_->channels[0]->GetRing().GetCount(), 0u);
  auto* list = static_cast<hxgl::CDX9EffectDisplayList*>(List(0, EDC_MAIN));
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(root_->BeginClassDraw(0, EDC_MAIN)) << frame;
    EXPECT_EQ(root_->engineSystem->currentDisplayList, list);
    root_->SubmitObjectDraw(0, object);
    EXPECT_FALSE(object->IsInChannel());
    root_->EndClassDraw(EDC_MAIN, 0);
    EXPECT_EQ(root_->engineSystem->currentDisplayList, nullptr);
    EXPECT_EQ(list->GetOpenCount(), 0u);
  }
  queue_->WaitBuffersIdle();
}

// The drawing thread draws the block's lists: each class with its
// camera, the overlay and screen classes only when they had ids.
TEST_F(EffectDrawTest, TheDrawsUseTheFramesCameraAndSkipEmptyClasses) {
  ASSERT_NO_FATAL_FAILURE(StepAndSubmitAFrame());
  ASSERT_EQ(queue_->GetReadIndex(), queue_->GetWriteIndex());
  hxgl::CCamera* camera = root_->engineSystem->GetCamera();
  auto* main = static_cast<hxgl::CDX9EffectDisplayList*>(List(0, EDC_MAIN));
  root_->DrawMainEffects(0, nullptr);
  EXPECT_EQ(camera->params.farPlane, 100.0f) << "the view's camera of the frame";
  EXPECT_EQ(main->BlendWords()[0], 0x554400u);
  EXPECT_EQ(main->BlendWords()[1], 0x114400u);
  EXPECT_EQ(main->BlendWords()[6], 0x551100u);
  camera->params.farPlane = 5.0f;
  EXPECT_FALSE(root_->DrawOverlayEffects(0, nullptr));
  EXPECT_EQ(camera->params.farPlane, 5.0f) << "no overlay ids: nothing drawn";
  root_->DrawScreenEffects(0, nullptr);
  EXPECT_EQ(camera->params.farPlane, 5.0f) << "the screen list carries the root's camera itself";
  EXPECT_FALSE(root_->DrawClassList(2, EDC_MAIN, nullptr));
}

// Each class draws from the device's default states with depth writes
// off; the overlay class turns them on again for the final pass, and every
// class leaves clockwise culling behind.
TEST_F(EffectDrawTest, TheClassDrawsLeaveTheDepthAndCullStatesTheSceneNeeds) {
  ASSERT_NE(Playing(1925), nullptr);
  ASSERT_NO_FATAL_FAILURE(StepAndSubmitAFrame());
  ASSERT_EQ(root_->drawReady[EDC_OVERLAY][queue_->GetReadIndex() % kRenderQueueBlocks], 1);
  struct Case {
    const char* name;
    bool (SEffectRoot::*draw)(uint32_t, const void*);
    uint8_t depthWriteAfter;
  };
  const Case cases[] = {
      {"main", &SEffectRoot::DrawMainEffects, 0},
      {"overlay", &SEffectRoot::DrawOverlayEffects, 1},
      {"screen", &SEffectRoot::DrawScreenEffects, 0},
  };
  for (const Case& c : cases) {
    device_->SetZWriteEnable(true);
    device_->SetCullMode(3);
    (root_->*c.draw)(0, nullptr);
    EXPECT_EQ(device_->GetCachedZWriteEnable(), c.depthWriteAfter) << c.name;
    EXPECT_EQ(device_->GetCachedCullMode(), 2u) << c.name;
  }
  // A class with nothing to draw leaves the states alone.
  root_->drawReady[EDC_OVERLAY][queue_->GetReadIndex() % kRenderQueueBlocks] = 0;
  device_->SetZWriteEnable(false);
  device_->SetCullMode(3);
  EXPECT_FALSE(root_->DrawOverlayEffects(0, nullptr));
  EXPECT_EQ(device_->GetCachedZWriteEnable(), 0);
  EXPECT_EQ(device_->GetCachedCullMode(), 3u);
}

// The shader takes the frame's scene colour target and lighting source
// from the root, keeps them across frames and lets them go on null; a root
// without a shader takes nothing.
TEST_F(EffectDrawTest, TheShaderSourcesGoToTheEffectShader) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  ASSERT_NE(device, nullptr);
  hxgl::CDX9Texture* source = device->CreateTexture(64, 32, 0);
  hxgl::CDX9Texture* lighting = device->CreateTexture(16, 8, 0);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(lighting, nullptr);
  ASSERT_EQ(root_->resources.EffectShader, nullptr);
  root_->SetEffectShaderSources(source, lighting);

  const auto library = effect_test::EffectShaderLibrary();
  root_->resources.EffectShader =
      hxgl::CreateEffectShader(library.data(), static_cast<uint32_t>(library.size()), device, &root_->effectHeap);
  hxgl::CHXGLEffectShader* shader = root_->resources.EffectShader;
  ASSERT_NE(shader, nullptr);
  root_->SetEffectShaderSources(source, lighting);
  EXPECT_EQ(shader->source.texture, source);
  EXPECT_EQ(shader->source.width, 64);
  EXPECT_EQ(shader->lightingSource.texture, lighting);
  EXPECT_EQ(shader->lightingSource.height, 8);
  root_->SetEffectShaderSources(nullptr, nullptr);
  EXPECT_EQ(shader->source.texture, nullptr);
  EXPECT_EQ(shader->lightingSource.texture, nullptr);
  root_->resources.ReleaseEffectShader();
  source->Release();
  lighting->Release();
}

// The screen pass needs a target the device takes (a scene open): it
// clears it to opaque black, draws the screen class into it, gives the
// targets back and lays it over the picture.
TEST_F(EffectDrawTest, TheScreenPassDrawsIntoItsTargetAndLaysItOverThePicture) {
  ASSERT_NO_FATAL_FAILURE(StepAndSubmitAFrame());
  EXPECT_FALSE(root_->DrawScreenEffectPass(nullptr, nullptr));
  hxgl::CDX9Texture* target = device_->CreateSurfaceTexture(64, 32, 1, 1, 0, 0);
  ASSERT_NE(target, nullptr);
  EXPECT_FALSE(root_->DrawScreenEffectPass(target, nullptr)) << "outside a scene the push is refused";
  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  const uint32_t depth = device_->GetTargetStackDepth();
  capture_.ClearCalls();
  EXPECT_TRUE(root_->DrawScreenEffectPass(target, nullptr));
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  const auto clears = Calls("Clear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_NE(clears[0].find(std::to_string(0xFF000000u)), std::string::npos) << clears[0];
  EXPECT_FALSE(Calls("DrawPrimitive").empty() && Calls("DrawIndexedPrimitive").empty()) << "the quad over the picture";
  device_->EndScene();
  target->Release();
}

// The engine system's camera is the one the objects' camera-bound groups
// advance with: the object pass sets it, on the stepping thread, and the
// channels read it. The drawing thread draws a frame's lists with the
// camera each list keeps and leaves that one alone, while the next frame
// is stepped beside it.
TEST_F(EffectDrawTest, TheDrawsLeaveTheCameraTheObjectsAdvanceWith) {
  ASSERT_NO_FATAL_FAILURE(StepAndSubmitAFrame());
  hxgl::CCamera* camera = root_->engineSystem->GetCamera();
  camera->params.farPlane = 5.0f;
  EXPECT_TRUE(root_->DrawMainEffects(0, nullptr));
  EXPECT_TRUE(root_->DrawScreenEffects(0, nullptr));
  EXPECT_EQ(camera->params.farPlane, 5.0f);

  constexpr int kRounds = 20;
  std::thread drawer([this] {
    for (int i = 0; i < kRounds; ++i) {
      root_->DrawMainEffects(0, nullptr);
      root_->DrawScreenEffects(0, nullptr);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    ++g_counter;
    EXPECT_TRUE(root_->Update());
  }
  drawer.join();
  EXPECT_EQ(camera->params.farPlane, 100.0f) << "the view's camera the last pass set";
}

}  // namespace
}  // namespace Effect
