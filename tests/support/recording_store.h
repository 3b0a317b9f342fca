#pragma once
// A scriptable store backend for tests: a logged-on user (or not), an
// application id, leaderboards, achievements and shared files kept in
// memory, answers that arrive a chosen number of RunCallbacks passes after
// the call, failures on request, and a trace of every call.
//
// Install it with pf::store::SetBackendForTests(&store) before
// pf::store::Init(); the Sandbox shuts the store down and puts the
// configured backend back, so the fake must outlive the Sandbox (declare
// it first).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pf/store.h"
#include "pf/store/backend.h"

namespace testsupport {

class RecordingStore final : public pf::store::IBackend,
                             public pf::store::IUser,
                             public pf::store::IUtils,
                             public pf::store::IUserStats,
                             public pf::store::IRemoteStorage {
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
  void SetUser(pf::store::UserId user) { user_ = user; }
  void SetAppId(pf::store::AppId app) { app_ = app; }
  // Answers arrive in the RunCallbacks pass `passes` after the call (at
  // least 1: never in the pass that is running).
  void SetLatency(uint32_t passes) { latency_ = passes < 1 ? 1 : passes; }
  // FindLeaderboard of an unknown name creates the board (default) or
  // answers "not found".
  void SetCreateBoardsOnFind(bool create) { createOnFind_ = create; }
  // The next call of that kind fails as given (once per FailNext).
  void FailNext(Call call, Failure failure);
  void SeedAchievement(const std::string& name, bool achieved);
  // An entry of another user, with an attached shared file holding
  // `fileBytes` (none when empty). Returns the file's handle or
  // kInvalidUgcHandle.
  pf::store::UgcHandle SeedEntry(const std::string& board, pf::store::UserId user, int32_t score,
                                 const std::vector<int32_t>& details,
                                 const std::string& fileBytes = std::string());

  // --- What happened ---
  // One line per call, e.g. "FindLeaderboard boads_TW_000",
  // "UploadLeaderboardScore 1 2 12345 50".
  const std::vector<std::string>& Calls() const { return calls_; }
  const std::map<std::string, bool>& Achievements() const { return achieved_; }
  // Entries of a board in rank order (empty for an unknown board).
  std::vector<pf::store::LeaderboardEntry> Entries(const std::string& board) const;
  // The user's remote file, false when missing.
  bool UserFile(const std::string& name, std::string* bytes) const;
  uint32_t Passes() const { return passes_; }
  size_t PendingAnswers() const { return pending_.size(); }
  bool Running() const { return running_; }

  // --- pf::store::IBackend ---
  bool Init() override;
  void Shutdown() override;
  void Poll(std::vector<pf::store::Delivery>* due) override;
  pf::store::IUser* User() override { return this; }
  pf::store::IUtils* Utils() override { return this; }
  pf::store::IUserStats* UserStats() override { return this; }
  pf::store::IRemoteStorage* RemoteStorage() override { return this; }

  // --- IUser, IUtils ---
  bool BLoggedOn() override;
  pf::store::UserId GetSteamID() override;
  pf::store::AppId GetAppID() override;

  // --- IUserStats ---
  bool RequestCurrentStats() override;
  bool GetAchievement(const char* name, bool* achieved) override;
  bool SetAchievement(const char* name) override;
  bool StoreStats() override;
  pf::store::ApiCall FindLeaderboard(const char* name) override;
  int32_t GetLeaderboardEntryCount(pf::store::LeaderboardHandle board) override;
  pf::store::ApiCall DownloadLeaderboardEntries(pf::store::LeaderboardHandle board,
                                                pf::store::LeaderboardDataRequest request,
                                                int32_t first, int32_t last) override;
  bool GetDownloadedLeaderboardEntry(pf::store::LeaderboardEntries entries, int32_t index,
                                     pf::store::LeaderboardEntry* entry, int32_t* details,
                                     int32_t maxDetails) override;
  pf::store::ApiCall UploadLeaderboardScore(pf::store::LeaderboardHandle board,
                                            pf::store::LeaderboardUploadScoreMethod method,
                                            int32_t score, const int32_t* details,
                                            int32_t detailCount) override;
  pf::store::ApiCall AttachLeaderboardUGC(pf::store::LeaderboardHandle board,
                                          pf::store::UgcHandle file) override;

  // --- IRemoteStorage ---
  bool FileWrite(const char* name, const void* data, int32_t bytes) override;
  pf::store::ApiCall FileShare(const char* name) override;
  pf::store::ApiCall UGCDownload(pf::store::UgcHandle file, uint32_t priority) override;
  int32_t UGCRead(pf::store::UgcHandle file, void* data, int32_t bytes, uint32_t offset,
                  pf::store::UgcReadAction action) override;

 private:
  struct Entry {
    pf::store::UserId user = 0;
    int32_t score = 0;
    std::vector<int32_t> details;
    pf::store::UgcHandle ugc = pf::store::kInvalidUgcHandle;
  };
  struct Board {
    std::string name;
    std::vector<Entry> entries;  // rank order: higher score first
  };
  struct SharedFile {
    std::string name;
    std::string bytes;
    pf::store::UserId owner = 0;
    bool downloaded = false;
  };
  struct Pending {
    uint32_t duePass = 0;
    pf::store::Delivery delivery;
  };

  // The failure scripted for this call, consumed; false when none.
  bool TakeFailure(Call call, Failure* failure);
  // Queues an answer; with kIoFailure the flag is set on it.
  template <class T>
  void Answer(pf::store::ApiCall call, const T& message, bool ioFailure = false);
  template <class T>
  void Broadcast(const T& message);
  Board* BoardOf(pf::store::LeaderboardHandle handle);
  Board* BoardNamed(const std::string& name, bool create);
  static void SortBoard(Board* board);
  void Trace(std::string line) { calls_.push_back(std::move(line)); }

  bool initResult_ = true;
  bool running_ = false;
  bool loggedOn_ = true;
  pf::store::UserId user_ = 0x0110000100000001ull;
  pf::store::AppId app_ = 480;
  uint32_t latency_ = 1;
  bool createOnFind_ = true;
  uint32_t passes_ = 0;
  std::multimap<Call, Failure> failures_;
  std::vector<Pending> pending_;
  std::vector<std::string> calls_;
  std::map<std::string, bool> achieved_;
  std::vector<std::string> unstored_;  // set since the last StoreStats
  bool statsReceived_ = false;
  std::vector<Board> boards_;  // handle = index + 1
  std::map<pf::store::UgcHandle, SharedFile> shared_;
  pf::store::UgcHandle nextUgc_ = 0x1000;
  std::map<std::string, std::string> userFiles_;
  struct Downloaded {
    int32_t rank = 0;
    Entry entry;
  };
  std::map<pf::store::LeaderboardEntries, std::vector<Downloaded>> downloads_;
  pf::store::LeaderboardEntries nextDownload_ = 1;
};

}  // namespace testsupport
