#pragma once
// What every settings-window test needs: a program heap for the option
// block and the pad state block, a running screen for the help message and
// the screen guide, and the user-interface sounds recorded.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/data/state/system_option_record.h"
#include "game/modes/settings/setting_window.h"
#include "game/ui/pad_event.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

class SettingsScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

class SettingsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocateSystemOptionRecord());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    sounds_.clear();
    services_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
    GetGameSystem()->currentFrame.store(&screen_);
  }
  void TearDown() override {
    GetGameSystem()->currentFrame.store(nullptr);
    DestroyScreenGuide();
    DestroyPadStateBlock();
    ReleaseSystemOptionRecord();
  }

  SystemOptionRecord* Options() { return GetSystemOptionRecord(); }

  // One frame of `window`'s input with `trigger` newly pressed and `repeat`
  // pressed or repeating (a fresh press is in both words).
  static int32_t Press(CUIWindow* window, uint32_t trigger, uint32_t repeat = 0, int32_t pad = 0) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[pad].pressed = trigger;
    pads->pads[pad].repeat = trigger | repeat;
    const int32_t result = window->HandleInput();
    pads->pads[pad].pressed = 0;
    pads->pads[pad].repeat = 0;
    return result;
  }
  static uint32_t Decide() { return GetButtonMaskA(GetPadStateBlock()); }
  static uint32_t Cancel() { return GetButtonMaskB(GetPadStateBlock()); }
  // Opens at once, as a host does before handing over the pad.
  static void OpenNow(CSettingWindow* window) {
    window->Reset();
    window->Open(1, 1, 0);
  }
  static void MoveTo(CSettingWindow* window, int32_t row) { window->cursor = row; }

  static inline std::vector<int32_t> sounds_;
  ScopedProgramHeap heap_{1u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  SettingsScreen screen_;
};
