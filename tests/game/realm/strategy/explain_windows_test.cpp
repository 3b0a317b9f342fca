// The explanation panels: the stratagem kinds' ids, the numbers each kind
// puts into its text, the panel's frames, and the plant explanation's rows.

#include "game/realm/strategy/explain_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/game/ui/text_window_fixture.h"

namespace {

// The id is 112 plus the kind for kinds 0 to 11; a kind on either side of that range gives -1.
TEST(ExplainCode, KindsZeroToElevenNameTheStratagems) {
  const int32_t cases[][2] = {{0, 112}, {5, 117}, {11, 123}, {-1, -1}, {12, -1}, {1000, -1}};
  for (const auto& c : cases) EXPECT_EQ(GetExplainCode(c[0]), c[1]) << c[0];
}

class ExplainWindowTest : public TextWindowFixture {
 protected:
  // Realm parameter rows 46..49 hold 2.5, 3.9, -4.2 and 7.
  void StartWithFormats() {
    // Parameters are stored in thousandths, so 2500 stands for 2.5. The format row is 21246 plus
    // the kind, which puts kind 11 at 21257.
    Start({{46, 2500}, {47, 3999}, {48, -4200}, {49, 7000}},
          {{21246, "a%d"}, {21247, "b%d"}, {21248, "c%d"}, {21249, "%d/%d/%d"}, {21257, "k%dk"}});
  }
};

// Numbers are cut toward zero, not rounded: 3.999 prints as 3 and -4.2 as -4. Kind 4 has no format
// loaded here, so its text shows its row, 21246 + 4 = 21250.
TEST_F(ExplainWindowTest, EachKindFormatsTheNumbersItNames) {
  StartWithFormats();
  struct Case {
    int32_t kind;
    const char* text;
  } const cases[] = {
      {0, "a2"}, {1, "b3"}, {2, "c-4"},
      {3, "7/7/7"},      // row 49 three times
      {4, "M21250"},     // no number asked, none given
      {11, "k0k"},       // asks for one, is given none
      {-1, ""}, {12, ""},
  };
  for (const Case& c : cases) {
    CDominyExplainWindow window;
    window.kind = c.kind;
    char out[kExplainTextBytes];
    // The buffer starts non-empty, so the kinds without a text pass only if the call really writes
    // an empty string.
    out[0] = 'x';
    window.FormatExplanation(out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.kind;
  }
}

TEST_F(ExplainWindowTest, ThePanelIsDrawnOnlyForAStratagemKind) {
  StartWithFormats();
  CDominyExplainWindow window;
  PlaceDominyWindow(&window, 97.0f, 429.0f);
  window.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), 0) << "kind -1 draws nothing";

  window.kind = 3;
  window.DrawContents();
  // The panel is queued as one range from the first frame through the fifth font, so these members
  // must stay next to each other in this order.
  ASSERT_TRUE(QueuedRange(&window.frames[0], &window.fonts[4] + 1));
  const CPrimStretch9& outer = window.frames[0];
  const CPrimStretch9& inner = window.frames[1];
  EXPECT_FLOAT_EQ(outer.x0, 97.0f);
  EXPECT_FLOAT_EQ(outer.x1 - outer.x0, 488.0f);
  EXPECT_FLOAT_EQ(outer.y1 - outer.y0, 186.0f);
  // The inner frame sits 16 inside the outer one on every side: 97 + 16 = 113 across, 429 + 16 =
  // 445 down, and 488 - 32 = 456 wide.
  EXPECT_FLOAT_EQ(inner.x0, 113.0f);
  EXPECT_FLOAT_EQ(inner.y0, 445.0f);
  EXPECT_FLOAT_EQ(inner.x1 - inner.x0, 456.0f);
  EXPECT_FLOAT_EQ(inner.y1 - inner.y0, 154.0f);
  EXPECT_EQ(Text(window.fonts[0]), "7/7/7");
}

// The text row is 16167 plus the plant, and 22745 is the last row that yields a text, so plant
// 6578 still has one and 6579 does not.
TEST_F(ExplainWindowTest, APlantShowsItsRowAndAnEmptyTextPastTheTable) {
  Start();
  struct Case {
    int32_t plant;
    const char* text;
  } const cases[] = {{0, "M16167"}, {5, "M16172"}, {22745 - 16167, "M22745"}, {22746 - 16167, ""}};
  for (const Case& c : cases) {
    CPlantExplainWindow window;
    window.plant = c.plant;
    PlaceDominyWindow(&window, 10.0f, 20.0f);
    Reset2DDrawList();
    window.DrawContents();
    EXPECT_EQ(Text(window.prims.text), c.text) << c.plant;
    // Unlike the stratagem panel, this one is queued even when its text is empty.
    EXPECT_TRUE(QueuedRange(&window.prims.frame, &window.prims + 1)) << c.plant;
    EXPECT_FLOAT_EQ(window.prims.frame.x1 - window.prims.frame.x0, 516.0f);
    EXPECT_FLOAT_EQ(window.prims.frame.y1 - window.prims.frame.y0, 110.0f);
  }
}

}  // namespace
