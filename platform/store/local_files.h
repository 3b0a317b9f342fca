#pragma once
// The files of the local store, below <user data folder>/store/:
//
//   users/<id>/achievements.ini  one "NAME=1" line per achieved achievement
//   users/<id>/remote/<file>     the user's remote files, as written
//   ugc/<handle>.bin             a shared file: header, name, bytes
//   leaderboards/<name>.tsv      one line per entry, in rank order: user,
//                                score, 50 details, attached file handle
//
// <id> is the user id in decimal; <handle> is 16 lower-case hex digits.
// The files are outside input (edited by hand, copied from another
// machine, cut short by a full disk): every reader here works on the bytes
// it was given, never past their end, and drops what it cannot read (a bad
// line, a damaged shared file) instead of failing the whole store.
// Not part of the interface.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pf/store.h"
#include "platform/store/leaderboard.h"

namespace pf::store::local {

// Detail words every entry of the local store keeps.
inline constexpr int32_t kDetailsKept = 50;

// Longest names, in bytes, without the terminator.
inline constexpr size_t kMaxAchievementName = 127;  // UserAchievementStored_t's field
inline constexpr size_t kMaxBoardName = 127;
inline constexpr size_t kMaxFileName = 259;         // the answers' file-name field

// The most bytes read of each kind of file; past that the rest is ignored.
// A line cut there never reads as another valid line: every line ends in a
// field of fixed form ("=1", a 16-digit handle) and a count of fields.
inline constexpr size_t kMaxAchievementsBytes = size_t{1} << 20;
inline constexpr size_t kMaxBoardBytes = size_t{64} << 20;
inline constexpr size_t kMaxRemoteFileBytes = size_t{100} << 20;

// --- achievements.ini ---

// An achievement name the file can hold: 1..127 bytes, no control byte,
// no space, no '='.
bool IsAchievementName(std::string_view name);
// Achieved names. A line that is not "NAME=1" or "NAME=0" is skipped.
std::set<std::string> ParseAchievements(std::string_view text);
std::string FormatAchievements(const std::set<std::string>& achieved);

// --- leaderboards/<name>.tsv ---

// Rows in file order. A line without exactly 53 tab-separated fields, or
// with a field out of its range, is skipped, as is a second line of one
// user. Every row has kDetailsKept details.
std::vector<LeaderboardRow> ParseBoard(std::string_view text);
std::string FormatBoard(const std::vector<LeaderboardRow>& rows);

// --- ugc/<handle>.bin ---

// The header of a shared file; the name (CP950, no terminator) and the
// bytes follow it.
struct UgcFileHeader {
  char magic[4];       // "PFUG"
  uint32_t version;    // kUgcVersion
  uint64_t owner;      // user id of the sharer
  uint32_t nameBytes;  // at most kMaxFileName
  uint32_t dataBytes;
};
static_assert(sizeof(UgcFileHeader) == 24);
static_assert(offsetof(UgcFileHeader, owner) == 8);
static_assert(offsetof(UgcFileHeader, nameBytes) == 16);
static_assert(offsetof(UgcFileHeader, dataBytes) == 20);
inline constexpr uint32_t kUgcVersion = 1;
inline constexpr size_t kMaxUgcFileBytes = sizeof(UgcFileHeader) + kMaxFileName + kMaxRemoteFileBytes;

struct UgcFile {
  UserId owner = 0;
  std::string name;
  std::string data;
};

// False for a wrong magic or version, a name too long, or sizes that do
// not add up to exactly the bytes given.
bool ParseUgcFile(std::string_view bytes, UgcFile* out);
std::string FormatUgcFile(const UgcFile& file);
std::string UgcFileName(UgcHandle handle);
// The handle of a name UgcFileName made; false for any other name.
bool ParseUgcFileName(std::string_view name, UgcHandle* handle);

}  // namespace pf::store::local
