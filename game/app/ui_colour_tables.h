#pragma once
// The two colour tables the user interface reads: the UI colour table (448
// 32-bit colours from LINKDATA file 9) and the text colour table (80
// colours in two blocks of 40 from the two sub-files of container file 10).
// Both live on the program heap from start-up until the global managers
// are released.

#include <cstdint>

inline constexpr int32_t kUiColourFileId = 9;
inline constexpr int32_t kTextColourFileId = 10;
inline constexpr uint32_t kUiColourCount = 448;
inline constexpr uint32_t kTextColourCount = 80;
inline constexpr uint32_t kTextColourBlock = 40;
// What a text colour reads while its table is absent.
inline constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// Creates the table (zeroed) when it does not exist and fills it from file
// 9; a failed read leaves it all zero. No effect when the table exists.
// False only when the program heap had no room.
bool LoadUiColourTable();
// Creates the table when it does not exist: words 40..79 from sub-file 0
// and words 0..39 from sub-file 1 of file 10, each 160 bytes. A file that
// cannot be read or a sub-file that is missing or short leaves its block
// zero. False only when the program heap had no room.
bool LoadTextColourTable();

// Null while absent.
const uint32_t* GetUiColourTable();
const uint32_t* GetTextColourTable();
// Colour `index` of the table; 0 outside the table or while it is absent.
uint32_t GetUiColour(int32_t index);
// Text colour `index` (0..79); opaque black while the table is absent or
// outside it.
uint32_t GetTextColour(int32_t index);

void ReleaseUiColourTable();
void ReleaseTextColourTable();
