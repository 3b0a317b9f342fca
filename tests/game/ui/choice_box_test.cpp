// The centred choice box: its rectangle from the widest text and the row
// count, where each row's highlight and text go, which highlight pulses,
// what is queued, and the counts it refuses.

#include "game/ui/choice_box.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/core/memory/program_heap.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"

namespace {

TEST(ChoiceBoxRectTest, CentresTheBoxOnTheScreen) {
  struct Case {
    int32_t glyphs, count;
    ChoiceBoxRect rect;
  } cases[] = {
      {5, 2, {536, 286, 208, 148}},
      {0, 0, {596, 338, 88, 44}},
      {1, 1, {584, 312, 112, 96}},
      {2, 4, {572, 234, 136, 252}},
      // Twenty rows are taller than the screen: the box starts above it.
      {10, 20, {476, -182, 328, 1084}},
  };
  for (const Case& c : cases) {
    const ChoiceBoxRect r = GetChoiceBoxRect(c.glyphs, c.count);
    EXPECT_EQ(r.x, c.rect.x) << c.glyphs << " " << c.count;
    EXPECT_EQ(r.y, c.rect.y) << c.glyphs << " " << c.count;
    EXPECT_EQ(r.width, c.rect.width) << c.glyphs << " " << c.count;
    EXPECT_EQ(r.height, c.rect.height) << c.glyphs << " " << c.count;
  }
}

class ChoiceBoxDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(HeapArena(), kHeapBytes));
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(CreateTextArena());
    Reset2DDrawList();
  }
  void TearDown() override {
    Reset2DDrawList();
    DestroyDrawList();
    ReleaseTextArena();
    GetProgramHeap().heap.Init(nullptr, 0);
  }
  // The frame's text arena lives on the program heap.
  static constexpr uint32_t kHeapBytes = 4u << 20;
  static uint8_t* HeapArena() {
    alignas(16) static uint8_t arena[kHeapBytes];
    return arena;
  }

  std::unique_ptr<ChoiceBoxPrims> prims = std::make_unique<ChoiceBoxPrims>();
};

TEST_F(ChoiceBoxDrawTest, LaysOutTheRowsUnderTheWidestTextAndQueuesTheWholeBlock) {
  const char* texts[] = {"abc", "abcde", nullptr};
  ASSERT_TRUE(DrawChoiceBox(prims.get(), texts, 3, 1, 0));
  // Five glyphs wide, three rows: 208 x 200 at (536, 260).
  EXPECT_FLOAT_EQ(prims->frame.x0, 536.0f);
  EXPECT_FLOAT_EQ(prims->frame.y0, 260.0f);
  EXPECT_FLOAT_EQ(prims->frame.x1, 744.0f);
  EXPECT_FLOAT_EQ(prims->frame.y1, 460.0f);
  EXPECT_FALSE(prims->frame.IsHidden());
  for (int32_t i = 0; i < 3; ++i) {
    for (const CPrimStretch9& h : prims->highlights[i]) {
      EXPECT_FLOAT_EQ(h.x0, 558.0f) << i;
      EXPECT_FLOAT_EQ(h.x1, 558.0f + 164.0f) << i;
      EXPECT_FLOAT_EQ(h.y0, 282.0f + 52.0f * i) << i;
      EXPECT_FLOAT_EQ(h.y1, 334.0f + 52.0f * i) << i;
    }
    EXPECT_FALSE(prims->highlights[i][0].IsHidden()) << "every row's plate shows";
    EXPECT_EQ(prims->highlights[i][1].IsHidden(), i != 1) << "only the selected row pulses";
    EXPECT_EQ(prims->highlights[i][2].IsHidden(), i != 1);
    EXPECT_FALSE(prims->fonts[i].IsHidden()) << i;
  }
  // Each text is centred over the middle of the text area, x = 640, and
  // stands 36 below its row's top.
  for (int32_t i = 0; i < 2; ++i) {
    const CPrimFont& font = prims->fonts[i];
    ASSERT_GT(font.count, 0) << i;
    // The glyph cells overhang their advance a little.
    EXPECT_NEAR((font.quads[0].x0 + font.quads[font.count - 1].x1) / 2.0f, 640.0f, 1.0f) << i;
    EXPECT_FLOAT_EQ(font.quads[0].y0, 296.0f + 52.0f * i) << i;
  }
  ASSERT_EQ(Get2DDrawListCount(), 1);
  const DrawEntry2D* entry = Get2DDrawEntry(0);
  EXPECT_EQ(entry->first, &prims->frame);
  EXPECT_EQ(entry->end, prims.get() + 1);
  EXPECT_EQ(entry->layer, kDrawLayerAll);
}

TEST_F(ChoiceBoxDrawTest, RowsBeyondTheCountAreLeftAsTheyWere) {
  prims->fonts[2].SetHidden(true);
  prims->highlights[2][0].SetHidden(true);
  prims->highlights[2][0].x0 = -5.0f;
  const char* texts[] = {"a", "b"};
  ASSERT_TRUE(DrawChoiceBox(prims.get(), texts, 2, 0, 17));
  EXPECT_TRUE(prims->fonts[2].IsHidden());
  EXPECT_TRUE(prims->highlights[2][0].IsHidden());
  EXPECT_FLOAT_EQ(prims->highlights[2][0].x0, -5.0f);
  // A selected row outside the count highlights nothing.
  Reset2DDrawList();
  ASSERT_TRUE(DrawChoiceBox(prims.get(), texts, 2, 5, 0));
  EXPECT_TRUE(prims->highlights[0][1].IsHidden());
  EXPECT_TRUE(prims->highlights[1][1].IsHidden());
}

TEST_F(ChoiceBoxDrawTest, RefusedCountsAndAFullListQueueNothing) {
  const char* texts[21] = {};
  for (const char*& t : texts) t = "x";
  prims->frame.x0 = -9.0f;
  for (int32_t count : {21, -1}) {
    EXPECT_FALSE(DrawChoiceBox(prims.get(), texts, count, 0, 0)) << count;
    EXPECT_EQ(Get2DDrawListCount(), 0) << count;
    EXPECT_FLOAT_EQ(prims->frame.x0, -9.0f) << "nothing laid out for " << count;
  }
  EXPECT_FALSE(DrawChoiceBox(nullptr, texts, 2, 0, 0));

  // An empty box is the bare frame, still queued.
  EXPECT_TRUE(DrawChoiceBox(prims.get(), nullptr, 0, 0, 0));
  EXPECT_FLOAT_EQ(prims->frame.x0, 596.0f);

  Reset2DDrawList();
  static int32_t filler;
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&filler, &filler + 1, 0));
  EXPECT_FALSE(DrawChoiceBox(prims.get(), texts, 20, 0, 0));
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
}

TEST_F(ChoiceBoxDrawTest, TheBlockGoesOnTheLayerOverride) {
  Set2DLayerOverride(3);
  const char* texts[] = {"a"};
  ASSERT_TRUE(DrawChoiceBox(prims.get(), texts, 1, 0, 0));
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->layer, 3);
}

}  // namespace
