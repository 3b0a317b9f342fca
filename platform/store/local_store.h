#pragma once
// The local store (PF_STORE=local): a logged-on local user whose
// achievements, leaderboard entries and shared files live in files under
// <user data folder>/store/ (formats in local_files.h), so that they
// outlast the process and several local users can share one folder: their
// boards hold each other's entries and each can download the others'
// shared files. Every file is replaced whole through a temporary file, so
// a reader never meets a half-written one.
//
// It always answers: every call that returns a non-zero call handle (and
// every RequestCurrentStats or StoreStats that returns true) is answered
// exactly once, through Poll, `latency` passes later (Shutdown drops what
// is still owed): with success, or with a failure result or the I/O-failure
// flag when a file could not be read or written. Calls that cannot start (an unknown board handle, bad
// arguments) return call handle 0 and get no answer.
//
// Names the program gives (achievements, boards, remote files) are stored
// as given; a name that cannot be a file name (empty, too long, a path
// separator or control byte, a leading '.') is refused. The folder is used
// by one process at a time: the program's single-instance guard sees to
// that. Not part of the platform's interface; tests construct one with
// their own options and install it with SetBackendForTests.

#include <set>
#include <string>
#include <vector>

#include "pf/store/backend.h"
#include "platform/store/answer_queue.h"
#include "platform/store/leaderboard.h"
#include "platform/store/local_files.h"

namespace pf::store {

class CLocalStore final : public IBackend,
                          public IUser,
                          public IUtils,
                          public IUserStats,
                          public IRemoteStorage {
 public:
  struct Options {
    // An individual account in the store's public id layout; other local
    // users take other ids.
    UserId user = 0x0110000100000001ull;
    // pf does not know the program's store id; the achievement client only
    // compares the answers' id with GetAppID, which any value satisfies.
    AppId app = 0;
    uint32_t latency = 1;  // RunCallbacks passes until an answer arrives
  };

  CLocalStore() : CLocalStore(Options{}) {}
  explicit CLocalStore(const Options& options);

  // IBackend. Init fixes the folder from the configuration of that moment
  // and always succeeds; a folder that cannot be written shows in the
  // answers.
  bool Init() override;
  void Shutdown() override;
  void Poll(std::vector<Delivery>* due) override { answers_.Poll(due); }
  IUser* User() override { return this; }
  IUtils* Utils() override { return this; }
  IUserStats* UserStats() override { return this; }
  IRemoteStorage* RemoteStorage() override { return this; }

  // IUser, IUtils
  bool BLoggedOn() override { return true; }
  UserId GetSteamID() override { return options_.user; }
  AppId GetAppID() override { return options_.app; }

  // IUserStats. Achievements read after RequestCurrentStats: any name is
  // known, one never stored reads as not achieved.
  bool RequestCurrentStats() override;
  bool GetAchievement(const char* name, bool* achieved) override;
  bool SetAchievement(const char* name) override;
  bool StoreStats() override;
  // Every board name is found; a board without a file is empty.
  ApiCall FindLeaderboard(const char* name) override;
  int32_t GetLeaderboardEntryCount(LeaderboardHandle board) override;
  ApiCall DownloadLeaderboardEntries(LeaderboardHandle board, LeaderboardDataRequest request,
                                     int32_t first, int32_t last) override;
  bool GetDownloadedLeaderboardEntry(LeaderboardEntries entries, int32_t index,
                                     LeaderboardEntry* entry, int32_t* details,
                                     int32_t maxDetails) override;
  // Up to kLeaderboardDetailsMax details are taken; the entry keeps the
  // first local::kDetailsKept (fewer are filled with zeros).
  ApiCall UploadLeaderboardScore(LeaderboardHandle board, LeaderboardUploadScoreMethod method,
                                 int32_t score, const int32_t* details,
                                 int32_t detailCount) override;
  ApiCall AttachLeaderboardUGC(LeaderboardHandle board, UgcHandle file) override;

  // IRemoteStorage. A share copies the file as it is now under a new
  // handle; rewriting the file later does not change what was shared.
  bool FileWrite(const char* name, const void* data, int32_t bytes) override;
  ApiCall FileShare(const char* name) override;
  ApiCall UGCDownload(UgcHandle file, uint32_t priority) override;
  // Copies at most `bytes` from `offset` of a downloaded file. The download
  // is closed after a read with kClose, and after the read that reaches its
  // end with kContinueReadingUntilFinished.
  int32_t UGCRead(UgcHandle file, void* data, int32_t bytes, uint32_t offset,
                  UgcReadAction action) override;

 private:
  struct Board {
    std::string name;    // as the program gave it
    std::string native;  // file name stem (UTF-8)
  };
  struct Opened {
    UgcHandle file;
    std::string data;
  };
  enum class Load { kOk, kFailed };

  std::string UserFolder() const;
  const Board* BoardOf(LeaderboardHandle handle) const;
  Load LoadBoard(const Board& board, CLeaderboard* rows) const;
  bool SaveBoard(const Board& board, const CLeaderboard& rows) const;
  // The achieved names on disk; false when the file exists but cannot be
  // read.
  bool LoadAchievements(std::set<std::string>* achieved) const;
  // Writes `file` under the next free handle; kInvalidUgcHandle on failure.
  UgcHandle ShareBytes(const local::UgcFile& file) const;

  Options options_;
  std::string root_;  // <user data folder>/store; empty without one
  CAnswerQueue answers_;
  bool statsLoaded_ = false;
  std::set<std::string> achieved_;
  std::vector<std::string> unstored_;  // set since the last successful StoreStats
  std::vector<Board> boards_;          // handle = index + 1
  CLeaderboardDownloads downloads_;
  std::vector<Opened> opened_;         // downloaded shared files
};

}  // namespace pf::store
