#pragma once
// A fixed-capacity array of word-sized slots over a caller's buffer or a
// block of the program heap, remembering which of the two it uses.
//
// The slot type is a parameter: pointers for lists of records, 32-bit
// indices where the array serves as a ring (a pooled list's free indices):
// the size is then the number of queued entries and `head` the position of
// the oldest.

#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T = void*>
struct PointerArray {
  static_assert(std::is_trivially_copyable_v<T>, "slots are zeroed and copied as bytes");

  T* buffer;
  uint32_t capacity;
  uint32_t size;
  uint32_t head;    // unused by a plain array; a ring's oldest entry
  bool ownsBuffer;  // the buffer is a program-heap block to give back
};

// Program-heap storage for `count` slots of `slotBytes`, 16-byte aligned;
// null when the heap has no room or the byte count overflows 32 bits.
void* AllocPointerArrayStorage(uint32_t count, uint32_t slotBytes);
void FreePointerArrayStorage(void* storage);

// Sets the array up over `buffer`, or over count slots taken from the program
// heap when `buffer` is null (the array then owns them). The slots are
// zeroed; capacity := count, size := 0, head := 0. False when the array is null or the
// allocation fails; the array is then left as it was.
template <typename T>
bool InitPointerArray(std::type_identity_t<T>* buffer, PointerArray<T>* array,
                      uint32_t count) {
  if (array == nullptr) return false;
  bool owns = false;
  if (buffer == nullptr) {
    buffer = static_cast<T*>(AllocPointerArrayStorage(count, sizeof(T)));
    if (buffer == nullptr) return false;
    owns = true;
  }
  memset(static_cast<void*>(buffer), 0, sizeof(T) * count);
  array->buffer = buffer;
  array->capacity = count;
  array->size = 0;
  array->head = 0;
  array->ownsBuffer = owns;
  return true;
}

// Gives an owned buffer back to the program heap and empties the array; a
// caller's buffer is only let go of.
template <typename T>
void ReleasePointerArray(PointerArray<T>* array) {
  if (array == nullptr) return;
  if (array->ownsBuffer) FreePointerArrayStorage(array->buffer);
  array->buffer = nullptr;
  array->capacity = 0;
  array->size = 0;
  array->head = 0;
  array->ownsBuffer = false;
}
