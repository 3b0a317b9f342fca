// Land requests at the month end over a small realm: slots ageing and
// dropped when their months, officer or rules fail; the rows a land may be
// offered; new requests placed into free slots, one officer per request.

#include "game/realm/land_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/land_request_assignment.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

using realm_world::JoinAs;
using realm_world::OfficerAt;

constexpr uint8_t kNoCondition = 64;
constexpr uint32_t kParamChance = 4;

// What a request row says, written at its byte offsets.
struct Row {
  int8_t type = 6;
  uint32_t lands = 0xFFFFFF;
  uint8_t mode = 255;
  uint8_t conditions[3] = {kNoCondition, kNoCondition, kNoCondition};
  uint8_t months = 3;
  int32_t sign = 0;
  uint8_t rules[7] = {0, 0, 0, 0, 0, 0, 0};
};

class LandRequests : public realm_world::RealmParamWorld {
 protected:
  void StartWithChance(int32_t percent) {
    Start({{kParamChance, percent * 1000}});
    RealmCalendarBlock* calendar = GetRealmCalendarBlock();
    ASSERT_NE(calendar, nullptr);
    for (auto& land : calendar->slots) {
      for (RealmCalendarSlot& slot : land) FreeLandSlot(&slot);
    }
    for (int32_t land = 0; land < 24; ++land) {
      RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
      ASSERT_NE(side, nullptr);
      std::fill(std::begin(side->five), std::end(side->five), int8_t{-1});
    }
    // Rows never offered unless a test writes them.
    for (int32_t m = 0; m < 64; ++m) SetRow(m, Row{.type = 16});
    // The player: officer 100 of influence 5.
    JoinAs(100, 5, 1, 10, -1);
    SetPlayerOfficer(100);
    SetRandomSeed(777);
  }
  void TearDown() override {
    SetRandomSeed(0);
    RealmParamWorld::TearDown();
  }
  static void SetRow(int32_t m, const Row& row) {
    StrategyEventRecord* record = GetStrategyEventRecord(GetRealmTable6(), m);
    ASSERT_NE(record, nullptr);
    uint8_t bytes[80] = {};
    std::memcpy(bytes, row.conditions, 3);
    bytes[3] = row.mode;
    bytes[8] = static_cast<uint8_t>(row.type);
    bytes[9] = row.months;
    std::memcpy(bytes + 16, &row.lands, 4);
    std::memcpy(bytes + 65, row.rules, 7);
    std::memcpy(bytes + 44, &row.sign, 4);
    std::memcpy(record, bytes, sizeof bytes);
  }
  // Slot s of land k holds row m for officer o with `months` left.
  static RealmCalendarSlot* Place(int32_t k, int32_t s, int32_t m, int32_t o, uint16_t months) {
    RealmCalendarSlot* slot = GetLandRequestSlot(k, s);
    slot->words[0] = static_cast<uint16_t>(static_cast<int16_t>(o));
    slot->words[1] = months;
    slot->bytes[3] = static_cast<uint8_t>(m);
    return slot;
  }
  static int32_t UsedSlots() {
    int32_t used = 0;
    for (int32_t k = 0; k < 24; ++k) {
      for (int32_t s = 0; s < 8; ++s) used += IsLandRequestSet(GetLandRequestSlot(k, s)) ? 1 : 0;
    }
    return used;
  }
  static bool Check(int32_t m, int32_t land, LandRequestCandidateRecord* out, std::vector<int32_t> officers = {}) {
    return CheckLandRequest(m, land, out, officers.data(), static_cast<int32_t>(officers.size()));
  }
};

TEST_F(LandRequests, AgeingDropsASlotInTheMonthItsLastMonthEnds) {
  StartWithChance(0);
  SetRow(0, Row{});
  RealmCalendarSlot* last = Place(2, 0, 0, -1, 1);
  RealmCalendarSlot* more = Place(2, 1, 0, -1, 3);
  AgeLandSlots();
  EXPECT_FALSE(IsLandRequestSet(last));
  EXPECT_EQ(GetLandSlotOfficer(last), -1);
  EXPECT_EQ(last->bytes[2], 255);
  EXPECT_EQ(static_cast<int16_t>(last->words[2]), -1);
  EXPECT_EQ(GetLandSlotMonthsLeft(more), 2);
  EXPECT_EQ(GetLandSlotRow(more), 0);
}

TEST_F(LandRequests, ValidationDropsSlotsWhoseOfficerOrRulesNoLongerHold) {
  StartWithChance(0);
  // Land 3 held by ruler 20 of influence 2; land 4 held by the player; land
  // 6 borders land 4, land 7 borders nothing of the player's.
  JoinAs(20, 2, 1, 3, -1);
  SetLandHolder(3, 20);
  SetLandHolder(4, 100);
  GetRealmTable2Record(GetRealmTable2(), 6)->five[0] = 4;
  JoinAs(21, 2, 5, 3, 20);
  SetRow(0, Row{.type = 3});
  SetRow(1, Row{.type = 1});
  SetRow(2, Row{.type = 6, .rules = {0, 0, 4, 0, 0, 0, 0}});
  SetRow(3, Row{.type = 6, .rules = {5, 0, 0, 0, 0, 0, 0}});

  RealmCalendarSlot* ruler = Place(3, 0, 0, 20, 5);
  RealmCalendarSlot* member = Place(3, 1, 1, 21, 5);
  RealmCalendarSlot* beside = Place(6, 0, 2, -1, 5);
  RealmCalendarSlot* far = Place(7, 0, 2, -1, 5);
  RealmCalendarSlot* foreignRuler = Place(3, 2, 3, -1, 5);
  RealmCalendarSlot* ownLand = Place(4, 0, 3, -1, 5);
  // A 4 and a 5 in the row's reward bytes and the word after them are no
  // slot rules: the slot stays although land 7 borders nothing of the
  // player's and land 4 is the player's own.
  SetRow(4, Row{.type = 6});
  {
    StrategyEventRecord* record = GetStrategyEventRecord(GetRealmTable6(), 4);
    const uint8_t notRules[7] = {4, 5, 4, 5, 4, 5, 4};
    std::memcpy(reinterpret_cast<uint8_t*>(record) + 21, notRules, sizeof notRules);
  }
  RealmCalendarSlot* otherBytesFar = Place(7, 1, 4, -1, 5);
  RealmCalendarSlot* otherBytesOwn = Place(4, 1, 4, -1, 5);
  ValidateLandSlots();
  EXPECT_TRUE(IsLandRequestSet(otherBytesFar));
  EXPECT_TRUE(IsLandRequestSet(otherBytesOwn));
  EXPECT_TRUE(IsLandRequestSet(ruler));
  EXPECT_TRUE(IsLandRequestSet(member));
  EXPECT_TRUE(IsLandRequestSet(beside));
  EXPECT_FALSE(IsLandRequestSet(far));
  EXPECT_TRUE(IsLandRequestSet(foreignRuler));
  EXPECT_FALSE(IsLandRequestSet(ownLand));

  SetOfficerPosition(20, 4);      // the ruler steps down
  OfficerAt(21)->live.state = 0;  // the member leaves play
  ValidateLandSlots();
  EXPECT_FALSE(IsLandRequestSet(ruler));
  EXPECT_FALSE(IsLandRequestSet(member));
  EXPECT_FALSE(IsLandRequestSet(foreignRuler));  // land 3's holder is no ruler now
}

TEST_F(LandRequests, RowsPassOnTypeLandsAndConditions) {
  StartWithChance(0);
  GetRealmCalendarBlock()->progressWords[7] = 1;  // condition 7 holds, 8 does not
  struct Case {
    const char* name;
    Row row;
    bool offered;
    uint32_t modeFlag;
    uint32_t conditions;
  };
  const Case cases[] = {
      {"no conditions", Row{}, true, 0, 0},
      {"mode 2 never", Row{.mode = 2}, false, 0, 0},
      {"type 16 never", Row{.type = 16}, false, 0, 0},
      {"land not in mask", Row{.lands = 0x1}, false, 0, 0},
      {"all hold", Row{.mode = 0, .conditions = {7, 64, 200}}, true, 1, 1},
      {"all, one fails", Row{.mode = 0, .conditions = {7, 8, 64}}, false, 1, 2},
      {"any, one holds", Row{.mode = 1, .conditions = {8, 7, 64}}, true, 0, 2},
      {"any, none holds", Row{.mode = 1, .conditions = {8, 64, 64}}, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRow(9, c.row);
    LandRequestCandidateRecord candidate{};
    EXPECT_EQ(Check(9, 2, &candidate), c.offered);
    if (!c.offered) continue;
    EXPECT_EQ(candidate.words[0], static_cast<uint32_t>(c.row.type));
    EXPECT_EQ(static_cast<int32_t>(candidate.words[1]), -1);
    EXPECT_EQ(candidate.words[2], c.modeFlag);
    EXPECT_EQ(candidate.words[3], c.conditions);
    EXPECT_EQ(candidate.words[4], 9u);
  }
  LandRequestCandidateRecord candidate{};
  EXPECT_FALSE(Check(64, 2, &candidate));
  EXPECT_FALSE(Check(9, 24, &candidate));
  EXPECT_FALSE(CheckLandRequest(9, 2, nullptr, nullptr, 0));
}

TEST_F(LandRequests, OfficerRowsTakeTheFirstFittingOfficer) {
  StartWithChance(0);
  JoinAs(20, 2, 1, 3, -1);  // ruler holding land 3
  SetLandHolder(3, 20);
  JoinAs(30, -1, 9, 3, -1);  // free officer standing in land 3
  JoinAs(31, 2, 5, 8, 20);   // member following the holder
  JoinAs(32, 2, 5, 8, -1);   // member of the holder's influence elsewhere
  JoinAs(33, 4, 5, 8, -1);   // member of another influence elsewhere
  OfficerAt(31)->live.score = 1500;
  OfficerAt(32)->live.score = 500;
  struct Case {
    const char* name;
    int8_t type;
    int32_t sign;
    std::vector<int32_t> officers;
    int32_t expected;  // -2: not offered
  };
  const Case cases[] = {
      {"free officer", 0, 0, {33, 30}, 30},
      {"member, high band fits a positive sign", 1, 1, {33, 31, 32}, 31},
      {"member, high band misses a negative sign", 1, -1, {31, 32}, 32},
      {"no member fits", 1, -1, {31, 33}, -2},
      {"the ruler holding the land", 3, 0, {30, 20}, 20},
      {"a lord row finds no lord", 2, 0, {20}, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRow(5, Row{.type = c.type, .sign = c.sign});
    LandRequestCandidateRecord candidate{};
    const bool offered = Check(5, 3, &candidate, c.officers);
    EXPECT_EQ(offered, c.expected != -2);
    if (offered) {
      EXPECT_EQ(static_cast<int32_t>(candidate.words[1]), c.expected);
    }
  }
  // The player's own land: a ruler row never concerns the player.
  SetLandHolder(4, 100);
  SetRow(5, Row{.type = 3});
  LandRequestCandidateRecord candidate{};
  EXPECT_FALSE(Check(5, 4, &candidate, {100}));
}

TEST_F(LandRequests, NoChanceOffersNothing) {
  StartWithChance(0);
  SetRow(0, Row{});
  GenerateLandRequests();
  EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(LandRequests, EveryFreeSlotIsTriedAndAnOfficerConcernsOneSlotOnly) {
  StartWithChance(100);
  // Officer 30 stands in land 0; rows 0 (him) and 1 (nobody) allow land 0
  // and 1 only.
  JoinAs(30, -1, 9, 0, -1);
  SetRow(0, Row{.type = 0, .lands = 0x3, .months = 4});
  SetRow(1, Row{.type = 6, .lands = 0x3, .months = 2});
  GenerateLandRequests();
  EXPECT_EQ(UsedSlots(), 2);
  const RealmCalendarSlot* first = GetLandRequestSlot(0, 0);
  const RealmCalendarSlot* second = GetLandRequestSlot(0, 1);
  ASSERT_TRUE(IsLandRequestSet(first));
  ASSERT_TRUE(IsLandRequestSet(second));
  std::vector<int32_t> officers = {GetLandSlotOfficer(first), GetLandSlotOfficer(second)};
  std::sort(officers.begin(), officers.end());
  EXPECT_EQ(officers, (std::vector<int32_t>{-1, 30}));
  for (const RealmCalendarSlot* slot : {first, second}) {
    EXPECT_EQ(GetLandSlotMonthsLeft(slot), GetLandSlotRow(slot) == 0 ? 4 : 2);
  }
  int32_t land = -1;
  EXPECT_TRUE(FindSlotByOfficer(30, &land));
  EXPECT_EQ(land, 0);
  EXPECT_FALSE(FindSlotByOfficer(31, &land));
}

// The ranking decides which candidate a drawn start lands on: with the
// same draws, two rows offered in either order put the same request first.
TEST_F(LandRequests, TheRankingNotTheRowOrderDecidesWhichCandidateTheDrawPicks) {
  struct Case {
    const char* name;
    Row a;
    Row b;
  };
  const Case cases[] = {
      // The ruler's request (type 3) ranks before the free officer's (type 0).
      {"type priority", Row{.type = 3, .lands = 0x1}, Row{.type = 0, .lands = 0x1}},
      // Equal priority: more conditions first.
      {"conditions", Row{.type = 6, .lands = 0x1, .conditions = {7, 64, 64}}, Row{.type = 7, .lands = 0x1}},
  };
  StartWithChance(100);
  GetRealmCalendarBlock()->progressWords[7] = 1;
  JoinAs(20, 2, 1, 0, -1);  // a ruler of another influence holding land 0
  SetLandHolder(0, 20);
  JoinAs(30, -1, 9, 0, -1);  // a free officer standing in land 0
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t firstType[2] = {-1, -1};
    for (int32_t order = 0; order < 2; ++order) {
      for (auto& land : GetRealmCalendarBlock()->slots) {
        for (RealmCalendarSlot& slot : land) FreeLandSlot(&slot);
      }
      SetRow(0, order == 0 ? c.a : c.b);
      SetRow(1, order == 0 ? c.b : c.a);
      SetRandomSeed(4242);
      GenerateLandRequests();
      const RealmCalendarSlot* first = GetLandRequestSlot(0, 0);
      ASSERT_TRUE(IsLandRequestSet(first));
      firstType[order] = GetLandSlotRow(first) == 0 ? (order == 0 ? c.a.type : c.b.type)
                                                    : (order == 0 ? c.b.type : c.a.type);
    }
    EXPECT_EQ(firstType[0], firstType[1]);
  }
}

TEST_F(LandRequests, RewardLookupsNameTheLand) {
  StartWithChance(0);
  RealmCalendarSlot* weapon = Place(5, 2, 0, -1, 1);
  weapon->bytes[2] = kRequestRewardWeapon;
  weapon->words[3] = 77;
  RealmCalendarSlot* item = Place(9, 0, 0, -1, 1);
  item->bytes[2] = kRequestRewardItem;
  item->words[3] = 77;
  int32_t land = -1;
  EXPECT_TRUE(FindSlotByTargetKind0(77, &land));
  EXPECT_EQ(land, 5);
  EXPECT_TRUE(FindSlotByTargetKind2(77, &land));
  EXPECT_EQ(land, 9);
  EXPECT_FALSE(FindSlotByTargetKind0(78, &land));
  FreeLandSlot(weapon);
  EXPECT_FALSE(FindSlotByTargetKind0(77, nullptr));
  EXPECT_EQ(GetOfficerBandValue(2103), 0);
}

}  // namespace
