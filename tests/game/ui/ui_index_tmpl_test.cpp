// The index of K column heads: what a fresh index holds, and how the
// generic index drawing treats an index without entries and an entry that
// switches between its frame and its text.

#include "game/ui/ui_index_tmpl.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/engine/core/program_heap_arena.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stepped_text_colours.h"

namespace {

template <int32_t K>
class CountingIndex : public CUiIndexTmpl<K> {
 public:
  void BeforeDraw() override { ++prepared; }
  int32_t prepared = 0;
};

class IndexTmplTest : public ProgramHeapArenaTest {
 protected:
  void SetUp() override {
    ProgramHeapArenaTest::SetUp();
    ASSERT_TRUE(Create2DDrawList());
    SetFrameRate(1);
  }
  void TearDown() override { DestroyDrawList(); }
};

template <int32_t K>
void ExpectFreshEntries() {
  SCOPED_TRACE(K);
  CUiIndexTmpl<K> index;
  ASSERT_EQ(index.entryCount, K);
  ASSERT_EQ(index.entries, &index.entryStore[0]);
  for (int32_t i = 0; i < K; ++i) {
    const ListIndexEntry& e = index.entries[i];
    EXPECT_EQ(e.text, nullptr);
    EXPECT_FLOAT_EQ(e.width, 200.0f);
    EXPECT_FLOAT_EQ(e.glyphSize.x, 24.0f);
    EXPECT_FLOAT_EQ(e.glyphSize.y, 24.0f);
    EXPECT_EQ(e.alignment, 0);
    EXPECT_FALSE(e.framed);
  }
}

TEST_F(IndexTmplTest, AnIndexPointsAtItsOwnEntriesWithTheirDefaults) {
  ExpectFreshEntries<1>();
  ExpectFreshEntries<2>();
  ExpectFreshEntries<3>();
  ExpectFreshEntries<4>();
  ExpectFreshEntries<5>();
  CUiIndexTmpl<0> none;
  EXPECT_EQ(none.entries, nullptr);
  EXPECT_EQ(none.entryCount, 0);
}

// Nothing to lay out: the drawing runs BeforeDraw (where an index with
// primitives of its own draws them) and queues nothing itself.
TEST_F(IndexTmplTest, AnIndexWithoutEntriesOnlyPreparesItself) {
  CountingIndex<0> index;
  index.x = 40.0f;
  index.y = 30.0f;
  DrawListIndex(&index);
  DrawListIndex(&index);
  EXPECT_EQ(index.prepared, 2);
  EXPECT_EQ(Get2DDrawListCount(), 0);
}

// Each entry is placed at the index position plus its own, shows exactly
// one of its frame and its label, and is queued as one range; clearing the
// framed flag brings the text back.
TEST_F(IndexTmplTest, AFramedEntryShowsItsFrameOnlyUntilTheFlagIsCleared) {
  CountingIndex<3> index;
  index.x = 100.0f;
  index.y = 20.0f;
  index.entries[0].x = 5.0f;
  index.entries[0].framed = true;
  index.entries[0].width = 268.0f;
  index.entries[1].x = 60.0f;
  index.entries[1].y = 4.0f;
  index.entries[1].text = "";
  index.entries[2].framed = true;

  struct Step {
    bool framed0, framed2;
  };
  const Step steps[] = {{true, true}, {false, true}, {true, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.framed0 << s.framed2);
    Reset2DDrawList();
    index.entries[0].framed = s.framed0;
    index.entries[2].framed = s.framed2;
    DrawListIndex(&index);
    const bool framed[] = {s.framed0, false, s.framed2};
    for (int32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const ListIndexEntry& e = index.entries[i];
      EXPECT_EQ(e.frame.IsHidden(), !framed[i]);
      EXPECT_EQ(e.label.IsHidden(), framed[i]);
      EXPECT_TRUE(IsRangeQueued(&e.frame, &e.label + 1));
    }
    EXPECT_EQ(Get2DDrawListCount(), 3);
  }
  EXPECT_EQ(index.prepared, 3);
  // The framed first entry stretches from its place over its width.
  index.entries[0].framed = true;
  DrawListIndex(&index);
  EXPECT_FLOAT_EQ(index.entries[0].frame.x0, 105.0f);
  EXPECT_FLOAT_EQ(index.entries[0].frame.x1, 373.0f);
}

// Every heading's text takes colour 1 with shadow 14, whatever the entry
// holds; its own word picks the alignment only.
class IndexHeadingTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(CreateTextArena());
    ui_->textColours = &SteppedTextColours;
  }
  void TearDown() override {
    ReleaseTextArena();
    DestroyDrawList();
  }

  ScopedProgramHeap heap_{16u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(IndexHeadingTextTest, EveryHeadingTextIsLaidInColourOne) {
  CountingIndex<2> index;
  index.entries[0].text = "AB";
  index.entries[1].text = "CD";
  index.entries[1].alignment = 1;
  DrawListIndex(&index);
  const PrimColor one = GetTextColourEntry(1);
  const PrimColor shadow = GetTextColourEntry(14);
  for (const ListIndexEntry& e : index.entryStore) {
    ASSERT_GT(e.label.count, 0);
    EXPECT_EQ(e.label.quads[0].colour.r, one.r);
    EXPECT_EQ(e.label.quads[0].shadowColour.r, shadow.r);
  }
}

}  // namespace
