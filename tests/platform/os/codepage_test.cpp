#include "pf/os/codepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using pf::os::CharNext;
using pf::os::Cp950ToUtf8;
using pf::os::Utf8ToCp950;

TEST(CodePageCharNext, StepsByCharacterAndStopsAtTheTerminator) {
  struct Case {
    const char* text;
    int expectedStep;
  };
  const Case cases[] = {
      {"a", 1},                 // single byte
      {"\xA4\xA4x", 2},         // lead byte 0xA4 and its trail
      {"\xA5\x5Cx", 2},         // trail byte that looks like '\\'
      {"\x81\x40", 2},          // lowest lead byte
      {"\xFE\xA1", 2},          // highest lead byte
      {"\x80x", 1},             // 0x80 is not a lead byte
      {"\xFFx", 1},             // nor is 0xFF
      {"\xA4", 1},              // lead byte right before the terminator
      {"", 0},                  // at the terminator: stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharNext(c.text) - c.text, c.expectedStep) << "text length " << std::string(c.text).size();
  }
}

TEST(CodePageLeadBytes, TheTextRuleIsNarrowerThanThePathRule) {
  struct Case {
    uint8_t byte;
    bool path;
    bool text;
  };
  const Case cases[] = {
      {0x7F, false, false}, {0x80, false, false}, {0x81, true, false}, {0xA0, true, false},
      {0xA1, true, true},   {0xC6, true, true},   {0xFA, true, true},  {0xFB, true, false},
      {0xFE, true, false},  {0xFF, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::os::IsLeadByte(c.byte), c.path) << std::hex << int{c.byte};
    EXPECT_EQ(pf::os::IsTextLeadByte(c.byte), c.text) << std::hex << int{c.byte};
  }
}

// Whole characters only: the copy ends at the first that would not fit,
// a lead byte before the terminator stands alone, `drop` leaves single
// bytes out but never half of a pair.
TEST(CodePageCopyTextChars, CutsOnlyBetweenWholeCharacters) {
  struct Case {
    const char* name;
    const char* text;
    size_t room;
    char drop;
    const char* expected;
  };
  const Case cases[] = {
      {"fits", "ab\xA4\xA4", 4, '\0', "ab\xA4\xA4"},
      {"a pair that would not fit ends it", "abc\xA4\xA4z", 4, '\0', "abc"},
      {"a single byte still fits", "abc\xA4\xA4z", 5, '\0', "abc\xA4\xA4"},
      {"a lone lead byte stands alone", "a\xA4", 4, '\0', "a\xA4"},
      {"outside the text rule a byte is one character", "\x81\x40", 1, '\0', "\x81"},
      {"dropped single bytes take no room", "*a*b*c", 2, '*', "ab"},
      {"a trail byte equal to drop stays", "\xA4*x", 4, '*', "\xA4*x"},
      {"null is the empty text", nullptr, 4, '\0', ""},
      {"no room", "abc", 0, '\0', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[8];
    std::memset(out, 0x7F, sizeof out);
    EXPECT_EQ(pf::os::CopyTextChars(out, c.room, c.text, c.drop), std::strlen(c.expected));
    EXPECT_STREQ(out, c.expected);
  }
}

TEST(CodePageCharNext, WalkOfMixedTextCountsCharacters) {
  // "a", U+4E2D, "\\", U+529F (trail 0x5C), "b", and a broken lead byte.
  const char* text = "a\xA4\xA4\\\xA5\x5C" "b\xA4";
  int count = 0;
  for (const char* p = text; *p != '\0'; p = CharNext(p)) ++count;
  EXPECT_EQ(count, 6);
}

struct Pair {
  const char* cp950;
  const char* utf8;
};

const Pair kPairs[] = {
    {"", ""},
    {"plain ASCII 123", "plain ASCII 123"},
    {"\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},        // U+4E2D U+6587
    {"\xA5\x5C.bin", "\xE5\x8A\x9F.bin"},                    // U+529F: trail byte 0x5C
    {"G:\\\xB8\xEA\xAE\xC6\\a", "G:\\\xE8\xB3\x87\xE6\x96\x99\\a"},  // U+8CC7 U+6599
};

TEST(CodePageConvert, KnownBig5RoundTripsThroughUtf8) {
  for (const Pair& p : kPairs) {
    std::string utf8, back;
    ASSERT_TRUE(Cp950ToUtf8(p.cp950, &utf8)) << p.utf8;
    EXPECT_EQ(utf8, p.utf8);
    ASSERT_TRUE(Utf8ToCp950(utf8, &back)) << p.utf8;
    EXPECT_EQ(back, p.cp950);
  }
}

TEST(CodePageConvert, InvalidOrUnmappableInputFailsWithEmptyOutput) {
  struct Case {
    const char* what;
    std::string_view input;
    bool fromCp950;
  };
  const Case cases[] = {
      {"lead byte cut off at the end", "ab\xA4", true},
      {"lead byte with a bad trail", "\xA4\x20", true},
      {"0xFF is no character", "\xFF", true},
      {"truncated UTF-8 sequence", "ab\xE4\xB8", false},
      {"stray continuation byte", "\x80", false},
      {"U+00E9 has no Big5 form", "caf\xC3\xA9", false},
      {"U+1F600 has no Big5 form", "\xF0\x9F\x98\x80", false},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    bool ok = c.fromCp950 ? Cp950ToUtf8(c.input, &out) : Utf8ToCp950(c.input, &out);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

TEST(CodePageConvert, LongInputGrowsTheOutput) {
  // Two bytes become three, so the first output guess must grow for long text.
  std::string cp950, expected;
  for (int i = 0; i < 5000; ++i) {
    cp950 += "\xA4\xA4";
    expected += "\xE4\xB8\xAD";
  }
  std::string utf8;
  ASSERT_TRUE(Cp950ToUtf8(cp950, &utf8));
  EXPECT_EQ(utf8, expected);
}

TEST(CodePageConvert, ConcurrentCallersGetTheirOwnResults) {
  // The converters are shared: a failure on one thread must not leave
  // state that spoils another thread's conversion.
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 500; ++i) {
        std::string out;
        if (t % 2 == 0) {
          if (!Cp950ToUtf8("\xA4\xA4\xA4\xE5", &out) || out != "\xE4\xB8\xAD\xE6\x96\x87") ++wrong[t];
        } else {
          if (Cp950ToUtf8("\xA4\xA4\xA4", &out)) ++wrong[t];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

}  // namespace
