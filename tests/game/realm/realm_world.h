#pragma once
// RealmWorld: the whole game state over the arena of the game data's rule
// tests, with helpers that put officers into the realm and a record of the
// achievement events the realm posts.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/threshold_block.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace realm_world {

inline std::vector<int32_t>& PostedEvents() {
  static std::vector<int32_t> events;
  return events;
}

// Officer `officer` gets a person (its own index), the state and the
// influence.
inline void Serve(int32_t officer, int32_t influence, int8_t state = 1) {
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  record->index = officer;
  SetRootOfficerPerson(officer, officer);
  record->live.state = state;
  record->live.influence = static_cast<int8_t>(influence);
}

// The influence's and the officer's records.
inline InfluenceRecord* InfluenceAt(int32_t influence) { return GetInfluenceRecord(GetInfluenceTable(), influence); }
inline OfficerRecord* OfficerAt(int32_t officer) { return GetOfficerRecord(GetOfficerTable(), officer); }
// The officer serves the influence in play with a position, a land and a
// leader.
inline void JoinAs(int32_t officer, int32_t influence, int8_t position, int32_t land, int32_t link) {
  Serve(officer, influence);
  OfficerAt(officer)->live.officerClass = position;
  OfficerAt(officer)->live.extra = static_cast<int8_t>(land);
  OfficerAt(officer)->live.link = static_cast<int16_t>(link);
}
// `ruler` rules `influence` (position 1) from `land`, which it holds.
inline void RuleFrom(int32_t influence, int32_t ruler, int32_t land) {
  JoinAs(ruler, influence, 1, land, -1);
  InfluenceAt(influence)->leader = static_cast<int16_t>(ruler);
  GetLandRecord(land)->rulingOfficer = static_cast<int16_t>(ruler);
}

// The player's officer `player` rules `influence` from `land`, the only
// land anyone holds, with the influence's member posts empty.
inline void PlayerRulesAlone(int32_t influence, int32_t player, int32_t land) {
  for (int32_t l = 0; l < kLandCount; ++l) GetLandRecord(l)->rulingOfficer = -1;
  RuleFrom(influence, player, land);
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), player);
  for (int16_t& member : InfluenceAt(influence)->members) member = -1;
}

// The five virtue bands over -9,999..-1, 0..99, 100..199, 200..299 and
// 300..9,999 (band 2 the middle one).
inline void SetVirtueBands() {
  ThresholdBlock* bands = GetThresholdBlock();
  ASSERT_NE(bands, nullptr);
  const int16_t lows[5] = {-9999, 0, 100, 200, 300};
  const int16_t highs[5] = {-1, 99, 199, 299, 9999};
  for (int32_t i = 0; i < 5; ++i) {
    bands->a[i] = lows[i];
    bands->b[i] = highs[i];
  }
}

class RealmWorld : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    PostedEvents().clear();
    services_->achievement = [](int32_t event) { PostedEvents().push_back(event); };
  }

  static void Serve(int32_t officer, int32_t influence, int8_t state = 1) {
    realm_world::Serve(officer, influence, state);
  }
  static RealmPlayerRecord* Player() { return GetRealmPlayerRecord(); }
  static RealmCalendarBlock* Calendar() { return GetRealmCalendarBlock(); }
};

}  // namespace realm_world
