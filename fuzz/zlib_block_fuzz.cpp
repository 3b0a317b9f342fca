// A length-prefixed zlib block read from a stream, as the archive's block
// reader reads each block of a compressed entry: into an output of a given
// capacity, with a work area of a given size as zlib's only memory.
//
// Input: the output capacity and the work size (two little-endian words,
// each held to what the archive's largest block needs), then the stream.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/files/zlib_block.h"
#include "fuzz/support/fuzz_world.h"

namespace {

// The archive's largest block is 1 MiB; its work area 2 MiB.
constexpr uint32_t kLargestOutput = 1u << 20;
constexpr uint32_t kLargestWork = 2u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > UINT32_MAX) return 0;
  const fuzz::Part sizes{data, 8};
  const uint32_t capacity = std::min(fuzz::Word(sizes, 0), kLargestOutput);
  const uint32_t workSize = std::min(fuzz::Word(sizes, 4), kLargestWork);
  hxgl::CByteArrayInputStream stream;
  if (!stream.Open(data + 8, static_cast<uint32_t>(size - 8))) return 0;
  // Taken once at their largest; each input uses their last bytes, so that
  // a write past the sizes it gives runs off the end of the block.
  static const std::unique_ptr<uint8_t[]> outputs(new uint8_t[kLargestOutput]);
  static const std::unique_ptr<uint8_t[]> works(new uint8_t[kLargestWork]);
  uint8_t* output = outputs.get() + (kLargestOutput - capacity);
  uint8_t* work = works.get() + (kLargestWork - workSize);
  uint32_t outputSize = capacity;
  uint32_t consumed = 0;
  const bool read = hxgl::ReadZlibBlock(output, &outputSize, &stream, &consumed, work, workSize);
  if (outputSize > capacity || consumed > size - 8 || (!read && outputSize != 0)) __builtin_trap();
  return 0;
}
