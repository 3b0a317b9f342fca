/*
 * Serialises input bindings: Add encodes each entry into a byte buffer at once, and Build puts the
 * 20-byte header in front of it. The header's count is the caller's number and does not follow the
 * entries added.
 */
#include "tools/data_writers/input_map_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

void AppendSource(std::vector<uint8_t>* out, const InputMapWriter::Source& s) {
  AppendLe(out, static_cast<uint32_t>(s.device), 4);
  out->push_back(s.axis);
  out->push_back(s.pov);
  AppendLe(out, 0, 2);
  AppendLe(out, static_cast<uint32_t>(s.axisMode), 4);
  AppendLe(out, static_cast<uint32_t>(s.number), 4);
}

}  // namespace

// An entry takes 44 bytes: the index, 8 bytes of state and two 16-byte sources. Repeated indices
// are kept as separate entries.
InputMapWriter& InputMapWriter::Add(uint32_t index, const Source& a, const Source& b) {
  AppendLe(&entries_, index, 4);
  entries_.push_back(1);  // enabled
  AppendLe(&entries_, 0, 3);
  AppendLe(&entries_, 0, 4);  // word
  AppendSource(&entries_, a);
  AppendSource(&entries_, b);
  return *this;
}

// Numbering restarts at 0 on each call, even after earlier entries.
InputMapWriter& InputMapWriter::AddEmpty(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Add(i, Source{});
  return *this;
}

std::vector<uint8_t> InputMapWriter::Build() const {
  std::vector<uint8_t> out;
  AppendLe(&out, flag_, 4);
  AppendLe(&out, word_, 4);
  AppendLe(&out, count_, 4);
  AppendLe(&out, static_cast<uint32_t>(pads_[0]), 4);
  AppendLe(&out, static_cast<uint32_t>(pads_[1]), 4);
  out.insert(out.end(), entries_.begin(), entries_.end());
  return out;
}

}  // namespace datawriters
