// A force received through the exchange placed into the realm at the turn
// start. The realm: influences 0..29 free, 30..38 led by officers 100..108
// with colours 0..8 (unless a case frees some), 39 free; the edit places
// 852..1157 (officers 1702..2007) in play except 855 and 857 (out of the
// realm), so the free numbers are 855, 857 and nothing else.

#include "game/realm/residence/received_influence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/shared_random.h"
#include "game/app/auto_fetch.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/influence_name_record.h"
#include "game/data/state/influence_record.h"
#include "game/realm/startup_game_record.h"
#include "tests/game/realm/realm_world.h"

namespace received_influence_test {

using realm_world::InfluenceAt;
using realm_world::OfficerAt;

// Fixed so that the land drawn for the new officers can be worked out in the test, and an unused
// generator recognised by its unchanged seed.
constexpr uint32_t kSeed = 4242;

// All helpers are static and work on the global realm tables. Reset rebuilds the starting state,
// so one test can run many cases without a new fixture.
class ReceivedInfluence : public realm_world::RealmWorld {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests may use these tables
  // without checking them again.
  void SetUp() override {
    RealmWorld::SetUp();
    ASSERT_NE(GetEditOfficerTable(), nullptr);
    ASSERT_NE(GetEditArmyPackage(GetEditDataBlock()), nullptr);
    ASSERT_NE(GetInfluenceNameTable(), nullptr);
    Reset();
  }
  // The realm of the header, the package pending and announced.
  static void Reset() {
    // Blank army records are written over all the received slots, the reserved one included, so
    // that a force installed or planted by an earlier case is not found as already carried.
    for (int32_t slot = kFirstReceivedSlot; slot <= kReservedReceivedSlot; ++slot) {
      RealmArmyRecord army;
      InitRealmArmyRecord(&army);
      CopyRealmArmy(GetEditOfficerTable(), slot, &army);
    }
    Free(kReservedReceivedSlot);
    // Slot 33, for example, gets ruler 103 and through Lead the home land 3.
    for (int32_t slot = kFirstReceivedSlot; slot <= kLastReceivedSlot; ++slot) Lead(slot, 100 + slot - 30);
    // An edit place and its officer lie 850 apart: place 855 is officer 1705. State 1 puts them
    // all in play before two are taken out again.
    for (int32_t place = 852; place <= 1157; ++place) OfficerAt(place + 850)->live.state = 1;
    // Two different states, 4 and -1, are used on purpose: both must count as out of the realm and
    // so as free numbers.
    OfficerAt(855 + 850)->live.state = 4;
    OfficerAt(857 + 850)->live.state = -1;
    *Package() = Received();
    // All bits are set so that a release can be seen to clear only the high byte; the low byte
    // must survive it.
    GetAutoFetchState().received = 0xFFFF;
    GetAutoFetchState().fetched[AUTO_FETCH_ARMY] = 1;
    GetStartupGameRecord()->mode = kStartupModeNormalPlay;
    SetRandomSeed(kSeed);
  }
  void TearDown() override {
    // The fetch state and the startup record are globals outside the realm, so they are put back
    // to their defaults here.
    GetAutoFetchState() = AutoFetchState{};
    *GetStartupGameRecord() = StartupGameRecord{};
    RealmWorld::TearDown();
  }
  static void Lead(int32_t slot, int32_t ruler) {
    Serve(ruler, slot);
    InfluenceAt(slot)->leader = static_cast<int16_t>(ruler);
    // The home land also stands for the colour, slot 30 having 0 and slot 38 having 8, so freeing
    // a slot frees its colour as well.
    InfluenceAt(slot)->homeLand = static_cast<int16_t>(slot - 30);
  }
  // A leader of -1 is all that makes a slot free. The old home land stays in the record, so it
  // must not count as taken once the leader is gone.
  static void Free(int32_t slot) { InfluenceAt(slot)->leader = -1; }
  static EditArmyPackage* Package() { return GetEditArmyPackage(GetEditDataBlock()); }
  // A valid force "Band" of two officers with a soldier and a flag design
  // but no horse.
  static EditArmyPackage Received(uint16_t word = kReceivedValidBits) {
    EditArmyPackage package;
    InitEditArmyPackage(&package);
    package.army.armyWord = word;
    std::strncpy(package.army.name, "Band", sizeof package.army.name - 1);
    // These two words, together with the flags, identify the force; the carried case below plants
    // the same values in a realm army record.
    StoreEditBits64(package.army.bits40, 0x1122334455667788ull);
    StoreEditBits64(package.army.bits48, 0x99AABBCCDDEEFF00ull);
    // Only the first two officer entries are put in use. The names A and B show later which entry
    // went to which place.
    for (int32_t i = 0; i < 2; ++i) {
      EditOfficerRecord& officer = package.officers[i];
      officer.data.flags = 1;
      officer.data.name[0] = static_cast<char>('A' + i);
      // The officer the sender made it for.
      officer.appearance.officer = 12;
    }
    SetEditSoldierInUse(&package.soldier, true);
    SetEditFlagInUse(&package.flag, true);
    package.soldier.bytes[0] = 77;
    return package;
  }
  static int32_t Ruler(int32_t slot) { return InfluenceAt(slot)->leader; }
};

// Both 33 and 35 are free, so the lower slot must win and 35 stay empty. The free places 855 and
// 857 are not neighbours, which shows that the places in play between them are skipped.
TEST_F(ReceivedInfluence, AForceTakesTheFirstFreeSlotWithItsOfficersDesignsNameAndColour) {
  Free(33);
  Free(35);
  // One step of the shared generator, wrapping at 32 bits, of which the upper half is used. Seed
  // 4242 gives 59391, and 59391 modulo 24 is land 15. Both officers are expected there, so only
  // one draw is made.
  const uint32_t land = (kSeed * 1103515245u + 12345u) >> 16;
  // A mark on the officer whom the sender named in the appearance; it must still be there after
  // the looks have been stored under the new numbers.
  OfficerAt(12)->master.byteD = 5;
  InsertReceivedInfluence();

  ASSERT_EQ(Ruler(33), 1705);
  EXPECT_EQ(Ruler(35), -1);
  const InfluenceRecord* force = InfluenceAt(33);
  // Name records are numbered 16 above the slot, so slot 33 uses record 49.
  EXPECT_EQ(force->nameId, 33 + 16);
  EXPECT_STREQ(GetInfluenceName(GetInfluenceNameRecord(GetInfluenceNameTable(), 33 + 16)), "Band");
  // Colours 0..8 are taken by 30..38 but 3 and 5 are free again.
  EXPECT_EQ(force->homeLand, 3);
  EXPECT_EQ(force->colour, GetHomeLandColour(3));
  EXPECT_EQ(force->resources.counter0, 1000);
  EXPECT_EQ(force->resources.counter1, 1000);
  EXPECT_EQ(force->resources.counter2, 1000);
  EXPECT_EQ(force->scenarioValue, 1);
  EXPECT_EQ(force->second, -1);

  const struct {
    int32_t officer;
    int8_t position;
    int16_t leader;
  } members[] = {{1705, 7, -1}, {1707, 8, 1705}};
  for (const auto& member : members) {
    const OfficerStateBlock& live = OfficerAt(member.officer)->live;
    EXPECT_EQ(live.state, 1) << member.officer;
    EXPECT_EQ(live.officerClass, member.position) << member.officer;
    EXPECT_EQ(live.link, member.leader) << member.officer;
    EXPECT_EQ(live.influence, 33) << member.officer;
    EXPECT_EQ(live.extra, static_cast<int8_t>(land % 24)) << member.officer;
    // Soldier and banner from the slot's designs; no horse came.
    EXPECT_EQ(live.styles[0], 33);
    EXPECT_EQ(live.styles[1], -1);
    EXPECT_EQ(live.styles[2], 33);
  }
  // The edit entries and the looks name the officers of their places; the
  // officer the sender named keeps its own record.
  EXPECT_EQ(GetEditOfficerEntry(GetEditOfficerTable(), 855)->name[0], 'A');
  EXPECT_EQ(GetEditOfficerEntry(GetEditOfficerTable(), 857)->name[0], 'B');
  EXPECT_EQ(GetCharacterRecord(GetCharacterTable(), 1705)->officer, 1705);
  EXPECT_EQ(GetCharacterRecord(GetCharacterTable(), 1707)->officer, 1707);
  EXPECT_EQ(OfficerAt(12)->master.byteD, 5);

  const RealmArmyRecord* army = GetRealmArmy(GetEditOfficerTable(), 33);
  EXPECT_EQ(army->soldierIndex, 33);
  // The missing horse is 255 in the army record, whereas the officers' styles above hold -1 for
  // it.
  EXPECT_EQ(army->horseIndex, 255);
  EXPECT_EQ(army->flagIndex, 33);
  EXPECT_EQ(GetRealmArmyOfficer(army, 0), 855);
  EXPECT_EQ(GetRealmArmyOfficer(army, 1), 857);
  EXPECT_EQ(GetRealmEditSoldier(GetEditOfficerTable(), 33)->bytes[0], 77);

  // Released: the exchange may fetch the next army; the officer mark stays.
  EXPECT_EQ(Package()->army.armyWord, 0);
  // 0xFFFF becomes 0x00FF: the release clears the army's byte and leaves the other.
  EXPECT_EQ(GetAutoFetchState().received, 0x00FF);
  EXPECT_EQ(GetAutoFetchState().fetched[AUTO_FETCH_ARMY], 0);
}

// Being installed and being released are separate results. A force already carried or with an
// incomplete valid mark is dropped without a place, while a package that is unannounced, met in
// another mode or without any slot is kept. Slot 39 is used only when asked for, and a force
// asking for it falls back to 31 when it is taken.
TEST_F(ReceivedInfluence, TheGatesDecideWhereAForceGoesAndWhetherThePackageIsReleased) {
  const struct Case {
    const char* name;
    uint8_t mode;
    uint16_t announced;
    uint16_t word;
    int32_t freeSlot;  // one of 30..38 made free, -1 none
    bool reservedFree;
    bool carriedBy34;
    int32_t installedIn;  // -1 nowhere
    bool released;
  } cases[] = {
      {"normal", 0, 0xFF00, kReceivedValidBits, 31, true, false, 31, true},
      {"asks for 39", 0, 0xFF00, kReceivedValidBits | kReceivedForReservedSlot, 31, true, false, 39, true},
      {"asks for 39, 39 taken", 0, 0xFF00, kReceivedValidBits | kReceivedForReservedSlot, 31, false, false, 31, true},
      {"only 39 free, not asked", 0, 0xFF00, kReceivedValidBits, -1, true, false, -1, true},
      {"only 39 free, asked", 0, 0xFF00, kReceivedValidBits | kReceivedForReservedSlot, -1, true, false, 39, true},
      {"no slot at all", 0, 0xFF00, kReceivedValidBits, -1, false, false, -1, false},
      {"not announced", 0, 0x0000, kReceivedValidBits, 31, true, false, -1, false},
      {"another mode", 1, 0xFF00, kReceivedValidBits, 31, true, false, -1, false},
      {"one valid bit", 0, 0xFF00, 0x0001, 31, true, false, -1, true},
      {"carried already", 0, 0xFF00, kReceivedValidBits, 31, true, true, -1, true},
  };
  for (const Case& c : cases) {
    // Must come first in each pass: an earlier case may have brought officer 1705 into play, and
    // the lines after it then change only what this case needs.
    Reset();
    GetStartupGameRecord()->mode = c.mode;
    GetAutoFetchState().received = c.announced;
    *Package() = Received(c.word);
    if (c.freeSlot >= 0) Free(c.freeSlot);
    if (!c.reservedFree) Lead(39, 139);
    if (c.carriedBy34) {
      RealmArmyRecord carried;
      InitRealmArmyRecord(&carried);
      // The realm record keeps only the low byte of the army word, so the planted copy is cut in
      // the same way.
      carried.flags = static_cast<uint8_t>(c.word);
      StoreEditBits64(carried.bits0, LoadEditBits64(Package()->army.bits40));
      StoreEditBits64(carried.bits32, LoadEditBits64(Package()->army.bits48));
      CopyRealmArmy(GetEditOfficerTable(), 34, &carried);
    }
    InsertReceivedInfluence();
    // Slots 31 and 39 are the only ones a case ever frees, so checking both also shows that the
    // force did not land in the wrong one.
    for (const int32_t slot : {31, 39}) {
      const bool expected = slot == c.installedIn;
      EXPECT_EQ(Ruler(slot) == 1705, expected) << c.name << " slot " << slot;
    }
    EXPECT_EQ(Package()->army.armyWord == 0, c.released) << c.name;
    // An unannounced package has a clear high byte from the start, so that case passes here
    // without a release.
    EXPECT_EQ((GetAutoFetchState().received & 0xFF00) == 0, c.released || c.announced == 0) << c.name;
  }
}

// Both identity words are zero, and the force must still be installed. The same package counts as
// carried only after slot 32 has taken it.
TEST_F(ReceivedInfluence, AForceWithoutAnIdentityIsNotTakenForOneThatTheEmptySlotsCarry) {
  Free(32);
  StoreEditBits64(Package()->army.bits40, 0);
  StoreEditBits64(Package()->army.bits48, 0);
  InsertReceivedInfluence();
  EXPECT_EQ(Ruler(32), 1705);
  // Once installed, the same force is carried by slot 32.
  *Package() = Received();
  // Received() fills in its usual identity again, so both words have to be cleared a second time
  // for the package to match the installed force.
  StoreEditBits64(Package()->army.bits40, 0);
  StoreEditBits64(Package()->army.bits48, 0);
  EXPECT_TRUE(IsReceivedInfluenceCarried(Package()));
}

TEST_F(ReceivedInfluence, AForceWithoutAPlaceableOfficerIsNotInstalled) {
  // The numbers 851 and 1158 lie just outside the places 852 to 1157, and -1 stands for no number,
  // so none of the entries can be placed.
  const int32_t none[kReceivedOfficers] = {-1, 851, 1158, -1, -1, -1, -1, -1, -1, -1};
  Free(32);
  const InfluenceRecord before = *InfluenceAt(32);
  EXPECT_FALSE(InstallReceivedInfluence(32, none, Package()));
  // The whole record is compared byte by byte, so even a partial write made before the refusal
  // would be found.
  EXPECT_EQ(std::memcmp(&before, InfluenceAt(32), sizeof before), 0);
  EXPECT_EQ(GetRandomSeed(), kSeed) << "no land is drawn";
  // Slot 40 is one past the reserved slot 39. This call and the one with a null package must be
  // refused as well.
  EXPECT_FALSE(InstallReceivedInfluence(40, none, Package()));
  EXPECT_FALSE(InstallReceivedInfluence(32, none, nullptr));
}

TEST_F(ReceivedInfluence, OfficerEntriesOutOfUseAreSkippedAndTheFirstInUseLeads) {
  // A number belongs to the package entry of the same index: 855 to entry 0, 857 to entry 1 and
  // 858 to entry 2.
  const int32_t numbers[kReceivedOfficers] = {855, 857, 858, -1, -1, -1, -1, -1, -1, -1};
  Package()->officers[0].data.flags = 0;
  Package()->officers[2].data.flags = 1;
  Free(36);
  ASSERT_TRUE(InstallReceivedInfluence(36, numbers, Package()));
  // Entry 0 is out of use, so the lead passes to entry 1 and thus to officer 1707. Place 855 is
  // not handed on to the next entry, and 1708 links to the new leader.
  EXPECT_EQ(Ruler(36), 1707);
  EXPECT_EQ(OfficerAt(1705)->live.state, 4) << "its entry was not in use";
  EXPECT_EQ(OfficerAt(1707)->live.officerClass, 7);
  EXPECT_EQ(OfficerAt(1708)->live.officerClass, 8);
  EXPECT_EQ(OfficerAt(1708)->live.link, 1707);
}

}  // namespace received_influence_test
