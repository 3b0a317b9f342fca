#pragma once
// The leaderboards that index shared edit data: uploads enter an officer,
// army or scenario under a time score into the boards of its category
// values, with descriptive details and the shared file attached; downloads
// read up to 100 entries of one board. Both run as step machines driven by
// the message pump (Step right after the store's callbacks).
//
// Sections: board indices, the manager, the global manager.

#include <atomic>
#include <cstdint>
#include <string>

#include "pf/store.h"

struct EditOfficerData;
struct EditArmyPackage;

// ----------------------------------------------------------- board indices
inline constexpr int32_t kRankingOfficerBoards = 0;    // 0..74
inline constexpr int32_t kRankingArmyBoards = 75;      // 75..79
inline constexpr int32_t kRankingScenarioBoards = 80;  // 80..109
inline constexpr int32_t kRankingEntries = 100;
inline constexpr int32_t kRankingDetails = 50;
inline constexpr int32_t kRankingSlots = 13;

// "boads_TW_" and the index in three digits.
std::string RankingBoardName(int32_t index);
// a 0..1 (2 any), b 0..3 (4 any), c 0..3 (4 any); outside: board 0.
int32_t OfficerBoardIndex(int32_t a, int32_t b, int32_t c);
// t 0..3 (4 any); outside: board 75.
int32_t ArmyBoardIndex(int32_t t);
// a 0..4 (5 any), b 0..3 (4 any); outside: board 80.
int32_t ScenarioBoardIndex(int32_t a, int32_t b);
// Scores: local time packed as year*1e6 + yday*1e5 + hour*1e3 + minute*100
// + second (the products overlap), and the low 32 bits of Unix time.
int32_t OfficerUploadScore();
int32_t TimeUploadScore();

// The details an upload carries (50 words); words past an item's own
// bytes are left as they are.
void BuildOfficerDetails(EditOfficerData* officer, int32_t a, int32_t b, int32_t c, int32_t* details);
void BuildArmyDetails(const EditArmyPackage* army, int32_t t, int32_t* details);

// ------------------------------------------------------------- the manager
enum RANKING_STEP_ID : int32_t {
  RANKING_STEP_START = 0,
  RANKING_STEP_FINDING = 1,
  RANKING_STEP_FOUND = 2,
  RANKING_STEP_TRANSFER = 3,
  RANKING_STEP_FAILED = 4,
  RANKING_STEP_DONE = 5,
};

class CRankingManager {
 public:
  struct PendingUpload {
    pf::store::LeaderboardHandle board = 0;
    int32_t score = 0;
    int32_t details[kRankingDetails] = {};
    int32_t boardIndex = 0;
    pf::store::CCallResult<pf::store::LeaderboardScoreUploaded_t, CRankingManager> uploaded;
  };
  struct DownloadParams {
    pf::store::LeaderboardHandle board = 0;
    int32_t boardIndex = 0;
    int32_t requestedCount = 0;
    int32_t downloadedCount = 0;
    int32_t firstRank = 0;
  };

  CRankingManager();
  virtual ~CRankingManager();
  CRankingManager(const CRankingManager&) = delete;
  CRankingManager& operator=(const CRankingManager&) = delete;

  // Upload set-ups, made after the file was shared and only while idle.
  // The army's details take 63 bytes from its name on, running into the
  // package's first officer; the scenario's are its first 63 bytes.
  void PrepareOfficerUpload(EditOfficerData* officer, int32_t a, int32_t b, int32_t c);
  void PrepareArmyUpload(const EditArmyPackage* army, int32_t t);
  void PrepareScenarioUpload(const uint8_t* scenario, int32_t a, int32_t b);
  // Download set-ups: board, requested count 100, first rank 0.
  void SetOfficerBoard(int32_t a, int32_t b, int32_t c);
  void SetArmyBoard(int32_t t);
  void SetScenarioBoard(int32_t a, int32_t b);
  void SetDownloadBoard(int32_t index, int32_t requestedCount, int32_t firstRank);
  void StartDownload();

  bool IsIdle() const { return busy_.load() == 0; }
  bool MarkDownloadStarted();
  void ClearDownloadStarted() { downloadStarted_.store(0); }
  bool IsDownloadStarted() const { return downloadStarted_.load() != 0; }

  void Step();

  int32_t GetStep() const { return step_.load(); }
  int32_t GetErrorWord() const { return errorWord_.load(); }
  void SetErrorWord(int32_t value) { errorWord_.store(value); }
  int32_t GetDownloadedCount() const { return download_.downloadedCount; }
  const DownloadParams& GetDownload() const { return download_; }
  const pf::store::LeaderboardEntry& GetEntry(int32_t i) const { return entries_[i]; }
  const int32_t* GetEntryDetails(int32_t i) const { return entryDetails_[i]; }
  const PendingUpload& GetPending(int32_t i) const { return pending_[i]; }
  int32_t GetUploadCount() const { return count_; }

  void OnFindResult(pf::store::LeaderboardFindResult_t* answer, bool ioFailure);
  void OnScoreUploaded(pf::store::LeaderboardScoreUploaded_t* answer, bool ioFailure);
  void OnUgcAttached(pf::store::LeaderboardUGCSet_t* answer, bool ioFailure);
  void OnScoresDownloaded(pf::store::LeaderboardScoresDownloaded_t* answer, bool ioFailure);

 private:
  template <class T>
  void Await(pf::store::ApiCall call, pf::store::CCallResult<T, CRankingManager>* result,
             void (CRankingManager::*handler)(T*, bool), int32_t waiting);
  void FindBoard(int32_t index);
  void BeginUpload(int32_t count);
  void Fail();
  void StepUpload();
  void StepDownload();

  int32_t slots_[kRankingSlots];
  // The two store users an exchange was made for; no exchange fills them
  // yet, the constructor clears them.
  pf::store::UserId users_[2] = {};
  // Set by the pump and read by the stepping thread's automatic fetches.
  std::atomic<uint8_t> busy_{0};
  int32_t current_ = 0;
  int32_t count_ = 0;
  uint8_t uploadMode_ = 0;
  uint8_t downloadMode_ = 0;
  std::atomic<int32_t> step_{RANKING_STEP_DONE};
  std::atomic<int32_t> errorWord_{0};
  std::atomic<uint8_t> downloadStarted_{0};
  pf::store::LeaderboardEntry entries_[kRankingEntries] = {};
  int32_t entryDetails_[kRankingEntries][kRankingDetails] = {};
  PendingUpload pending_[kRankingEntries];
  DownloadParams download_;
  pf::store::CCallResult<pf::store::LeaderboardFindResult_t, CRankingManager> findResult_;
  pf::store::CCallResult<pf::store::LeaderboardUGCSet_t, CRankingManager> ugcSet_;
  pf::store::CCallResult<pf::store::LeaderboardScoresDownloaded_t, CRankingManager> downloaded_;
};

// ------------------------------------------------------- the global manager
// Made once on the program heap (null without room); lives until exit.
CRankingManager* CreateRankingManager();
CRankingManager* GetRankingManager();
void DestroyRankingManager();
// The store's answers, then one step of the running exchange: the pair
// every message-pump pass ends with.
void PumpStoreCallbacks();
