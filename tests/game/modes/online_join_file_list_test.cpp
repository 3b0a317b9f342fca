// The online lobby's officer file list: which items the refresh greys out,
// how far it reaches into lists of other capacities, and a missing table.

#include "game/modes/online_join_file_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/core/memory/program_heap.h"
#include "game/app/edit_systems.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"
#include "game/ui/list_data_base.h"
#include "game/ui/list_model/ui_list_tmpl.h"

namespace {

class OnlineJoinFileListTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 2u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    ASSERT_TRUE(CreateEditTable());
  }
  void TearDown() override { DestroyEditSystems(); }

  static void SetInUse(int32_t n, bool on) {
    EditOfficerRecord* record = GetEditTableOfficer(n);
    ASSERT_NE(record, nullptr);
    SetEditOfficerInUse(&record->data, on);
  }
  template <typename List>
  static bool Disabled(const List& list, int32_t id) {
    return TestListBit(list, list.disabledBits, id);
  }
};

TEST_F(OnlineJoinFileListTest, OnlyRecordsInUseStayEnabled) {
  for (const int32_t n : {0, 2, 500, 849, 850, 1199}) SetInUse(n, true);
  auto list = std::make_unique<CUiListTmpl<850, 10>>();
  // Stale bits from an earlier visit are overwritten both ways.
  UiListBase::SetDisabledBit(list.get(), 0, true);
  UiListBase::SetDisabledBit(list.get(), 1, false);
  RefreshOnlineJoinFileList(list.get());
  for (int32_t id = 0; id < 850; ++id) {
    const bool inUse = id == 0 || id == 2 || id == 500 || id == 849;
    EXPECT_EQ(Disabled(*list, id), !inUse) << id;
  }
  // A record that went out of use is greyed on the next refresh.
  SetInUse(500, false);
  RefreshOnlineJoinFileList(list.get());
  EXPECT_TRUE(Disabled(*list, 500));
  EXPECT_FALSE(Disabled(*list, 849));
}

// A list of 10 changes ids 0..9 only; a larger list keeps its bits from
// 850 on.
TEST_F(OnlineJoinFileListTest, OnlyIdsBelowTheCapacityAndBelow850Change) {
  SetInUse(3, true);
  CUiListTmpl<10, 4> small;
  RefreshOnlineJoinFileList(&small);
  for (int32_t id = 0; id < 10; ++id) EXPECT_EQ(Disabled(small, id), id != 3) << id;

  auto large = std::make_unique<CUiListTmpl<900, 10>>();
  UiListBase::SetDisabledBit(large.get(), 860, true);
  RefreshOnlineJoinFileList(large.get());
  EXPECT_TRUE(Disabled(*large, 849));
  EXPECT_FALSE(Disabled(*large, 850)) << "beyond the officer files";
  EXPECT_TRUE(Disabled(*large, 860)) << "left alone";
  EXPECT_FALSE(Disabled(*large, 899));
  RefreshOnlineJoinFileList(nullptr);
}

TEST_F(OnlineJoinFileListTest, WithoutTheEditTableEveryFileIsGreyed) {
  DestroyEditSystems();
  CUiListTmpl<20, 4> list;
  RefreshOnlineJoinFileList(&list);
  for (int32_t id = 0; id < 20; ++id) EXPECT_TRUE(Disabled(list, id)) << id;
}

}  // namespace
