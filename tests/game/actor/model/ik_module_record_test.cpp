/*
 * Fills each record with 0x7F bytes, runs its initialiser and compares the whole record as 32-bit
 * words with an expected run-length image, so a skipped word shows up as 0x7F7F7F7F.
 */
#include "game/actor/model/ik_module_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kOne = 0x3F800000u;  // 1.0f

std::vector<uint32_t> Words(const void* record, size_t bytes) {
  // bytes must be a multiple of 4, as the division rounds down but the copy does not.
  std::vector<uint32_t> words(bytes / 4);
  std::memcpy(words.data(), record, bytes);
  return words;
}

// `runs` of {count, value} laid end to end.
std::vector<uint32_t> Runs(std::initializer_list<std::pair<int, uint32_t>> runs) {
  std::vector<uint32_t> words;
  for (const auto& [count, value] : runs) words.insert(words.end(), count, value);
  return words;
}

TEST(IkModuleRecordTest, WeightsStartFullWithTheWordsBeforeThemCleared) {
  IkWeightRecord record;
  std::memset(&record, 0x7F, sizeof(record));
  InitIkWeights(&record);
  EXPECT_EQ(Words(&record, sizeof(record)), Runs({{7, 0u}, {5, kOne}}));
  InitIkWeights(nullptr);
}

TEST(IkModuleRecordTest, TheModuleHasThreeFullWeightGroupsAndEverythingElseCleared) {
  IkModuleRecord module;
  std::memset(&module, 0x7F, sizeof(module));
  InitIkModule(&module);
  // The runs add up to 48 words and vectors of unequal length differ, so this also fixes the
  // record at 192 bytes.
  EXPECT_EQ(Words(&module, sizeof(module)),
            Runs({{2, 0u}, {8, 0u}, {5, kOne}, {7, 0u}, {5, kOne}, {7, 0u}, {5, kOne}, {9, 0u}}));
  EXPECT_EQ(module.weights1[4], 1.0f);
  EXPECT_EQ(module.tail[8], 0);
  InitIkModule(nullptr);
}

}  // namespace
