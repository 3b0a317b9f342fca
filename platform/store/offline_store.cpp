#include "platform/store/offline_store.h"

#include <cstring>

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
  if (entry) {
    std::memset(entry, 0, sizeof(*entry));
    entry->ugc = kInvalidUgcHandle;
  }
  if (details && maxDetails > 0) std::memset(details, 0, sizeof(int32_t) * static_cast<size_t>(maxDetails));
  return false;
}

}  // namespace pf::store
