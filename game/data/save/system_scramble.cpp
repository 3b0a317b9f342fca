#include "game/data/save/system_scramble.h"

namespace {

// The save code's 32-bit generator, started from a fixed odd value and stepped once before each byte;
// the key byte is bits 16..23 of the new state. Both directions use this
// one generator: changing any constant makes every system save written
// before unreadable.
class SystemKeystream {
 public:
  uint8_t Next() {
    state_ = state_ * kSaveKeystreamMultiplier + kSaveKeystreamIncrement;
    return static_cast<uint8_t>(state_ >> 16);
  }

 private:
  static constexpr uint32_t kStart = 0x2D9A6C41u;
  uint32_t state_ = kStart;
};

}  // namespace

void ScrambleSystemBytes(uint8_t* data, uint32_t size) {
  if (data == nullptr || size == 0) return;
  SystemKeystream keys;
  uint8_t sum = 0;
  for (uint32_t i = 0; i + 1 < size; ++i) {
    sum = static_cast<uint8_t>(sum + data[i]);
    data[i] = static_cast<uint8_t>(data[i] ^ keys.Next());
  }
  data[size - 1] = sum;
}

bool VerifySystemBytes(const uint8_t* data, uint32_t size) {
  if (data == nullptr || size == 0) return false;
  SystemKeystream keys;
  uint8_t sum = 0;
  for (uint32_t i = 0; i + 1 < size; ++i) {
    sum = static_cast<uint8_t>(sum + (data[i] ^ keys.Next()));
  }
  return sum == data[size - 1];
}

bool UnscrambleSystemBytes(uint8_t* data, uint32_t size) {
  if (!VerifySystemBytes(data, size)) return false;
  SystemKeystream keys;
  for (uint32_t i = 0; i + 1 < size; ++i) data[i] = static_cast<uint8_t>(data[i] ^ keys.Next());
  return true;
}
