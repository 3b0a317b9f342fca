// The gallery's note and treasure-house windows: each holds its plain
// menu, which offers every item and walks and decides over them; the
// treasure house's single item stays put on a down.

#include "game/modes/gallery/screens/gallery_extra_wins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/support/scoped_services.h"

namespace {

class GalleryExtraWinsTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    SetFrameRate(1);
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    sounds_.clear();
    services_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
  }
  void TearDown() override {
    DestroyPadStateBlock();
    ProgramHeapArenaTest::TearDown();
  }
  int32_t Step(CDominyWindowBase* menu, uint32_t bits) {
    code_ = -1;
    menu->eventTarget = this;
    menu->eventHandler = [](void* self, int32_t event) { static_cast<GalleryExtraWinsTest*>(self)->code_ = event; };
    pads_->pads[0].pressed = bits;
    pads_->pads[0].repeat = 0;
    sounds_.clear();
    menu->DispatchPadInput();
    return code_;
  }
  // Every item offered and none greyed, plain bars; a fresh down walks the
  // items in order and wraps from the last; a decide reports the item.
  template <class Menu>
  void ExpectPlainMenu(Menu& menu) {
    constexpr int32_t n = Menu::kItemCount;
    EXPECT_FLOAT_EQ(menu.m_itemWidth, 240.0f);
    menu.SetUp();
    ASSERT_EQ(menu.m_visibleCount, n);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(menu.m_visible[i], i);
      EXPECT_EQ(menu.m_shown[i], 1);
      EXPECT_EQ(menu.m_greyed[i], 0);
    }
    EXPECT_EQ(menu.GetCurrentItem(), 0);
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t code = Step(&menu, kPadDown);
      if (n > 1) {
        EXPECT_EQ(code, 14);
      }
      EXPECT_EQ(menu.GetCurrentItem(), i % n) << "after " << i << " downs";
    }
    EXPECT_EQ(Step(&menu, kDefaultButtonMaskA), 1);
    EXPECT_EQ(menu.GetCurrentItem(), 0);
  }

  PadStateBlock* pads_ = nullptr;
  int32_t code_ = -1;
  static inline std::vector<int32_t> sounds_;
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
};

TEST_F(GalleryExtraWinsTest, NoteOffersBothItsChoices) {
  CGalleryNoteWin window;
  EXPECT_TRUE(window.IsIdle());
  EXPECT_EQ(CGalleryNoteMenu::kItemCount, 2);
  ExpectPlainMenu(window.menu);
}

TEST_F(GalleryExtraWinsTest, TreasureHouseOffersItsOneChoice) {
  CGalleryTreasureHouseWin window;
  EXPECT_TRUE(window.IsIdle());
  EXPECT_EQ(CGalleryTreasureHouseMenu::kItemCount, 1);
  ExpectPlainMenu(window.menu);
}

}  // namespace
