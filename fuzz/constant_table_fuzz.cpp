// A shader's constant table alone, the bytes after 'CTAB' in its comment,
// for the shader version it came with; the table's offsets and counts are
// what the blob's framing does not check.
//
// Input: the version token (4 bytes, little-endian), then the table.

#include <cstdint>
#include <string_view>

#include "fuzz/support/fuzz_world.h"
#include "pf/gfx/shader_blob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t version = fuzz::Word({data, size}, 0);
  pf::gfx::ConstantTable table;
  (void)pf::gfx::ParseConstantTable(std::string_view(reinterpret_cast<const char*>(data + 4), size - 4), version,
                                    &table);
  return 0;
}
