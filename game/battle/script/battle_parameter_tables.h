#pragma once
// The battle parameter tables: the seven sub-files of the battle parameter
// file (24180), copied into their kept form when a battle's files load.
//
// Stored forms (little-endian): 0: 21 records of six 16-bit values; 1: 42
// 16-bit values; 2: 21 records of 25 16-bit values, kept as their low
// bytes; 3: 21 16-bit values; 4 and 5: 24 16-bit values each; 6: six
// records of nine 32-bit values. A sub-file of another size is refused.

#include <cstdint>

class LinkDataContainer;

inline constexpr int32_t kParameterTableSubFiles = 7;

// Sub-file 2 holds the parameter rows: the game-mode state's parameter-row
// index picks one: its byte 0 is the vision percentage (how much of its
// rectangle a viewer sees), its byte 4 + c the level index (a signed byte)
// of stratagem class c. Read as a whole, the rows are also the weather
// transition table: row r, column w gives what weather w asked for under
// weather r becomes.
inline constexpr int32_t kParameterRows = 21;
inline constexpr int32_t kParameterRowBytes = 25;
inline constexpr int32_t kParameterRowVisionPercent = 0;
inline constexpr int32_t kParameterRowFirstClassLevel = 4;

struct BattleParameterTables {
  int16_t table21x6[21][6];
  int16_t shorts42[42];
  uint8_t parameterRows[kParameterRows][kParameterRowBytes];
  int16_t shorts21[21];
  int16_t shorts24[24];
  int16_t shorts24b[24];
  int32_t table6x9[6][9];
};

// Each copy takes one stored sub-file; false, the destination untouched,
// when `size` is not the table's stored size.
bool CopyTable21x6(const uint8_t* data, uint32_t size, int16_t out[21][6]);
bool CopyShorts42(const uint8_t* data, uint32_t size, int16_t out[42]);
// Keeps the low byte of each stored 16-bit value.
bool NarrowTable21x25(const uint8_t* data, uint32_t size, uint8_t out[21][25]);
bool CopyShorts21(const uint8_t* data, uint32_t size, int16_t out[21]);
bool CopyShorts24(const uint8_t* data, uint32_t size, int16_t out[24]);
bool CopyTable6x9(const uint8_t* data, uint32_t size, int32_t out[6][9]);

// The level index that parameter row `row` gives stratagem class
// `stratagemClass`; -1 for a row outside 0..20 or a class past the row.
int32_t ParameterRowLevel(const BattleParameterTables& tables, int32_t row, int32_t stratagemClass);
// The vision percentage (0..255) of parameter row `row`; -1 for a row
// outside 0..20.
int32_t ParameterRowVisionPercent(const BattleParameterTables& tables, int32_t row);
// The transition table's entry (0..255) for weather `requested` asked for
// under weather `current`; -1 for a current weather outside 0..20 or a
// request outside 0..24.
int32_t ParameterRowTransition(const BattleParameterTables& tables, int32_t current, int32_t requested);

// All seven tables from the parameter file's container. The tables change
// only when every sub-file reads; false otherwise.
bool ReadBattleParameterTables(const LinkDataContainer& container, BattleParameterTables* tables);
