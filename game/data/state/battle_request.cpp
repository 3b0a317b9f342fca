#include "game/data/state/battle_request.h"

BattleRequest* GetBattleRequest() {
  // Static storage: the request lives for the whole run, and the snapshot
  // and caption code may read it before any battle flow has filled it.
  static BattleRequest request = [] {
    BattleRequest fresh{};
    fresh.requestKind = kBattleRequestKindNone;
    fresh.firstPlayerOfficer = -1;
    fresh.secondPlayerOfficer = -1;
    return fresh;
  }();
  return &request;
}
