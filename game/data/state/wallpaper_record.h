#pragma once
// WallpaperRecord: the 1,000 gallery wallpapers.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct WallpaperRecord {
  int32_t index;  // 0..999
  uint16_t word1;
  int16_t word2;  // 0..5
  int16_t word3;
  int16_t word4;    // 0..3
  int16_t officer;  // 0..2102
  uint8_t pad[2];
};
static_assert(sizeof(WallpaperRecord) == 16);
static_assert(offsetof(WallpaperRecord, officer) == 12);

inline constexpr int32_t kWallpaperRecordCount = 1000;
inline constexpr uint32_t kWallpaperRowBytes = 10;

struct WallpaperTable {
  WallpaperRecord records[kWallpaperRecordCount];
};

// Index, word 1, word 2, word 4 and officer -1; word 3 0.
void ConstructWallpaperTable(WallpaperTable* table);
void ResetWallpaperTable(WallpaperTable* table);  // the same, index kept
bool AllocateWallpaperTable();
void ReleaseWallpaperTable();
WallpaperTable* GetWallpaperTable();
extern const GameStateTableOps kWallpaperTableOps;

WallpaperRecord* GetWallpaperRecord(WallpaperTable* table, int32_t n);
const WallpaperRecord* GetWallpaperRecord(const WallpaperTable* table, int32_t n);

enum WALLPAPER_FIELD_ID : uint8_t {
  WALLPAPER_INDEX,    // 0..999, else -1
  WALLPAPER_WORD1,
  WALLPAPER_WORD2,    // 0..5, else -1
  WALLPAPER_WORD3,
  WALLPAPER_WORD4,    // 0..3, else -1
  WALLPAPER_OFFICER,  // 0..2102, else -1
  WALLPAPER_FIELD_COUNT,
};
int32_t GetWallpaperField(const WallpaperRecord* record, WALLPAPER_FIELD_ID id);
void SetWallpaperField(WallpaperRecord* record, WALLPAPER_FIELD_ID id, int32_t value);
// Index 0..999 and word 2 in 0..5.
bool IsWallpaperValid(const WallpaperRecord* record);

// 1,000 rows of 10 bytes; index first.
// One wallpaper's row as the master data and the additional content hold
// it: words 1..4 and the officer. The index is the caller's.
void SerializeWallpaperRow(CArchive& archive, WallpaperRecord& record);
bool SerializeWallpaperTable(CArchive& archive, WallpaperTable* table);
