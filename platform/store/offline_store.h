#pragma once
// The offline store: nobody is logged on and every request fails at once,
// so the program's achievement tracker, leaderboard exchanges and shared
// files stay inert. Not part of the platform's interface.

#include <vector>

#include "pf/store/backend.h"

namespace pf::store {

class COfflineStore final : public IBackend,
                            public IUser,
                            public IUtils,
                            public IUserStats,
                            public IRemoteStorage {
 public:
  // IBackend
  bool Init() override { return true; }
  void Shutdown() override {}
  void Poll(std::vector<Delivery>*) override {}
  IUser* User() override { return this; }
  IUtils* Utils() override { return this; }
  IUserStats* UserStats() override { return this; }
  IRemoteStorage* RemoteStorage() override { return this; }

  // IUser
  bool BLoggedOn() override { return false; }
  UserId GetSteamID() override { return 0; }

  // IUtils
  AppId GetAppID() override { return 0; }

  // IUserStats
  bool RequestCurrentStats() override { return false; }
  bool GetAchievement(const char* name, bool* achieved) override;
  bool SetAchievement(const char*) override { return false; }
  bool StoreStats() override { return false; }
  ApiCall FindLeaderboard(const char*) override { return kInvalidApiCall; }
  int32_t GetLeaderboardEntryCount(LeaderboardHandle) override { return 0; }
  ApiCall DownloadLeaderboardEntries(LeaderboardHandle, LeaderboardDataRequest, int32_t,
                                     int32_t) override {
    return kInvalidApiCall;
  }
  bool GetDownloadedLeaderboardEntry(LeaderboardEntries, int32_t, LeaderboardEntry* entry,
                                     int32_t* details, int32_t maxDetails) override;
  ApiCall UploadLeaderboardScore(LeaderboardHandle, LeaderboardUploadScoreMethod, int32_t,
                                 const int32_t*, int32_t) override {
    return kInvalidApiCall;
  }
  ApiCall AttachLeaderboardUGC(LeaderboardHandle, UgcHandle) override { return kInvalidApiCall; }

  // IRemoteStorage
  bool FileWrite(const char*, const void*, int32_t) override { return false; }
  ApiCall FileShare(const char*) override { return kInvalidApiCall; }
  ApiCall UGCDownload(UgcHandle, uint32_t) override { return kInvalidApiCall; }
  int32_t UGCRead(UgcHandle, void*, int32_t, uint32_t, UgcReadAction) override { return 0; }
};

}  // namespace pf::store
