// The entry of player-made officers at the turn start, over a realm whose
// places 852..854 hold officers in play and whose place 855 (officer 1705)
// is free. Row 148 gives an entering officer friendship 7; the weapon
// lookup answers 1000 + 10 x type + variant for types below 100.

#include "game/realm/residence/edit_officer_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/shared_random.h"
#include "game/app/auto_fetch.h"
#include "game/data/state/character_record.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_param_world.h"

namespace edit_officer_entry_test {

constexpr int32_t kFreePlace = 855;
constexpr int32_t kEntering = kFreePlace + 850;
constexpr int32_t kPlayer = 10;

uint32_t SeedAfter(uint32_t seed, int32_t steps) {
  for (int32_t i = 0; i < steps; ++i) seed = seed * 1103515245u + 12345u;
  return seed;
}

class EditOfficerEntry : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({{kParamEnteringFriendship, 7000}});
    ASSERT_NE(GetEditOfficerTable(), nullptr);
    services_->weaponIdLookup = state_rules::WeaponLookupDouble;
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), kPlayer);
    Serve(kPlayer, 3);
    for (int32_t place = kFirstEditPlace; place <= kLastEditPlace; ++place) {
      OfficerAt(place + 850)->live.state = place < kFreePlace ? 1 : 4;
    }
    OfficerAt(kFreePlace + 1)->live.state = -1;
    // The templates: free officers 40 and 41.
    Template(40, 20, {5000, 1500000, 300});
    Template(41, 30, {1, 2, 3});
    AutoFetchState& fetch = GetAutoFetchState();
    fetch.fetched[AUTO_FETCH_OFFICER] = 0;
    fetch.received = 0;
  }
  void TearDown() override {
    GetAutoFetchState() = AutoFetchState{};
    RealmParamWorld::TearDown();
  }
  static OfficerRecord* OfficerAt(int32_t officer) { return realm_world::OfficerAt(officer); }
  static void Template(int32_t officer, uint8_t level, CounterBlock purse) {
    Serve(officer, -1);
    OfficerAt(officer)->live.officerClass = 9;
    OfficerAt(officer)->live.level = level;
    OfficerAt(officer)->live.counters = purse;
  }
  // A pending set named `name` with weapon type `type`.
  static EditOfficerRecord Set(const char* name, int16_t type = 12) {
    EditOfficerRecord set;
    EditOfficer::InitWithParts(&set);
    set.data.flags = 1;
    std::strncpy(set.data.name, name, sizeof set.data.name - 1);
    set.appearance.stats[0] = 100;
    set.appearance.stats[1] = 200;
    set.appearance.stats[2] = 300;
    set.appearance.weaponType = type;
    // It names the officer it was made for in another realm.
    set.appearance.officer = 12;
    const uint8_t potentials[4] = {50, 120, 0, 100};
    std::memcpy(set.officer.valueGroup, potentials, sizeof potentials);
    set.officer.byteGroup2[0] = 5;
    set.officer.byteGroup2[1] = 127;
    return set;
  }
  // Place `place`'s edit entry holds `set`, registered or not.
  static void Hold(int32_t place, const EditOfficerRecord& set, bool registered) {
    *GetEditOfficerEntry(GetEditOfficerTable(), place) = set.data;
    CharacterRecord* look = GetCharacterRecord(GetCharacterTable(), place + 850);
    look->flags = registered ? (kEditEntryRegistered | 0x6u) : 0x6u;
  }
  static bool InPlay(int32_t officer) { return OfficerAt(officer)->live.state == 1; }
};

TEST_F(EditOfficerEntry, ASetEntersAtTheFirstFreePlaceAsAFreeOfficerOfItsTemplatesLevel) {
  const OfficerMasterPart untouched = OfficerAt(12)->master;
  OfficerAt(kEntering)->live.statW4 = 7;
  OfficerAt(kEntering)->live.flagSet[1] = 0xFFFFFFFFu;
  const EditOfficerRecord set = Set("Lu");
  constexpr uint32_t kSeed = 777u;
  SetRandomSeed(kSeed);
  const int32_t templates[] = {40, 41};
  const uint32_t pick = (SeedAfter(kSeed, 1) >> 16) % 2;
  const int32_t land = static_cast<int32_t>((SeedAfter(kSeed, 2) >> 16) % 24);

  ASSERT_TRUE(EnterEditSet(kFreePlace, set, templates));
  EXPECT_EQ(GetRandomSeed(), SeedAfter(kSeed, 2)) << "one draw for the template, one for the land";
  const OfficerStateBlock& live = OfficerAt(kEntering)->live;
  const OfficerStateBlock& model = OfficerAt(templates[pick])->live;
  EXPECT_EQ(live.state, 1);
  EXPECT_EQ(live.level, model.level);
  EXPECT_EQ(live.officerClass, 9);
  EXPECT_EQ(live.influence, -1);
  EXPECT_EQ(live.link, -1);
  EXPECT_EQ(live.extra, land);
  EXPECT_EQ(live.rank, 7);
  if (pick == 0) {
    EXPECT_EQ(live.counters.counter0, 5000);
    EXPECT_EQ(live.counters.counter1, 999999) << "the purse is capped";
    EXPECT_EQ(live.counters.counter2, 300);
  }
  // Stats 1..3 from the look's stats 3, 1, 2; position 9 grows 8, 8, 5, 5.
  const int32_t n = model.level;
  EXPECT_EQ(live.statW1, 300 + 8 * n);
  EXPECT_EQ(live.statW2, 100 + 8 * n);
  EXPECT_EQ(live.statW3, 200 + 5 * n);
  EXPECT_EQ(live.statW4, 7 + 5 * n);
  const uint8_t abilities[4] = {50, 100, 0, 100};
  EXPECT_EQ(std::memcmp(live.percentages, abilities, sizeof abilities), 0);
  EXPECT_EQ(live.weapons[0], 1120);
  EXPECT_EQ(live.weapons[1], 1831);
  for (int32_t bit = 0; bit < 128; ++bit) {
    EXPECT_EQ(TestOfficerFlag128(&live, bit), bit == 5 || bit == 127) << "skill bit " << bit;
  }
  EXPECT_EQ(live.total, 2000u);
  EXPECT_EQ(live.counterA, 2000u);
  EXPECT_EQ(live.counterB, 2000u);
  // The record went into the place's entry, its look to the officer's
  // character and its values to the officer, and to no other officer.
  EXPECT_TRUE(IsSameEditOfficer(GetEditOfficerEntry(GetEditOfficerTable(), kFreePlace), &set.data));
  const CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), kEntering);
  EXPECT_EQ(character->officer, kEntering);
  EXPECT_EQ(character->person, 1020 + kFreePlace);
  EXPECT_EQ(OfficerAt(kEntering)->master.byteGroup2[1], 127);
  EXPECT_EQ(std::memcmp(&OfficerAt(12)->master, &untouched, sizeof untouched), 0);
}

TEST_F(EditOfficerEntry, WeaponsFallBackToTheStandByTypes) {
  const struct {
    int16_t type;
    int16_t first, second;
  } cases[] = {
      {12, 1120, 1831},   // its own type, then type 83 variant 1
      {83, 1830, 1301},   // a type-83 officer carries type 30 second
      {120, 1831, 1831},  // a type without a grade-0 weapon takes type 83
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(EnterEditSet(kFreePlace, Set("Ma", c.type), {}));
    EXPECT_EQ(OfficerAt(kEntering)->live.weapons[0], c.first);
    EXPECT_EQ(OfficerAt(kEntering)->live.weapons[1], c.second);
    EXPECT_EQ(OfficerAt(kEntering)->live.level, 0) << "no template: level 0";
  }
}

TEST_F(EditOfficerEntry, APlaceOutsideThePlacesTakesNobody) {
  for (int32_t place : {851, 1158, -1}) {
    SCOPED_TRACE(place);
    EXPECT_FALSE(EnterEditSet(place, Set("Zhang"), {}));
  }
  EXPECT_FALSE(InPlay(kEntering));
}

TEST_F(EditOfficerEntry, TheScanEndsAtTheFirstPlaceThatHoldsTheSetOrIsFree) {
  const struct {
    const char* what;
    int32_t heldAt;
    bool registered;
    bool entered;
  } cases[] = {
      {"held registered before the free place", 853, true, false},
      {"held unregistered: not the same officer", 853, false, true},
      {"held after the free place", 900, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OfficerAt(kEntering)->live.state = 4;
    for (int32_t place : {853, 900}) Hold(place, Set("Other"), false);
    EditOfficerRecord first = Set("Guan");
    Hold(c.heldAt, first, c.registered);
    PendingEditSets sets;
    sets.first = &first;
    EXPECT_EQ(EnterEditOfficers(sets, {}), c.entered);
    EXPECT_EQ(InPlay(kEntering), c.entered);
    EXPECT_EQ(first.data.flags & 1u, 0u) << "its pending state is cleared either way";
  }
}

TEST_F(EditOfficerEntry, TheSecondSetWaitsForATurnWithoutAnEntryAndComparesUnregisteredPlaces) {
  EditOfficerRecord first = Set("Guan");
  const EditOfficerRecord second = Set("Zhao");
  uint8_t pending = 1;
  PendingEditSets sets{&first, &second, &pending};
  // The first set enters: nothing more this turn.
  ASSERT_TRUE(EnterEditOfficers(sets, {}));
  EXPECT_EQ(pending, 1);
  // Next turn: the second is held by a registered place, which it does not
  // compare, so it enters at the next free place.
  Hold(852, second, true);
  EXPECT_TRUE(EnterEditOfficers(sets, {}));
  EXPECT_TRUE(InPlay(kFreePlace + 1 + 850)) << "place 856, whose officer's state -1 is as free as 4";
  EXPECT_EQ(pending, 0);
  // Held unregistered before a free place, it enters nowhere and stops
  // waiting.
  Hold(852, second, false);
  pending = 1;
  EXPECT_FALSE(EnterEditOfficers(sets, {}));
  EXPECT_EQ(pending, 0);
  EXPECT_FALSE(EnterEditOfficers(sets, {})) << "neither set waits";
}

TEST_F(EditOfficerEntry, TheTurnTakesTheReceivedOfficerAndLetsTheExchangeFetchAgain) {
  EditOfficerRecord* received = GetEditSpareOfficer2(GetEditDataBlock());
  ASSERT_NE(received, nullptr);
  *received = Set("Huang");
  AutoFetchState& fetch = GetAutoFetchState();
  fetch.fetched[AUTO_FETCH_OFFICER] = 1;
  fetch.fetched[AUTO_FETCH_ARMY] = 1;
  fetch.received = 0xFFFF;
  // Officer 41 stops being free: officer 40 is the only template, and
  // one template takes no draw.
  OfficerAt(41)->live.officerClass = 5;
  constexpr uint32_t kSeed = 99u;
  SetRandomSeed(kSeed);

  EnterPendingEditOfficers();
  EXPECT_TRUE(InPlay(kEntering));
  EXPECT_EQ(OfficerAt(kEntering)->live.level, 20);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(kSeed, 1)) << "only the land was drawn";
  EXPECT_EQ(received->data.flags & 1u, 0u);
  EXPECT_EQ(fetch.fetched[AUTO_FETCH_OFFICER], 0);
  EXPECT_EQ(fetch.fetched[AUTO_FETCH_ARMY], 1);
  EXPECT_EQ(fetch.received, 0xFF00);
  // Nothing waits any more: the next turn takes nobody and draws nothing.
  OfficerAt(kEntering)->live.state = 4;
  fetch.fetched[AUTO_FETCH_OFFICER] = 1;
  EnterPendingEditOfficers();
  EXPECT_FALSE(InPlay(kEntering));
  EXPECT_EQ(fetch.fetched[AUTO_FETCH_OFFICER], 1) << "a fetch taken since is left alone";
}

}  // namespace edit_officer_entry_test
