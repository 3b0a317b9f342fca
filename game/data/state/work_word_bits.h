#pragma once
// Bit sets kept in arrays of 16-bit words: bit i is bit i % 16 of word
// i / 16. The array belongs to the caller; its word count bounds the bit
// numbers accepted.

#include <cstdint>

// Sets the bit for true, clears it for false; nothing for a null array or
// a bit outside 0..16 * wordCount - 1.
void SetWorkWordBit(uint16_t* words, int32_t wordCount, int32_t bit, bool on);
// False for a null array or a bit outside 0..16 * wordCount - 1.
bool TestWorkWordBit(const uint16_t* words, int32_t wordCount, int32_t bit);
