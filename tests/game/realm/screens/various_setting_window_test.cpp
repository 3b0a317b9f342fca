// The appearance window: which rows its menu offers, the control each row
// opens with its light preset, the armour control held back until the
// character-resource loader is idle (no input meanwhile), the preview
// actor removed when the window closes, and the menu brought back when a
// control closes.

#include "game/realm/screens/various_setting_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/game/realm/screens/appearance_fixture.h"

namespace {

using appearance_test::AppearanceTest;
using appearance_test::Rec;

// A stand-in for the officer editor's armour control.
class ArmourDouble : public CCtrlWindow {
 public:
  // Keeps only the first argument, which is enough to count the openings and to see that each one
  // was called with 1.
  void Open(int32_t a, int32_t, int32_t) override { opens.push_back(a); }
  std::vector<int32_t> opens;
};

class VariousSettingTest : public AppearanceTest {
 protected:
  void SetUp() override {
    AppearanceTest::SetUp();
    // This pointer tells the window that an armour control exists, while armourStart is the call
    // that opens it. Clearing the pointer alone is enough to disable the row.
    w_.armour = &armour_;
    w_.armourStart = {&armour_, [](void* a) { static_cast<ArmourDouble*>(a)->Open(1, 0, 1); }};
    Count(&w_);
  }
  // Only the first count entries of the sequence are offered rows, so the copy stops there.
  std::vector<int32_t> Rows() {
    const CUiListBase* data = w_.menu.Data();
    return std::vector<int32_t>(data->sequence, data->sequence + data->count);
  }
  // With a player-made officer all six rows are offered in the order 0 to 5, so a position equals
  // its row number.
  void Decide(int32_t position) {
    w_.menu.Data()->cursor = position;
    w_.OnMenuEvent(1);
  }

  // Declared before the window so that it is destroyed after it, since the window holds pointers
  // to it.
  ArmourDouble armour_;
  CDominyVariousSettingWindow w_;
};

TEST_F(VariousSettingTest, TheArmourRowIsOfferedOnlyToPlayerMadeOfficers) {
  struct Case {
    int32_t officer;
    bool armour;
  };
  // The pairs sit on both edges of the range: 849 and 2050 are out, 850 and 2049 are in.
  const Case cases[] = {{0, false}, {849, false}, {850, true}, {2049, true}, {2050, false}, {2102, false}};
  for (const Case& c : cases) {
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), c.officer);
    EXPECT_EQ(UiFilteringFunc::DominyVariousSetting::IsOwn(VARIOUS_SETTING_ARMOUR, 0), c.armour) << c.officer;
    for (int32_t row : {0, 2, 3, 4, 5}) EXPECT_TRUE(UiFilteringFunc::DominyVariousSetting::IsOwn(row, 0));
  }
  w_.SetUp();
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 12);
  w_.Open(1, 0, 1);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 2, 3, 4, 5}));
  // Opening again rebuilds the rows for the current officer, so row 1 appears without a new
  // set-up.
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 1200);
  w_.Open(1, 0, 1);
  EXPECT_EQ(Rows(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  // Each opening restarts the preload once, and there were two.
  EXPECT_EQ(Rec().preloadRestarts, 2);
}

TEST_F(VariousSettingTest, EachRowOpensItsControlWithItsLightPreset) {
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 1200);
  w_.SetUp();
  struct Case {
    int32_t position;
    CUIWindow* control;
    std::vector<int32_t> presets;
    bool menuOwner;
  };
  const Case cases[] = {{0, &w_.castle, {}, true},       {2, &w_.banner, {2}, false}, {3, &w_.horse, {1}, false},
                        {4, &w_.soldier, {0}, false},    {5, &w_.music, {}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    // The record adds up over the whole test, so it is cleared for each row to leave only that
    // row's presets and owners.
    Rec().presets.clear();
    Rec().owners.clear();
    w_.Open(1, 0, 1);
    Decide(c.position);
    EXPECT_EQ(w_.menu.showPart.kind, 13);
    EXPECT_EQ(Rec().presets, c.presets);
    // Only the armour row waits for the loader; these controls open within the decision itself.
    EXPECT_EQ(w_.armourPending, 0);
    // The castle takes the menu's help message; the music sets it itself.
    EXPECT_EQ(!Rec().owners.empty() && Rec().owners.back().first == 8, c.menuOwner);
  }
  EXPECT_EQ(w_.castle.list.showPart.kind, 1);
  EXPECT_EQ(w_.soldier.browseState, kBrowseCurrent);
  EXPECT_EQ(w_.music.list.showPart.kind, 1);
  EXPECT_TRUE(armour_.opens.empty());
}

TEST_F(VariousSettingTest, TheArmourControlWaitsForTheLoaderAndTheMenuTakesNoInputMeanwhile) {
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 1200);
  w_.SetUp();
  w_.Open(1, 0, 1);
  // The loader has to be busy before the decision, or the wait could end on the next update.
  Rec().loaderIdle = false;
  Decide(1);
  // The request is held in this flag while the menu is already put away, and each update checks
  // the loader again.
  EXPECT_EQ(w_.armourPending, 1);
  EXPECT_EQ(w_.menu.showPart.kind, 13);
  EXPECT_TRUE(w_.Input());  // swallowed
  for (int32_t i = 0; i < 3; ++i) w_.OnUpdate();
  EXPECT_TRUE(armour_.opens.empty());
  EXPECT_TRUE(Rec().presets.empty());

  Rec().loaderIdle = true;
  // The first update after the loader turns idle opens the control, applies preset 0 and clears
  // the flag.
  w_.OnUpdate();
  EXPECT_EQ(armour_.opens, (std::vector<int32_t>{1}));
  EXPECT_EQ(Rec().presets, (std::vector<int32_t>{0}));
  EXPECT_EQ(w_.armourPending, 0);
  // With the flag cleared, a further update must not open the control a second time.
  w_.OnUpdate();
  EXPECT_EQ(armour_.opens.size(), 1u);
}

// An armour control that cannot open for this officer hands straight back:
// the menu is shown again and keeps the focus.
TEST_F(VariousSettingTest, AnArmourControlThatRefusesToOpenLeavesTheMenuFocused) {
  // Static because the hook captures nothing yet has to return the address of a slot that outlives
  // the call.
  static CUIWindow* focus = nullptr;
  focus = nullptr;
  ui_->currentFocusSlot = []() -> CUIWindow** { return &focus; };
  // The callback runs inside the start call, so the menu is back before the window's own update
  // has finished. The focus must still end on the menu.
  w_.armourStart = {&armour_, [](void* a) { CallWindowCallback(static_cast<ArmourDouble*>(a)); }};
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 1200);
  w_.SetUp();
  w_.Open(1, 0, 1);
  Decide(1);
  w_.OnUpdate();
  EXPECT_EQ(w_.armourPending, 0);
  EXPECT_EQ(focus, &w_.menu);
  EXPECT_NE(w_.menu.showPart.kind, 13);
}

TEST_F(VariousSettingTest, WithoutAnArmourControlTheArmourRowKeepsTheMenuUp) {
  // The start call stays set, so the missing control alone has to stop the row.
  w_.armour = nullptr;
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 1200);
  w_.SetUp();
  w_.Open(1, 0, 1);
  // Taken before the decision, so the check is that the menu's state did not change at all.
  const int32_t shown = w_.menu.showPart.kind;
  Decide(1);
  EXPECT_EQ(w_.armourPending, 0);
  EXPECT_EQ(w_.menu.showPart.kind, shown);
  EXPECT_NE(w_.menu.showPart.kind, 13);
  w_.OnUpdate();
  EXPECT_TRUE(armour_.opens.empty());
}

TEST_F(VariousSettingTest, ClosingRemovesThePreviewAndAClosingControlBringsTheMenuBack) {
  w_.SetUp();
  w_.Open(1, 0, 1);
  Decide(3);  // the horse
  // Choosing a row already removes the preview actor, before the window itself is closed.
  EXPECT_EQ(Rec().deletedActors, 1);
  EXPECT_EQ(Rec().sceneWords, (std::vector<int32_t>{150}));
  // The horse control's cancel re-opens the menu through its callback.
  w_.horse.OnCurrentEvent(2);
  EXPECT_EQ(w_.menu.showPart.kind, 0);
  // One restart for the first opening and one for the return to the menu.
  EXPECT_EQ(Rec().preloadRestarts, 2);
  // A closing control returns to the menu only; the window's own callback waits until the menu
  // itself is cancelled, as code 2 does below.
  EXPECT_EQ(Rec().callbacks, 0);

  w_.OnMenuEvent(2);
  EXPECT_EQ(w_.menu.showPart.kind, 13);
  EXPECT_EQ(Rec().callbacks, 1);
  // Other codes do nothing.
  w_.OnMenuEvent(13);
  EXPECT_EQ(Rec().callbacks, 1);
}

TEST_F(VariousSettingTest, TheLineWrapsIdsPastTheTableToTheFirstRow) {
  CUiSimpleLineVariousSetting line;
  // The rows run from 0 to 5, so 6 is the first id past the table and takes the text of row 0.
  line.item = static_cast<VARIOUS_SETTING_ID>(6);
  line.Update();
  EXPECT_EQ(line.text, GetVariousSettingText(0));
  // The last valid id must keep its own text, which pins the limit between 5 and 6.
  line.item = VARIOUS_SETTING_MUSIC;
  line.Update();
  EXPECT_EQ(line.text, GetVariousSettingText(5));
}

}  // namespace
