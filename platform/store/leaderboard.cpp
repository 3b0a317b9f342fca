/*
 * Keeps rows sorted so that a row's index plus one is its rank, and lookups, uploads and downloads
 * work from that position. A changed score goes through Add, which ranks again, while attaching a
 * file moves nothing and is done in place. A download copies ranked rows out under a new handle,
 * so entries read later show the board as it was then, even after the board object is gone.
 */
#include "platform/store/leaderboard.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace pf::store {

CLeaderboard::CLeaderboard(std::vector<LeaderboardRow> rows) : rows_(std::move(rows)) { Rank(); }

// Stable, so rows of equal score stay in upload order.
void CLeaderboard::Rank() {
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const LeaderboardRow& a, const LeaderboardRow& b) { return a.score > b.score; });
}

int32_t CLeaderboard::RankOf(UserId user) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].user == user) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

void CLeaderboard::Add(LeaderboardRow row) {
  // Dropping the old row and appending the new one puts it behind its equals: with A and B both at
  // 50, a forced upload of 50 by A gives B, A.
  std::erase_if(rows_, [&row](const LeaderboardRow& r) { return r.user == row.user; });
  rows_.push_back(std::move(row));
  Rank();
}

LeaderboardScoreUploaded_t CLeaderboard::Upload(UserId user, LeaderboardUploadScoreMethod method,
                                                int32_t score, const int32_t* details,
                                                int32_t detailCount) {
  LeaderboardScoreUploaded_t m{};
  m.score = score;
  if (method != LeaderboardUploadScoreMethod::kKeepBest &&
      method != LeaderboardUploadScoreMethod::kForceUpdate) {
    return m;
  }
  m.success = 1;
  m.globalRankPrevious = RankOf(user);
  // Both ranks start equal, so the early return below reports an unchanged place.
  m.globalRankNew = m.globalRankPrevious;
  const LeaderboardRow* old = m.globalRankPrevious > 0 ? &rows_[static_cast<size_t>(m.globalRankPrevious - 1)] : nullptr;
  // An equal score does not count as better; the upload still succeeds, with scoreChanged left at
  // 0.
  if (old && method == LeaderboardUploadScoreMethod::kKeepBest && score <= old->score) return m;

  LeaderboardRow row;
  row.user = user;
  row.score = score;
  if (details && detailCount > 0) row.details.assign(details, details + detailCount);
  // Has to be copied before Add, which erases the old row and leaves `old` dangling.
  if (old) row.ugc = old->ugc;
  Add(std::move(row));
  m.scoreChanged = 1;
  m.globalRankNew = RankOf(user);
  return m;
}

bool CLeaderboard::Attach(UserId user, UgcHandle file) {
  for (LeaderboardRow& r : rows_) {
    if (r.user == user) {
      r.ugc = file;
      return true;
    }
  }
  return false;
}

std::vector<RankedRow> CLeaderboard::Select(LeaderboardDataRequest request, int32_t first,
                                            int32_t last) const {
  std::vector<RankedRow> out;
  if (request != LeaderboardDataRequest::kGlobal) return out;
  // With 3 rows, a request for 0..10 gives ranks 1..3, and one for 5..9 gives nothing.
  const int32_t from = std::max(first, 1);
  const int32_t to = std::min(last, Count());
  for (int32_t rank = from; rank <= to; ++rank) {
    out.push_back(RankedRow{rank, rows_[static_cast<size_t>(rank - 1)]});
  }
  return out;
}

void CLeaderboardDownloads::Take(const CLeaderboard& board, LeaderboardDataRequest request,
                                 int32_t first, int32_t last,
                                 LeaderboardScoresDownloaded_t* answer) {
  std::vector<RankedRow>& rows = kept_[next_] = board.Select(request, first, last);
  // Handles only count up, and Clear does not reset them, so the map's first key is the oldest
  // download: the 17th one pushes out handle 1.
  answer->entries = next_++;
  answer->entryCount = static_cast<int32_t>(rows.size());
  while (kept_.size() > kKept) kept_.erase(kept_.begin());  // the oldest
}

bool CLeaderboardDownloads::Get(LeaderboardEntries entries, int32_t index, LeaderboardEntry* entry,
                                int32_t* details, int32_t maxDetails) const {
  auto it = kept_.find(entries);
  if (it == kept_.end() || index < 0 || index >= static_cast<int32_t>(it->second.size()) || !entry) {
    ClearDownloadedEntry(entry, details, maxDetails);
    return false;
  }
  CopyDownloadedEntry(it->second[static_cast<size_t>(index)], entry, details, maxDetails);
  return true;
}

void CopyDownloadedEntry(const RankedRow& row, LeaderboardEntry* entry, int32_t* details,
                         int32_t maxDetails) {
  if (entry) {
    *entry = LeaderboardEntry{row.row.user, row.rank, row.row.score,
                              static_cast<int32_t>(row.row.details.size()), row.row.ugc};
  }
  if (!details || maxDetails <= 0) return;
  const size_t room = static_cast<size_t>(maxDetails);
  // Cleared first, so a row of 50 details read into 60 words ends in 10 zeros.
  std::memset(details, 0, sizeof(int32_t) * room);
  std::copy_n(row.row.details.begin(), std::min(row.row.details.size(), room), details);
}

void ClearDownloadedEntry(LeaderboardEntry* entry, int32_t* details, int32_t maxDetails) {
  if (entry) *entry = LeaderboardEntry{0, 0, 0, 0, kInvalidUgcHandle};
  if (details && maxDetails > 0) std::memset(details, 0, sizeof(int32_t) * static_cast<size_t>(maxDetails));
}

}  // namespace pf::store
