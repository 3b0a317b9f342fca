#pragma once
// RealmWorld: the whole game state over the arena of the game data's rule
// tests, with helpers that put officers into the realm and a record of the
// achievement events the realm posts.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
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
