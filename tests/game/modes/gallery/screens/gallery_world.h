#pragma once
// GalleryWorld: a screen world with a program heap large enough for the
// gallery screen (its list pool alone takes 800 KB), the UI services'
// focus slot on the running screen, an active achievement block, and the
// gallery request cleared before and freed after each test. ProbeScreen:
// a sub-screen that only records its opens and closes; EndProbe: an end
// callback's count.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/app/achievements.h"
#include "game/app/frame.h"
#include "game/modes/gallery/screens/gallery_request.h"
#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scoped_services.h"

class GalleryWorld {
 public:
  static constexpr uint32_t kArenaBytes = 4u << 20;

  GalleryWorld() : heapReady_(GetProgramHeap().heap.Init(Arena(), kArenaBytes)), world_(FrameWorld::Heap::kCallers) {
    EXPECT_TRUE(heapReady_);
    ui_->currentFocusSlot = &GetCurrentFrameFocusSlot;
    EXPECT_NE(CreateAchievementProgressBlock(), nullptr);
    ResetAchievementProgressBlock();
    SetAchievementBlockActive(true);
    ReleaseGalleryRequest();
  }
  ~GalleryWorld() {
    world_.system->currentFrame.store(nullptr);
    ReleaseGalleryRequest();
    DestroyAchievementProgressBlock();
  }
  GalleryWorld(const GalleryWorld&) = delete;
  GalleryWorld& operator=(const GalleryWorld&) = delete;

  void Run(CFrame* frame) { world_.system->currentFrame.store(frame); }
  uint64_t Events() const { return GetAchievementProgressBlock()->events.load(); }

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

 private:
  bool heapReady_;
  FrameWorld world_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

// Counts the end callbacks of the window it is installed on.
struct EndProbe {
  int32_t ends = 0;
  static void Callback(void* probe) { ++static_cast<EndProbe*>(probe)->ends; }
};

class ProbeScreen : public CGallerySubMenuWin {
 public:
  void Open(bool immediate) override {
    ++opens;
    CGallerySubMenuWin::Open(immediate);
  }
  void Close(bool immediate) override {
    ++closes;
    CGallerySubMenuWin::Close(immediate);
  }
  void LinkChildren() override { ++links; }

  int32_t opens = 0;
  int32_t closes = 0;
  int32_t links = 0;
};
