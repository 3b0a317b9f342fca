/*
 * Turns the three tables into bytes and packs them into one container, with the categories as
 * little-endian words and the other two copied as they are.
 */
#include "tools/data_writers/ai_parameter_file_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

std::vector<uint8_t> AiParameterFileWriter::CategoryBytes() const {
  std::vector<uint8_t> bytes;
  for (const auto& row : categories) {
    for (uint16_t word : row) AppendLe(&bytes, word, 2);
  }
  return bytes;
}

std::vector<uint8_t> AiParameterFileWriter::ReactionBytes() const {
  std::vector<uint8_t> bytes;
  for (const auto& row : reactions) bytes.insert(bytes.end(), row.begin(), row.end());
  return bytes;
}

LinkDataContainerWriter AiParameterFileWriter::Container() const {
  LinkDataContainerWriter writer(0);
  // A sub-file is identified by its position, so the order of these calls must stay.
  writer.Add(CategoryBytes()).Add(ReactionBytes()).Add(extra);
  return writer;
}

}  // namespace datawriters
