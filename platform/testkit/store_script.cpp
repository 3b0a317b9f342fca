// The scripted store.
//
//   1. Script and inspection
//   2. Life cycle, user and utilities
//   3. User statistics: achievements
//   4. User statistics: leaderboards
//   5. Remote storage

#include "platform/testkit/store_script.h"

#include <algorithm>
#include <cstring>

namespace pf::testkit {

using namespace pf::store;

// --- 1. Script and inspection ---

void StoreScript::FailNext(Call call, Failure failure) { failures_.emplace(call, failure); }

// Seeding again overwrites the state. SetAchievement and GetAchievement refuse names that were not
// seeded, and a seeded achievement is not queued for StoreStats to announce.
void StoreScript::SeedAchievement(const std::string& name, bool achieved) {
  achieved_[name] = achieved;
}

// Puts the row on the board directly, without a trace line or an answer, and creates the board
// even when SetCreateBoardsOnFind(false) is set.
UgcHandle StoreScript::SeedEntry(const std::string& board, UserId user, int32_t score,
                                 const std::vector<int32_t>& details,
                                 const std::string& fileBytes) {
  LeaderboardRow row;
  row.user = user;
  row.score = score;
  row.details = details;
  if (!fileBytes.empty()) {
    // Seeded and shared files draw from one counter, so their handles cannot collide: the first is
    // 0x1000, the next 0x1001. The file starts as not downloaded, so UGCRead returns 0 until
    // UGCDownload has been called for it.
    row.ugc = nextUgc_++;
    shared_[row.ugc] = SharedFile{"seeded", fileBytes, user, false};
  }
  // Read before the row is moved into the board on the next line.
  const UgcHandle ugc = row.ugc;
  BoardNamed(board, true)->rows.Add(std::move(row));
  return ugc;
}

std::vector<LeaderboardEntry> StoreScript::Entries(const std::string& board) const {
  std::vector<LeaderboardEntry> out;
  for (const Board& b : boards_) {
    if (b.name != board) continue;
    for (const RankedRow& r : b.rows.Select(LeaderboardDataRequest::kGlobal, 1, b.rows.Count())) {
      LeaderboardEntry e;
      // With no details buffer, the listed entries come without their detail values.
      CopyDownloadedEntry(r, &e, nullptr, 0);
      out.push_back(e);
    }
  }
  return out;
}

bool StoreScript::UserFile(const std::string& name, std::string* bytes) const {
  auto it = userFiles_.find(name);
  if (it == userFiles_.end()) return false;
  *bytes = it->second;
  return true;
}

// Callers take the failure before checking their arguments, so a call refused for another reason,
// such as being logged off, still uses it up.
bool StoreScript::TakeFailure(Call call, Failure* failure) {
  auto it = failures_.find(call);
  if (it == failures_.end()) return false;
  *failure = it->second;
  // Erasing by iterator removes one entry; erasing by key would drop every failure queued for this
  // call, and two FailNext calls would fail only one.
  failures_.erase(it);
  return true;
}

// --- 2. Life cycle, user and utilities ---

bool StoreScript::Init() {
  Trace("Init");
  running_ = initResult_;
  return initResult_;
}

// Resets just the running flag and the answer queue. Boards, files, achievements and the trace
// stay, so a test can still inspect them afterwards.
void StoreScript::Shutdown() {
  Trace("Shutdown");
  running_ = false;
  answers_.Clear();
}

bool StoreScript::BLoggedOn() { return loggedOn_; }
UserId StoreScript::GetSteamID() { return loggedOn_ ? user_ : 0; }
AppId StoreScript::GetAppID() { return app_; }

// --- 3. User statistics: achievements ---

bool StoreScript::RequestCurrentStats() {
  Trace("RequestCurrentStats");
  Failure f = Failure::kAtOnce;  // read only when a failure was taken
  const bool failing = TakeFailure(Call::kRequestCurrentStats, &f);
  if (!loggedOn_ || (failing && f == Failure::kAtOnce)) return false;
  UserStatsReceived_t m{};
  m.gameId = app_;
  // A broadcast carries no I/O-failure flag here, so kIoFailure and kResult have the same effect.
  m.result = failing ? kResultFail : kResultOk;
  m.user = user_;
  // Opens the achievement calls at once, without waiting for the broadcast to be delivered. A
  // failed request does not undo an earlier success.
  if (!failing) statsReceived_ = true;
  answers_.Broadcast(m);
  return true;
}

bool StoreScript::GetAchievement(const char* name, bool* achieved) {
  // Cleared first so that every false return leaves false behind. A null `achieved` is allowed and
  // merely asks whether the name is known.
  if (achieved) *achieved = false;
  if (!name || !statsReceived_) return false;
  auto it = achieved_.find(name);
  if (it == achieved_.end()) return false;
  if (achieved) *achieved = it->second;
  return true;
}

bool StoreScript::SetAchievement(const char* name) {
  Trace(std::string("SetAchievement ") + (name ? name : ""));
  if (!name || !statsReceived_) return false;
  auto it = achieved_.find(name);
  if (it == achieved_.end()) return false;
  // Queued only on the change from locked to achieved, so setting a name twice before StoreStats
  // announces it once.
  if (!it->second) {
    it->second = true;
    unstored_.push_back(name);
  }
  return true;
}

bool StoreScript::StoreStats() {
  Trace("StoreStats");
  Failure f = Failure::kAtOnce;  // read only when a failure was taken
  const bool failing = TakeFailure(Call::kStoreStats, &f);
  if (!statsReceived_ || (failing && f == Failure::kAtOnce)) return false;
  UserStatsStored_t stored{};
  stored.gameId = app_;
  stored.result = failing ? kResultFail : kResultOk;
  answers_.Broadcast(stored);
  // A failed store keeps the queue, so the next successful StoreStats announces these names. On
  // success the stored message is broadcast first, then one per achievement in the order they were
  // set.
  if (!failing) {
    for (const std::string& name : unstored_) {
      UserAchievementStored_t a{};
      a.gameId = app_;
      CopyMessageText(a.achievementName, name);
      answers_.Broadcast(a);
    }
    unstored_.clear();
  }
  return true;
}

// --- 4. User statistics: leaderboards ---

StoreScript::Board* StoreScript::BoardOf(LeaderboardHandle handle) {
  // Handles run from 1 to the number of boards: with two boards, 1 and 2 are valid, while 0 and 3
  // give null. Boards are never removed, so a handle keeps its meaning.
  if (handle == 0 || handle > boards_.size()) return nullptr;
  return &boards_[handle - 1];
}

// The pointer leads into a vector, so it must not be kept across a call that may create another
// board; handles survive that.
StoreScript::Board* StoreScript::BoardNamed(const std::string& name, bool create) {
  for (Board& b : boards_) {
    if (b.name == name) return &b;
  }
  if (!create) return nullptr;
  boards_.push_back(Board{name, {}});
  return &boards_.back();
}

ApiCall StoreScript::FindLeaderboard(const char* name) {
  Trace(std::string("FindLeaderboard ") + (name ? name : ""));
  Failure f = Failure::kAtOnce;  // read only when a failure was taken
  const bool failing = TakeFailure(Call::kFindLeaderboard, &f);
  if (!name || !loggedOn_ || (failing && f == Failure::kAtOnce)) return kInvalidApiCall;
  // The call handle is drawn only after the refusals above, so a refused call has no answer
  // waiting.
  const ApiCall call = NewApiCall();
  LeaderboardFindResult_t m{};
  // A scripted failure skips the lookup, so it does not create the board and the answer keeps
  // found at 0.
  Board* b = failing ? nullptr : BoardNamed(name, createOnFind_);
  if (b) {
    // The handle is the position plus one, the inverse of BoardOf: the first board gets 1.
    m.leaderboard = static_cast<LeaderboardHandle>(b - boards_.data()) + 1;
    m.found = 1;
  }
  answers_.Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

int32_t StoreScript::GetLeaderboardEntryCount(LeaderboardHandle board) {
  const Board* b = BoardOf(board);
  return b ? b->rows.Count() : 0;
}

ApiCall StoreScript::DownloadLeaderboardEntries(LeaderboardHandle board,
                                                LeaderboardDataRequest request, int32_t first,
                                                int32_t last) {
  Trace("DownloadLeaderboardEntries " + std::to_string(board) + " " +
        std::to_string(static_cast<int32_t>(request)) + " " + std::to_string(first) + " " +
        std::to_string(last));
  Failure f = Failure::kAtOnce;  // read only when a failure was taken
  const bool failing = TakeFailure(Call::kDownloadLeaderboardEntries, &f);
  const Board* b = BoardOf(board);
  if (!b || !loggedOn_ || (failing && f == Failure::kAtOnce)) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  LeaderboardScoresDownloaded_t m{};
  m.leaderboard = board;
  // The rows are selected during the call, not when the answer is delivered. On failure the
  // message carries only the board handle.
  if (!failing) downloads_.Take(b->rows, request, first, last, &m);
  answers_.Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

bool StoreScript::GetDownloadedLeaderboardEntry(LeaderboardEntries entries, int32_t index,
                                                LeaderboardEntry* entry, int32_t* details,
                                                int32_t maxDetails) {
  return downloads_.Get(entries, index, entry, details, maxDetails);
}

ApiCall StoreScript::UploadLeaderboardScore(LeaderboardHandle board,
                                            LeaderboardUploadScoreMethod method, int32_t score,
                                            const int32_t* details, int32_t detailCount) {
  Trace("UploadLeaderboardScore " + std::to_string(board) + " " +
        std::to_string(static_cast<int32_t>(method)) + " " + std::to_string(score) + " " +
        std::to_string(detailCount));
  Failure f = Failure::kAtOnce;  // read only when a failure was taken
  const bool failing = TakeFailure(Call::kUploadLeaderboardScore, &f);
  Board* b = BoardOf(board);
  if (!b || !loggedOn_ || !IsUploadDetails(details, detailCount) ||
      (failing && f == Failure::kAtOnce)) {
    return kInvalidApiCall;
  }
  const ApiCall call = NewApiCall();
  LeaderboardScoreUploaded_t m{};
  m.score = score;
  // Upload returns a whole message that replaces `m`, so the board handle must be set after it;
  // the score set above survives only on failure. The board changes now, so Entries shows the
  // result before the answer arrives.
  if (!failing) m = b->rows.Upload(user_, method, score, details, detailCount);
  m.leaderboard = board;
  answers_.Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

ApiCall StoreScript::AttachLeaderboardUGC(LeaderboardHandle board, UgcHandle file) {
  Trace("AttachLeaderboardUGC " + std::to_string(board) + " " + std::to_string(file));
  Failure f = Failure::kAtOnce;  // read only when a failure was taken
  const bool failing = TakeFailure(Call::kAttachLeaderboardUGC, &f);
  Board* b = BoardOf(board);
  if (!b || !loggedOn_ || (failing && f == Failure::kAtOnce)) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  LeaderboardUGCSet_t m{};
  m.leaderboard = board;
  // The order matters: a scripted failure or an unknown file stops the chain before Attach can
  // change the board. Attach must itself succeed for the result to be ok.
  m.result = !failing && shared_.count(file) && b->rows.Attach(user_, file) ? kResultOk
                                                                            : kResultFail;
  answers_.Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

// --- 5. Remote storage ---

bool StoreScript::FileWrite(const char* name, const void* data, int32_t bytes) {
  Trace(std::string("FileWrite ") + (name ? name : "") + " " + std::to_string(bytes));
  Failure f = Failure::kAtOnce;  // read only when a failure was taken
  // This call has no later answer, so each kind of scripted failure simply returns false and
  // leaves the file as it was.
  if (TakeFailure(Call::kFileWrite, &f)) return false;
  // Null data is accepted only with zero bytes, which writes an empty file.
  if (!name || !*name || !loggedOn_ || bytes < 0 || (bytes > 0 && !data)) return false;
  userFiles_[name].assign(static_cast<const char*>(data), static_cast<size_t>(bytes));
  return true;
}

ApiCall StoreScript::FileShare(const char* name) {
  Trace(std::string("FileShare ") + (name ? name : ""));
  Failure f = Failure::kAtOnce;  // read only when a failure was taken
  const bool failing = TakeFailure(Call::kFileShare, &f);
  if (!name || !loggedOn_ || (failing && f == Failure::kAtOnce)) return kInvalidApiCall;
  const ApiCall call = NewApiCall();
  RemoteStorageFileShareResult_t m{};
  CopyMessageText(m.fileName, name);
  auto it = userFiles_.find(name);
  // Tested first, so a scripted failure wins over a missing file. A missing file is not refused at
  // once: the caller gets a call handle and learns of it from the answer.
  if (failing) {
    m.result = kResultFail;
  } else if (it == userFiles_.end()) {
    m.result = kResultFileNotFound;
  } else {
    m.result = kResultOk;
    m.file = nextUgc_++;
    // Stores a copy of the bytes, so a later FileWrite does not alter what was shared, and sharing
    // the same name twice gives two handles.
    shared_[m.file] = SharedFile{name, it->second, user_, false};
  }
  answers_.Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

ApiCall StoreScript::UGCDownload(UgcHandle file, uint32_t priority) {
  Trace("UGCDownload " + std::to_string(file) + " " + std::to_string(priority));
  Failure f = Failure::kAtOnce;  // read only when a failure was taken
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
    CopyMessageText(m.fileName, it->second.name);
    // Set during the call, so UGCRead works even before the answer is delivered. A failed or
    // unknown download leaves the flag alone.
    it->second.downloaded = true;
  }
  answers_.Answer(call, m, failing && f == Failure::kIoFailure);
  return call;
}

// The action is ignored and nothing is released, so the same bytes can be read repeatedly.
int32_t StoreScript::UGCRead(UgcHandle file, void* data, int32_t bytes, uint32_t offset,
                             UgcReadAction) {
  auto it = shared_.find(file);
  if (it == shared_.end() || !it->second.downloaded || !data || bytes <= 0) return 0;
  const std::string& content = it->second.bytes;
  if (offset >= content.size()) return 0;
  // The check above keeps the subtraction from wrapping. For a 10-byte file, offset 8 with room
  // for 5 bytes copies 2, and offset 10 has already returned 0.
  const size_t n = std::min(static_cast<size_t>(bytes), content.size() - offset);
  std::memcpy(data, content.data() + offset, n);
  return static_cast<int32_t>(n);
}

}  // namespace pf::testkit
