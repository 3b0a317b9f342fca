// The dictionary's character list window and the dictionary page's own
// form of it: the edit-mode screens that hold the first hear decide and
// cancel, the dictionary page (which reads the pad itself) hears neither.

#include "game/modes/dictionary/dict_chara_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"

namespace {

std::vector<int32_t> g_sounds;

class DictCharaListWindowTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    SetFrameRate(1);
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    g_sounds.clear();
    services_->playSystemSe = [](int32_t id, float) { g_sounds.push_back(id); };
  }
  void TearDown() override {
    DestroyPadStateBlock();
    ProgramHeapArenaTest::TearDown();
  }

  // A window with its cursor on entry `entry`: not set up, the list shows
  // its item table in id order, every entry enabled.
  template <class W>
  std::unique_ptr<W> Make(int32_t entry) {
    auto window = std::make_unique<W>();
    CUiListBase* data = window->Data();
    EXPECT_NE(data, nullptr);
    if (data != nullptr) data->cursor = entry;
    window->eventTarget = &codes_;
    window->eventHandler = [](void* target, int32_t code) { static_cast<std::vector<int32_t>*>(target)->push_back(code); };
    return window;
  }
  // One step with `bits` pressed in this frame; the code heard (-1 none).
  int32_t Press(CDominyWindowBase* window, uint32_t bits) {
    codes_.clear();
    g_sounds.clear();
    pads_->pads[0].pressed = bits;
    pads_->pads[0].repeat = 0;
    window->Input();
    pads_->pads[0].pressed = 0;
    return codes_.empty() ? -1 : codes_.back();
  }

  PadStateBlock* pads_ = nullptr;
  std::vector<int32_t> codes_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

TEST_F(DictCharaListWindowTest, OnlyTheEditModeFormReportsDecideAndCancel) {
  struct Case {
    const char* what;
    bool dictionaryPage;
    bool decide;  // else cancel
    int32_t code;
    int32_t sound;
  };
  const Case cases[] = {
      {"edit-mode decide", false, true, 1, 3},
      {"edit-mode cancel", false, false, 2, 5},
      {"dictionary decide", true, true, -1, -1},
      {"dictionary cancel", true, false, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CDictCharaListWindow> window =
        c.dictionaryPage ? std::unique_ptr<CDictCharaListWindow>(Make<CDictDictCharaListWindow>(7))
                         : Make<CDictCharaListWindow>(7);
    ASSERT_EQ(static_cast<int32_t>(window->GetCurrentItem()), 7);
    const uint32_t bits = c.decide ? GetButtonMaskA(pads_) : GetButtonMaskB(pads_);
    EXPECT_EQ(Press(window.get(), bits), c.code);
    if (c.sound >= 0) {
      EXPECT_EQ(g_sounds, std::vector<int32_t>{c.sound});
    } else {
      EXPECT_TRUE(g_sounds.empty());
    }
  }
}

// A refused decide is still reported on the dictionary page: an empty
// list answers 0 with the refusal sound in both forms.
TEST_F(DictCharaListWindowTest, AnEmptyListRefusesDecideInBothForms) {
  auto edit = Make<CDictCharaListWindow>(7);
  auto page = Make<CDictDictCharaListWindow>(7);
  for (CDictCharaListWindow* window : {edit.get(), static_cast<CDictCharaListWindow*>(page.get())}) {
    window->Data()->count = 0;
    window->Data()->cursor = 0;
    EXPECT_EQ(Press(window, GetButtonMaskA(pads_)), 0);
    EXPECT_EQ(g_sounds, std::vector<int32_t>{7});
  }
}

}  // namespace
