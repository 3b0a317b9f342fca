#pragma once
// The online lobby's officer file list: one item per created officer
// record 0..849 (the edit table's officers). Only the records in use can be
// taken into a room, so each time the list window comes to the front the
// others are greyed out.
//
// Threads: the thread that steps the screen; nothing is locked.

#include <cstdint>

class CUiListBase;

inline constexpr int32_t kOnlineJoinFileCount = 850;

// For each item 0..849 below the list's capacity: its disabled bit set
// unless the created officer record of that number is in use (none is
// without the edit table). Items at or above the capacity are left alone;
// nothing for a null list.
void RefreshOnlineJoinFileList(CUiListBase* list);
