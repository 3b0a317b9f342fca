#pragma once
// The game's own printf-style text formatter.
//
// Beside the usual single-byte conversions it has "%w": a decimal number in
// full-width double-byte Big5 digits, the encoding of the game's texts. Flags
// are the usual "-", "+", "0", " ", "#" plus "=", which centres the field.
// Every conversion takes one 32-bit argument ("%s" a text pointer).
//
// All output state lives in a `FormatTextOutput` owned by the call, so any
// number of threads may format at the same time.

#include <cstdarg>
#include <cstdint>

struct FormatTextOutput {
  char* cursor;      // next byte to store; null only measures
  uint32_t limit;    // buffer size including the terminating zero; 0 = none
  uint32_t written;  // bytes stored so far, without the terminating zero
};

// Formats into `buffer` and returns the bytes written, not counting the
// terminating zero. Output is cut after size - 1 bytes (no cut when size is
// 0); the terminating zero is always written. A null buffer writes nothing
// and returns 0; a null format gives the empty text.
int32_t FormatText(char* buffer, uint32_t size, const char* format, ...);
int32_t FormatTextV(char* buffer, uint32_t size, const char* format, va_list args);

// Formats `format` as a format that came from outside data (a text
// table's row): "%s" takes texts[0], texts[1], ... in order (the empty
// text past `count`), and every other conversion, and a "*" width or
// precision, reads the value 0, so no format can read past what the
// caller gave. Output as FormatText.
int32_t FormatTextWithTexts(char* buffer, uint32_t size, const char* format, const char* const* texts,
                            int32_t count);
// The same for a format from outside data that expects numbers: every
// integer conversion, and a "*" width or precision, takes values[0],
// values[1], ... in order (0 past `count`), and "%s" reads the empty text,
// so a row that asks for a text cannot make a number into a pointer.
int32_t FormatTextWithValues(char* buffer, uint32_t size, const char* format, const int32_t* values,
                             int32_t count);
// The same for a format from outside data that mixes texts and numbers:
// each conversion (and each "*") takes the next argument in order, a text
// where the argument is a text and a number where it is a number; an
// argument of the other kind, or one past `count`, reads as the empty text
// or 0.
struct FormatTextArg {
  const char* text;  // null: the argument is `value`
  int32_t value;
};
int32_t FormatTextWithArgs(char* buffer, uint32_t size, const char* format, const FormatTextArg* args,
                           int32_t count);

// Formats through `out` and returns the length the conversions asked for:
// the bytes that would have been written without the limit. The written
// count in `out` is reset first and the terminating zero is stored at the
// final cursor.
int32_t FormatTextCore(FormatTextOutput* out, const char* format, va_list args);
