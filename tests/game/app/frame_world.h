#pragma once
// FrameWorld: what a screen needs to run outside the program: a program
// heap (or the one the test already set up), the pad state block, the shared UI records and the 2D draw list, a
// clean main object at 60 frames per second. ScriptedFrame: a screen whose
// steps a test scripts.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/memory/render_lock.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/free_win.h"
#include "game/ui/item_picture_viewer.h"
#include "game/ui/shared_ui_records.h"

class FrameWorld {
 public:
  static constexpr uint32_t kArenaBytes = 1u << 20;

  // kOwn sets the program heap up over the world's arena; kCallers keeps the
  // heap a fixture of the test made (the archive fixture's, say).
  enum class Heap { kOwn, kCallers };

  explicit FrameWorld(Heap heap = Heap::kOwn) {
    if (heap == Heap::kOwn) {
      EXPECT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    }
    pads = CreatePadStateBlock();
    EXPECT_NE(pads, nullptr);
    Create2DDrawList();
    CreateScreenFade();
    CreateGuideBar();
    CreateScreenGuide();
    CreateItemPictureViewer();
    CreateSystemMessageWindow();
    CreateGlobalMessageWindows();
    SetFrameRate(1);
    // Without a system object (tests that present nothing) there is none.
    CreateRenderLock();
    system = GetGameSystem();
    InitGameSystem(system);
  }
  ~FrameWorld() {
    system->frameStepWorker.Stop();
    InitGameSystem(system);
    ReleaseGlobalMessageWindows();
    ReleaseSystemMessageWindow();
    ReleaseItemPictureViewer();
    DestroyScreenGuide();
    DestroyGuideBar();
    DestroyScreenFade();
    DestroyDrawList();
    DestroyPadStateBlock();
    DestroyRenderLock();
    SetFrameRate(1);
  }
  FrameWorld(const FrameWorld&) = delete;
  FrameWorld& operator=(const FrameWorld&) = delete;

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  GameSystem* system = nullptr;
  PadStateBlock* pads = nullptr;
};

// A screen that counts its calls; `onUpdate` scripts its steps (the number
// of the step, from 1).
class ScriptedFrame : public CFrame {
 public:
  void Update() override {
    ++updates;
    if (onUpdate) onUpdate(updates);
  }
  void PrepareDraw() override { ++prepares; }
  bool IsDone() override { return resultCode.load() != 0; }
  void Draw() override { ++draws; }
  void HandleInput() override { ++inputs; }
  void OnEnter() override { ++enters; }
  void OnLeave() override { ++leaves; }

  std::function<void(int32_t step)> onUpdate;
  int32_t updates = 0;
  int32_t prepares = 0;
  int32_t draws = 0;
  int32_t inputs = 0;
  int32_t enters = 0;
  int32_t leaves = 0;
};
