// The local store's file formats.
//
//   1. Fields and lines
//   2. achievements.ini
//   3. leaderboards/<name>.tsv
//   4. ugc/<handle>.bin

#include "platform/store/local_files.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace pf::store::local {

namespace {

// --- 1. Fields and lines ---

// Calls `line` for every line of `text` without its end ("\n" or "\r\n").
template <class F>
void ForEachLine(std::string_view text, F line) {
  // A newline at the very end opens no further line, while one in the middle does: "a\n\nb" gives
  // "a", an empty line and "b".
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view l = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line(l);
  }
}

// The whole field as a number of type T in `base`; nothing else accepted
// (no sign on unsigned fields, no spaces, no prefix).
template <class T>
bool ParseNumber(std::string_view field, T* out, int base = 10) {
  if (field.empty()) return false;
  const char* end = field.data() + field.size();
  auto [p, ec] = std::from_chars(field.data(), end, *out, base);
  // from_chars stops at the first character that does not fit, so "12x" parses as 12 with p short
  // of the end; a number too large for T comes back as an error in ec.
  return ec == std::errc() && p == end;
}

bool IsHandleField(std::string_view field) {
  // The fixed width is what tells a whole handle from one cut short, which would otherwise read as
  // a smaller number.
  if (field.size() != 16) return false;
  for (char c : field) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

bool ParseHandle(std::string_view field, UgcHandle* out) {
  return IsHandleField(field) && ParseNumber(field, out, 16);
}

std::string FormatHandle(UgcHandle handle) {
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(handle));
  return text;
}

}  // namespace

// --- 2. achievements.ini ---

bool IsAchievementName(std::string_view name) {
  if (name.empty() || name.size() > kMaxAchievementName) return false;
  for (char c : name) {
    // Compared as unsigned, since the high bytes of a multi-byte name would be negative in a
    // signed char and fall under the control-byte test.
    const uint8_t b = static_cast<uint8_t>(c);
    if (b <= 0x20 || b == 0x7F || c == '=') return false;
  }
  return true;
}

std::set<std::string> ParseAchievements(std::string_view text) {
  std::set<std::string> achieved;
  ForEachLine(text, [&achieved](std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    const std::string_view name = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (!IsAchievementName(name) || (value != "1" && value != "0")) return;
    // A "0" line does not take a name back: if one name has both lines, in either order, it counts
    // as achieved.
    if (value == "1") achieved.emplace(name);
  });
  return achieved;
}

std::string FormatAchievements(const std::set<std::string>& achieved) {
  std::string out;
  for (const std::string& name : achieved) {
    out += name;
    out += "=1\n";
  }
  return out;
}

// --- 3. leaderboards/<name>.tsv ---

std::vector<LeaderboardRow> ParseBoard(std::string_view text) {
  // User, score, 50 details and the file handle: 2 + 50 + 1 = 53.
  constexpr size_t kFields = 2 + kDetailsKept + 1;
  std::vector<LeaderboardRow> rows;
  std::unordered_set<UserId> users;
  ForEachLine(text, [&](std::string_view line) {
    std::string_view fields[kFields];
    size_t n = 0;
    for (;;) {
      const size_t tab = line.find('\t');
      // Checked before the store, so a 54th field ends the line's parsing instead of running over
      // the array.
      if (n == kFields) return;  // too many fields
      fields[n++] = line.substr(0, tab);
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    if (n != kFields) return;
    LeaderboardRow row;
    if (!ParseNumber(fields[0], &row.user) || !ParseNumber(fields[1], &row.score) ||
        !ParseHandle(fields[kFields - 1], &row.ugc)) {
      return;
    }
    row.details.resize(kDetailsKept);
    for (int32_t i = 0; i < kDetailsKept; ++i) {
      if (!ParseNumber(fields[2 + i], &row.details[static_cast<size_t>(i)])) return;
    }
    // The user is noted only once the whole line has parsed, so a damaged line does not block a
    // good one of the same user further down. Of two good lines the first one wins.
    if (!users.insert(row.user).second) return;
    rows.push_back(std::move(row));
  });
  return rows;
}

std::string FormatBoard(const std::vector<LeaderboardRow>& rows) {
  std::string out;
  for (const LeaderboardRow& row : rows) {
    out += std::to_string(row.user);
    out += '\t';
    out += std::to_string(row.score);
    for (int32_t i = 0; i < kDetailsKept; ++i) {
      out += '\t';
      // Missing details are written as 0 and those past the 50th are left out, so the line has the
      // field count that ParseBoard insists on.
      out += std::to_string(static_cast<size_t>(i) < row.details.size() ? row.details[static_cast<size_t>(i)] : 0);
    }
    out += '\t';
    out += FormatHandle(row.ugc);
    out += '\n';
  }
  return out;
}

// --- 4. ugc/<handle>.bin ---

bool ParseUgcFile(std::string_view bytes, UgcFile* out) {
  UgcFileHeader h;
  if (bytes.size() < sizeof(h)) return false;
  // Copied out rather than read in place, because the bytes come with no promise of alignment.
  std::memcpy(&h, bytes.data(), sizeof(h));
  if (std::memcmp(h.magic, "PFUG", 4) != 0 || h.version != kUgcVersion ||
      h.nameBytes > kMaxFileName) {
    return false;
  }
  const size_t rest = bytes.size() - sizeof(h);
  // The name is checked first so that the subtraction cannot wrap. A file of 39 bytes has 15 after
  // the header; with a name of 5, dataBytes must be exactly 10. `out` is touched only after this
  // last check.
  if (size_t{h.nameBytes} > rest || size_t{h.dataBytes} != rest - h.nameBytes) return false;
  out->owner = h.owner;
  out->name.assign(bytes.substr(sizeof(h), h.nameBytes));
  out->data.assign(bytes.substr(sizeof(h) + h.nameBytes));
  return true;
}

std::string FormatUgcFile(const UgcFile& file) {
  UgcFileHeader h{};
  std::memcpy(h.magic, "PFUG", 4);
  h.version = kUgcVersion;
  h.owner = file.owner;
  // The sizes are not checked here: the caller keeps the name within kMaxFileName, or ParseUgcFile
  // will refuse the result, and the data within 32 bits.
  h.nameBytes = static_cast<uint32_t>(file.name.size());
  h.dataBytes = static_cast<uint32_t>(file.data.size());
  // The header goes out as it lies in memory, so its numbers are in the machine's byte order, just
  // as ParseUgcFile copies them back.
  std::string out(reinterpret_cast<const char*>(&h), sizeof(h));
  out += file.name;
  out += file.data;
  return out;
}

std::string UgcFileName(UgcHandle handle) { return FormatHandle(handle) + ".bin"; }

bool ParseUgcFileName(std::string_view name, UgcHandle* handle) {
  constexpr std::string_view kSuffix = ".bin";
  // The exact length comes first, so both substr calls stay inside the name.
  if (name.size() != 16 + kSuffix.size() || name.substr(16) != kSuffix) return false;
  return ParseHandle(name.substr(0, 16), handle);
}

}  // namespace pf::store::local
