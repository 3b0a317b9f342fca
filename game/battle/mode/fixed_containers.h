#pragma once
// The battle's fixed-capacity containers and their operations: arrays and
// rings over PointerArray (engine/core/pointer_array.h: buffer, capacity,
// size, head, owner flag), byte strings over FixedString, pooled lists
// (engine/core/pooled_list.h), small slot tables searched linearly, bit sets
// and the shuffles over the shared random generator.
//
// Sections: arrays, byte strings, rings, pooled lists, shuffles, slot
// tables, bit sets.
//
// Nothing here grows: a full container ignores a push or insert, a
// position past the size reads as 0, and every operation tolerates a null
// container by doing nothing.

#include <cstdint>

#include "engine/core/fixed_string.h"
#include "engine/core/pointer_array.h"
#include "engine/core/pooled_list.h"

// ------------------------------------------------------------------ arrays ---
// A record of two 32-bit words, and one of four.
struct WordPair {
  int32_t a;
  int32_t b;
};
struct WordQuad {
  int32_t words[4];
};
// A pair of 16-bit halves in one element.
struct ShortPair {
  int16_t low;
  int16_t high;
};

// Sets the array up over `buffer`, or over n elements from the program heap
// (the array then owns them) when `buffer` is null; elements zeroed,
// capacity n, size 0. False, the array untouched, when the heap has no room.
bool InitPointerArrayB(int32_t* buffer, PointerArray<int32_t>* array, uint32_t n);
bool InitArray16B(WordQuad* buffer, PointerArray<WordQuad>* array, uint32_t n);
// The battle AI's one process-wide array of word pairs.
PointerArray<WordPair>& GetGlobalArray8();
bool InitGlobalArray8(WordPair* buffer, uint32_t n);

// Every element zeroed, size 0.
void ClearIntArray(PointerArray<int32_t>* array);
// Every element set to v, size 0.
void FillPairArray(PointerArray<ShortPair>* array, ShortPair v);

// Inserts v at i, moving i..size-1 up one. Full arrays and i past the
// capacity ignore it; i past the size makes the size i + 1 and leaves the
// positions between as they are.
template <typename T>
void InsertAt(PointerArray<T>* array, uint32_t i, T v) {
  if (array == nullptr || array->buffer == nullptr) return;
  const uint32_t size = array->size;
  if (size >= array->capacity || i >= array->capacity) return;
  if (i <= size) {
    for (uint32_t k = size; k > i; --k) array->buffer[k] = array->buffer[k - 1];
    array->buffer[i] = v;
    array->size = size + 1;
  } else {
    array->buffer[i] = v;
    array->size = i + 1;
  }
}
// Removes position i (below the size), moving the rest down one.
template <typename T>
void EraseAt(PointerArray<T>* array, uint32_t i) {
  if (array == nullptr || array->buffer == nullptr || i >= array->size) return;
  const uint32_t size = array->size < array->capacity ? array->size : array->capacity;
  for (uint32_t k = i; k + 1 < size; ++k) array->buffer[k] = array->buffer[k + 1];
  --array->size;
}
void InsertShortAt(PointerArray<int16_t>* array, uint32_t i, int16_t v);
void EraseShortAt(PointerArray<int16_t>* array, uint32_t i);
void EraseIntAt(PointerArray<int32_t>* array, uint32_t i);
void EraseWordPairAt(PointerArray<WordPair>* array, uint32_t i);

// ------------------------------------------------------------ byte strings ---
// The byte forms over FixedString (its length is the size); EraseCharAt is
// engine/core/fixed_string.h's.
void InsertCharAt(FixedString* string, uint32_t i, uint8_t v);
// Erases the first byte equal to v, if any.
void EraseFirstChar(FixedString* string, uint8_t v);
// Appends v unless the string is full.
void PushBackChar(FixedString* string, uint8_t v);
// The byte at i below the length, else 0.
uint8_t GetCharAt(const FixedString* string, uint32_t i);
// 0 when empty; the only byte of a one-byte string (no draw); otherwise the
// byte at RandomInt(length), stepping the shared generator.
uint8_t PickRandomChar(const FixedString* string);

// ------------------------------------------------------------------- rings ---
// A ring is a PointerArray whose size is the count queued from `head`.
template <typename T>
void RingPush(PointerArray<T>* ring, T v) {
  if (ring == nullptr || ring->buffer == nullptr || ring->capacity == 0 || ring->size >= ring->capacity) return;
  ring->buffer[(ring->head + ring->size) % ring->capacity] = v;
  ++ring->size;
}
// The element at the head, taken off unless the ring is empty (an empty
// ring answers its head element unchanged, 0 without storage).
template <typename T>
T RingPop(PointerArray<T>* ring) {
  if (ring == nullptr || ring->buffer == nullptr || ring->capacity == 0) return T{};
  const uint32_t head = ring->head % ring->capacity;
  const T v = ring->buffer[head];
  if (ring->size == 0) return v;
  --ring->size;
  ring->head = (head + 1) % ring->capacity;
  return v;
}
void RingPushInt(PointerArray<int32_t>* ring, int32_t v);
void RingPushShort(PointerArray<int16_t>* ring, int16_t v);
int16_t RingPopShort(PointerArray<int16_t>* ring);
// The same, with an empty ring answering 60, -1 and -1.
int16_t RingPopShortOr60(PointerArray<int16_t>* ring);
int32_t RingPopCharOrNone(PointerArray<uint8_t>* ring);
int32_t RingPopIntOrNone(PointerArray<int32_t>* ring);

// ------------------------------------------------------------ pooled lists ---
// Inserts `item` into `items` and `tag` into `tags` before the first node
// whose item has a lower priority (equal priorities keep their arrival
// order); at the tails when there is none. Nothing when either list is
// full, so the two stay in step.
// `priority` reads an item's priority word.
void InsertByPriorityPair(PooledList* items, PooledList* tags, PooledList::Value item, PooledList::Value tag,
                          int32_t (*priority)(PooledList::Value));

// ---------------------------------------------------------------- shuffles ---
// Fisher-Yates from the end over n records of four words, with the shared
// generator (engine/core/shared_random.h's ShuffleBytes for bytes).
void ShuffleRecords16(int32_t n, WordQuad* records);

// ------------------------------------------------------------- slot tables ---
// Whether key is among the first `count` keys (count clamped to `capacity`).
bool FindKeyIndex(const int32_t* keys, int32_t count, int32_t capacity, int32_t key);
// v into the first of four slots holding 250; the slot, 4 when none.
int32_t PutInFirstFreeOfFour(int32_t slots[4], int32_t v);
// The four bytes into the first of ten slots whose first byte is 0; the
// slot, 10 when all are used.
int32_t AddToFirstFreeOfTen(uint8_t slots[10][4], uint8_t a, uint8_t b, uint8_t c, uint8_t d);
// A keyed entry of 16-bit words; key 600 marks it free.
struct KeyedValueEntry {
  int16_t key;
  int16_t value;
  int16_t key2;
};
inline constexpr int16_t kFreeKeyedEntry = 600;
// The entry with key and key2 takes v; else the last free entry seen takes
// all three. False when none matches and none is free.
bool SetKeyedValueOfFour(KeyedValueEntry table[4], int16_t key, int16_t key2, int16_t v);
// 22 keyed slots with a mark byte each.
struct MarkedKeySlots22 {
  int32_t keys[22];
  uint8_t marks[22];
};
void MarkMatchingOfTwentyTwo(MarkedKeySlots22* record, int32_t key);
bool FindInTwentyTwo(const MarkedKeySlots22* record, int32_t key);
// Walks a byte list of entry indices (the list's length, kept below its
// capacity) and tells whether an indexed entry of `keys` (keyCount
// entries) holds `key`; the list position of the first such index goes to
// *position (when given), -1 when none. Indices past the keys are passed
// over.
bool FindKeyInIndexList(const FixedString* list, const int32_t* keys, int32_t keyCount, int32_t key,
                        int32_t* position);

// ---------------------------------------------------------------- bit sets ---
// The twelve-word header of a two-part flag set.
inline constexpr uint32_t kFlagBlockWords = 12;
inline constexpr uint32_t kFlagBlockCapacity = 1536;
void InitFlagBlock(uint32_t block[kFlagBlockWords]);
// Bit n of a set of `words` 64-bit words; n past the set is ignored.
void SetBit64Set(uint64_t* set, uint32_t words, uint32_t n);
// A 128-bit set: n of 128 or more reads false and is ignored.
bool TestBit128(const uint64_t set[2], uint32_t n);
void SetBit128(uint64_t set[2], uint32_t n, bool on);
// Bit n of an array of `words` 16-bit words; false past it.
bool TestBitInShorts(const uint16_t* shorts, uint32_t words, uint32_t n);
// 0 when bit n (0..31) of `first` is clear; else 1 when also set in
// `second`, 2 when not.
int32_t TestBitTwoMasks(uint32_t first, uint32_t second, uint32_t n);
