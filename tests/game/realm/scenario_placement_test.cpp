// The realm's reset to the empty map: every placement table emptied, the
// player record left, and unlike the edit map's clearing no officer or slot
// word spared.

#include "game/realm/scenario_placement.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/force_slot_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_world.h"

namespace {
namespace scenario_placement {

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::OfficerAt;
using realm_world::RuleFrom;

class ClearRealmStateTest : public realm_world::RealmWorld {};

TEST_F(ClearRealmStateTest, EveryPlacementTableGoesBackToTheEmptyMap) {
  // A realm in progress: officer 10 rules influence 3 from land 4, officer
  // 11 has left the realm (state 2), a slot holds a word naming no officer.
  RuleFrom(3, 10, 4);
  JoinAs(11, 3, 5, 4, 10);
  OfficerAt(11)->live.state = 2;
  OfficerAt(10)->master.wordA = 77;
  OfficerAt(10)->index = 10;
  LandRecord* land = GetLandRecord(4);
  SetLandState(land, 0, 3);
  SetLandAdjustment(land, 5);
  land->bytes[2] = 9;
  RealmOfficerSlots* slots = GetRealmOfficerSlotTable();
  ASSERT_NE(slots, nullptr);
  SetSlotOfficer(&slots->slots[0], 10);
  slots->slots[7].officer = 2103;
  ForceSlotRecord* force = GetForceSlotRecord(GetForceSlotTable(), 3);
  ASSERT_NE(force, nullptr);
  SetForceSlotOfficer(force, 0, 10);
  force->bytes[2] = 1;
  Calendar()->monthCount = 40;
  Calendar()->slots[2][1].words[0] = 6;
  SetRealmPlayerOfficer(Player(), 10);
  EditOfficerData* edit = GetEditOfficerEntry(GetEditOfficerTable(), 3);
  ASSERT_NE(edit, nullptr);
  edit->flags = 1;
  edit->reference = 850;

  ClearRealmState();

  EXPECT_EQ(Calendar()->monthCount, 0);
  // The request slot is free again: no officer, status 255.
  EXPECT_EQ(static_cast<int16_t>(Calendar()->slots[2][1].words[0]), -1);
  EXPECT_EQ(Calendar()->slots[2][1].bytes[3], 255);
  EXPECT_EQ(GetInfluenceRuler(3), -1);
  EXPECT_EQ(InfluenceAt(3)->leader, -1);
  for (const RealmOfficerSlot& slot : slots->slots) EXPECT_EQ(slot.officer, -1) << "even a word naming no officer";
  for (int32_t l = 0; l < kLandCount; ++l) {
    const LandRecord* record = GetLandRecord(l);
    EXPECT_EQ(record->rulingOfficer, -1) << l;
    EXPECT_EQ(record->stateBytes[0], kLandStateNone) << l;
    EXPECT_EQ(record->stateBytes[1], kLandStateNone) << l;
    EXPECT_EQ(record->adjustment, 0) << l;
    for (uint8_t b : record->bytes) EXPECT_EQ(b, 0) << l;
  }
  // Every officer, the one who left included, loses his placement and his
  // master part; the record keeps its index.
  for (int32_t officer : {10, 11}) {
    const OfficerStateBlock& live = OfficerAt(officer)->live;
    EXPECT_EQ(live.influence, -1) << officer;
    EXPECT_EQ(live.officerClass, -1) << officer;
    EXPECT_EQ(live.extra, -1) << officer;
    EXPECT_EQ(live.link, kOfficerNoLink) << officer;
  }
  EXPECT_EQ(OfficerAt(11)->live.state, OfficerAt(12)->live.state) << "state 2 is reset like any other";
  EXPECT_EQ(OfficerAt(10)->master.wordA, -1);
  EXPECT_EQ(OfficerAt(10)->index, 10);
  EXPECT_EQ(GetForceSlotOfficer(force, 0), -1);
  EXPECT_EQ(GetForceSlotAchieved(force), 0);
  // The player stays who he was: the start-up picks him afterwards.
  EXPECT_EQ(GetRealmPlayerOfficer(Player()), 10);
  // So do the created officers: only the full reset of the start-up
  // clears their table.
  EXPECT_EQ(edit->flags, 1);
  EXPECT_EQ(edit->reference, 850);
}

// The bytes of every table ClearRealmState empties, taken whole so a
// field the reset forgets shows up whatever its name.
std::vector<uint8_t> PlacementBytes() {
  std::vector<uint8_t> bytes;
  auto add = [&bytes](const auto* table) {
    ASSERT_NE(table, nullptr);
    const auto* first = reinterpret_cast<const uint8_t*>(table);
    bytes.insert(bytes.end(), first, first + sizeof(*table));
  };
  add(GetRealmCalendarBlock());
  add(GetInfluenceTable());
  add(GetRealmOfficerSlotTable());
  add(GetLandTable());
  add(GetOfficerTable());
  add(GetForceSlotTable());
  return bytes;
}

TEST_F(ClearRealmStateTest, AResetAfterAPlayedRealmEqualsAResetFreshStart) {
  // Every record knows its own position once the master data is in; the
  // reset keeps that, and play never changes it.
  for (int32_t officer = 0; officer < kOfficerCount; ++officer) OfficerAt(officer)->index = officer;
  ClearRealmState();
  const std::vector<uint8_t> fresh = PlacementBytes();

  // A few months of play over every table the reset owns.
  RuleFrom(3, 10, 4);
  RuleFrom(7, 20, 9);
  JoinAs(11, 3, 5, 4, 10);
  JoinAs(21, 7, 4, 9, 20);
  OfficerAt(21)->live.state = 255;
  OfficerAt(22)->live.state = 0;
  OfficerAt(20)->master.wordA = 5;
  SetLandHolder(10, 21);
  SetLandState(GetLandRecord(10), 1, 7);
  AddLandAdjustment(GetLandRecord(9), -12);
  GetLandRecord(23)->bytes[0] = 40;
  SetSlotOfficer(&GetRealmOfficerSlotTable()->slots[19], 20);
  GetRealmOfficerSlotTable()->slots[4].officer = 4000;
  SetForceSlotOfficer(GetForceSlotRecord(GetForceSlotTable(), 39), 1, 11);
  Calendar()->monthCount = 77;
  Calendar()->slots[23][7].words[0] = 3;
  InfluenceAt(7)->leader = 21;

  ClearRealmState();

  const std::vector<uint8_t> again = PlacementBytes();
  ASSERT_EQ(again.size(), fresh.size());
  size_t firstDifference = 0;
  while (firstDifference < fresh.size() && fresh[firstDifference] == again[firstDifference]) ++firstDifference;
  EXPECT_EQ(firstDifference, fresh.size()) << "first differing byte of the placement tables";
}

}  // namespace scenario_placement
}  // namespace
