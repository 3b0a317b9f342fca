#pragma once
// Leaves the built-in text tables unregistered and invalid around each
// test, so no test sees another's images.

#include <gtest/gtest.h>

#include "game/data/tables/builtin_text_tables.h"

class BuiltinTextFixture : public testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    ReleaseBuiltinTextTables();
    SetBuiltinTextImages(0, {}, {});
  }
};
