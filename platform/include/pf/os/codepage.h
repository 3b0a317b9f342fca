#pragma once
// Code page 950 (Big5) bytes: the encoding of every engine string and path.
// UTF-8 appears only at the operating-system edge.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pf::os {

// CP950 lead bytes are 0x81..0xFE (the path rule).
constexpr bool IsLeadByte(uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }

// The narrower rule of the game's own texts: 0xA1..0xFA, the symbol rows,
// both character levels and the row of narrow glyphs at 0xFA40. The 2D
// text layout, the software keyboard and the battle messages take a pair
// only on these; any other byte above 0x7F stands alone.
constexpr bool IsTextLeadByte(uint8_t byte) { return byte >= 0xA1 && byte <= 0xFA; }

// Copies the game text `text` (null: the empty text) into `out`, which
// holds `room` bytes and the terminator after them, a whole character at a
// time by the text rule (a lead byte without its trail byte stands alone):
// the first character that would not fit ends the copy, so a double-byte
// character is never cut in half. A single byte equal to `drop` (not 0) is
// left out. Answers the bytes before the terminator.
size_t CopyTextChars(char* out, size_t room, const char* text, char drop = '\0');

// Next character: skips a lead byte and its trail byte, never past the
// terminator; at the terminator returns it unchanged.
const char* CharNext(const char* p);
inline char* CharNext(char* p) { return const_cast<char*>(CharNext(static_cast<const char*>(p))); }

// Whole-string conversions through iconv. False (and `out` cleared) when the
// input is not valid in its encoding or has no counterpart in the other.
bool Cp950ToUtf8(std::string_view cp950, std::string* out);
bool Utf8ToCp950(std::string_view utf8, std::string* out);

}  // namespace pf::os
