#pragma once
// The shared list-element pool: the block of list elements that the
// generic list controls take their items from. A screen that shows such
// lists lends its own array of elements here while it runs (the 3D scenes
// their 12,000, the options, dictionary and gallery screens theirs); the
// 3D scenes reset it when they are left, so that no list of the next
// screen is handed elements of a frame that is gone. The in-battle info
// menu's lists are the first users of it, hence the record's name.
//
// The first 3,229 elements of a pool are never handed out: every reset
// and every loan starts the fill level there.

#include <cstdint>

class CListElement;

// Where the fill level starts.
inline constexpr uint32_t kInfoMenuSharedStart = 3229;

struct InfoMenuShared {
  CListElement* pool = nullptr;
  uint32_t capacity = 0;
  uint32_t spare[2] = {0, 0};
  // Elements below it are taken (or reserved).
  uint32_t fill = kInfoMenuSharedStart;
};

InfoMenuShared& GetInfoMenuShared();
// No pool, capacity and spares 0, fill level 3,229.
void ResetInfoMenuShared();
