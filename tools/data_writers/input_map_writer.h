#pragma once
// InputMapWriter: builds the bytes of an input-map file (test fixtures):
// a 20-byte header (flag, word, entry count, the two pads' device indices)
// and per entry its index and a 40-byte binding of two 16-byte sources.
//
//   datawriters::InputMapWriter writer(24);          // header count 24
//   writer.Add(0, {8, 0, 0, 0, 17}, {0, 1, 0, 1, 1});  // key W; axis 1, negative half
//   std::vector<uint8_t> file = writer.Build();
//
// Entries are written in the order added, whatever their index; a broken
// file is built by setting the header's fields freely and cutting or
// padding the result.

#include <cstdint>
#include <vector>

namespace datawriters {

class InputMapWriter {
 public:
  struct Source {
    int32_t device = 10;  // 0..7 pads, 8 keyboard, 10 none
    uint8_t axis = 0;
    uint8_t pov = 0;
    int32_t axisMode = 0;
    int32_t number = -1;
  };

  explicit InputMapWriter(uint32_t count) : count_(count) {}

  InputMapWriter& SetFlag(uint32_t flag) { flag_ = flag; return *this; }
  InputMapWriter& SetCount(uint32_t count) { count_ = count; return *this; }
  InputMapWriter& SetPadDevices(int32_t pad1, int32_t pad2) { pads_[0] = pad1; pads_[1] = pad2; return *this; }
  // Entry `index` bound to `a` and `b` (enabled 1, word 0).
  InputMapWriter& Add(uint32_t index, const Source& a, const Source& b);
  InputMapWriter& Add(uint32_t index, const Source& a) { return Add(index, a, Source()); }
  // `count` entries 0..count-1 with both sources empty.
  InputMapWriter& AddEmpty(uint32_t count);

  std::vector<uint8_t> Build() const;

 private:
  uint32_t flag_ = 0;
  uint32_t word_ = 10;
  uint32_t count_;
  int32_t pads_[2] = {10, 10};
  std::vector<uint8_t> entries_;
};

}  // namespace datawriters
