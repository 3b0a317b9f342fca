#pragma once
// SceneRuleWorld: the game state with chosen game parameters, a strategy
// event context without tables and the direction scene request a scene
// rule fills, with the realm services faked; and RealmBytes, a copy of the
// realm records that shows a refusal changed nothing.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/direction_scene_request.h"
#include "game/realm/events/strategy_event_resolution.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace scene_rule_world {

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::OfficerAt;
using realm_world::RuleFrom;

class SceneRuleWorld : public realm_world::RealmParamWorld {
 protected:
  // Entry n of the parameter file holds the value given (thousandths).
  void Begin(std::initializer_list<std::pair<uint32_t, int32_t>> parameters) {
    Start(parameters);
    ClearLordTable();
    BuildStrategyEventTable(&context, StrategyEventTables{});
  }
  // The rule run on a request reset as the resolution resets it.
  bool Run(SceneRuleRoutine rule, int32_t parameter = 0) {
    request = DirectionSceneRequest{};
    request.position = request.land = request.firstEventText = request.secondEventText = -1;
    ResetDirectionSceneRequest(&request);
    return rule(&context, &request, parameter);
  }
  void Slot(int32_t slot, int32_t value) { context.state.officerSlots[slot] = value; }
  static RealmPlayerRecord* Player() { return GetRealmPlayerRecord(); }

  StrategyEventContext context{};
  DirectionSceneRequest request{};
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

// The officers, influences, lands and the realm player record, byte by
// byte.
struct RealmBytes {
  std::vector<uint8_t> bytes;

  static RealmBytes Take() {
    RealmBytes taken;
    taken.Append(GetOfficerTable(), sizeof(OfficerTable));
    taken.Append(GetInfluenceTable(), sizeof(InfluenceTable));
    for (int32_t land = 0; land < kLandCount; ++land) taken.Append(GetLandRecord(land), sizeof(LandRecord));
    taken.Append(GetRealmPlayerRecord(), sizeof(RealmPlayerRecord));
    return taken;
  }
  void Append(const void* from, size_t size) {
    if (from == nullptr) return;
    const uint8_t* p = static_cast<const uint8_t*>(from);
    bytes.insert(bytes.end(), p, p + size);
  }
  bool operator==(const RealmBytes& other) const { return bytes == other.bytes; }
};

}  // namespace scene_rule_world
