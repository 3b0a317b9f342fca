/*
 * Builds member records for two sides, passes them to FillBattleSides, and reads back the setup's
 * slots and side totals along with the money left in the purses. Further tests cover the role
 * flags of a record, the command header, the plan for each command id, and the land and members
 * taken from a command's steps. The setup, the battle request, the purses and the officers live
 * outside the fixture, so they are put back between tests and between table rows. Officers and the
 * request's pendingFlag have to be in place before the fill, because its result depends on them.
 * The second fixture writes setup slots by hand and runs ApplyNetworkBattleSlot on them without a
 * record.
 */
#include "game/realm/realm_battle_setup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/battle_member_record.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/battle_member_checks.h"
#include "tests/game/realm/realm_world.h"

namespace {

using realm_world::InfluenceAt;
using realm_world::OfficerAt;

constexpr int32_t kFillPlayer = 10;
// Larger than the troops charged in the purse tests, so a purse stays above zero and the
// difference from 5000 is exactly what was paid. The clamp test sets its own balance instead.
constexpr int32_t kFillStartMoney = 5000;

// Holds the world the tests run in and one member record for each side. The base class must be set
// up first and torn down last, as the setup, purses and officers used here are reached through it.
class RealmBattleSetupTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    setup_ = GetBattleSetup();
    // A failed ASSERT returns from SetUp, so Reset() does not run without a setup.
    ASSERT_NE(setup_, nullptr);
    Reset();
  }
  // Also called for each row of the payment table, since charges would otherwise add up. It
  // refills only the purses of influences 3 and 5. It does not touch the setup or an officer's own
  // money, which Officer() refills.
  void Reset() {
    GetBattleRequest()->pendingFlag = 0;
    InitBattleMemberRecord(&first_);
    InitBattleMemberRecord(&second_);
    for (int32_t influence : {3, 5}) GetInfluencePurse(influence)->counter1 = kFillStartMoney;
  }
  void TearDown() override {
    // The request outlives the fixture, and a flag left set would turn the next fill into one with
    // a waiting request.
    GetBattleRequest()->pendingFlag = 0;
    RealmWorld::TearDown();
  }
  // An officer with a person of `influence` (-1 none), its own money and
  // a loadout that tells it apart.
  static void Officer(int32_t officer, int32_t influence, int8_t position = 5) {
    Serve(officer, influence);
    OfficerAt(officer)->live.officerClass = position;
    OfficerAt(officer)->live.counters.counter1 = kFillStartMoney;
    // Officer 30 gets 30..35 and officer 31 gets 31..36, so a copied value shows both its officer
    // and its place. The remainder keeps values within int8_t, but officers 50 apart, such as 30
    // and 80, get the same loadout.
    for (int32_t j = 0; j < 6; ++j) OfficerAt(officer)->live.byteGroup[j] = static_cast<int8_t>(officer % 50 + j);
  }
  static int32_t Money(int32_t officer) { return OfficerAt(officer)->live.counters.counter1; }

  BattleSetup* setup_ = nullptr;
  // first_ is passed as side 0 and second_ as side 1.
  BattleMemberRecord first_;
  BattleMemberRecord second_;
};

// Who pays a member's troops, on which side.
TEST_F(RealmBattleSetupTest, EachMemberPaysItsTroopsFromThePurseOfItsInfluence) {
  struct Case {
    const char* name;
    int32_t side;
    int32_t officer;
    int32_t influence;
    int32_t influencePaid;  // taken from influence 3
    int32_t ownPaid;        // taken from the officer's own purse
  };
  // The two player rows differ only in side: without an influence the player pays from its own
  // purse on side 0 and nothing on side 1. The last row shows that another officer without an
  // influence does not pay this way.
  const Case cases[] = {
      {"influence side 0", 0, 20, 3, 300, 0},
      {"influence side 1", 1, 20, 3, 300, 0},
      {"influence 42 pays nothing", 0, 21, 42, 0, 0},
      {"player without influence, side 0", 0, kFillPlayer, -1, 0, 300},
      {"player without influence, side 1", 1, kFillPlayer, -1, 0, 0},
      {"other officer without influence", 0, 22, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    SetPlayerOfficer(kFillPlayer);
    Officer(kFillPlayer, -1, 9);
    // Comes after the player's own setup because in two rows c.officer is the player, and the
    // later call then decides its position and money.
    Officer(c.officer, c.influence);
    BattleMemberRecord* record = c.side == 0 ? &first_ : &second_;
    // The values are the officer, the troops, the value that becomes the slot's kind, and the role
    // flags.
    record->slots[2] = {static_cast<int16_t>(c.officer), 300, 0, kMemberRoleGeneral};
    ASSERT_TRUE(FillBattleSides(&first_, &second_));
    EXPECT_EQ(GetSlotOfficer(setup_, c.side, 2), c.officer);
    EXPECT_EQ(GetSlotFirstValue(setup_, c.side, 2), 300);
    EXPECT_EQ(GetSlotSecondValue(setup_, c.side, 2), 300);
    // Reset() leaves the setup alone, so an exact 300 in consecutive rows for the same side also
    // shows that a fill does not add to the previous total.
    EXPECT_EQ(GetSideValue(setup_, c.side), 300);
    EXPECT_EQ(GetSideValue(setup_, 1 - c.side), 0);
    EXPECT_EQ(GetInfluencePurse(3)->counter1, kFillStartMoney - c.influencePaid);
    EXPECT_EQ(Money(c.officer), kFillStartMoney - c.ownPaid);
  }
}

TEST_F(RealmBattleSetupTest, CopiedMembersCarryTheirFlagValuePositionAndLoadout) {
  SetPlayerOfficer(kFillPlayer);
  Officer(30, 3, 4);
  Officer(31, 5, 6);
  first_.slots[0] = {30, 120, 1, 0x06};
  first_.slots[1] = {31, 80, 0, 0x01};
  first_.slots[3] = {2000, 500, 0, 0};  // no person: the slot stays as reset
  second_.slots[19] = {31, 10, 4, 0};
  ASSERT_TRUE(FillBattleSides(&first_, &second_));
  const BattleSlot* slot = GetBattleSlot(setup_, 0, 0);
  EXPECT_EQ(slot->flags, 0x06);
  EXPECT_EQ(slot->kind, 1);
  EXPECT_EQ(slot->pairBytes[0], 4);
  // The six loadout places are split: places 0 and 1 are packed into slotValue, low byte first,
  // and places 2..5 go to bytes[0..3]. For officer 30 that is 30 and 31 here, then 32..35.
  EXPECT_EQ(slot->slotValue, 30 | 31 << 8);
  EXPECT_EQ(slot->bytes[0], 32);
  EXPECT_EQ(slot->bytes[3], 35);
  EXPECT_EQ(GetSlotOfficer(setup_, 0, 3), -1);
  // 120 + 80; the 500 troops of the slot without a person are not counted.
  EXPECT_EQ(GetSideValue(setup_, 0), 200);
  EXPECT_EQ(GetInfluencePurse(3)->counter1, kFillStartMoney - 120);
  // Officer 31 stands on both sides and its influence is charged for each slot: 5000 - 80 - 10 =
  // 4910.
  EXPECT_EQ(GetInfluencePurse(5)->counter1, kFillStartMoney - 80 - 10);
  // The reserve slots 10..19 take flag 5 whatever the record said.
  EXPECT_EQ(GetSlotFlags(setup_, 1, 19), kReserveMemberFlag);
  EXPECT_EQ(GetSlotKind(setup_, 1, 19), 4);
  // An empty reserve slot takes the flag too, while slot 9, just below the reserve range, keeps 0.
  EXPECT_EQ(GetSlotFlags(setup_, 0, 10), kReserveMemberFlag);
  EXPECT_EQ(GetSlotFlags(setup_, 0, 9), 0);
}

TEST_F(RealmBattleSetupTest, TroopsAreTakenEvenBelowZeroDownToTheClamp) {
  Officer(40, 3);
  GetInfluencePurse(3)->counter1 = -999'000;
  second_.slots[0] = {40, 5000, 0, 0};
  ASSERT_TRUE(FillBattleSides(&first_, &second_));
  // -999000 - 5000 would be -1004000, so the balance stops at -999999. The side still receives all
  // 5000 troops, whatever the purse could cover.
  EXPECT_EQ(GetInfluencePurse(3)->counter1, -999'999);
  EXPECT_EQ(GetSideValue(setup_, 1), 5000);
}

TEST_F(RealmBattleSetupTest, AWaitingRequestHandsSlotEightToTheHandedOverMemberAndEmptiesNine) {
  SetPlayerOfficer(kFillPlayer);
  Officer(kFillPlayer, 3, 4);
  Officer(50, 3);
  Officer(51, 5);
  Officer(52, 5);
  first_.slots[0] = {50, 100, 0, 0};
  // The third value, 1, marks this member as the one to hand over; slot 0 has 0 there and is
  // passed by.
  first_.slots[1] = {kFillPlayer, 250, 1, 0};
  first_.slots[8] = {51, 400, 0, 0};
  first_.slots[9] = {52, 400, 0, 0};
  GetBattleRequest()->pendingFlag = 1;
  ASSERT_TRUE(FillBattleSides(&first_, &second_));
  const BattleSlot* eight = GetBattleSlot(setup_, 0, 8);
  // The record leaves slot 7 empty, so it shows the officer value a reset slot has. Officer 51
  // from the record must not appear in slot 8.
  EXPECT_EQ(eight->officer, GetBattleSlot(setup_, 0, 7)->officer);  // as reset
  EXPECT_EQ(eight->firstValue, 250);
  EXPECT_EQ(eight->secondValue, 250);
  EXPECT_EQ(eight->kind, 2);
  EXPECT_EQ(eight->slotValue, GetBattleSlot(setup_, 0, 1)->slotValue);
  EXPECT_EQ(eight->bytes[2], GetBattleSlot(setup_, 0, 1)->bytes[2]);
  const BattleSlot* nine = GetBattleSlot(setup_, 0, 9);
  EXPECT_EQ(nine->officer, -1);
  EXPECT_EQ(nine->kind, -1);
  EXPECT_EQ(nine->flags, 0);
  EXPECT_EQ(nine->firstValue, 0);
  // The copy counts in the side but the purse pays the player's troops once.
  EXPECT_EQ(GetSideValue(setup_, 0), 100 + 250 + 250);
  EXPECT_EQ(GetInfluencePurse(3)->counter1, kFillStartMoney - 350);
  // Officers 51 and 52 belong to influence 5. Its full purse shows that the record's entries for
  // slots 8 and 9 are neither placed nor charged while a request waits.
  EXPECT_EQ(GetInfluencePurse(5)->counter1, kFillStartMoney);
}

// With no member of value 1 to hand over, slot 8 keeps its reset troops
// and the side's total holds only the troops of real members.
TEST_F(RealmBattleSetupTest, AWaitingRequestWithoutAHandedOverMemberAddsNoTroops) {
  Officer(50, 3);
  first_.slots[0] = {50, 100, 0, 0};
  GetBattleRequest()->pendingFlag = 1;
  ASSERT_TRUE(FillBattleSides(&first_, &second_));
  // Slot 8 is marked with kind 2 even when there is no member to copy into it.
  EXPECT_EQ(GetBattleSlot(setup_, 0, 8)->kind, 2);
  EXPECT_EQ(GetSideValue(setup_, 0), 100);
}

TEST_F(RealmBattleSetupTest, SupportValuesComeFromTheInfluenceOfSlotEight) {
  // Officer 60 is tied to influence 5 here, while slot 8 holds officer 61. Finding 60's styles in
  // the setup shows that they are reached through the member's influence and not read from the
  // member.
  realm_world::RuleFrom(5, 60, 2);
  Officer(61, 5);
  InfluenceAt(5)->colour = 9;
  for (int32_t j = 0; j < 3; ++j) OfficerAt(60)->live.styles[j] = static_cast<int8_t>(20 + j);
  // Index 0 is the side's own colour and index 1 the supporting one, which falls back to index 0
  // when slot 8 brings no influence.
  SetSideColour(setup_, 1, 0, 4);
  first_.slots[8] = {61, 10, 0, 0};
  // Read before the fill, so that the last check can tell an untouched value from a rewritten one.
  const int32_t untouchedLook = GetSideIdPair(setup_, 1, 0, true);
  ASSERT_TRUE(FillBattleSides(&first_, &second_));
  EXPECT_EQ(GetSideColour(setup_, 0, 1), 9);
  for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(GetSideIdPair(setup_, 0, j, true), 20 + j);
  // A side without a supporting influence takes its own colour.
  EXPECT_EQ(GetSideColour(setup_, 1, 1), 4);
  EXPECT_EQ(GetSideIdPair(setup_, 1, 0, true), untouchedLook);
}

TEST_F(RealmBattleSetupTest, WithoutARecordNothingIsWritten) {
  Officer(70, 3);
  first_.slots[0] = {70, 100, 0, 0};
  // A marker: a fill that reset the side or added the 100 troops before checking its arguments
  // would change the 77.
  SetSideValue(setup_, 0, 77);
  EXPECT_FALSE(FillBattleSides(&first_, nullptr));
  EXPECT_FALSE(FillBattleSides(nullptr, &second_));
  EXPECT_EQ(GetSideValue(setup_, 0), 77);
  EXPECT_EQ(GetInfluencePurse(3)->counter1, kFillStartMoney);
}

TEST_F(RealmBattleSetupTest, ControlAndDeployFlagsByBattleType) {
  SetPlayerOfficer(kFillPlayer);
  Officer(kFillPlayer, 3);
  Officer(80, 3);
  Officer(81, 3);
  struct Case {
    int32_t battleType;
    bool clearing;
    uint8_t player, general, plain, reserve;  // the flag bytes afterwards
  };
  // Members: slot 0 the player, slot 1 a general, slot 2 a plain member,
  // slot 12 a reserve member; each starts with the flags in `start`.
  const Case cases[] = {
      {0, false, 0x05, 0x07, 0x00, 0x01},
      {10, false, 0x05, 0x07, 0x01, 0x01},
      {12, false, 0x05, 0x07, 0x05, 0x05},
      {6, true, 0x04, 0x06, 0x00, 0x00},
      {7, false, 0x05, 0x07, 0x00, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.battleType);
    // Built anew for each row because both calls change the roles in place, and the expected bytes
    // are their combined result.
    BattleMemberRecord record;
    InitBattleMemberRecord(&record);
    record.slots[0] = {kFillPlayer, 0, 1, 0x04};
    record.slots[1] = {80, 0, 0, kMemberRoleGeneral | 0x01};
    record.slots[2] = {81, 0, 0, 0x05};
    // Officer 81 is also in slot 2. For type 0 slot 2 loses bit 0x01 and slot 12 gains it, so the
    // outcome follows the slot and not the officer.
    record.slots[12] = {81, 0, 0, 0x04};
    SetMemberControlFlags(&record, c.battleType, c.clearing);
    SetMemberDeployFlags(&record, c.battleType);
    EXPECT_EQ(record.slots[0].role, c.player);
    EXPECT_EQ(record.slots[1].role, c.general);
    EXPECT_EQ(record.slots[2].role, c.plain);
    EXPECT_EQ(record.slots[12].role, c.reserve);
  }
  SetMemberControlFlags(nullptr, 0);
  SetMemberDeployFlags(nullptr, 0);
}

TEST_F(RealmBattleSetupTest, TheHeaderKeepsTheLandsItCanHold) {
  struct Case {
    int32_t land;
    int32_t storedLand;
    int32_t stageLand;  // -1: left as it stood
  };
  // 179 is the last land here that also reaches the stage word; 180 is still stored as the land
  // but leaves that word alone. Both -1 and 300 are stored as 255. Keeping just the low byte of
  // 300 would have given 44.
  const Case cases[] = {{5, 5, 5}, {179, 179, 179}, {180, 180, -1}, {-1, 255, -1}, {300, 255, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.land);
    // Without this the stage word would still hold 179 from an earlier row, and the rows expecting
    // -1 would fail.
    ResetBattleSetup(setup_);
    BattleCommandHeader header;
    header.battleMode = 2;
    header.battleLand = c.land;
    header.landSlot = 43;
    header.battleType = 12;
    header.holderSide = 1;
    header.battleFlag = 1;
    WriteBattleCommandHeader(setup_, header);
    EXPECT_EQ(GetBattleLand(), c.storedLand);
    EXPECT_EQ(GetSetupParamSecondWord(setup_), c.stageLand);
    EXPECT_EQ(GetSetupParamThirdWord(setup_), 43);
    EXPECT_EQ(GetSetupParamFirstWord(setup_), 2);
    EXPECT_EQ(GetBattleType(setup_), 12);
    EXPECT_EQ(GetSetupParamByteA(setup_), 1);
    EXPECT_EQ(GetSetupParamByteB(setup_), 1);
    // The winner's byte and the break-away byte belong to the battle.
    EXPECT_EQ(GetSetupParamByte(setup_, 0), -1);
    EXPECT_EQ(GetSetupParamByteC(setup_), 0);
  }
  WriteBattleCommandHeader(nullptr, BattleCommandHeader{});
}

TEST_F(RealmBattleSetupTest, EachBattleCommandHasItsPlanAndOthersNone) {
  struct Case {
    int32_t id;
    int32_t type, mode;
    bool onStepLand;
    int8_t holderSide;
  };
  const Case cases[] = {
      {44, 8, 0, false, 2},  {45, 8, 0, false, 2},  {46, 6, 0, false, 0},
      {48, 0, 0, true, kHolderSideByHolder},        {49, 1, 1, true, 2},
      {50, 10, 2, true, 2},  {51, kBattleValueByRoutine, kBattleValueByRoutine, true, kHolderSideByHolder},
      {52, 12, kBattleValueByRoutine, false, 2},    {53, 2, 0, false, 2},
      {54, 4, 0, true, kHolderSideByHolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BattleCommandPlan plan{};
    ASSERT_TRUE(GetBattleCommandPlan(c.id, &plan));
    EXPECT_EQ(plan.battleType, c.type);
    EXPECT_EQ(plan.battleMode, c.mode);
    EXPECT_EQ(plan.onStepLand, c.onStepLand);
    EXPECT_EQ(plan.holderSide, c.holderSide);
  }
  // 47 is a gap inside the range of known ids; the others lie outside 44..54. The 99 placed in the
  // plan shows that a refused id leaves the caller's battleType as it was.
  for (int32_t id : {-1, 43, 47, 55, 1000}) {
    SCOPED_TRACE(id);
    BattleCommandPlan plan{99, 99, true, 9};
    EXPECT_FALSE(GetBattleCommandPlan(id, &plan));
    EXPECT_EQ(plan.battleType, 99);
  }
  // 44 is a known id, so the null plan alone causes the refusal.
  EXPECT_FALSE(GetBattleCommandPlan(44, nullptr));
}

using battle_member_checks::DescribeStep;

TEST_F(RealmBattleSetupTest, TheCommandsStepsGiveTheLandAndTheMembers) {
  struct Case {
    const char* name;
    int32_t kinds[3];
    int32_t land;           // what GetStepLand finds
    int32_t membersFrom;    // the step the members come from, -1 none
  };
  // In these rows a step of kind 5 gives the land, and kinds 7, 14 and 15 give the members. Kinds
  // 1, 2 and 3 give neither. With {1, 5, 5} the land is 12, from step 1, and not 13 from step 2.
  const Case cases[] = {
      {"land then selection", {5, 7, -1}, 11, 1},
      {"the first land step wins", {1, 5, 5}, 12, -1},
      {"a check after the land", {5, 14, -1}, 11, 1},
      {"a second selection", {15, -1, -1}, -1, 0},
      {"no land, no battle step", {1, 2, 3}, -1, -1},
  };
  constexpr int32_t kRow = 53;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three steps are described for each case, with -1 for an unused one, because the cases
    // share one row and would otherwise see kinds left by the case before.
    for (int32_t i = 0; i < 3; ++i) DescribeStep(kRow, i, c.kinds[i]);
    CDominyCmdBase command(0);
    command.commandId = kRow;
    for (int32_t i = 0; i < 3; ++i) {
      InitElementResult(&command.elementResults[i]);
      // Each step gets land 11 + i and officer 100 + i whatever its kind, so the value that comes
      // back names the step it was read from.
      command.elementResults[i].land = 11 + i;
      InitBattleMemberRecord(&command.elementResults[i].members);
      command.elementResults[i].members.slots[0] = {static_cast<int16_t>(100 + i), 7, 1, 0};
    }
    EXPECT_EQ(GetStepLand(&command), c.land);
    BattleMemberRecord members;
    EXPECT_EQ(CollectStepBattleMembers(&command, &members), c.membersFrom >= 0);
    // When no step supplies members, the output must read as empty, with officer -1 in slot 0.
    EXPECT_EQ(members.slots[0].officer, c.membersFrom >= 0 ? 100 + c.membersFrom : -1);
  }
  EXPECT_EQ(GetStepLand(nullptr), -1);
  BattleMemberRecord members;
  EXPECT_FALSE(CollectStepBattleMembers(nullptr, &members));
  EXPECT_EQ(members.slots[0].officer, -1);
}

}  // namespace

// ------------------------------------------------- the network partner's slot

namespace {

constexpr int32_t kNetFirstPlayer = 30;
constexpr int32_t kNetFirstSlot = 3;
constexpr int32_t kNetPartnerSlot = 8;
// Not zero, so that troops added to the total can be told from a total that was overwritten: 1000
// + 400 against 400.
constexpr int32_t kNetSideTotal = 1000;

// Prepares side 0 by hand with a first player in slot 3 and a partner in slot 8, each with
// recognisable values.
class NetworkBattleSlotTest : public RealmBattleSetupTest {
 protected:
  void SetUp() override {
    RealmBattleSetupTest::SetUp();
    ASSERT_TRUE(AllocateEquipItemTable());
    // Has to come before the slots and the total are written, as it would wipe them.
    ResetBattleSetup(setup_);
    SetSideValue(setup_, 0, kNetSideTotal);
    Officer(kNetFirstPlayer, 3);
    BattleSlot* first = Slot(kNetFirstSlot);
    first->officer = kNetFirstPlayer;
    first->firstValue = 400;
    first->kind = 1;
    // Slot 8's own loadout, which places that cannot be handed on keep.
    BattleSlot* partner = Slot(kNetPartnerSlot);
    partner->officer = -1;
    // Place 0 reads 0x61 and place 1 reads 0x62; with the four bytes below, places 0..5 hold
    // 0x61..0x66.
    partner->slotValue = 0x6261;
    for (int32_t j = 0; j < 4; ++j) partner->bytes[j] = static_cast<int8_t>(0x63 + j);
  }
  BattleSlot* Slot(int32_t k) { return GetBattleSlot(setup_, 0, k); }
  // Reads loadout place 0..5 of slot 8 as one row, hiding the split between slotValue and bytes.
  // The cast keeps the sign, so a stored -1 reads as -1 and not 255.
  int32_t Place(int32_t j) {
    const BattleSlot* slot = Slot(kNetPartnerSlot);
    if (j < 2) return static_cast<int8_t>(j == 0 ? slot->slotValue & 0xFF : slot->slotValue >> 8);
    return slot->bytes[j - 2];
  }
  static void ItemKind(int32_t item, int8_t kind) {
    GetTable128Entry(GetEquipItemTable(), item)->byte2 = kind;
  }
};

TEST_F(NetworkBattleSlotTest, ANetworkBattleHandsTheFirstPlayersTroopsAndItemsToSlot8Once) {
  GetBattleRequest()->pendingFlag = 1;
  int8_t* items = OfficerAt(kNetFirstPlayer)->live.byteGroup;
  // Place 1 holds no item and place 3 holds item 12 of kind 6, so slot 8 keeps its own 0x62 and
  // 0x64 there. The other four places take the player's items, including item 13 of kind 5.
  const int8_t held[6] = {10, -1, 11, 12, 13, 14};
  for (int32_t j = 0; j < 6; ++j) items[j] = held[j];
  ItemKind(12, 6);  // an item of kind 6 is not handed on
  ItemKind(13, 5);
  ApplyNetworkBattleSlot();
  ApplyNetworkBattleSlot();  // confirmed a second time: nothing twice
  const BattleSlot* partner = Slot(kNetPartnerSlot);
  EXPECT_EQ(partner->kind, 2);
  EXPECT_EQ(partner->firstValue, 400);
  // Both values come from the player's firstValue; the fixture gives slot 3 no secondValue of its
  // own.
  EXPECT_EQ(partner->secondValue, 400);
  EXPECT_EQ(partner->officer, -1) << "the partner's officer is not written here";
  const int32_t expected[6] = {10, 0x62, 11, 0x64, 13, 14};
  for (int32_t j = 0; j < 6; ++j) EXPECT_EQ(Place(j), expected[j]) << "place " << j;
  // One handover gives 1400; a second call that added the troops again would give 1800.
  EXPECT_EQ(GetSideValue(setup_, 0), kNetSideTotal + 400);
}

TEST_F(NetworkBattleSlotTest, WithoutAFirstPlayersSlotSlot8IsOnlyMarked) {
  GetBattleRequest()->pendingFlag = 1;
  // The first player's slot is recognised by kind 1, so with kind 3 there is nothing to hand on.
  Slot(kNetFirstSlot)->kind = 3;
  const int16_t troops = Slot(kNetPartnerSlot)->firstValue;
  ApplyNetworkBattleSlot();
  EXPECT_EQ(Slot(kNetPartnerSlot)->kind, 2);
  EXPECT_EQ(Slot(kNetPartnerSlot)->firstValue, troops);
  EXPECT_EQ(Place(0), 0x61);
  EXPECT_EQ(GetSideValue(setup_, 0), kNetSideTotal);
}

TEST_F(NetworkBattleSlotTest, OutsideANetworkBattleSlot8IsTakenBackWithItsTroopsAndItemsKept) {
  // pendingFlag is still 0 from Reset(), which makes this the case without a network battle. Kind
  // 2 is the mark a handover leaves, and only the mark is undone: the 77 troops stay and the side
  // total is not lowered.
  Slot(kNetPartnerSlot)->kind = 2;
  Slot(kNetPartnerSlot)->firstValue = 77;
  ApplyNetworkBattleSlot();
  EXPECT_EQ(Slot(kNetPartnerSlot)->kind, -1);
  EXPECT_EQ(Slot(kNetPartnerSlot)->firstValue, 77);
  EXPECT_EQ(Place(0), 0x61);
  EXPECT_EQ(GetSideValue(setup_, 0), kNetSideTotal);
  // A slot of another value outside a network battle is left alone.
  Slot(kNetPartnerSlot)->kind = 1;
  ApplyNetworkBattleSlot();
  EXPECT_EQ(Slot(kNetPartnerSlot)->kind, 1);
}

}  // namespace
