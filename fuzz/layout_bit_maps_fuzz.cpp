// The stage layout's bit-map image as the layout file holds it: copied
// into a bit-map block, which a refused image must leave as it was.
//
// Input: the image (a container of the three maps).

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/stage/stage_layout.h"

namespace {

// The three maps and a table: a valid image is about 450 KB.
constexpr uint32_t kLargestImage = 1u << 20;
constexpr uint8_t kUntouched = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestImage) return 0;
  std::vector<uint8_t> block(kStageBitMapBytes, kUntouched);
  const bool copied = CopyLayoutBitMaps(block.data(), data, static_cast<uint32_t>(size));
  if (!copied) {
    for (uint8_t byte : block) {
      if (byte != kUntouched) __builtin_trap();
    }
  }
  return 0;
}
