#pragma once
// The system save's own scramble: the payload of save type 0 is XORed with
// a keystream and closed with a sum byte before the save-file layer writes
// it, and checked (and taken back) after that layer has read it.
//
// The last byte of the buffer holds the 8-bit sum of the unscrambled bytes
// before it; every byte before it is XORed with the next key byte. The
// keystream is the save code's own: the shared random generator is never
// touched.

#include <cstdint>

// The constants of the save code's 32-bit linear congruential generator
// (x = x * multiplier + increment modulo 2^32). The save-file layer builds
// its keystreams on them too: the 32-bit stream on the pair itself and the
// 8-bit stream on their low bytes (109 and 57, which still give the full
// period modulo 256). Changing either makes every save written before
// unreadable.
inline constexpr uint32_t kSaveKeystreamMultiplier = 1103515245u;
inline constexpr uint32_t kSaveKeystreamIncrement = 12345u;

// Scrambles data[0..size-2] in place and stores the sum of their plain
// values in data[size-1]. Nothing for a null buffer or size 0.
void ScrambleSystemBytes(uint8_t* data, uint32_t size);

// True when the sum of the unscrambled bytes equals the last byte. Reads
// only; false for a null buffer or size 0.
bool VerifySystemBytes(const uint8_t* data, uint32_t size);

// Verifies, then unscrambles data[0..size-2] in place so that the payload
// can be read; the last byte (the sum) is left as it is. False, with the
// buffer unchanged, when the check fails.
bool UnscrambleSystemBytes(uint8_t* data, uint32_t size);
