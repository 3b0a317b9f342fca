#pragma once
// Byte cursors over one fixed-size entry of a battle save section: the
// writer stores little-endian values at the cursor, the reader takes them
// back. One record mover (a template over the cursor) serves both
// directions, so a field is written and read in the same place and width.
//
// The writer never writes past its entry: a value past the end is dropped
// and the cursor marked overrun; a value that does not fit its width is
// stored cut and the cursor marked lossy (a writer fault the tests catch).
// The reader never reads past its entry: a value past the end reads as 0
// and the cursor is marked overrun, which makes the whole entry bad.

#include <cstdint>
#include <cstring>

class SaveEntryWriter {
 public:
  SaveEntryWriter(uint8_t* entry, uint32_t bytes) : entry_(entry), bytes_(bytes) {}

  void U8(const uint8_t& v) { Put(&v, 1); }
  void U8(const int32_t& v) { Narrow(v, 0, 255, 1); }
  void I8(const int8_t& v) { Put(&v, 1); }
  void I8(const int32_t& v) { Narrow(v, -128, 127, 1); }
  void I16(const int16_t& v) { Put(&v, 2); }
  void I16(const int32_t& v) { Narrow(v, -32768, 32767, 2); }
  void U16(const uint16_t& v) { Put(&v, 2); }
  void U16(const int32_t& v) { Narrow(v, 0, 65535, 2); }
  void I32(const int32_t& v) { Put(&v, 4); }
  void U32(const uint32_t& v) { Put(&v, 4); }
  void F32(const float& v) { Put(&v, 4); }
  // Bytes the entry keeps for later use: left as they are (zero in a
  // cleared section).
  void Skip(uint32_t n) { Advance(n); }
  // Moves the cursor to `offset` from the entry's start (never back).
  void At(uint32_t offset) {
    if (offset >= at_) Advance(offset - at_);
  }

  bool Overrun() const { return overrun_; }
  bool Lossy() const { return lossy_; }
  // Every value landed whole inside the entry.
  bool Clean() const { return !overrun_ && !lossy_; }
  uint32_t Used() const { return at_; }

 private:
  void Put(const void* v, uint32_t n) {
    if (!Fits(n)) return;
    std::memcpy(entry_ + at_, v, n);
    at_ += n;
  }
  void Narrow(int32_t v, int32_t low, int32_t high, uint32_t n) {
    if (v < low || v > high) lossy_ = true;
    const uint32_t bits = static_cast<uint32_t>(v);
    const uint8_t b[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                          static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    Put(b, n);
  }
  bool Fits(uint32_t n) {
    if (n > bytes_ - at_ || at_ > bytes_) {
      overrun_ = true;
      return false;
    }
    return true;
  }
  void Advance(uint32_t n) {
    if (Fits(n)) at_ += n;
  }

  uint8_t* entry_;
  uint32_t bytes_;
  uint32_t at_ = 0;
  bool overrun_ = false;
  bool lossy_ = false;
};

class SaveEntryReader {
 public:
  SaveEntryReader(const uint8_t* entry, uint32_t bytes) : entry_(entry), bytes_(bytes) {}

  void U8(uint8_t& v) { Get(&v, 1); }
  void U8(int32_t& v) { v = static_cast<int32_t>(Take<uint8_t>()); }
  void I8(int8_t& v) { Get(&v, 1); }
  void I8(int32_t& v) { v = static_cast<int32_t>(Take<int8_t>()); }
  void I16(int16_t& v) { Get(&v, 2); }
  void I16(int32_t& v) { v = static_cast<int32_t>(Take<int16_t>()); }
  void U16(uint16_t& v) { Get(&v, 2); }
  void U16(int32_t& v) { v = static_cast<int32_t>(Take<uint16_t>()); }
  void I32(int32_t& v) { Get(&v, 4); }
  void U32(uint32_t& v) { Get(&v, 4); }
  void F32(float& v) { Get(&v, 4); }
  void Skip(uint32_t n) {
    if (Fits(n)) at_ += n;
  }
  void At(uint32_t offset) {
    if (offset >= at_) Skip(offset - at_);
  }

  bool Overrun() const { return overrun_; }
  uint32_t Used() const { return at_; }

 private:
  template <typename T>
  T Take() {
    T v{};
    Get(&v, sizeof v);
    return v;
  }
  void Get(void* v, uint32_t n) {
    if (!Fits(n)) {
      std::memset(v, 0, n);
      return;
    }
    std::memcpy(v, entry_ + at_, n);
    at_ += n;
  }
  bool Fits(uint32_t n) {
    if (at_ > bytes_ || n > bytes_ - at_) {
      overrun_ = true;
      return false;
    }
    return true;
  }

  const uint8_t* entry_;
  uint32_t bytes_;
  uint32_t at_ = 0;
  bool overrun_ = false;
};

// Reads `entry` into a copy of `*record` with `move` and takes the copy
// only when the whole entry read and `check` accepts it, so a bad entry
// leaves the record as it was.
template <typename T, typename Move, typename Check>
bool ReadSaveEntry(const uint8_t* entry, uint32_t bytes, T* record, Move move, Check check) {
  if (entry == nullptr || record == nullptr) return false;
  T copy = *record;
  SaveEntryReader io(entry, bytes);
  move(io, copy);
  if (io.Overrun() || !check(copy)) return false;
  *record = copy;
  return true;
}
