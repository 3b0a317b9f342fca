// The realm's windows drawn as the centred choice box, with the text file
// loaded: which texts their rows show and how large the box is.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/realm_calendar_block.h"
#include "game/realm/strategy/handle_window.h"
#include "game/realm/strategy/plant_location_select_window.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/realm/realm_text_world.h"

namespace {

// Adds a text file with the two option texts and a 2D draw list to the realm, so a window can lay
// out its box from real text lengths.
class ChoiceBoxWindows : public realm_world::RealmTextWorld {
 protected:
  void SetUp() override {
    RealmTextWorld::SetUp();
    datawriters::MasterArchiveWriter master;
    ASSERT_NO_FATAL_FAILURE(StartWithTexts(&master, realm_world::RealmTextFile({{2199, "Keep"}, {2201, "Give up"}})));
    // The list is created here only if none exists yet, and created_ remembers that, so TearDown
    // destroys only a list this fixture made.
    created_ = !Is2DDrawListCreated();
    if (created_) {
      ASSERT_TRUE(Create2DDrawList());
    }
    Reset2DDrawList();
  }
  void TearDown() override {
    // Queued entries point into windows local to the test body, which are gone by now, so the list
    // is emptied first.
    Reset2DDrawList();
    if (created_) DestroyDrawList();
    RealmTextWorld::TearDown();
  }

  bool created_ = false;
};

// The name row is 16151 plus the kind: kind 3 gives 16154 and kind 15 gives 16166, the last one.
// Kinds outside 0 to 15 give an empty text.
TEST_F(ChoiceBoxWindows, ThePlantLocationBoxNamesTheSlotsKindsAndAlwaysShowsTwoRows) {
  struct Case {
    const char* name;
    int32_t count, kind0, kind1;
    const char* text0;
    const char* text1;
  } cases[] = {
      {"two slots", 2, 3, 15, "M16154", "M16166"},
      {"kind 0 is the first name", 2, 0, 7, "M16151", "M16158"},
      {"a slot the land lacks is empty, not the row before the names", 1, 4, -1, "M16155", ""},
      {"a kind past the names is empty", 2, 16, 2, "", "M16153"},
      {"no slots", 0, -1, -1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's window has been destroyed, and its entry must not be counted with this
    // one.
    Reset2DDrawList();
    CDominyPlantLocationSelectWindow w;
    w.count = c.count;
    w.slotKinds[0] = c.kind0;
    w.slotKinds[1] = c.kind1;
    w.DrawContents();
    EXPECT_STREQ(w.slotTexts[0], c.text0);
    EXPECT_STREQ(w.slotTexts[1], c.text1);
    ASSERT_EQ(Get2DDrawListCount(), 1);
    EXPECT_EQ(Get2DDrawEntry(0)->first, &w.box.frame);
    EXPECT_FLOAT_EQ(w.box.frame.y1 - w.box.frame.y0, 148.0f) << "two rows whatever the count";
  }
}

TEST_F(ChoiceBoxWindows, TheHandleBoxIsAsWideAsItsLongerOption) {
  // The flag has to be set before the window is built, because the option count is already fixed
  // when construction ends.
  GetRealmCalendarBlock()->flagWord = 1;
  CDominyHandleWindow w;
  ASSERT_EQ(w.count, 2);
  w.DrawContents();
  // "Give up": seven glyphs, so 24 x 7 + 88 = 256 wide, two rows 148 high.
  EXPECT_FLOAT_EQ(w.box.frame.x0, 512.0f);
  // The box is centred on x 640 and y 360: 640 + 128 = 768, and 360 - 74 = 286.
  EXPECT_FLOAT_EQ(w.box.frame.x1, 768.0f);
  EXPECT_FLOAT_EQ(w.box.frame.y0, 286.0f);
  EXPECT_FALSE(w.box.highlights[0][2].IsHidden()) << "the cursor starts on the first option";
  EXPECT_TRUE(w.box.highlights[1][2].IsHidden());

  GetRealmCalendarBlock()->flagWord = 0;
  CDominyHandleWindow single;
  Reset2DDrawList();
  single.DrawContents();
  // "Keep" alone: 184 x 96.
  EXPECT_FLOAT_EQ(single.box.frame.x0, 548.0f);
  // Four glyphs give 24 x 4 + 88 = 184, so the left edge is 640 - 92 = 548 and the top is 360 - 48
  // = 312.
  EXPECT_FLOAT_EQ(single.box.frame.y0, 312.0f);
}

}  // namespace
