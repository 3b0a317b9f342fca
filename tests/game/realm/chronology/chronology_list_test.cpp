// The chronology list: the counting filter's rule, what the model holds
// right after construction (even over a dirty block), the model counting
// entries in once bound, and the title tab's primitives.

#include "game/realm/chronology/chronology_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "game/ui/prim.h"

namespace chrono = dominy::chronology::list;

namespace {

TEST(ChronologyCountFilter, KeepsIdsBelowTheParameter) {
  struct Case {
    int32_t item, parameter;
    bool kept;
  };
  const Case cases[] = {{0, 0, false},      {0, 1, true},        {1997, 1998, true}, {1998, 1998, false},
                        {5, 5, false},      {4, 5, true},        {-1, 0, true},      {3, -1, false},
                        {INT32_MIN, INT32_MIN, false}, {INT32_MIN, 0, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(chrono::CountFilterPredicate(c.item, c.parameter), c.kept) << c.item << " < " << c.parameter;
  }
}

TEST(ChronologyCountFilter, TheSlotIsFixedOverTheListsCapacity) {
  chrono::CCountFilter filter;
  EXPECT_EQ(filter.predicate, &chrono::CountFilterPredicate);
  EXPECT_EQ(filter.parameter, 0);
  EXPECT_EQ(filter.minimum, 0);
  EXPECT_EQ(filter.maximum, chrono::kItemCount);
  EXPECT_TRUE(filter.fixed);
  filter.SetParameter(5000);
  EXPECT_EQ(filter.parameter, 1998);
  filter.SetParameter(-4);
  EXPECT_EQ(filter.parameter, 0);
}

// Built over a block full of stale bytes, as the window's memory may be.
class ChronologyModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_.reset(new (std::align_val_t(alignof(chrono::CMVC))) uint8_t[sizeof(chrono::CMVC)]);
    std::memset(memory_.get(), 0xA5, sizeof(chrono::CMVC));
    model_ = new (memory_.get()) chrono::CMVC();
  }
  void TearDown() override { model_->~CMVC(); }

  struct AlignedDelete {
    void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t(alignof(chrono::CMVC))); }
  };
  std::unique_ptr<uint8_t[], AlignedDelete> memory_;
  chrono::CMVC* model_ = nullptr;
};

TEST_F(ChronologyModelTest, ConstructionWiresTheModelAndClearsEveryEntrySlot) {
  chrono::CMVC& m = *model_;
  EXPECT_EQ(m.list, &m.listData);
  EXPECT_EQ(m.filtering, &m.filteringManager);
  EXPECT_EQ(m.sorting, &m.sortingManager);
  EXPECT_EQ(m.isDisabled, nullptr);
  EXPECT_EQ(m.count, 0);
  EXPECT_EQ(m.viewer.model, &m);

  EXPECT_EQ(m.listData.capacity, 1998);
  EXPECT_EQ(m.listData.lineCount, 10);
  EXPECT_EQ(m.listData.filtering, nullptr) << "bound by the display window";

  const CFilteringManagerBase& f = m.filteringManager;
  EXPECT_EQ(f.filterCount, 1);
  ASSERT_EQ(f.filters[0], &m.filteringManager.count);
  EXPECT_TRUE(f.filters[0]->enabled);
  for (int32_t i = 1; i < kFilterSlotCount; ++i) {
    ASSERT_NE(f.filters[i], nullptr) << i;
    EXPECT_EQ(f.filters[i]->predicate, nullptr) << i;
    EXPECT_FALSE(f.filters[i]->enabled) << i;
  }
  EXPECT_EQ(m.sortingManager.keyCount, 0);

  for (int32_t i = 0; i < chrono::kItemCount; ++i) {
    for (const uint32_t word : m.items[i].words) ASSERT_EQ(word, 0u) << i;
  }
}

// Bound as the display window binds it, the list shows exactly the first n
// entries in stored order once the counting slot is set to n.
TEST_F(ChronologyModelTest, TheBoundListShowsTheCountedEntries) {
  chrono::CMVC& m = *model_;
  m.listData.filtering = m.filtering;
  m.listData.sorting = m.sorting;
  m.listData.isDisabled = m.isDisabled;
  struct Case {
    int32_t parameter;
    int32_t shown;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{37, 37}, Case{1998, 1998}, Case{3000, 1998}}) {
    SCOPED_TRACE(c.parameter);
    m.filteringManager.SetFilterParam(0, c.parameter);
    UiListBase::Rebuild(&m.listData);
    EXPECT_EQ(m.listData.count, c.shown);
    for (int32_t i = 0; i < c.shown; ++i) ASSERT_EQ(m.listData.sequence[i], i);
  }
}

TEST(ChronologyTab, TheTitleBlockHoldsSixConstructedPrimitives) {
  chrono::CTab tab;
  EXPECT_EQ(tab.word, 0);
  EXPECT_EQ(tab.drawMode, -1);
  EXPECT_EQ((tab.frame.header & kPrimKindMask), static_cast<uint32_t>(PRIM_STRETCH9));
  for (const CPrimSprt& sprite : tab.sprites) EXPECT_EQ((sprite.header & kPrimKindMask), static_cast<uint32_t>(PRIM_SPRITE));
  for (const CPrimFont& text : tab.texts) {
    EXPECT_EQ((text.header & kPrimKindMask), static_cast<uint32_t>(PRIM_FONT));
    EXPECT_EQ(text.string, nullptr);
    EXPECT_EQ(text.count, 0);
    EXPECT_EQ(text.alpha, 255);
  }
  EXPECT_EQ(tab.ticks, 0);
}

// Built over stale bytes like the model: the eleven line objects are
// chained first to last and each holds five blank texts.
TEST_F(ChronologyModelTest, TheViewerChainsElevenBlankLines) {
  chrono::CViewer& v = model_->viewer;
  ASSERT_EQ(chrono::CViewer::kLineObjects, 11);
  for (int32_t i = 0; i < chrono::CViewer::kLineObjects; ++i) {
    SCOPED_TRACE(i);
    const chrono::CLine& line = v.lines[i];
    EXPECT_EQ(line.next, i + 1 < chrono::CViewer::kLineObjects ? &v.lines[i + 1] : nullptr);
    EXPECT_FALSE(line.active);
    for (const CPrimFont& text : line.texts) {
      EXPECT_EQ((text.header & kPrimKindMask), static_cast<uint32_t>(PRIM_FONT));
      EXPECT_EQ(text.string, nullptr);
      EXPECT_EQ(text.alpha, 255);
    }
  }
}

}  // namespace
