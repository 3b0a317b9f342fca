#include "game/realm/screens/player_info_requests.h"

namespace {

// A chain built by the screen is short; the bound only keeps a damaged,
// circular chain from holding the step for ever.
constexpr int32_t kChainLimit = 4096;

void UnlinkByKey(PlayerInfoRequestNode* head, int32_t key) {
  PlayerInfoRequestNode* before = head;
  for (int32_t steps = 0; before->link != nullptr && steps < kChainLimit; ++steps) {
    PlayerInfoRequestNode* node = before->link;
    if (node->key == key) {
      before->link = node->link;
      node->link = nullptr;
      return;
    }
    before = node;
  }
}

}  // namespace

void UnlinkPlayerInfoRequests(PlayerInfoRequestRecord* record) {
  if (record == nullptr) return;
  for (const PlayerInfoRequestNode& request : record->requests) UnlinkByKey(&record->chain, request.key);
}
