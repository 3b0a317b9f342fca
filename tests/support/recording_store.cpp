// The recording store fake.
//
//   1. Script and inspection
//   2. Life cycle and answers
//   3. User statistics: achievements
//   4. User statistics: leaderboards
//   5. Remote storage

#include "tests/support/recording_store.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

using namespace pf::store;

namespace {

// An in-memory store backend that does the work of a call at once but delays its answer. A typical
// call is traced, takes its scripted failure, is refused if its arguments or state are bad, then
// changes the maps and boards and queues a message through Answer. Poll releases queued messages
// once enough passes have gone by. Order matters between calls: achievements need
// RequestCurrentStats first, UGCRead needs UGCDownload, and attaching a file needs both a shared
// file and an entry of the user on the board.
template <size_t N>
void CopyName(char (&out)[N], const std::string& name) {
  std::memset(out, 0, N);
  // At most N - 1 bytes are copied, so the last zero stays as terminator: a 10-character name in
  // an 8-byte array keeps its first 7 characters.
  std::memcpy(out, name.data(), std::min(name.size(), N - 1));
}

}  // namespace

// --- 1. Script and inspection ---

void RecordingStore::FailNext(Call call, Failure failure) { failures_.emplace(call, failure); }

// Seeding is what makes a name known: GetAchievement and SetAchievement return false for a name
// that is not in this map.
void RecordingStore::SeedAchievement(const std::string& name, bool achieved) {
  achieved_[name] = achieved;
}

// The row is appended without looking for an earlier one of the same user, so seeding a user twice
// gives two rows. The board is created if missing, whatever SetCreateBoardsOnFind says.
UgcHandle RecordingStore::SeedEntry(const std::string& board, UserId user, int32_t score,
                                    const std::vector<int32_t>& details,
                                    const std::string& fileBytes) {
  Board* b = BoardNamed(board, true);
  Entry e;
  e.user = user;
  e.score = score;
  e.details = details;
  if (!fileBytes.empty()) {
    e.ugc = nextUgc_++;
    // The file starts as not downloaded, so UGCRead gives 0 bytes until UGCDownload has been
    // called for this handle.
    shared_[e.ugc] = SharedFile{"seeded", fileBytes, user, false};
  }
  b->entries.push_back(e);
  SortBoard(b);
  return e.ugc;
}

std::vector<LeaderboardEntry> RecordingStore::Entries(const std::string& board) const {
  std::vector<LeaderboardEntry> out;
  for (const Board& b : boards_) {
    if (b.name != board) continue;
    for (size_t i = 0; i < b.entries.size(); ++i) {
      const Entry& e = b.entries[i];
      // Rank is the position plus one, so equal scores still get different ranks.
      out.push_back(LeaderboardEntry{e.user, static_cast<int32_t>(i + 1), e.score,
                                     static_cast<int32_t>(e.details.size()), e.ugc});
    }
  }
  return out;
}

bool RecordingStore::UserFile(const std::string& name, std::string* bytes) const {
  auto it = userFiles_.find(name);
  if (it == userFiles_.end()) return false;
  *bytes = it->second;
  return true;
}

// Callers ask here before they check arguments or log-on, so a scripted failure is used up even by
// a call that would have been refused anyway.
bool RecordingStore::TakeFailure(Call call, Failure* failure) {
  auto it = failures_.find(call);
  if (it == failures_.end()) return false;
  *failure = it->second;
  // Erasing by iterator removes one failure; erasing by key would also drop the others scripted
  // for the same call.
  failures_.erase(it);
  return true;
}

// --- 2. Life cycle and answers ---

bool RecordingStore::Init() {
  Trace("Init");
  running_ = initResult_;
  return initResult_;
}

// Undelivered answers are dropped, while boards, files, achievements and the trace stay readable
// for the test.
void RecordingStore::Shutdown() {
  Trace("Shutdown");
  running_ = false;
  pending_.clear();
}

void RecordingStore::Poll(std::vector<Delivery>* due) {
  // Counting comes first, so an answer queued after pass 3 with latency 1 is due in pass 4, the
  // very next one. A call made while pass 4 is being handled is due in pass 5 at the earliest.
  ++passes_;
  // The stable partition keeps due answers in call order. The queue is not sorted by due pass: if
  // latency drops from 3 to 1 between two calls, the later answer can arrive first.
  auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                     [this](const Pending& p) { return p.duePass <= passes_; });
  for (auto it = pending_.begin(); it != split; ++it) due->push_back(std::move(it->delivery));
  pending_.erase(pending_.begin(), split);
}

template <class T>
void RecordingStore::Answer(ApiCall call, const T& message, bool ioFailure) {
  pending_.push_back(Pending{passes_ + latency_, MakeDelivery(call, message, ioFailure)});
}

// A broadcast belongs to no call, so it carries the invalid call handle. No I/O flag is passed
// either; for the calls that broadcast, kIoFailure therefore acts like kResult.
template <class T>
void RecordingStore::Broadcast(const T& message) {
  Answer(kInvalidApiCall, message);
}

bool RecordingStore::BLoggedOn() { return loggedOn_; }
UserId RecordingStore::GetSteamID() { return loggedOn_ ? user_ : 0; }
AppId RecordingStore::GetAppID() { return app_; }

// --- 3. User statistics: achievements ---

bool RecordingStore::RequestCurrentStats() {
  Trace("RequestCurrentStats");
  Failure f;
  const bool failing = TakeFailure(Call::kRequestCurrentStats, &f);
  if (!loggedOn_ || (failing && f == Failure::kAtOnce)) return false;
  UserStatsReceived_t m{};
  m.gameId = app_;
  m.result = failing ? kResultFail : kResultOk;
  m.user = user_;
  // Set at the call, not at delivery, so achievements can be read before the answer is polled. A
  // failed request leaves an earlier success in force.
  if (!failing) statsReceived_ = true;
  Broadcast(m);
  return true;
}

bool RecordingStore::GetAchievement(const char* name, bool* achieved) {
  if (achieved) *achieved = false;
  if (!name || !statsReceived_) return false;
  auto it = achieved_.find(name);
  if (it == achieved_.end()) return false;
  if (achieved) *achieved = it->second;
  return true;
}

bool RecordingStore::SetAchievement(const char* name) {
  Trace(std::string("SetAchievement ") + (name ? name : ""));
  if (!name || !statsReceived_) return false;
  auto it = achieved_.find(name);
  if (it == achieved_.end()) return false;
  // Setting an achievement that is already set succeeds but is not noted again, so StoreStats
  // announces it only once.
  if (!it->second) {
    it->second = true;
    unstored_.push_back(name);
  }
  return true;
}

bool RecordingStore::StoreStats() {
  Trace("StoreStats");
  Failure f;
  const bool failing = TakeFailure(Call::kStoreStats, &f);
  if (!statsReceived_ || (failing && f == Failure::kAtOnce)) return false;
  UserStatsStored_t stored{};
  stored.gameId = app_;
  stored.result = failing ? kResultFail : kResultOk;
  Broadcast(stored);
  // The general result is queued before the achievements: two newly set ones give three
  // broadcasts. After a failure the list is kept, and the next successful StoreStats announces
  // them.
  if (!failing) {
    for (const std::string& name : unstored_) {
      UserAchievementStored_t a{};
      a.gameId = app_;
      CopyName(a.achievementName, name);
      Broadcast(a);
    }
    unstored_.clear();
  }
  return true;
}

// --- 4. User statistics: leaderboards ---

RecordingStore::Board* RecordingStore::BoardOf(LeaderboardHandle handle) {
  if (handle == 0 || handle > boards_.size()) return nullptr;
  return &boards_[handle - 1];
}

// The returned pointer goes into the vector and is good only until another board is added; keep
// the handle for longer use.
RecordingStore::Board* RecordingStore::BoardNamed(const std::string& name, bool create) {
  for (Board& b : boards_) {
    if (b.name == name) return &b;
  }
  if (!create) return nullptr;
  boards_.push_back(Board{name, {}});
  return &boards_.back();
}

void RecordingStore::SortBoard(Board* board) {
  // Stability decides ties: a new row is pushed at the back, so with an equal score it ranks
  // behind the rows already there.
  std::stable_sort(board->entries.begin(), board->entries.end(),
                   [](const Entry& a, const Entry& b) { return a.score > b.score; });
}

ApiCall RecordingStore::FindLeaderboard(const char* name) {
  Trace(std::string("FindLeaderboard ") + (name ? name : ""));
  Failure f;
  const bool failing = TakeFailure(Call::kFindLeaderboard, &f);
  if (!name || !loggedOn_ || (failing && f == Failure::kAtOnce)) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  LeaderboardFindResult_t m{};
  // A scripted failure skips the lookup, so it creates no board either.
  Board* b = failing ? nullptr : BoardNamed(name, createOnFind_);
  if (b) {
    m.leaderboard = static_cast<LeaderboardHandle>(b - boards_.data()) + 1;
    m.found = 1;
  }
  Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

int32_t RecordingStore::GetLeaderboardEntryCount(LeaderboardHandle board) {
  const Board* b = BoardOf(board);
  return b ? static_cast<int32_t>(b->entries.size()) : 0;
}

// The request kind is only traced; it does not change how first and last are read, which is as
// ranks from the top.
ApiCall RecordingStore::DownloadLeaderboardEntries(LeaderboardHandle board,
                                                   LeaderboardDataRequest request, int32_t first,
                                                   int32_t last) {
  Trace("DownloadLeaderboardEntries " + std::to_string(board) + " " +
        std::to_string(static_cast<int32_t>(request)) + " " + std::to_string(first) + " " +
        std::to_string(last));
  Failure f;
  const bool failing = TakeFailure(Call::kDownloadLeaderboardEntries, &f);
  const Board* b = BoardOf(board);
  if (!b || !loggedOn_ || (failing && f == Failure::kAtOnce)) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  LeaderboardScoresDownloaded_t m{};
  m.leaderboard = board;
  if (!failing) {
    std::vector<Downloaded> rows;
    // Ranks are 1-based; a first rank of 0 reads from the top.
    const int32_t from = std::max(1, first);
    // The range is cut at the board's end: 0 to 3 on a board of two entries gives ranks 1 and 2. A
    // range with nothing in it still succeeds, with a count of 0.
    for (int32_t rank = from; rank <= last && rank <= static_cast<int32_t>(b->entries.size());
         ++rank) {
      rows.push_back(Downloaded{rank, b->entries[static_cast<size_t>(rank - 1)]});
    }
    m.entries = nextDownload_++;
    m.entryCount = static_cast<int32_t>(rows.size());
    // The rows are copies, so later uploads do not change a download already made.
    downloads_[m.entries] = std::move(rows);
  }
  Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

// The index is 0-based within the downloaded rows, not a rank: after downloading ranks 5 to 8,
// index 0 is rank 5.
bool RecordingStore::GetDownloadedLeaderboardEntry(LeaderboardEntries entries, int32_t index,
                                                   LeaderboardEntry* entry, int32_t* details,
                                                   int32_t maxDetails) {
  auto it = downloads_.find(entries);
  if (it == downloads_.end() || index < 0 || index >= static_cast<int32_t>(it->second.size()) ||
      !entry) {
    return false;
  }
  const Downloaded& d = it->second[static_cast<size_t>(index)];
  *entry = LeaderboardEntry{d.entry.user, d.rank, d.entry.score,
                            static_cast<int32_t>(d.entry.details.size()), d.entry.ugc};
  // Without a buffer, entry->details stays the full stored count. With one, it becomes the number
  // copied: 5 stored values and room for 3 give 3; room for 8 gives 5, with the last three zeroed.
  if (details && maxDetails > 0) {
    std::memset(details, 0, sizeof(int32_t) * static_cast<size_t>(maxDetails));
    const size_t n = std::min(d.entry.details.size(), static_cast<size_t>(maxDetails));
    std::copy_n(d.entry.details.begin(), n, details);
    entry->details = static_cast<int32_t>(n);
  }
  return true;
}

ApiCall RecordingStore::UploadLeaderboardScore(LeaderboardHandle board,
                                               LeaderboardUploadScoreMethod method, int32_t score,
                                               const int32_t* details, int32_t detailCount) {
  Trace("UploadLeaderboardScore " + std::to_string(board) + " " +
        std::to_string(static_cast<int32_t>(method)) + " " + std::to_string(score) + " " +
        std::to_string(detailCount));
  Failure f;
  const bool failing = TakeFailure(Call::kUploadLeaderboardScore, &f);
  Board* b = BoardOf(board);
  if (!b || !loggedOn_ || detailCount < 0 || detailCount > kLeaderboardDetailsMax ||
      (detailCount > 0 && !details) || (failing && f == Failure::kAtOnce)) {
    return kInvalidApiCall;
  }
  const ApiCall call = NewApiCall();
  LeaderboardScoreUploaded_t m{};
  m.leaderboard = board;
  m.score = score;
  if (!failing) {
    auto it = std::find_if(b->entries.begin(), b->entries.end(),
                           [this](const Entry& e) { return e.user == user_; });
    // Taken before any change to the board; 0 means the user had no entry.
    m.globalRankPrevious = it == b->entries.end()
                               ? 0
                               : static_cast<int32_t>(it - b->entries.begin()) + 1;
    // A first score is stored whatever the method. Keep-best needs a strictly higher score, so 500
    // against a stored 500 changes neither score nor details.
    const bool replace = it == b->entries.end() ||
                         method == LeaderboardUploadScoreMethod::kForceUpdate ||
                         (method == LeaderboardUploadScoreMethod::kKeepBest && score > it->score);
    if (replace) {
      if (it == b->entries.end()) {
        b->entries.push_back(Entry{});
        // push_back may move the storage, so the iterator is taken anew.
        it = b->entries.end() - 1;
        it->user = user_;
      }
      it->score = score;
      it->details.assign(details, details + detailCount);
      m.scoreChanged = 1;
      SortBoard(b);
    }
    // Sorting may have moved the row away from `it`, so the new rank is found by user.
    for (size_t i = 0; i < b->entries.size(); ++i) {
      if (b->entries[i].user == user_) m.globalRankNew = static_cast<int32_t>(i + 1);
    }
    m.success = 1;
  }
  Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

ApiCall RecordingStore::AttachLeaderboardUGC(LeaderboardHandle board, UgcHandle file) {
  Trace("AttachLeaderboardUGC " + std::to_string(board) + " " + std::to_string(file));
  Failure f;
  const bool failing = TakeFailure(Call::kAttachLeaderboardUGC, &f);
  Board* b = BoardOf(board);
  if (!b || !loggedOn_ || (failing && f == Failure::kAtOnce)) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  LeaderboardUGCSet_t m{};
  m.leaderboard = board;
  // Failure is the default; it turns to success only when the user has an entry here and the file
  // is a known shared one.
  m.result = kResultFail;
  if (!failing) {
    for (Entry& e : b->entries) {
      if (e.user == user_ && shared_.count(file)) {
        e.ugc = file;
        m.result = kResultOk;
      }
    }
  }
  Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

// --- 5. Remote storage ---

bool RecordingStore::FileWrite(const char* name, const void* data, int32_t bytes) {
  Trace(std::string("FileWrite ") + (name ? name : "") + " " + std::to_string(bytes));
  Failure f;
  // There is no later answer to carry a result, so each kind of scripted failure makes the write
  // return false and leaves the old file as it was.
  if (TakeFailure(Call::kFileWrite, &f)) return false;
  if (!name || !*name || !loggedOn_ || bytes < 0 || (bytes > 0 && !data)) return false;
  userFiles_[name].assign(static_cast<const char*>(data), static_cast<size_t>(bytes));
  return true;
}

ApiCall RecordingStore::FileShare(const char* name) {
  Trace(std::string("FileShare ") + (name ? name : ""));
  Failure f;
  const bool failing = TakeFailure(Call::kFileShare, &f);
  if (!name || !loggedOn_ || (failing && f == Failure::kAtOnce)) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  RemoteStorageFileShareResult_t m{};
  CopyName(m.fileName, name);
  auto it = userFiles_.find(name);
  if (failing) {
    m.result = kResultFail;
  } else if (it == userFiles_.end()) {
    m.result = kResultFileNotFound;
  } else {
    m.result = kResultOk;
    m.file = nextUgc_++;
    // The share copies the current bytes under a new handle. Writing the file again does not alter
    // it, and sharing twice gives two handles.
    shared_[m.file] = SharedFile{name, it->second, user_, false};
  }
  Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

ApiCall RecordingStore::UGCDownload(UgcHandle file, uint32_t priority) {
  Trace("UGCDownload " + std::to_string(file) + " " + std::to_string(priority));
  Failure f;
  const bool failing = TakeFailure(Call::kUGCDownload, &f);
  if (!loggedOn_ || (failing && f == Failure::kAtOnce)) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  RemoteStorageDownloadUGCResult_t m{};
  m.file = file;
  m.app = app_;
  auto it = shared_.find(file);
  if (failing) {
    m.result = kResultFail;
  } else if (it == shared_.end()) {
    m.result = kResultFileNotFound;
  } else {
    m.result = kResultOk;
    m.sizeInBytes = static_cast<int32_t>(it->second.bytes.size());
    m.owner = it->second.owner;
    CopyName(m.fileName, it->second.name);
    // Marked at the call, so UGCRead works even before the answer is delivered.
    it->second.downloaded = true;
  }
  Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

int32_t RecordingStore::UGCRead(UgcHandle file, void* data, int32_t bytes, uint32_t offset,
                                UgcReadAction) {
  auto it = shared_.find(file);
  if (it == shared_.end() || !it->second.downloaded || !data || bytes <= 0) return 0;
  const std::string& content = it->second.bytes;
  // This check also keeps the subtraction below from wrapping. With 10 bytes of content, offset 6
  // and room for 8, 4 bytes are returned; offset 10 returns 0.
  if (offset >= content.size()) return 0;
  const size_t n = std::min(static_cast<size_t>(bytes), content.size() - offset);
  std::memcpy(data, content.data() + offset, n);
  return static_cast<int32_t>(n);
}

}  // namespace testsupport
