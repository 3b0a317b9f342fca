/*
 * Pins the save type table: the size, directory and required stamp per type, and what the lookups
 * return for a type without a row.
 */
#include "game/data/save/save_types.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(SaveTypes, SizesDirectoriesAndStampsPerType) {
  struct Case {
    int32_t type;
    uint32_t size;
    const char* directory;
    uint32_t stamp;
  };
  // Types 3, 8 and 9 share a directory and a size and differ in the stamp: 3 requires 0x140828F1,
  // 8 and 9 require 0x140904F0.
  const Case cases[] = {
      {0, 217676, "Saves\\SYSTEM", 0x140828F1u},
      {1, 1075640, "Saves\\DOMINY", 0x140828F1u},
      {2, 1075640, "Saves\\QUICK", 0x140828F1u},
      {3, 196, "Saves\\EDITBUSHOU", 0x140828F1u},
      {4, 68, "Saves\\EDITTEAM", 0x140828F1u},
      {5, 286252, "Saves\\EDITSCENARIO", 0x140828F1u},
      {6, 217680, "Saves\\SYSTEM_FREEPLAY", 0x140904F0u},
      {7, 178708, "Saves\\SYSTEM_EDITTRIAL", 0x140904F0u},
      {8, 196, "Saves\\EDITBUSHOU", 0x140904F0u},
      {9, 196, "Saves\\EDITBUSHOU", 0x140904F0u},
      {10, 104830, "", 0},
      {11, 20658, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const SaveTypeInfo* info = GetSaveTypeInfo(c.type);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(GetSaveSize(c.type), c.size);
    EXPECT_STREQ(info->directory, c.directory);
    EXPECT_EQ(info->requiredStamp, c.stamp);
  }
}

TEST(SaveTypes, OutOfRangeTypesHaveNoRowAndTheEditOfficerSize) {
  for (int32_t type : {-1, 12, 1000}) {
    EXPECT_EQ(GetSaveTypeInfo(type), nullptr);
    // The fallback equals the size of type 3, so a size cannot show that a type is valid; a null
    // GetSaveTypeInfo does.
    EXPECT_EQ(GetSaveSize(type), 196u);
  }
  EXPECT_EQ(GetLargestSaveSize(), 1075640u);
}

}  // namespace
