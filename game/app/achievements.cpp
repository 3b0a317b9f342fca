/*
 * Turns numbered game events into store achievements. UnlockAchievementFlag sets an event bit,
 * EvaluateAchievementConditions maps set bits through kEventOf to the ids whose conditions it
 * tests, and ReportPendingAchievement passes the lowest waiting id to the CSteamAchievements
 * client. The client's callbacks clear its in-flight flags and copy the store's answers into
 * AchievementTable, where they let later reports of the same id end early. Events count only once
 * a progress block exists, and Init has to run first on the client, as it sets the game id the
 * callbacks compare.
 */
#include "game/app/achievements.h"

// Sections: the table, the progress block, the tracker, the store client.

#include <bit>

#include "engine/core/memory/program_heap.h"
#include "game/data/save/save_manager.h"

namespace {

// ------------------------------------------------------------- the table

AchievementRecord AchievementTable[kAchievementCount] = {
    {0, "COMPLETE", 0},
    {1, "SHURASEIHA", 0},
    {2, "AMATANOJINSEIWOHETE", 0},
    {3, "JINSEINOSENPAI", 0},
    {4, "BUKIHOUKO", 0},
    {5, "JYUNBIBANTAN", 0},
    {6, "VORDANOSAKIHE", 0},
    {7, "CHIBOUBANMETSU", 0},
    {8, "GUNRYAKUMOURA", 0},
    {9, "KODAKUSAN", 0},
    {10, "VORDADAIKOKKA", 0},
    {11, "TAKINIWATARUJINSEI", 0},
    {12, "CYAKUSHITANJYOU", 0},
    {13, "ARATANARUEIYUU", 0},
    {14, "IROKOIZATA", 0},
    {15, "TOUENNOCHIKAI", 0},
    {16, "HIYOKURENRI", 0},
    {17, "KEISYOUSYA", 0},
    {18, "KANKOKUNOKI", 0},
    {19, "DAIBATTEKI", 0},
    {20, "MUHONNIN", 0},
    {21, "YABOUNOHAJIMARI", 0},
    {22, "MIUCHIKOKKA", 0},
    {23, "HANKOTSUNOSOU", 0},
    {24, "KENCHIKUKA", 0},
    {25, "HIKEISOSHI", 0},
    {26, "SHIKITANNOU", 0},
    {27, "MENJYUUHUKUHAI", 0},
    {28, "MOKUHYOUTASSEISYA", 0},
    {29, "GAISHUUISSYOKU", 0},
    {30, "HAJIMETENOIRAI", 0},
    {31, "DAITANHUTEKI", 0},
    {32, "TENKOUHENKA", 0},
    {33, "JISAKUSYUUKETSU", 0},
    {34, "SAKURYAKUKA", 0},
    {35, "GUNSHISYUUNIN", 0},
    {36, "DAISYOUGUNSYUUNIN", 0},
    {37, "SYOURINOKAZEGAHUKU", 0},
    {38, "KAKEDASHISEIRYAKUKA", 0},
    {39, "DAIKOKKA", 0},
    {40, "KYOTENSEIATSU", 0},
    {41, "ONKOUTOKUJITSU", 0},
    {42, "GANCYUUMUJIN", 0},
    {43, "SHINRAIWOKIZUKU", 0},
    {44, "ZESSEINOBIBOU", 0},
    {45, "KENCHIKUJYUKURENSYA", 0},
    {46, "TAISETSUNAOKURIMONO", 0},
    {47, "SYOUSUUSEIEI", 0},
};

// The event each id listens to; -1 for "COMPLETE", which only the store
// client sets.
constexpr int8_t kEventOf[kAchievementCount] = {
    -1, 1,  8,  9,  17, 11, 4,  7,  19, 16, 21, 13, 16, 1,  13, 13,
    13, 13, 24, 28, 31, 30, 21, 19, 23, 36, 4,  29, 32, 33, 5,  34,
    35, 6,  18, 25, 26, 39, 40, 21, 37, 22, 22, 41, 21, 21, 42, 38,
};
// The list is positional, so an entry dropped or added before id 33 would shift the rest. The
// value 6 occurs only at id 33, so this catches such a shift.
static_assert(kEventOf[33] == 6);

std::atomic<AchievementProgressBlock*> g_block{nullptr};

// Counts frames while a statistics request waits; shared by the start-up
// wait and the report throttle.
std::atomic<uint32_t> g_statsWaitFrames{0};

// True once the counter passed the wait: the counter starts again.
bool CountStatsWaitFrame() {
  // fetch_add returns the old value, so the sum is this call's number: calls 1 to 3599 return
  // false, call 3600 returns true and restarts the count. Calls from both waits add to the same
  // count.
  if (g_statsWaitFrames.fetch_add(1) + 1 < kAchievementStatsWaitFrames) return false;
  g_statsWaitFrames.store(0);
  return true;
}

// The one is 64 bits wide because ids reach 47 and events 43, past what an int shift can hold. A
// negative n is undefined, so callers rule it out first.
constexpr uint64_t Bit(int32_t n) { return uint64_t{1} << n; }

}  // namespace

AchievementRecord* GetAchievementRecord(int32_t id) {
  return id >= 0 && id < kAchievementCount ? &AchievementTable[id] : nullptr;
}

// ------------------------------------------------------- the progress block

AchievementProgressBlock* CreateAchievementProgressBlock() {
  // An existing block is returned untouched, so a repeated call keeps the progress. After a failed
  // allocation g_block stays null and the next call tries again.
  AchievementProgressBlock* block = g_block.load();
  if (block != nullptr) return block;
  block = NewOnProgramHeap<AchievementProgressBlock>();
  g_block.store(block);
  return block;
}

AchievementProgressBlock* EnsureAchievementProgressBlock() { return CreateAchievementProgressBlock(); }

// The pointer is swapped out before the memory is freed, so a later load finds null and not a
// freed block.
void DestroyAchievementProgressBlock() { DeleteOnProgramHeap(g_block.exchange(nullptr)); }

void ResetAchievementProgressBlock() {
  AchievementProgressBlock* block = g_block.load();
  if (block == nullptr) return;
  // With achieved cleared too, conditions are tested anew. The table keeps the store's answers, so
  // an id the store already has becomes pending once more and is then dropped without a store
  // call.
  block->pending.store(0);
  block->achieved.store(0);
  block->events.store(0);
  block->active.store(1);
}

AchievementProgressBlock* GetAchievementProgressBlock() { return g_block.load(); }

void SetAchievementBlockActive(bool active) {
  if (AchievementProgressBlock* block = g_block.load()) block->active.store(active ? 1 : 0);
}

bool IsAchievementBlockActive() {
  AchievementProgressBlock* block = g_block.load();
  return block != nullptr && block->active.load() != 0;
}

int32_t GetAchievementActiveByte() {
  AchievementProgressBlock* block = g_block.load();
  return block != nullptr ? block->active.load() : -1;
}

// Keeps the byte as given, so 2 reads back as 2, while SetAchievementBlockActive stores only 0 or
// 1. Any nonzero value counts as active.
void SetAchievementActiveByte(uint8_t active) {
  if (AchievementProgressBlock* block = g_block.load()) block->active.store(active);
}

void UnlockAchievementFlag(int32_t event) {
  AchievementProgressBlock* block = g_block.load();
  if (block == nullptr) return;
  // Nothing counts while save data is written or read.
  if (SaveData::HasActiveSlot()) return;
  if (block->active.load() == 0 || event < 0 || event >= kAchievementEventCount) return;
  // Posting an event twice before a pass leaves one bit: events are signals, not counts.
  block->events.fetch_or(Bit(event));
}

// ------------------------------------------------------------- the tracker

void UpdateAchievements() {
  // With a save slot in use the posted bits stay in the block for a later frame. The active byte
  // is not asked here, so events posted before it was cleared are still evaluated.
  AchievementProgressBlock* block = g_block.load();
  if (block == nullptr || SaveData::HasActiveSlot()) return;
  // Evaluation goes first so that an id achieved in this pass can be reported in the same one.
  EvaluateAchievementConditions(block);
  ReportPendingAchievement(block);
}

void EvaluateAchievementConditions(AchievementProgressBlock* block) {
  if (block == nullptr) return;
  const uint64_t events = block->events.load();
  for (int32_t id = 0; id < kAchievementCount; ++id) {
    const int32_t event = kEventOf[id];
    // Several ids may share an event: 21 leads to ids 10, 22, 39, 44 and 45. The sign test comes
    // first because id 0 has -1, which Bit cannot shift by.
    if (event < 0 || (events & Bit(event)) == 0) continue;
    if ((block->achieved.load() & Bit(id)) != 0) continue;
    // When the condition fails, the event is still used up below, so the id is tested again only
    // after the event is posted again.
    if (!TestAchievementCondition(id)) continue;
    block->achieved.fetch_or(Bit(id));
    block->pending.fetch_or(Bit(id));
  }
  // Only the events read above go; one posted meanwhile waits for the next pass.
  block->events.fetch_and(~events);
}

void ReportPendingAchievement(AchievementProgressBlock* block) {
  if (block == nullptr) return;
  CSteamAchievements& store = GetSteamAchievements();
  // An unanswered statistics request holds reports back, but every 3600th counted call lets one
  // attempt through.
  if (store.IsRequestInFlight() && !CountStatsWaitFrame()) return;
  if (!store.IsAchievementStoreIdle()) return;
  // The mask keeps bits 0 to 47, so the id found below is always a valid table index.
  const uint64_t pending = block->pending.load() & (Bit(kAchievementCount) - 1);
  if (pending == 0) return;
  // Lowest id first: with bits 10 and 39 set, 10 goes now and 39 on a later frame. Zero is ruled
  // out above because countr_zero would then give 64.
  const int32_t id = std::countr_zero(pending);
  // A refused report keeps its pending bit and goes again on a later frame;
  // the achieved bit keeps the condition from being tested again.
  if (store.SetStoreAchievementById(id)) block->pending.fetch_and(~Bit(id));
}

// ---------------------------------------------------------- the store client

CSteamAchievements::CSteamAchievements()
    : statsReceivedCb_(this, &CSteamAchievements::OnUserStatsReceived),
      statsStoredCb_(this, &CSteamAchievements::OnUserStatsStored),
      achievementStoredCb_(this, &CSteamAchievements::OnUserAchievementStored) {}

namespace {
// Logged-on user with a statistics interface.
bool StoreUserReady() {
  pf::store::IUser* user = pf::store::User();
  return pf::store::UserStats() != nullptr && user != nullptr && user->BLoggedOn();
}
}  // namespace

bool CSteamAchievements::Init() {
  pf::store::IUtils* utils = pf::store::Utils();
  // Set before the request, since the answer is accepted only when its game id matches.
  gameId_ = utils != nullptr ? uint64_t{utils->GetAppID()} : 0;
  return RequestStats();
}

bool CSteamAchievements::RequestStats() {
  if (!StoreUserReady()) return false;
  // Raised before the call; raising it afterwards could undo the clearing by a callback that had
  // already run.
  requestInFlight_.store(true);
  return pf::store::UserStats()->RequestCurrentStats();
}

bool CSteamAchievements::SetStoreAchievement(const char* apiName) {
  if (!statsReceived_.load() || apiName == nullptr) return false;
  pf::store::IUserStats* stats = pf::store::UserStats();
  if (stats == nullptr) return false;
  storeInFlight_.store(true);
  // SetAchievement only marks the achievement locally; StoreStats sends it. A true result
  // therefore means the send was started, not that the store confirmed it.
  stats->SetAchievement(apiName);
  if (pf::store::UserStats() == nullptr) return false;
  const bool stored = pf::store::UserStats()->StoreStats();
  // A store call that failed at once never answers: nothing is in flight.
  if (!stored) storeInFlight_.store(false);
  return stored;
}

bool CSteamAchievements::SetStoreAchievementById(int32_t id) {
  AchievementRecord* record = GetAchievementRecord(id);
  if (record == nullptr) return false;
  // True without a store call, so the tracker can clear its pending bit.
  if (record->achieved != 0) return true;
  return SetStoreAchievement(record->apiName);
}

bool CSteamAchievements::IsStatsRequestSettled() {
  if (!requestInFlight_.load()) return true;
  // Asking changes the answer: each call counts a frame, and after the one true at the limit the
  // next call is false again if the request is still unanswered.
  return CountStatsWaitFrame();
}

bool CSteamAchievements::IsAchievementStoreIdle() const { return !storeInFlight_.load(); }

void CSteamAchievements::OnUserStatsReceived(pf::store::UserStatsReceived_t* message) {
  if (message->gameId == gameId_ && message->result == pf::store::kResultOk) {
    // Has to be set before the loop's results are used, because SetStoreAchievement below refuses
    // while it is false.
    statsReceived_.store(true);
    for (AchievementRecord& record : AchievementTable) {
      bool achieved = false;
      if (pf::store::IUserStats* stats = pf::store::UserStats()) {
        stats->GetAchievement(record.apiName, &achieved);
      }
      record.achieved = achieved ? 1 : 0;
    }
    if (AchievementTable[kAchievementComplete].achieved != 0) {
      completeAchieved_.store(true);
    } else {
      bool all = true;
      // Id 0 is left out, being the one decided here; a single 0 among ids 1 to 47 keeps the
      // result false.
      for (int32_t id = 1; id < kAchievementCount; ++id) all = all && AchievementTable[id].achieved != 0;
      if (all) SetStoreAchievement(AchievementTable[kAchievementComplete].apiName);
    }
  }
  // Cleared for failed or foreign answers as well, so reports do not sit out the full wait.
  requestInFlight_.store(false);
}

void CSteamAchievements::OnUserStatsStored(pf::store::UserStatsStored_t*) { storeInFlight_.store(false); }

void CSteamAchievements::OnUserAchievementStored(pf::store::UserAchievementStored_t* message) {
  if (message->gameId != gameId_) return;
  storeInFlight_.store(false);
  // A store does not update the table, so the statistics are requested again. That answer may
  // complete ids 1 to 47 and send "COMPLETE"; once the store reports it achieved, these requests
  // stop.
  if (!completeAchieved_.load()) RequestStats();
}

void CSteamAchievements::ResetForTests() {
  gameId_ = 0;
  statsReceived_.store(false);
  storeInFlight_.store(false);
  requestInFlight_.store(false);
  completeAchieved_.store(false);
  // This counter lives outside the object, so a half-run wait would otherwise carry over.
  g_statsWaitFrames.store(0);
  for (AchievementRecord& record : AchievementTable) record.achieved = 0;
}

namespace {
// Constructed before the program's entry and destroyed at exit: its
// callbacks stand for the whole run.
CSteamAchievements g_steamAchievements;
}  // namespace

CSteamAchievements& GetSteamAchievements() { return g_steamAchievements; }
