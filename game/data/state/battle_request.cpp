#include "game/data/state/battle_request.h"

#include <algorithm>
#include <iterator>

#include "game/data/state/state_services.h"

uint8_t UnitLimitForCharacterSetting(int32_t setting) {
  if (setting == 0) return kBattleUnitLimitFull;
  return setting == 1 ? kBattleUnitLimitMedium : kBattleUnitLimitLow;
}

void InitBattleRequest(BattleRequest* request) {
  if (request == nullptr) return;
  *request = BattleRequest{};
  request->requestKind = kBattleRequestKindNone;
  request->timeLimitSeconds = -1;
  request->playerOfficer[0] = request->playerOfficer[1] = -1;
  request->stageId = -1;
  request->environmentRow = -1;
  request->season = -1;
  request->battleId = -1;
  request->battleLevel = -1;
  request->influenceIndex = -1;
  std::fill(std::begin(request->entryOfficers), std::end(request->entryOfficers), int16_t{-1});
  // The second entry list has no default: the event flows that use the
  // first list fill it or set it to -1 themselves.
  for (auto& companions : request->companionOfficers) {
    std::fill(std::begin(companions), std::end(companions), int16_t{-1});
  }
  request->unitLimit = UnitLimitForCharacterSetting(GetStateServices().characterSetting());
}

BattleRequest* GetBattleRequest() {
  // Static storage: the request lives for the whole run, and the snapshot
  // and caption code may read it before any battle flow has filled it.
  static BattleRequest request = [] {
    BattleRequest fresh;
    InitBattleRequest(&fresh);
    return fresh;
  }();
  return &request;
}

BattleRequest* ResetBattleRequest() {
  BattleRequest* request = GetBattleRequest();
  InitBattleRequest(request);
  return request;
}
