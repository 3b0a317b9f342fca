/*
 * Fixed-capacity storage operations for the battle: thin named wrappers instantiate the header's
 * array and ring templates, while byte strings, paired pooled lists, slot tables and bit sets are
 * worked on directly. The callers hold the data, apart from one process-wide array that lives
 * here. Pushes and inserts check capacity before they write, and a slot search that fails answers
 * false or an index one past its table. The random pick and the shuffle step a shared generator,
 * so their call order changes later draws.
 */
#include "game/battle/mode/fixed_containers.h"

#include <cstring>
#include <utility>

#include "engine/core/shared_random.h"

// ------------------------------------------------------------------ arrays ---
bool InitPointerArrayB(int32_t* buffer, PointerArray<int32_t>* array, uint32_t n) {
  return InitPointerArray<int32_t>(buffer, array, n);
}

bool InitArray16B(WordQuad* buffer, PointerArray<WordQuad>* array, uint32_t n) {
  return InitPointerArray<WordQuad>(buffer, array, n);
}

// Built on the first call with no buffer and capacity 0, so inserts are ignored until
// InitGlobalArray8 has given it storage.
PointerArray<WordPair>& GetGlobalArray8() {
  static PointerArray<WordPair> array{nullptr, 0, 0, 0, false};
  return array;
}

bool InitGlobalArray8(WordPair* buffer, uint32_t n) { return InitPointerArray<WordPair>(buffer, &GetGlobalArray8(), n); }

void ClearIntArray(PointerArray<int32_t>* array) {
  if (array == nullptr) return;
  // Clears the whole capacity, not just the used part. The head stays put, which a ring tolerates
  // because RingPush counts from wherever it stands.
  if (array->buffer != nullptr) std::memset(array->buffer, 0, sizeof(int32_t) * array->capacity);
  array->size = 0;
}

void FillPairArray(PointerArray<ShortPair>* array, ShortPair v) {
  if (array == nullptr) return;
  for (uint32_t k = 0; array->buffer != nullptr && k < array->capacity; ++k) array->buffer[k] = v;
  array->size = 0;
}

void InsertShortAt(PointerArray<int16_t>* array, uint32_t i, int16_t v) { InsertAt(array, i, v); }
void EraseShortAt(PointerArray<int16_t>* array, uint32_t i) { EraseAt(array, i); }
void EraseIntAt(PointerArray<int32_t>* array, uint32_t i) { EraseAt(array, i); }
void EraseWordPairAt(PointerArray<WordPair>* array, uint32_t i) { EraseAt(array, i); }

// ------------------------------------------------------------ byte strings ---
void InsertCharAt(FixedString* string, uint32_t i, uint8_t v) {
  if (string == nullptr || string->buffer == nullptr) return;
  const uint32_t size = string->length;
  if (size >= string->capacity || i >= string->capacity) return;
  // Up to the length, bytes shift from the top down so none is overwritten before it is copied.
  // Past it nothing shifts: with length 2, capacity 8 and i 5, the length becomes 6 and bytes 2..4
  // keep what they held.
  if (i <= size) {
    for (uint32_t k = size; k > i; --k) string->buffer[k] = string->buffer[k - 1];
    string->length = size + 1;
  } else {
    string->length = i + 1;
  }
  string->buffer[i] = static_cast<char>(v);
}

void EraseFirstChar(FixedString* string, uint8_t v) {
  if (string == nullptr || string->buffer == nullptr) return;
  for (uint32_t k = 0; k < string->length && k < string->capacity; ++k) {
    // Compared as unsigned, since a plain char may be signed and a stored 200 would then read as
    // -56 and never match.
    if (static_cast<uint8_t>(string->buffer[k]) == v) {
      EraseCharAt(string, k);
      return;
    }
  }
}

void PushBackChar(FixedString* string, uint8_t v) {
  if (string == nullptr || string->buffer == nullptr || string->length >= string->capacity) return;
  string->buffer[string->length++] = static_cast<char>(v);
}

uint8_t GetCharAt(const FixedString* string, uint32_t i) {
  if (string == nullptr || string->buffer == nullptr || i >= string->length || i >= string->capacity) return 0;
  return static_cast<uint8_t>(string->buffer[i]);
}

uint8_t PickRandomChar(const FixedString* string) {
  if (string == nullptr || string->buffer == nullptr || string->length == 0) return 0;
  if (string->length == 1) return static_cast<uint8_t>(string->buffer[0]);
  // GetCharAt checks the drawn index against the capacity as well as the length.
  return GetCharAt(string, RandomInt(string->length));
}

// ------------------------------------------------------------------- rings ---
void RingPushInt(PointerArray<int32_t>* ring, int32_t v) { RingPush(ring, v); }
void RingPushShort(PointerArray<int16_t>* ring, int16_t v) { RingPush(ring, v); }
int16_t RingPopShort(PointerArray<int16_t>* ring) { return RingPop(ring); }

int16_t RingPopShortOr60(PointerArray<int16_t>* ring) {
  // Tested before popping because RingPop on an empty ring returns the stale head element. A
  // queued 60 looks the same to the caller as an empty ring.
  if (ring == nullptr || ring->size == 0) return 60;
  return RingPop(ring);
}

int32_t RingPopCharOrNone(PointerArray<uint8_t>* ring) {
  // Queued bytes come back as 0..255, so -1 can only mean an empty or null ring.
  if (ring == nullptr || ring->size == 0) return -1;
  return RingPop(ring);
}

int32_t RingPopIntOrNone(PointerArray<int32_t>* ring) {
  if (ring == nullptr || ring->size == 0) return -1;
  return RingPop(ring);
}

// ------------------------------------------------------------ pooled lists ---
void InsertByPriorityPair(PooledList* items, PooledList* tags, PooledList::Value item, PooledList::Value tag,
                          int32_t (*priority)(PooledList::Value)) {
  // A full tag list would leave the two lists out of step: refused as well.
  if (items == nullptr || tags == nullptr || priority == nullptr || items->count >= items->capacity ||
      tags->count >= tags->capacity) {
    return;
  }
  // Relies on the items already standing in descending priority. Into 9, 5, 5, 2 a new 5 stops at
  // the 2 and lands behind both equal ones.
  const int32_t own = priority(item);
  PooledListNode* itemAt = items->sentinel.next;
  PooledListNode* tagAt = tags->sentinel.next;
  // Both walks move in step and stop at their sentinels.
  for (uint32_t k = 0; k < items->count && itemAt != items->End(); ++k) {
    if (priority(itemAt->value) < own) break;
    itemAt = itemAt->next;
    if (tagAt != tags->End()) tagAt = tagAt->next;
  }
  // When the walk ran off the end, the position is the sentinel, and inserting before it appends
  // at the tail.
  items->InsertBefore(itemAt, item);
  tags->InsertBefore(tagAt, tag);
}

// ---------------------------------------------------------------- shuffles ---
void ShuffleRecords16(int32_t n, WordQuad* records) {
  if (records == nullptr || n < 2) return;
  for (int32_t k = n; k >= 2; --k) {
    // j falls in 0..k-1, so a record may stay where it is. Four records take three draws, modulo
    // 4, 3 and 2.
    const uint32_t j = NextRandom() % static_cast<uint32_t>(k);
    std::swap(records[k - 1], records[j]);
  }
}

// ------------------------------------------------------------- slot tables ---
bool FindKeyIndex(const int32_t* keys, int32_t count, int32_t capacity, int32_t key) {
  if (keys == nullptr) return false;
  // A zero or negative count leaves the loop unentered and answers false.
  const int32_t n = count < capacity ? count : capacity;
  for (int32_t k = 0; k < n; ++k) {
    if (keys[k] == key) return true;
  }
  return false;
}

int32_t PutInFirstFreeOfFour(int32_t slots[4], int32_t v) {
  if (slots == nullptr) return 4;
  for (int32_t k = 0; k < 4; ++k) {
    // 250 is the free marker, so storing 250 itself leaves the slot free for the next call.
    if (slots[k] == 250) {
      slots[k] = v;
      return k;
    }
  }
  return 4;
}

int32_t AddToFirstFreeOfTen(uint8_t slots[10][4], uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  if (slots == nullptr) return 10;
  for (int32_t k = 0; k < 10; ++k) {
    // The first byte doubles as the in-use mark, so a slot stays taken only when `a` is not 0.
    if (slots[k][0] == 0) {
      slots[k][0] = a;
      slots[k][1] = b;
      slots[k][2] = c;
      slots[k][3] = d;
      return k;
    }
  }
  return 10;
}

bool SetKeyedValueOfFour(KeyedValueEntry table[4], int16_t key, int16_t key2, int16_t v) {
  if (table == nullptr) return false;
  KeyedValueEntry* free = nullptr;
  // All four entries are checked for a match before a free one is used, otherwise a key pair could
  // end up stored twice. With entries 1 and 3 free, entry 3 is taken.
  for (int32_t k = 0; k < 4; ++k) {
    if (table[k].key == key && table[k].key2 == key2) {
      table[k].value = v;
      return true;
    }
    if (table[k].key == kFreeKeyedEntry) free = &table[k];
  }
  if (free == nullptr) return false;
  *free = KeyedValueEntry{key, v, key2};
  return true;
}

void MarkMatchingOfTwentyTwo(MarkedKeySlots22* record, int32_t key) {
  if (record == nullptr) return;
  for (int32_t k = 0; k < 22; ++k) {
    // No early exit, so duplicates of the key are all marked; marks set earlier are kept.
    if (record->keys[k] == key) record->marks[k] = 1;
  }
}

bool FindInTwentyTwo(const MarkedKeySlots22* record, int32_t key) {
  return record != nullptr && FindKeyIndex(record->keys, 22, 22, key);
}

bool FindKeyInIndexList(const FixedString* list, const int32_t* keys, int32_t keyCount, int32_t key,
                        int32_t* position) {
  // Set before the null checks, so every failing path leaves -1 behind.
  if (position != nullptr) *position = -1;
  if (list == nullptr || list->buffer == nullptr || keys == nullptr) return false;
  const uint32_t length = list->length < list->capacity ? list->length : list->capacity;
  for (uint32_t i = 0; i < length; ++i) {
    const int32_t entry = static_cast<uint8_t>(list->buffer[i]);
    // The answer is the place in the list, not the entry index: list 3, 0, 1 over keys 7, 9, 7
    // with key 7 skips index 3 and gives position 1.
    if (entry >= keyCount || keys[entry] != key) continue;
    if (position != nullptr) *position = static_cast<int32_t>(i);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- bit sets ---
void InitFlagBlock(uint32_t block[kFlagBlockWords]) {
  if (block == nullptr) return;
  std::memset(block, 0, sizeof(uint32_t) * kFlagBlockWords);
  // These two words go in after the clear, which would wipe them.
  block[0] = 0x80000000u;
  block[4] = kFlagBlockCapacity;
}

void SetBit64Set(uint64_t* set, uint32_t words, uint32_t n) {
  if (set == nullptr || n / 64 >= words) return;
  // Bit 70 is bit 6 of word 1. The one must be 64 bits wide, as shifting a 32-bit one by 32 or
  // more is undefined.
  set[n / 64] |= uint64_t{1} << (n % 64);
}

bool TestBit128(const uint64_t set[2], uint32_t n) {
  return set != nullptr && n < 128 && ((set[n / 64] >> (n % 64)) & 1u) != 0;
}

void SetBit128(uint64_t set[2], uint32_t n, bool on) {
  if (set == nullptr || n >= 128) return;
  const uint64_t bit = uint64_t{1} << (n % 64);
  set[n / 64] = on ? (set[n / 64] | bit) : (set[n / 64] & ~bit);
}

bool TestBitInShorts(const uint16_t* shorts, uint32_t words, uint32_t n) {
  // The word index is checked before the read; bit 35 is bit 3 of word 2.
  return shorts != nullptr && n / 16 < words && ((shorts[n / 16] >> (n % 16)) & 1u) != 0;
}

int32_t TestBitTwoMasks(uint32_t first, uint32_t second, uint32_t n) {
  // The range test comes first because shifting a 32-bit word by 32 or more is undefined. With
  // first 6 and second 4, bit 0 gives 0, bit 1 gives 2 and bit 2 gives 1.
  if (n >= 32 || ((first >> n) & 1u) == 0) return 0;
  return ((second >> n) & 1u) != 0 ? 1 : 2;
}
