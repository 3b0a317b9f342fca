// The records' constructors and resets give the none values the rest of
// the battle tests for, and the resets keep exactly what their argument
// says they keep.

#include "game/battle/mode/battle_record_defaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Records filled with a byte pattern, so a field the defaults forget shows.
template <typename T>
std::unique_ptr<T> Dirty() {
  auto record = std::make_unique<T>();
  // Every 32-bit integer field now reads 0x5A5A5A5A, which is neither 0 nor -1, so a forgotten
  // field cannot pass by luck. The cast to void* marks the raw overwrite of a class object as
  // intended.
  std::memset(static_cast<void*>(record.get()), 0x5A, sizeof(T));
  return record;
}

// A field and what it should hold, compared as numbers.
struct Case {
  // The field and its expected value have separate type parameters, so a byte, float or enum field
  // can stand beside an integer constant. Double holds each 32-bit integer exactly, so comparing
  // with plain equality loses nothing.
  template <typename V, typename E>
  Case(const char* f, V v, E e) : field(f), value(static_cast<double>(v)), expected(static_cast<double>(e)) {}
  const char* field;
  double value;
  double expected;
};

TEST(BattleRecordDefaultsTest, ConstructorsGiveTheNoneValues) {
  auto side = Dirty<BattleSideRecord>();
  ConstructSideRecord(side.get());
  auto army = Dirty<BattleArmyRecord>();
  ConstructArmyRecord(army.get());
  auto group = Dirty<BattleGroupRecord>();
  ConstructGroupRecord(group.get());
  auto base = Dirty<BattleBaseRecord>();
  ConstructBaseRecord(base.get());
  auto node = Dirty<BattleRouteNodeRecord>();
  ConstructRouteNode(node.get());
  auto entry = Dirty<SideSetupEntry>();
  ConstructSetupEntry(entry.get());
  // Array fields are probed at high indexes, such as the pool's last entry, because a fill loop
  // that stops too early would leave the 0x5A pattern there.
  const Case cases[] = {
      {"side id", side->sideIndex, kBattleNoSide},
      {"side main base", side->homeBase, kBattleNoBase},
      {"side key army", side->keyArmies[4], kBattleNoArmy},
      {"side regular list", side->regularArmies.count, 0},
      {"side factor", side->speedFactor, 1.0},
      {"side set-up id", side->setupValues[5], -1},
      {"army index", army->index, kBattleNoArmy},
      {"army officer", army->officer, -1},
      {"army side", army->side, kBattleNoSide},
      {"army target base", army->targetBase, kBattleNoBase},
      {"army target node", army->targetNode, kBattleNoRouteNode},
      {"army w", army->position[3], 1.0},
      {"army groups", army->groupCount, 0},
      {"group index", group->index, kBattleNoGroup},
      {"group army", group->army, kBattleNoArmy},
      {"group leader", group->unit, kBattleNoUnit},
      {"group node", group->node, kBattleNoRouteNode},
      {"group flags", group->flags, 0},
      {"group pool end", group->next[kGroupPoolEntries - 1], -1},
      {"base x", base->position[0], kBattleRecordWorldExtent},
      {"base z", base->position[2], kBattleRecordWorldExtent},
      {"base area", base->area, kBattleAreas},
      {"base owner", base->owner, kBattleNoSide},
      {"base state", base->state, kBaseNoState},
      {"base kind", base->kind, -1},
      {"base start side", base->startSide, -1},
      {"base defence", base->defenceCount, 0},
      {"base neighbour", base->neighbours[7], kBattleNoBase},
      {"base garrison army", base->guardArmy, kBattleNoArmy},
      {"node area", node->area, kBattleAreas},
      {"node base", node->base, kBattleNoBase},
      {"node link", node->links[7][0], kBattleNoRouteNode},
      {"node distance", node->rows[1][127], -1},
      {"node map byte", node->mapByte, 255},
      {"node owner", node->owner, kBattleNoSide},
      {"entry army", entry->army, kBattleNoArmy},
      {"entry deadline", entry->deadline, -1},
      {"entry target", entry->target, kBattleNoBase},
      {"entry item slot", entry->itemSlots[5], -1},
      {"entry bound base", entry->itemStates[5].boundBase, kBattleNoBase},
      {"entry pool", entry->pool, 0},
  };
  // The field name is printed on failure, since the converted numbers alone would not tell which
  // record was wrong.
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.field;
  // Outside the world: no base choice or neighbour test takes it.
  EXPECT_FALSE(IsBaseValid(*base));
}

// Limits from 1 to 150 are taken as given; 0, -3 and 151 fall outside that range and are replaced
// by 150. Ring 0 is then filled with the unit numbers from 0 up to one below the limit.
TEST(BattleRecordDefaultsTest, EntryBlockQueuesTheUnitLimit) {
  struct LimitCase {
    int32_t limit;
    int32_t queued;
  };
  const LimitCase cases[] = {{150, 150}, {100, 100}, {50, 50}, {1, 1}, {0, 150}, {-3, 150}, {151, 150}};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.limit);
    auto queues = Dirty<BattleUnitIndexQueues>();
    ConstructEntryBlock(queues.get(), c.limit);
    EXPECT_EQ(CountFreeUnits(queues.get()), c.queued);
    // The other rings are emptied and not set up: they hand out nothing.
    for (int32_t ring = 1; ring < kUnitIndexQueues; ++ring) {
      // An empty ring returns the caller's fallback. Using -7 rather than -1 keeps that answer
      // distinct from the usual none value.
      EXPECT_EQ(PopIndexRing(queues.get(), ring, -7), -7) << ring;
    }
    // Units must come out in ascending order, first in, first out. ASSERT ends the test at the
    // first wrong unit, which avoids up to 150 follow-on failures from one shifted ring.
    for (int32_t i = 0; i < c.queued; ++i) ASSERT_EQ(PopUnitRing(queues.get()), i);
    EXPECT_EQ(PopUnitRing(queues.get()), kBattleNoUnit);
    // A unit given back goes to the tail; a full queue takes no more.
    PushUnitRing(queues.get(), c.queued - 1);
    // The ring was drained just above, so one returned unit makes the count exactly 1, even for
    // limit 1, where unit 0 is the one returned.
    EXPECT_EQ(CountFreeUnits(queues.get()), 1);
  }
  // A null block has to be accepted and left alone.
  ConstructEntryBlock(nullptr, 150);
}

TEST(BattleRecordDefaultsTest, ResetsKeepWhatTheirArgumentKeeps) {
  auto side = Dirty<BattleSideRecord>();
  side->sideIndex = 1;
  ResetSideRecord(side.get(), kKeepSideId);
  EXPECT_EQ(side->sideIndex, 1);
  // An ordinary argument replaces the id, so the 1 kept by the previous reset becomes 0. Only the
  // special keep value preserves it.
  ResetSideRecord(side.get(), 0);
  EXPECT_EQ(side->sideIndex, 0);
  EXPECT_EQ(side->homeBase, kBattleNoBase);

  auto army = Dirty<BattleArmyRecord>();
  army->officer = 17;
  ResetArmyRecord(army.get(), kKeepArmyOfficer);
  EXPECT_EQ(army->officer, 17);
  // Keeping the officer does not keep the index: the army's place in the battle is cleared on the
  // same call.
  EXPECT_EQ(army->index, kBattleNoArmy);
  ResetArmyRecord(army.get(), 30);
  EXPECT_EQ(army->officer, 30);

  auto group = Dirty<BattleGroupRecord>();
  group->index = 44;
  // For groups the none value itself means "keep the index", so passing it leaves 44 in place
  // instead of storing none.
  ResetGroupRecord(group.get(), kBattleNoGroup);
  EXPECT_EQ(group->index, 44);
  ResetGroupRecord(group.get(), 9);
  EXPECT_EQ(group->index, 9);
  // The free chain starts again at entry 0, and the constructor check above shows its last link is
  // -1, so the whole pool is available after a reset.
  EXPECT_EQ(group->freeHead, 0);
}

// The block goes through three stages: construction, a reset after selected fields were changed,
// and a second construction of the map part. Comparing the last two shows which fields only
// construction restores.
TEST(BattleRecordDefaultsTest, MapRecordResetClearsTheSetUpPart) {
  auto block = std::make_unique<BattleDataBlock>();
  ConstructBattleData(block.get());
  // This is a reference into the block, so the checks below see what each reset writes without
  // fetching it again.
  BattleRequestSetupRecords& setup = block->requestSetup;
  setup.picture = 615;
  setup.slotChoices[3] = 7;
  setup.purposes[1].number = 19;
  setup.placed = 1;
  // These bits lie outside the request set-up records, yet the map reset has to clear them too.
  block->officerBits[0][2] = 0xFFu;
  // The stage layout's parts are the stage's: a reset keeps them, the
  // construction does not.
  setup.layoutSlots[4].areaCode = 9;
  setup.levelTable[2] = {1, 1, 5};
  setup.baseRoles[7] = {1, 1};
  // So are the sides' first order entries: they come from the order
  // entries, which the records' reset keeps, and the sides set up again
  // take their lead armies from them.
  setup.firstEntries[0] = 5;
  setup.firstEntries[1] = 30;
  ResetMapRecord(block.get());
  EXPECT_EQ(setup.layoutSlots[4].areaCode, 9);
  EXPECT_EQ(setup.levelTable[2].value, 5);
  EXPECT_EQ(setup.baseRoles[7].role, 1);
  EXPECT_EQ(setup.picture, kNoMapPicture);
  // Mode, scale and the colours return to nonzero defaults, so zeroing the records would not be a
  // valid replacement for this reset.
  EXPECT_EQ(setup.mode, 7);
  EXPECT_EQ(setup.scale, 1280);
  EXPECT_EQ(setup.colour, 0x80808000u);
  EXPECT_EQ(setup.colourPairs[8][1], 0x8080);
  EXPECT_EQ(setup.slotChoices[3], -1);
  EXPECT_EQ(setup.slotChoices[119], -1);
  EXPECT_EQ(setup.purposes[1].number, -1);
  // An unused purpose has number -1 but count 0, so the two fields cannot share one fill value.
  EXPECT_EQ(setup.purposes[1].count, 0);
  EXPECT_EQ(setup.placed, 0);
  EXPECT_EQ(setup.marks[19].first, -1);
  EXPECT_EQ(setup.placement[0].areaCodes[0], 0xFF);
  EXPECT_EQ(setup.firstEntries[0], 5);
  EXPECT_EQ(setup.firstEntries[1], 30);
  EXPECT_EQ(block->officerBits[0][2], 0u);
  EXPECT_EQ(block->map.markedArmy, kBattleNoArmy);
  ConstructMapRecord(block.get());
  EXPECT_EQ(setup.layoutSlots[4].areaCode, 0xFF);
  // Level entry 2 defaults to 2, not to zero or -1. The 5 stored earlier survived the reset and is
  // replaced only here.
  EXPECT_EQ(setup.levelTable[2].value, 2);
  EXPECT_EQ(setup.baseRoles[7].role, 0);
  EXPECT_EQ(setup.firstEntries[1], kBattleNoArmy);
}

TEST(BattleRecordDefaultsTest, TheWorkTablesAndDropSlotsStartEmpty) {
  auto block = std::make_unique<BattleDataBlock>();
  // The block is written to before ConstructBattleData runs, at high indexes of each table, so the
  // checks can tell real initialisation from memory that merely began as zero.
  BattleSideOrderArea& area = block->sideOrder;
  area.sideRows[1][6] = 5;
  for (int32_t& word : area.baseSetup[19].words) word = 9;
  for (int32_t w = 0; w < kOrderEntryWords; ++w) *OrderEntryWordAt(&area.orders[119], w) = 9;
  block->map.weaponDrops[19] = {44, 3, 1};
  ConstructBattleData(block.get());
  for (const auto& row : area.sideRows) {
    for (int32_t word : row) ASSERT_EQ(word, -1);
  }
  for (const BattleBaseSetupEntry& entry : area.baseSetup) {
    // A base set-up entry does not start uniform: word 0 is 2, word 2 is -1 and the rest are 0. A
    // plain memset could not produce it.
    for (int32_t w = 0; w < kBaseSetupWords; ++w) ASSERT_EQ(entry.words[w], w == 0 ? 2 : w == 2 ? -1 : 0) << w;
  }
  for (BattleOrderEntry& entry : area.orders) {
    // The first four words of an order are -1 and the remainder 0, so words 3 and 4 mark the
    // boundary that an off-by-one fill would break.
    for (int32_t w = 0; w < kOrderEntryWords; ++w) ASSERT_EQ(*OrderEntryWordAt(&entry, w), w < 4 ? -1 : 0) << w;
  }
  const BattleMapRecord::WeaponDropSlot& drop = block->map.weaponDrops[19];
  EXPECT_EQ(drop.item, -1);
  EXPECT_EQ(drop.weapon, -1);
  EXPECT_EQ(drop.shown, 0);
}

}  // namespace
