#include "game/render/view/view_module_slots.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "engine/core/memory/program_heap.h"
#include "game/render/view/view_module_base.h"

namespace {

std::string g_viewTrace;

class TracedModule final : public CViewModuleBase {
 public:
  ~TracedModule() override { g_viewTrace += "destroy" + std::to_string(slot) + " "; }
  void Enter(uint8_t) override {}
  void Leave() override { g_viewTrace += "leave" + std::to_string(slot) + " "; }
  void Update() override {}
  void Apply() override {}
  void Commit() override {}
};
static_assert(FitsViewModuleStorage<TracedModule>());

// A kind with state of its own does not fit the base-sized block: its
// build in a slot would stop at compile time.
class WiderModule final : public CViewModuleBase {
 public:
  void Enter(uint8_t) override {}
  void Leave() override {}
  void Update() override {}
  void Apply() override {}
  void Commit() override {}
  float path[4] = {};
};
static_assert(!FitsViewModuleStorage<WiderModule>());

class ViewModuleSlotsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 1u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    g_viewTrace.clear();
  }
  void TearDown() override { DestroyViewModuleSlots(); }
};

TEST_F(ViewModuleSlotsTest, ReleaseTakesSlotOneFirstAndGivesEveryBlockBack) {
  CBlockHeap& heap = GetProgramHeap().heap;
  const uint32_t empty = heap.GetFreeBytes();
  ViewModuleSlots* slots = CreateViewModuleSlots();
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(GetViewModuleSlots(), slots);
  EXPECT_EQ(slots->pendingKind[0], -1);
  EXPECT_EQ(slots->keepCamera[1], 1);
  EXPECT_EQ(slots->defeatTarget[1], -1);
  EXPECT_EQ(slots->frameStep[0], 1.0f);
  slots->AllocateStorage();
  ASSERT_NE(slots->storage[0], nullptr);
  ASSERT_NE(slots->storage[1], nullptr);
  void* kept = slots->storage[0];
  slots->AllocateStorage();  // a slot keeps its block
  EXPECT_EQ(slots->storage[0], kept);
  for (int32_t s = 0; s < kViewModuleSlotCount; ++s) {
    TracedModule* module = new (slots->storage[s]) TracedModule();
    module->slot = s;
    slots->active[s] = module;
    slots->pendingKind[s] = 4;
    slots->previousKind[s] = 0;
    slots->keepCamera[s] = 0;
    slots->frameStep[s] = 2.0f;
  }
  slots->Release();
  EXPECT_EQ(g_viewTrace, "leave1 destroy1 leave0 destroy0 ");
  for (int32_t s = 0; s < kViewModuleSlotCount; ++s) {
    EXPECT_EQ(slots->active[s], nullptr);
    EXPECT_EQ(slots->storage[s], nullptr);
    EXPECT_EQ(slots->pendingKind[s], -1);
    EXPECT_EQ(slots->previousKind[s], -1);
    EXPECT_EQ(slots->keepCamera[s], 1);
    EXPECT_EQ(slots->frameStep[s], 1.0f);
  }
  DestroyViewModuleSlots();
  EXPECT_EQ(GetViewModuleSlots(), nullptr);
  EXPECT_EQ(heap.GetFreeBytes(), empty);
  DestroyViewModuleSlots();  // nothing left: nothing happens
}

TEST_F(ViewModuleSlotsTest, AShortHeapLeavesNoObjectAndACreateReplacesTheOldOne) {
  CBlockHeap& heap = GetProgramHeap().heap;
  const uint32_t empty = heap.GetFreeBytes();
  ViewModuleSlots* first = CreateViewModuleSlots();
  ASSERT_NE(first, nullptr);
  first->AllocateStorage();
  ViewModuleSlots* second = CreateViewModuleSlots();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->storage[0], nullptr);
  DestroyViewModuleSlots();
  EXPECT_EQ(heap.GetFreeBytes(), empty);

  alignas(16) static uint8_t tiny[64];
  ASSERT_TRUE(heap.Init(tiny, sizeof tiny));
  EXPECT_EQ(CreateViewModuleSlots(), nullptr);
  EXPECT_EQ(GetViewModuleSlots(), nullptr);
}

}  // namespace
