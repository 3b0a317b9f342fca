// The realm battle's settlement: the release order of captives, the
// capture of single armies, the captives kept, exchanged and released, the
// soldiers brought back, the merits and the set-up's reward, items and
// progress bytes.

#include "game/battle/scene/battle_settlement.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_record.h"
#include "game/data/state/item_record.h"
#include "game/battle/scene/battle_scene_services.h"
#include "tests/support/base_ownership_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

std::map<int32_t, int32_t> g_params;
std::vector<int32_t> g_weapons;
std::vector<int32_t> g_fought;
int32_t g_achievements = 0;

class BattleSettlementTest : public BaseOwnershipFixture {
 protected:
  void SetUp() override {
    BaseOwnershipFixture::SetUp();
    g_params.clear();
    g_weapons.clear();
    g_fought.clear();
    g_achievements = 0;
    BattleSceneServices& ops = *services_;
    ops.gameParameter = [](int32_t row) { return g_params.count(row) != 0 ? g_params[row] : 0; };
    ops.progressEntryOpen = [](int32_t entry) { return entry < 10; };
    ops.collectWeapon = [](int32_t weapon) { g_weapons.push_back(weapon); };
    ops.unlockAchievement = [](int32_t) { ++g_achievements; };
    ops.markBattleFought = [](int32_t battle) { g_fought.push_back(battle); };
    setup_ = GetBattleSetup();
    InitFreeBattleSetup(0, setup_);
    InitFreeBattleSetup(1, setup_);
    setup_->params.battleType = 0;
    setup_->params.byteA = 0;
    setup_->sides[0].header.smallByte = 0;
    setup_->sides[1].header.smallByte = 0;
    GetGameModeState()->modeNumber.store(2);
    BattleEventFixture::SetModeFlags(0, 0);
  }
  void TearDown() override {
    GetGameModeState()->modeNumber.store(0);
    BaseOwnershipFixture::TearDown();
  }
  // Army `army` on `side` led by officer 100 + army, who holds slot `slot`
  // of the army's set-up side; strengths initial and current.
  BattleSlot& Officer(int32_t army, int32_t side, int32_t slot, int32_t initial, int32_t current,
                      int32_t state = 0) {
    BattleArmyRecord& record = data_->armies[army];
    record.side = side;
    record.officer = 100 + army;
    record.flags = 0;
    record.entryFlag = 0;
    data_->sideSetup[army].strengthMax = initial;
    data_->sideSetup[army].strength = current;
    data_->sideSetup[army].routed = state;
    data_->sides[side].regularArmies.Add(army);
    BattleSlot& s = setup_->sides[army > 20 ? 1 : 0].slots[slot];
    s.officer = static_cast<int16_t>(100 + army);
    s.positionKey = static_cast<uint8_t>(army);
    s.byte20 = 2;
    s.kind = 0;
    return s;
  }
  uint8_t Fate(int32_t army, int32_t slot) { return setup_->sides[army > 20 ? 1 : 0].slots[slot].condition; }

  BattleSetup* setup_ = nullptr;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services_;
};

TEST_F(BattleSettlementTest, ArmySlotNeedsAnOfficerOnTheArmysOwnSide) {
  Officer(3, 0, 5, 100, 100);
  Officer(25, 1, 2, 100, 100);
  EXPECT_EQ(GetArmySetupSlot(3), 5);
  EXPECT_EQ(GetArmySetupSlot(25), 2);
  EXPECT_EQ(GetArmySetupSlot(4), kSettleNoSlot);   // not on the field
  EXPECT_EQ(GetArmySetupSlot(42), kSettleNoSlot);  // out of range
  EXPECT_EQ(GetArmySetupSlot(-1), kSettleNoSlot);
  // Army 6's officer sits only on set-up side 1: slot 7 of side 0 belongs
  // to someone else and must not be taken for his.
  Officer(6, 0, 7, 100, 100);
  setup_->sides[0].slots[7].officer = -1;
  setup_->sides[1].slots[7].officer = 106;
  EXPECT_EQ(GetArmySetupSlot(6), kSettleNoSlot);
  // An officer set up on both sides keeps his own side's slot, whichever
  // side a search over the whole set-up would report.
  setup_->sides[0].slots[7].officer = 106;
  setup_->sides[1].slots[7].officer = -1;
  setup_->sides[1].slots[3].officer = 106;
  EXPECT_EQ(GetArmySetupSlot(6), 7);
  data_->armies[27].side = 1;
  data_->armies[27].officer = 106;
  EXPECT_EQ(GetArmySetupSlot(27), 3);
}

TEST_F(BattleSettlementTest, ReleasePriorityScoresSlotAndState) {
  Officer(1, 0, 0, 100, 100, 2);  // 4 + 2 = 6
  Officer(2, 0, 1, 100, 100, 1);  // 8 + 2 = 10
  Officer(3, 0, 2, 100, 100, 0);  // 8 + 4 = 12
  Officer(4, 0, 3, 100, 100, 2);
  setup_->sides[0].slots[3].flags = kSlotProtected;  // 16 + 6 = 22
  Officer(5, 0, 4, 100, 100, 1);                     // 10, +1 as best = 11
  int32_t list[] = {1, 2, 3, 4, 5};
  SortByReleasePriority(list, 5, 5);
  EXPECT_EQ(std::vector<int32_t>(list, list + 5), (std::vector<int32_t>{4, 3, 5, 2, 1}));
  SortByReleasePriority(nullptr, 3, 0);  // no list: nothing happens
}

TEST_F(BattleSettlementTest, DecideArmyCaptureByStateSideAndMode) {
  struct Case {
    const char* name;
    int32_t side;
    int32_t state;
    int32_t captureMode;
    int32_t exemptSide;
    bool retreat;
    bool fixed;
    uint8_t before;  // fate bits left from an earlier pass
    int32_t kind;    // the set-up's battle kind
    bool captured;
    uint8_t fate;
  };
  constexpr uint8_t kCaught = kSlotFateCaptured;
  constexpr uint8_t kGone = kSlotFateEscaped;
  const Case cases[] = {
      {"escaped", 1, kSetupStateEscaped, 0, 0, false, false, 0, 0, false, kGone},
      {"exempt side", 0, kSetupStateDefeated, 0, 0, false, false, 0, 0, false, 0},
      {"exempt side in a retreat", 0, kSetupStateDefeated, 5, 0, true, false, 0, 0, true, kCaught},
      {"losing side caught", 1, 0, 0, 0, false, false, 0, 0, true, kCaught},
      {"fixed army not caught", 1, 0, 0, 0, false, true, kCaught, 0, false, 0},
      {"fixed but defeated in place", 1, kSetupStateDefeated, 0, 0, false, true, 0, 0, true, kCaught},
      {"capture mode 3 spares", 1, 0, 3, 0, false, false, kCaught, 0, false, 0},
      {"defence battle: side 0 loses", 0, 0, 0, 1, false, false, 0, 1, true, kCaught},
      {"defence battle: side 1 free", 1, 0, 0, 0, false, false, 0, 1, false, 0},
      {"kind 12 catches nobody", 1, 0, 0, 0, false, false, 0, 12, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleSlot& slot = Officer(10, c.side, 4, 100, 50, c.state);
    slot.condition = c.before;
    setup_->params.battleType = static_cast<uint8_t>(c.kind);
    data_->armies[10].flags = c.fixed ? kArmyFlagFixed : 0;
    EXPECT_EQ(DecideArmyCapture(10, c.captureMode, c.exemptSide, c.retreat), c.captured);
    EXPECT_EQ(slot.condition & kSlotFateBits, c.fate);
  }
  setup_->params.battleType = 0;
  // A routed army escapes when the draw stays at or under the side's chance.
  Officer(11, 0, 5, 100, 50, kSetupStateRouted);
  g_params[57] = 40000;
  SetRandomSeed(7);
  const uint32_t draw = (7u * 1103515245u + 12345u) >> 16;
  EXPECT_EQ(DecideArmyCapture(11, 5, 1, false), draw % 100 > 40);
  EXPECT_FALSE(DecideArmyCapture(12, 0, 0, false));  // no army, no slot
}

TEST_F(BattleSettlementTest, CaptivesOverTheLimitAreReleasedFirstInOrder) {
  g_params[58] = 2000;
  Officer(21, 1, 0, 100, 10);
  Officer(22, 1, 1, 100, 90);  // highest ratio: the best captive, sorted first
  Officer(23, 1, 2, 100, 20);
  Officer(3, 0, 0, 100, 77);
  SettleCapturedOfficers(1);
  EXPECT_EQ(Fate(22, 1) & kSlotFateBits, 0);
  EXPECT_EQ(Fate(21, 0) & kSlotFateBits, kSlotFateCaptured);
  EXPECT_EQ(Fate(23, 2) & kSlotFateBits, kSlotFateCaptured);
  EXPECT_EQ(Fate(3, 0) & kSlotFateBits, 0);
  // Soldiers brought back: the current strength unless a fate is decided.
  EXPECT_EQ(setup_->sides[1].slots[1].secondValue, 90);
  EXPECT_EQ(setup_->sides[1].slots[0].secondValue, 0);
  EXPECT_EQ(setup_->sides[0].slots[0].secondValue, 77);
}

TEST_F(BattleSettlementTest, CaptiveWithAnExchangedOutcomeIsSwappedWhileCandidatesRemain) {
  g_params[58] = 5000;
  Officer(21, 1, 0, 100, 10).byte20 = 4;
  SettleCapturedOfficers(1);
  EXPECT_EQ(Fate(21, 0) & kSlotFateBits, kSlotFateCaptured) << "no candidate: kept";

  setup_->sides[1].slots[0].condition = 0;
  Officer(22, 1, 1, 100, 50);
  data_->armies[22].flags = kArmyFlagFixed;  // never caught itself, but a candidate
  SettleCapturedOfficers(1);
  EXPECT_EQ(Fate(21, 0) & kSlotFateBits, 0);
  EXPECT_EQ(Fate(22, 1) & kSlotFateBits, kSlotFateCaptured);
}

TEST_F(BattleSettlementTest, ArmyWithoutSlotCountsAsTheLosersCaptive) {
  g_params[58] = 5000;
  Officer(21, 1, 0, 100, 10);
  setup_->sides[1].slots[0].officer = -1;  // its officer has no slot
  Officer(22, 1, 1, 100, 50);
  data_->armies[22].flags = kArmyFlagFixed;
  data_->sideSetup[30].routed = kSetupStateDefeated;  // off the field
  EXPECT_TRUE(DecideArmyCapture(21, 0, 0, false));
  SettleCapturedOfficers(1);
  EXPECT_EQ(Fate(22, 1) & kSlotFateBits, 0) << "the slotless captive is kept, no officer is taken instead";
  EXPECT_EQ(setup_->sides[1].slots[1].secondValue, 50);
}

TEST_F(BattleSettlementTest, LosingSideWithoutCaptiveGivesUpItsWeakestAndMaximumFreesTheRest) {
  // The player lost (end code 1 outside mode 2): side 0 loses, nobody of
  // it was caught by state, so its weakest officer is taken.
  GetGameModeState()->modeNumber.store(4);
  setup_->params.battleType = 1;  // side 0 caught by kind, but capture mode 3
  setup_->params.byteA = 3;
  g_params[58] = 9000;
  Officer(2, 0, 0, 100, 80);
  Officer(4, 0, 1, 100, 5);
  SettleCapturedOfficers(1);
  EXPECT_EQ(Fate(2, 0) & kSlotFateBits, 0);
  EXPECT_EQ(Fate(4, 1) & kSlotFateBits, kSlotFateCaptured);
  // A maximum of two free officers releases the captive again.
  setup_->sides[0].slots[1].condition = 0;
  setup_->sides[0].header.smallByte = 2;
  SettleCapturedOfficers(1);
  EXPECT_EQ(Fate(4, 1) & kSlotFateBits, 0);
  EXPECT_EQ(setup_->sides[0].slots[1].secondValue, 5);
}

TEST_F(BattleSettlementTest, MeritsFromEnemyLossAndOwnStrength) {
  g_params[96] = 2000;
  g_params[97] = 500;
  Officer(21, 1, 0, 1000, 400);             // side 1 lost 600
  Officer(3, 0, 0, 0, 0);                   // nothing to start with: fully lost
  Officer(4, 0, 1, 1000, 1000);             // untouched
  Officer(5, 0, 2, 1000, 1000);
  data_->armies[5].entryFlag = 1;           // withdrawn
  Officer(6, 0, 3, 1000, 1000).kind = 2;    // second player's officer
  SettleBattleMerits();
  EXPECT_EQ(setup_->sides[0].slots[0].slotValue, 600);
  EXPECT_EQ(setup_->sides[0].slots[1].slotValue, 1200);
  EXPECT_EQ(setup_->sides[0].slots[2].slotValue, 0);
  EXPECT_EQ(setup_->sides[0].slots[3].slotValue, 1200);
  EXPECT_EQ(setup_->sides[1].slots[0].slotValue, 0);  // side 0 lost nothing
  BattleEventFixture::SetModeFlags(0x800000u, 0);
  SettleBattleMerits();
  EXPECT_EQ(setup_->sides[0].slots[3].slotValue, 0);
  // A merit beyond the 16-bit word keeps its ceiling instead of wrapping.
  BattleEventFixture::SetModeFlags(0, 0);
  g_params[96] = 200000;
  SettleBattleMerits();
  EXPECT_EQ(setup_->sides[0].slots[1].slotValue, 0xFFFF);
}

TEST_F(BattleSettlementTest, PlayerMeritRewardsItemsAndProgress) {
  g_params[98] = 3000;
  g_params[99] = 50000;
  g_params[59] = 5000;
  g_params[60] = 2000;
  g_params[61] = 1000;
  Officer(3, 0, 0, 100, 100).kind = 1;
  BattleMapRecord& map = data_->map;
  map.missions[0].kind = 5;
  map.missions[0].state = 1;
  map.missions[0].word = 300;
  map.missions[1].kind = 6;
  map.missions[1].state = 0;
  map.missions[2].kind = -1;
  map.missions[3].kind = 100;
  map.missions[3].state = 0;
  players_->players[0].killCount = 10;
  players_->players[0].officerKills = 2;
  setup_->extraBytes[1] = 249;
  setup_->extraBytes[20] = 7;
  map.weaponDrops[0] = {3, 100, 0};
  map.weaponDrops[1] = {-1, 200, 0};
  map.weaponDrops[2] = {5, 5000, 0};
  setup_->params.battleType = 10;
  map.rewardWord = 20;
  SettleBattleMerits();
  EXPECT_EQ(setup_->sides[0].slots[0].slotValue, 300 + 30 + 100);
  EXPECT_EQ(map.missions[1].state, 2);
  EXPECT_EQ(map.missions[3].state, 0);  // no reward entry: left alone
  EXPECT_EQ(setup_->extraBytes[5], 5);
  EXPECT_EQ(setup_->extraBytes[6], 2);
  EXPECT_EQ(setup_->extraBytes[0], 1);
  EXPECT_EQ(setup_->extraBytes[1], 250);
  EXPECT_EQ(setup_->extraBytes[20], 7);  // entry not open
  EXPECT_EQ(setup_->params.words[0], 100);
  EXPECT_EQ(setup_->params.words[1], 5000);
  EXPECT_EQ(g_weapons, (std::vector<int32_t>{100}));
  EXPECT_EQ(g_achievements, 1);
  EXPECT_EQ(setup_->params.byteC, 200);
  map.rewardWord = 30;  // 300 does not fit the byte
  SettleBattleMerits();
  EXPECT_EQ(setup_->params.byteC, 0);
}

TEST_F(BattleSettlementTest, OutcomeSettlesOnlyRealmKindsAndRecordsTheBattle) {
  g_params[96] = 1000;
  Officer(21, 1, 0, 1000, 500);
  Officer(3, 0, 0, 1000, 1000);
  setup_->params.battleType = 12;
  SettleBattleOutcome(1);
  EXPECT_EQ(setup_->params.byteB, 1);
  EXPECT_EQ(setup_->sides[0].slots[0].slotValue, 0);
  GetGameModeState()->modeNumber.store(5);
  setup_->params.battleType = 0;
  BattleEventFixture::SetModeFlags(0x2u, 0);
  SettleBattleOutcome(1);
  EXPECT_EQ(setup_->params.byteB, 1) << "flag 2: nothing settled";
  BattleEventFixture::SetModeFlags(0, 0);
  SettleBattleOutcome(1);
  EXPECT_EQ(setup_->params.byteB, 0);
  EXPECT_EQ(setup_->sides[0].slots[0].slotValue, 500);

  struct Case {
    int32_t battle;
    uint32_t flags;
    std::vector<int32_t> fought;
  };
  const Case cases[] = {{17, 0x800u, {17}}, {300, 0x800u, {}}, {17, 0, {}}, {255, 0x800u, {255}}};
  for (const Case& c : cases) {
    g_fought.clear();
    GetBattleRequest()->battleId = static_cast<int16_t>(c.battle);
    BattleEventFixture::SetModeFlags(c.flags, 0);
    RecordBattleFought();
    EXPECT_EQ(g_fought, c.fought) << c.battle;
  }
  BattleEventFixture::SetModeFlags(0, 0);
}

TEST_F(BattleSettlementTest, RealmRecordsLentToTheBattleAreGivenBack) {
  RestoreRealmRecordsAfterBattle();  // no tables: nothing to do
  ASSERT_TRUE(AllocateItemTable());
  ASSERT_TRUE(AllocateCharacterTable());
  ItemTable* items = GetItemTable();
  items->records[5].effectKind = 3;    // fixed items stay
  items->records[11].effectKind = 3;
  items->records[82].effectKind = 23;
  items->records[40].effectKind = -1;
  items->records[40].secondKind = 4;
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), 40);
  ASSERT_NE(row, nullptr);
  const int16_t model = row->model;
  row->model = static_cast<int16_t>(model + 7);
  RestoreRealmRecordsAfterBattle();
  EXPECT_EQ(items->records[5].effectKind, 3);
  EXPECT_EQ(items->records[11].effectKind, -1);
  EXPECT_EQ(items->records[82].effectKind, -1);
  EXPECT_EQ(items->records[40].secondKind, 4);
  EXPECT_EQ(row->model, model);
  ReleaseCharacterTable();
  ReleaseItemTable();
}

}  // namespace
