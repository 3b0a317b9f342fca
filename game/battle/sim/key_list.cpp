/*
 * Holds keys in one fixed array, sorted by linear insertion and closed up again on removal, so the
 * first key in order is at index 0. Setting up a list overwrites it without returning storage, so
 * a list that owns its keys must be released before it is set up again.
 */
#include "game/battle/sim/key_list.h"

#include "engine/core/memory/release_buffer.h"
#include "game/battle/sim/sim_list.h"

namespace {

// Whether `key` goes before `listed`: a higher high half, or the same high
// half and a lower low half.
bool GoesBefore(uint32_t key, uint32_t listed) {
  // 0x00030005 goes before 0x00020001, since 3 is above 2, but after 0x00030004, since 5 is not
  // below 4.
  const uint32_t keyHigh = key >> 16;
  const uint32_t listedHigh = listed >> 16;
  if (keyHigh != listedHigh) return keyHigh > listedHigh;
  return (key & 0xFFFFu) < (listed & 0xFFFFu);
}

}  // namespace

bool InitKeyList(KeyList* list, uint32_t* storage, int32_t capacity) {
  if (list == nullptr) return false;
  *list = KeyList{};
  if (capacity < 0) return false;
  // Capacity 0 takes no storage and still succeeds; InsertKey then refuses keys for it.
  if (storage == nullptr && capacity > 0) {
    storage = static_cast<uint32_t*>(AllocGameWorkElements(capacity));
    if (storage == nullptr) return false;
    list->owned = 1;
  }
  list->keys = storage;
  list->capacity = capacity;
  return true;
}

bool CreateKeyList(KeyList* list, uint32_t* storage, int32_t capacity) {
  if (!InitKeyList(list, storage, capacity)) return false;
  list->setting = kBattleKeyListSetting;
  return true;
}

void ReleaseKeyList(KeyList* list) {
  if (list == nullptr) return;
  if (list->owned != 0 && list->keys != nullptr) {
    void* keys = list->keys;
    hxgl::ReleaseBufferPtr(&keys);
  }
  *list = KeyList{};
}

int32_t InsertKey(KeyList* list, uint32_t key) {
  if (list == nullptr || list->keys == nullptr || list->count < 0 || list->count >= list->capacity) return -1;
  int32_t at = 0;
  while (at < list->count && !GoesBefore(key, list->keys[at])) ++at;
  // Moving from the end down keeps a key from being overwritten before it is copied.
  for (int32_t i = list->count; i > at; --i) list->keys[i] = list->keys[i - 1];
  list->keys[at] = key;
  ++list->count;
  return at;
}

bool RemoveKey(KeyList* list, uint32_t key) {
  if (list == nullptr || list->count > list->capacity) return false;
  return RemoveFirstKey(list->keys, &list->count, key);
}
