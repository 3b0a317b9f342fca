#include "platform/store/offline_store.h"

#include "platform/store/leaderboard.h"

namespace pf::store {

// The out values are cleared so a caller that ignores the result reads
// "not achieved" and an empty entry, never stale memory.
bool COfflineStore::GetAchievement(const char*, bool* achieved) {
  if (achieved) *achieved = false;
  return false;
}

bool COfflineStore::GetDownloadedLeaderboardEntry(LeaderboardEntries, int32_t,
                                                  LeaderboardEntry* entry, int32_t* details,
                                                  int32_t maxDetails) {
  ClearDownloadedEntry(entry, details, maxDetails);
  return false;
}

}  // namespace pf::store
