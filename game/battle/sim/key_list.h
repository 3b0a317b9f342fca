#pragma once
// Sorted lists of 32-bit keys with a fixed capacity: the base AI records'
// key lists, the HUD's side lists and the battle scene's work lists.
//
// A key is two unsigned 16-bit halves. The list keeps the high halves
// descending and, among equal high halves, the low halves ascending; a
// key equal to one listed goes after it. The storage is the caller's, or
// taken as game work memory from the engine allocator when none is given
// (ReleaseKeyList returns it).
//
// Not locked: a list is used on the thread of its owner.

#include <cstdint>

struct KeyList {
  uint32_t* keys = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  // The list's key setting word (CreateKeyList's 0x30096); 0 otherwise.
  uint32_t setting = 0;
  // 1 when `keys` came from the engine allocator.
  uint8_t owned = 0;
};

// The key setting of the battle scene's lists: halves 3 and 150.
inline constexpr uint32_t kBattleKeyListSetting = 0x30096u;

// Empties `list` over `storage` (capacity keys), or over capacity keys
// taken from the engine allocator when `storage` is null. False, with an
// empty list of capacity 0, for a null list, a negative capacity, one too
// large to take or an allocator without room.
bool InitKeyList(KeyList* list, uint32_t* storage, int32_t capacity);
// InitKeyList with the battle scene's key setting.
bool CreateKeyList(KeyList* list, uint32_t* storage, int32_t capacity);
// Returns taken storage to the engine allocator; the list is left empty with
// capacity 0.
void ReleaseKeyList(KeyList* list);
// The key's position after insertion; -1 when the list is full (or null).
int32_t InsertKey(KeyList* list, uint32_t key);
// Removes the first key equal to `key`, the later ones moving up; false
// when it is not listed.
bool RemoveKey(KeyList* list, uint32_t key);

// The one removal every key list of the battle uses: the first of `count`
// keys equal to `key` taken out, the later ones moving up. A count outside
// 0..capacity of the caller is the caller's to refuse; a negative count
// removes nothing.
template <typename Key>
bool RemoveFirstKey(Key* keys, int32_t* count, Key key) {
  if (keys == nullptr || count == nullptr) return false;
  for (int32_t i = 0; i < *count; ++i) {
    if (keys[i] != key) continue;
    for (int32_t j = i + 1; j < *count; ++j) keys[j - 1] = keys[j];
    --*count;
    return true;
  }
  return false;
}
