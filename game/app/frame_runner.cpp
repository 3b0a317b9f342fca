#include "game/app/frame_runner.h"

// Sections: drawing, the runner, the step, the worker, blank frames.

#include "engine/core/frame_time_average.h"
#include "engine/core/frame_timer.h"
#include "engine/core/memory/render_lock.h"
#include "engine/core/pad_state_block.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_texture.h"
#include "game/app/brightness.h"
#include "game/app/frame.h"
#include "game/app/achievements.h"
#include "game/app/game_system.h"
#include "game/app/gameflow.h"
#include "game/app/graphics_startup.h"
#include "sound/managers/sound_manager.h"
#include "game/app/main_window.h"
#include "game/app/window_mode.h"
#include "game/data/archive/back_readers.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/screen_render_textures.h"
#include "game/ui/resource_slots.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/text_arena.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_state.h"

namespace {

constexpr int32_t kEndBlankFrames = 3;
// The 2D layer the windows queue on while a step draws them.
constexpr int32_t kScreenDrawLayer = 0;

hxgl::S_DX9_GD_COLOR ToColor(uint32_t argb) {
  return hxgl::S_DX9_GD_COLOR{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                              static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
}

// ------------------------------------------------------------------ drawing ---

// Begin, the screen's draw and the 2D flush; false when no scene began.
bool DrawScreen(CFrame* frame) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  if (device == nullptr) {
    Flush2DDrawList(kScreenDrawLayer);
    return false;
  }
  if (!device->BeginScene(frame->GetClearFlags(), ToColor(frame->GetClearColor()), frame->GetClearDepth(),
                          frame->GetClearStencil())) {
    return false;
  }
  ApplyGameViewport();
  frame->Draw();
  Flush2DDrawList(kScreenDrawLayer);
  return true;
}

// Main-thread stepping: the picture is presented by the next FrameStep.
void DrawOnMainThread(GameSystem* system, CFrame* frame) {
  LockRender();
  const Scoped2DFlushSource fromList(Flush2DSource::kLiveList);
  if (DrawScreen(frame)) hxgl::GetGraphicsDevice()->EndScene();
  ApplyPendingBrightness(system);
  UnlockRender();
}

// The picture just drawn into entry 3 of the 2D layer's render-target
// table, the copy of the scene that a pause shows behind its windows. Only
// the worker's pictures ask for it (their scene's one-shot request).
void CopyPictureToSceneCopyTarget(hxgl::CDX9GraphicsDevice* device) {
  hxgl::CDX9Texture* target = GetScreenRenderTexture(kSceneCopyRenderTargetEntry);
  hxgl::CDX9Surface* copy = target != nullptr ? target->LevelSurface(0) : nullptr;
  if (copy != nullptr) device->StretchRect(nullptr, copy, nullptr);
}

// A picture was shown: the span since the last one ends and the next
// begins. Only the main thread presents, so only it touches the record.
void AddFrameTimeSample() {
  FrameTimeAverage& record = GetFrameTimeAverage();
  FrameTimeAverage::AddSample(&record);
  BeginProfileSample(&record.stopwatch);
}

// Asynchronous stepping: the worker's finished picture is drawn and shown
// at once.
void DrawAndPresentWorkerPicture(GameSystem* system, CFrame* frame) {
  LockRender();
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  // The picture is the worker's: its 2D layer comes from the render
  // queue's copy, whatever the screen's flag says by now (at a hand-back it
  // turns before the worker's last step has finished with the live list).
  const Scoped2DFlushSource fromQueue(Flush2DSource::kRenderQueue);
  if (DrawScreen(frame)) {
    if (frame->WantsExtraPass()) CopyPictureToSceneCopyTarget(device);
    device->EndScene();
  }
  StepSoundDevice();
  if (device != nullptr) device->Present();
  PumpMessages();
  frame->CountPicture();
  AddFrameTimeSample();
  ApplyPendingBrightness(system);
  UnlockRender();
  frame->OnPictureShown();
  frame->AfterPresent();
}

bool AnyBackgroundReadRunning() {
  return GetBackReader(0).busy.load() != 0 || GetBackReader(1).busy.load() != 0 || CountBusyReaders() != 0;
}

}  // namespace

// ---------------------------------------------------------------- the runner ---

int32_t RunFrame(GameSystem* system, CFrame* frame) {
  Reset2DDrawList();
  if (system->IsQuitting()) {
    frame->resultCode.store(kFrameQuit);
    return kFrameQuit;
  }
  system->currentFrame.store(frame, std::memory_order_release);
  frame->Begin();
  if (system->IsQuitting()) {
    frame->resultCode.store(kFrameQuit);
    frame->End();
    system->currentFrame.store(nullptr, std::memory_order_release);
    return kFrameQuit;
  }

  // The per-screen input option bytes and the pads' mode-changed refresh
  // join here with the input maps' pad modes.
  if (PadStateBlock* pads = GetPadStateBlock()) {
    UpdateInput(pads);
    BuildPadStates(pads);
  }
  system->tickStamp = 0;
  ResetFramePassState();
  FrameTimeAverage::Reset(&GetFrameTimeAverage());
  BeginProfileSample(&GetFrameTimeAverage().stopwatch);

  bool sync = frame->CanStep(true);
  if (!sync) {
    // A screen that is stepped asynchronously from the start goes to the
    // worker at once; nothing else would ever kick it.
    frame->OnSyncEnd();
    system->frameStepWorker.Kick();
  }
  bool stepped = false;
  bool keep = true;
  for (;;) {
    // The loader reads what the poll reported last pass, then the poll
    // starts the read it may have queued. The loader runs on the thread
    // that steps the screen, beside no step: here only on passes whose step
    // runs here, on the worker before each of its steps (FrameStepLoop).
    // Passes turn to the worker only after this one's step, and back only
    // once the worker is idle.
    if (sync) UpdateResourceSlotsIfPresent();
    PollBackReaders();
    bool passDone = false;
    if (sync) {
      const bool ended = FrameStep(system);
      if (ended && frame->resultCode.load() != kFrameRunning) break;
      if (ended) stepped = true;
      if (frame->CanStep(true)) {
        DrawOnMainThread(system, frame);
        passDone = true;
      } else {
        frame->OnSyncEnd();
        // A step that reported its end without a result was the last this
        // thread may run; the worker must not step the screen again.
        if (!stepped) system->frameStepWorker.Kick();
        sync = false;
      }
    }
    if (!passDone) {
      if (frame->IsEnded()) {
        keep = false;
      } else {
        for (;;) {
          if (frame->IsPictureReady()) {
            DrawAndPresentWorkerPicture(system, frame);
            break;
          }
          SleepYield();
          if (frame->CanStep(false)) {
            system->frameStepWorker.WaitIdle();
            // What the worker queued went to the render queue's copy of its
            // frames, never to a flush of the live list: none of it may be
            // drawn by this thread's next flush.
            Reset2DDrawList();
            frame->OnSyncResume();
            frame->resumedFromAsync = 1;
            sync = true;
            break;
          }
          if (frame->IsEnded()) {
            keep = false;
            break;
          }
        }
      }
    }
    stepped = false;
    if (!keep) break;
  }

  if (const ScreenFade* fade = GetScreenFade(); fade != nullptr && fade->Shows()) {
    if (PresentBlankFrames(system, kEndBlankFrames)) frame->resultCode.store(kFrameQuit);
  }
  // A worker still finishing the screen's last step must be done with the
  // slot requests before they are forgotten.
  if (!sync) system->frameStepWorker.WaitIdle();
  if (AnyBackgroundReadRunning()) StopAndAwaitBackReaders();
  // The next screen asks for its own pictures; no read of this one's is
  // left in flight (the readers were stopped above when busy).
  ResetResourceSlotsIfPresent();
  if (system->endOfScreenBlank != 0) {
    if (PresentBlankFrames(system, kEndBlankFrames)) frame->resultCode.store(kFrameQuit);
    if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  }
  if (system->IsQuitting()) frame->resultCode.store(kFrameQuit);
  if (frame->resultCode.load() == kFrameSoftReset) {
    if (PresentBlankFrames(system, kEndBlankFrames)) frame->resultCode.store(kFrameQuit);
    if (system->runningMode != nullptr && frame->resultCode.load() == kFrameSoftReset) {
      system->runningMode->nextModeIndex = kModeTitle;
    }
  }
  if (frame->resultCode.load() == kFrameQuit && system->runningMode != nullptr) {
    system->runningMode->nextModeIndex = kModeEnd;
  }
  frame->End();
  system->currentFrame.store(nullptr, std::memory_order_release);
  Reset2DDrawList();
  return frame->resultCode.load();
}

// ------------------------------------------------------------------ the step ---

bool FrameStep(GameSystem* system) {
  CFrame* frame = system->currentFrame.load(std::memory_order_acquire);
  if (frame == nullptr) return true;
  // Texts are laid out again every step; a step drawn here empties its
  // arena now, one drawn apart when its render-queue block opens.
  BeginTextArenaStep();
  // Slot textures released while queued copies could still reach them go
  // once no block holds such copies.
  CollectRetiredSlotTextures();
  frame->UpdateStep();
  FrameDrawStep(frame);
  UpdateAchievements();
  UpdateSoundManagers();
  if (frame->CanStep(true)) {
    if (frame->resumedFromAsync != 0) {
      // The worker's last picture was shown already; this pass neither
      // waits nor presents.
      frame->resumedFromAsync = 0;
    } else {
      WaitForNextTick(&system->tickStamp, GetStepTicks());
      StepSoundDevice();
      LockRender();
      if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->Present();
      UnlockRender();
      PumpMessages();
      frame->CountPicture();
      AddFrameTimeSample();
    }
  }
  if (PadStateBlock* pads = GetPadStateBlock()) {
    UpdateInput(pads);
    BuildPadStates(pads);
  }
  if (system->IsQuitting()) {
    frame->resultCode.store(kFrameQuit);
    return true;
  }
  return frame->CheckEnd();
}

// ---------------------------------------------------------------- the worker ---

void FrameStepLoop() {
  GameSystem* system = GetGameSystem();
  CFrame* frame = system->currentFrame.load(std::memory_order_acquire);
  if (frame == nullptr) return;
  // The worker fills the live list while the main thread shows the render
  // queue's copy: a flush from a step must not draw on the device (the
  // main thread's, used without the render lock) nor take entries the copy
  // has not taken yet.
  const Scoped2DFlushSource toCapture(Flush2DSource::kCapture);
  int64_t stamp = SampleTime(GetTimeBase());
  for (;;) {
    // The screen's pictures load while the worker steps it (battle, event
    // and residence screens run here for their whole life); the main
    // thread's passes leave the loader alone until the worker is idle.
    UpdateResourceSlotsIfPresent();
    if (FrameStep(system)) break;
    WaitForNextTick(&stamp, GetStepTicks());
  }
  frame->OnStepLoopEnd();
}

// -------------------------------------------------------------- blank frames ---

bool PresentBlankFrames(GameSystem* system, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (system->IsQuitting()) return true;
    LockRender();
    hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
    if (device != nullptr && device->BeginScene(kFrameClearFlags, ToColor(kFrameClearColor), 1.0f, 0)) {
      device->EndScene();
    }
    StepSoundDevice();
    if (device != nullptr) device->Present();
    UnlockRender();
    PumpMessages();
  }
  return false;
}

// ------------------------------------------------------------ the pass state ---

FrameTimeAverage& GetFrameTimeAverage() {
  static FrameTimeAverage record;
  return record;
}

FramePassState& GetFramePassState() {
  static FramePassState state{};
  return state;
}

void ResetFramePassState() { GetFramePassState() = FramePassState{}; }
