// The local store's file readers on damaged input: bad lines are skipped,
// good ones kept, and nothing is read past the bytes given (each input is
// copied into a heap block of exactly its size, so AddressSanitizer sees
// a read beyond it).

#include "platform/store/local_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pf::store;
using namespace pf::store::local;

// The bytes in a block of exactly their size.
class Exact {
 public:
  // The block has no spare byte and no terminator after the data. Empty input gives a zero-length
  // block, which is valid to allocate and copy into.
  explicit Exact(const std::string& bytes) : size_(bytes.size()), data_(new char[bytes.size()]) {
    std::memcpy(data_.get(), bytes.data(), size_);
  }
  // The view borrows the block, so it must not outlive this object. A temporary inside a parser
  // call lives until the whole expression ends, which covers the parse.
  std::string_view View() const { return std::string_view(data_.get(), size_); }

 private:
  size_t size_;
  std::unique_ptr<char[]> data_;
};

LeaderboardRow Row(UserId user, int32_t score, UgcHandle ugc = kInvalidUgcHandle) {
  LeaderboardRow r;
  r.user = user;
  r.score = score;
  r.details.resize(kDetailsKept);
  for (int32_t i = 0; i < kDetailsKept; ++i) r.details[static_cast<size_t>(i)] = i * 1000 - score;
  r.ugc = ugc;
  return r;
}

// A board of one row, line end included.
std::string Line(const LeaderboardRow& row) { return FormatBoard({row}); }

TEST(LocalFiles, BoardRoundTripKeepsEveryField) {
  // The rows cover a user id wider than 32 bits, a negative score, and handles that are explicit,
  // defaulted and zero.
  const std::vector<LeaderboardRow> rows = {Row(76561197960265729ull, -5, 0x1234),
                                            Row(2, 2147483647), Row(3, -2147483647 - 1, 0)};
  const std::vector<LeaderboardRow> back = ParseBoard(Exact(FormatBoard(rows)).View());
  // The loop indexes both vectors, so a length mismatch has to stop the test here.
  ASSERT_EQ(back.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(back[i].user, rows[i].user);
    EXPECT_EQ(back[i].score, rows[i].score);
    EXPECT_EQ(back[i].details, rows[i].details);
    EXPECT_EQ(back[i].ugc, rows[i].ugc);
  }
}

TEST(LocalFiles, BoardSkipsEveryDamagedLine) {
  const std::string good = Line(Row(7, 70));
  const std::string body = good.substr(0, good.size() - 1);  // without '\n'
  // Steps over `field` tabs to find the start, then swaps the text up to the next tab, or up to
  // the end for the last field. With a body starting "7\t70\t", field 1 spans offsets 2 to 4, so
  // "+70" gives "7\t+70\t". The user is field 0, the score 1, the details start at 2 and the
  // handle is 52; a change to the number of details moves the handle's index.
  auto replaceField = [&body](size_t field, const std::string& with) {
    size_t start = 0;
    for (size_t i = 0; i < field; ++i) start = body.find('\t', start) + 1;
    const size_t end = body.find('\t', start);
    std::string s = body;
    s.replace(start, (end == std::string::npos ? s.size() : end) - start, with);
    return s + "\n";
  };
  struct Case {
    const char* name;
    std::string line;
  };
  // The numeric limits are missed by exactly one: 18446744073709551616 is 2^64 and 2147483648 is
  // 2^31. The garbage line passes its length because its first byte is zero and would otherwise
  // end the string.
  const Case cases[] = {
      {"empty", "\n"},
      {"cut in the middle", good.substr(0, good.size() / 2) + "\n"},
      {"cut before the handle", body.substr(0, body.rfind('\t')) + "\n"},
      {"one field too many", body + "\t1\n"},
      {"trailing tab", body + "\t\n"},
      {"user not a number", replaceField(0, "x7")},
      {"negative user", replaceField(0, "-7")},
      {"user past 64 bits", replaceField(0, "18446744073709551616")},
      {"score past 32 bits", replaceField(1, "2147483648")},
      {"score with a plus", replaceField(1, "+70")},
      {"detail with a space", replaceField(10, " 1")},
      {"empty detail", replaceField(30, "")},
      {"handle too short", replaceField(52, "123")},
      {"handle not hex", replaceField(52, "00000000000000g1")},
      {"binary garbage", std::string("\x00\xff\t\t\x01", 5) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The damaged line between two good ones, the last without a line end.
    const std::string text = Line(Row(1, 10)) + c.line + body;
    const std::vector<LeaderboardRow> rows = ParseBoard(Exact(text).View());
    // Many damaged lines still carry user 7. If one were accepted, the good line after it could be
    // dropped as a repeat and the count would stay two, so the damaged line is also parsed alone
    // below.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].user, 1u);
    EXPECT_EQ(rows[1].user, 7u);
    // The damaged line alone, and cut at every length, never crashes.
    EXPECT_TRUE(ParseBoard(Exact(c.line).View()).empty());
    // Prefix lengths go up in steps of seven and the rows are ignored; what matters is that
    // parsing stays inside the block.
    for (size_t n = 0; n < text.size(); n += 7) ParseBoard(Exact(text.substr(0, n)).View());
  }
  // A user's second line is dropped; Windows line ends read as well.
  std::string crlf = good;
  crlf.insert(crlf.size() - 1, "\r");
  // The first line for a user wins, so 70 is kept and not 99. Were the '\r' to spoil the first
  // line, 99 would show up instead.
  const std::vector<LeaderboardRow> rows = ParseBoard(Exact(crlf + Line(Row(7, 99))).View());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].score, 70);
}

TEST(LocalFiles, AchievementsKeepOnlyWellFormedAchievedLines) {
  const std::string text =
      "FIRST=1\n"
      "SECOND=0\n"
      "THIRD=1\r\n"
      "=1\n"
      "SPACE NAME=1\n"
      "NOVALUE=\n"
      "TWO=11\n"
      "EQ=UALS=1\n"
      "garbage\n" +
      std::string(200, 'L') + "=1\n" + std::string("BIN\x01=1\n") + "LAST=1";  // no line end
  // Of the twelve lines three survive: a zero value is well formed but not achieved, and the
  // others break the rules for the name or the value.
  const std::set<std::string> achieved = ParseAchievements(Exact(text).View());
  EXPECT_EQ(achieved, (std::set<std::string>{"FIRST", "THIRD", "LAST"}));
  EXPECT_EQ(ParseAchievements(Exact(FormatAchievements(achieved)).View()), achieved);
  EXPECT_TRUE(ParseAchievements(Exact("").View()).empty());
}

TEST(LocalFiles, SharedFileIsReadOnlyWhenItsSizesAddUp) {
  UgcFile file;
  file.owner = 0x0110000100000002ull;
  file.name = "tusfileTW0.dat";
  // The explicit length of 9 keeps the leading zero byte, so the round trip also proves that data
  // is not treated as a C string.
  file.data = std::string("\x00\x01payload", 9);
  const std::string bytes = FormatUgcFile(file);
  ASSERT_EQ(bytes.size(), sizeof(UgcFileHeader) + file.name.size() + file.data.size());

  UgcFile back;
  ASSERT_TRUE(ParseUgcFile(Exact(bytes).View(), &back));
  EXPECT_EQ(back.owner, file.owner);
  EXPECT_EQ(back.name, file.name);
  EXPECT_EQ(back.data, file.data);

  // Overwrites four bytes in a copy, in host byte order. The cases use offset 4 for the version,
  // 16 for the name size and 20 for the data size.
  auto withField = [&bytes](size_t offset, uint32_t value) {
    std::string s = bytes;
    std::memcpy(s.data() + offset, &value, 4);
    return s;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The sizes must match the total exactly, so a surplus byte is refused as well as a lacking one.
  // The largest data size probes for wraparound: in 32 bits, the 14-byte name plus 0xFFFFFFFF
  // would come to 13.
  const Case cases[] = {
      {"empty", ""},
      {"header only", bytes.substr(0, sizeof(UgcFileHeader))},
      {"one byte short", bytes.substr(0, bytes.size() - 1)},
      {"one byte long", bytes + "x"},
      {"wrong magic", "PFUX" + bytes.substr(4)},
      {"wrong version", withField(4, 2)},
      {"name past the end", withField(16, 0x7FFFFFFF)},
      {"name too long", withField(16, kMaxFileName + 1)},
      {"data size too big", withField(20, 0xFFFFFFFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ParseUgcFile(Exact(c.bytes).View(), &back));
  }
}

TEST(LocalFiles, SharedFileNamesAreSixteenHexDigits) {
  EXPECT_EQ(UgcFileName(0x1a), "000000000000001a.bin");
  UgcHandle h = 0;
  EXPECT_TRUE(ParseUgcFileName("000000000000001a.bin", &h));
  EXPECT_EQ(h, 0x1au);
  // The name must match as a whole. "00000000000000-1" has the right sixteen characters, but a
  // sign is no hex digit.
  for (const char* bad : {"1a.bin", "000000000000001a.bin.AbC123", "000000000000001a.tsv",
                          "00000000000000-1.bin", ".000000000000001a.bin"}) {
    EXPECT_FALSE(ParseUgcFileName(bad, &h)) << bad;
  }
}

}  // namespace
