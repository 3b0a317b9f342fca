// The battle AI parameter file read from outside bytes: the container
// checked, each of the three tables taking at most its own size.
//
// Input: the parameter file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/battle/sim/ai_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  static UnitCategoryTable table;
  std::memset(&table, 0xA5, sizeof table);
  if (!ParseAiParameters(data, static_cast<uint32_t>(size), &table)) {
    // A refused file leaves the table untouched.
    for (size_t i = 0; i < sizeof table; ++i) {
      if (reinterpret_cast<const uint8_t*>(&table)[i] != 0xA5) {
        std::fprintf(stderr, "fuzz: a refused file changed the table\n");
        std::abort();
      }
    }
    return 0;
  }
  for (int32_t category = -1; category <= kUnitCategories; ++category) {
    if (GetEngageRange(table, category) < kMinimumEngageRange) {
      std::fprintf(stderr, "fuzz: an engage range below the floor\n");
      std::abort();
    }
  }
  if (table.reactions[31 * kReactionBands].bytes[4] != 1 || table.categories[9].words[1] != 2000) {
    std::fprintf(stderr, "fuzz: the fixed rules did not apply\n");
    std::abort();
  }
  return 0;
}
