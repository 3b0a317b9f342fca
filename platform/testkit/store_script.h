#pragma once
// A scriptable store backend for tests: a logged-on user (or not), an
// application id, leaderboards, achievements and shared files kept in
// memory, answers that arrive a chosen number of RunCallbacks passes after
// the call, failures on request, and a trace of every call. Boards rank
// and download by the same rules as the local store (leaderboard.h).
//
// Install it with pf::store::SetBackendForTests(&store) before
// pf::store::Init(); the Sandbox shuts the store down and puts the
// configured backend back, so the script must outlive the Sandbox (declare
// it first).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pf/store.h"
#include "pf/store/backend.h"
#include "platform/store/answer_queue.h"
#include "platform/store/leaderboard.h"

namespace pf::testkit {

class StoreScript final : public store::IBackend,
                          public store::IUser,
                          public store::IUtils,
                          public store::IUserStats,
                          public store::IRemoteStorage {
 public:
  // The calls that can be told to fail.
  enum class Call : uint8_t {
    kRequestCurrentStats,
    kStoreStats,
    kFindLeaderboard,
    kDownloadLeaderboardEntries,
    kUploadLeaderboardScore,
    kAttachLeaderboardUGC,
    kFileWrite,
    kFileShare,
    kUGCDownload,
  };
  enum class Failure : uint8_t {
    kAtOnce,     // call handle 0 (false for the bool calls)
    kResult,     // the answer comes, with a failure result
    kIoFailure,  // the answer comes with the I/O-failure flag
  };

  // --- Script ---
  void SetInitResult(bool ok) { initResult_ = ok; }
  void SetLoggedOn(bool loggedOn) { loggedOn_ = loggedOn; }
  void SetUser(store::UserId user) { user_ = user; }
  void SetAppId(store::AppId app) { app_ = app; }
  // Answers arrive in the RunCallbacks pass `passes` after the call (at
  // least 1: never in the pass that is running).
  void SetLatency(uint32_t passes) { answers_.SetLatency(passes); }
  // FindLeaderboard of an unknown name creates the board (default) or
  // answers "not found".
  void SetCreateBoardsOnFind(bool create) { createOnFind_ = create; }
  // The next call of that kind fails as given (once per FailNext).
  void FailNext(Call call, Failure failure);
  void SeedAchievement(const std::string& name, bool achieved);
  // An entry of another user, with an attached shared file holding
  // `fileBytes` (none when empty). Returns the file's handle or
  // kInvalidUgcHandle.
  store::UgcHandle SeedEntry(const std::string& board, store::UserId user, int32_t score,
                             const std::vector<int32_t>& details,
                             const std::string& fileBytes = std::string());

  // --- What happened ---
  // One line per call, e.g. "FindLeaderboard boads_TW_000",
  // "UploadLeaderboardScore 1 2 12345 50".
  const std::vector<std::string>& Calls() const { return calls_; }
  const std::map<std::string, bool>& Achievements() const { return achieved_; }
  // Entries of a board in rank order (empty for an unknown board).
  std::vector<store::LeaderboardEntry> Entries(const std::string& board) const;
  // The user's remote file, false when missing.
  bool UserFile(const std::string& name, std::string* bytes) const;
  uint32_t Passes() const { return answers_.Passes(); }
  size_t PendingAnswers() const { return answers_.Pending(); }
  bool Running() const { return running_; }

  // --- store::IBackend ---
  bool Init() override;
  void Shutdown() override;
  void Poll(std::vector<store::Delivery>* due) override { answers_.Poll(due); }
  store::IUser* User() override { return this; }
  store::IUtils* Utils() override { return this; }
  store::IUserStats* UserStats() override { return this; }
  store::IRemoteStorage* RemoteStorage() override { return this; }

  // --- IUser, IUtils ---
  bool BLoggedOn() override;
  store::UserId GetSteamID() override;
  store::AppId GetAppID() override;

  // --- IUserStats ---
  bool RequestCurrentStats() override;
  bool GetAchievement(const char* name, bool* achieved) override;
  bool SetAchievement(const char* name) override;
  bool StoreStats() override;
  store::ApiCall FindLeaderboard(const char* name) override;
  int32_t GetLeaderboardEntryCount(store::LeaderboardHandle board) override;
  store::ApiCall DownloadLeaderboardEntries(store::LeaderboardHandle board,
                                            store::LeaderboardDataRequest request, int32_t first,
                                            int32_t last) override;
  bool GetDownloadedLeaderboardEntry(store::LeaderboardEntries entries, int32_t index,
                                     store::LeaderboardEntry* entry, int32_t* details,
                                     int32_t maxDetails) override;
  store::ApiCall UploadLeaderboardScore(store::LeaderboardHandle board,
                                        store::LeaderboardUploadScoreMethod method, int32_t score,
                                        const int32_t* details, int32_t detailCount) override;
  store::ApiCall AttachLeaderboardUGC(store::LeaderboardHandle board,
                                      store::UgcHandle file) override;

  // --- IRemoteStorage ---
  bool FileWrite(const char* name, const void* data, int32_t bytes) override;
  store::ApiCall FileShare(const char* name) override;
  store::ApiCall UGCDownload(store::UgcHandle file, uint32_t priority) override;
  int32_t UGCRead(store::UgcHandle file, void* data, int32_t bytes, uint32_t offset,
                  store::UgcReadAction action) override;

 private:
  struct Board {
    std::string name;
    store::CLeaderboard rows;
  };
  struct SharedFile {
    std::string name;
    std::string bytes;
    store::UserId owner = 0;
    bool downloaded = false;
  };

  // The failure scripted for this call, consumed; false when none.
  bool TakeFailure(Call call, Failure* failure);
  Board* BoardOf(store::LeaderboardHandle handle);
  Board* BoardNamed(const std::string& name, bool create);
  void Trace(std::string line) { calls_.push_back(std::move(line)); }

  bool initResult_ = true;
  bool running_ = false;
  bool loggedOn_ = true;
  store::UserId user_ = 0x0110000100000001ull;
  store::AppId app_ = 480;
  bool createOnFind_ = true;
  store::CAnswerQueue answers_;
  std::multimap<Call, Failure> failures_;
  std::vector<std::string> calls_;
  std::map<std::string, bool> achieved_;
  std::vector<std::string> unstored_;  // set since the last StoreStats
  bool statsReceived_ = false;
  std::vector<Board> boards_;  // handle = index + 1
  std::map<store::UgcHandle, SharedFile> shared_;
  store::UgcHandle nextUgc_ = 0x1000;
  std::map<std::string, std::string> userFiles_;
  store::CLeaderboardDownloads downloads_;
};

}  // namespace pf::testkit
