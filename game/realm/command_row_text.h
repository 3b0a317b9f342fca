#pragma once
// The text lines of the command windows' text-pattern rows: each of the
// 100 rows holds four (pattern text, argument kind) pairs; a line is one
// pair's pattern formatted with the one argument its kind names out of the
// caller's argument record. The table itself is the residence screens'
// (RealmServices::commandTextPattern).
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

inline constexpr int32_t kCommandTextPatternRows = 100;
inline constexpr int32_t kCommandTextPatterns = 4;

// What a line may name, in the order the windows fill it.
struct CommandRowTextArgs {
  int32_t officerA = -1;
  int32_t officerB = -1;
  int32_t weapon = -1;     // weapon id
  int32_t item = -1;       // equipment item 0..127
  int32_t stratagem = -1;  // 0..127
  int32_t numbers[2] = {};
  int32_t position = -1;  // 0..9; negative names none
  int32_t land = -1;      // 0..23
  int32_t eventTexts[2] = {-1, -1};
  int32_t landSlot = -1;  // land x 8 + slot, 0..191
};

// Argument kinds of a pattern pair.
enum COMMAND_ROW_ARG_ID : int32_t {
  kRowArgOfficerAName = 0,
  kRowArgOfficerBName = 1,
  kRowArgOfficerATitle = 2,  // the way of life's name
  kRowArgOfficerBTitle = 3,
  kRowArgOfficerALand = 4,  // the name of the land the officer stands in
  kRowArgOfficerBLand = 5,
  kRowArgWeapon = 6,
  kRowArgItem = 7,
  kRowArgStratagem = 8,
  kRowArgNumber0 = 9,
  kRowArgNumber1 = 10,
  kRowArgPosition = 11,
  kRowArgLand = 12,
  kRowArgEventText0 = 13,
  kRowArgEventText1 = 14,
  kRowArgRequestKind = 15,  // the request kind's name (system text 2890 + the slot's request row)
};

// Formats pair `pattern` (0..3) of row `row` (0..99) into `out` (`size`
// bytes, terminator included) with the argument its kind names: 0 and 1
// the names of officers A and B, 2 and 3 their ways of life, 4 and 5 the
// names of their lands, 6 the weapon's name, 7 the item's, 8 the
// stratagem's, 9 and 10 the two numbers, 11 the position's name (only for
// a position not negative), 12 the land's name, 13 and 14 the event texts,
// 15 the name of the request in the land slot. True when a line was
// written; false, `out` unchanged, for a row, pair or kind out of range,
// a negative position, a row the table does not hold, a null argument or
// a size below 1. A name out of range is the empty text.
bool FormatCommandRowText(int32_t row, int32_t pattern, const CommandRowTextArgs* args, char* out, int32_t size);
