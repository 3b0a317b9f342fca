#pragma once
// One leaderboard's rows and the rules every store backend ranks, uploads
// and downloads them by, so the local store and the test kit's scripted
// store agree. Not part of the interface.
//
// Rank order: higher score first; equal scores in upload order (an entry
// uploaded again counts as uploaded last). Global ranks start at 1 and a
// download of ranks first..last takes both ends.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "pf/store.h"

namespace pf::store {

struct LeaderboardRow {
  UserId user = 0;
  int32_t score = 0;
  std::vector<int32_t> details;
  UgcHandle ugc = kInvalidUgcHandle;  // attached shared file
};

// A row as a download saw it: with the global rank it had then.
struct RankedRow {
  int32_t rank = 0;
  LeaderboardRow row;
};

class CLeaderboard {
 public:
  CLeaderboard() = default;
  // Rows in upload order (a board file's line order); ranked here.
  explicit CLeaderboard(std::vector<LeaderboardRow> rows);

  // Rank order.
  const std::vector<LeaderboardRow>& Rows() const { return rows_; }
  int32_t Count() const { return static_cast<int32_t>(rows_.size()); }
  // 1-based; 0 when the user has no row.
  int32_t RankOf(UserId user) const;

  // A row uploaded now by another user (a seeded peer): ranked after the
  // rows of equal score. A row of the same user is replaced.
  void Add(LeaderboardRow row);

  // An upload by `user`. Keep-best replaces the user's row only with a
  // higher score, force-update always; other methods fail. A replaced row
  // keeps its attached file until the next attach. The answer carries
  // success, score, whether the row changed and the ranks before and after
  // (0 when there was no row).
  LeaderboardScoreUploaded_t Upload(UserId user, LeaderboardUploadScoreMethod method,
                                    int32_t score, const int32_t* details, int32_t detailCount);

  // Attaches a shared file to the user's row; false when the user has none.
  bool Attach(UserId user, UgcHandle file);

  // The rows of a download. Global: ranks max(first, 1)..last, both ends
  // taken, cut at the last row. Other requests (around the user, friends)
  // have no rows: the program never makes them.
  std::vector<RankedRow> Select(LeaderboardDataRequest request, int32_t first,
                                int32_t last) const;

 private:
  void Rank();

  std::vector<LeaderboardRow> rows_;
};

// The downloads a backend hands entries out of. A download's handle stays
// good while it is among the newest kKept (callers read the entries in the
// download's answer handler, long before that).
class CLeaderboardDownloads {
 public:
  static constexpr size_t kKept = 16;

  // A download of `board` as `request` asks: fills the answer's entry
  // handle and count.
  void Take(const CLeaderboard& board, LeaderboardDataRequest request, int32_t first,
            int32_t last, LeaderboardScoresDownloaded_t* answer);
  // GetDownloadedLeaderboardEntry; false (out values cleared) for an
  // unknown or dropped download or an index outside it.
  bool Get(LeaderboardEntries entries, int32_t index, LeaderboardEntry* entry, int32_t* details,
           int32_t maxDetails) const;
  void Clear() { kept_.clear(); }

 private:
  std::map<LeaderboardEntries, std::vector<RankedRow>> kept_;
  LeaderboardEntries next_ = 1;
};

// Whether UploadLeaderboardScore may take these details: 0..
// kLeaderboardDetailsMax words, from a buffer when there are any.
inline bool IsUploadDetails(const int32_t* details, int32_t detailCount) {
  return detailCount >= 0 && detailCount <= kLeaderboardDetailsMax && (detailCount == 0 || details);
}

// GetDownloadedLeaderboardEntry over a downloaded row: the entry (its
// detail count is the number the row holds) and at most `maxDetails`
// detail words, the rest of the caller's `maxDetails` words cleared.
void CopyDownloadedEntry(const RankedRow& row, LeaderboardEntry* entry, int32_t* details,
                         int32_t maxDetails);
// The out values of a failed GetDownloadedLeaderboardEntry: an empty entry
// without a file and cleared details, never stale memory.
void ClearDownloadedEntry(LeaderboardEntry* entry, int32_t* details, int32_t maxDetails);

}  // namespace pf::store
