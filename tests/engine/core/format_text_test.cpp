#include "engine/core/format_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Full-width Big5 digits and spaces, as "%w" writes them.
#define W0 "\xA2\xAF"
#define W1 "\xA2\xB0"
#define W2 "\xA2\xB1"
#define W4 "\xA2\xB3"
#define W5 "\xA2\xB4"
#define W6 "\xA2\xB5"
#define W7 "\xA2\xB6"
#define W9 "\xA2\xB8"
#define WSP "\xA1\x40"
#define WPLUS "\xA1\xDE"

std::string Format(const char* format, ...) {
  char buffer[256];
  memset(buffer, 0x7E, sizeof buffer);
  va_list args;
  va_start(args, format);
  const int32_t written = FormatTextV(buffer, sizeof buffer, format, args);
  va_end(args);
  EXPECT_EQ(buffer[written], '\0') << format;
  return std::string(buffer, static_cast<size_t>(written));
}

struct NumberCase {
  const char* format;
  int32_t a;
  int32_t b;
  const char* expected;
};

TEST(FormatTextTest, Numbers) {
  const NumberCase cases[] = {
      {"%d", 0, 0, "0"},
      {"%5d", -42, 0, "  -42"},
      {"%-5d|", -42, 0, "-42  |"},
      {"%05d", -42, 0, "-0042"},
      {"%=6d", 7, 0, "  7   "},
      {"%=5d|", 42, 0, " 42  |"},
      {"%.3d", 5, 0, "005"},
      {"%08.3d", 5, 0, "00000005"},
      {"%-6.3d|", -5, 0, "-005  |"},
      {"%3d", 12345, 0, "12345"},
      {"%d", INT32_MIN, 0, "-2147483648"},
      {"%i", -7, 0, "-7"},
      // Sign characters: "-" over "#" over " " over "+"; "+" clears " ".
      {"%+d", 5, 0, "+5"},
      {"% d", 5, 0, " 5"},
      {"%+ d", 5, 0, "+5"},
      {"% +d", -5, 0, "-5"},
      {"% 05d", 42, 0, " 0042"},
      {"%#d", 5, 0, "05"},
      // "-" and "=" clear "0".
      {"%-05d|", 3, 0, "3    |"},
      {"%=05d|", 3, 0, "  3  |"},
      {"%u", -1, 0, "4294967295"},
      {"%#u", 7, 0, "7"},
      {"%+u", 7, 0, "+7"},
      {"%o", 8, 0, "10"},
      {"%#o", 8, 0, "010"},
      {"%+o", 8, 0, "10"},
      {"%x", 0xABCDEF, 0, "abcdef"},
      {"%X", 0xABCDEF, 0, "ABCDEF"},
      {"%#x", 255, 0, "0xff"},
      {"%#X", 255, 0, "0XFF"},
      {"%#8x", 255, 0, "    0xff"},
      {"%#08x", 255, 0, "0x0000ff"},
      {"%-#7x|", 255, 0, "0xff   |"},
      // "x" drops "+" and " ", "X" keeps them.
      {"%+x", 255, 0, "ff"},
      {"% x", 255, 0, "ff"},
      {"%+X", 255, 0, "+FF"},
      {"%x", -1, 0, "ffffffff"},
      // Width and precision from the arguments.
      {"%*d", 4, 7, "   7"},
      {"%.*d", 3, 7, "007"},
      {"%*d|", -4, 7, "7|"},
      {"%.*d", -2, 7, "7"},
      // Size letters are skipped.
      {"%ld %Fd", 1, 2, "1 2"},
      {"%Nx", 26, 0, "1a"},
      // "%c" ignores width and flags and writes the low byte.
      {"%5c|", 'A', 0, "A|"},
      {"%-05c|", 0x141, 0, "A|"},
      // Unknown conversions write nothing and take no argument.
      {"%q%d", 5, 0, "5"},
      {"%hd", 5, 0, "d"},
      {"100%%", 0, 0, "100%"},
      {"%d%%%d", 1, 2, "1%2"},
      {"%", 0, 0, ""},
      {"ab%05", 0, 0, "ab"},
      {"", 0, 0, ""},
      {"+%4d", 12, 0, "+  12"},
      {"%d/%2d", 3, 4, "3/ 4"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(Format(c.format, c.a, c.b), c.expected) << c.format;
  }
}

struct TextCase {
  const char* format;
  const char* text;
  const char* expected;
};

TEST(FormatTextTest, Texts) {
  const TextCase cases[] = {
      {"%s", "abc", "abc"},
      {"%.2s", "abc", "ab"},
      {"%.5s", "abc", "abc"},
      {"%5s", "abc", "  abc"},
      {"%-5s|", "abc", "abc  |"},
      {"%05s", "abc", "00abc"},
      {"%=7s|", "abc", "  abc  |"},
      {"%=6s|", "abc", " abc  |"},
      {"%2s", "abcd", "abcd"},
      {"[%s]", "", "[]"},
      {"%s\n", "line", "line\n"},
      // Big5 bytes pass through untouched.
      {"%s", "\xA4\xA4\xA4\xE5", "\xA4\xA4\xA4\xE5"},
      {"%s", nullptr, ""},
      {"%3s|", nullptr, "   |"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(Format(c.format, c.text), c.expected) << c.format;
  }
  EXPECT_EQ(Format("%s %d/%2d(%d) %s", "a", 1, 2, 3, "b"), "a 1/ 2(3) b");
}

TEST(FormatTextTest, FullWidthNumbers) {
  const NumberCase cases[] = {
      {"%w", 12, 0, W1 W2},
      {"%w", 0, 0, W0},
      {"%3w", 5, 0, WSP WSP W5},
      {"%w", -1, 0, W4 W2 W9 W4 W9 W6 W7 W2 W9 W5},
      {"%03w", 5, 0, W0 W0 W5},
      {"%.3w", 5, 0, W0 W0 W5},
      {"%+w", 5, 0, WPLUS W5},
      {"% w", 5, 0, WSP W5},
      {"%+3w", 5, 0, WSP WPLUS W5},
      {"%+03w", 5, 0, WPLUS W0 W5},
      {"%#w", 5, 0, W5},
      {"%-3w|", 5, 0, W5 WSP WSP "|"},
      {"%=4w|", 5, 0, WSP W5 WSP WSP "|"},
      {"%*w", 2, 7, WSP W7},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(Format(c.format, c.a, c.b), c.expected) << c.format;
  }
}

TEST(FormatTextTest, CutAtTheBufferSize) {
  struct Case {
    uint32_t size;
    const char* format;
    int32_t value;
    const char* expected;
  };
  const Case cases[] = {
      {4, "%d", 12345, "123"},
      {4, "12345", 0, "123"},
      {1, "%d", 12345, ""},
      {2, "%5d", 7, " "},
      {6, "%-8d|", 7, "7    "},
      // The cut is byte-wise, also inside a double-byte character.
      {4, "%w", 12, W1 "\xA2"},
      // Size 0: no cut.
      {0, "%d|%d", 12345, "12345|12345"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    memset(buffer, 0x7E, sizeof buffer);
    const int32_t written = FormatText(buffer, c.size, c.format, c.value, c.value);
    EXPECT_EQ(written, static_cast<int32_t>(strlen(c.expected))) << c.format << " " << c.size;
    EXPECT_STREQ(buffer, c.expected) << c.format << " " << c.size;
    // Nothing beyond the terminating zero is touched.
    EXPECT_EQ(buffer[written + 1], 0x7E);
  }
}

int32_t CoreLength(FormatTextOutput* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int32_t length = FormatTextCore(out, format, args);
  va_end(args);
  return length;
}

TEST(FormatTextTest, CoreReportsTheLengthAskedForBesideTheWrittenCount) {
  char buffer[8];
  FormatTextOutput out{buffer, 4, 99};
  EXPECT_EQ(CoreLength(&out, "%d", 12345), 5);
  EXPECT_EQ(out.written, 3u);
  EXPECT_STREQ(buffer, "123");

  // "%w" counts two bytes per character, written or not.
  out = FormatTextOutput{buffer, 3, 0};
  EXPECT_EQ(CoreLength(&out, "%3w", 5), 6);
  EXPECT_EQ(out.written, 2u);

  // A null cursor only measures.
  out = FormatTextOutput{nullptr, 0, 0};
  EXPECT_EQ(CoreLength(&out, "%s=%5d", "abc", 1), 9);
  EXPECT_EQ(out.written, 0u);
  EXPECT_EQ(CoreLength(nullptr, "%d", 1), 0);
}

// A width read from a text table can be huge: the text is cut at the
// buffer, and the length asked for still counts every padding byte.
TEST(FormatTextTest, HugeWidthIsCutAtTheBufferAndCountedWhole) {
  struct Case {
    const char* format;
    const char* text;  // the argument of "%s"; null: `value` is
    int32_t value;
    int32_t length;    // what FormatTextCore reports
    const char* cut;   // the text in a 12-byte buffer
  };
  const Case cases[] = {
      {"%999999999s|", "ab", 0, 1'000'000'000, "           "},
      {"%-999999999s|", "ab", 0, 1'000'000'000, "ab         "},
      {"%=999999999s", "ab", 0, 999'999'999, "           "},
      {"%0999999999d", nullptr, 42, 999'999'999, "00000000000"},
      {"%-999999999d", nullptr, 42, 999'999'999, "42         "},
      // Full-width fields: two bytes a character, cut inside the sixth.
      {"%+999999999w", nullptr, 7, 1'999'999'998, WSP WSP WSP WSP WSP "\xA1"},
      {"%-999999999w", nullptr, 7, 1'999'999'998, W7 WSP WSP WSP WSP "\xA1"},
      {"%0999999999w", nullptr, 7, 1'999'999'998, W0 W0 W0 W0 W0 "\xA2"},
  };
  for (const Case& c : cases) {
    char buffer[16];
    memset(buffer, 0x7E, sizeof buffer);
    FormatTextOutput out{buffer, 12, 0};
    const int32_t length =
        c.text != nullptr ? CoreLength(&out, c.format, c.text) : CoreLength(&out, c.format, c.value);
    EXPECT_EQ(length, c.length) << c.format;
    EXPECT_EQ(out.written, 11u) << c.format;
    EXPECT_STREQ(buffer, c.cut) << c.format;
    EXPECT_EQ(buffer[12], 0x7E) << c.format;
  }
  // Measuring only, and formatting through the public call, agree.
  FormatTextOutput measure{nullptr, 0, 0};
  EXPECT_EQ(CoreLength(&measure, "%999999999d", 1), 999'999'999);
  EXPECT_EQ(measure.written, 0u);
  char buffer[8];
  EXPECT_EQ(FormatText(buffer, sizeof buffer, "%999999999d", 1), 7);
  EXPECT_STREQ(buffer, "       ");
}

TEST(FormatTextTest, NullBufferOrFormat) {
  EXPECT_EQ(FormatText(nullptr, 16, "%d", 5), 0);
  EXPECT_EQ(FormatText(nullptr, 0, "%d", 5), 0);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(FormatText(buffer, sizeof buffer, nullptr), 0);
  EXPECT_EQ(buffer[0], '\0');
}

// A table's format gets only texts: whatever it asks for, nothing past the
// given texts is read; other conversions read 0 and missing texts are empty.
TEST(FormatTextTest, TableFormatsTakeOnlyTheGivenTexts) {
  const char* const texts[3] = {"+2", "05", "00"};
  struct Case {
    const char* format;
    int32_t count;
    const char* expected;
  };
  const Case cases[] = {
      {"%s:%s.%s", 3, "+2:05.00"},
      {"%s'%s\"", 3, "+2'05\""},
      {"%s %s %s %s %s", 3, "+2 05 00  "},  // more conversions than texts
      {"%s%d%x|%s", 3, "+200|05"},
      {"%*s|%.*s|%s", 3, "+2|05|00"},        // "*" reads 0
      {"%4s|%-3s|", 2, "  +2|05 |"},
      {"100%%", 3, "100%"},
      {"%s", 0, ""},
      {"%", 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    char buffer[32];
    memset(buffer, 0x7E, sizeof buffer);
    const int32_t written = FormatTextWithTexts(buffer, sizeof buffer, c.format, texts, c.count);
    EXPECT_EQ(buffer[written], '\0');
    EXPECT_STREQ(buffer, c.expected);
  }
  char small[6];
  EXPECT_EQ(FormatTextWithTexts(small, sizeof small, "%s:%s.%s", texts, 3), 5);
  EXPECT_STREQ(small, "+2:05");
  EXPECT_EQ(FormatTextWithTexts(small, sizeof small, nullptr, texts, 3), 0);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(FormatTextWithTexts(nullptr, 8, "%s", texts, 3), 0);
}

// A table row that asks for numbers gets the caller's numbers in order; a
// row that asks for a text gets the empty text instead of a number read as
// a pointer.
TEST(FormatTextTest, TableFormatsTakeOnlyTheGivenValues) {
  const int32_t values[2] = {12, -3};
  struct Case {
    const char* format;
    int32_t count;
    const char* expected;
  };
  const Case cases[] = {
      {"%d/%d", 2, "12/-3"},
      {"%d %d %d", 2, "12 -3 0"},  // more conversions than values
      {"%s|%d|%s", 2, "|12|"},     // a text never reads a value
      {"%*d|", 2, "          -3|"},  // "*" takes a value too
      {"%x", 1, "c"},
      {"%d", 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    char buffer[32];
    const int32_t written = FormatTextWithValues(buffer, sizeof buffer, c.format, values, c.count);
    EXPECT_EQ(buffer[written], '\0');
    EXPECT_STREQ(buffer, c.expected);
  }
  EXPECT_EQ(FormatTextWithValues(nullptr, 8, "%d", values, 2), 0);
}

// A table row that mixes texts and numbers takes one argument per
// conversion in order; an argument of the other kind reads as the empty
// text or 0, never as a pointer.
TEST(FormatTextTest, TableFormatsTakeMixedArgumentsInOrder) {
  const FormatTextArg args[3] = {{"Wei", 0}, {nullptr, 120}, {nullptr, -7}};
  struct Case {
    const char* format;
    int32_t count;
    const char* expected;
  };
  const Case cases[] = {
      {"%s:%d/%d", 3, "Wei:120/-7"},
      {"%d|%s|%d", 3, "0||-7"},       // each argument read only as what it is
      {"%s %d %d %d", 3, "Wei 120 -7 0"},  // past the arguments
      {"%s", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    char buffer[32];
    const int32_t written = FormatTextWithArgs(buffer, sizeof buffer, c.format, args, c.count);
    EXPECT_EQ(buffer[written], '\0');
    EXPECT_STREQ(buffer, c.expected);
  }
  EXPECT_EQ(FormatTextWithArgs(nullptr, 8, "%d", args, 3), 0);
}

// The output state belongs to the call: two threads formatting at once must
// each get their own text, whole and in place.
TEST(FormatTextTest, TwoThreadsFormatAtOnce) {
  constexpr int kRounds = 20000;
  std::atomic<bool> go{false};
  std::atomic<int> failures{0};
  auto worker = [&](int id) {
    while (!go.load()) {
    }
    char buffer[64];
    for (int i = 0; i < kRounds; ++i) {
      const int value = id * 1000000 + i;
      const int32_t written =
          id == 0 ? FormatText(buffer, sizeof buffer, "%-9d|%s|%w", value, "left", 3)
                  : FormatText(buffer, sizeof buffer, "%09d|%5s", value, "right");
      char expected[64];
      const int n = id == 0 ? snprintf(expected, sizeof expected, "%-9d|left|\xA2\xB2", value)
                            : snprintf(expected, sizeof expected, "%09d|right", value);
      if (written != n || strcmp(buffer, expected) != 0) failures.fetch_add(1);
    }
  };
  std::thread a(worker, 0);
  std::thread b(worker, 1);
  go.store(true);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
