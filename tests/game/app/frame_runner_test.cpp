// The frame runner on the recording device: the hand-over between the main
// thread and the "FrameStepLoop" worker, the ends of a screen and the blank
// pictures between screens. The fast clock paces the frames; no test
// asserts a time.

#include "game/app/frame_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/frame_time_average.h"
#include "engine/core/frame_timer.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/gameflow.h"
#include "game/app/scene_main.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/frame/render_queue.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/draw_list_2d.h"
#include "game/data/archive/back_readers.h"
#include "game/ui/screen_render_textures.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "platform/testkit/audio_capture.h"
#include "platform/testkit/clock.h"
#include "sound/front_end/sound_device.h"
#include "tests/engine/core/fake_pad_devices.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace {

class IdleMode : public CGameflow {
 public:
  void Run() override {}
};

class FrameRunnerTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    pf::testkit::Clock::SetMode(pf::ClockMode::kFast);
    MakeDevice();
    world_ = std::make_unique<FrameWorld>();
    system_ = world_->system;
    system_->runningMode = &mode_;
  }
  void TearDown() override {
    world_.reset();
    GfxDeviceTest::TearDown();
  }
  void StartWorker() {
    ASSERT_TRUE(system_->frameStepWorker.Start(&FrameStepLoop, 3, 0x20000, "FrameStepLoop"));
  }

  std::unique_ptr<FrameWorld> world_;
  GameSystem* system_ = nullptr;
  IdleMode mode_;
  FakePadDevices devices_;
};

// A screen that runs `before` steps on the main thread, `async` on the
// worker (which hands it back by ending its loop), then `after` on the
// main thread and ends with 1. It notes which thread ran each step and
// whether two steps ever overlapped.
class HandOverFrame : public CFrame {
 public:
  HandOverFrame(int32_t before, int32_t async, int32_t after, pf::testkit::GfxCapture* capture)
      : before_(before), async_(async), after_(after), capture_(capture) {}

  void Update() override {
    if (inStep_.fetch_add(1) != 0) overlaps.fetch_add(1);
    const bool onMain = std::this_thread::get_id() == mainThread;
    const int32_t phase = phase_.load();
    if (phase == 1) {
      if (onMain) wrongThread.fetch_add(1);
      // A loaded machine could run every worker step between two of the
      // main thread's pictures; each step waits (a while at most) for the
      // last one's picture to be drawn, so the worker's pictures are seen.
      for (int32_t wait = 0; wait < 2000 && asyncSteps > 0 && picture_.load(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      // Queued on a layer no flush of this screen takes.
      PushDrawEntry(&workerRange_[0], &workerRange_[1], 5);
      picture_.store(true);
      if (++asyncSteps == async_) phase_.store(2);
    } else {
      if (!onMain) wrongThread.fetch_add(1);
      if (phase == 0 && ++mainSteps == before_) {
        phase_.store(1);
        onWorker_.store(true);
      }
      if (phase == 2) {
        if (resumedSteps == 0) waitingAtResume = Get2DDrawListCount();
        ++resumedSteps;
        if (resumedSteps == 2) presentsAtSecondResumedStep = capture_->Presents();
        if (resumedSteps == after_) resultCode.store(1);
      }
    }
    inStep_.fetch_sub(1);
  }
  void PrepareDraw() override {}
  // The worker's loop ends with the last asynchronous step.
  bool IsDone() override { return resultCode.load() != 0 || phase_.load() == 2; }
  void Draw() override {
    if (onWorker_.load() && !picture_.exchange(false)) drawsWithoutPicture.fetch_add(1);
  }
  // Main-thread stepping stops with the last step of phase 0 and comes
  // back only when the runner has taken the screen back; the worker's last
  // step asks for that.
  bool CanStep(bool sync) override { return sync ? !onWorker_.load() : phase_.load() == 2; }
  bool IsPictureReady() override { return picture_.load(); }
  bool IsStepAsync() override { return onWorker_.load(); }
  void OnPictureShown() override { ++asyncPresents; }
  void OnSyncEnd() override { onWorker_.store(true); }
  void OnSyncResume() override {
    onWorker_.store(false);
    presentsAtResume = capture_->Presents();
  }

  std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<int32_t> overlaps{0};
  std::atomic<int32_t> wrongThread{0};
  std::atomic<int32_t> drawsWithoutPicture{0};
  int32_t mainSteps = 0;
  int32_t asyncSteps = 0;
  int32_t resumedSteps = 0;
  int32_t asyncPresents = 0;
  uint32_t presentsAtResume = 0;
  uint32_t presentsAtSecondResumedStep = 0;
  int32_t waitingAtResume = -1;

 private:
  int workerRange_[1] = {};
  int32_t before_, async_, after_;
  pf::testkit::GfxCapture* capture_;
  std::atomic<int32_t> phase_{0};
  std::atomic<bool> onWorker_{false};
  std::atomic<int32_t> inStep_{0};
  std::atomic<bool> picture_{false};
};

TEST_F(FrameRunnerTest, TheWorkerStepsTheScreenAloneAndHandsItBack) {
  StartWorker();
  for (int32_t round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    HandOverFrame frame(3, 5 + round % 4, 4, &capture_);
    EXPECT_EQ(RunFrame(system_, &frame), 1);
    EXPECT_EQ(frame.overlaps.load(), 0);
    EXPECT_EQ(frame.wrongThread.load(), 0);
    EXPECT_EQ(frame.drawsWithoutPicture.load(), 0);
    EXPECT_EQ(frame.mainSteps, 3);
    EXPECT_EQ(frame.asyncSteps, 5 + round % 4);
    EXPECT_EQ(frame.resumedSteps, 4);
    EXPECT_EQ(frame.waitingAtResume, 0) << "the worker's ranges are gone at the hand-back";
    // The first step after the hand-back neither waits nor presents.
    EXPECT_EQ(frame.presentsAtSecondResumedStep, frame.presentsAtResume);
    EXPECT_TRUE(system_->frameStepWorker.IsIdle());
  }
}

// A screen the worker steps from the start while its own flag says it
// steps on the main thread, as the flag does once a hand-back has begun.
// Each step queues a range on layer 0 of the live list and waits until the
// main thread has shown its picture: the list must still hold every range
// the worker queued, since the main thread's flush draws the worker's
// picture from the render queue.
class FlagSaysMainThreadFrame : public CFrame {
 public:
  explicit FlagSaysMainThreadFrame(int32_t steps) : steps_(steps) {}
  void Update() override {
    PushDrawEntry(&ranges_[taken_], &ranges_[taken_ + 1], 0);
    ++taken_;
    const int32_t before = shown.load();
    picture_.store(true);
    int32_t waits = 0;
    while (shown.load() == before && ++waits < 5'000'000) SleepYield();
    if (Get2DDrawListCount() != taken_) lost.fetch_add(1);
    if (taken_ == steps_) resultCode.store(1);
  }
  void PrepareDraw() override {}
  bool IsDone() override { return resultCode.load() != 0; }
  void Draw() override { picture_.store(false); }
  bool CanStep(bool) override { return false; }
  bool IsStepAsync() override { return false; }
  bool IsPictureReady() override { return picture_.load(); }
  void OnPictureShown() override { shown.fetch_add(1); }
  bool IsEnded() override { return ended_.load(); }
  void OnStepLoopEnd() override { ended_.store(true); }

  std::atomic<int32_t> shown{0};
  std::atomic<int32_t> lost{0};

 private:
  static constexpr int32_t kMaxSteps = 8;
  int ranges_[kMaxSteps + 1] = {};
  int32_t steps_;
  int32_t taken_ = 0;
  std::atomic<bool> picture_{false};
  std::atomic<bool> ended_{false};
};

TEST_F(FrameRunnerTest, TheWorkersPictureIsDrawnFromTheQueueWhateverTheScreensFlagSays) {
  StartWorker();
  for (int32_t round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    FlagSaysMainThreadFrame frame(4 + round % 3);
    EXPECT_EQ(RunFrame(system_, &frame), 1);
    EXPECT_EQ(frame.shown.load(), 4 + round % 3);
    EXPECT_EQ(frame.lost.load(), 0) << "the main thread flushed the list the worker fills";
    EXPECT_EQ(Get2DFlushSource(), Flush2DSource::kLiveList);
  }
  system_->frameStepWorker.Stop();
}

// A worker-stepped screen whose pictures clear to red and which asks
// for the extra pass from its third step on.
class ExtraPassFrame : public FlagSaysMainThreadFrame {
 public:
  using FlagSaysMainThreadFrame::FlagSaysMainThreadFrame;
  uint32_t GetClearColor() override { return 0xFFFF0000u; }
  bool WantsExtraPass() override { return wants.load(); }
  std::atomic<bool> wants{false};
};

// Whether the pixel at (x, y) of a 32-bit render-target surface is opaque
// red, read back through a system-memory copy.
bool IsRedAt(pf::gfx::CSurface9* surface, uint32_t x, uint32_t y) {
  pf::gfx::CDevice9* d3d = hxgl::GetGraphicsDevice()->GetD3DDevice();
  pf::gfx::SurfaceDesc desc{};
  surface->GetDesc(&desc);
  pf::gfx::CSurface9* copy = nullptr;
  bool red = false;
  if (d3d->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format, pf::gfx::kPoolSystemMem, &copy) ==
      pf::S_OK) {
    pf::gfx::LockedRect locked;
    if (d3d->GetRenderTargetData(surface, copy) == pf::S_OK &&
        copy->LockRect(&locked, nullptr, pf::gfx::kLockReadOnly) == pf::S_OK) {
      uint32_t v = 0;
      std::memcpy(&v, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
      red = ((v >> 16) & 0xFF) == 255 && ((v >> 8) & 0xFF) == 0 && (v & 0xFF) == 0;
      copy->UnlockRect();
    }
    copy->Release();
  }
  return red;
}

// The red of the centre pixel of entry 3 of the 2D render-target table.
bool SceneCopyIsRed() {
  hxgl::CDX9Texture* target = GetScreenRenderTextures()->entries[kSceneCopyRenderTargetEntry].texture;
  pf::gfx::CSurface9* surface = target->LevelSurface(0)->d3d;
  pf::gfx::SurfaceDesc desc{};
  surface->GetDesc(&desc);
  return IsRedAt(surface, desc.width / 2, desc.height / 2);
}

TEST_F(FrameRunnerTest, TheExtraPassCopiesTheWorkersPictureIntoTheSceneCopyTarget) {
  ASSERT_TRUE(CreateScreenRenderTextures(64, 64, false));
  ASSERT_NE(GetScreenRenderTextures()->entries[kSceneCopyRenderTargetEntry].texture, nullptr);
  StartWorker();
  {
    ExtraPassFrame without(3);
    EXPECT_EQ(RunFrame(system_, &without), 1);
    EXPECT_FALSE(SceneCopyIsRed()) << "no picture is copied unless the screen asks";
  }
  {
    ExtraPassFrame with(3);
    with.wants.store(true);
    EXPECT_EQ(RunFrame(system_, &with), 1);
    EXPECT_TRUE(SceneCopyIsRed());
  }
  system_->frameStepWorker.Stop();
  DestroyScreenRenderTextures();
}

// A scripted screen stepped by the worker from the start, never handed
// back, whose pictures are never ready.
class WorkerOnlyFrame : public ScriptedFrame {
 public:
  bool CanStep(bool) override { return false; }
  bool IsEnded() override { return loopEnded.load(); }
  bool IsPictureReady() override { return false; }
  void OnStepLoopEnd() override { loopEnded.store(true); }
  std::atomic<bool> loopEnded{false};
};

TEST_F(FrameRunnerTest, QuitWhileTheWorkerStepsEndsWithFiveAndNoNextMode) {
  StartWorker();
  WorkerOnlyFrame frame;
  GameSystem* system = system_;
  frame.onUpdate = [system](int32_t step) {
    if (step == 4) system->RequestQuit();
  };
  mode_.nextModeIndex = kModeMainMenu;
  EXPECT_EQ(RunFrame(system_, &frame), kFrameQuit);
  EXPECT_EQ(frame.updates, 4);
  EXPECT_EQ(mode_.nextModeIndex, kModeEnd);
  EXPECT_EQ(system_->currentFrame.load(), nullptr);
}

// An overlay primitive that notes the threads it is drawn on.
class ThreadNotingPrim final : public IOverlayPrim {
 public:
  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice*, IOverlaySource*) override {
    (std::this_thread::get_id() == mainThread ? onMain : elsewhere).fetch_add(1);
    return Next();
  }
  IOverlayPrim* Next() override { return this + 1; }
  void Reset() override {}
  uint32_t ByteSize() const override { return sizeof(ThreadNotingPrim); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) ThreadNotingPrim(); }

  static inline std::thread::id mainThread;
  static inline std::atomic<int32_t> onMain{0};
  static inline std::atomic<int32_t> elsewhere{0};
};

// One entry of `count` primitives from `first`, on `layer`.
class OneEntrySource final : public IOverlaySource {
 public:
  OneEntrySource(IOverlayPrim* first, IOverlayPrim* end, int32_t layer) : entries_{{first, end, layer}, {}} {}
  const OverlayEntry* Entries() override { return entries_; }
  void Empty() override { entries_[0] = OverlayEntry{}; }

 private:
  OverlayEntry entries_[2];
};

TEST_F(FrameRunnerTest, AWorkerStepsFlushDrawsNothingAndLeavesTheListForTheCapture) {
  // A picture with a 2D layer waits in the render queue, taken by the
  // drawer; the worker's flushes must not draw it (the device is the main
  // thread's) nor take the live list's entries.
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> renderFrame;
  std::unique_ptr<uint8_t[]> work(new uint8_t[kWorkArenaSize]);
  ASSERT_TRUE(GetProgramHeap().slot.Setup(work.get(), &GetProgramHeap().heap));
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  queue->AllocBuffers();
  ThreadNotingPrim::mainThread = std::this_thread::get_id();
  ThreadNotingPrim::onMain.store(0);
  ThreadNotingPrim::elsewhere.store(0);
  ThreadNotingPrim prim;
  OneEntrySource source(&prim, &prim + 1, -1);
  renderFrame->overlay = &source;
  ASSERT_TRUE(queue->BeginFrameBuffer());
  queue->CaptureOverlay();
  queue->EndFrameBuffer();
  ASSERT_TRUE(queue->TryAcquirePicture());
  renderFrame->overlay = GetDrawList();

  StartWorker();
  WorkerOnlyFrame frame;
  GameSystem* system = system_;
  std::atomic<int32_t> sourceNotCapture{0};
  std::atomic<int32_t> kept{0};
  int range[1] = {};
  frame.onUpdate = [&](int32_t step) {
    if (Get2DFlushSource() != Flush2DSource::kCapture) sourceNotCapture.fetch_add(1);
    PushDrawEntry(&range[0], &range[1], -1);
    // As if the main thread's picture were being drawn at that moment (the
    // only moment a 2D pass can begin on the device).
    hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
    LockRender();
    const bool inScene = device->BeginScene(0, hxgl::S_DX9_GD_COLOR{}, 1.0f, 0);
    Flush2DDrawList(-1);
    if (inScene) device->EndScene();
    UnlockRender();
    if (Get2DDrawListCount() == step) kept.fetch_add(1);
    if (step == 3) system->RequestQuit();
  };
  EXPECT_EQ(RunFrame(system_, &frame), kFrameQuit);
  EXPECT_EQ(sourceNotCapture.load(), 0);
  EXPECT_EQ(kept.load(), 3) << "a worker step's flush took entries the capture had not taken";
  EXPECT_EQ(ThreadNotingPrim::elsewhere.load(), 0) << "the worker drew the queue's copy on the device";
  EXPECT_EQ(Get2DFlushSource(), Flush2DSource::kLiveList);
  queue->DrawOverlay(-1, nullptr);
  EXPECT_EQ(ThreadNotingPrim::onMain.load(), 1) << "the drawer still draws it";
  queue->ReleasePicture();
  system_->frameStepWorker.Stop();
  DestroyRenderQueue();
  GetProgramHeap().slot.Release();
}

TEST_F(FrameRunnerTest, TheEndsOfAScreen) {
  struct Case {
    const char* name;
    int32_t setsResult;  // in its third step
    bool latchSoftReset;
    bool fadeShows;
    int32_t result;
    int32_t blankPresents;
    int32_t nextMode;
  };
  const Case cases[] = {
      {"plain", 1, false, false, 1, 3, kModeNone},
      {"soft reset", 0, true, false, kFrameSoftReset, 6, kModeTitle},
      {"fade shows", 2, false, true, 2, 6, kModeNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedFrame frame;
    PadStateBlock* pads = world_->pads;
    FakePadDevices* devices = &devices_;
    frame.onUpdate = [&c, &frame, pads, devices](int32_t step) {
      if (step != 3) return;
      if (c.setsResult != 0) frame.resultCode.store(c.setsResult);
      if (c.latchSoftReset) {
        // The two buttons of the reset combination, held from this step.
        SetCombinationEnabled(pads, 1);
        devices->input[0].buttonsA = static_cast<uint16_t>(kComboButtonFirst | kComboButtonSecond);
      }
      if (c.fadeShows) SetFadeOut(0.0f);
    };
    mode_.nextModeIndex = kModeNone;
    const uint32_t presents = capture_.Presents();
    capture_.ClearCalls();
    EXPECT_EQ(RunFrame(system_, &frame), c.result);
    // One present per step (the picture of the step before), then the
    // black ones.
    EXPECT_EQ(capture_.Presents() - presents, static_cast<uint32_t>(frame.updates + c.blankPresents));
    EXPECT_EQ(frame.updates, 3);
    EXPECT_EQ(frame.draws, 2);
    EXPECT_EQ(mode_.nextModeIndex, c.nextMode);
    EXPECT_EQ(frame.enters, 1);
    EXPECT_EQ(frame.leaves, 1);
    devices_.input[0].buttonsA = 0;
    SetCombinationEnabled(pads, 0);
    SetFadeIn(0.0f);
  }
}

TEST_F(FrameRunnerTest, TheDeviceDropsWhatTheScreenBoundWhenItEnds) {
  class BindingFrame : public ScriptedFrame {
   public:
    void Draw() override {
      ScriptedFrame::Draw();
      hxgl::GetGraphicsDevice()->SetDefaultStates();
      batchModeWhileDrawn = hxgl::GetGraphicsDevice()->GetBatchMode();
    }
    uint32_t batchModeWhileDrawn = 0;
  } frame;
  frame.onUpdate = [&frame](int32_t step) {
    if (step == 2) frame.resultCode.store(1);
  };
  EXPECT_EQ(RunFrame(system_, &frame), 1);
  EXPECT_EQ(frame.draws, 1);
  EXPECT_NE(frame.batchModeWhileDrawn, 0u);
  EXPECT_EQ(device_->GetBatchMode(), 0u);
}

// Every pass runs the resource-slot loader before the screen's step, and a
// screen's end forgets its pictures so the next screen asks for its own.
TEST_F(FrameRunnerTest, EachPassRunsTheSlotLoaderAndTheScreensEndForgetsItsPictures) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlotTable* table = GetTextureSlotTable();
  table->slots[0].resourceId = 25900;
  table->slots[0].texture = device_->CreateTexture(4, 4, 1);  // the table releases it
  table->slots[9].resourceId = 25901;
  table->slots[9].ready = 1;
  ScriptedFrame frame;
  int32_t loadingSeen = -1;
  uint8_t stateSeen = 0;
  frame.onUpdate = [&](int32_t step) {
    if (step == 1) {
      loadingSeen = GetResourceLoaderState().loadingSlot;
      stateSeen = table->slots[0].state;
    }
    if (step == 3) frame.resultCode.store(1);
  };
  EXPECT_EQ(RunFrame(system_, &frame), 1);
  EXPECT_EQ(loadingSeen, 0);
  EXPECT_EQ(stateSeen, 1);
  for (int32_t slot : {0, 9}) {
    EXPECT_EQ(table->slots[slot].resourceId, -1);
    EXPECT_EQ(table->slots[slot].ready, 0);
  }
  EXPECT_EQ(GetResourceLoaderState().loadingSlot, kNoLoadingSlot);
  EXPECT_FALSE(HasBackReadRequest(kResourceSlotReader, &ResourceSlotReadJob));
  FreeTextureSlotTableObject();
}

// The character-image renderer of the worker test: only its presence is
// looked at.
alignas(16) uint8_t gWorkerRendererContext[16];
std::atomic<int32_t> gWorkerCharacterDraws{0};

// While the worker steps the screen the loader runs there, before each
// step: the screen's pictures load (here a character image, told to the
// renderer on one step and ready by the next), and nothing touches the
// requests beside a step; the screen's end forgets them only once the
// worker is idle.
TEST_F(FrameRunnerTest, TheSlotLoaderRunsOnTheWorkerWhileItStepsAndNeverBesideAStep) {
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->characterImageContext = [] { return reinterpret_cast<hxgl::CDX9TexContext*>(gWorkerRendererContext); };
  ui->drawCharacterImage = [](int32_t) { gWorkerCharacterDraws.fetch_add(1); };
  ui->characterImageDone = [] { return true; };
  gWorkerCharacterDraws.store(0);
  StartWorker();
  ASSERT_TRUE(CreateTextureSlotTableObject());
  TextureSlotTable* table = GetTextureSlotTable();
  SetResourceSlotCharacter(4, 120);
  WorkerOnlyFrame frame;
  const std::thread::id mainThread = std::this_thread::get_id();
  int32_t readyStep = 0;
  std::atomic<int32_t> changesSeen{0};
  std::atomic<int32_t> stepsOnMain{0};
  frame.onUpdate = [&](int32_t step) {
    if (std::this_thread::get_id() == mainThread) stepsOnMain.fetch_add(1);
    // Each step asks again, as a window does; for a while it watches
    // whether the loader runs beside it.
    SetResourceSlotCharacter(4, 120);
    const uint8_t ready = table->slots[4].ready;
    const uint8_t handOver = table->characterHandOver;
    for (int32_t spin = 0; spin < 2000; ++spin) {
      if (table->slots[4].ready != ready || table->characterHandOver != handOver) {
        changesSeen.fetch_add(1);
        break;
      }
      std::this_thread::yield();
    }
    if (readyStep == 0 && IsResourceSlotReady(4)) readyStep = step;
    if (step == 6) frame.resultCode.store(1);
  };
  EXPECT_EQ(RunFrame(system_, &frame), 1);
  EXPECT_EQ(stepsOnMain.load(), 0);
  EXPECT_EQ(readyStep, 2) << "told before step 1, ready before step 2";
  EXPECT_EQ(gWorkerCharacterDraws.load(), 1);
  EXPECT_EQ(changesSeen.load(), 0);
  EXPECT_TRUE(system_->frameStepWorker.IsIdle());
  EXPECT_EQ(table->slots[4].characterId, -1);
  EXPECT_EQ(table->slots[4].ready, 0);
  system_->frameStepWorker.Stop();
  FreeTextureSlotTableObject();
}

// A reader still busy when a screen ends is stopped and waited for; once it
// is idle its stop is lifted, or every archive read of the next screen
// would fail.
TEST_F(FrameRunnerTest, ReadersStoppedAtAScreensEndReadAgainAfterwards) {
  ScriptedFrame frame;
  frame.onUpdate = [&frame](int32_t step) {
    if (step == 2) {
      GetBackReader(0).busy.store(1);
      frame.resultCode.store(1);
    }
  };
  EXPECT_EQ(RunFrame(system_, &frame), 1);
  EXPECT_EQ(GetBackReader(0).busy.load(), 0);
  EXPECT_FALSE(IsBackReadStopPending());
}

TEST_F(FrameRunnerTest, AScreenThatEndsInItsFirstUpdateIsSteppedAndPreparedOnce) {
  ScriptedFrame frame;
  frame.onUpdate = [&frame](int32_t) { frame.resultCode.store(1); };
  EXPECT_EQ(RunFrame(system_, &frame), 1);
  EXPECT_EQ(frame.updates, 1);
  EXPECT_EQ(frame.prepares, 1);
  EXPECT_EQ(frame.draws, 0);
}

// After the screen's own draw the runner flushes the layer the windows
// queue on (0); a range of another layer waits for its own flush.
class LayeredDrawFrame : public ScriptedFrame {
 public:
  void Draw() override {
    ScriptedFrame::Draw();
    PushDrawEntry(&ranges_[0], &ranges_[1], 0);
    PushDrawEntry(&ranges_[1], &ranges_[2], 5);
    PushDrawEntry(&ranges_[2], &ranges_[3], kDrawLayerAll);
  }

 private:
  int ranges_[3] = {};
};

TEST_F(FrameRunnerTest, AfterTheScreensDrawOnlyLayerZeroIsFlushed) {
  LayeredDrawFrame frame;
  std::vector<int32_t> waiting;
  frame.onUpdate = [&](int32_t step) {
    if (step < 2) return;
    for (int32_t i = 0; i < Get2DDrawListCount(); ++i) waiting.push_back(Get2DDrawEntry(i)->layer);
    frame.resultCode.store(1);
  };
  EXPECT_EQ(RunFrame(system_, &frame), 1);
  EXPECT_EQ(waiting, (std::vector<int32_t>{5, kDrawLayerAll}));
}

TEST_F(FrameRunnerTest, WithQuitAlreadySetNothingBeginsOrPresents) {
  ScriptedFrame frame;
  system_->RequestQuit();
  mode_.nextModeIndex = kModeMainMenu;
  const uint32_t presents = capture_.Presents();
  EXPECT_EQ(RunFrame(system_, &frame), kFrameQuit);
  EXPECT_EQ(frame.enters, 0);
  EXPECT_EQ(frame.updates, 0);
  EXPECT_TRUE(PresentBlankFrames(system_, 3));
  EXPECT_EQ(capture_.Presents(), presents);
}

TEST_F(FrameRunnerTest, BlankFramesClearToOpaqueBlackAndPresent) {
  const uint32_t presents = capture_.Presents();
  EXPECT_FALSE(PresentBlankFrames(system_, 2));
  ASSERT_EQ(capture_.Presents(), presents + 2);
  EXPECT_EQ(capture_.Frame(presents).clears, 1u);
  EXPECT_EQ(capture_.Frame(presents + 1).clears, 1u);
}

// The sound device takes its frames from the passes: a listener changed
// before a pass is applied by it.
class FrameSoundAllocator : public TestAllocator {
 public:
  bool IsThreadSafe() override { return true; }
};

TEST_F(FrameRunnerTest, EveryPresentedPassStepsTheSoundDevice) {
  pf::testkit::AudioCapture audio;
  FrameSoundAllocator allocator;
  hxgl::SoundDeviceCreateParam param;
  param.flags = 0x180000;
  param.groupCount = 1;
  hxgl::CSoundDevice* sound = hxgl::CreateSoundDevice(&param, &allocator);
  ASSERT_NE(sound, nullptr);
  hxsl::CHxslDeviceCore* core = sound->GetCore();
  hxsl::Listener listener;
  auto moveListener = [&](float x) {
    listener.position = {x, 0.0f, 0.0f, 0.0f};
    ASSERT_EQ(hxsl::SetListener(core, &listener, hxsl::kListenerPosition), 0);
  };

  moveListener(1.0f);
  EXPECT_FALSE(PresentBlankFrames(system_, 1));
  EXPECT_EQ(core->listener.dirtyMask, 0u);
  EXPECT_EQ(core->panner.position.x, 1.0f);

  ScriptedFrame frame;
  frame.onUpdate = [&](int32_t step) {
    if (step == 1) {
      moveListener(2.0f);
    } else {
      EXPECT_EQ(core->panner.position.x, 2.0f) << "the first step's pass stepped the sound device";
      frame.resultCode.store(1);
    }
  };
  EXPECT_EQ(RunFrame(system_, &frame), 1);
  EXPECT_EQ(frame.updates, 2);
  EXPECT_EQ(sound->Release(), 0);
}

// A worker-stepped screen that moves the listener in each step and, once
// the main thread has shown that step's picture, checks that the showing
// stepped the sound device.
class ListenerMovingFrame : public FlagSaysMainThreadFrame {
 public:
  ListenerMovingFrame(int32_t steps, hxsl::CHxslDeviceCore* core) : FlagSaysMainThreadFrame(steps), core_(core) {}
  void Update() override {
    hxsl::Listener listener;
    listener.position = {static_cast<float>(++moves_), 0.0f, 0.0f, 0.0f};
    if (hxsl::SetListener(core_, &listener, hxsl::kListenerPosition) != 0) missed.fetch_add(1);
    FlagSaysMainThreadFrame::Update();
    pf::os::CScopedLock guard(core_->lock);
    if (core_->panner.position.x != static_cast<float>(moves_)) missed.fetch_add(1);
  }
  std::atomic<int32_t> missed{0};

 private:
  hxsl::CHxslDeviceCore* core_;
  int32_t moves_ = 0;
};

TEST_F(FrameRunnerTest, TheWorkersPictureStepsTheSoundDevice) {
  pf::testkit::AudioCapture audio;
  FrameSoundAllocator allocator;
  hxgl::SoundDeviceCreateParam param;
  param.flags = 0x180000;
  param.groupCount = 1;
  hxgl::CSoundDevice* sound = hxgl::CreateSoundDevice(&param, &allocator);
  ASSERT_NE(sound, nullptr);
  StartWorker();
  ListenerMovingFrame frame(3, sound->GetCore());
  EXPECT_EQ(RunFrame(system_, &frame), 1);
  EXPECT_EQ(frame.shown.load(), 3);
  EXPECT_EQ(frame.missed.load(), 0);
  system_->frameStepWorker.Stop();
  EXPECT_EQ(sound->Release(), 0);
}

// ------------------------------------------- texts of a worker scene's steps

// A primitive drawing a text laid out for its step: it checks, twice with a
// pause between, that the text still reads as the step wrote it.
class TextCheckPrim final : public CPrim {
 public:
  TextCheckPrim() : CPrim(PRIM_SPRITE) {}
  IOverlayPrim* Draw(hxgl::CDX9GraphicsDevice*, IOverlaySource*) override {
    if (text != nullptr) {
      for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < kBytes; ++i) {
          if (static_cast<uint8_t>(text[i]) != stamp) {
            changed.fetch_add(1);
            break;
          }
        }
        for (int i = 0; i < 200; ++i) std::this_thread::yield();
      }
      checked.fetch_add(1);
    }
    return Next();
  }
  IOverlayPrim* Next() override { return this + 1; }
  uint32_t ByteSize() const override { return sizeof(TextCheckPrim); }
  IOverlayPrim* CloneInto(void* memory) const override { return new (memory) TextCheckPrim(*this); }

  static constexpr uint32_t kBytes = 256;
  static inline std::atomic<int32_t> changed{0};
  static inline std::atomic<int32_t> checked{0};
  const char* text = nullptr;
  uint8_t stamp = 0;
};

}  // namespace

// A 3D scene stepped by the worker for `steps` steps, ending once a few
// pictures have been shown (so that the worker's own blocks are among them).
class WorkerStepScene : public CSceneMain {
 public:
  explicit WorkerStepScene(int32_t steps) : steps_(steps) {
    SetSceneState(kSceneStateWorker);
    SetWorkerSceneState(kSceneStateWorker);
  }
  void PrepareDraw() override { EndFrameBlock(); }
  bool IsDone() override { return stepsTaken_ >= steps_ && shown.load() >= 3; }
  void Draw() override {}
  void OnStepLoopEnd() override {
    resultCode.store(1);
    CSceneMain::OnStepLoopEnd();
  }
  void OnPictureShown() override {
    CSceneMain::OnPictureShown();
    NotePicture();
    shown.fetch_add(1);
  }

  std::atomic<int32_t> shown{0};

 protected:
  virtual void NotePicture() {}
  int32_t stepsTaken_ = 0;

 private:
  int32_t steps_;
};

namespace {

// A worker scene whose windows lay out a text in each step before the world
// step opens the step's block, as the windows' updates and the world step's
// first hooks do.
class TextScene : public WorkerStepScene {
 public:
  explicit TextScene(int32_t steps) : WorkerStepScene(steps) {}
  void Update() override {
    ++stepsTaken_;
    char* text = AllocTextCopy(TextCheckPrim::kBytes);
    if (text == nullptr) {
      ++noRoom;
    } else {
      std::memset(text, stepsTaken_ & 0xFF, TextCheckPrim::kBytes);
    }
    prim_.text = text;
    prim_.stamp = static_cast<uint8_t>(stepsTaken_);
    SceneWorldStep(this);
    PushDrawEntry(&prim_, &prim_ + 1, 0);
  }

  int32_t noRoom = 0;

 private:
  TextCheckPrim prim_;
};

TEST_F(FrameRunnerTest, AWorkerScenesTextsStayWhileTheirPictureIsDrawn) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> renderFrame;
  renderFrame->overlay = GetDrawList();
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->picturesThroughRenderQueue = []() {
    CFrame* frame = GetGameSystem()->currentFrame.load(std::memory_order_acquire);
    return frame != nullptr && frame->IsStepAsync();
  };
  ASSERT_TRUE(CreateTextArena());
  std::unique_ptr<uint8_t[]> work(new uint8_t[kWorkArenaSize]);
  ASSERT_TRUE(GetProgramHeap().slot.Setup(work.get(), &GetProgramHeap().heap));
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  queue->Init();
  queue->AllocBuffers();
  TextCheckPrim::changed.store(0);
  TextCheckPrim::checked.store(0);
  StartWorker();
  for (int32_t round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    TextScene scene(24 + round % 3);
    EXPECT_EQ(RunFrame(system_, &scene), 1);
    EXPECT_EQ(scene.noRoom, 0) << "a step's arena was never emptied";
  }
  EXPECT_GT(TextCheckPrim::checked.load(), 0);
  EXPECT_EQ(TextCheckPrim::changed.load(), 0) << "a step wrote into the text of the picture being drawn";
  system_->frameStepWorker.Stop();
  DestroyRenderQueue();
  GetProgramHeap().slot.Release();
  ReleaseTextArena();
}

}  // namespace

// ----------------------------------------------- the 2D layer of a worker scene

// A 3D scene stepped by the worker: each step opens a render-queue block
// (the world step), queues one red sprite on layer 0 and closes the block
// (the fill step's end). It ends after `steps` steps. The main thread reads
// each presented picture back and notes whether the sprite was on it.
class OverlayScene : public WorkerStepScene {
 public:
  explicit OverlayScene(int32_t steps) : WorkerStepScene(steps) {
    sprite_.x0 = 4;
    sprite_.y0 = 4;
    sprite_.x1 = 12;
    sprite_.y1 = 12;
    sprite_.shadowColour = PrimColor{};
    sprite_.colour = PrimColor{255, 0, 0, 255};
    sprite_.header = WithShaderMode(sprite_.header, 3);  // vertex colour only
  }
  void Update() override {
    if (std::this_thread::get_id() == mainThread) wrongThread.fetch_add(1);
    SceneWorldStep(this);
    ++stepsTaken_;
    PushDrawEntry(&sprite_, &sprite_ + 1, 0);
  }

  std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<int32_t> wrongThread{0};
  int32_t withSprite = 0;

 protected:
  void NotePicture() override {
    if (RedAt(8, 8) && !RedAt(20, 20)) ++withSprite;
  }

 private:
  static bool RedAt(uint32_t x, uint32_t y) {
    pf::gfx::CSurface9* back = nullptr;
    if (hxgl::GetGraphicsDevice()->GetD3DDevice()->GetBackBuffer(0, 0, pf::gfx::kBackBufferTypeMono, &back) !=
        pf::S_OK) {
      return false;
    }
    const bool red = IsRedAt(back, x, y);
    back->Release();
    return red;
  }

  CPrimSprt sprite_;
};

TEST_F(FrameRunnerTest, AWorkerScenesWindowsReachThePictureThroughTheRenderQueue) {
  ScopedServices<&GetRenderFrameServices, &InstallRenderFrameServices> renderFrame;
  renderFrame->overlay = GetDrawList();
  // The frame memory the copies go to comes from the program heap's work
  // allocator.
  std::unique_ptr<uint8_t[]> work(new uint8_t[kWorkArenaSize]);
  ASSERT_TRUE(GetProgramHeap().slot.Setup(work.get(), &GetProgramHeap().heap));
  RenderQueue* queue = CreateRenderQueue();
  ASSERT_NE(queue, nullptr);
  queue->Init();
  queue->AllocBuffers();
  StartWorker();
  for (int32_t round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    OverlayScene scene(6 + round % 3);
    EXPECT_EQ(RunFrame(system_, &scene), 1);
    EXPECT_EQ(scene.wrongThread.load(), 0);
    // The first picture after the hand-over is the block written before it
    // (empty in the first round); every later one is a block of the worker.
    EXPECT_GE(scene.withSprite, scene.shown.load() - 1) << "the worker's pictures show its 2D layer";
    EXPECT_GE(scene.withSprite, 2);
    EXPECT_EQ(Get2DDrawListCount(), 0);
  }
  system_->frameStepWorker.Stop();
  DestroyRenderQueue();
  GetProgramHeap().slot.Release();
}

namespace {

// A screen starts with the pass state cleared, so its first pass samples
// afresh instead of keeping the last screen's mask.
TEST_F(FrameRunnerTest, AScreenStartsWithThePassStateCleared) {
  GetFramePassState() = {0xF0u, 57, 3, 4};
  ScriptedFrame frame;
  FramePassState seen{1, 1, 1, 1};
  frame.onUpdate = [&frame, &seen](int32_t) {
    seen = GetFramePassState();
    frame.resultCode.store(1);
  };
  EXPECT_EQ(RunFrame(system_, &frame), 1);
  EXPECT_EQ(seen.mask, 0u);
  EXPECT_EQ(seen.countdown, 0);
  EXPECT_EQ(seen.sampleA, 0);
  EXPECT_EQ(seen.sampleB, 0);
}

TEST_F(FrameRunnerTest, EachPresentedPictureAddsOneFrameTimeSample) {
  StartWorker();
  FrameTimeAverage& record = GetFrameTimeAverage();
  record.count = 57;
  record.sum = 12345;
  // Steps on the main thread, then on the worker, then on the main thread
  // again: pictures come from both paths.
  HandOverFrame frame(3, 5, 4, &capture_);
  EXPECT_EQ(RunFrame(system_, &frame), 1);
  // Two pictures before the hand-over (the step that hands over shows
  // none), the worker's, and three after the hand-back (the first step
  // back shows none); the three blank pictures of the screen's end are not
  // the screen's.
  ASSERT_GT(frame.asyncPresents, 0);
  EXPECT_EQ(record.count, 2 + frame.asyncPresents + 3) << "reset as the screen started";
  EXPECT_EQ(record.stopwatch.count, static_cast<uint64_t>(record.count));
  EXPECT_EQ(capture_.Presents(), static_cast<uint32_t>(record.count) + 3);
}

}  // namespace
