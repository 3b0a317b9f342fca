// The realm's one-line accessors the residence screens read and write:
// a land's side record and neighbours, its facility slots, an influence's
// campaign strength, the scene flags, officer 1700's record, the officer
// lists by state, the ruler-group order of influences and the calendar's
// choice bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/force_slot_record.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_screen_glue.h"
#include "game/realm/realm_shop_rules.h"
#include "game/ui/list_sort/list_sort.h"
#include "tests/game/realm/realm_world.h"

namespace small_accessors_test {

using realm_world::InfluenceAt;
using realm_world::OfficerAt;
using realm_world::RuleFrom;

// Checks small realm accessors by planting values straight into the records and reading them back
// through the accessor, or by calling a setter and then looking at the raw record. Both fixtures
// build on RealmWorld, whose land, influence, officer and calendar tables are global, so loops
// that reuse a record put it back to a known value before the next case. The case tables favour
// the edges of a range: the last accepted id or value, the first refused one and -1. The second
// fixture covers the shared event presentation, which has to be released before the world under it
// is torn down.
class SmallAccessors : public realm_world::RealmWorld {};

// ------------------------------------------------------------------- lands

TEST_F(SmallAccessors, ALandsNeighboursAreItsSideBytesWithinTheLands) {
  // The pointer leads into the live table, so bytes written through it are what GetLandSide and
  // GetNeighbourLand see afterwards.
  RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), 5);
  ASSERT_NE(side, nullptr);
  // The row holds both accepted ends: 23 is the last land and 0 is a real land, so a zero byte
  // must not be taken for an empty place.
  const int8_t bytes[kRealmLandNeighbours] = {4, 23, 24, -1, 0};  // 24 and 255 are none
  for (int32_t n = 0; n < kRealmLandNeighbours; ++n) side->five[n] = bytes[n];
  EXPECT_EQ(GetLandSide(5), side);
  EXPECT_EQ(GetLandSide(24), nullptr);
  EXPECT_EQ(GetLandSide(-1), nullptr);
  struct Case {
    int32_t land;
    int32_t n;
    int32_t want;
  };
  // Places 5 and -1 step off the ends of land 5's row, and lands 24 and -1 have no side record.
  // Both kinds of miss give the same -1 as a byte that names no land.
  for (const Case& c : {Case{5, 0, 4}, Case{5, 1, 23}, Case{5, 2, -1}, Case{5, 3, -1}, Case{5, 4, 0},
                        Case{5, 5, -1}, Case{5, -1, -1}, Case{24, 0, -1}, Case{-1, 0, -1}}) {
    EXPECT_EQ(GetNeighbourLand(c.land, c.n), c.want) << c.land << "/" << c.n;
  }
}

// A facility is stored only when three things hold: the slot is 0 or 1, the kind lies in 0..15,
// and the land's ruling officer belongs to an influence. A refused call leaves both slots as they
// were.
TEST_F(SmallAccessors, AFacilityGoesIntoALandHeldForAnInfluenceOnly) {
  RuleFrom(3, 40, 7);
  GetLandRecord(8)->rulingOfficer = 41;  // held by an officer of no influence
  // Land 8 has a ruling officer but no influence behind him, so a check for a ruling officer alone
  // would wrongly let the case {8, 0, 3} through.
  realm_world::Serve(41, -1);
  struct Case {
    int32_t land;
    int32_t slot;
    int32_t kind;
    int32_t wantSlot0;
    int32_t wantSlot1;
  };
  for (const Case& c : {Case{7, 0, 15, 15, -1}, Case{7, 1, 0, -1, 0}, Case{7, 2, 3, -1, -1},
                        Case{7, -1, 3, -1, -1}, Case{7, 0, 16, -1, -1}, Case{7, 0, -1, -1, -1},
                        Case{8, 0, 3, -1, -1}, Case{24, 0, 3, -1, -1}}) {
    // Both lands are emptied before each case. Without this the 15 stored by the first case would
    // still sit in slot 0 and be read as the result of the next one.
    for (const int32_t land : {7, 8}) {
      SetLandState(GetLandRecord(land), 0, -1);
      SetLandState(GetLandRecord(land), 1, -1);
    }
    SetLandFacility(c.land, c.slot, c.kind);
    // Land 24 has no slots to read, so its case looks at land 7 instead and shows that the refused
    // write did not end up there.
    const int32_t land = c.land == 8 ? 8 : 7;
    EXPECT_EQ(GetLandState(GetLandRecord(land), 0), c.wantSlot0) << c.land << "/" << c.slot << "/" << c.kind;
    EXPECT_EQ(GetLandState(GetLandRecord(land), 1), c.wantSlot1) << c.land << "/" << c.slot << "/" << c.kind;
  }
}

// -------------------------------------------------------------- influences

TEST_F(SmallAccessors, AnInfluencesCampaignStrengthIsItsStateValue) {
  // 100000 needs more than 16 bits, so a narrowed read would show here.
  SetInfluenceValue(&InfluenceAt(4)->state, 100000);
  SetInfluenceValue(&InfluenceAt(39)->state, 1234);
  EXPECT_EQ(GetInfluenceCampaignStrength(4), 100000);
  EXPECT_EQ(GetInfluenceCampaignStrength(39), 1234);
  // Influence 0 is valid but was given no value, while 40 and -1 lie outside the table. All three
  // read 0, so a caller cannot tell a missing influence from one without strength.
  EXPECT_EQ(GetInfluenceCampaignStrength(0), 0);
  EXPECT_EQ(GetInfluenceCampaignStrength(40), 0);
  EXPECT_EQ(GetInfluenceCampaignStrength(-1), 0);
}

// The ruler's id alone decides the group: 0..99 come first, 850..2049 second, and everything else
// last, including influences without a ruler and ids outside the table.
TEST_F(SmallAccessors, InfluencesSortByTheGroupOfTheirRulers) {
  struct Ruler {
    int32_t influence;
    int16_t ruler;
  };
  // One ruler each side of every group edge, an empty influence and an
  // id outside the influences.
  for (const Ruler& r : {Ruler{0, 100}, Ruler{1, 2050}, Ruler{2, 99}, Ruler{3, 850}, Ruler{4, 849},
                         Ruler{5, 2049}, Ruler{6, 0}, Ruler{7, -1}}) {
    InfluenceAt(r.influence)->leader = r.ruler;
  }
  // The ids start in ascending order, so a stable sort must leave them ascending inside each
  // group.
  std::vector<int32_t> ids = {0, 1, 2, 3, 4, 5, 6, 7, 40};
  StableSortIds(ids.data(), static_cast<int32_t>(ids.size()), CompareInfluencesByRulerGroup, false);
  // Rulers 99 and 0 put influences 2 and 6 in front, 850 and 2049 put 3 and 5 next, and 100, 2050,
  // 849, no ruler and no influence leave 0, 1, 4, 7 and 40 at the end.
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 6, 3, 5, 0, 1, 4, 7, 40}));
  // Influences 2 and 6 share the first group. The comparison has to be false both ways for them,
  // because a true answer between equals would let the sort swap them.
  const int32_t low = 2;
  const int32_t alsoLow = 6;
  EXPECT_FALSE(CompareInfluencesByRulerGroup(&low, &alsoLow)) << "one group is not ordered";
  EXPECT_FALSE(CompareInfluencesByRulerGroup(&alsoLow, &low));
}

// ------------------------------------------------------ unlock records

TEST_F(SmallAccessors, ASceneFlagIsTheUnlockRecordsFlagByte) {
  ForceSlotRecord* record = GetForceSlotRecord(GetForceSlotTable(), 39);
  ASSERT_NE(record, nullptr);
  // 200 does not fit a signed byte: a signed read would return -56.
  record->bytes[2] = 200;  // read unsigned, as stored
  EXPECT_EQ(GetSceneFlag(39), 200);
  EXPECT_TRUE(IsUnlockRecordSet(39));
  EXPECT_EQ(GetSceneFlag(0), 0);
  EXPECT_FALSE(IsUnlockRecordSet(0));
  MarkUnlockRecord(0);
  // The test asks only for a value other than 0, so the exact byte that MarkUnlockRecord stores
  // stays free to change.
  EXPECT_NE(GetSceneFlag(0), 0);
  EXPECT_EQ(GetSceneFlag(40), 0);
  EXPECT_EQ(GetSceneFlag(-1), 0);
}

// ------------------------------------------------------------------ officers

TEST_F(SmallAccessors, Officer1700HasARecordOfItsOwn) {
  EXPECT_EQ(GetOfficer1700Record(), OfficerAt(1700));
  // Equality alone would also hold if both calls returned null, so the pointer is checked for that
  // too.
  EXPECT_NE(GetOfficer1700Record(), nullptr);
}

TEST_F(SmallAccessors, OfficersAreListedAndFilteredByTheirState) {
  // All states are zeroed first, so the three officers given a state below are the only ones that
  // can be listed. 0 and 2102 are the first and last officer ids.
  for (int32_t i = 0; i < kOfficerCount; ++i) OfficerAt(i)->live.state = 0;
  OfficerAt(0)->live.state = 1;
  OfficerAt(9)->live.state = -1;  // the stored 255 counts as a state
  OfficerAt(2102)->live.state = 2;
  std::vector<int32_t> out(kOfficerCount, -7);
  ASSERT_EQ(ListOfficersWithState(out.data()), 3);
  EXPECT_EQ((std::vector<int32_t>(out.begin(), out.begin() + 3)), (std::vector<int32_t>{0, 9, 2102}));
  // Three officers still match here, so the 0 comes from the null output and not from an empty
  // result.
  EXPECT_EQ(ListOfficersWithState(nullptr), 0);

  struct Case {
    int32_t state;
    std::vector<int32_t> want;
  };
  // The states are 2 for officer 2102, 0 for 5, -1 for 9 and 1 for 0. The ids 2103 and -1 name no
  // officer and drop out whatever state is asked for, while the rest keep their order.
  const std::vector<int32_t> list = {2102, 5, 9, 2103, -1, 0};
  for (const Case& c : {Case{1, {2102, 5, 9}}, Case{0, {2102, 9, 0}}, Case{2, {5, 9, 0}}}) {
    std::vector<int32_t> kept(list.size(), -7);
    const int32_t count = FilterOfficersNotState(kept.data(), list.data(), static_cast<int32_t>(list.size()), c.state);
    EXPECT_EQ(std::vector<int32_t>(kept.begin(), kept.begin() + count), c.want) << "state " << c.state;
  }
  std::vector<int32_t> inPlace = list;
  // Source and destination may be the same array. That works as long as the write position never
  // runs ahead of the entry being read.
  const int32_t count = FilterOfficersNotState(inPlace.data(), inPlace.data(), 6, 1);
  EXPECT_EQ(std::vector<int32_t>(inPlace.begin(), inPlace.begin() + count), (std::vector<int32_t>{2102, 5, 9}));
  EXPECT_EQ(FilterOfficersNotState(inPlace.data(), nullptr, 6, 1), 0);
  EXPECT_EQ(FilterOfficersNotState(nullptr, list.data(), 6, 1), 0);
  EXPECT_EQ(FilterOfficersNotState(inPlace.data(), list.data(), -3, 1), 0);
}

// ------------------------------------------------------------- the calendar

TEST_F(SmallAccessors, TheCalendarChoiceBytesTakeOnlyTheirValues) {
  struct Case {
    int32_t choice;
    int32_t value;
    int32_t want;  // the byte afterwards, from 7
  };
  // Choice 0 takes 0..80. Choice 1 also takes -1, which is stored as 255, and still refuses -2.
  // Choice 2 takes -1 too and refuses 81.
  for (const Case& c : {Case{0, 0, 0}, Case{0, 80, 80}, Case{0, -1, 7}, Case{0, 81, 7}, Case{1, -1, 255},
                        Case{1, 80, 80}, Case{1, -2, 7}, Case{2, -1, 255}, Case{2, 0, 0}, Case{2, 81, 7}}) {
    // The starting 7 makes a refused value visible and also shows a write that strays into a
    // neighbouring byte.
    for (uint8_t& byte : Calendar()->weaponSlots) byte = 7;
    SetCalendarChoiceByte(c.choice, c.value);
    for (int32_t k = 0; k < kCalendarChoiceBytes; ++k) {
      EXPECT_EQ(Calendar()->weaponSlots[k], k == c.choice ? c.want : 7) << c.choice << "/" << c.value << " byte " << k;
    }
  }
  for (uint8_t& byte : Calendar()->weaponSlots) byte = 7;
  // The value 1 is acceptable in itself, so only the choice index can be the reason for these
  // refusals.
  SetCalendarChoiceByte(3, 1);
  SetCalendarChoiceByte(-1, 1);
  for (const uint8_t byte : Calendar()->weaponSlots) EXPECT_EQ(byte, 7);
  EXPECT_EQ(Calendar()->bytes3874[0], 0) << "nothing beyond the three bytes";
}

// ------------------------------------------------ colours and styles

TEST_F(SmallAccessors, AnInfluencesStyleIsItsColourWordWhenItNamesAStyle) {
  struct Case {
    int32_t influence;
    int16_t word;
    int32_t want;
  };
  // Words 0..12 come back unchanged. 13 and -1 name no style and give -1, the same answer as an
  // influence outside the table.
  for (const Case& c : {Case{4, 0, 0}, Case{4, 12, 12}, Case{4, 13, -1}, Case{4, -1, -1}, Case{39, 5, 5}}) {
    InfluenceAt(c.influence)->colour = c.word;
    EXPECT_EQ(GetInfluenceStyleIndex(c.influence), c.want) << c.influence << "/" << c.word;
  }
  EXPECT_EQ(GetInfluenceStyleIndex(40), -1);
  EXPECT_EQ(GetInfluenceStyleIndex(-1), -1);
}

TEST_F(SmallAccessors, AFreeColourIsTheFirstHomeNoInfluenceInUseCalls) {
  // The search looks across the influences, so homes left over from the world's setup are wiped
  // first. Otherwise they could count as taken.
  for (InfluenceRecord& record : GetInfluenceTable()->records) {
    record.leader = -1;
    record.homeLand = -1;
  }
  RuleFrom(0, 40, 0);
  InfluenceAt(0)->homeLand = 0;
  RuleFrom(1, 41, 1);
  InfluenceAt(1)->homeLand = 1;
  InfluenceAt(2)->homeLand = 2;  // no leader: its home is free
  // Homes 0 and 1 belong to influences with leaders. Had the leaderless influence 2 counted as
  // well, the answer would be 3.
  EXPECT_EQ(FindFreeRealmColourIndex(), 2);
}

// The style table sends colours 4 and 5 to style 7 like a missing colour,
// so the bounds are told apart by colours whose style is not 7.
TEST_F(SmallAccessors, AColoursStyleIsItsStyleTableEntryAndSevenOutsideTheTable) {
  struct Case {
    int32_t colour;
    int32_t want;
  };
  // Colours 0, 3, 11 and 14 prove that the table is read: a function that always answered 7 would
  // pass the other four cases.
  for (const Case& c : {Case{0, 0}, Case{3, 4}, Case{11, 3}, Case{14, 6}, Case{23, 7}, Case{24, 7}, Case{-1, 7},
                        Case{255, 7}}) {
    EXPECT_EQ(GetColourStyle(c.colour), c.want) << c.colour;
  }
}

TEST_F(SmallAccessors, AFoundedInfluenceTakesTheFreeColourAndThatColoursStyle) {
  for (InfluenceRecord& record : GetInfluenceTable()->records) {
    record.leader = -1;
    record.homeLand = -1;
  }
  // Homes 0, 1 and 2 are taken by ruled influences, which leaves 3 as the first free colour for
  // the founding below.
  for (int32_t home = 0; home < 3; ++home) {
    RuleFrom(home, 40 + home, home);
    InfluenceAt(home)->homeLand = static_cast<int16_t>(home);
  }
  realm_world::JoinAs(50, -1, 9, 12, -1);
  const int32_t founders[] = {50};
  ASSERT_EQ(FoundInfluenceInLand(founders, 7, 9, 1), 7);
  // The home field receives the free colour index, and the colour field receives that colour's
  // style. Index 3 maps to style 4, so the two fields differ.
  EXPECT_EQ(InfluenceAt(7)->homeLand, 3);
  EXPECT_EQ(InfluenceAt(7)->colour, 4) << "colour 3's entry in the style table";
}

// ------------------------------------------------- the event presentation

class Presentation : public realm_world::RealmWorld {
 protected:
  // The presentation outlives a single test unless it is released, and the next one would then
  // fail its opening check for null. It goes before the world's own teardown.
  void TearDown() override {
    ReleaseEventPresentation();
    RealmWorld::TearDown();
  }
  // Message, scene and counters rest at 0, while actors and actions rest at -1. The controller is
  // left out because a reset keeps it.
  static void ExpectCleared(const EventPresentation& p) {
    EXPECT_EQ(p.message, 0);
    EXPECT_EQ(p.scene, 0);
    for (const int32_t word : p.messageActors) EXPECT_EQ(word, -1);
    for (const int32_t word : p.sceneActors) EXPECT_EQ(word, -1);
    for (const int32_t counter : p.counters) EXPECT_EQ(counter, 0);
    for (const int32_t action : p.actions) EXPECT_EQ(action, -1);
  }
};

TEST_F(Presentation, IsMadeOnceAndEveryCreationClearsItsMessageState) {
  EXPECT_EQ(GetEventPresentation(), nullptr);
  ASSERT_TRUE(CreateEventPresentation());
  EventPresentation* first = GetEventPresentation();
  ASSERT_NE(first, nullptr);
  ExpectCleared(*first);
  // Only the address of this variable is compared, to show that the pointer survives the second
  // creation.
  int window = 0;
  first->controller = &window;
  first->message = 12;
  first->scene = 7;
  first->messageActors[3] = 900;
  first->sceneActors[17] = 5;
  first->counters[1] = 4;
  first->actions[0] = 2;
  // Creating again succeeds, keeps the same record and clears it, so a caller must not expect
  // message state to survive this call.
  ASSERT_TRUE(CreateEventPresentation());
  EXPECT_EQ(GetEventPresentation(), first) << "not made twice";
  ExpectCleared(*first);
  EXPECT_EQ(first->controller, &window) << "the control window stays";
  ReleaseEventPresentation();
  EXPECT_EQ(GetEventPresentation(), nullptr);
  ReleaseEventPresentation();  // twice is harmless
  ResetEventPresentation(nullptr);
  ASSERT_TRUE(CreateEventPresentation());
  ExpectCleared(*GetEventPresentation());
  EXPECT_EQ(GetEventPresentation()->controller, nullptr) << "a new record has no window";
}

TEST_F(Presentation, TakesAMessageOnlyWithinTheMessageTable) {
  ASSERT_TRUE(CreateEventPresentation());
  EventPresentation* p = GetEventPresentation();
  int32_t pairs[kPresentationMessageWords];
  for (int32_t k = 0; k < kPresentationMessageWords; ++k) pairs[k] = 100 + k;
  struct Case {
    int32_t message;
    bool taken;
  };
  for (const Case& c : {Case{0, true}, Case{399, true}, Case{400, false}, Case{-1, false}}) {
    ResetEventPresentation(p);
    // 55 is set after the reset because the cleared value 0 is also the first accepted message. It
    // separates a refused message from one that was stored.
    p->message = 55;
    EXPECT_EQ(StorePresentationMessage(p, c.message, pairs), c.taken) << c.message;
    EXPECT_EQ(p->message, c.taken ? c.message : 55) << c.message;
    EXPECT_EQ(p->messageActors[0], c.taken ? 100 : -1) << c.message;
    EXPECT_EQ(p->messageActors[15], c.taken ? 115 : -1) << c.message;
    EXPECT_EQ(p->sceneActors[0], -1) << "the scene is left alone";
  }
  // Message 1 is within the table, so the null argument alone causes each refusal.
  EXPECT_FALSE(StorePresentationMessage(p, 1, nullptr));
  EXPECT_FALSE(StorePresentationMessage(nullptr, 1, pairs));
}

}  // namespace small_accessors_test
