/*
 * Appends the block front to back in a single pass, so the order of the calls is the byte order.
 */
#include "tools/data_writers/stage_light_group_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

std::vector<uint8_t> BuildStageLightGroupBlock(const std::vector<StageLightGroupSpec>& groups,
                                               const std::string& version, int64_t countWord) {
  std::vector<uint8_t> out;
  // Any negative countWord selects the real count; 0 is an override and writes a zero count with
  // the records still following.
  AppendLe(&out, countWord < 0 ? groups.size() : static_cast<uint64_t>(countWord), 4);
  // Short versions are padded with zeros, longer ones cut.
  for (size_t i = 0; i < 4; ++i) out.push_back(i < version.size() ? static_cast<uint8_t>(version[i]) : 0);
  AppendLe(&out, 0, 4);
  AppendLe(&out, 0, 4);
  for (const StageLightGroupSpec& group : groups) {
    for (float c : group.colour) AppendFloatLe(&out, c);
    AppendFloatLe(&out, group.falloffScale);
    AppendFloatLe(&out, group.exponent);
    AppendLe(&out, group.capacity, 4);
    AppendLe(&out, 0, 4);
  }
  return out;
}

}  // namespace datawriters
