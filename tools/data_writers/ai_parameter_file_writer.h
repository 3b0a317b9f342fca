#pragma once
// AiParameterFileWriter: the battle AI parameter file (archive file
// 24176), a container of kind 0 (count, then offset and size pairs) with
// three sub-files: 50 category rows of four little-endian 16-bit words,
// 200 reaction rows of 16 bytes, and the third table of 2,000 bytes.
//
//   datawriters::AiParameterFileWriter file;
//   file.categories[4] = {0, 900, 300, 100};
//   std::vector<uint8_t> image = file.Build();
//
// Broken images: `extra` can be shortened or lengthened before Build (the
// reader cuts or pads a sub-file), and the container's words changed
// through the container writer returned by Container().

#include <array>
#include <cstdint>
#include <vector>

#include "tools/data_writers/linkdata_container_writer.h"

namespace datawriters {

class AiParameterFileWriter {
 public:
  static constexpr int32_t kFileId = 24176;
  static constexpr int32_t kCategories = 50;
  static constexpr int32_t kReactionRows = 200;
  static constexpr int32_t kReactionRowBytes = 16;
  static constexpr int32_t kExtraBytes = 2000;

  std::array<std::array<uint16_t, 4>, kCategories> categories{};
  std::array<std::array<uint8_t, kReactionRowBytes>, kReactionRows> reactions{};
  std::vector<uint8_t> extra = std::vector<uint8_t>(kExtraBytes);

  // The three sub-files' bytes.
  std::vector<uint8_t> CategoryBytes() const;
  std::vector<uint8_t> ReactionBytes() const;
  // The container over the three tables' bytes.
  LinkDataContainerWriter Container() const;
  std::vector<uint8_t> Build() const { return Container().Build(); }
};

}  // namespace datawriters
