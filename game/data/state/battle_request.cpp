#include "game/data/state/battle_request.h"

#include <algorithm>
#include <iterator>

BattleRequest* GetBattleRequest() {
  // Static storage: the request lives for the whole run, and the snapshot
  // and caption code may read it before any battle flow has filled it.
  static BattleRequest request = [] {
    BattleRequest fresh{};
    fresh.requestKind = kBattleRequestKindNone;
    fresh.timeLimitSeconds = -1;
    fresh.playerOfficer[0] = fresh.playerOfficer[1] = -1;
    fresh.stageId = -1;
    fresh.environmentRow = -1;
    fresh.season = -1;
    fresh.battleId = -1;
    fresh.battleLevel = -1;
    fresh.influenceIndex = -1;
    std::fill(std::begin(fresh.entryOfficers), std::end(fresh.entryOfficers), int16_t{-1});
    // The second entry list has no default: the event flows that use the
    // first list fill it or set it to -1 themselves.
    return fresh;
  }();
  return &request;
}
