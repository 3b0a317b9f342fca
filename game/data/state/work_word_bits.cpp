/*
 * Sets and tests single bits in a caller's array of 16-bit words, both behind one range check.
 */
#include "game/data/state/work_word_bits.h"

namespace {

// Dividing the bit avoids overflow in 16 * wordCount. Negative bits need their own test, as -1 /
// 16 is 0.
bool InSet(const uint16_t* words, int32_t wordCount, int32_t bit) {
  return words != nullptr && wordCount > 0 && bit >= 0 && bit / 16 < wordCount;
}

// Bit 37 lies in word 2 with mask 0x20.
uint16_t Mask(int32_t bit) { return static_cast<uint16_t>(1u << (bit % 16)); }

}  // namespace

void SetWorkWordBit(uint16_t* words, int32_t wordCount, int32_t bit, bool on) {
  if (!InSet(words, wordCount, bit)) return;
  uint16_t& word = words[bit / 16];
  word = on ? static_cast<uint16_t>(word | Mask(bit)) : static_cast<uint16_t>(word & ~Mask(bit));
}

bool TestWorkWordBit(const uint16_t* words, int32_t wordCount, int32_t bit) {
  return InSet(words, wordCount, bit) && (words[bit / 16] & Mask(bit)) != 0;
}
