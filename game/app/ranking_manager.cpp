/*
 * Sends scores to the store's online leaderboards and reads entries from them, one exchange at a
 * time. A Prepare call fills the pending uploads, or a board-setting call followed by
 * StartDownload names one board; Step then issues the store calls and the handlers receive the
 * answers. Both sides communicate through the step word: start, finding, found, transfer, then
 * done or failed. PumpStoreCallbacks has to be called repeatedly, as it delivers the answers and
 * runs the next step. A failure is cleaned up by the following Step, which clears busy_.
 */
#include "game/app/ranking_manager.h"

// Sections: board indices and scores, set-ups, the step machines, the
// answers, the global manager.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/app/store_date_time.h"
#include "game/app/tus_manager.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/tables/serial_stream.h"
#include "pf/os/time.h"

// ------------------------------------------------ board indices and scores

std::string RankingBoardName(int32_t index) {
  // The spelling is part of the key the store is searched by, so changing it would look for other
  // boards; index 7 gives boads_TW_007.
  char name[32];
  std::snprintf(name, sizeof(name), "boads_TW_%03d", index);
  return name;
}

int32_t OfficerBoardIndex(int32_t a, int32_t b, int32_t c) {
  // Counts down in mixed radix: (0, 0, 0) is 74, (1, 2, 3) is 74 - 25 - 10 - 3 = 36, and (2, 4, 4)
  // is 0. Indices are distinct for a in 0..2 and b, c in 0..4.
  const int32_t index = 74 - 25 * a - 5 * b - c;
  return index >= 0 && index <= 74 ? index : kRankingOfficerBoards;
}

int32_t ArmyBoardIndex(int32_t t) {
  const int32_t index = 79 - t;
  return index >= 75 && index <= 79 ? index : kRankingArmyBoards;
}

int32_t ScenarioBoardIndex(int32_t a, int32_t b) {
  // a in 0..5 and b in 0..4 fill 109 down to 80: (0, 0) is 109 and (5, 4) is 80.
  const int32_t index = 109 - 5 * a - b;
  return index >= 80 && index <= 109 ? index : kRankingScenarioBoards;
}

namespace {
int32_t DayOfYear(int32_t year, int32_t month, int32_t day) {
  static constexpr int32_t kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int32_t m = std::clamp(month, 1, 12);
  // Counted from 0: 1 March is 59 + 0 + 1 - 1 = 59, or 60 in a leap year. The month is clamped to
  // stay inside the table; the day is taken as given.
  return kBefore[m - 1] + (leap && m > 2 ? 1 : 0) + day - 1;
}
}  // namespace

int32_t OfficerUploadScore() {
  StoreDateTime now{};
  GetLocalDateTime(&now);
  return (now.year - 1900) * 1000000 + DayOfYear(now.year, now.month, now.day) * 100000 +
         now.hour * 1000 + now.minute * 100 + now.second;
}

int32_t TimeUploadScore() { return static_cast<int32_t>(static_cast<uint32_t>(pf::os::UnixTime())); }

// ------------------------------------------------------------------ set-ups

CRankingManager::CRankingManager() {
  std::fill(std::begin(slots_), std::end(slots_), -1);
}

CRankingManager::~CRankingManager() {
  // The results were given this object and its handlers, so answers still on their way are
  // cancelled before it goes.
  findResult_.Cancel();
  ugcSet_.Cancel();
  downloaded_.Cancel();
  for (PendingUpload& upload : pending_) upload.uploaded.Cancel();
}

// Run last by the set-ups: it opens the gate for Step, which reads the first count entries of
// pending_ from then on.
void CRankingManager::BeginUpload(int32_t count) {
  busy_.store(1);
  current_ = 0;
  count_ = count;
  uploadMode_ = 1;
  step_.store(RANKING_STEP_START);
}

void BuildOfficerDetails(EditOfficerData* officer, int32_t a, int32_t b, int32_t c, int32_t* details) {
  // 148 bytes are 37 words, the room details must offer: a, b, c and a zero byte, 128 bytes for
  // the record, then 16 zero bytes. A null officer leaves the record zero.
  constexpr size_t kOfficerDetailBytes = 148;
  uint8_t bytes[kOfficerDetailBytes] = {};
  bytes[0] = static_cast<uint8_t>(a);
  bytes[1] = static_cast<uint8_t>(b);
  bytes[2] = static_cast<uint8_t>(c);
  // The record in its byte-swapped form, as the exchange files carry it.
  CArchive archive;
  if (officer != nullptr && archive.Open(bytes + 4, 128, ARCHIVE_MODE_WRITE_SWAPPED)) {
    SerializeEditOfficer(archive, officer);
  }
  std::memcpy(details, bytes, sizeof(bytes));
}

void BuildArmyDetails(const EditArmyPackage* army, int32_t t, int32_t* details) {
  details[0] = t;
  if (army != nullptr) {
    std::memcpy(reinterpret_cast<uint8_t*>(details) + 4, reinterpret_cast<const uint8_t*>(army) + 24, 63);
  }
}

void CRankingManager::PrepareOfficerUpload(EditOfficerData* officer, int32_t a, int32_t b, int32_t c) {
  const int32_t score = OfficerUploadScore();
  for (int32_t i = 0; i < 8; ++i) {
    PendingUpload& upload = pending_[i];
    // The bits of i choose between the given value and the fixed 2, 4, 4, which yields eight
    // mixes. With (1, 2, 3), i = 0 is board 0, i = 5 is (1, 4, 3), board 26, and i = 7 is board
    // 36.
    upload.boardIndex = OfficerBoardIndex((i & 1) != 0 ? a : 2, (i & 2) != 0 ? b : 4, (i & 4) != 0 ? c : 4);
    upload.score = score;
    // The details carry the given a, b and c on every board, also where the board index replaced
    // them.
    BuildOfficerDetails(officer, a, b, c, upload.details);
  }
  BeginUpload(8);
}

void CRankingManager::PrepareArmyUpload(const EditArmyPackage* army, int32_t t) {
  const int32_t score = TimeUploadScore();
  for (int32_t i = 0; i < 2; ++i) {
    PendingUpload& upload = pending_[i];
    upload.boardIndex = i == 0 ? kRankingArmyBoards : ArmyBoardIndex(t);
    upload.score = score;
    BuildArmyDetails(army, t, upload.details);
  }
  BeginUpload(2);
}

void CRankingManager::PrepareScenarioUpload(const uint8_t* scenario, int32_t a, int32_t b) {
  const int32_t score = TimeUploadScore();
  static constexpr int32_t kAny[2] = {5, 4};
  // With a = 1 and b = 2 the four boards are 80, 100, 82 and 102.
  const int32_t pairs[4][2] = {{kAny[0], kAny[1]}, {a, kAny[1]}, {kAny[0], b}, {a, b}};
  for (int32_t i = 0; i < 4; ++i) {
    PendingUpload& upload = pending_[i];
    upload.boardIndex = ScenarioBoardIndex(pairs[i][0], pairs[i][1]);
    upload.score = score;
    upload.details[0] = static_cast<int8_t>(a);
    upload.details[1] = static_cast<int8_t>(b);
    if (scenario != nullptr) std::memcpy(reinterpret_cast<uint8_t*>(upload.details) + 8, scenario, 63);
  }
  BeginUpload(4);
}

void CRankingManager::SetDownloadBoard(int32_t index, int32_t requestedCount, int32_t firstRank) {
  download_.boardIndex = index;
  download_.requestedCount = requestedCount;
  download_.firstRank = firstRank;
}

void CRankingManager::SetOfficerBoard(int32_t a, int32_t b, int32_t c) {
  SetDownloadBoard(OfficerBoardIndex(a, b, c), kRankingEntries, 0);
}

void CRankingManager::SetArmyBoard(int32_t t) { SetDownloadBoard(ArmyBoardIndex(t), kRankingEntries, 0); }

void CRankingManager::SetScenarioBoard(int32_t a, int32_t b) {
  SetDownloadBoard(ScenarioBoardIndex(a, b), kRankingEntries, 0);
}

void CRankingManager::StartDownload() {
  busy_.store(1);
  // Step serves an upload first, so a download moves only while uploadMode_ is 0.
  downloadMode_ = 1;
  step_.store(RANKING_STEP_START);
}

bool CRankingManager::MarkDownloadStarted() {
  if (downloadStarted_.load() == 0 && slots_[0] == -1) downloadStarted_.store(1);
  return true;
}

// -------------------------------------------------------- the step machines

void CRankingManager::Step() {
  if (busy_.load() == 0) return;
  if (uploadMode_ != 0) {
    StepUpload();
  } else if (downloadMode_ != 0) {
    StepDownload();
  }
}

void CRankingManager::Fail() {
  // With busy_ at 0 Step returns early, so this runs once per failure; boards uploaded before it
  // are not taken back.
  busy_.store(0);
  uploadMode_ = 0;
  downloadMode_ = 0;
  current_ = 0;
  count_ = 0;
  errorWord_.store(-1);
  step_.store(RANKING_STEP_FAILED);
}

// A call that answers later: the answer goes to `handler` and the exchange
// waits in `waiting`; a call that failed at once ends it.
template <class T>
void CRankingManager::Await(pf::store::ApiCall call, pf::store::CCallResult<T, CRankingManager>* result,
                            void (CRankingManager::*handler)(T*, bool), int32_t waiting) {
  if (call == pf::store::kInvalidApiCall) {
    // busy_ stays 1 here, so the next Step reaches Fail, which does the clearing.
    step_.store(RANKING_STEP_FAILED);
    return;
  }
  result->Set(call, this, handler);
  step_.store(waiting);
}

void CRankingManager::FindBoard(int32_t index) {
  pf::store::IUserStats* stats = pf::store::UserStats();
  // A missing store interface becomes an invalid call, so it takes the same failure path as a
  // refused one.
  Await(stats != nullptr ? stats->FindLeaderboard(RankingBoardName(index).c_str()) : pf::store::kInvalidApiCall,
        &findResult_, &CRankingManager::OnFindResult, RANKING_STEP_FINDING);
}

void CRankingManager::StepUpload() {
  pf::store::IUserStats* stats = pf::store::UserStats();
  switch (step_.load()) {
    case RANKING_STEP_START: FindBoard(pending_[current_].boardIndex); break;
    case RANKING_STEP_FOUND: {
      PendingUpload& upload = pending_[current_];
      Await(stats != nullptr ? stats->UploadLeaderboardScore(upload.board,
                                                             pf::store::LeaderboardUploadScoreMethod::kForceUpdate,
                                                             upload.score, upload.details, kRankingDetails)
                             : pf::store::kInvalidApiCall,
            &upload.uploaded, &CRankingManager::OnScoreUploaded, RANKING_STEP_TRANSFER);
      break;
    }
    case RANKING_STEP_FAILED: Fail(); break;
    default: break;  // waiting for an answer
  }
}

void CRankingManager::StepDownload() {
  pf::store::IUserStats* stats = pf::store::UserStats();
  switch (step_.load()) {
    case RANKING_STEP_START: FindBoard(download_.boardIndex); break;
    case RANKING_STEP_FOUND: {
      // A missing store interface counts as 0 entries and ends as done with none downloaded, not
      // as failed. It also means stats is not null past the test below.
      const int32_t n = stats != nullptr ? stats->GetLeaderboardEntryCount(download_.board) : 0;
      if (n == 0) {
        busy_.store(0);
        downloadMode_ = 0;
        download_.downloadedCount = 0;
        step_.store(RANKING_STEP_DONE);
        break;
      }
      const int32_t k = std::min(download_.requestedCount, n);
      Await(stats->DownloadLeaderboardEntries(download_.board, pf::store::LeaderboardDataRequest::kGlobal,
                                              download_.firstRank, download_.firstRank + k),
            &downloaded_, &CRankingManager::OnScoresDownloaded, RANKING_STEP_TRANSFER);
      break;
    }
    case RANKING_STEP_FAILED: Fail(); break;
    default: break;
  }
}

// --------------------------------------------------------------- the answers

void CRankingManager::OnFindResult(pf::store::LeaderboardFindResult_t* answer, bool ioFailure) {
  if (answer->found == 0 || ioFailure) {
    step_.store(RANKING_STEP_FAILED);
    return;
  }
  if (uploadMode_ != 0) {
    pending_[current_].board = answer->leaderboard;
  } else {
    download_.board = answer->leaderboard;
  }
  step_.store(RANKING_STEP_FOUND);
}

void CRankingManager::OnScoreUploaded(pf::store::LeaderboardScoreUploaded_t* answer, bool ioFailure) {
  if (answer->success == 0 || ioFailure) {
    step_.store(RANKING_STEP_FAILED);
    return;
  }
  // Without a shared file no attach answer would ever come: the upload
  // fails instead of waiting for it.
  CTusManager* tus = GetTusManager();
  pf::store::IUserStats* stats = pf::store::UserStats();
  if (tus == nullptr || !tus->HasSharedFile() || stats == nullptr) {
    step_.store(RANKING_STEP_FAILED);
    return;
  }
  // The step stays at transfer across both calls, the upload and the attachment, so Step sends
  // nothing in between.
  Await(stats->AttachLeaderboardUGC(answer->leaderboard, tus->GetSharedFile()), &ugcSet_,
        &CRankingManager::OnUgcAttached, RANKING_STEP_TRANSFER);
}

void CRankingManager::OnUgcAttached(pf::store::LeaderboardUGCSet_t* answer, bool ioFailure) {
  if (answer->result != pf::store::kResultOk || ioFailure) {
    step_.store(RANKING_STEP_FAILED);
    return;
  }
  // The next board starts again with its own search; for eight uploads current_ runs from 0 to 7,
  // and reaching 8 ends the exchange.
  ++current_;
  if (current_ < count_) {
    step_.store(RANKING_STEP_START);
    return;
  }
  busy_.store(0);
  current_ = 0;
  count_ = 0;
  uploadMode_ = 0;
  step_.store(RANKING_STEP_DONE);
}

void CRankingManager::OnScoresDownloaded(pf::store::LeaderboardScoresDownloaded_t* answer, bool ioFailure) {
  pf::store::IUserStats* stats = pf::store::UserStats();
  if (ioFailure || stats == nullptr) {
    step_.store(RANKING_STEP_FAILED);
    return;
  }
  // A count outside 0..kRankingEntries is cut to that range before it indexes the arrays.
  const int32_t m = std::clamp(answer->entryCount, 0, kRankingEntries);
  for (int32_t i = 0; i < m; ++i) {
    stats->GetDownloadedLeaderboardEntry(answer->entries, i, &entries_[i], entryDetails_[i], kRankingDetails);
  }
  download_.downloadedCount = m;
  busy_.store(0);
  downloadMode_ = 0;
  step_.store(RANKING_STEP_DONE);
}

// ------------------------------------------------------- the global manager

namespace {
std::atomic<CRankingManager*> g_ranking{nullptr};
}

CRankingManager* CreateRankingManager() {
  if (g_ranking.load() == nullptr) g_ranking.store(NewOnProgramHeap<CRankingManager>());
  return g_ranking.load();
}

CRankingManager* GetRankingManager() { return g_ranking.load(); }

// The pointer is taken out before the object is destroyed, so GetRankingManager returns null from
// that moment.
void DestroyRankingManager() { DeleteOnProgramHeap(g_ranking.exchange(nullptr)); }

void PumpStoreCallbacks() {
  // Answers first: a board found in this call is uploaded to or read from by the Step right after
  // it, instead of one call later.
  pf::store::RunCallbacks();
  if (CRankingManager* ranking = GetRankingManager()) ranking->Step();
}
