/*
 * Writes a fixed table of sizes and offsets, then the shaders end to end.
 */
#include "tools/data_writers/ui_shader_file_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

std::vector<uint8_t> BuildUiShaderFile(const std::array<std::vector<uint8_t>, kUiShaderFileShaders>& shaders) {
  std::vector<uint8_t> out;
  // The first shader starts behind the 64-byte table; an empty one shares its offset with the
  // next.
  uint32_t offset = kUiShaderFileShaders * 8;
  for (const std::vector<uint8_t>& shader : shaders) {
    AppendLe(&out, shader.size(), 4);
    AppendLe(&out, offset, 4);
    offset += static_cast<uint32_t>(shader.size());
  }
  for (const std::vector<uint8_t>& shader : shaders) out.insert(out.end(), shader.begin(), shader.end());
  return out;
}

}  // namespace datawriters
