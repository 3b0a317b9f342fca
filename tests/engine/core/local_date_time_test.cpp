// The local date and time in its five-word form.

#include "engine/core/local_date_time.h"

#include <gtest/gtest.h>

#include "pf/os/time.h"

namespace {

TEST(LocalDateTime, StoresTheFirstFiveFieldsWidened) {
  // Tests run with TZ=UTC, so local time is the pinned UTC time.
  pf::os::FileTime pinned = 0;
  ASSERT_TRUE(pf::os::SystemTimeToFileTime({2024, 2, 4, 29, 23, 59, 58, 250}, &pinned));
  pf::os::SetFixedSystemTime(pinned);
  DateTimeWords words{};
  StoreLocalDateTime(&words);
  pf::os::SetFixedSystemTime(0);
  EXPECT_EQ(words.year, 2024);
  EXPECT_EQ(words.month, 2);
  EXPECT_EQ(words.day, 29);
  EXPECT_EQ(words.hour, 23);
  EXPECT_EQ(words.minute, 59);

  // The copy widens without sign: a 16-bit field above 32,767 stays positive.
  const LocalDateTime from{65535, 12, 31, 0, 40000, 1, 2};
  CopyDateTime(&words, &from);
  EXPECT_EQ(words.year, 65535);
  EXPECT_EQ(words.minute, 40000);
  CopyDateTime(&words, nullptr);
  CopyDateTime(nullptr, &from);
  StoreLocalDateTime(nullptr);
  EXPECT_EQ(words.year, 65535);
}

}  // namespace
