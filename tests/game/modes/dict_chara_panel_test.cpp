// The dictionary character panel: which pictures it shows for a category
// and a person, what hiding the icon hides, and its answer (the portrait
// shown) that makes the owners build it again.

#include "game/modes/dict_chara_panel.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/engine/core/program_heap_arena.h"
#include "tests/game/modes/dictionary/screens/dict_picture_holder.h"

namespace {

constexpr Point2D kOrigin{516.0f, 136.0f};

// The picture holder lives on the program heap.
class DictCharaPanelTest : public ProgramHeapArenaTest {};

TEST_F(DictCharaPanelTest, CategoryPicturesShowForTheFiveCategoriesOnly) {
  PictureHolder holder;
  holder.Make();
  DictCharaPanel panel;
  struct Case {
    int32_t category;
    bool shown;
  };
  for (const Case c : {Case{0, true}, Case{4, true}, Case{5, false}, Case{-1, false}, Case{1 << 30, false}}) {
    // No portrait loader: the answer stays false and the owner tries again.
    EXPECT_FALSE(DrawDictCharaPanel(5, "\xA4\x40", &panel, 5, c.category, 184, 0, "\xA4\x41", false, false, kOrigin));
    EXPECT_EQ(panel.icon.IsHidden(), !c.shown) << c.category;
    EXPECT_EQ(panel.emblem.IsHidden(), !c.shown) << c.category;
    EXPECT_TRUE(panel.portrait.IsHidden());
  }
  EXPECT_FALSE(panel.name[0].IsHidden()) << "the name is laid out";
  EXPECT_EQ(panel.outer.IsHidden(), false);
}

TEST_F(DictCharaPanelTest, HidingTheIconHidesEveryPictureAndAnswersFalse) {
  PictureHolder holder;
  holder.Make();
  DictCharaPanel panel;
  (void)DrawDictCharaPanel(5, "", &panel, 5, 1, 0, 0, "", false, false, kOrigin);
  ASSERT_FALSE(panel.icon.IsHidden());
  EXPECT_FALSE(DrawDictCharaPanel(5, "", &panel, 5, 1, 0, 0, "", true, true, kOrigin));
  EXPECT_TRUE(panel.icon.IsHidden());
  EXPECT_TRUE(panel.emblem.IsHidden());
  EXPECT_TRUE(panel.portrait.IsHidden());
  // Without the picture holder nothing is shown and nothing breaks.
  DictCharaPanel bare;
  EXPECT_FALSE(DrawDictCharaPanel(-7, nullptr, &bare, -7, 2, 0, 0, nullptr, false, false, kOrigin));
  EXPECT_FALSE(DrawDictCharaPanel(0, "", nullptr, 0, 0, 0, 0, "", false, false, kOrigin));
}

TEST(DictCharaYearsTest, EqualYearsTakeTheBothRowUnlikeAWar) {
  // Without the text tables every row is the empty text: a format without
  // conversions, shown as it is. A war shows equal years once; a character
  // has no such case, so only two zeros leave the year rows.
  char out[32] = "junk";
  FormatDictCharaYears(out, sizeof(out), 208, 208);
  EXPECT_STREQ(out, "");
  FormatDictCharaYears(out, 0, 208, 208);
  FormatDictCharaYears(nullptr, sizeof(out), 208, 208);
}

}  // namespace
