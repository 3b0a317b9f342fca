#pragma once
// The store client of the achievements: CSteamAchievements keeps what the
// store says is achieved, refuses to report before the store has
// answered, and unlocks "COMPLETE" itself once the 47 others are achieved
// on the store. One instance, built by a static initialiser before WinMain
// (the store's registry is a function-local static, so it may register
// then) and destroyed by the exit pass, before the platform layer.
//
// Sections: the table, the client, the process's client.
//
// Main thread only: the callbacks arrive inside the pump's RunCallbacks.

#include <cstdint>

#include "pf/store.h"

// --------------------------------------------------------------- the table ---

inline constexpr int32_t kAchievementCount = 48;
// Frames a statistics request may stay unanswered before reporting goes on.
inline constexpr uint32_t kStatsRequestFrames = 3600;

struct AchievementRecord {
  int32_t id;
  const char* apiName;  // the store's key
  uint8_t achieved;     // the store's answer
};

// Record id (0..47), null otherwise. Record 0 is "COMPLETE".
AchievementRecord* GetAchievementRecord(int32_t id);

// --------------------------------------------------------------- the client ---

class CSteamAchievements {
 public:
  // Registers the three callbacks; everything else clear.
  CSteamAchievements();
  // Unregisters achievement-stored, then stats-stored, then stats-received.
  ~CSteamAchievements();
  CSteamAchievements(const CSteamAchievements&) = delete;
  CSteamAchievements& operator=(const CSteamAchievements&) = delete;

  // The running program's id, then a statistics request when the store
  // has a logged-on user; false otherwise.
  bool Init();
  // The request alone.
  bool RequestStats();
  // Sets and stores one achievement; false before the store's statistics
  // have arrived.
  bool SetStoreAchievement(const char* apiName);
  // For 0..47: true at once when the store has it already; false for other
  // ids.
  bool SetStoreAchievementById(int32_t id);
  // While a request is unanswered, counts a frame and answers false until
  // 3,600 frames have gone by (then true, the count from 0 again).
  bool IsStatsRequestSettled();
  bool IsAchievementStoreIdle() const { return storeInFlight == 0; }

  void OnUserStatsReceived(pf::store::UserStatsReceived_t* message);
  void OnUserStatsStored(pf::store::UserStatsStored_t* message);
  void OnUserAchievementStored(pf::store::UserAchievementStored_t* message);

  uint64_t gameId = 0;
  uint8_t statsReceived = 0;
  uint8_t storeInFlight = 0;
  uint8_t requestInFlight = 0;
  uint8_t completeAchieved = 0;
  uint32_t requestFrames = 0;

 private:
  // Declared in registration order; the destructor leaves in reverse.
  pf::store::Callback<pf::store::UserStatsReceived_t, CSteamAchievements> statsReceived_;
  pf::store::Callback<pf::store::UserStatsStored_t, CSteamAchievements> statsStored_;
  pf::store::Callback<pf::store::UserAchievementStored_t, CSteamAchievements> achievementStored_;
};

// ------------------------------------------------------ the process's client ---

CSteamAchievements& GetSteamAchievements();
