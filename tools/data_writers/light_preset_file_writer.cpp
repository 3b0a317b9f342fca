/*
 * Sizes the buffer to the data offset first, so the header and padding start as zeros, then
 * appends the records.
 */
#include "tools/data_writers/light_preset_file_writer.h"

#include <stdexcept>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

std::vector<uint8_t> BuildLightPresetFile(const std::vector<LightPresetRecord>& records, uint32_t dataOffset) {
  constexpr uint32_t kHeaderBytes = 16;
  // This also guarantees room for the word at bytes 12..15; exactly 16 passes and leaves no
  // padding.
  if (dataOffset < kHeaderBytes) throw std::invalid_argument("light-preset data offset inside the header");
  std::vector<uint8_t> out(dataOffset, 0);
  PutLe(&out, 12, dataOffset, 4);
  for (const LightPresetRecord& record : records) out.insert(out.end(), record.begin(), record.end());
  return out;
}

}  // namespace datawriters
