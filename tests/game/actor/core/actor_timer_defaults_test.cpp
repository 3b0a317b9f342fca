/*
 * Checks the start value InitActorTimerDefaults writes to each word of an ActorTimerRecord, and
 * that it accepts a null record.
 */
#include "game/actor/core/actor_timer_defaults.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ActorTimerDefaultsTest, EveryWordGetsItsStartValue) {
  const int32_t expected[kActorTimerWords] = {450, 450, 0,   0, 450, 0, 0,    450, 450, 50,
                                              450, 20,  450, 450, 450, 450, 0, 600, 0,   0,
                                              0,   0,   450, 0,   1800, 0,   0, 0,   0};
  ActorTimerRecord record;
  // The non-zero fill gives the expected zeros meaning: a word left unwritten would read
  // 0x5A5A5A5A, not 0.
  std::memset(&record, 0x5A, sizeof(record));  // leftovers of an earlier actor
  InitActorTimerDefaults(&record);
  for (int32_t i = 0; i < kActorTimerWords; ++i) EXPECT_EQ(record.ticks[i], expected[i]) << "word " << i;
  // The words the shorter and longer timers sit in.
  EXPECT_EQ(record.ticks[9], 50);
  EXPECT_EQ(record.ticks[11], 20);
  EXPECT_EQ(record.ticks[17], 600);
  EXPECT_EQ(record.ticks[24], 1800);
  // Passes by returning without a crash.
  InitActorTimerDefaults(nullptr);
}

}  // namespace
