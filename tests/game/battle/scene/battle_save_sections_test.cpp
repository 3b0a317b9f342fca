// The battle's save sections over a real battle data block, simulation
// block and player block: a filled battle written and read back into a
// fresh block, the layout a reader relies on, and damaged sections refused
// whole.

#include "game/battle/scene/battle_save_sections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "game/battle/mode/battle_record_defaults.h"
#include "game/battle/mode/battle_save_entries.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/battle_companion_fixture.h"
#include "tests/support/battle_save_fill.h"

namespace {

// Every buffer starts as 0xCD rather than 0, so a byte the writer leaves untouched can't pass for
// a written zero. The test that expects a zeroed set-up area relies on this: only the writer can
// have put the zeros there.
std::vector<uint8_t> Section(uint32_t bytes) { return std::vector<uint8_t>(bytes, 0xCD); }

// Copies the bytes instead of casting the pointer, because the packed layout puts some words off a
// 4-byte boundary: the base word read below lies at 137964 + 2 * 964 + 6 = 139898. It checks no
// bounds, so the caller must keep at + 4 within the section.
uint32_t Le32(const std::vector<uint8_t>& s, uint32_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// Each test starts from the same filled battle and players. The writers take no source argument:
// they read the published blocks, so a test changes what gets saved by changing those blocks, not
// by passing something in.
class BattleSaveSectionsTest : public BattleCompanionFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first and the fills last, so that nothing set up by the base replaces
    // the values the tests expect.
    BattleCompanionFixture::SetUp();
    FillBattleForSave(battle_.get());
    FillPlayersForSave(players_);
  }

  // A constructed block with what the preparation gives every battle.
  static std::unique_ptr<BattleDataBlock> FreshBlock() {
    auto block = std::make_unique<BattleDataBlock>();
    ConstructBattleData(block.get());
    // Each side record has to carry its own index. The check refuses a section in which the second
    // side's entry says 0, so a block without this step would not stand for a real battle.
    for (int32_t s = 0; s < kBattleDataSides; ++s) SetupBattleSideRecord(&block->sides[s], s);
    return block;
  }
};

// Shows the round trip in two ways: the section written from the read-back state must match the
// first byte for byte, and then single fields are compared with the filled values. The second part
// is needed because a field missed by both the writer and the reader would still give two equal
// sections.
TEST_F(BattleSaveSectionsTest, FilledBattleReadsBackIntoAFreshBlockAndWritesTheSameSection) {
  std::vector<uint8_t> first = Section(kBattleDataSectionBytes);
  ASSERT_TRUE(WriteBattleDataSection(first.data(), uint32_t(first.size())));

  auto fresh = FreshBlock();
  // Receives what the read does not put into the battle block: the mode image, the saved units and
  // the players.
  auto extras = std::make_unique<BattleSectionExtras>();
  ASSERT_TRUE(ReadBattleDataSection(first.data(), uint32_t(first.size()), fresh.get(), extras.get()));

  // What the fresh block holds writes the same bytes again, the units
  // aside (their entries come back as saved units, not as unit records).
  ScopedBattleData again;
  *again.get() = *fresh;
  // Makes the read-back block the one the writer reads. Without this the second section would come
  // from the original battle again and would match whatever the read had done.
  SetBattleDataBlock(again.get());
  // The players are written from the player block, which still holds the values filled in the
  // set-up. They are replaced by the ones read back, so that the second section tests the reading
  // of the players too.
  for (int32_t p = 0; p < kBattlePlayerCount; ++p) players_->players[p] = extras->players[p];
  std::vector<uint8_t> second = Section(kBattleDataSectionBytes);
  ASSERT_TRUE(WriteBattleDataSection(second.data(), uint32_t(second.size())));
  // The two comparisons leave a gap from kSectionUnits to kSectionPlayers, which is the unit
  // entries. Everything before and after it must be equal.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), kSectionUnits), 0);
  EXPECT_EQ(std::memcmp(first.data() + kSectionPlayers, second.data() + kSectionPlayers,
                        kBattleDataSectionBytes - kSectionPlayers),
            0);

  // Fields of every kind really travelled.
  EXPECT_EQ(fresh->routeNodes[9].owner, 0);
  EXPECT_EQ(fresh->routeNodes[10].owner, 1);
  EXPECT_EQ(fresh->routeNodes[5].links[5][kRouteLinkOpenByte], 1);
  EXPECT_EQ(fresh->bases[4].guardArmy, 146);
  EXPECT_EQ(fresh->bases[4].reliefUntilTick, 7004u);
  EXPECT_EQ(fresh->mapSlots[7].base, 7);
  EXPECT_EQ(fresh->routeZones[3].count, 3);
  EXPECT_EQ(fresh->map.missions[1].current, 33);
  // Has both the highest and the lowest bit set, so a word cut short or passed through a narrower
  // type would show.
  EXPECT_EQ(fresh->officerBits[2][10], 0x80000001u);
  EXPECT_EQ(fresh->pendingMusicTrack, 321);
  EXPECT_EQ(fresh->sides[1].regularArmies.Size(), 2);
  EXPECT_FLOAT_EQ(fresh->sides[1].speedFactor, 0.875f);
  EXPECT_EQ(fresh->armies[3].officer, 203);
  EXPECT_EQ(fresh->armies[3].groupList[1], 7);
  // A running timer is a frame on the battle's clock, not a remaining time, so it is compared with
  // the filled frame counter plus 602. One that has run out comes back as a plain 0.
  EXPECT_EQ(fresh->armies[2].stratagemTimers[3], kFilledFrameCounter + 602u);
  EXPECT_EQ(fresh->armies[2].stratagemTimers[4], 0u);  // run out before the save
  EXPECT_EQ(fresh->armies[2].currentBase, 2);
  EXPECT_EQ(fresh->armies[1].routed, 1);
  EXPECT_EQ(fresh->armies[3].state, 4);
  EXPECT_EQ(fresh->armies[3].retreatMode, 3);
  EXPECT_EQ(fresh->armies[3].reservedItem, 13);
  EXPECT_EQ(fresh->armies[3].firstHitFrame, 4003);
  EXPECT_EQ(fresh->armies[3].bonusWord, 21);
  EXPECT_EQ(fresh->armies[4].gauges[2].current, 34);
  EXPECT_EQ(fresh->armies[4].gauges[2].maximum, 60);
  EXPECT_EQ(fresh->armies[2].modeWord, 2);  // the script's person and flag commands read it
  EXPECT_EQ(fresh->armies[3].basePerson, 2269);
  EXPECT_EQ(fresh->armies[4].basePerson, -1);
  // The clock-stamped maximum words come back beside the clock.
  EXPECT_EQ(fresh->armies[2].maximumWord, 50002);
  // A negative value on purpose: the sign has to survive the trip.
  EXPECT_EQ(fresh->armies[4].maximumWord, -7);
  EXPECT_EQ(fresh->sides[1].maximumWord, 123456);
  EXPECT_EQ(fresh->sides[0].maximumWord, 0);
  EXPECT_EQ(fresh->armies[7].reservedItem, -1);  // an army not in play keeps its none values
  EXPECT_EQ(fresh->armies[7].firstHitFrame, -1);
  EXPECT_EQ(fresh->bases[5].strengthTotal, 905);
  EXPECT_EQ(fresh->bases[5].boundStratagem, 12);
  EXPECT_EQ(fresh->bases[5].boundCaster, 3);
  // Base 6 is the counterpart of base 5 above: with no caster bound it has to come back as the
  // none value and not as army 0, which is a real index.
  EXPECT_EQ(fresh->bases[6].boundCaster, kBattleNoArmy);
  EXPECT_EQ(fresh->bases[7].reliefSecondValue, 14);
  EXPECT_EQ(fresh->bases[7].fireEffect, -1);  // the stage's fire is not kept
  EXPECT_EQ(fresh->groups[9].army, 4);
  EXPECT_EQ(fresh->groups[9].strength, 309);
  EXPECT_EQ(fresh->tallies.counters[3], 77);
  EXPECT_EQ(fresh->formations.records[2].ranks[1], 5);
  // The two bytes differ, so a swapped byte order would give 0x3412 and fail.
  EXPECT_EQ(fresh->formations.records[9].halves[2], 0x1234);
  EXPECT_EQ(fresh->taskPhase, 17);
  EXPECT_EQ(fresh->hintPlayer, 2);
  EXPECT_EQ(fresh->messageLog.entries[0].time, 4321u);
  EXPECT_EQ(fresh->messageLog.count, 1);
  // The order word numbers count from the start of the order, while placement begins at word 4,
  // hence the subtraction.
  EXPECT_EQ(fresh->sideOrder.orders[3].placement[kOrderWordState - 4], 2);
  EXPECT_EQ(fresh->sideSetup[4].itemSlots[2], 44);
  EXPECT_EQ(fresh->sideSetup[4].itemStates[2].state, 1);
  EXPECT_EQ(fresh->sideSetup[4].itemStates[2].readyFrame, 6200);
  EXPECT_EQ(fresh->sideSetup[4].itemStates[2].useFrame, 4900);
  EXPECT_EQ(fresh->sideSetup[4].itemStates[2].boundBase, 5);
  EXPECT_EQ(fresh->sideSetup[4].itemStates[1].boundBase, kBattleNoBase);
  EXPECT_EQ(fresh->sideSetup[4].pool, 120);
  EXPECT_EQ(fresh->sideSetup[4].poolMax, 300);
  EXPECT_EQ(fresh->sideSetup[4].costPool, 80);
  EXPECT_EQ(fresh->sideSetup[4].routed, 1);
  EXPECT_EQ(fresh->sideSetup[4].gathering, 2);
  EXPECT_EQ(extras->modeImage[9], 17u);  // battle id
  EXPECT_EQ(extras->units[3].group, 3);
  EXPECT_EQ(extras->units[3].modelRow, 103);
  EXPECT_FLOAT_EQ(extras->units[3].strength, 83.0f);
  EXPECT_EQ(extras->units[3].colour, 0);
  // Group numbers from kBattleGroups upward name no group, which is how a unit not in play is told
  // from one in use. The test asks only for the range and not for one exact value.
  EXPECT_GE(extras->units[7].group, kBattleGroups);
  EXPECT_EQ(extras->players[1].killCount, 13);
  EXPECT_EQ(extras->players[1].defeatedArmies[1], 0x10u);
  EXPECT_EQ(extras->units[3].items[0], 23);
  EXPECT_EQ(extras->units[3].items[1], -1);
  EXPECT_EQ(extras->players[0].shownSide, 1);
  EXPECT_EQ(extras->players[1].lastEventValue, 31);
  EXPECT_EQ(extras->players[1].lastEventSecond, 701u);
  EXPECT_EQ(extras->players[1].itemKindSlots[2], 6);
  EXPECT_EQ(extras->players[1].statusBytes[1], 4);
  EXPECT_EQ(extras->players[1].eventCounters[2], 41);
  EXPECT_EQ(extras->players[1].lowOfficerKills, 7);
  EXPECT_EQ(extras->players[1].playableKills, 9);
  EXPECT_EQ(extras->players[1].infoKills, 91);
  EXPECT_EQ(extras->players[1].score, 9999989);  // the script's player sum reads it after a resume
  EXPECT_EQ(fresh->weather, 7);
  EXPECT_EQ(fresh->map.weaponDrops[3].item, 12);
  EXPECT_EQ(fresh->map.weaponDrops[3].weapon, 501);
  EXPECT_EQ(fresh->map.weaponDrops[3].shown, 1);
  // The remembered cell link edits: a resumed battle can still restore
  // a cell's mask from before its first edit.
  EXPECT_EQ(fresh->map.linkEdits.entries[1].x, 3);
  EXPECT_EQ(fresh->map.linkEdits.entries[1].z, 9);
  EXPECT_EQ(fresh->map.linkEdits.entries[1].mask, 0x10);
  EXPECT_EQ(fresh->map.linkEdits.entries[1].firstMask, 0x30);
  // Entry 2 follows the last filled edit and must come back free. The check refuses a live edit
  // after a free one, so the free entries have to stay at the end.
  EXPECT_EQ(fresh->map.linkEdits.entries[2].x, kCellLinkEditFree);
  EXPECT_EQ(fresh->sides[1].camp, 1);
  EXPECT_EQ(fresh->sides[1].stratagemSet[2], 0x400u);
  EXPECT_EQ(fresh->sides[0].poolTotal, 250);
}

// The set-up the battle runs from closes the section byte for byte; the
// area stays zero while none is published.
TEST_F(BattleSaveSectionsTest, ThePublishedSetupIsCopiedWholeAtTheSectionsEnd) {
  // With no set-up published the writer has nothing to copy and must clear the area itself. The
  // release makes sure of that state whatever the fixture has created.
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  std::vector<uint8_t> none = Section(kBattleDataSectionBytes);
  ASSERT_TRUE(WriteBattleDataSection(none.data(), uint32_t(none.size())));
  const std::vector<uint8_t> zero(kBattleSetupBytes, 0);
  EXPECT_EQ(std::memcmp(none.data() + kSectionBattleSettings, zero.data(), kBattleSetupBytes), 0);

  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  BattleSetup* setup = GetBattleSetup();
  ASSERT_NE(setup, nullptr);
  auto* bytes = reinterpret_cast<uint8_t*>(setup);
  // Gives a pattern that repeats only every 256 bytes, as 7 is odd: byte 0 is 1, byte 1 is 8, byte
  // 36 is 253 and byte 37 is 260, cut to 4. A copy shifted by a few bytes, or one that stops
  // early, can't match it.
  for (uint32_t i = 0; i < kBattleSetupBytes; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  std::vector<uint8_t> section = Section(kBattleDataSectionBytes);
  ASSERT_TRUE(WriteBattleDataSection(section.data(), uint32_t(section.size())));
  EXPECT_EQ(std::memcmp(section.data() + kSectionBattleSettings, bytes, kBattleSetupBytes), 0);
  // Ties the layout constants together: the set-up has to end exactly where the section ends, so
  // growing one of them without the other fails here.
  EXPECT_EQ(kSectionBattleSettings + kBattleSetupBytes, kBattleDataSectionBytes);
  // The set-up now holds the byte pattern and no usable values, so it must not stay published for
  // the tests that follow.
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// Pins the entry's layout with literal byte offsets instead of the code's own constants. A field
// moved in both the writer and the reader would pass a round trip, yet existing saves could no
// longer be read.
TEST_F(BattleSaveSectionsTest, UnitEntryKeepsTheGivenLayoutAndOnlyTheGroupOfAFreeUnit) {
  std::vector<uint8_t> entry(kUnitEntryBytes, 0);
  const BattleUnitRecord& unit = battle_->units[2];
  ASSERT_TRUE(WriteUnitEntry(entry.data(), unit));
  float strength = 0.0f;
  std::memcpy(&strength, entry.data() + 16, 4);
  EXPECT_FLOAT_EQ(strength, 82.0f);
  // Words are stored low byte first. The shift binds tighter than the or, so this is entry[32] +
  // entry[33] * 256.
  EXPECT_EQ(entry[32] | entry[33] << 8, 2);    // actor
  EXPECT_EQ(entry[34] | entry[35] << 8, 102);  // master row
  EXPECT_EQ(entry[36] | entry[37] << 8, 2);    // group
  EXPECT_EQ(entry[46], 2);                     // colour

  std::vector<uint8_t> free(kUnitEntryBytes, 0);
  // Unit 40 is not in play. Its entry must be zero apart from the group word at bytes 36 and 37,
  // which says that the unit is free; a zero there would name group 0.
  ASSERT_TRUE(WriteUnitEntry(free.data(), battle_->units[40]));
  for (uint32_t i = 0; i < kUnitEntryBytes; ++i) {
    if (i == 36 || i == 37) continue;
    EXPECT_EQ(free[i], 0) << "byte " << i;
  }
  EXPECT_EQ(free[36] | free[37] << 8, kBattleNoGroup);
}

TEST_F(BattleSaveSectionsTest, PlayersKeptPositionReplacesTheActorsForTheirOwnUnit) {
  BattleSceneServices services;
  // Stands in for the scene's own service: it gives a position for player 0 and answers false for
  // any other, which means that this player's unit is not fixed.
  services.playerKeepPosition = [](int32_t player, float out[3]) {
    if (player != 0) return false;
    out[0] = 11.0f;
    out[1] = 22.0f;
    out[2] = 33.0f;
    return true;
  };
  // The installed pointer refers to a local object, so it has to be taken out again before the
  // test returns.
  InstallBattleSceneServices(&services);
  float kept[4];
  GetUnitSavePosition(battle_->units[0], kept);  // player 0's fixed unit
  float other[4];
  // The same service is installed for this call, but it answers false, so none of its three values
  // may show up in the result. The fourth component is 1 in both cases.
  GetUnitSavePosition(battle_->units[1], other);  // not fixed
  InstallBattleSceneServices(nullptr);
  EXPECT_FLOAT_EQ(kept[0], 11.0f);
  EXPECT_FLOAT_EQ(kept[2], 33.0f);
  EXPECT_FLOAT_EQ(kept[3], 1.0f);
  EXPECT_FLOAT_EQ(other[0], 0.0f);
  EXPECT_FLOAT_EQ(other[3], 1.0f);
}

// One damaged byte anywhere refuses the whole section.
TEST_F(BattleSaveSectionsTest, DamagedSectionsAreRefused) {
  std::vector<uint8_t> good = Section(kBattleDataSectionBytes);
  ASSERT_TRUE(WriteBattleDataSection(good.data(), uint32_t(good.size())));
  // The undamaged section has to pass first. Otherwise the refusals below could come from
  // something other than the changed byte.
  ASSERT_TRUE(CheckBattleDataSection(good.data(), uint32_t(good.size())));

  // One byte to overwrite: where it lies in the section and a value that the field there must not
  // hold.
  struct Case {
    const char* what;
    uint32_t offset;
    uint8_t value;
  };
  // Offsets are built as section start, plus entry number times entry size, plus the byte within
  // the entry. For the army base person, army 3 holds 2269, which is 0x08DD; writing 0x09 to the
  // high byte makes it 0x09DD, or 2525, past the persons. The score case sets the top byte to
  // 0x80, which is the sign bit. Where an entry stores its own index, the value written is that of
  // a neighbour.
  const Case cases[] = {
      {"message log cursor", kSectionModeState + kModeEntryMessageLogOffset + 64 * 50, 99},
      {"route node owner", kSectionRouteNodes + 2 * kRouteNodeEntryBytes + 2, 7},
      {"base owner", kSectionBases + 3 * kBaseEntryBytes + 23, 9},
      {"map slot base", kSectionMapSlots + 5 * kMapSlotEntryBytes, 21},
      {"zone count", kSectionRouteZones + 1 * kRouteZoneEntryBytes + 8, 200},
      {"marked army", kSectionMapRecord + 3, 251},
      {"a cell edit after a free one", kSectionMapRecord + kMapRecordLinkEditsOffset, 0x80},
      {"a cell edited twice", kSectionMapRecord + kMapRecordLinkEditsOffset + 4 + 1, 4},
      {"a cell edit whose first mask had no bit", kSectionMapRecord + kMapRecordLinkEditsOffset + 3, 0},
      {"side index", kSectionSides + kSideEntryBytes, 0},
      {"army index", kSectionArmies + 3 * kArmyEntryBytes, 4},
      {"army group count", kSectionArmies + 3 * kArmyEntryBytes + 69, 9},
      {"army mode word", kSectionArmies + 3 * kArmyEntryBytes + 213, 3},
      {"army base person past the persons", kSectionArmies + 3 * kArmyEntryBytes + 215, 0x09},
      {"group unit", kSectionGroups + 2 * kGroupEntryBytes + 43, 151},
      {"unit colour", kSectionUnits + 1 * kUnitEntryBytes + 46, 7},
      {"unit slot", kSectionUnits + 1 * kUnitEntryBytes + 44, 31},
      {"player side", kSectionPlayers + kPlayerEntryBytes + 3, 3},
      {"player score below 0", kSectionPlayers + 291 + 3, 0x80},
      {"task phase", kSectionTallyArea + 124 + 64 * kFormationSaveEntryBytes + 4 + 64 + 4, 60},
      {"order side", kSectionOrderStates + 2 * (kBattleOrderEntries + 3), 5},
      {"side set-up state", kSectionSideSetup + 4 * kSideSetupSaveEntryBytes + 37, 3},
      {"side set-up item slot's bound base", kSectionSideSetup + 4 * kSideSetupSaveEntryBytes + 53 + 2 * 10 + 9, 21},
      {"side set-up revive points past their cap", kSectionSideSetup + 4 * kSideSetupSaveEntryBytes + 127, 1},
      {"side set-up retreat mode", kSectionSideSetup + 4 * kSideSetupSaveEntryBytes + 139, 4},
      {"side set-up claimed base", kSectionSideSetup + 4 * kSideSetupSaveEntryBytes + 143 + 2, 21},
      {"side set-up held base", kSectionSideSetup + 4 * kSideSetupSaveEntryBytes + 148, 21},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so that only one byte is wrong at a time and a refusal
    // can be put down to that byte.
    std::vector<uint8_t> bad = good;
    bad[c.offset] = c.value;
    // Guards the table itself: if the filled battle already held this value, the case would damage
    // nothing. After a change to the fill, this line tells which case needs another value.
    EXPECT_NE(bad[c.offset], good[c.offset]) << c.what;
    EXPECT_FALSE(CheckBattleDataSection(bad.data(), uint32_t(bad.size()))) << c.what;
  }
  // A point that is not a number.
  std::vector<uint8_t> nan = good;
  // Every ordered comparison with a NaN is false, so a check that only asks whether a value is too
  // small or too large would let it through. It has to be refused explicitly.
  const float notANumber = std::nanf("");
  std::memcpy(nan.data() + kSectionArmies + 2 * kArmyEntryBytes + 35, &notANumber, 4);
  EXPECT_FALSE(CheckBattleDataSection(nan.data(), uint32_t(nan.size())));
  // Short, empty and absent sections.
  EXPECT_FALSE(CheckBattleDataSection(good.data(), kBattleDataSectionBytes - 1));
  EXPECT_FALSE(CheckBattleDataSection(good.data(), 0));
  // The size is right here and only the pointer is missing, so the size check alone can't catch
  // it.
  EXPECT_FALSE(CheckBattleDataSection(nullptr, kBattleDataSectionBytes));
  // The check leaves the running battle alone.
  EXPECT_EQ(battle_->armies[3].officer, 203);
}

// A resumed battle brings a beaten officer's army back on time, with the
// points and the bases it had.
TEST(SideSetupSaveEntryTest, TheOfficersReturnReadsBack) {
  // Works on the entry functions alone, with no battle block behind them, which is why this test
  // uses no fixture.
  SideSetupEntry entry{};
  // Zeroed memory is not an empty entry: a base slot of 0 names base 0. The reset puts in the none
  // values, and the expectation on baseSlots[0] below relies on it.
  ResetSetupEntry(&entry);
  entry.army = 7;
  entry.revivePoints = 3;
  entry.reviveCap = 5;
  // Needs more than 16 bits, so a tick stored in too narrow a field would show.
  entry.respawnTick = 123456u;
  entry.retreatMode = 2;
  entry.baseSlots[1] = 4;
  entry.baseSlots[4] = 19;
  entry.heldBase = 6;
  std::vector<uint8_t> bytes(kSideSetupSaveEntryBytes);
  ASSERT_TRUE(WriteSideSetupEntry(bytes.data(), entry));
  SideSetupEntry back{};
  ResetSetupEntry(&back);
  ASSERT_TRUE(ReadSideSetupEntry(bytes.data(), &back));
  EXPECT_EQ(back.revivePoints, 3);
  EXPECT_EQ(back.reviveCap, 5);
  EXPECT_EQ(back.respawnTick, 123456u);
  EXPECT_EQ(back.retreatMode, 2);
  EXPECT_EQ(back.baseSlots[0], kBattleNoBase);
  EXPECT_EQ(back.baseSlots[1], 4);
  EXPECT_EQ(back.baseSlots[4], 19);
  EXPECT_EQ(back.heldBase, 6);
}

// A save written before the cell link edits were kept has its cleared
// room where they lie: the battle comes back with no edited cell.
TEST_F(BattleSaveSectionsTest, ASaveWithClearedLinkEditRoomReadsAsNoEdits) {
  std::vector<uint8_t> section = Section(kBattleDataSectionBytes);
  ASSERT_TRUE(WriteBattleDataSection(section.data(), uint32_t(section.size())));
  // Each edit takes 4 bytes. Read as they stand, the zeros would be edits of cell 0, 0 with an
  // empty mask.
  std::memset(section.data() + kSectionMapRecord + kMapRecordLinkEditsOffset, 0, 4 * kCellLinkEdits);
  auto fresh = FreshBlock();
  auto extras = std::make_unique<BattleSectionExtras>();
  // The read has to accept the cleared room as a whole, although a live edit whose first mask is 0
  // is refused in the damage test above. A change to the one rule must keep the other.
  ASSERT_TRUE(ReadBattleDataSection(section.data(), uint32_t(section.size()), fresh.get(), extras.get()));
  for (const CellLinkEdit& entry : fresh->map.linkEdits.entries) EXPECT_EQ(entry.x, kCellLinkEditFree);
}

// Values that read well one by one but would make the resumed battle hand
// out what it should not: an army ring naming no army, a frame counter
// past its end (the stratagem timers would wrap round to the start).
TEST_F(BattleSaveSectionsTest, RingsAndCountersThatWouldMisleadTheResumeAreRefused) {
  // The damage is done to the running battle before writing, not to the written bytes, so these
  // cases follow the path a wrong state would take into a save. The lambdas capture nothing, which
  // lets them convert to plain function pointers.
  struct Case {
    const char* what;
    void (*damage)(BattleDataBlock* block);
  };
  const Case cases[] = {
      {"army ring entry past the armies",
       [](BattleDataBlock* b) {
         BattleUnitIndexQueues::Ring& ring = b->unitQueues.rings[kFirstArmyRing];
         ring.capacity = kArmyRingCapacity;
         // Starting at the last slot with a count of 2 makes the ring wrap: its first entry lies
         // in slot capacity - 1 and its second in slot 0. A check that walked from head to head +
         // count without wrapping would miss the 251.
         ring.head = kArmyRingCapacity - 1;
         ring.count = 2;
         ring.entries[kArmyRingCapacity - 1] = 120;
         ring.entries[0] = 251;  // the second entry, past the wrap
       }},
      {"frame counter past its end",
       [](BattleDataBlock*) { GetGameModeState()->frameCounter.store(kGameModeFrameCounterMax + 1u); }},
  };
  for (const Case& c : cases) {
    // The previous case left its damage in the block, so the block is filled again, and the ring
    // is then set to the same wrapped shape with two valid armies.
    FillBattleForSave(battle_.get());
    BattleUnitIndexQueues::Ring& ring = battle_->unitQueues.rings[kFirstArmyRing];
    ring.capacity = kArmyRingCapacity;
    ring.head = kArmyRingCapacity - 1;
    ring.count = 2;
    ring.entries[kArmyRingCapacity - 1] = 120;
    ring.entries[0] = 121;
    std::vector<uint8_t> good = Section(kBattleDataSectionBytes);
    WriteBattleDataSection(good.data(), uint32_t(good.size()));
    // Shows that the wrapped ring itself is accepted, so the refusal after the damage is not about
    // the wrap.
    EXPECT_TRUE(CheckBattleDataSection(good.data(), uint32_t(good.size()))) << c.what;
    c.damage(battle_.get());
    std::vector<uint8_t> bad = Section(kBattleDataSectionBytes);
    WriteBattleDataSection(bad.data(), uint32_t(bad.size()));
    EXPECT_FALSE(CheckBattleDataSection(bad.data(), uint32_t(bad.size()))) << c.what;
  }
  // The frame counter belongs to the game mode state and not to the battle block, and the last
  // case leaves it past its end. It is put back so that the value does not reach later tests.
  GetGameModeState()->frameCounter.store(kFilledFrameCounter);
}

// A companion ring that would hand out an entry still in use: the
// reinforcement or vision marker it names would be overwritten while it
// runs.
TEST_F(BattleSaveSectionsTest, CompanionRingsNamingAnEntryInUseAreRefused) {
  // Both tables are passed to each case, which damages one of them and ignores the other.
  struct Case {
    const char* what;
    void (*damage)(ReinforcementTable* r, VisionMarkerPool* m);
  };
  const Case cases[] = {
      {"reinforcement free ring names the entry in use",
       [](ReinforcementTable* r, VisionMarkerPool*) { r->freeRing[r->head] = 0; }},
      {"reinforcement free ring names an entry twice",
       [](ReinforcementTable* r, VisionMarkerPool*) { r->freeRing[(r->head + 1) % r->capacity] = r->freeRing[r->head]; }},
      {"marker free and listed",
       [](ReinforcementTable*, VisionMarkerPool* m) {
         // While every marker is free, the slot three after the head is part of the free ring, so
         // the marker in it becomes both free and listed. The slot is taken modulo kVisionMarkers
         // because the ring may wrap.
         m->lists[1].entries[0] = m->freeRing[(m->freeHead + 3) % kVisionMarkers];
         m->lists[1].count = 1;
       }},
      {"marker in both lists",
       [](ReinforcementTable*, VisionMarkerPool* m) {
         // Marker 5 out of the free ring, so that only the lists name it.
         m->freeHead = 6;
         // With the head at 6 and one marker fewer, the free ring runs from slot 6 round to slot 4
         // and leaves out slot 5. Without this the case would be refused for a marker both free
         // and listed, and would not test the two lists against each other.
         m->freeCount = kVisionMarkers - 1;
         m->lists[0].entries[0] = 5;
         m->lists[0].count = 1;
         m->lists[1].entries[0] = 5;
         m->lists[1].count = 1;
       }},
  };
  // The companion writer takes no tables as arguments, so they have to be allocated before it can
  // find them.
  ReinforcementTable* reinforcements = AllocReinforcementTable();
  EmplacementTable* emplacements = AllocEmplacementTable();
  VisionMarkerPool* markers = AllocVisionMarkerPool();
  ASSERT_NE(reinforcements, nullptr);
  ASSERT_NE(emplacements, nullptr);
  ASSERT_NE(markers, nullptr);
  for (const Case& c : cases) {
    // Undoes the damage of the previous case; each case has to begin with tables that pass the
    // check.
    FillCompanionsForSave(reinforcements, emplacements, markers);
    // Entry 0 runs a reinforcement; every marker is free.
    ASSERT_NE(reinforcements->entries[0].side, kReinforcementFree);
    std::vector<uint8_t> good = Section(kBattleCompanionSectionBytes);
    ASSERT_TRUE(WriteCompanionSection(good.data(), uint32_t(good.size())));
    EXPECT_TRUE(CheckCompanionSection(good.data(), uint32_t(good.size()))) << c.what;
    c.damage(reinforcements, markers);
    std::vector<uint8_t> bad = Section(kBattleCompanionSectionBytes);
    WriteCompanionSection(bad.data(), uint32_t(bad.size()));
    EXPECT_FALSE(CheckCompanionSection(bad.data(), uint32_t(bad.size()))) << c.what;
  }
  // The tables outlive this function, so they are released here and the next test can allocate its
  // own.
  ReleaseReinforcementTable();
  ReleaseEmplacementTable();
  ReleaseMarkerPool();
}

TEST_F(BattleSaveSectionsTest, CompanionTablesReadBackAndDamagedOnesAreRefused) {
  ReinforcementTable* reinforcements = AllocReinforcementTable();
  EmplacementTable* emplacements = AllocEmplacementTable();
  VisionMarkerPool* markers = AllocVisionMarkerPool();
  ASSERT_NE(reinforcements, nullptr);
  ASSERT_NE(emplacements, nullptr);
  ASSERT_NE(markers, nullptr);
  FillCompanionsForSave(reinforcements, emplacements, markers);
  std::vector<uint8_t> section = Section(kBattleCompanionSectionBytes);
  ASSERT_TRUE(WriteCompanionSection(section.data(), uint32_t(section.size())));
  EXPECT_TRUE(CheckCompanionSection(section.data(), uint32_t(section.size())));

  ReinforcementTable r;
  // Reads into separate, freshly initialised tables, so that the values compared below come from
  // the section and not from the filled originals.
  InitReinforcementTable(&r);
  ASSERT_TRUE(ReadReinforcementTable(section.data() + kCompanionReinforcements, &r));
  EXPECT_EQ(r.entries[0].army, 245);
  EXPECT_EQ(r.count, reinforcements->count);
  EmplacementTable e;
  InitEmplacementTable(&e);
  uint8_t list[kEmplacementEntries];
  int32_t count = -1;
  // Besides the entries, this returns the list of slots in use and its length. An emplacement is
  // then reached through the list: list[1] is a slot number, and the fill gave each stage object
  // the number 7 plus its slot.
  ASSERT_TRUE(ReadEmplacementEntries(section.data() + kCompanionEmplacements, &e, list, &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(e.entries[list[1]].type, 4);
  EXPECT_EQ(e.entries[list[1]].stageObject, 7 + list[1]);
  VisionMarkerPool m;
  InitVisionMarkerPool(&m);
  ASSERT_TRUE(ReadVisionMarkerPool(section.data() + kCompanionVisionMarkers, &m));
  EXPECT_EQ(m.markers[0].duration, 120);

  // Each of these bytes is set to 0x7F in turn, in a copy of the good section, so that each of the
  // three tables is refused by its own check.
  const uint32_t cases[] = {
      kCompanionReinforcements + 1,  // army 0: not a summoned army
      kCompanionEmplacements,        // type 0xCD..: no type
      kCompanionVisionMarkers + 60 * 23 + 40,  // list count past its capacity
  };
  for (const uint32_t at : cases) {
    std::vector<uint8_t> bad = section;
    bad[at] = 0x7F;
    EXPECT_FALSE(CheckCompanionSection(bad.data(), uint32_t(bad.size()))) << at;
  }
  EXPECT_FALSE(CheckCompanionSection(section.data(), kBattleCompanionSectionBytes - 1));
  // The list of emplacements in use naming one entry twice.
  const uint32_t listAt = kCompanionEmplacements + kEmplacementEntries * kEmplacementEntryWords * 4;
  // Makes sure that the second list place names a real slot. Copying the first place over it then
  // gives two valid numbers that are equal, so only the check for doubles can refuse the section.
  ASSERT_LT(section[listAt + 1], kEmplacementEntries);
  std::vector<uint8_t> twice = section;
  twice[listAt + 1] = twice[listAt];
  EXPECT_FALSE(CheckCompanionSection(twice.data(), uint32_t(twice.size())));
  ReleaseReinforcementTable();
  ReleaseEmplacementTable();
  ReleaseMarkerPool();
}

// Places values in the block and looks for them at fixed byte offsets. The literal numbers are
// deliberate: they hold the layout in place even if the code's constants change.
TEST_F(BattleSaveSectionsTest, SimulationSectionPlacesItsRecords) {
  BattleSimBlock* sim = GetBattleSimBlock();
  sim->tick = 123456u;
  sim->nodeSideMasks[5] = 3;
  // In memory this is a pointer; the section has to hold the army's index, 9, since an address
  // means nothing after a reload.
  sim->armies[4].engagedArmy = &sim->armies[9];
  sim->armies[4].policy = 2;
  sim->armies[4].orderHeading = 1.5f;
  sim->escorts.cursor = 7;
  sim->bases[2].threatWord = 0xABCDu;
  BattleSceneServices services;
  services.armySpeedPercent = [](const ArmyAiRecord*) { return 130; };
  InstallBattleSceneServices(&services);
  std::vector<uint8_t> section = Section(kSimulationSectionBytes);
  // The result is kept and asserted only after the services are taken out. A failing ASSERT
  // returns at once and would leave a pointer to the local services object installed.
  const bool written = WriteSimulationSection(section.data(), uint32_t(section.size()));
  InstallBattleSceneServices(nullptr);
  ASSERT_TRUE(written);
  EXPECT_EQ(Le32(section, 136352), 123456u);
  EXPECT_EQ(section[157244 + 5], 3);
  // Army records are 128 bytes from the start of the section, so army 4 begins at 512, and its
  // word 24, the engaged army, at 608.
  const uint32_t army = 4 * 128;
  EXPECT_EQ(Le32(section, army + 24 * 4), 9u);  // the engaged army
  EXPECT_EQ(Le32(section, army + 21 * 4), 2u);  // the policy
  // This byte does not come from the block: it is the percentage given by the installed service.
  EXPECT_EQ(section[army + 116], 130);          // the speed
  float heading = 0.0f;
  std::memcpy(&heading, section.data() + army + 30 * 4, 4);
  EXPECT_FLOAT_EQ(heading, 1.5f);
  // The cursor follows 40 escort records of 40 bytes and one more word: 136356 + 1600 + 4 =
  // 137960.
  EXPECT_EQ(Le32(section, 136356 + 40 * 40 + 4), 7u);  // the escort cursor
  EXPECT_EQ(Le32(section, 137964 + 2 * 964 + 6), 0xABCDu);
  // No player rides: both mount entries say none.
  float x = 0.0f;
  // The mount entry's x is -1 for none, as 0 would be a possible position.
  std::memcpy(&x, section.data() + 113600 + 20, 4);
  EXPECT_FLOAT_EQ(x, -1.0f);
  // Without a simulation block nothing is written.
  FreeSimBlock();
  EXPECT_FALSE(WriteSimulationSection(section.data(), uint32_t(section.size())));
  // Puts a block back in place of the freed one, so that the test ends with one allocated, as it
  // began.
  ASSERT_NE(AllocSimBlock(), nullptr);
}

TEST_F(BattleSaveSectionsTest, SimulationSectionReadsBackIntoAFreshBlock) {
  BattleSimBlock* sim = GetBattleSimBlock();
  FillSimulationForSave(sim);
  std::vector<uint8_t> first = Section(kSimulationSectionBytes);
  ASSERT_TRUE(WriteSimulationSection(first.data(), uint32_t(first.size())));
  ASSERT_TRUE(CheckSimulationSection(first.data(), uint32_t(first.size())));

  // The read goes into the same block that was written, so the block is reset first. The next line
  // makes sure of it: a leftover pointer would otherwise pass for one that was read back.
  ResetBattleSimBlock(sim);
  ASSERT_EQ(sim->armies[4].engagedArmy, nullptr);
  ASSERT_TRUE(ReadSimulationSection(first.data(), uint32_t(first.size()), sim));
  EXPECT_EQ(sim->tick, 4321u);
  // The stored index 9 has to become a pointer into this very block again.
  EXPECT_EQ(sim->armies[4].engagedArmy, &sim->armies[9]);
  EXPECT_EQ(sim->armies[4].policy, 2);
  EXPECT_FLOAT_EQ(sim->armies[4].moveGoal.z, 20.0f);
  EXPECT_EQ(sim->groups[3].army, &sim->armies[1]);
  EXPECT_FLOAT_EQ(sim->groups[3].goalPoint.x, 300.0f);
  EXPECT_EQ(sim->bases[2].firstArmies.Size(), 1);
  // The list must point at the storage inside its own base record. An address carried over from
  // the save would refer to memory that no longer belongs to it.
  EXPECT_EQ(sim->bases[2].firstArmies.elements, sim->bases[2].firstArmyStorage);
  EXPECT_EQ(sim->bases[2].firstArmyStorage[0], 12);
  EXPECT_EQ(sim->escorts.records[2].army, 101);
  EXPECT_EQ(sim->requests.requests[3].army, 17);
  // What came back writes the same section again.
  std::vector<uint8_t> second = Section(kSimulationSectionBytes);
  ASSERT_TRUE(WriteSimulationSection(second.data(), uint32_t(second.size())));
  // Compares whole sections with nothing left out, unlike the battle data, whose units come back
  // in another form.
  EXPECT_EQ(first, second);

  struct Case {
    const char* what;
    uint32_t offset;
    uint8_t value;
  };
  // The offsets are worked out by hand from the layout. The group records begin at 32000, which is
  // 250 armies of 128 bytes, so 251 lies past the last army. The escort cursor gets 40, the first
  // number after records 0 to 39.
  const Case cases[] = {
      {"army AI engaged army", 4 * 128 + 24 * 4, 251},
      {"army AI policy", 4 * 128 + 21 * 4, 11},
      {"group AI state", 32000 + 3 * 136 + 48 + 12 + 8 + 6, 11},
      {"side request free count", 113640 + 852 + 16 + 20 + 1, 21},
      {"spawn spot stage object", 115344 + 5 * 52 + 12 + 16 + 4, 64},
      {"request side", 118672 + 3 * 68 + 12 + 5, 3},
      {"escort cursor", 136356 + 1604, 40},
      {"base AI owner", 137964 + 2 * 964 + 2, 3},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = first;
    bad[c.offset] = c.value;
    EXPECT_NE(bad[c.offset], first[c.offset]) << c.what;
    EXPECT_FALSE(CheckSimulationSection(bad.data(), uint32_t(bad.size()))) << c.what;
  }
  EXPECT_FALSE(CheckSimulationSection(first.data(), kSimulationSectionBytes - 1));
}

// A side request record whose free ring and list in use name the same entry (or one
// entry twice) would hand out a request that still waits.
TEST_F(BattleSaveSectionsTest, SideRequestEntryBothFreeAndInUseIsRefused) {
  BattleSimBlock* sim = GetBattleSimBlock();
  FillSimulationForSave(sim);
  // A reference into the live block, so each change below is picked up by the next write.
  SideRequestRecord& plan = sim->sideRequests[0];
  for (int32_t i = 0; i < kSideRequestEntries; ++i) plan.freeRing[i] = static_cast<uint8_t>(i);
  // Entry 0 waits in the list in use and the free ring holds the rest, so each entry is named
  // exactly once. This is the valid state that the two damaged ones depart from.
  plan.freeHead = 1;
  plan.freeCount = kSideRequestEntries - 1;  // entries 1..19
  plan.activeCount = 1;
  plan.active[0] = 0;
  std::vector<uint8_t> section = Section(kSimulationSectionBytes);
  ASSERT_TRUE(WriteSimulationSection(section.data(), uint32_t(section.size())));
  EXPECT_TRUE(CheckSimulationSection(section.data(), uint32_t(section.size())));

  // Entry 5 is still in the free ring, so it would be handed out while it waits. Entry 0 is
  // already active[0], so the list would name it twice while the free ring stays correct.
  const int32_t used[] = {5, 0};  // free as well; and, after the first, in use twice
  for (const int32_t second : used) {
    plan.activeCount = 2;
    plan.active[1] = second;
    // The writer saves the contradiction as it is and reports success; refusing it is the task of
    // the check.
    ASSERT_TRUE(WriteSimulationSection(section.data(), uint32_t(section.size())));
    EXPECT_FALSE(CheckSimulationSection(section.data(), uint32_t(section.size()))) << second;
  }
}

}  // namespace
