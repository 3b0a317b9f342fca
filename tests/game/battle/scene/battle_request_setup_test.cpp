// The stage's areas given to the grid cells and the bases: a cell takes
// the area entry of either of its codes, unused entries give nothing, and
// the first base in index order wins an area while the others lose theirs.

#include "game/battle/scene/battle_request_setup.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_battle_data.h"

namespace {

void PlaceBase(BattleDataBlock* block, int32_t b, uint8_t area, bool inWorld) {
  BattleBaseRecord& base = block->bases[b];
  base.position[0] = base.position[2] = inWorld ? 4000.0f : kBattleRecordWorldExtent;
  base.position[1] = 0.0f;
  base.area = area;
}

TEST(BattleRequestSetupTest, CellsTakeTheAreaEntryOfEitherCode) {
  ScopedBattleData block;
  block->areas[2].code = 7;
  block->areas[5].code = 9;
  block->areas[6].code = 0x80 | 7;  // unused: gives no cell
  block->grid[10].routeNodes[0] = 7;
  block->grid[11].routeNodes[1] = 9;
  block->grid[12].routeNodes[0] = 7;
  block->grid[12].routeNodes[1] = 9;  // both: the later entry wins
  block->grid[13].routeNodes[0] = 8;
  AssignAreaCells(block.get());
  EXPECT_EQ(block->grid[10].value, 2);
  EXPECT_EQ(block->grid[11].value, 5);
  EXPECT_EQ(block->grid[12].value, 5);
  EXPECT_EQ(block->grid[13].value, kBattleAreas);
  EXPECT_EQ(block->grid[0].value, kBattleAreas);
  AssignAreaCells(nullptr);
}

TEST(BattleRequestSetupTest, TheFirstBaseInIndexOrderWinsItsArea) {
  ScopedBattleData block;
  block->areas[3].code = 4;
  block->areas[8].code = 0x80;  // unused
  struct Case {
    int32_t base;
    uint8_t area;
    bool inWorld;
    uint8_t expectedArea;
  };
  const Case cases[] = {
      {1, 3, true, 3},             // claims entry 3
      {4, 3, true, kBattleAreas},  // entry 3 is taken: none
      {5, 8, true, kBattleAreas},  // an unused entry: none
      {6, 3, false, 3},            // outside the world: kept, claims nothing
      {7, kBattleAreas, true, kBattleAreas},
  };
  for (const Case& c : cases) PlaceBase(block.get(), c.base, c.area, c.inWorld);
  ClaimAreaBases(block.get());
  for (const Case& c : cases) EXPECT_EQ(block->bases[c.base].area, c.expectedArea) << "base " << c.base;
  EXPECT_EQ(block->areas[3].base, 1);
  EXPECT_EQ(block->areas[8].base, kBattleNoBase);
  ClaimAreaBases(nullptr);
}

}  // namespace

// ---- the set-up from the scene request

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_preparation.h"
#include "game/battle/sim/route_table_build.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/battle_route_map.h"
#include "tests/support/scoped_services.h"

namespace {

// The battle parameters the set-up reads, in thousandths.
int32_t g_params[100];

class RequestSetupTest : public ::testing::Test {
 protected:
  RequestSetupTest() : request_(std::make_unique<BattleSetup>()) {
    std::memset(g_params, 0, sizeof g_params);
    ai_->tuningParameter = [](int32_t entry, int32_t* out) {
      if (entry < 0 || entry >= 100) return false;
      *out = g_params[entry];
      return true;
    };
    std::memset(static_cast<void*>(request_.get()), 0, sizeof(BattleSetup));
    for (BattleSide& side : request_->sides) {
      for (BattleSlot& slot : side.slots) {
        slot.officer = -1;
        slot.positionKey = 250;
      }
    }
  }

  // A base in the world at `node`, starting on `startSide`, owned by `owner`.
  void Base(int32_t b, int32_t startSide, int32_t owner, int32_t node, int32_t defence) {
    BattleBaseRecord& base = block_->bases[b];
    base.position[0] = base.position[2] = 1000.0f + 100.0f * b;
    base.position[1] = 0.0f;
    base.startSide = startSide;
    base.owner = owner;
    base.routeNode = static_cast<uint8_t>(node);
    base.defenceCount = defence;
    base.kind = 0;
    base.state = 0;
  }
  void Distance(int32_t a, int32_t b, int16_t d) {
    block_->routeNodes[b].rows[1][a] = d;
    block_->routeNodes[a].rows[1][b] = d;
  }
  BattleSlot& Slot(int32_t side, int32_t slot) { return request_->sides[side].slots[slot]; }

  ScopedBattleData block_;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
  ScopedServices<&GetBattleRequestSetupOps, &InstallBattleRequestSetupOps> ops_;
  std::unique_ptr<BattleSetup> request_;
};

TEST_F(RequestSetupTest, MainBasesByKindAndStartSide) {
  struct Case {
    int32_t kind;
    int32_t side;
    int32_t expected;
  };
  // Base 3 starts on side 1, base 6 on side 0; base 9 has role 1 of side 1.
  const Case cases[] = {
      {0, 0, 3},   // even kinds: side 0 takes the bases of start side 1
      {0, 1, 6},
      {1, 0, 6},   // odd kinds: side 0 its own start side
      {1, 1, 3},
      {11, 1, 9},  // kind 11: the role record
  };
  for (const Case& c : cases) {
    ConstructBattleData(block_.get());
    Base(3, 1, kBattleNoSide, 3, 0);
    Base(6, 0, kBattleNoSide, 6, 0);
    Base(9, -1, kBattleNoSide, 9, 0);
    block_->requestSetup.baseRoles[9] = {1, 1};
    ChooseMainBase(block_.get(), c.kind, c.side);
    const BattleBaseRecord& base = block_->bases[c.expected];
    EXPECT_EQ(block_->sides[c.side].homeBase, c.expected) << "kind " << c.kind << " side " << c.side;
    // The main base's kind is the one the opening owners keep as home.
    EXPECT_EQ(base.kind, 1);
    EXPECT_EQ(base.state, 0);
    EXPECT_EQ(base.owner, c.side);
    EXPECT_EQ((base.baseFlags & 0x2u) != 0, c.kind == 11);
  }
  // No base of side 1's start side: base 0 becomes its main base. Kind 11
  // without a role record changes nothing.
  ConstructBattleData(block_.get());
  Base(6, 0, kBattleNoSide, 6, 0);
  ChooseMainBase(block_.get(), 1, 1);
  EXPECT_EQ(block_->sides[1].homeBase, 0);
  // With no start base on either side, base 0 stands in for side 0 only:
  // taking it for side 1 too would leave side 0 without a main base.
  ConstructBattleData(block_.get());
  Base(0, -1, kBattleNoSide, 0, 0);
  const int32_t sideOneBefore = block_->sides[1].homeBase;
  ChooseMainBase(block_.get(), 1, 0);
  ChooseMainBase(block_.get(), 1, 1);
  EXPECT_EQ(block_->sides[0].homeBase, 0);
  EXPECT_EQ(block_->bases[0].owner, 0);
  EXPECT_EQ(block_->sides[1].homeBase, sideOneBefore);
  ConstructBattleData(block_.get());
  ChooseMainBase(block_.get(), 11, 0);
  EXPECT_EQ(block_->sides[0].homeBase, kBattleNoBase);
}

TEST_F(RequestSetupTest, ForwardBaseLiesBetweenTheMainBasesNearestHome) {
  Base(0, 0, 0, 0, 0);  // side 0's main base
  Base(5, 1, 1, 5, 0);  // side 1's main base
  Base(1, 0, 0, 1, 3);  // on the line, far from home
  Base(2, 0, 0, 2, 3);  // on the line, near home
  Base(3, 0, 0, 3, 3);  // nearest home, off the line
  Base(4, 0, 0, 4, 0);  // neither a neighbour nor defended: no candidate
  Base(7, 0, 1, 7, 3);  // side 1's
  block_->bases[0].kind = 1;
  block_->bases[5].kind = 1;
  block_->sides[0].homeBase = 0;
  block_->sides[1].homeBase = 5;
  Distance(5, 0, 1000);
  Distance(1, 0, 800);
  Distance(1, 5, 200);
  Distance(2, 0, 300);
  Distance(2, 5, 700);
  Distance(3, 0, 100);
  Distance(3, 5, 1500);
  Distance(4, 0, 50);
  Distance(4, 5, 950);
  // A negative slack from the parameter table reads as none: the best
  // ratio still qualifies.
  g_params[45] = -5000;
  ChooseForwardBase(block_.get(), 10, 0, 1);
  EXPECT_EQ(block_->bases[2].kind, 3);
  EXPECT_EQ(block_->bases[2].state, 1);
  EXPECT_EQ(block_->bases[1].kind, 0);
  EXPECT_EQ(block_->bases[3].kind, 0);
  EXPECT_EQ(block_->bases[4].kind, 0);
  g_params[45] = 0;
  // Kinds 0 and 1 wait for the side's level to reach the threshold; other
  // kinds never choose one.
  g_params[8] = 1000;
  g_params[7] = 4000;
  g_params[44] = 3000;  // side 0's level 0 stays below 3
  block_->bases[2].kind = 0;
  ChooseForwardBase(block_.get(), 0, 0, 1);
  ChooseForwardBase(block_.get(), 2, 0, 1);
  EXPECT_EQ(block_->bases[2].kind, 0);
  // The level is the given block's side's, whatever block is published.
  block_->sides[0].sideLevel = 3;  // band 3 with these parameters
  auto published = std::make_unique<BattleDataBlock>();
  ConstructBattleData(published.get());
  SetBattleDataBlock(published.get());
  ChooseForwardBase(block_.get(), 0, 0, 1);
  SetBattleDataBlock(block_.get());
  EXPECT_EQ(block_->bases[2].kind, 3);
}

TEST_F(RequestSetupTest, ForwardBaseBuildsTheRouteColumnsItReads) {
  // A line of nodes 10..20, side 0's main base at one end and side 1's at
  // the other; base 1 stands near the enemy, base 2 near home. No route
  // table is built yet: the choice builds the columns it reads.
  BattleRouteMap map(block_.get());
  for (int32_t n = 10; n <= 20; ++n) map.Node(n, n, 10);
  map.Chain({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  Base(0, 0, 0, 10, 0);
  Base(5, 1, 1, 20, 0);
  Base(1, 0, 0, 18, 3);
  Base(2, 0, 0, 12, 3);
  block_->bases[0].kind = block_->bases[5].kind = 1;
  block_->sides[0].homeBase = 0;
  block_->sides[1].homeBase = 5;
  RouteBuildState routes{};
  routes.columnStart = kBattleRouteNodes;
  ChooseForwardBase(block_.get(), 10, 0, 1, &routes);
  EXPECT_EQ(block_->bases[2].kind, 3);
  EXPECT_EQ(block_->bases[1].kind, 0);
}

TEST_F(RequestSetupTest, GuardsByLevelBandShare) {
  g_params[8] = 0;     // bands from 0
  g_params[7] = 3000;  // in steps of 1
  block_->sides[0].sideLevel = 10;  // band 4
  for (int32_t b = 0; b < 10; ++b) Base(b, 0, 0, b, 1);
  Base(10, 0, 0, 10, 0);  // undefended: guarded
  Base(11, 0, 0, 11, 1);
  block_->bases[11].kind = 1;  // a main base keeps its kind
  EXPECT_EQ(GetSideLevelBand(10, 0), 4);
  EXPECT_EQ(GetSideLevelBand(1, 0), 2);
  AssignBaseGuards(block_.get());
  int32_t guarded = 0;
  for (int32_t b = 0; b < 10; ++b) guarded += block_->bases[b].kind == 2 ? 1 : 0;
  EXPECT_EQ(guarded, 3);  // floor(70 x 10 / 200)
  EXPECT_EQ(block_->bases[10].kind, 2);
  EXPECT_EQ(block_->bases[11].kind, 1);
  EXPECT_EQ(block_->requestSetup.levelBands[0], 4);
}

// A slot's officer, role and flags, and the entry number it should get.
struct EntryNumberCase {
  int32_t side;
  int32_t slot;
  int16_t officer;
  int8_t role;
  uint8_t flags;
  int32_t expected;
};

TEST_F(RequestSetupTest, EntryModesFromRolesAndCommanderMarks) {
  const EntryNumberCase cases[] = {
      {0, 0, 10, 0, 0x2, 2},     // side 0's marked commander
      {1, 0, 20, 0, 0x2, 21},    // side 1's
      {0, 1, 11, 1, 0x2, 0},     // a marked first player keeps the player's entry
      {1, 1, 21, 2, 0, 1},       // the second player
      {0, 2, 12, 3, 0, 77},      // another role, unmarked: left alone
      {1, 2, 22, 0, 0x1, 77},    // another flag is no mark
      {0, 3, -1, 1, 0x2, 77},    // no officer
      {1, 3, 2103, 0, 0x2, 77},  // an officer id out of range
      {0, 4, 2102, 2, 0, 1},     // the highest officer id counts
  };
  for (const EntryNumberCase& c : cases) {
    BattleSlot& slot = Slot(c.side, c.slot);
    slot.officer = c.officer;
    slot.kind = c.role;
    slot.flags = c.flags;
    slot.positionKey = 77;
  }
  SetupEntryModes(request_.get());
  for (const EntryNumberCase& c : cases) {
    EXPECT_EQ(Slot(c.side, c.slot).positionKey, c.expected) << "side " << c.side << " slot " << c.slot;
  }
  SetupEntryModes(nullptr);
}

TEST_F(RequestSetupTest, OfficersNumberedByRoleMarkAndSlot) {
  const EntryNumberCase cases[] = {
      {0, 0, 10, 1, 0x2, 0},    // the first player, marked commander
      {0, 1, 11, 2, 0, 1},      // the second player
      {0, 2, 12, 0, 0, 2},      // numbers from 2: the player is the commander
      {0, 4, 13, 0, 0, 3},
      {0, 9, 14, 0, 0, 10},     // slots 8 and above: slot + 1
      {0, 5, -1, 0, 0, 250},    // no officer: left alone
      {1, 0, 20, 0, 0x2, 21},   // side 1's commander
      {1, 3, 21, 0, 0, 22},
      {1, 8, 22, 0, 0, 29},     // slot + 21
      {1, 6, 5000, 0, 0, 250},  // an officer id out of range: skipped
  };
  for (const EntryNumberCase& c : cases) {
    BattleSlot& slot = Slot(c.side, c.slot);
    slot.officer = c.officer;
    slot.kind = c.role;
    slot.flags = c.flags;
  }
  NumberRequestOfficers(request_.get());
  for (const EntryNumberCase& c : cases) {
    EXPECT_EQ(Slot(c.side, c.slot).positionKey, c.expected) << "side " << c.side << " slot " << c.slot;
  }
  // Kind 12: the next usable entry of the side's range, 250 once none is left.
  auto free = std::make_unique<BattleSetup>(*request_);
  for (int32_t e = 2; e <= 20; ++e) block_->sideOrder.orders[e].side = e == 3 ? -1 : (e <= 10 ? 0 : 1);
  NumberRequestOfficersFree(block_.get(), free.get());
  EXPECT_EQ(free->sides[0].slots[2].positionKey, 2);
  EXPECT_EQ(free->sides[0].slots[4].positionKey, 4);  // entry 3 is unused
  EXPECT_EQ(free->sides[0].slots[0].positionKey, 0);  // players keep theirs
  EXPECT_EQ(free->sides[1].slots[0].positionKey, 11);
}

TEST_F(RequestSetupTest, NumberedOfficersBecomeTheirEntriesOfficers) {
  auto request = std::make_unique<BattleSetup>(*request_);
  for (BattleSide& side : request->sides) {
    for (BattleSlot& slot : side.slots) slot.officer = -1;
  }
  const auto give = [&](int32_t side, int32_t slot, int32_t officer, int32_t number) {
    request->sides[side].slots[slot].officer = static_cast<int16_t>(officer);
    request->sides[side].slots[slot].positionKey = static_cast<uint8_t>(number);
  };
  give(0, 0, 100, 2);
  give(0, 1, 101, 2);    // a second officer for entry 2: the first wins
  give(0, 2, 102, 20);
  give(0, 3, 2103, 5);   // not an officer
  give(0, 4, 104, 21);   // side 0 names no entry of side 1's range
  give(1, 0, 200, 21);
  give(1, 1, 201, 40);
  give(1, 2, 202, 11);   // in side 0's range: only the kind-12 form takes it
  for (int32_t e = 0; e < 42; ++e) *OrderEntryWordAt(&block_->sideOrder.orders[e], kOrderWordOfficer) = -7;
  const auto officer = [&](int32_t e) { return *OrderEntryWordAt(&block_->sideOrder.orders[e], kOrderWordOfficer); };
  SetupArmySlots(block_.get(), request.get());
  EXPECT_EQ(officer(2), 100);
  EXPECT_EQ(officer(20), 102);
  EXPECT_EQ(officer(5), -7);
  EXPECT_EQ(officer(21), 200);
  EXPECT_EQ(officer(40), 201);
  EXPECT_EQ(officer(11), -7);
  EXPECT_EQ(officer(41), -7);
  SetupArmySlotsFree(block_.get(), request.get());
  EXPECT_EQ(officer(11), 202);
  SetupArmySlots(nullptr, request.get());
  SetupArmySlots(block_.get(), nullptr);
}

TEST_F(RequestSetupTest, SideSharesByOfficerCount) {
  g_params[15] = 100000;
  g_params[13] = 5000;
  g_params[14] = 0;
  for (int32_t i = 0; i < 3; ++i) Slot(0, i).officer = static_cast<int16_t>(i);
  Slot(1, 0).officer = 30;
  request_->sides[0].header.colours[0] = 12;
  request_->sides[1].header.colours[0] = 13;  // above 12: not taken
  block_->requestSetup.shares[1].sideByte = 4;
  SetSideShares(block_.get(), request_.get());
  EXPECT_EQ(block_->requestSetup.shares[0].value, 80);  // 100 x 3 / 4 + 5
  EXPECT_EQ(block_->requestSetup.shares[1].value, 25);
  EXPECT_EQ(block_->requestSetup.shares[0].sideByte, 12);
  EXPECT_EQ(block_->requestSetup.shares[1].sideByte, 4);
  // No officer on either side: no share is computed.
  auto empty = std::make_unique<BattleSetup>(*request_);
  for (BattleSide& side : empty->sides) {
    for (BattleSlot& slot : side.slots) slot.officer = -1;
  }
  SetSideShares(block_.get(), empty.get());
  EXPECT_EQ(block_->requestSetup.shares[0].value, 80);
}

TEST_F(RequestSetupTest, RealmEntriesTakeLayoutSlots) {
  BattleRequestSetupRecords& setup = block_->requestSetup;
  for (int32_t s = 0; s < kLayoutMapSlots; ++s) {
    setup.layoutSlots[s].areaCode = static_cast<uint8_t>(s < 4 ? 5 : 9);
    setup.layoutSlots[s].x = static_cast<int16_t>(10 + s);
    setup.layoutSlots[s].z = static_cast<int16_t>(20 + s);
    setup.layoutSlots[s].direction = 3;
  }
  setup.layoutSlots[0].areaCode = 7;
  for (uint8_t& n : setup.layoutSlots[0].neighbours) n = kLayoutNoSlot;
  setup.layoutSlots[0].neighbours[0] = 200;  // out of range: ignored
  setup.layoutSlots[0].neighbours[1] = 6;
  for (int32_t e = 2; e <= 8; ++e) block_->sideOrder.orders[e].side = 0;
  setup.placement[2].areaCodes[0] = 7;  // matches slot 0 alone
  setup.placement[3].areaCodes[1] = 7;  // slot 0 is taken: taken again
  setup.placement[4].areaCodes[0] = 15;  // no slot has code 15: slot 0
  // entry 5 names no code: no slot
  setup.placement[6].follows = 1;
  setup.placement[6].followEntry = 2;  // a neighbour of entry 2's slot
  setup.placement[7].follows = 1;
  setup.placement[7].followEntry = 200;  // no such entry: skipped
  setup.placement[8].fixed = 1;
  setup.placement[8].areaCodes[0] = 5;
  setup.placement[9].areaCodes[0] = 7;  // an unused entry: skipped
  PlaceRealmEntries(block_.get());
  EXPECT_EQ(setup.slotChoices[2], 0);
  EXPECT_EQ(setup.slotChoices[3], 0);
  EXPECT_EQ(setup.slotChoices[4], 0);
  EXPECT_EQ(setup.slotChoices[5], -1);
  EXPECT_EQ(setup.slotChoices[6], 6);
  EXPECT_EQ(setup.slotChoices[7], -1);
  EXPECT_GE(setup.slotChoices[8], 1);
  EXPECT_LE(setup.slotChoices[8], 3);
  EXPECT_EQ(setup.slotChoices[9], -1);
  SetEntryMapPositions(block_.get());
  BattleOrderEntry& entry = block_->sideOrder.orders[6];
  EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordX), 1600);
  EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordZ), 2600);
  EXPECT_EQ(*OrderEntryWordAt(&entry, kOrderWordDirection), -90);
}

TEST_F(RequestSetupTest, MapPictureAndPurposesByKind) {
  ops_->stagePicture = [](int32_t stage) { return 100 + stage; };
  struct PictureCase {
    bool mapSetting;
    int32_t kind;
    int32_t stage;
    int32_t expected;
  };
  const PictureCase pictures[] = {
      {true, 0, 3, 615}, {false, 0, 3, 103}, {false, 0, 145, 14}, {false, 0, 50, -1},
      {false, 11, 3, 850}, {false, 12, 3, 850},
  };
  for (const PictureCase& c : pictures) {
    ops_->mapSetting = c.mapSetting ? +[] { return 1; } : nullptr;
    SetMapPicture(block_.get(), c.kind, c.stage);
    EXPECT_EQ(block_->requestSetup.picture, c.expected) << "kind " << c.kind << " stage " << c.stage;
  }
  ops_->purposeKinds = [](int32_t, uint8_t kinds[6]) {
    const uint8_t row[6] = {0, 1, 2, 9, 3, 3};
    std::memcpy(kinds, row, 6);
    return true;
  };
  struct PurposeCase {
    int32_t kind;
    int32_t a;
    int32_t b;
  };
  const PurposeCase purposes[] = {{10, 21, 28}, {0, 0, 28}, {11, 0, 28}, {1, 19, 27}, {9, 19, 27}};
  for (const PurposeCase& c : purposes) {
    SetBattlePurposes(block_.get(), c.kind);
    EXPECT_EQ(block_->requestSetup.purposes[0].number, c.a) << "kind " << c.kind;
    EXPECT_EQ(block_->requestSetup.purposes[1].number, c.b) << "kind " << c.kind;
  }
  const BattlePurposeSlot& a = block_->requestSetup.purposes[0];
  SetBattlePurposes(block_.get(), 0);
  EXPECT_EQ(a.places[0].first, 21);  // the first army parameter
  EXPECT_EQ(a.places[0].second, -1);
  EXPECT_EQ(a.places[1].first, kBattleNoBase);
  EXPECT_EQ(a.places[2].first, kBattleNoRouteNode);
  EXPECT_EQ(a.places[3].kind, 3);  // kind 9: empty
  EXPECT_EQ(a.count, 3);
  ops_->battleSetting = [] { return 2; };
  SetBattlePurposes(block_.get(), 0);
  EXPECT_EQ(a.number, 18);
  EXPECT_EQ(a.places[0].first, kBattleNoArmy);
}

TEST_F(RequestSetupTest, FirstEntriesOfEachSide) {
  for (int32_t e = 2; e < 100; ++e) block_->sideOrder.orders[e].side = 1;
  block_->sideOrder.orders[7].side = 0;
  block_->sideOrder.orders[3].side = 5;
  FindSideFirstEntries(block_.get());
  EXPECT_EQ(block_->requestSetup.firstEntries[0], 7);
  EXPECT_EQ(block_->requestSetup.firstEntries[1], 2);
  // Unused entries (-1) and entries on no side (2, 5) are nobody's first;
  // a side with no entry keeps none.
  for (int32_t e = 2; e < 100; ++e) block_->sideOrder.orders[e].side = -1;
  block_->sideOrder.orders[2].side = 2;
  block_->sideOrder.orders[3].side = 5;
  block_->sideOrder.orders[9].side = 1;
  FindSideFirstEntries(block_.get());
  EXPECT_EQ(block_->requestSetup.firstEntries[0], kBattleNoArmy);
  EXPECT_EQ(block_->requestSetup.firstEntries[1], 9);
}

// A side's base list: its main bases (kind 1) lead, the last found first,
// the others follow in index order; bases of the other side, of nobody or
// out of the world are left out and the unused entries read 20, also where
// a longer list stood before.
TEST_F(RequestSetupTest, SideBaseListsLeadWithTheMainBasesLastFoundFirst) {
  const auto list = [&](int32_t side) {
    const BattleSideBaseList& l = block_->requestSetup.sideBases[side];
    return std::vector<int32_t>(l.entries, l.entries + l.count);
  };
  for (int32_t b = 0; b < 8; ++b) Base(b, 0, 0, b, 0);
  block_->bases[2].kind = 1;
  block_->bases[5].kind = 1;
  block_->bases[3].owner = 1;
  block_->bases[6].owner = 2;
  block_->bases[7].position[1] = -1.0f;
  block_->sides[0].homeBase = 2;
  CollectSideBases(block_.get());
  EXPECT_EQ(list(0), (std::vector<int32_t>{5, 2, 0, 1, 4}));
  EXPECT_EQ(list(1), (std::vector<int32_t>{3}));

  block_->bases[0].owner = 1;
  block_->bases[1].owner = 1;
  RebuildSideBaseList(block_.get(), 0);
  EXPECT_EQ(list(0), (std::vector<int32_t>{5, 2, 4}));
  const BattleSideBaseList& zero = block_->requestSetup.sideBases[0];
  for (int32_t i = zero.count; i < kSideBaseListCapacity; ++i) EXPECT_EQ(zero.entries[i], kBattleNoBase) << i;
  // Side 1's list is left as it was until it is rebuilt.
  EXPECT_EQ(list(1), (std::vector<int32_t>{3}));
  RebuildSideBaseList(block_.get(), 1);
  EXPECT_EQ(list(1), (std::vector<int32_t>{0, 1, 3}));
  RebuildSideBaseList(block_.get(), 2);  // no side: nothing
  RebuildSideBaseList(nullptr, 0);
}

TEST_F(RequestSetupTest, OfficerRowBitsRebuildOnlyTheFirstSet) {
  // What the opening events set in the four sets before the rebuild.
  for (int32_t set = 0; set < kOfficerBitSets; ++set) block_->officerBits[set][3] = 0x10u;
  // Without the master rows nothing is rebuilt and nothing is lost.
  BuildOfficerRowBits(block_.get());
  EXPECT_EQ(block_->officerBits[0][3], 0x10u);
  ops_->officerRowEligible = [](int32_t row) { return row == 0 || row == 2359; };
  BuildOfficerRowBits(block_.get());
  EXPECT_EQ(block_->officerBits[0][0], 1u);
  EXPECT_EQ(block_->officerBits[0][3], 0u);
  EXPECT_EQ(block_->officerBits[0][kOfficerBitWords - 1], 1u << (2359 % 32));
  for (int32_t set = 1; set < kOfficerBitSets; ++set) EXPECT_EQ(block_->officerBits[set][3], 0x10u) << set;
}

TEST_F(RequestSetupTest, PlacementDrawsPointsAndLevels) {
  float point[4] = {};
  EXPECT_FALSE(PickMainBasePoint(block_.get(), 0, true, point));  // no main base yet
  EXPECT_FALSE(PickSideBasePoint(block_.get(), 0, point));        // no base list
  Base(4, 0, 0, 9, 0);
  block_->bases[4].direction = 90.0f;  // facing +x
  block_->bases[4].routeNodes[0] = 9;
  block_->bases[4].routeNodes[1] = 12;
  block_->bases[4].routeNodeCount = 2;
  block_->routeNodes[12].position[0] = 7000.0f;
  block_->routeNodes[12].position[2] = 8000.0f;
  block_->sides[0].homeBase = 4;
  ASSERT_TRUE(PickMainBasePoint(block_.get(), 0, true, point));
  EXPECT_NEAR(point[0], 1400.0f + 500.0f, 0.01f);
  EXPECT_NEAR(point[2], 1400.0f, 0.01f);
  bool sawNode = false;
  bool sawBase = false;
  CollectSideBases(block_.get());
  for (int32_t i = 0; i < 16; ++i) {
    ASSERT_TRUE(PickSideBasePoint(block_.get(), 0, point));
    sawNode |= point[0] == 7000.0f && point[2] == 8000.0f;
    sawBase |= point[0] > 1899.0f && point[0] < 1901.0f;
  }
  EXPECT_TRUE(sawNode && sawBase);
  // Levels: the table's entry with keys (b, level / 2); none fits: 2.
  EXPECT_EQ(PickGroupLevel(block_.get(), 2), 2);
  block_->requestSetup.levelTable[0] = {0, 1, 7};
  block_->requestSetup.levelTable[1] = {1, 1, 9};
  EXPECT_EQ(PickGroupLevel(block_.get(), 3), 7);  // P[71] 0: b is 0
  g_params[71] = 100000;
  EXPECT_EQ(PickGroupLevel(block_.get(), 2), 9);  // always b 1
  EXPECT_EQ(PickGroupLevel(block_.get(), 9), 2);  // k 2: no entry
}

// A small request of kind 0 with bases on both start sides and guarded
// bases: the same seed sets it up the same way, and the generator is given
// back as it was.
void SetUpSmallBattle(BattleDataBlock* block, BattleSetup* request) {
  ConstructBattleData(block);
  for (int32_t b = 0; b < 12; ++b) {
    BattleBaseRecord& base = block->bases[b];
    base.position[0] = base.position[2] = 2000.0f + 500.0f * b;
    base.position[1] = 0.0f;
    base.startSide = b % 2;
    base.owner = b < 6 ? 0 : 1;
    base.defenceCount = 1 + b % 3;
    base.state = 0;
  }
  request->params.battleType = 0;
  for (int32_t i = 0; i < 6; ++i) {
    request->sides[0].slots[i].officer = static_cast<int16_t>(100 + i);
    request->sides[1].slots[i].officer = static_cast<int16_t>(200 + i);
  }
  request->sides[0].slots[0].kind = 1;
}

// The whole preparation of a kind-0 battle twice from one request: the
// same seed sets it up the same way, whatever the generator held; the
// generator is given back as it was when the seed window closes, so the
// garrison rolls after it draw from the generator's own state. The main bases the request chooses
// are the ones the opening owners keep as the sides' home bases.
TEST_F(RequestSetupTest, ThePreparationSetsTheSameRequestUpTheSameWayAndKeepsItsMainBases) {
  // The set-up singleton lives on the program heap, which an earlier test
  // in this process may have left over an arena it has since given back:
  // unless the singleton is already there, the heap gets an arena of its own.
  if (GetGameSingleton(GAME_SINGLETON_BATTLE_SETUP) == nullptr) {
    static constexpr uint32_t kArenaBytes = 1u << 20;
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
  }
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  const BattleRequest savedRequest = *GetBattleRequest();
  GetBattleRequest()->seed = 1234;
  GetGameModeState()->flagsA.store(0);
  GetGameModeState()->flagsB.store(0);
  g_params[7] = 9000;
  struct Outcome {
    int32_t home[2];
    int32_t kinds[12];
    int32_t owners[12];
    int32_t keys[6];
    int32_t purpose;
    uint32_t generatorAfter;
  };
  auto prepare = [&](uint32_t generator) {
    SetUpSmallBattle(block_.get(), request_.get());
    block_->sides[0].sideLevel = 5;
    block_->baseShareConstants[0] = 100000;
    block_->baseShareConstants[1] = 100000;
    block_->sideOrder.orders[2].side = 0;
    *GetBattleSetup() = *request_;
    GetBattleSetup()->sides[0].header.sideValue = 20000;
    GetBattleSetup()->sides[1].header.sideValue = 20000;
    SetRandomSeed(generator);
    PrepareLoadedBattleData(block_.get());
    Outcome out{};
    out.generatorAfter = GetRandomSeed();
    for (int32_t s = 0; s < 2; ++s) out.home[s] = block_->sides[s].homeBase;
    for (int32_t b = 0; b < 12; ++b) {
      out.kinds[b] = block_->bases[b].kind;
      out.owners[b] = block_->bases[b].owner;
    }
    for (int32_t i = 0; i < 6; ++i) out.keys[i] = GetBattleSetup()->sides[0].slots[i].positionKey;
    out.purpose = block_->requestSetup.purposes[1].number;
    return out;
  };
  const Outcome first = prepare(77);
  const Outcome second = prepare(9);
  EXPECT_EQ(prepare(77).generatorAfter, first.generatorAfter);
  EXPECT_NE(first.generatorAfter, second.generatorAfter);
  // The generator stepped on after the window gave 77 back: the garrison
  // rolls drew from its own state.
  EXPECT_NE(first.generatorAfter, 77u);
  for (int32_t s = 0; s < 2; ++s) {
    EXPECT_EQ(first.home[s], second.home[s]);
    // Even kinds: side 0's main base starts on side 1 (odd bases here), side
    // 1's on side 0; each stays its side's, of the main kind.
    const int32_t home = first.home[s];
    ASSERT_GE(home, 0);
    ASSERT_LT(home, 12);
    EXPECT_EQ(home % 2, s == 0 ? 1 : 0);
    EXPECT_EQ(first.kinds[home], 1);
    EXPECT_EQ(first.owners[home], s);
  }
  for (int32_t b = 0; b < 12; ++b) {
    EXPECT_EQ(first.kinds[b], second.kinds[b]) << "base " << b;
    EXPECT_EQ(first.owners[b], second.owners[b]) << "base " << b;
  }
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(first.keys[i], second.keys[i]);
  EXPECT_EQ(GetBattleSetup()->sides[0].slots[0].positionKey, 0);
  EXPECT_EQ(GetBattleSetup()->sides[1].slots[0].positionKey, 22);
  EXPECT_EQ(first.purpose, 28);
  EXPECT_EQ(block_->requestSetup.firstEntries[0], 2);
  *GetBattleRequest() = savedRequest;
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

}  // namespace
