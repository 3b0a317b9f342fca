#pragma once
// What the edit-mode list tests share: the game state with the edit table
// made for each test, and the count of the items a list filter keeps.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/app/edit_table.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace edit_lists {

using FilterFn = bool (*)(int32_t, int32_t);

// How many items of first..last `filter` keeps with `parameter`.
inline int32_t CountKept(FilterFn filter, int32_t first, int32_t last, int32_t parameter) {
  int32_t kept = 0;
  for (int32_t item = first; item <= last; ++item) kept += filter(item, parameter) ? 1 : 0;
  return kept;
}

class EditTableTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    ASSERT_TRUE(CreateEditTable());
  }
  void TearDown() override {
    DestroyEditTable();
    StateRulesTest::TearDown();
  }
};

}  // namespace edit_lists
