#pragma once
// The parameters of battle messages: each message row names up to three
// parameters, a 16-bit value with a kind, and every parameter is turned
// into a short text before the row is formatted with the three texts.
//
// Runs on the thread that steps the battle (the event script's messages).

#include <cstdint>

// The texts a message's parameters expand into, terminator included.
inline constexpr uint32_t kMessageTagBytes = 24;

// Parameter kinds: a person, a base (its kind's name), a side, a row of the
// 30-row name table, a number in double-byte digits, a system text row, a
// stratagem, and three short ranges of rows. 10 marks an unused parameter.
enum MessageTagKind : int32_t {
  kTagPerson = 0,
  kTagBaseKindOfBase = 1,
  kTagSide = 2,
  kTagNameTableRow = 3,
  kTagNumber = 4,
  kTagSystemText = 5,
  kTagStratagem = 6,
  kTagSystemRow874 = 7,
  kTagSystemRow853 = 8,
  kTagBaseKind = 9,
  kTagNone = 10,
};

// Writes the text of parameter (value, kind) into `buffer` (kMessageTagBytes
// bytes), terminator included. A value out of its kind's range gives the
// empty text; a side value that is neither side's id leaves the buffer as
// it was, and so does a kind outside 0..9. A text longer than the buffer is
// cut before the last whole character that fits.
void ExpandMessageTag(uint32_t value, int32_t kind, char* buffer);

// The message `text` with the texts of its three parameters put in (its
// "%s" take them in order; unused parameters, kind 10, expand to the empty
// text), at most `outBytes` - 1 bytes and a terminator. The event script's
// message commands reach it through BattleEventServices::expandMessageTags.
void ExpandMessageTags(const char* text, const int32_t kinds[3], const int32_t values[3], char* out,
                       uint32_t outBytes);
