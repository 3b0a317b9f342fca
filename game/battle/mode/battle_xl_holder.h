#pragma once
// The layout of the battle's XL table holder (record_initialisers.h makes
// it). Kept apart so only its users pull in the table reader.

#include <cstdint>

#include "game/data/tables/xls_binary.h"

struct BattleXlHolder {
  int32_t words[3] = {0, 0, 0};
  int32_t selected = -1;
  int32_t count = 0;
  int16_t shortValue = 0;
  uint8_t byteValue = 0;
  CXLSBinary first;
  int32_t firstWord = 0;
  CXLSBinary second;
  int32_t secondWord = 0;
};
