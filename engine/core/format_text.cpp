// Text formatter.
//
//   1. Flags and the byte writer
//   2. Field layout shared by numbers and "%w"
//   3. Numbers, texts and full-width numbers
//   4. Format string walk and the public entry points

#include "engine/core/format_text.h"

#include <cstdint>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// 1. Flags and the byte writer

enum : uint32_t {
  kFlagLeft = 0x01,
  kFlagPlus = 0x02,
  kFlagZero = 0x04,
  kFlagSpace = 0x08,
  kFlagAlternate = 0x10,
  kFlagHexPrefix = 0x20,
  kFlagNegative = 0x40,
  kFlagCentre = 0x80,
};

// Big5 full-width characters used by "%w".
constexpr uint16_t kWideDigitZero = 0xA2AF;  // digits follow in order
constexpr uint16_t kWideSpace = 0xA140;
constexpr uint16_t kWidePlus = 0xA1DE;

constexpr int64_t kMaxField = 0x7FFFFFFF;

// A byte is stored only while there is room for it and the terminating zero;
// callers count every byte they hand over, stored or not.
void PutByte(FormatTextOutput& out, char c) {
  if (out.cursor == nullptr) return;
  if (out.limit != 0 && out.written >= out.limit - 1) return;
  *out.cursor++ = c;
  ++out.written;
}

// Bytes that can still be stored; a width from a text table may ask for a
// billion, so runs are cut to this rather than offered byte by byte.
int64_t Room(const FormatTextOutput& out) {
  if (out.cursor == nullptr) return 0;
  if (out.limit == 0) return INT64_MAX;
  return out.written >= out.limit - 1 ? 0 : int64_t{out.limit - 1} - out.written;
}

void PutRepeated(FormatTextOutput& out, char c, int64_t count) {
  const int64_t stored = count < Room(out) ? count : Room(out);
  if (stored <= 0) return;
  std::memset(out.cursor, c, static_cast<size_t>(stored));
  out.cursor += stored;
  out.written += static_cast<uint32_t>(stored);
}

// ---------------------------------------------------------------------------
// 2. Field layout shared by numbers and "%w"
//
// A field is: [sign or prefix] [hex letter] [precision zeros] [digits],
// padded to the width. Single-byte and full-width fields differ only in the
// characters they write, so the layout is written once over a character
// set.

struct FieldChars {
  bool wide;
  uint16_t sign;        // 0 for none
  uint16_t hexLetter;   // 0 for none
  uint16_t zero;        // precision zeros and "0" padding
  uint16_t blank;       // padding without "0"
};

void PutChar(FormatTextOutput& out, const FieldChars& set, uint16_t c) {
  if (set.wide) {
    PutByte(out, static_cast<char>(c >> 8));
    PutByte(out, static_cast<char>(c & 0xFF));
  } else {
    PutByte(out, static_cast<char>(c));
  }
}

void PutCharRepeated(FormatTextOutput& out, const FieldChars& set, uint16_t c,
                     int64_t count) {
  if (!set.wide) {
    PutRepeated(out, static_cast<char>(c), count);
    return;
  }
  // Two bytes a character; the cut may fall between them.
  const int64_t bytes = count > 0 ? 2 * count : 0;
  const int64_t stored = bytes < Room(out) ? bytes : Room(out);
  for (int64_t i = 0; i < stored; ++i) PutByte(out, static_cast<char>(i % 2 == 0 ? c >> 8 : c & 0xFF));
}

// Returns the number of characters of the field, padding included.
int64_t PutField(FormatTextOutput& out, const FieldChars& set, uint32_t flags,
                 int64_t width, int64_t precision, const uint16_t* digits,
                 int32_t digitCount) {
  const int64_t zeros = precision > digitCount ? precision - digitCount : 0;
  const int64_t body = (set.sign != 0 ? 1 : 0) + (set.hexLetter != 0 ? 1 : 0) +
                       zeros + digitCount;
  const int64_t padding = width > body ? width - body : 0;

  auto putSignAndDigits = [&](int64_t zeroPadding) {
    if (set.sign != 0) PutChar(out, set, set.sign);
    if (set.hexLetter != 0) PutChar(out, set, set.hexLetter);
    PutCharRepeated(out, set, set.zero, zeroPadding + zeros);
    for (int32_t i = 0; i < digitCount; ++i) PutChar(out, set, digits[i]);
  };

  if (flags & kFlagLeft) {
    putSignAndDigits(0);
    PutCharRepeated(out, set, set.blank, padding);
  } else if (flags & kFlagZero) {
    putSignAndDigits(padding);
  } else {
    const int64_t before = (flags & kFlagCentre) ? padding / 2 : padding;
    PutCharRepeated(out, set, set.blank, before);
    putSignAndDigits(0);
    PutCharRepeated(out, set, set.blank, padding - before);
  }
  return body + padding;
}

// Digits of `value` in `base`, most significant first; returns the count.
int32_t ToDigits(uint32_t value, uint32_t base, const char* alphabet,
                 uint16_t (&digits)[32]) {
  char reversed[32];
  int32_t count = 0;
  do {
    reversed[count++] = alphabet[value % base];
    value /= base;
  } while (value != 0);
  for (int32_t i = 0; i < count; ++i) {
    digits[i] = static_cast<unsigned char>(reversed[count - 1 - i]);
  }
  return count;
}

// ---------------------------------------------------------------------------
// 3. Numbers, texts and full-width numbers

int64_t PutNumber(FormatTextOutput& out, uint32_t flags, int64_t width,
                  int64_t precision, uint32_t magnitude, uint32_t base,
                  bool upperCase) {
  FieldChars set{false, 0, 0, '0', ' '};
  if (flags & kFlagNegative) {
    set.sign = '-';
  } else if (flags & kFlagAlternate) {
    set.sign = '0';
    if (flags & kFlagHexPrefix) set.hexLetter = upperCase ? 'X' : 'x';
  } else if (flags & kFlagSpace) {
    set.sign = ' ';
  } else if (flags & kFlagPlus) {
    set.sign = '+';
  }
  uint16_t digits[32];
  const int32_t count = ToDigits(
      magnitude, base, upperCase ? "0123456789ABCDEF" : "0123456789abcdef", digits);
  return PutField(out, set, flags, width, precision, digits, count);
}

int64_t PutWideNumber(FormatTextOutput& out, uint32_t flags, int64_t width,
                      int64_t precision, uint32_t value) {
  FieldChars set{true, 0, 0, kWideDigitZero, kWideSpace};
  if (flags & kFlagSpace) {
    set.sign = kWideSpace;
  } else if (flags & kFlagPlus) {
    set.sign = kWidePlus;
  }
  uint16_t digits[32];
  const int32_t count = ToDigits(value, 10, "0123456789", digits);
  for (int32_t i = 0; i < count; ++i) {
    digits[i] = static_cast<uint16_t>(kWideDigitZero + (digits[i] - '0'));
  }
  return 2 * PutField(out, set, flags, width, precision, digits, count);
}

int64_t PutText(FormatTextOutput& out, uint32_t flags, int64_t width,
                int64_t precision, const char* text) {
  if (text == nullptr) text = "";
  const size_t length = precision != 0
                            ? strnlen(text, static_cast<size_t>(precision))
                            : strlen(text);
  const int64_t padding =
      width > static_cast<int64_t>(length) ? width - static_cast<int64_t>(length) : 0;
  auto putText = [&] {
    for (size_t i = 0; i < length; ++i) PutByte(out, text[i]);
  };
  if (flags & kFlagLeft) {
    putText();
    PutRepeated(out, ' ', padding);
  } else {
    const char pad = (flags & kFlagZero) ? '0' : ' ';
    const int64_t before = (flags & kFlagCentre) ? padding / 2 : padding;
    PutRepeated(out, pad, before);
    putText();
    PutRepeated(out, ' ', padding - before);
  }
  return static_cast<int64_t>(length) + padding;
}

// ---------------------------------------------------------------------------
// 4. Format string walk and the public entry points

// Decimal digits of a width or precision, saturated so that a long run of
// digits cannot wrap into a negative field.
int64_t ReadCount(const char*& p) {
  int64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p - '0');
    if (value > kMaxField) value = kMaxField;
    ++p;
  }
  return value;
}

uint32_t ReadFlags(const char*& p) {
  uint32_t flags = 0;
  for (;; ++p) {
    switch (*p) {
      case '-': flags |= kFlagLeft; continue;
      case '+': flags |= kFlagPlus; continue;
      case '0': flags |= kFlagZero; continue;
      case ' ': flags |= kFlagSpace; continue;
      case '#': flags |= kFlagAlternate; continue;
      case '=': flags |= kFlagCentre; continue;
      default: break;
    }
    break;
  }
  if (flags & (kFlagLeft | kFlagCentre)) flags &= ~kFlagZero;
  if (flags & kFlagPlus) flags &= ~kFlagSpace;
  return flags;
}

// Where the conversions take their arguments from: the caller's variable
// arguments, or a list of texts (FormatTextWithTexts).
struct VaArgSource {
  va_list args;
  int32_t Int() { return va_arg(args, int32_t); }
  uint32_t Uint() { return va_arg(args, uint32_t); }
  const char* Text() { return va_arg(args, const char*); }
};

// A format that comes from a text table cannot be trusted to ask for what
// the caller passes: "%s" takes the next text (the empty text once they
// run out) and every other argument reads as 0.
struct TextListSource {
  const char* const* texts;
  int32_t count;
  int32_t next = 0;
  int32_t Int() { return 0; }
  uint32_t Uint() { return 0; }
  const char* Text() {
    if (texts == nullptr || next >= count) return "";
    const char* text = texts[next++];
    return text != nullptr ? text : "";
  }
};

// A format from a text table that expects numbers: the numbers in order
// (0 once they run out), and the empty text for every "%s".
struct ValueListSource {
  const int32_t* values;
  int32_t count;
  int32_t next = 0;
  int32_t Int() {
    if (values == nullptr || next >= count) return 0;
    return values[next++];
  }
  uint32_t Uint() { return static_cast<uint32_t>(Int()); }
  const char* Text() { return ""; }
};

// A format from a text table that mixes texts and numbers: one argument
// per conversion, in order, each read only as what it is.
struct ArgListSource {
  const FormatTextArg* args;
  int32_t count;
  int32_t next = 0;
  const FormatTextArg* Next() { return args != nullptr && next < count ? &args[next++] : nullptr; }
  int32_t Int() {
    const FormatTextArg* arg = Next();
    return arg != nullptr && arg->text == nullptr ? arg->value : 0;
  }
  uint32_t Uint() { return static_cast<uint32_t>(Int()); }
  const char* Text() {
    const FormatTextArg* arg = Next();
    return arg != nullptr && arg->text != nullptr ? arg->text : "";
  }
};

template <typename Source>
int64_t FormatInto(FormatTextOutput& out, const char* format, Source& args) {
  int64_t total = 0;
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      PutByte(out, *p++);
      ++total;
      continue;
    }
    ++p;
    if (*p == '%') {
      PutByte(out, '%');
      ++total;
      ++p;
      continue;
    }

    uint32_t flags = ReadFlags(p);
    int64_t width = 0;
    if (*p == '*') {
      width = args.Int();
      ++p;
    } else {
      width = ReadCount(p);
    }
    int64_t precision = 0;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        precision = args.Int();
        ++p;
      } else {
        precision = ReadCount(p);
      }
      // A negative precision from the arguments asks for nothing.
      if (precision < 0) precision = 0;
    }
    if (*p == 'F' || *p == 'N' || *p == 'l') ++p;

    const char conversion = *p;
    if (conversion == '\0') break;  // format ends inside a conversion
    ++p;

    switch (conversion) {
      case 'd':
      case 'i': {
        const int32_t value = args.Int();
        uint32_t magnitude = static_cast<uint32_t>(value);
        if (value < 0) {
          magnitude = 0u - magnitude;
          flags |= kFlagNegative;
          flags &= ~(kFlagPlus | kFlagAlternate);
        }
        total += PutNumber(out, flags, width, precision, magnitude, 10, false);
        break;
      }
      case 'u':
        flags &= ~kFlagAlternate;
        total += PutNumber(out, flags, width, precision, args.Uint(), 10,
                           false);
        break;
      case 'o':
        flags &= ~(kFlagPlus | kFlagSpace);
        total += PutNumber(out, flags, width, precision, args.Uint(), 8,
                           false);
        break;
      case 'x':
        flags &= ~(kFlagPlus | kFlagSpace);
        if (flags & kFlagAlternate) flags |= kFlagHexPrefix;
        total += PutNumber(out, flags, width, precision, args.Uint(), 16,
                           false);
        break;
      case 'X':
        // Unlike "x", "X" keeps "+" and " ": they show when "#" is absent.
        if (flags & kFlagAlternate) flags |= kFlagHexPrefix;
        total += PutNumber(out, flags, width, precision, args.Uint(), 16,
                           true);
        break;
      case 'c':
        PutByte(out, static_cast<char>(args.Int() & 0xFF));
        ++total;
        break;
      case 's':
        total += PutText(out, flags, width, precision, args.Text());
        break;
      case 'w':
        total += PutWideNumber(out, flags, width, precision, args.Uint());
        break;
      default:
        // Unknown letters are dropped and take no argument.
        break;
    }
  }
  return total;
}

int32_t ClampLength(int64_t length) {
  return length > kMaxField ? static_cast<int32_t>(kMaxField)
                            : static_cast<int32_t>(length);
}

// A table format filled only from `source`, never from the call's own
// arguments. Output as FormatText.
template <typename Source>
int32_t FormatFromTable(char* buffer, uint32_t size, const char* format, Source& source) {
  if (buffer == nullptr) return 0;
  FormatTextOutput out{buffer, size, 0};
  if (format != nullptr) FormatInto(out, format, source);
  *out.cursor = '\0';
  return static_cast<int32_t>(out.written);
}

}  // namespace

int32_t FormatTextCore(FormatTextOutput* out, const char* format, va_list args) {
  if (out == nullptr) return 0;
  out->written = 0;
  int64_t total = 0;
  if (format != nullptr) {
    VaArgSource source;
    va_copy(source.args, args);
    total = FormatInto(*out, format, source);
    va_end(source.args);
  }
  if (out->cursor != nullptr) *out->cursor = '\0';
  return ClampLength(total);
}

int32_t FormatTextV(char* buffer, uint32_t size, const char* format, va_list args) {
  if (buffer == nullptr) return 0;
  FormatTextOutput out{buffer, size, 0};
  FormatTextCore(&out, format, args);
  return static_cast<int32_t>(out.written);
}

int32_t FormatText(char* buffer, uint32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t written = FormatTextV(buffer, size, format, args);
  va_end(args);
  return written;
}

int32_t FormatTextWithTexts(char* buffer, uint32_t size, const char* format, const char* const* texts,
                            int32_t count) {
  TextListSource source{texts, count};
  return FormatFromTable(buffer, size, format, source);
}

int32_t FormatTextWithValues(char* buffer, uint32_t size, const char* format, const int32_t* values,
                             int32_t count) {
  ValueListSource source{values, count};
  return FormatFromTable(buffer, size, format, source);
}

int32_t FormatTextWithArgs(char* buffer, uint32_t size, const char* format, const FormatTextArg* args,
                           int32_t count) {
  ArgListSource source{args, count};
  return FormatFromTable(buffer, size, format, source);
}
