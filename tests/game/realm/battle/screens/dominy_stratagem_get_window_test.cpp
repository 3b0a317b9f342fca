// The stratagem get window: showing a stratagem, its sound, the decide its
// owner hears, and the realm's services handing it to the life titles.

#include "game/realm/battle/screens/dominy_stratagem_get_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/realm/realm_services.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// Checks the window that announces a stratagem, mostly through the IStratagemGetWindow interface
// that its owner holds. Show stores the stratagem, forces the style and plays the sound; drawing
// then loads the picture into the texture slot of that style. A decide goes to the listener as a
// target and an event code. The last test obtains the window from the realm's services, where the
// installer adds a create and a destroy function.
std::vector<int32_t>& StratagemSounds() {
  static std::vector<int32_t> sounds;
  return sounds;
}

class StratagemGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StratagemSounds().clear();
    ui_->playSystemSe = [](int32_t id, float) { StratagemSounds().push_back(id); };
  }
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

TEST_F(StratagemGetTest, ShowingSetsTheStratagemInStyleNineAndPlaysItsSoundEachTime) {
  CDominyStratagemGetWindow window;
  EXPECT_EQ(window.getStratagem, -1);
  EXPECT_FALSE(window.IsShown());
  IStratagemGetWindow& announce = window;
  // A different style is set first, which shows that Show overwrites it rather than relying on the
  // default.
  window.infoStyle = 4;
  announce.Show(37);
  EXPECT_EQ(window.getStratagem, 37);
  EXPECT_EQ(window.infoStyle, kStratagemGetStyle);
  EXPECT_TRUE(announce.IsShown());
  announce.Close();
  EXPECT_EQ(window.showPart.kind, kTransitionFadeOut);
  // Showing again while the fade-out runs is allowed and plays the sound a second time, hence two
  // entries in the log.
  announce.Show(38);
  EXPECT_EQ(StratagemSounds(), (std::vector<int32_t>{kStratagemGetSound, kStratagemGetSound}));
}

TEST_F(StratagemGetTest, ItDrawsTheStratagemsPanelWithItsPictureInTheStylesSlot) {
  // The heap comes first because the text arena, draw list and slot table are built after it; they
  // are given back in reverse order before it goes.
  ScopedProgramHeap heap{16u << 20};
  ASSERT_TRUE(CreateTextArena());
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextureSlotTableObject());
  CDominyStratagemGetWindow window;
  window.Place(200.0f, 120.0f);
  window.Show(37);
  window.DrawContents();
  // The picture's resource is 28476 plus the stratagem, here 28513, and the slot's index is the
  // style itself.
  EXPECT_EQ(GetTextureSlotTable()->slots[kStratagemGetStyle].resourceId, 28476 + 37);
  EXPECT_FALSE(window.detail.frame.IsHidden());
  EXPECT_FALSE(window.detail.description.IsHidden());
  FreeTextureSlotTableObject();
  DestroyDrawList();
  ReleaseTextArena();
}

TEST_F(StratagemGetTest, ItsDecideGoesToTheListenerItWasGiven) {
  CDominyStratagemGetWindow window;
  static int32_t heard = -1;
  IStratagemGetWindow& announce = window;
  announce.SetListener(&heard, [](void* t, int32_t e) { *static_cast<int32_t*>(t) = e; });
  announce.Place(200.0f, 120.0f);
  EXPECT_EQ(window.x, 200.0f);
  EXPECT_EQ(window.y, 120.0f);
  // The cast picks the CUIWindow base of the same object, since an interface pointer may hold a
  // different address from it.
  EXPECT_EQ(announce.Window(), static_cast<CUIWindow*>(&window));
  EXPECT_TRUE(window.OnDecide());
  window.eventHandler(window.eventTarget, 1);
  EXPECT_EQ(heard, 1);
}

TEST_F(StratagemGetTest, TheInstallerHandsTheWindowToTheRealmAndKeepsTheOtherMembers) {
  ScopedProgramHeap heap{1u << 20};
  static bool fetched = false;
  RealmServices before;
  before.triggerOfficerFetch = [] { fetched = true; };
  // A table with one member already filled is installed first, so that the installer has something
  // to keep; it must add its functions to the current table, not replace it.
  InstallRealmServices(&before);
  InstallStratagemGetWindow();
  const RealmServices& realm = GetRealmServices();
  realm.triggerOfficerFetch();
  EXPECT_TRUE(fetched);
  IStratagemGetWindow* window = realm.createStratagemGetWindow();
  ASSERT_NE(window, nullptr);
  window->Show(5);
  EXPECT_TRUE(window->IsShown());
  // The window was made by the service's create function, so it goes back through the matching
  // destroy function while the heap still exists.
  realm.destroyStratagemGetWindow(window);
}

}  // namespace
