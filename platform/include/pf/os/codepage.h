#pragma once
// Code page 950 (Big5) bytes: the encoding of every engine string and path.
// UTF-8 appears only at the operating-system edge.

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

// Next character: skips a lead byte and its trail byte, never past the
// terminator; at the terminator returns it unchanged.
const char* CharNext(const char* p);
inline char* CharNext(char* p) { return const_cast<char*>(CharNext(static_cast<const char*>(p))); }

// Whole-string conversions through iconv. False (and `out` cleared) when the
// input is not valid in its encoding or has no counterpart in the other.
bool Cp950ToUtf8(std::string_view cp950, std::string* out);
bool Utf8ToCp950(std::string_view utf8, std::string* out);

}  // namespace pf::os
