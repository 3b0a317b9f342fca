// The battle's character stats by difficulty and the soldier resource
// requests: which rows are scaled, which (character, level) pairs are asked
// for with which slot, flag and colour, each once, and where the walk
// stops.

#include "game/battle/scene/soldier_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>
#include <vector>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_character_stats.h"
#include "game/battle/scene/officer_stat_scaling.h"
#include "game/app/game_system.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/character_table_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

void ClearModeWords() {
  GameModeState* s = GetGameModeState();
  for (auto* word : {&s->flagsA, &s->flagsB, &s->setRequestA, &s->setRequestB, &s->clearRequestA,
                     &s->clearRequestB}) {
    word->store(0);
  }
  s->modeNumber.store(0);
  s->modeLevel.store(0);
}

// Every row and its default at stat 100, the game-mode words clear.
class CharacterTableTest : public CharacterTableFixture {
 protected:
  void SetUp() override {
    CharacterTableFixture::SetUp();
    if (HasFatalFailure()) return;
    CharacterTable* table = GetCharacterTable();
    for (int32_t i = 0; i < kCharacterCount; ++i) {
      for (CharacterRecord* r : {&table->records[i], &table->defaults[i]}) {
        r->index = i;
        for (int16_t& stat : r->stats) stat = 100;
      }
    }
    ClearModeWords();
  }
  void TearDown() override {
    CharacterTableFixture::TearDown();
    ClearModeWords();
  }
  static CharacterRecord& Row(int32_t i) { return GetCharacterTable()->records[i]; }
};

TEST(BattleCharacterStatsTest, DifficultyFactorsBySquaredSums) {
  struct Case {
    int32_t level, bonus;
    float attack, defence, third;
  };
  const Case cases[] = {
      {0, 0, 0.256f, 0.625f, 0.1f},
      {3, 6, 1.6f, 2.601f, 1.156f},    // 40, 51, 34 squared
      {5, 10, 2.5f, 3.6f, 1.936f},     // the last level repeats the fifth
      {4, 10, 2.5f, 3.6f, 1.936f},
      {6, 0, 0.256f, 0.625f, 0.1f},    // outside 0..5: level 0
      {-1, -16, 0.0f, 0.081f, 0.036f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level * 100 + c.bonus);
    const BattleStatFactors f = BattleDifficultyFactors(c.level, c.bonus);
    EXPECT_FLOAT_EQ(f.attack, c.attack);
    EXPECT_FLOAT_EQ(f.defence, c.defence);
    EXPECT_FLOAT_EQ(f.third, c.third);
  }
}

int g_officerCopies = 0;
void CountOfficerCopy(CharacterTable*) { ++g_officerCopies; }
int32_t TwoRealmRows(int32_t* rows) {
  rows[0] = 900;
  rows[1] = 5000;  // outside the table: skipped
  return 2;
}

TEST_F(CharacterTableTest, TheBattleRowSetsAreScaledFromTheirDefaults) {
  const int32_t level = 1, bonus = 20;
  const BattleStatFactors f = BattleDifficultyFactors(level, bonus);
  const int16_t scaled[3] = {ScaleOfficerStat(100, double{f.attack} * kFirstStatPercent / 100.0),
                             ScaleOfficerStat(100, f.defence), ScaleOfficerStat(100, f.third)};
  ASSERT_NE(scaled[1], 100);
  // Left from an earlier battle: the defaults come back first.
  Row(0).stats[1] = 999;
  BattleCharacterStatOps ops;
  ops.copyOfficerStats = &CountOfficerCopy;
  ops.realmCharacterRows = &TwoRealmRows;
  g_officerCopies = 0;
  ApplyBattleCharacterStats(level, bonus, false, ops);
  EXPECT_EQ(g_officerCopies, 1);
  struct Case {
    int32_t row;
    bool scaled;
  };
  const Case cases[] = {{0, true},     {849, true},   {850, false},  {900, true},   {2059, false},
                        {2060, true},  {2110, true},  {2111, true},  {2125, true},  {2126, true},
                        {2127, false}, {2257, false}, {2258, true},  {2296, true},  {2297, false},
                        {2359, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(Row(c.row).stats[s], c.scaled ? scaled[s] : 100) << "stat " << s;
    EXPECT_EQ(Row(c.row).stats[3], 100);
  }
  // A second run starts again from the defaults: the same values.
  ApplyBattleCharacterStats(level, bonus, true, ops);
  EXPECT_EQ(g_officerCopies, 1) << "demo battles keep the officers' rows";
  EXPECT_EQ(Row(0).stats[1], scaled[1]);
  EXPECT_EQ(Row(2060).stats[0], scaled[0]);
}

TEST_F(CharacterTableTest, TheRaisedClassGainsItsLevelBeforeTheScaling) {
  const int32_t level = 2, bonus = 0;
  CharacterTable* table = GetCharacterTable();
  for (const int32_t row : {2111, 2125, 2112, 2060}) {
    CharacterRecord& d = table->defaults[row];
    d.byte36 = kRaisedClass;
    d.stats[2] = 100;
    d.stats[3] = 950;
  }
  table->defaults[2112].stats[3] = 900;
  ApplyBattleCharacterStats(level, bonus, false, BattleCharacterStatOps{});
  const BattleStatFactors f = BattleDifficultyFactors(level, bonus);
  // 100 + 2 x 50 on stat 3, then scaled; stat 4 of 950 + 100 leaves the
  // range and stays, 900 + 100 stays inside.
  EXPECT_EQ(Row(2111).stats[2], ScaleOfficerStat(200, f.third));
  EXPECT_EQ(Row(2111).stats[3], 950);
  EXPECT_EQ(Row(2125).stats[2], ScaleOfficerStat(200, f.third));
  EXPECT_EQ(Row(2112).stats[3], 1000);
  // Outside 2111..2125 the class gains nothing.
  EXPECT_EQ(Row(2060).stats[2], ScaleOfficerStat(100, f.third));
  EXPECT_EQ(Row(2060).stats[3], 950);
}

// ------------------------------------------------------- soldier requests

using Request = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;  // slot, character, level, flag, colour
std::vector<Request> g_requests;
int32_t g_stopAfter = -1;
std::vector<int32_t> g_colourSets;
int32_t g_resetWords[2] = {0, 0};
int32_t g_unitList[12] = {2061, 3, 2300, 4, 2064, 5, -1, 0, 0, 0, 0, 0};

void Record(int32_t slot, int32_t character, int32_t level, int32_t flag, int32_t colour) {
  g_requests.emplace_back(slot, character, level, flag, colour);
}
bool StopAfter() { return g_stopAfter >= 0 && static_cast<int32_t>(g_requests.size()) >= g_stopAfter; }
// Characters 2000 and up are soldiers; 2040 ends a pair walk; 2300 has a
// checked name and is refused.
bool IsSoldier(int32_t c) { return c >= 2000; }
int32_t LinkWord(int32_t c) { return c == 2040 ? kPairListEndLink : 0; }
int32_t NameWord(int32_t c) { return c == 2300 ? 190 : 10; }
bool NameAllowed(int32_t) { return false; }
bool Colours(int32_t side, SoldierSideColours* out) {
  out->first = 10 + side;
  out->second = 20 + side;
  out->colourSet = side == 0 ? 5 : 200;  // side 1's is outside 0..199
  out->resetWord = &g_resetWords[side];
  return true;
}
void ApplySet(int32_t set) { g_colourSets.push_back(set); }
bool PlayerEntry(int32_t entry) { return entry == 4; }
int32_t MotionFlag(int32_t row) { return 100 + row; }
int32_t MotionCharacters(int32_t row, const int32_t** list) {
  static const int32_t kRow7[] = {2007, 2070, 2001};
  if (row != 7) return 0;
  *list = kRow7;
  return 3;
}
int32_t* UnitList(int32_t side, int32_t list) { return side == 0 && list == 0 ? g_unitList : nullptr; }

SoldierResourceOps RecordingOps() {
  SoldierResourceOps ops;
  ops.request = &Record;
  ops.mustStop = &StopAfter;
  ops.isSoldier = &IsSoldier;
  ops.linkWord = &LinkWord;
  ops.nameWord = &NameWord;
  ops.nameAllowed = &NameAllowed;
  ops.sideColours = &Colours;
  ops.applyColourSet = &ApplySet;
  ops.isPlayerEntry = &PlayerEntry;
  ops.motionFlag = &MotionFlag;
  ops.motionCharacters = &MotionCharacters;
  ops.sideUnitList = &UnitList;
  return ops;
}

class SoldierResourcesTest : public CharacterTableTest {
 protected:
  void SetUp() override {
    CharacterTableTest::SetUp();
    g_requests.clear();
    g_colourSets.clear();
    g_stopAfter = -1;
    g_resetWords[0] = g_resetWords[1] = 0;
    const int32_t list[12] = {2061, 3, 2300, 4, 2064, 5, -1, 0, 0, 0, 0, 0};
    std::copy(list, list + 12, g_unitList);
    for (BattleOrderEntry& entry : battle_->sideOrder.orders) entry.side = -1;
    for (BattleBaseRecord& base : battle_->bases) base.position[0] = -1.0f;
    battle_->sideOrder.sideRows[0][4] = 3;
    battle_->sideOrder.sideRows[1][4] = 40;  // clamped to 12
  }
  // Entry `index` on `side` at `level` with its pairs (character, motion
  // row), -1 ending them.
  void Entry(int32_t index, int32_t side, int32_t level, int32_t player, std::vector<int32_t> pairs) {
    int32_t words[kOrderEntryWords] = {};
    words[kOrderWordSide] = side;
    words[kOrderWordLevel] = level;
    words[kOrderWordHold] = player;
    for (int32_t i = 0; i < 12; ++i) {
      words[kOrderWordFirstGroup + i] = i < static_cast<int32_t>(pairs.size()) ? pairs[i] : -1;
    }
    std::memcpy(&battle_->sideOrder.orders[index], words, sizeof(words));
  }
  ScopedBattleData battle_;
};

TEST_F(SoldierResourcesTest, EntriesAskTheirOwnCharacterAndTheirSoldiersOncePerLevel) {
  // A player's entry of side 1 at level 12 makes side 1's player variant.
  Entry(4, 1, 12, 1, {5, 2});
  // Side 0 at its own level 3: its lead to its own slot, soldier 2001 to
  // the shared slot, then 2040 ends the walk.
  Entry(2, 0, -1, 0, {1, 7, 2001, 50, 6, 7, 2040, 0, 2002, 0});
  // The same soldier again at level 3: not asked twice; a side above 1
  // reads as side 1, its level 3 is its own.
  Entry(3, 5, 3, 0, {8, 1, 2001, 1});
  Entry(5, -1, 3, 0, {9, 1, 2009, 1});  // no side: nothing
  g_unitList[0] = -1;
  ASSERT_TRUE(RequestSoldierResources(RecordingOps()));
  const std::vector<Request> expected = {
      {2, 1, 3, 107, 10},                         // entry 2's lead, side 0's first colour
      {kSharedSoldierSlot, 2001, 3, 0, 10},       // side 0's level 3
      {2, 6, 3, 107, 10},                         // not a soldier: own slot
      {3, 8, 3, 101, 11},                         // side 1's first colour
      {4, 5, 12, 102, 21},                        // a player entry: the second colour
      {kSharedSoldierSlot, 2070, 3, 0, 10},       // motion row 7 used at level 3: its soldiers
  };
  EXPECT_EQ(g_requests, expected);
  EXPECT_EQ(g_colourSets, std::vector<int32_t>{35});
  EXPECT_EQ(g_resetWords[0], -1);
  EXPECT_EQ(g_resetWords[1], -1);
}

TEST_F(SoldierResourcesTest, ASoldierIsAskedForEveryVariantOfItsLevel) {
  // Side 1 stands at 12 like side 1's player; side 0's player at 12 too.
  battle_->sideOrder.sideRows[0][4] = 12;
  Entry(4, 0, 12, 1, {5, 0});
  Entry(6, 1, -1, 0, {6, 0, 2005, 0});
  g_unitList[0] = -1;
  ASSERT_TRUE(RequestSoldierResources(RecordingOps()));
  const std::vector<Request> expected = {
      {4, 5, 12, 100, 20},
      {6, 6, 12, 100, 11},
      {kSharedSoldierSlot, 2005, 12, 0, 10},  // side 0's armies
      {kSharedSoldierSlot, 2005, 12, 0, 11},  // side 1's armies
      {kSharedSoldierSlot, 2005, 12, 0, 20},  // side 0's player; side 1 has none
  };
  EXPECT_EQ(g_requests, expected);
}

// The bases' garrison gimmicks: only bases inside the battle world, in
// base order, side 0 then side 1 at its own level; each gimmick kind once
// per side; a soldier kind asks the shared slot, another kind asks nothing
// but still marks its motion row, whose soldiers then follow at that
// level. A row past the table and a kind outside 0..5 are passed over.
// Each base inside is asked for its kinds once, for both sides.
int32_t g_gimmickAsks[3] = {0, 0, 0};
int32_t BaseGimmicks(int32_t base, const int32_t** kinds) {
  if (base >= 0 && base < 3) ++g_gimmickAsks[base];
  static const int32_t kBase0[] = {1, 1, 2};
  static const int32_t kBase1[] = {3};
  static const int32_t kBase2[] = {1, 4, 6, -1};
  switch (base) {
    case 0:
      *kinds = kBase0;
      return 3;
    case 1:
      *kinds = kBase1;
      return 1;
    case 2:
      *kinds = kBase2;
      return 4;
    default:
      return 0;
  }
}
bool GimmickKind(int32_t kind, int32_t* character, int32_t* row) {
  switch (kind) {
    case 1:
      *character = 2100;
      *row = 7;
      return true;
    case 2:
      *character = 5;  // not a soldier
      *row = 9;
      return true;
    case 3:
      *character = 2103;
      *row = 0;
      return true;
    case 4:
      *character = 2104;
      *row = kSoldierMotionRows + 11;
      return true;
    default:
      return false;
  }
}

TEST_F(SoldierResourcesTest, BaseGimmicksAskEachKindOncePerSideInsideTheWorld) {
  battle_->bases[0].position[0] = 1000.0f;
  battle_->bases[0].position[1] = 0.0f;
  battle_->bases[0].position[2] = 1000.0f;
  // Base 1 stays outside (x -1); base 2 stands inside.
  battle_->bases[2].position[0] = 5000.0f;
  battle_->bases[2].position[1] = 10.0f;
  battle_->bases[2].position[2] = 127999.0f;
  g_unitList[0] = -1;
  SoldierResourceOps ops = RecordingOps();
  ops.baseGimmicks = &BaseGimmicks;
  ops.gimmickKind = &GimmickKind;
  std::fill(std::begin(g_gimmickAsks), std::end(g_gimmickAsks), 0);
  ASSERT_TRUE(RequestSoldierResources(ops));
  EXPECT_EQ(g_gimmickAsks[0], 1);
  EXPECT_EQ(g_gimmickAsks[1], 0);
  EXPECT_EQ(g_gimmickAsks[2], 1);
  const std::vector<Request> expected = {
      {kSharedSoldierSlot, 2100, 3, 0, 10},   // base 0, side 0 at 3
      {kSharedSoldierSlot, 2100, 12, 0, 11},  // base 0, side 1 at 12
      {kSharedSoldierSlot, 2104, 3, 0, 10},   // base 2: kind 1 met already
      {kSharedSoldierSlot, 2104, 12, 0, 11},
      // Motion row 7, marked by kind 1 at both levels: its soldiers from
      // its second entry, level by level.
      {kSharedSoldierSlot, 2070, 3, 0, 10},
      {kSharedSoldierSlot, 2001, 3, 0, 10},
      {kSharedSoldierSlot, 2070, 12, 0, 11},
      {kSharedSoldierSlot, 2001, 12, 0, 11},
  };
  EXPECT_EQ(g_requests, expected);
}

TEST_F(SoldierResourcesTest, SideUnitListsRewriteTheirAliasesAndCheckNames) {
  ASSERT_TRUE(RequestSoldierResources(RecordingOps()));
  // 2061 and 2064 both become 2065, asked once at side 0's level; 2300's
  // checked name is refused.
  const std::vector<Request> expected = {{kSharedSoldierSlot, 2065, 3, 0, 10}};
  EXPECT_EQ(g_requests, expected);
  EXPECT_EQ(g_unitList[0], kUnitListAliasTarget);
  EXPECT_EQ(g_unitList[4], kUnitListAliasTarget);
  EXPECT_EQ(g_unitList[2], 2300);

  // Under the second game-mode word's 0x400 the lists are left alone.
  g_requests.clear();
  g_unitList[0] = 2062;
  GetGameModeState()->flagsB.store(0x400u);
  ASSERT_TRUE(RequestSoldierResources(RecordingOps()));
  EXPECT_TRUE(g_requests.empty());
  EXPECT_EQ(g_unitList[0], 2062);
}

TEST_F(SoldierResourcesTest, AStopEndsTheWholeWalkAndABusyApplicationAsksNothing) {
  Entry(2, 0, 3, 0, {1, 0, 2001, 0, 2002, 0});
  Entry(3, 0, 3, 0, {4, 0});
  g_stopAfter = 2;
  EXPECT_FALSE(RequestSoldierResources(RecordingOps()));
  const std::vector<Request> expected = {{2, 1, 3, 100, 10}, {kSharedSoldierSlot, 2001, 3, 0, 10}};
  EXPECT_EQ(g_requests, expected);

  // No battle data: nothing is asked.
  g_stopAfter = -1;
  g_requests.clear();
  SetBattleDataBlock(nullptr);
  EXPECT_TRUE(RequestSoldierResources(RecordingOps()));
  EXPECT_TRUE(g_requests.empty());
  SetBattleDataBlock(battle_.get());
}

bool Level4Bonus10(int32_t* level, int32_t* bonus) {
  *level = 4;
  *bonus = 10;
  return true;
}
bool AppBusy() { return true; }

// The stats step comes first, with the difficulty its owner gives; without
// one the rows keep their stats. A busy application does neither step.
TEST_F(SoldierResourcesTest, TheStatsStepRunsFirstWithTheGivenDifficulty) {
  Entry(2, 0, 3, 0, {1, 0});
  g_unitList[0] = -1;
  SoldierResourceOps ops = RecordingOps();
  Row(0).stats[1] = 555;
  ASSERT_TRUE(RequestSoldierResources(ops));
  EXPECT_EQ(Row(0).stats[1], 555) << "no difficulty: no stats step";
  ASSERT_EQ(g_requests.size(), 1u);

  ops.stats.difficulty = &Level4Bonus10;
  g_requests.clear();
  ASSERT_TRUE(RequestSoldierResources(ops));
  EXPECT_EQ(Row(0).stats[1], ScaleOfficerStat(100, BattleDifficultyFactors(4, 10).defence));
  EXPECT_EQ(g_requests.size(), 1u);

  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->appBusy = &AppBusy;
  Row(0).stats[1] = 555;
  g_requests.clear();
  EXPECT_TRUE(RequestSoldierResources(ops));
  EXPECT_EQ(Row(0).stats[1], 555);
  EXPECT_TRUE(g_requests.empty());
}

// With no loader request, side colours nor unit lists installed (the
// production set until their owners join) the walk is not run at all: no
// question reaches the other owners, while the stats step still comes first.
int32_t g_asked = 0;
bool CountedNo(int32_t) { return ++g_asked < 0; }
int32_t CountedWord(int32_t) { return ++g_asked, 0; }
bool CountedStop() { return ++g_asked < 0; }
int32_t CountedList(int32_t, const int32_t**) { return ++g_asked, 0; }

TEST_F(SoldierResourcesTest, NothingToRequestToAsksNothing) {
  Entry(2, 0, 3, 1, {1, 7, 2001, 0});
  Entry(4, 1, -1, 1, {5, 2});
  battle_->bases[0].position[0] = 1000.0f;
  battle_->bases[0].position[2] = 1000.0f;
  SoldierResourceOps ops;
  ops.mustStop = &CountedStop;
  ops.isSoldier = &CountedNo;
  ops.linkWord = &CountedWord;
  ops.nameWord = &CountedWord;
  ops.nameAllowed = &CountedNo;
  ops.isPlayerEntry = &CountedNo;
  ops.motionFlag = &CountedWord;
  ops.motionCharacters = &CountedList;
  ops.baseGimmicks = &CountedList;
  ops.gimmickKind = [](int32_t, int32_t*, int32_t*) { return ++g_asked < 0; };
  ops.stats.difficulty = &Level4Bonus10;
  Row(0).stats[1] = 555;
  g_asked = 0;
  EXPECT_TRUE(RequestSoldierResources(ops));
  EXPECT_EQ(g_asked, 0);
  EXPECT_EQ(Row(0).stats[1], ScaleOfficerStat(100, BattleDifficultyFactors(4, 10).defence));

  // The same entries with a loader to ask: the walk runs and asks.
  ops.request = &Record;
  EXPECT_TRUE(RequestSoldierResources(ops));
  EXPECT_GT(g_asked, 0);
  EXPECT_FALSE(g_requests.empty());
}

// ---------------------------------------------- the battle start's characters

bool g_stageColour = false;
bool StageColour() { return g_stageColour; }
int32_t g_busyAfter = -1;
bool BusyAfter() { return g_busyAfter >= 0 && static_cast<int32_t>(g_requests.size()) >= g_busyAfter; }

// The start's requests over the soldier fixture: the players' bodies by
// the player count, armies 140 and 141, then each entry's first body pair.
class BattleCharacterRequestsTest : public SoldierResourcesTest {
 protected:
  void SetUp() override {
    SoldierResourcesTest::SetUp();
    before_ = GetCurrentBattlePlayerBlock();
    players_ = UseStaticPlayerBlock();
    countBefore_ = players_->playerCount;
    players_->playerCount = 1;
    g_stageColour = false;
    g_busyAfter = -1;
    for (BattleArmyRecord& army : battle_->armies) army.side = kBattleNoSide;
  }
  void TearDown() override {
    players_->playerCount = countBefore_;
    if (before_ == nullptr) ClearCurrentBattlePlayerBlock();
    ClearModeWords();
    SoldierResourcesTest::TearDown();
  }
  BattlePlayerBlock* before_ = nullptr;
  BattlePlayerBlock* players_ = nullptr;
  int32_t countBefore_ = 0;
};

TEST_F(BattleCharacterRequestsTest, PlayersBodiesFollowThePlayerCount) {
  const struct {
    int32_t count;
    std::vector<Request> expected;
  } cases[] = {
      {1, {{0, 2308, -1, 1, -1}}},
      {2, {{0, 2308, -1, 1, -1}, {1, 2309, -1, 1, -1}}},
      {0, {{0, 2308, -1, 1, -1}}},  // slot 0 is asked whatever the count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    players_->playerCount = c.count;
    g_requests.clear();
    EXPECT_TRUE(RequestBattleCharacters(RecordingOps()));
    EXPECT_EQ(g_requests, c.expected);
  }
}

TEST_F(BattleCharacterRequestsTest, ArmiesAndEntriesAskTheirBodiesAtTheirLevels) {
  battle_->armies[140].side = 1;
  battle_->armies[140].masterRow = 77;
  battle_->armies[141].masterRow = 78;  // on no side: not asked
  // Side 0 at its own level 3: the first 2098 pair, with its motion row's
  // flag; a second 2098 pair is not asked.
  Entry(2, 0, -1, 0, {5, 1, 2098, 7, 2098, 8});
  // Ended by a character of link word 2050 before its 2098.
  Entry(3, 1, 2, 0, {2040, 0, 2098, 1});
  // A side above 1 reads as side 1; its level 40 is clamped to 12.
  Entry(4, 6, 40, 0, {-5, 0, 2098, 2});
  Entry(5, -1, 3, 0, {2098, 1});  // no side: nothing
  Entry(6, 1, -1, 0, {1, 0, -1, 0, 2098, 3});  // -1 ends the pairs
  ASSERT_TRUE(RequestBattleCharacters(RecordingOps()));
  std::vector<Request> expected = {
      {0, 2308, -1, 1, -1},
      {140, 77, 3, 0, -1},  // side 0's level, whatever the army's side
      {2, 2098, 3, 107, -1},
      {4, 2098, 12, 102, -1},
  };
  EXPECT_EQ(g_requests, expected);

  // The stage's colour is side 0's only.
  g_stageColour = true;
  g_requests.clear();
  SoldierResourceOps ops = RecordingOps();
  ops.sideZeroStageColour = &StageColour;
  ASSERT_TRUE(RequestBattleCharacters(ops));
  expected[2] = {2, 2098, 3, 107, 0};
  EXPECT_EQ(g_requests, expected);

  // Game-mode flag 0x2 of the second word keeps the entries out.
  GetGameModeState()->flagsB.store(0x2u);
  g_requests.clear();
  ASSERT_TRUE(RequestBattleCharacters(ops));
  EXPECT_EQ(g_requests, (std::vector<Request>{{0, 2308, -1, 1, -1}, {140, 77, 3, 0, -1}}));
}

TEST_F(BattleCharacterRequestsTest, ABusyApplicationStopsBetweenRequests) {
  players_->playerCount = 2;
  Entry(2, 0, 3, 0, {2098, 0});
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> services;
  services->appBusy = &BusyAfter;
  g_busyAfter = 1;
  EXPECT_FALSE(RequestBattleCharacters(RecordingOps()));
  EXPECT_EQ(g_requests, (std::vector<Request>{{0, 2308, -1, 1, -1}}));

  g_busyAfter = 0;
  g_requests.clear();
  EXPECT_FALSE(RequestBattleCharacters(RecordingOps()));
  EXPECT_TRUE(g_requests.empty());

  // No battle data: nothing is asked, and nothing stopped.
  g_busyAfter = -1;
  SetBattleDataBlock(nullptr);
  EXPECT_TRUE(RequestBattleCharacters(RecordingOps()));
  EXPECT_TRUE(g_requests.empty());
  SetBattleDataBlock(battle_.get());
}

// The product's answers: a player's entry is the set-up's kind-3 slot of
// that number (the first slot with the number decides); a stop is due
// once a reader was asked to stop or the game quits.
TEST(SoldierResourceAnswers, PlayerEntryIsTheSetUpsKind3SlotAndStopsFollowReadersAndQuit) {
  ScopedProgramHeap heap(64 * 1024);
  ASSERT_TRUE(heap.ok());
  ASSERT_EQ(GetBattleSetup(), nullptr);
  EXPECT_FALSE(IsSetupPlayerEntry(5));  // no set-up: no player entry
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  BattleSetup* setup = GetBattleSetup();
  for (BattleSide& side : setup->sides) {
    for (BattleSlot& slot : side.slots) {
      slot.positionKey = 250;
      slot.kind = -1;
    }
  }
  setup->sides[1].slots[4].positionKey = 5;
  setup->sides[1].slots[4].kind = 3;
  setup->sides[0].slots[2].positionKey = 7;
  setup->sides[0].slots[2].kind = 2;
  // Side 0 holds 9 in a kind-1 slot before side 1's kind-3 one.
  setup->sides[0].slots[6].positionKey = 9;
  setup->sides[0].slots[6].kind = 1;
  setup->sides[1].slots[0].positionKey = 9;
  setup->sides[1].slots[0].kind = 3;
  const struct {
    int32_t entry;
    bool player;
  } cases[] = {{5, true}, {7, false}, {9, false}, {11, false}, {-1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(IsSetupPlayerEntry(c.entry), c.player);
  }
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);

  GameSystem* system = GetGameSystem();
  const uint8_t quit = system->quit.load();
  system->quit.store(0);
  EXPECT_FALSE(MustStopSoldierRequests());
  for (const int32_t reader : {0, 1}) {
    SCOPED_TRACE(reader);
    GetBackReader(reader).stop.store(1);
    EXPECT_TRUE(MustStopSoldierRequests());
    GetBackReader(reader).stop.store(0);
  }
  system->quit.store(1);
  EXPECT_TRUE(MustStopSoldierRequests());
  system->quit.store(quit);
}

}  // namespace
