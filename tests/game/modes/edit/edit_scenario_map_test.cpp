// The scenario editor's map side over a small realm: what the land
// assignments, the clear and the influence editor's map events write to the
// realm land, influence and officer records; the save check; the placement
// window's slots, codes and limits; and the refusals of bad ids, which
// change nothing.

#include "game/modes/edit/edit_scenario_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/modes/edit/edit_scenario_wandering.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/scenario_placement.h"
#include "tests/game/realm/realm_world.h"

namespace {

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::OfficerAt;
using realm_world::RuleFrom;

// Influence 0 (ruler 10, capital land 0) holds lands 0..11, land 1 through
// its land lord 11 who stands there; influence 1 (ruler 20, capital 12)
// holds lands 12..22; land 23 is unheld.
constexpr int32_t kRulerA = 10;
constexpr int32_t kLordA = 11;
constexpr int32_t kRulerB = 20;
constexpr int32_t kUnheld = 23;

// Every test starts from the realm SetUp builds, and the expected holders, masks and colours are
// worked out from it. Tests whose rows need a clean realm call TearDown and SetUp themselves
// inside their loop.
class EditScenarioMap : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // All lands are made unheld first, so land 23, which nothing below assigns, stays without a
    // holder.
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
    RuleFrom(0, kRulerA, 0);
    RuleFrom(1, kRulerB, 12);
    for (int32_t land = 1; land < 12; ++land) SetLandHolder(land, kRulerA);
    for (int32_t land = 13; land < 23; ++land) SetLandHolder(land, kRulerB);
    // The arguments are officer, influence, position, land and the officer he follows. Position 4
    // is a land lord; he stands in land 1 and follows ruler 10.
    JoinAs(kLordA, 0, 4, 1, kRulerA);
    // Has to follow the loop above, which gave land 1 to the ruler.
    SetLandHolder(1, kLordA);
    // Two different colours in range, so that the colour and overview tests can tell which
    // influence a land or cell was painted for.
    InfluenceAt(0)->colour = 3;
    InfluenceAt(1)->colour = 7;
  }
  // Joins the officer, influence and land tables into one byte vector, so a test can show with one
  // comparison that a refused call wrote nothing. The lands are copied record by record because
  // the accessor hands out single records. The follower posts are not included; tests that care
  // about them check the slots directly.
  static std::vector<uint8_t> Snapshot() {
    std::vector<uint8_t> bytes(sizeof(OfficerTable) + sizeof(InfluenceTable) + sizeof(LandTable));
    uint8_t* at = bytes.data();
    std::memcpy(at, GetOfficerTable(), sizeof(OfficerTable));
    std::memcpy(at += sizeof(OfficerTable), GetInfluenceTable(), sizeof(InfluenceTable));
    for (int32_t land = 0; land < kLandCount; ++land) {
      std::memcpy(at + sizeof(InfluenceTable) + land * sizeof(LandRecord), GetLandRecord(land), sizeof(LandRecord));
    }
    return bytes;
  }
};

// ------------------------------------------------------------ realm writes

TEST_F(EditScenarioMap, LandAssignmentsTakeOnlyLandsWhoseHolderSitsElsewhere) {
  JoinAs(12, 0, 5, 2, kRulerA);  // an officer, not a lord
  struct Case {
    const char* name;
    bool toOfficer;
    int32_t who;  // influence or officer
    int32_t land;
    bool accepted;
    int32_t holder;  // afterwards
  };
  // The rows share one realm, so accepted rows change it for those that follow. Each accepted row
  // therefore uses a land no other row touches: 5, 23, 7 and 8. A holder of -2 marks a land id out
  // of range, for which no holder is looked up.
  const Case cases[] = {
      {"influence takes a land held from elsewhere", false, 1, 5, true, kRulerB},
      {"influence takes an unheld land", false, 1, kUnheld, true, kRulerB},
      {"influence cannot take a capital", false, 1, 0, false, kRulerA},
      {"influence cannot take a seated lord's land", false, 1, 1, false, kLordA},
      {"influence without a ruler", false, 5, 6, false, kRulerA},
      {"influence 40", false, 40, 6, false, kRulerA},
      {"influence -1", false, -1, 6, false, kRulerA},
      {"land 24", false, 1, 24, false, -2},
      {"land lord takes a land", true, kLordA, 7, true, kLordA},
      {"ruler takes a land", true, kRulerB, 8, true, kRulerB},
      {"position 5 refused", true, 12, 9, false, kRulerA},
      {"lord cannot take a capital", true, kLordA, 12, false, kRulerB},
      {"officer 2103", true, 2103, 9, false, kRulerA},
      {"officer -1", true, -1, 9, false, kRulerA},
      {"land -1", true, kLordA, -1, false, -2},
  };
  for (const Case& c : cases) {
    // Taken anew for each row, since an accepted row before it has changed the realm.
    const std::vector<uint8_t> before = Snapshot();
    const bool got = c.toOfficer ? AssignLandToOfficer(c.land, c.who) : AssignLandToInfluence(c.who, c.land);
    EXPECT_EQ(got, c.accepted) << c.name;
    if (c.holder != -2) {
      EXPECT_EQ(GetLandHolder(c.land), c.holder) << c.name;
    }
    if (!c.accepted) {
      EXPECT_TRUE(Snapshot() == before) << c.name;
    }
  }
}

TEST_F(EditScenarioMap, ClearingTheMapReleasesOfficersInPlayAndKeepsTheOthers) {
  Serve(30, 1, 0);
  Serve(31, 1, 2);
  Serve(32, 1, static_cast<int8_t>(-1));
  // Class 5 is a marker: these three have to keep it through the clear, while the rulers and the
  // lord, who end with state 1, drop to -1.
  OfficerAt(30)->live.officerClass = 5;
  OfficerAt(31)->live.officerClass = 5;
  OfficerAt(32)->live.officerClass = 5;
  // Slots naming an officer are emptied, a word naming none is left.
  RealmOfficerSlots* slots = GetRealmOfficerSlotTable();
  ASSERT_NE(slots, nullptr);
  slots->slots[0].officer = static_cast<int16_t>(kRulerA);
  slots->slots[1].officer = 2103;
  // Officer 30 himself is kept by the clear, yet his slot is emptied: the slots go by whether the
  // word names an officer, not by whether that officer is released.
  slots->slots[2].officer = 30;
  EXPECT_TRUE(ResetRealmAssignments());
  EXPECT_EQ(slots->slots[0].officer, -1);
  EXPECT_EQ(slots->slots[1].officer, 2103);
  EXPECT_EQ(slots->slots[2].officer, -1);
  for (int32_t officer : {kRulerA, kLordA, kRulerB}) {
    const OfficerStateBlock& live = OfficerAt(officer)->live;
    EXPECT_EQ(live.state, 1) << officer;
    EXPECT_EQ(live.officerClass, -1) << officer;
    EXPECT_EQ(live.influence, -1) << officer;
    EXPECT_EQ(live.extra, -1) << officer;
    EXPECT_EQ(live.link, -1) << officer;
  }
  for (int32_t officer : {30, 31, 32}) EXPECT_EQ(OfficerAt(officer)->live.officerClass, 5) << officer;
  int32_t lands[kLandCount];
  // All 24 lands are counted, those of both influences and land 23, which was unheld from the
  // start.
  EXPECT_EQ(CollectUnheldLands(lands), kLandCount);
  EXPECT_EQ(CountInfluences(GetInfluenceTable()), 0);
}

// ------------------------------------------------------------ colours, check

TEST_F(EditScenarioMap, LandColoursFollowTheHoldersInfluence) {
  ScenarioLandColours colours;
  // Land 23 gets a colour and a set mask bit beforehand. The refresh must drop the bit, because
  // the land is unheld, but leave the colour word as it is.
  colours.colours[kUnheld] = 9;
  colours.mask = 1u << kUnheld;
  InfluenceAt(1)->colour = 30;  // out of range: the land keeps its colour
  colours.colours[15] = 4;
  RefreshLandColours(&colours);
  // Bits 0 to 22 are set, one for each held land. Land 15 is among them although its influence's
  // colour 30 is out of range: the bit follows the holder, not the colour.
  EXPECT_EQ(colours.mask, 0x7FFFFFu);
  EXPECT_EQ(colours.colours[0], 3);
  // Land 1 is held by lord 11, not by the ruler, and still gets colour 3, because the colour is
  // found through the holder's influence.
  EXPECT_EQ(colours.colours[1], 3);
  EXPECT_EQ(colours.colours[15], 4);
  EXPECT_EQ(colours.colours[kUnheld], 9);
  // A null argument has to be accepted; there is nothing to check beyond the call returning.
  RefreshLandColours(nullptr);
}

// The check returns 0 when the lands may be saved and otherwise the id of the text that says why
// not. Each row makes one change to the fixture's realm, in which only land 23 stands in the way.
TEST_F(EditScenarioMap, SaveCheckNeedsEveryLandInARuledInfluenceAndTwoInfluences) {
  struct Case {
    const char* name;
    void (*change)();
    int32_t text;
  };
  const Case cases[] = {
      {"an unheld land", [] {}, kTextLandWithoutInfluence},
      {"two influences", [] { SetLandHolder(kUnheld, kRulerB); }, 0},
      {"holder without influence",
       [] {
         // Land 23 gets a holder, but officer 40 serves no influence, so having a holder is not
         // enough to pass.
         SetLandHolder(kUnheld, 40);
         Serve(40, -1);
       },
       kTextLandWithoutInfluence},
      {"influence without ruler",
       [] {
         SetLandHolder(kUnheld, kRulerB);
         // Ruler 20 still holds his lands, but his influence record no longer names a leader, so
         // its lands count as being without an influence.
         InfluenceAt(1)->leader = -1;
       },
       kTextLandWithoutInfluence},
      {"every land in one influence",
       [] {
         // Lands 12 to 23 join 0 to 11 under ruler 10. Influence 1 keeps its ruler but has no
         // land, and so does not count as a second influence.
         for (int32_t land = 12; land < kLandCount; ++land) SetLandHolder(land, kRulerA);
       },
       kTextOneInfluenceHoldsAll},
  };
  for (const Case& c : cases) {
    // Each case starts from the fixture's realm.
    TearDown();
    SetUp();
    c.change();
    EXPECT_EQ(ValidateScenarioLands(), c.text) << c.name;
  }
}

// ------------------------------------------------------- the influence editor

TEST_F(EditScenarioMap, MapEventsMoveTheEditorThroughItsModes) {
  struct Case {
    const char* name;
    int32_t mode;
    int32_t event;
    int32_t land;
    int32_t modeAfter;
    int32_t help;
    int32_t text;
    bool ended;
  };
  // Modes run from -1 for idle over 0 browse, 1 influence picked and 2 lord picked to 3 placement.
  // Event 1 decides, 2 cancels and 13 to 16 report the cursor. A help of -1 and a text of 0 mean
  // that the event asks for none.
  const Case cases[] = {
      {"browse: decide on an unheld land opens a capital placement", 0, 1, kUnheld, 3, 317, 0, false},
      {"browse: decide on an own land picks the influence", 0, 1, 5, 1, 302, 0, false},
      {"browse: event 4 on a land opens its placement", 0, 4, 1, 3, 304, 0, false},
      {"browse: event 4 on an unheld land does nothing", 0, 4, kUnheld, 0, -1, 0, false},
      {"browse: cancel ends the editor", 0, 2, 5, 0, -1, 0, true},
      {"browse: the cursor over an unheld land", 0, 13, kUnheld, 0, 265, 0, false},
      {"browse: the cursor over an own land", 0, 16, 5, 0, 301, 0, false},
      {"picked: cancel goes back to browse", 1, 2, 5, 0, 301, 0, false},
      {"picked: the cursor over another influence", 1, 14, 15, 1, 383, 0, false},
      {"picked: the cursor over an own land", 1, 14, 4, 1, 302, 0, false},
      {"lord picked: cancel goes back to browse", 2, 2, 5, 0, 301, 0, false},
      {"lord picked: the cursor", 2, 15, 5, 2, 305, 0, false},
      {"idle: nothing", -1, 1, 5, -1, -1, 0, false},
      {"placement: the map is not asked", 3, 1, 5, 3, -1, 0, false},
  };
  for (const Case& c : cases) {
    CEditScenarioAllianceState state;
    state.mode = c.mode;
    // Both picks are set in every row, though only the picked modes judge lands by them. With
    // influence 0 picked, land 4 is its own and gives help 302, while land 15 belongs to influence
    // 1 and gives 383.
    state.pickedInfluence = 0;
    state.pickedOfficer = kLordA;
    CEditBushouPositionWin placement;
    const InfluenceMapOutcome outcome = OnInfluenceMapEvent(&state, &placement, c.event, c.land);
    EXPECT_EQ(state.mode, c.modeAfter) << c.name;
    EXPECT_EQ(outcome.help, c.help) << c.name;
    EXPECT_EQ(outcome.text, c.text) << c.name;
    EXPECT_EQ(outcome.ended, c.ended) << c.name;
  }
}

TEST_F(EditScenarioMap, PickedInfluenceTakesLandsAndStepsItsType) {
  CEditScenarioAllianceState state;
  StartInfluenceEditor(&state);
  CEditBushouPositionWin placement;
  // Decide means two things: in browse mode it picks the influence of the land, here 1 through
  // land 13, and once one is picked it gives that influence the land, as the next call does with
  // land 5.
  OnInfluenceMapEvent(&state, &placement, 1, 13);
  ASSERT_EQ(state.pickedInfluence, 1);
  InfluenceMapOutcome outcome = OnInfluenceMapEvent(&state, &placement, 1, 5);
  // Sound 3 goes with an accepted event, 7 with a refused one, and -1 means the event was not
  // taken at all.
  EXPECT_EQ(outcome.sound, 3);
  EXPECT_EQ(outcome.help, 302);
  EXPECT_EQ(GetLandHolder(5), kRulerB);
  outcome = OnInfluenceMapEvent(&state, &placement, 1, 0);  // A's capital
  EXPECT_EQ(outcome.sound, 7);
  EXPECT_EQ(outcome.help, 383);
  EXPECT_EQ(GetLandHolder(0), kRulerA);
  // Event 12 on an own land: 0, 1, 2, 3, 0; on a foreign land nothing.
  InfluenceAt(1)->scenarioValue = 2;
  // Starting from 2 the value goes to 3, wraps to 0 and then reaches 1, so the wrap is covered
  // without a full round.
  for (int32_t want : {3, 0, 1}) {
    EXPECT_EQ(OnInfluenceMapEvent(&state, &placement, 12, 13).sound, 3);
    EXPECT_EQ(InfluenceAt(1)->scenarioValue, want);
  }
  // Land 0 belongs to influence 0, so the event is ignored without even the refusal sound, and the
  // value stays at 1.
  EXPECT_EQ(OnInfluenceMapEvent(&state, &placement, 12, 0).sound, -1);
  EXPECT_EQ(InfluenceAt(1)->scenarioValue, 1);
  // Event 3 asks before dissolving, only on an own land.
  EXPECT_EQ(OnInfluenceMapEvent(&state, &placement, 3, 13).question, kTextDissolveInfluence);
  EXPECT_EQ(OnInfluenceMapEvent(&state, &placement, 3, 0).question, 0);
}

// The capital moves only to a land the ruler holds himself; the officers
// standing in the old capital go along, nobody else moves.
TEST_F(EditScenarioMap, CapitalMovesToARulersOwnLandWithTheCapitalsOfficers) {
  // Officers 21 and 22 stand in the capital, land 12, and have to go along when it moves. The two
  // after them each miss one condition: 23 stands elsewhere and officer 12 serves the other
  // influence.
  JoinAs(21, 1, 5, 12, kRulerB);
  JoinAs(22, 1, 2, 12, kRulerB);
  JoinAs(23, 1, 5, 13, kRulerB);  // stands in another land of B
  JoinAs(12, 0, 5, 12, kRulerA);  // A's officer standing in B's capital
  struct Case {
    const char* name;
    int32_t influence;
    int32_t land;
  };
  // In the row of a lord's land the influence is right but the holder is lord 11, not the ruler.
  // Influence 2 has no ruler in this realm, so it has no capital to move.
  const Case refused[] = {
      {"the capital itself", 1, 12},  {"another influence's land", 1, 5}, {"an unheld land", 1, kUnheld},
      {"a lord's land", 0, 1},        {"an influence without ruler", 2, 5}, {"a land out of range", 1, 24},
      {"no land", 1, -1},             {"an influence out of range", 40, 14},
  };
  // One snapshot serves all rows, because each of them has to leave the realm unchanged.
  const std::vector<uint8_t> before = Snapshot();
  for (const Case& c : refused) {
    EXPECT_FALSE(MoveInfluenceCapital(c.influence, c.land)) << c.name;
    EXPECT_EQ(Snapshot(), before) << c.name;
  }
  // Land 14 is held by ruler 20 himself, which is what makes the move allowed.
  ASSERT_TRUE(MoveInfluenceCapital(1, 14));
  EXPECT_EQ(GetInfluenceCapitalLand(1), 14);
  for (int32_t officer : {kRulerB, 21, 22}) EXPECT_EQ(GetOfficerLand(officer), 14) << officer;
  EXPECT_EQ(GetOfficerLand(23), 13);
  // Officer 12 happens to share his number with the land he stands in; he serves influence 0 and
  // stays behind.
  EXPECT_EQ(GetOfficerLand(12), 12);
  EXPECT_EQ(GetLandHolder(12), kRulerB);  // the old capital stays his
  EXPECT_EQ(GetLandHolder(14), kRulerB);
}

// Event 4 opens a placement in browse mode but moves the capital once an influence is picked. Here
// the pick is made on the capital itself, land 12, and the move goes to land 15.
TEST_F(EditScenarioMap, PickedInfluenceMovesItsCapitalOnEvent4) {
  JoinAs(21, 1, 5, 12, kRulerB);
  CEditScenarioAllianceState state;
  StartInfluenceEditor(&state);
  CEditBushouPositionWin placement;
  OnInfluenceMapEvent(&state, &placement, 1, 12);
  ASSERT_EQ(state.pickedInfluence, 1);
  InfluenceMapOutcome outcome = OnInfluenceMapEvent(&state, &placement, 4, 15);
  EXPECT_EQ(outcome.sound, 3);
  EXPECT_TRUE(outcome.refreshLand);
  EXPECT_EQ(outcome.text, 0);
  EXPECT_EQ(GetInfluenceCapitalLand(1), 15);
  EXPECT_EQ(GetOfficerLand(21), 15);
  // Refused on its own capital; a foreign land does not take the key.
  outcome = OnInfluenceMapEvent(&state, &placement, 4, 15);
  // The first move made land 15 the capital, so repeating it is now a move onto the capital
  // itself: it gets the refusal sound and a text, while the foreign land 3 gets neither.
  EXPECT_EQ(outcome.sound, 7);
  EXPECT_EQ(outcome.text, kTextCapitalMoveRefused);
  outcome = OnInfluenceMapEvent(&state, &placement, 4, 3);
  EXPECT_EQ(outcome.sound, -1);
  EXPECT_EQ(outcome.text, 0);
  EXPECT_EQ(GetInfluenceCapitalLand(1), 15);
  // Neither the move nor the two attempts after it end the pick, so the user can go on with the
  // same influence.
  EXPECT_EQ(state.mode, kAllianceInfluencePicked);
}

TEST_F(EditScenarioMap, FoundingAndLandLordLimitsRefuseThePlacement) {
  CEditScenarioAllianceState state;
  StartInfluenceEditor(&state);
  CEditBushouPositionWin placement;
  // Influence 0 with five land lords: a land its ruler holds himself would
  // make a sixth. The lord's own land and the capital still open.
  for (int32_t officer = 40; officer < 44; ++officer) JoinAs(officer, 0, 4, 2, kRulerA);
  // Lord 11 and officers 40 to 43 make five lords. Land 5 is held by the ruler, so a placement
  // there would add another one.
  InfluenceMapOutcome outcome = OnInfluenceMapEvent(&state, &placement, 4, 5);
  EXPECT_EQ(outcome.text, kTextTooManyLandLords);
  EXPECT_EQ(state.mode, kAllianceBrowse);
  // Land 1 already has its lord, so a placement there can only replace him and the limit does not
  // apply.
  OnInfluenceMapEvent(&state, &placement, 4, 1);
  EXPECT_EQ(state.mode, kAlliancePlacement);
  EXPECT_EQ(placement.mode, kPlacementOtherLand);
  // Opening a placement leaves the editor in placement mode, where map events are ignored, so the
  // test sets browse mode back by hand before the next one.
  state.mode = kAllianceBrowse;
  OnInfluenceMapEvent(&state, &placement, 4, 0);
  EXPECT_EQ(placement.mode, kPlacementCapital);
  // Thirty influences: an unheld land cannot become a capital.
  state.mode = kAllianceBrowse;
  // Influences 2 to 29 get rulers 102 to 129, which with influences 0 and 1 makes thirty. All are
  // seated in land 23, so its holder has to be removed again afterwards.
  for (int32_t influence = 2; influence < 30; ++influence) RuleFrom(influence, 100 + influence, kUnheld);
  GetLandRecord(kUnheld)->rulingOfficer = -1;
  // The window still holds land 0 from the placement opened above. Emptying it lets the final
  // check on land -1 show that the refused event filled nothing in.
  ResetPlacement(&placement);
  outcome = OnInfluenceMapEvent(&state, &placement, 1, kUnheld);
  EXPECT_EQ(outcome.text, kTextTooManyInfluences);
  EXPECT_EQ(state.mode, kAllianceBrowse);
  EXPECT_EQ(placement.land, -1);
}

TEST_F(EditScenarioMap, LandLordPickedAfterPlacementSpreadsOverLands) {
  CEditScenarioAllianceState state;
  StartInfluenceEditor(&state);
  CEditBushouPositionWin placement;
  // The window is filled directly instead of through a map event, so the editor has nothing picked
  // until the placement ends.
  FillLandPlacement(&placement, 1, kPlacementOtherLand);
  // Ending with true picks the lord of the window's land: land 1 leads to officer 11 and his
  // influence 0. Further lands can then be given to him from the map.
  EXPECT_EQ(EndPlacement(&state, &placement, true), kHelpLandLordPicked);
  EXPECT_EQ(state.mode, kAllianceLandLordPicked);
  EXPECT_EQ(state.pickedOfficer, kLordA);
  EXPECT_EQ(state.pickedInfluence, 0);
  EXPECT_EQ(OnInfluenceMapEvent(&state, &placement, 1, 6).sound, 3);
  EXPECT_EQ(GetLandHolder(6), kLordA);
  EXPECT_EQ(OnInfluenceMapEvent(&state, &placement, 1, 12).sound, 7);  // B's capital
  ScenarioLandColours colours;
  RefreshInfluenceMap(&state, &colours);
  EXPECT_TRUE(colours.highlight);
  // Bits 0 to 11 are the lands of influence 0. While a lord is picked the other influence's lands
  // are left out of the mask, and his own lands, 1 and the newly given 6, are highlighted.
  EXPECT_EQ(colours.mask, 0xFFFu);  // only influence 0's lands
  EXPECT_EQ(colours.highlightMask, (1u << 1) | (1u << 6));
  state.mode = kAllianceInfluencePicked;
  state.pickedInfluence = 1;
  RefreshInfluenceMap(&state, &colours);
  // Bits 12 to 22, the lands of influence 1. Land 6 went to a lord of influence 0, so it makes no
  // difference here.
  EXPECT_EQ(colours.highlightMask, 0x7FF000u);
  // Ending with false picks nobody and goes back to browse, where the highlight is off and the
  // mask covers all 23 held lands again.
  EXPECT_EQ(EndPlacement(&state, &placement, false), kHelpBrowseOwn);
  EXPECT_EQ(state.mode, kAllianceBrowse);
  RefreshInfluenceMap(&state, &colours);
  EXPECT_FALSE(colours.highlight);
  EXPECT_EQ(colours.mask, 0x7FFFFFu);
}

// -------------------------------------------------------- the placement window

TEST_F(EditScenarioMap, PlacementFillsTheLandsOwnOfficersByPosition) {
  // Position 5 is joined before position 2, and both have higher ids than the ruler, so the
  // expected order 1, 2, 5 shows sorting by position and not by id.
  JoinAs(50, 0, 5, 0, kRulerA);
  JoinAs(51, 0, 2, 0, kRulerA);
  JoinAs(52, 1, 5, 0, kRulerB);  // another influence
  JoinAs(53, 0, 5, 3, kRulerA);  // another land
  CEditBushouPositionWin window;
  ASSERT_TRUE(FillLandPlacement(&window, 0, kPlacementCapital));
  // The fourth slot is the first one after the land's three officers and has to read -1 in both
  // words.
  const PlacementSlot want[] = {{kRulerA, 1}, {51, 2}, {50, 5}, {-1, -1}};
  for (int32_t slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(window.slots[slot].officer, want[slot].officer) << slot;
    EXPECT_EQ(window.slots[slot].position, want[slot].position) << slot;
  }
  EXPECT_FALSE(FillLandPlacement(&window, 24, kPlacementCapital));
  // The window was full from the call before. A refused fill has to empty it, so that no officers
  // of an earlier land are left in it.
  EXPECT_EQ(window.land, -1);
  EXPECT_FALSE(HasPlacementOfficer(&window));
  // Land 0 is valid and was accepted above; here it is the mode that is refused.
  EXPECT_FALSE(FillLandPlacement(&window, 0, 2));
}

TEST_F(EditScenarioMap, PlacementCodesStepToTheFreeRanks) {
  struct Case {
    const char* name;
    int32_t mode;
    int32_t column;
    int32_t codes[3];  // slots 0..2 (slot 0 the ruler)
    int32_t step;
    bool changed;
    int32_t code;  // of the column's slot afterwards
  };
  // The free codes run 2, 3, 5 and wrap at both ends. Codes 2 and 3 can be held by one slot only,
  // so a step passes over one that another slot has: from 2 up with 3 taken it lands on 5. Code 5
  // can be shared. If the step finds no other free code, nothing changes and the call returns
  // false.
  const Case cases[] = {
      {"5 up wraps to 2 when both are free", 0, 1, {1, 5, 5}, 1, true, 2},
      {"5 down to 3", 0, 1, {1, 5, 5}, -1, true, 3},
      {"3 down to 2", 0, 1, {1, 3, 5}, -1, true, 2},
      {"2 down wraps to 5", 0, 1, {1, 2, 5}, -1, true, 5},
      {"2 up skips a taken 3", 0, 1, {1, 2, 3}, 1, true, 5},
      {"5 cannot move when 2 and 3 are taken", 0, 2, {2, 3, 5}, 1, false, 5},
      {"slot 0 is fixed", 0, 0, {1, 5, 5}, 1, false, 1},
      {"only at the capital", 1, 1, {4, 5, 5}, -1, false, 5},
      {"an empty slot", 0, 3, {1, 5, 5}, 1, false, -1},
  };
  for (const Case& c : cases) {
    CEditBushouPositionWin window;
    window.mode = c.mode;
    window.land = 0;
    // Officers and codes are written straight into the slots, past the checks and default codes of
    // PutPlacementOfficer, to set up any combination. Slot 3 stays empty for the last row.
    for (int32_t slot = 0; slot < 3; ++slot) window.slots[slot] = {60 + slot, c.codes[slot]};
    window.column = c.column;
    EXPECT_EQ(StepPlacementCode(&window, c.step), c.changed) << c.name;
    EXPECT_EQ(window.slots[c.column].position, c.code) << c.name;
  }
}

TEST_F(EditScenarioMap, PlacementSlotsTakeEachOfficerOnceWithItsDefaultCode) {
  CEditBushouPositionWin window;
  ResetPlacement(&window);
  // Land and mode are set by hand on an emptied window, so the slots start free and the defaults
  // are those of a land that is not the capital: 4 for slot 0 and 5 for the others.
  window.land = 5;
  window.mode = kPlacementOtherLand;
  EXPECT_TRUE(PutPlacementOfficer(&window, 70));
  EXPECT_EQ(window.slots[0].position, 4);
  EXPECT_FALSE(CanApplyPlacement(&window));  // slot 0 alone is not applied
  // Going left from slot 0 wraps to slot 9, the last of ten. Going right from there further down
  // leads back to slot 0.
  MovePlacementColumn(&window, -1);
  EXPECT_EQ(window.column, 9);
  EXPECT_FALSE(PutPlacementOfficer(&window, 70));  // already in slot 0
  EXPECT_FALSE(PutPlacementOfficer(&window, 2103));
  // -2 is a bad id and refused, whereas -1 is accepted further down and empties the slot.
  EXPECT_FALSE(PutPlacementOfficer(&window, -2));
  EXPECT_EQ(window.slots[9].officer, -1);
  EXPECT_FALSE(ClearPlacementSlot(&window));  // empty: the key is swallowed
  EXPECT_TRUE(PutPlacementOfficer(&window, 71));
  EXPECT_EQ(window.slots[9].position, 5);
  EXPECT_TRUE(IsInPlacement(&window, 71));
  // Officer 70 in slot 0 and 71 in slot 9 are enough; the empty slots between them do not matter.
  EXPECT_TRUE(CanApplyPlacement(&window));
  EXPECT_TRUE(ClearPlacementSlot(&window));
  EXPECT_FALSE(IsInPlacement(&window, 71));
  EXPECT_FALSE(CanApplyPlacement(&window));
  MovePlacementColumn(&window, 1);
  // The check for duplicates leaves out the current slot, so putting the same officer where he
  // already is succeeds.
  EXPECT_TRUE(PutPlacementOfficer(&window, 70));  // its own slot again
  EXPECT_TRUE(PutPlacementOfficer(&window, -1));
  EXPECT_FALSE(HasPlacementOfficer(&window));
  // At the capital slot 0 stands for the ruler with code 1, and the slots after it start as
  // ordinary officers with code 5.
  EXPECT_EQ(GetPlacementDefaultCode(kPlacementCapital, 0), 1);
  EXPECT_EQ(GetPlacementDefaultCode(kPlacementCapital, 4), 5);
  EXPECT_FALSE(CanApplyPlacement(nullptr));
}

TEST_F(EditScenarioMap, RecordsWithoutAPersonStayOffTheLandWindows) {
  // Land 23 is held by nobody: a record without a person reads influence
  // -1 there, as the free officer 61 does.
  JoinAs(60, -1, 5, 23, -1);
  // Officer 60 keeps his place in land 23 and differs from a usable record only in having no
  // person.
  SetRootOfficerPerson(60, -1);
  JoinAs(61, -1, 9, 23, -1);
  CEditBushouPositionWin placement;
  ASSERT_TRUE(FillLandPlacement(&placement, 23, kPlacementOtherLand));
  EXPECT_EQ(placement.slots[0].officer, 61);
  EXPECT_EQ(placement.slots[1].officer, -1);
  CEditKingdomBushouWin window;
  // An unheld land has influence -1, and so do both officers. The influence list must not take
  // that for a match.
  FillLandOfficers(&window, 23, kLandListInfluence);
  EXPECT_EQ(window.count, 0);
  FillLandOfficers(&window, 23, kLandListFree);
  EXPECT_EQ(window.count, 1);
  EXPECT_EQ(window.officers[0], 61);
}

// ---------------------------------------------------- the land officers window

TEST_F(EditScenarioMap, LandOfficersAreListedByListModeAndPaged) {
  // Eleven officers of position 5 and the lord 211 make the twelve of the first row, enough for a
  // second page.
  for (int32_t officer = 200; officer < 211; ++officer) JoinAs(officer, 0, 5, 2, kRulerA);
  JoinAs(211, 0, 4, 2, kRulerA);
  JoinAs(212, 3, 7, 2, -1);   // a wandering leader
  JoinAs(213, 3, 8, 2, 212);  // and member
  JoinAs(214, -1, 9, 2, -1);  // free
  JoinAs(215, 0, 5, 3, kRulerA);  // another land
  struct Case {
    const char* name;
    int32_t land;
    int32_t mode;
    int32_t count;
    int32_t first;
    int32_t pages;
  };
  // Lord 211 has the highest id of his influence in land 2 and still comes first, so position
  // decides the order. An empty list, also for a bad land or list mode, has -1 in its first entry
  // and still counts one page.
  const Case cases[] = {
      {"influence officers, the lord first", 2, kLandListInfluence, 12, 211, 2},
      {"wandering officers", 2, kLandListWandering, 2, 212, 1},
      {"free officers", 2, kLandListFree, 1, 214, 1},
      {"a land without free officers", 3, kLandListFree, 0, -1, 1},
      {"land 24", 24, kLandListInfluence, 0, -1, 1},
      {"mode 3", 2, 3, 0, -1, 1},
  };
  for (const Case& c : cases) {
    CEditKingdomBushouWin window;
    FillLandOfficers(&window, c.land, c.mode);
    EXPECT_EQ(window.count, c.count) << c.name;
    EXPECT_EQ(window.officers[0], c.first) << c.name;
    EXPECT_EQ(GetLandOfficerPageCount(&window), c.pages) << c.name;
  }
  CEditKingdomBushouWin window;
  FillLandOfficers(&window, 2, kLandListInfluence);
  // With two pages, stepping back from page 0 wraps to page 1, and stepping on from there wraps to
  // 0.
  TurnLandOfficerPage(&window, -1);
  EXPECT_EQ(window.page, 1);
  TurnLandOfficerPage(&window, 1);
  EXPECT_EQ(window.page, 0);
  // The types run from 0 to 3 and their text ids downwards, 905 for 0 and 902 for 3; a type beyond
  // them gives 0.
  EXPECT_EQ(GetInfluenceTypeText(0), 905);
  EXPECT_EQ(GetInfluenceTypeText(3), 902);
  EXPECT_EQ(GetInfluenceTypeText(4), 0);
}

// ------------------------------------------------------------- placements

struct Placed {
  int32_t position;
  int32_t influence;
  int32_t land;
  // The officer he follows: the ruler for a land lord, the lord for the officers in a lord's land,
  // and -1 for a ruler.
  int32_t link;
};

// Position is compared with the record's officerClass and land with its extra word. Four times -1
// describes an officer who has been released. The checks are not fatal, so every word that differs
// is reported.
void ExpectPlaced(int32_t officer, Placed want) {
  const OfficerStateBlock& live = OfficerAt(officer)->live;
  EXPECT_EQ(static_cast<int8_t>(live.officerClass), want.position) << "officer " << officer;
  EXPECT_EQ(live.influence, want.influence) << "officer " << officer;
  EXPECT_EQ(live.extra, want.land) << "officer " << officer;
  EXPECT_EQ(live.link, want.link) << "officer " << officer;
}

// An officer with a person, serving nobody, standing nowhere.
void Loose(int32_t officer) { JoinAs(officer, -1, -1, -1, -1); }

TEST_F(EditScenarioMap, PlacementOnAnUnheldLandFoundsAnInfluence) {
  for (int32_t officer : {60, 61, 62}) Loose(officer);
  CEditBushouPositionWin window;
  ResetPlacement(&window);
  window.land = kUnheld;
  window.mode = kPlacementCapital;
  // Each officer goes into the current slot and the column then moves on, which fills slots 0 to 2
  // with the default codes 1, 5 and 5.
  for (int32_t officer : {60, 61, 62}) {
    ASSERT_TRUE(PutPlacementOfficer(&window, officer));
    MovePlacementColumn(&window, 1);
  }
  // The loop left the column on the empty slot 3, so it is set back to officer 61 before his code
  // is stepped.
  window.column = 1;
  ASSERT_TRUE(StepPlacementCode(&window, -1));  // 5 -> 3
  ASSERT_TRUE(StepPlacementCode(&window, -1));  // 3 -> 2
  ASSERT_TRUE(ApplyPlacement(&window));
  EXPECT_EQ(CountInfluences(GetInfluenceTable()), 3);
  const int32_t founded = GetLandHolderInfluence(kUnheld);
  // Records 0 and 1 are taken, so the new influence gets the first free one.
  ASSERT_EQ(founded, 2);
  EXPECT_EQ(GetInfluenceRuler(founded), 60);
  // The officer placed with code 2 is also entered in the influence record itself, not only in his
  // own record.
  EXPECT_EQ(InfluenceAt(founded)->second, 61);
  ExpectPlaced(60, {1, founded, kUnheld, -1});
  ExpectPlaced(61, {2, founded, kUnheld, 60});
  ExpectPlaced(62, {5, founded, kUnheld, 60});
  // The fixture's one obstacle to saving was the unheld land 23. Now that it is the capital of a
  // third influence the check passes.
  EXPECT_EQ(ValidateScenarioLands(), 0);
}

TEST_F(EditScenarioMap, PlacementOnAFurtherLandSetsOrReplacesItsLord) {
  for (int32_t officer : {70, 71, 72, 73}) Loose(officer);
  // A second land for lord 11, away from his seat, to see what becomes of it when he is replaced.
  SetLandHolder(6, kLordA);
  // Land 5, held by the ruler from his capital: a new lord.
  const int32_t first[] = {70, 71};
  const int32_t firstCodes[] = {4, 5};
  ASSERT_TRUE(PlaceLandOfficers(5, 2, first, firstCodes));
  EXPECT_EQ(GetLandHolder(5), 70);
  ExpectPlaced(70, {4, 0, 5, kRulerA});
  // An ordinary officer in a lord's land follows the lord, while the lord follows the ruler.
  ExpectPlaced(71, {5, 0, 5, 70});
  // A new lord has to be entered among his influence's members as well, since those slots limit
  // the number of lords.
  EXPECT_GE(FindMemberSlot(InfluenceAt(0), 70), 0);
  // Land 1, the seat of lord 11: he is replaced and his other land goes
  // back to the ruler.
  const int32_t second[] = {72, 73, -1};
  const int32_t secondCodes[] = {4, 5, -1};
  ASSERT_TRUE(PlaceLandOfficers(1, 3, second, secondCodes));
  EXPECT_EQ(GetLandHolder(1), 72);
  EXPECT_EQ(GetLandHolder(6), kRulerA);
  // The replaced lord is not listed in the new placement, so he is released altogether instead of
  // staying on as an ordinary officer.
  ExpectPlaced(kLordA, {-1, -1, -1, -1});
  EXPECT_EQ(FindMemberSlot(InfluenceAt(0), kLordA), -1);
  ExpectPlaced(72, {4, 0, 1, kRulerA});
  ExpectPlaced(73, {5, 0, 1, 72});
}

TEST_F(EditScenarioMap, RefusedPlacementsWriteNothing) {
  for (int32_t officer : {80, 81, 82}) Loose(officer);
  JoinAs(83, 1, 5, 12, kRulerB);  // serves influence 1
  JoinAs(84, -1, 9, 7, -1);       // free, standing in land 7
  SetRootOfficerPerson(85, -1);   // no person
  struct Case {
    const char* name;
    int32_t land;
    int32_t count;
    int32_t officers[3];
    int32_t codes[3];
  };
  // Officers 80 and 81 with codes 4 and 5 on land 5 would be a proper placement, and each row
  // departs from that in one point. The arrays hold three entries, so the count of 11 has to be
  // refused before the slots are read.
  const Case cases[] = {
      {"slot 0 empty", 5, 3, {-1, 80, 81}, {-1, 5, 5}},
      {"a lord on the capital", 0, 2, {80, 81}, {4, 5}},
      {"a ruler on a further land", 5, 2, {80, 81}, {1, 5}},
      {"a lord on an unheld land", kUnheld, 2, {80, 81}, {4, 5}},
      {"an officer of another influence", 5, 2, {80, 83}, {4, 5}},
      {"an officer standing elsewhere", 5, 2, {80, 84}, {4, 5}},
      {"an officer without a person", 5, 2, {80, 85}, {4, 5}},
      {"an officer twice", 5, 3, {80, 81, 81}, {4, 5, 2}},
      {"code 2 twice", 5, 3, {80, 81, 82}, {4, 2, 2}},
      {"code 6", 5, 2, {80, 81}, {4, 6}},
      {"officer 2103", 5, 2, {80, 2103}, {4, 5}},
      {"count 0", 5, 0, {80, 81}, {4, 5}},
      {"count 11", 5, 11, {80, 81}, {4, 5}},
      {"land 24", 24, 2, {80, 81}, {4, 5}},
  };
  const std::vector<uint8_t> before = Snapshot();
  for (const Case& c : cases) {
    EXPECT_FALSE(PlaceLandOfficers(c.land, c.count, c.officers, c.codes)) << c.name;
    EXPECT_TRUE(Snapshot() == before) << c.name;
  }
  EXPECT_FALSE(PlaceLandOfficers(5, 2, nullptr, cases[0].codes));
  // A sixth lord: every member slot taken.
  for (int32_t m = 0; m < kInfluenceMemberCount; ++m) InfluenceAt(0)->members[m] = static_cast<int16_t>(90 + m);
  const int32_t lord[] = {80, 81};
  const int32_t codes[] = {4, 5};
  // The same officers, codes and land are in order otherwise; only the full member list stands in
  // the way, and the land stays with its ruler.
  EXPECT_FALSE(PlaceLandOfficers(5, 2, lord, codes));
  EXPECT_EQ(GetLandHolder(5), kRulerA);
}

TEST_F(EditScenarioMap, AFoundedInfluenceTakesAFreeColourAndNoOldName) {
  for (int32_t officer : {60, 61}) Loose(officer);
  // The homeLand words of influences 0 and 1 take up colour indices 0 and 1, which leaves 2 as the
  // lowest one free for the new influence.
  InfluenceAt(0)->homeLand = 0;
  InfluenceAt(1)->homeLand = 1;
  // The record to be reused still holds a dissolved influence's name and size.
  InfluenceAt(2)->nameId = 5;
  InfluenceAt(2)->scenarioValue = 3;
  const int32_t officers[] = {60, 61};
  const int32_t codes[] = {1, 5};
  ASSERT_TRUE(PlaceLandOfficers(kUnheld, 2, officers, codes));
  const InfluenceRecord* founded = InfluenceAt(2);
  EXPECT_EQ(founded->leader, 60);
  // The old 5 must not survive in the reused record. With -1 the influence is named after its
  // ruler.
  EXPECT_EQ(founded->nameId, -1);
  // The left-over 3 is replaced by the starting value 1.
  EXPECT_EQ(founded->scenarioValue, 1);
  EXPECT_EQ(founded->homeLand, 2);  // the first colour index no influence carries
  EXPECT_EQ(founded->colour, 2);     // the style of colour index 2
}

TEST_F(EditScenarioMap, NoInfluenceIsFoundedWhenInfluences0To29AreTaken) {
  for (int32_t officer : {60, 61}) Loose(officer);
  for (int32_t i = 2; i < 30; ++i) RuleFrom(i, 100 + i, kUnheld - 1);
  // Seating 28 rulers in land 22 took it from ruler 20, so it is given back. Land 23 stays unheld
  // and would be open to a founding.
  SetLandHolder(kUnheld - 1, kRulerB);
  const std::vector<uint8_t> before = Snapshot();
  const int32_t officers[] = {60, 61};
  const int32_t codes[] = {1, 5};
  EXPECT_FALSE(PlaceLandOfficers(kUnheld, 2, officers, codes));
  EXPECT_TRUE(Snapshot() == before);
  // Record 30 is free and a valid influence id, but a new influence may only use records 0 to 29,
  // so it has to stay empty.
  EXPECT_EQ(GetInfluenceRuler(30), -1);
}

TEST_F(EditScenarioMap, ANewRulerOnTheCapitalLeavesTheInfluenceNamedAfterHim) {
  Loose(62);
  JoinAs(63, 0, 5, 0, kRulerA);
  // Any name id in use will do: it has to survive the first placement and be gone after the
  // second.
  InfluenceAt(0)->nameId = 4;
  // The same ruler placed again keeps the name.
  const int32_t same[] = {kRulerA, 63};
  const int32_t sameCodes[] = {1, 5};
  ASSERT_TRUE(PlaceLandOfficers(0, 2, same, sameCodes));
  EXPECT_EQ(InfluenceAt(0)->nameId, 4);
  const int32_t next[] = {62, 63};
  // Officer 62 takes slot 0 with code 1 in place of the old ruler, while 63 stays an ordinary
  // officer in the capital.
  ASSERT_TRUE(PlaceLandOfficers(0, 2, next, sameCodes));
  EXPECT_EQ(GetInfluenceRuler(0), 62);
  EXPECT_EQ(InfluenceAt(0)->nameId, -1);
  EXPECT_EQ(GetLandHolder(5), 62);  // the old ruler's lands pass on
  // The old ruler stood in the capital but is not in the new placement, so he is released and not
  // kept as an officer.
  ExpectPlaced(kRulerA, {-1, -1, -1, -1});
}

TEST_F(EditScenarioMap, PlacementsTakeReleasedAndDemotedOfficersOffTheFollowerPosts) {
  for (int32_t officer : {70, 71}) Loose(officer);
  // He has position 4 like a lord, but land 1 is held by officer 11. The placement below brings
  // him down to position 5.
  JoinAs(72, 0, 4, 1, kRulerA);  // a second officer in the lord's land
  RealmOfficerSlots* posts = GetRealmOfficerSlotTable();
  ASSERT_NE(posts, nullptr);
  posts->slots[0].officer = static_cast<int16_t>(kLordA);
  posts->slots[1].officer = 72;
  posts->slots[2].officer = 30;  // someone elsewhere
  // Lord 11 is replaced; 72 stays in the land as an ordinary officer.
  const int32_t officers[] = {70, 72};
  const int32_t codes[] = {4, 5};
  ASSERT_TRUE(PlaceLandOfficers(1, 2, officers, codes));
  // Lord 11 loses his post because he is released, and 72 because he is demoted. The post of
  // officer 30, whom the placement does not concern, stays.
  EXPECT_EQ(posts->slots[0].officer, -1);
  EXPECT_EQ(posts->slots[1].officer, -1);
  EXPECT_EQ(posts->slots[2].officer, 30);
  // A lord placed again in his own land keeps his post.
  posts->slots[3].officer = 70;
  // Officer 70 is lord of land 1 already, so placing him again changes nothing for his post. 72 is
  // no longer listed and is released.
  const int32_t again[] = {70, 71};
  ASSERT_TRUE(PlaceLandOfficers(1, 2, again, codes));
  EXPECT_EQ(posts->slots[3].officer, 70);
  ExpectPlaced(72, {-1, -1, -1, -1});
}

TEST_F(EditScenarioMap, EmptySlotsEmptyTheLand) {
  // A placement in which every slot is empty is a request to clear the land, unlike one where only
  // slot 0 is empty, which is refused.
  const int32_t none[] = {-1, -1, -1};
  const int32_t noCodes[] = {-1, -1, -1};
  // An unheld land: refused.
  {
    const std::vector<uint8_t> before = Snapshot();
    EXPECT_FALSE(PlaceLandOfficers(kUnheld, 3, none, noCodes));
    EXPECT_TRUE(Snapshot() == before);
  }
  // A lord's land: he and his officers there leave, his lands become
  // unheld and a follower standing elsewhere follows the ruler.
  JoinAs(40, 0, 5, 1, kLordA);
  // He follows lord 11 but stands in land 2, so he is not released with him and needs someone new
  // to follow.
  JoinAs(41, 0, 5, 2, kLordA);
  SetLandHolder(6, kLordA);
  // The lord is entered as a member by hand, so the search for him further down has an entry that
  // must have been removed.
  InfluenceAt(0)->members[0] = static_cast<int16_t>(kLordA);
  ASSERT_TRUE(PlaceLandOfficers(1, 3, none, noCodes));
  EXPECT_EQ(GetLandHolder(1), -1);
  // Clearing a lord's seat leaves his other land unheld. This differs from replacing him, where
  // his other land goes back to the ruler.
  EXPECT_EQ(GetLandHolder(6), -1);
  EXPECT_EQ(GetLandHolder(2), kRulerA);
  ExpectPlaced(kLordA, {-1, -1, -1, -1});
  ExpectPlaced(40, {-1, -1, -1, -1});
  // Still position 5 in land 2, but now following the ruler, because the lord he followed is gone.
  ExpectPlaced(41, {5, 0, 2, kRulerA});
  EXPECT_EQ(FindMemberSlot(InfluenceAt(0), kLordA), -1);
  EXPECT_EQ(GetInfluenceRuler(0), kRulerA);
  // The capital: the influence is dissolved with all its lands and officers.
  ASSERT_TRUE(PlaceLandOfficers(0, 3, none, noCodes));
  EXPECT_EQ(GetInfluenceRuler(0), -1);
  ExpectPlaced(kRulerA, {-1, -1, -1, -1});
  ExpectPlaced(41, {-1, -1, -1, -1});
  for (int32_t land = 0; land < 12; ++land) EXPECT_EQ(GetLandHolder(land), -1) << land;
  // The other influence is not touched by the dissolving.
  EXPECT_EQ(GetInfluenceRuler(1), kRulerB);
}

TEST_F(EditScenarioMap, ADissolvedInfluenceLeavesItsLandsAndOfficers) {
  CEditScenarioAllianceState state;
  StartInfluenceEditor(&state);
  EXPECT_FALSE(ConfirmDissolveInfluence(&state, 2));  // nothing picked
  state.mode = kAllianceInfluencePicked;
  state.pickedInfluence = 0;
  // Answer 3 is no and 2 is yes, here as in the other questions of the editor. With no the
  // influence stays as it was.
  EXPECT_FALSE(ConfirmDissolveInfluence(&state, 3));
  EXPECT_EQ(GetInfluenceRuler(0), kRulerA);
  // The lord's follower post is freed; a post of someone elsewhere stays.
  RealmOfficerSlots* posts = GetRealmOfficerSlotTable();
  ASSERT_NE(posts, nullptr);
  posts->slots[0].officer = static_cast<int16_t>(kLordA);
  posts->slots[1].officer = 30;
  ASSERT_TRUE(ConfirmDissolveInfluence(&state, 2));
  EXPECT_EQ(posts->slots[0].officer, -1);
  EXPECT_EQ(posts->slots[1].officer, 30);
  // The picked influence no longer exists, so the editor has to leave the picked mode.
  EXPECT_EQ(state.mode, kAllianceBrowse);
  EXPECT_EQ(GetInfluenceRuler(0), -1);
  int32_t lands[kLandCount];
  EXPECT_EQ(CollectUnheldLands(lands), 13);  // lands 0..11 and 23
  ExpectPlaced(kRulerA, {-1, -1, -1, -1});
  ExpectPlaced(kLordA, {-1, -1, -1, -1});
  EXPECT_EQ(GetInfluenceRuler(1), kRulerB);
  // An influence without a ruler counts as gone, so a second dissolve is refused just like an id
  // out of range.
  EXPECT_FALSE(DissolveScenarioInfluence(0));  // already gone
  EXPECT_FALSE(DissolveScenarioInfluence(40));
}

// ------------------------------------------------------------ the scenario menu

TEST_F(EditScenarioMap, ScenarioMenuEventsOpenSubEditorsAskAndSave) {
  struct Case {
    const char* name;
    bool lastLandHeld;  // the save check passes
    int32_t event;
    int32_t item;
    int32_t opened;
    int32_t text;
    bool saving;
    int32_t question;
    bool explanationShown;
    int32_t cursor;
  };
  // Item 4 is the finish item, and only there does the land check matter: the same event saves or
  // is refused depending on land 23. Event 11 moves the cursor to 4 but starts no save, so
  // deciding remains a separate step.
  const Case cases[] = {
      {"decide on the area item opens it", true, 1, 0, 0, 0, false, 0, true, 0},
      {"decide on the roster item opens it", true, 1, 3, 3, 0, false, 0, true, 0},
      {"finish with an unheld land is refused", false, 1, 4, -1, kTextLandWithoutInfluence, false, 0, true, 0},
      {"finish with lands in order saves", true, 1, 4, -1, 0, true, 0, true, 0},
      {"decide on item 5 does nothing", true, 1, 5, -1, 0, false, 0, true, 0},
      {"cancel asks before quitting", true, 2, 0, -1, 0, false, kTextQuitScenarioEdit, true, 0},
      {"event 3 swaps the panels", true, 3, 0, -1, 0, false, 0, false, 0},
      {"event 11 only moves to finish", true, 11, 0, -1, 0, false, 0, true, 4},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    // The fixture leaves only land 23 unheld, so this one assignment makes the difference between
    // a refused and an accepted finish.
    if (c.lastLandHeld) SetLandHolder(kUnheld, kRulerB);
    CEditScenarioMenuState state;
    const ScenarioMenuOutcome outcome = OnScenarioMenuEvent(&state, c.event, c.item);
    EXPECT_EQ(outcome.opened, c.opened) << c.name;
    EXPECT_EQ(state.openItem, c.opened) << c.name;
    EXPECT_EQ(outcome.text, c.text) << c.name;
    EXPECT_EQ(outcome.startSave, c.saving) << c.name;
    EXPECT_EQ(state.saving, c.saving) << c.name;
    EXPECT_EQ(state.question, c.question) << c.name;
    EXPECT_EQ(state.explanationShown, c.explanationShown) << c.name;
    EXPECT_EQ(state.cursor, c.cursor) << c.name;
  }
}

TEST_F(EditScenarioMap, ScenarioMenuWaitsForItsSubEditorQuestionAndSave) {
  CEditScenarioMenuState state;
  OnScenarioMenuEvent(&state, 1, 1);
  // The menu stops refreshing while a sub-editor is open and starts again when it returns.
  EXPECT_FALSE(state.refresh);
  EXPECT_EQ(OnScenarioMenuEvent(&state, 1, 2).opened, -1);  // one sub-editor at a time
  // The call returns the item that was open and closes it, so asking a second time gives -1.
  EXPECT_EQ(ReturnToScenarioMenu(&state), 1);
  EXPECT_TRUE(state.refresh);
  EXPECT_EQ(ReturnToScenarioMenu(&state), -1);
  // No keeps the editor open with its changes; yes ends it.
  OnScenarioMenuEvent(&state, 2, 0);
  // While the question is open, menu events are ignored.
  EXPECT_EQ(OnScenarioMenuEvent(&state, 1, 0).opened, -1);
  // Answer 3 closes the question without quitting, so it has to be asked again before a yes can
  // end the editor.
  EXPECT_FALSE(ConfirmQuitScenarioEdit(&state, 3));
  EXPECT_EQ(state.question, 0);
  OnScenarioMenuEvent(&state, 2, 0);
  EXPECT_TRUE(ConfirmQuitScenarioEdit(&state, 2));
  // A failed save is back at the menu; a good one ends the editor.
  SetLandHolder(kUnheld, kRulerB);
  ASSERT_TRUE(OnScenarioMenuEvent(&state, 1, 4).startSave);
  // The first finish is still saving, so a second one must not start another write.
  EXPECT_FALSE(OnScenarioMenuEvent(&state, 1, 4).startSave);
  // A failed save only clears the saving state. The same finish event is accepted again right
  // after it.
  EXPECT_FALSE(EndScenarioSave(&state, false));
  EXPECT_FALSE(state.saving);
  ASSERT_TRUE(OnScenarioMenuEvent(&state, 1, 4).startSave);
  EXPECT_TRUE(EndScenarioSave(&state, true));
  EXPECT_FALSE(EndScenarioSave(&state, true));  // no save under way
}

TEST_F(EditScenarioMap, RulerOverviewListsTheFirst24InfluencesWithARuler) {
  RuleFrom(30, 130, 0);  // beyond the overview's 24 records
  // Influence 5 is set up after 30 but listed third, since the list follows the influence ids. It
  // is listed although it shares land 0 as its seat; having a ruler is what counts.
  RuleFrom(5, 105, 0);
  int32_t influences[kRulerOverviewInfluences];
  ASSERT_EQ(ListRulerOverviewInfluences(influences), 3);
  EXPECT_EQ(influences[0], 0);
  EXPECT_EQ(influences[1], 1);
  EXPECT_EQ(influences[2], 5);
}

// Each listed influence's cell: its own name for a name word 0..57, else
// its ruler's, in colour 11 when that ruler is a created officer copying a
// person; the swatch names the influence's colour 0..23, else the default.
TEST_F(EditScenarioMap, RulerOverviewCellsNameAndColourEachInfluence) {
  InfluenceAt(0)->nameId = 4;
  InfluenceAt(1)->nameId = 58;  // outside the names: the ruler's
  // Person ids from kEditOfficerEntryPerson on stand for created officers, so these two rulers use
  // entries 5 and 6 of the edit-officer table.
  RuleFrom(5, kEditOfficerEntryPerson + 5, 0);
  RuleFrom(6, kEditOfficerEntryPerson + 6, 0);
  InfluenceAt(5)->nameId = -1;
  InfluenceAt(6)->nameId = -1;
  // 24 and -1 are the values just outside the colour range 0 to 23, and both have to give the
  // default swatch -1.
  InfluenceAt(5)->colour = 24;
  InfluenceAt(6)->colour = -1;
  // The reference tells the two apart: entry 5 copies person 100 and gets the copy colour, entry 6
  // copies nobody and gets the plain one.
  GetEditOfficerEntry(GetEditOfficerTable(), 5)->reference = 100;
  GetEditOfficerEntry(GetEditOfficerTable(), 6)->reference = -1;

  struct Case {
    int32_t influence;
    std::string name;
    int32_t textColour;
    int32_t swatch;
  };
  // Name 4 is within 0 to 57 and used as the influence's own; 58 is the first beyond it, so
  // influence 1 shows its ruler's name.
  const Case cases[] = {
      {0, FormatInfluenceName(0), kRulerNamePlainColour, 3},
      {1, GetScenarioOfficerName(kRulerB), kRulerNamePlainColour, 7},
      {5, GetScenarioOfficerName(kEditOfficerEntryPerson + 5), kRulerNameCopyColour, -1},
      {6, GetScenarioOfficerName(kEditOfficerEntryPerson + 6), kRulerNamePlainColour, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.influence);
    RulerOverviewCell cell;
    ASSERT_TRUE(GetRulerOverviewCell(c.influence, &cell));
    EXPECT_EQ(std::string(cell.name), c.name);
    EXPECT_EQ(cell.textColour, c.textColour);
    EXPECT_EQ(cell.swatch, c.swatch);
  }
  RulerOverviewCell cell;
  // A refused influence leaves an empty name in the cell, so it can still be drawn.
  EXPECT_FALSE(GetRulerOverviewCell(40, &cell));
  EXPECT_STREQ(cell.name, "");
  EXPECT_FALSE(GetRulerOverviewCell(-1, &cell));
  EXPECT_FALSE(GetRulerOverviewCell(0, nullptr));
}

// ---------------------------------------------------------------- the area menu

TEST_F(EditScenarioMap, AreaMenuOpensItsEditorsAndKeepsTheColourRefreshForTheOthers) {
  struct Case {
    const char* name;
    int32_t event;
    int32_t item;
    int32_t opened;
    bool colourRefresh;
    bool ended;
    int32_t question;
  };
  // The colour refresh is switched off only while the influence editor is open, because that
  // editor paints the map itself. For the other two it has to go on.
  const Case cases[] = {
      {"influences: the editor refreshes the map itself", 1, 0, 0, false, false, 0},
      {"wandering groups", 1, 1, 1, true, false, 0},
      {"free officers", 1, 2, 2, true, false, 0},
      {"item 3 does nothing", 1, 3, -1, true, false, 0},
      {"cancel ends the area menu", 2, 0, -1, true, true, 0},
      {"event 3 asks before clearing", 3, 0, -1, true, false, kTextClearScenarioMapQuestion},
  };
  for (const Case& c : cases) {
    CEditScenarioAreaMenuState state;
    // The influence editor's state starts idle. Opening item 0 also has to start that editor in
    // browse mode, and the other items must leave it alone.
    CEditScenarioAllianceState influences;
    StartScenarioAreaMenu(&state);
    const AreaMenuOutcome outcome = OnScenarioAreaMenuEvent(&state, &influences, c.event, c.item);
    EXPECT_EQ(outcome.opened, c.opened) << c.name;
    EXPECT_EQ(state.openEditor, c.opened) << c.name;
    EXPECT_EQ(state.colourRefresh, c.colourRefresh) << c.name;
    EXPECT_EQ(outcome.ended, c.ended) << c.name;
    EXPECT_EQ(state.question, c.question) << c.name;
    EXPECT_EQ(influences.mode, c.opened == 0 ? kAllianceBrowse : kAllianceIdle) << c.name;
  }
}

TEST_F(EditScenarioMap, AreaMenuClearsOnlyOnYesAndResetsAnEndedEditor) {
  CEditScenarioAreaMenuState state;
  CEditScenarioAllianceState influences;
  StartScenarioAreaMenu(&state);
  OnScenarioAreaMenuEvent(&state, &influences, 3, 0);
  EXPECT_EQ(OnScenarioAreaMenuEvent(&state, &influences, 1, 0).opened, -1);  // the question is open
  EXPECT_FALSE(ConfirmClearScenarioMap(&state, 3));
  EXPECT_EQ(GetInfluenceRuler(0), kRulerA);
  // The answer no closed the question, so it has to be raised again before a yes can clear the
  // map.
  OnScenarioAreaMenuEvent(&state, &influences, 3, 0);
  EXPECT_TRUE(ConfirmClearScenarioMap(&state, 2));
  EXPECT_EQ(CountInfluences(GetInfluenceTable()), 0);
  EXPECT_FALSE(ConfirmClearScenarioMap(&state, 2));  // no question open
  OnScenarioAreaMenuEvent(&state, &influences, 1, 0);
  // Stands for an influence editor left in the middle of a pick.
  influences.mode = kAllianceInfluencePicked;
  influences.pickedInfluence = 3;
  // Returning names the editor that was open and takes its state back to idle with nothing picked,
  // so an old pick cannot carry over into the next opening.
  EXPECT_EQ(ReturnToScenarioAreaMenu(&state, &influences), kAreaEditorInfluences);
  EXPECT_TRUE(state.colourRefresh);
  EXPECT_EQ(influences.mode, kAllianceIdle);
  EXPECT_EQ(influences.pickedInfluence, -1);
  CloseScenarioAreaMenu(&state);
  EXPECT_FALSE(state.colourRefresh);
}

TEST_F(EditScenarioMap, RandomDistributionIsSkippedWhileEveryLandIsHeld) {
  // Land 23 was the only one free, so event 4 now finds nothing to distribute, reports so and
  // writes nothing.
  SetLandHolder(kUnheld, kRulerB);
  CEditScenarioAreaMenuState state;
  CEditScenarioAllianceState influences;
  StartScenarioAreaMenu(&state);
  const std::vector<uint8_t> before = Snapshot();
  EXPECT_FALSE(OnScenarioAreaMenuEvent(&state, &influences, 4, 0).distributed);
  EXPECT_TRUE(Snapshot() == before);
}

}  // namespace
