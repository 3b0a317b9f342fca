#pragma once
// EventHandlerWorld: the whole game state with the game parameters read
// from a generated archive, a strategy event context over a definition
// table of equal priorities, and the helpers that set up the realm the
// event handlers read.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_param_world.h"

namespace event_world {

inline constexpr int32_t kPriority = 100;

class EventHandlerWorld : public realm_world::RealmParamWorld {
 protected:
  // The game state with entry n of the parameter file holding value n
  // (whole units; stored in thousandths), then the context. A test may
  // begin again with other parameters.
  void Begin(std::initializer_list<std::pair<uint32_t, int32_t>> parameters) {
    ReleaseFixedTables47And49();
    Start(parameters);
    for (StrategyEventDefinition& d : definitions) d = {kPriority, 0, 0};
    tables.definitions = definitions;
    BuildStrategyEventTable(&context, tables);
    SetRandomSeed(777);
  }

  static OfficerRecord* Officer(int32_t officer) { return GetRealmOfficer(officer); }
  static InfluenceRecord* Influence(int32_t i) { return GetInfluenceRecord(GetInfluenceTable(), i); }
  static RealmPlayerRecord* Player() { return GetRealmPlayerRecord(); }
  static RealmCalendarBlock* Calendar() { return GetRealmCalendarBlock(); }
  static void Turn(uint16_t turn) { Calendar()->monthCount = turn; }
  static void Happened(int32_t id) { Calendar()->happenedSet[id / 32] |= 1u << (id % 32); }

  // An officer in play with an influence (-1 none), a position and a land.
  static void Place(int32_t officer, int32_t influence, int32_t position, int32_t land) {
    Serve(officer, influence);
    Officer(officer)->live.officerClass = static_cast<int8_t>(position);
    Officer(officer)->live.extra = static_cast<int8_t>(land);
  }
  static void Rule(int32_t influence, int32_t ruler, int32_t land) {
    Place(ruler, influence, 1, land);
    SetInfluenceLeader(Influence(influence), ruler);
  }
  static void PlacePlayer(int32_t officer, int32_t influence, int32_t position, int32_t land) {
    Place(officer, influence, position, land);
    SetPlayerOfficer(officer);
  }

  // The pending event of the context, after InitStrategyEventState and one
  // run of `handler`.
  int32_t Run(StrategyEventHandler handler) {
    InitStrategyEventState(&context.state);
    handler(&context);
    return context.state.pendingEvent;
  }
  int32_t Slot(int32_t slot) const { return context.state.officerSlots[slot]; }
  // The first seed from 1 whose first two draws (x >> 16) pass `test`.
  static uint32_t SeedWhere(bool (*test)(uint32_t first, uint32_t second)) {
    for (uint32_t seed = 1;; ++seed) {
      SetRandomSeed(seed);
      const uint32_t first = NextRandom();
      const uint32_t second = NextRandom();
      if (test(first, second)) return seed;
    }
  }
  // The steps the generator took since `seed` (up to 100).
  static int32_t StepsSince(uint32_t seed) {
    const uint32_t now = GetRandomSeed();
    for (int32_t steps = 0; steps <= 100; ++steps) {
      if (seed == now) return steps;
      seed = seed * 1103515245u + 12345u;
    }
    return -1;
  }

  StrategyEventDefinition definitions[kStrategyEventIds];
  StrategyEventTables tables;
  StrategyEventContext context{};
};

}  // namespace event_world
