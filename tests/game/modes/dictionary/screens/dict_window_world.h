#pragma once
// The dictionary's entry windows outside the program: a running dictionary
// screen (its menu owns the windows), the data object parsed from an image
// of the project's writer, and one pad.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/dictionary/screens/dictionary_frame.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/frame_world.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/dictionary_data_writer.h"

class DictWindowWorld {
 public:
  static constexpr uint32_t kArenaBytes = 8u << 20;

  explicit DictWindowWorld(const datawriters::DictionaryDataWriter& writer)
      : heapReady_(GetProgramHeap().heap.Init(Arena(), kArenaBytes)), world_(FrameWorld::Heap::kCallers) {
    EXPECT_TRUE(heapReady_);
    ui_->currentFocusSlot = &GetCurrentFrameFocusSlot;
    // No archive: the object is made empty, then given the test's image.
    EXPECT_NE(LoadDictionaryData(), nullptr);
    image_ = writer.Build();
    EXPECT_TRUE(ParseDictionaryImage(GetDictionaryData(), image_.data(), static_cast<uint32_t>(image_.size())));
    frame = std::make_unique<CDictionaryFrame>();
    world_.system->currentFrame.store(frame.get());
    (void)frame->menuWin.RestartFromIdle();
    frame->AttachWindow(&frame->menuWin);
  }
  ~DictWindowWorld() {
    frame->OnLeave();
    world_.system->currentFrame.store(nullptr);
    frame.reset();
    // The object went with the screen's end; the image is ours.
    GetDictionaryListContext() = DictionaryListContext{};
  }

  // One input step of `window` with these pad words.
  bool Press(CUIWindow* window, uint32_t pressed, uint32_t repeat = 0) {
    PadRecord& pad = world_.pads->pads[0];
    pad.pressed = pressed;
    pad.repeat = repeat;
    const bool used = window->Input();
    pad.pressed = pad.repeat = 0;
    return used;
  }
  uint32_t Decide() const { return GetButtonMaskA(world_.pads); }
  uint32_t Cancel() const { return GetButtonMaskB(world_.pads); }
  int32_t Owner() const { return frame->messageOwnerId; }
  CUIWindow* Focus() const { return frame->focusWindow; }

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  std::unique_ptr<CDictionaryFrame> frame;

 private:
  bool heapReady_;
  FrameWorld world_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  std::vector<uint8_t> image_;
};

// A related-entries window that remembers how it was opened.
class ProbeRelated : public CDictBaseWindow {
 public:
  void OpenClose(bool open, bool immediate) override {
    ++(open ? opens : closes);
    lastImmediate = immediate;
    CDictBaseWindow::OpenClose(open, immediate);
  }
  int32_t opens = 0;
  int32_t closes = 0;
  bool lastImmediate = false;
};
