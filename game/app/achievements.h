#pragma once
// Achievements: the progress block that game code posts numbered events
// into, the per-frame tracker that turns events into achieved ids and hands
// one pending id per frame to the store, and the store client that keeps
// the store's own answer for every id.
//
// Sections: the table, the progress block, the tracker, the store client.

#include <atomic>
#include <cstdint>

#include "pf/store.h"

// ------------------------------------------------------------- the table
inline constexpr int32_t kAchievementCount = 48;
inline constexpr int32_t kAchievementEventCount = 44;  // events 0..43
inline constexpr int32_t kAchievementComplete = 0;
// Frames a report waits for an unanswered statistics request.
inline constexpr uint32_t kAchievementStatsWaitFrames = 3600;

struct AchievementRecord {
  int32_t id;
  const char* apiName;
  uint8_t achieved;  // the store's answer, written when statistics arrive
};

// The 48 records in id order; null outside 0..47.
AchievementRecord* GetAchievementRecord(int32_t id);

// ------------------------------------------------------- the progress block
// Bit sets: pending (achieved here, not yet handed to the store), achieved
// (the condition held once), events (posted since the last pass). Events
// come from the stepping thread and from loaders, so the sets are atomics.
struct AchievementProgressBlock {
  std::atomic<uint64_t> pending{0};
  std::atomic<uint64_t> achieved{0};
  std::atomic<uint64_t> events{0};
  std::atomic<uint8_t> active{1};
};

// Made once on the program heap; null when the heap had no room.
AchievementProgressBlock* CreateAchievementProgressBlock();
AchievementProgressBlock* EnsureAchievementProgressBlock();
void DestroyAchievementProgressBlock();
void ResetAchievementProgressBlock();
AchievementProgressBlock* GetAchievementProgressBlock();
void SetAchievementBlockActive(bool active);
bool IsAchievementBlockActive();
// The active byte for the game data: -1 without a block.
int32_t GetAchievementActiveByte();
void SetAchievementActiveByte(uint8_t active);

// Posts an event 0..43; other values, an inactive block, a missing block or
// a save slot in use drop it.
void UnlockAchievementFlag(int32_t event);

// ------------------------------------------------------------- the tracker
// Once per frame step: conditions of the events posted, then one report.
void UpdateAchievements();
void EvaluateAchievementConditions(AchievementProgressBlock* block);
void ReportPendingAchievement(AchievementProgressBlock* block);
// Whether the condition of `id` holds on the game data now; ids without a
// condition hold, id 0 and other values never do.
bool TestAchievementCondition(int32_t id);

// ---------------------------------------------------------- the store client
class CSteamAchievements {
 public:
  CSteamAchievements();
  ~CSteamAchievements() = default;  // the members unregister in reverse order
  CSteamAchievements(const CSteamAchievements&) = delete;
  CSteamAchievements& operator=(const CSteamAchievements&) = delete;

  bool Init();
  bool RequestStats();
  bool SetStoreAchievement(const char* apiName);
  bool SetStoreAchievementById(int32_t id);
  bool IsStatsRequestSettled();
  bool IsAchievementStoreIdle() const;
  bool IsRequestInFlight() const { return requestInFlight_.load(); }
  bool IsStatsReceived() const { return statsReceived_.load(); }

  void OnUserStatsReceived(pf::store::UserStatsReceived_t* message);
  void OnUserStatsStored(pf::store::UserStatsStored_t* message);
  void OnUserAchievementStored(pf::store::UserAchievementStored_t* message);

  // Tests: back to the state after construction (the table's answers too).
  void ResetForTests();

 private:
  pf::store::CCallback<pf::store::UserStatsReceived_t, CSteamAchievements> statsReceivedCb_;
  pf::store::CCallback<pf::store::UserStatsStored_t, CSteamAchievements> statsStoredCb_;
  pf::store::CCallback<pf::store::UserAchievementStored_t, CSteamAchievements> achievementStoredCb_;
  uint64_t gameId_ = 0;
  // Written by the pump's callbacks, read by the stepping thread.
  std::atomic<bool> statsReceived_{false};
  std::atomic<bool> storeInFlight_{false};
  std::atomic<bool> requestInFlight_{false};
  std::atomic<bool> completeAchieved_{false};
};

CSteamAchievements& GetSteamAchievements();
