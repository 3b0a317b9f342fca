#include "game/data/state/battle_request.h"

#include <algorithm>
#include <iterator>

#include "engine/core/shared_random.h"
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

namespace {

constexpr int16_t kRealmRequestKind = 2;
constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kEnvironmentRows = 8;
constexpr int16_t kNoEnvironmentRow = 255;
constexpr int16_t kLastPlayableOfficer = 2102;
constexpr uint32_t kSeedRange = 10000;

}  // namespace

BattleRequest* FillRealmBattleRequest(const RealmBattleRequestFill& fill) {
  const uint8_t held = GetBattleRequest()->secondPlayerHeld;
  BattleRequest* request = ResetBattleRequest();
  request->requestKind = kRealmRequestKind;
  request->timeLimitSeconds = fill.timeLimitMinutes > 0 ? fill.timeLimitMinutes * kSecondsPerMinute : -1;
  const int16_t second = fill.playerOfficer[1];
  request->playerCount = (second >= 0 && second <= kLastPlayableOfficer) || held != 0 ? 2 : 1;
  request->playerOfficer[0] = fill.playerOfficer[0];
  request->playerOfficer[1] = second;
  request->levelBasis = fill.levelBasis;
  request->season = 0;
  request->battleLevel = fill.battleLevel;
  request->stageId = fill.stageId;
  request->battleId = fill.battleId;
  request->environmentRow =
      fill.environmentByte >= 0 && fill.environmentByte < kEnvironmentRows ? static_cast<int16_t>(fill.environmentByte)
                                                                            : kNoEnvironmentRow;
  request->secondPlayerHeld = held;
  // The seed is drawn last, after everything the realm gave.
  request->seed = static_cast<int32_t>(RandomInt(kSeedRange));
  return request;
}
