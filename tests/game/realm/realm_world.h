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

class RealmWorld : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    PostedEvents().clear();
    services_->achievement = [](int32_t event) { PostedEvents().push_back(event); };
  }

  // Officer `officer` gets a person, the state and the influence.
  static void Serve(int32_t officer, int32_t influence, int8_t state = 1) {
    GivePerson(officer);
    Live(officer)->state = state;
    Live(officer)->influence = static_cast<int8_t>(influence);
  }
  static RealmPlayerRecord* Player() { return GetRealmPlayerRecord(); }
  static RealmCalendarBlock* Calendar() { return GetRealmCalendarBlock(); }
};

}  // namespace realm_world
