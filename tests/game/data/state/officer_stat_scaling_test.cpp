// Sections: the parameter file's thresholds (level bands, scaled stats,
// weapon grades, grade weapons), equipment factors, weapon skills, battle
// units.

#include "game/data/state/officer_stat_scaling.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "game/data/state/character_record.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/weapon_id_lookup_hook.h"
#include "game/data/state/weapon_record.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tools/data_writers/master_archive_writer.h"

namespace {

using state_rules::StateRulesTest;

// ======================================== the parameter file's thresholds

// The game state with file 47 read from a generated archive.
class ParameterScalingTest : public ArchiveFixture {
 protected:
  void TearDown() override {
    ReleaseFixedTables47And49();
    ReleaseGameState();
  }
  void Start(std::initializer_list<std::pair<uint32_t, int32_t>> entries) {
    datawriters::MasterArchiveWriter master;
    for (const auto& [i, value] : entries) master.SetParameter(kParameterFileAId, i, value);
    master.SetParameter(kParameterFileBId, 0, 0);
    ASSERT_TRUE(WriteArchive(master.Build()));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(LoadFixedTables47And49());
    ASSERT_TRUE(InitGameState());
  }
  static OfficerStateBlock* Live(int32_t officer) {
    return &GetOfficerRecord(GetOfficerTable(), officer)->live;
  }

  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

TEST_F(ParameterScalingTest, LevelBandsCompareWithTruncatedThresholds) {
  // 69,999 thousandths truncate to 69, not 70.
  Start({{kLevelBandParam3, 69999}, {kLevelBandParam2, 50000}, {kLevelBandParam1, 30000}});
  const struct {
    uint32_t value;
    int32_t band;
  } cases[] = {{0, 0}, {29, 0}, {30, 1}, {49, 1}, {50, 2}, {68, 2}, {69, 3}, {70, 3},
               {255, 3}, {0xFFFFFFFFu, 3}};
  for (const auto& c : cases) EXPECT_EQ(GetLevelBand(c.value), c.band) << c.value;
}

TEST_F(ParameterScalingTest, NegativeThresholdIsNeverReached) {
  // Compared unsigned, a threshold of -1 lies above every value.
  Start({{kLevelBandParam3, 70000}, {kLevelBandParam2, 50000}, {kLevelBandParam1, -1000}});
  EXPECT_EQ(GetLevelBand(0), 0);
  EXPECT_EQ(GetLevelBand(49), 0);
  EXPECT_EQ(GetLevelBand(50), 2);
}

TEST_F(ParameterScalingTest, ScaledStatsTakeTheFactorOfTheBand) {
  Start({{kLevelBandParam3, 70000}, {kLevelBandParam2, 50000}, {kLevelBandParam1, 30000}});
  OfficerStateBlock* live = Live(12);
  live->statW1 = 100;
  live->statW2 = 7;
  live->statW3 = 100;
  live->statW4 = 100;
  struct Case {
    const char* name;
    int32_t (*plain)(int32_t);
    int32_t (*at)(int32_t, uint32_t);
    uint8_t bandByte;
    int32_t expected;
  };
  const Case cases[] = {
      {"W4 table A band 1", GetOfficerScaledStat, GetOfficerScaledStatE, 30, 90},
      {"W1 table B band 1", GetOfficerScaledStatB, GetOfficerScaledStatBAt, 30, 95},
      {"W2 table A band 3", GetOfficerScaledStatD, GetOfficerScaledStatDAt, 70, 4},
      {"W3 table B band 3", GetOfficerScaledStatC, GetOfficerScaledStatCAt, 99, 85},
      {"W3 table B band 2", GetOfficerScaledStatC, GetOfficerScaledStatCAt, 50, 90},
      {"W4 table A band 0", GetOfficerScaledStat, GetOfficerScaledStatE, 29, 100},
  };
  for (const Case& c : cases) {
    live->band = c.bandByte;
    EXPECT_EQ(c.plain(12), c.expected) << c.name;
    // The band form ignores the officer's own byte.
    live->band = 0;
    EXPECT_EQ(c.at(12, c.bandByte), c.expected) << c.name;
    EXPECT_EQ(c.at(kOfficerCount, c.bandByte), 0) << c.name;
  }
}

TEST_F(ParameterScalingTest, WeaponGradeFollowsLevelThresholds) {
  // Coefficient 2.0: thresholds 8, 18, 32, 50, 72, 98.
  Start({{kWeaponGradeParam, 2000}});
  const struct {
    uint8_t level;
    int32_t grade;
  } cases[] = {{0, 0}, {7, 0}, {8, 1}, {17, 1}, {18, 2}, {32, 3}, {49, 3},
               {50, 4}, {71, 4}, {72, 5}, {97, 5}, {98, 7}, {200, 7}};
  for (const auto& c : cases) {
    Live(3)->level = c.level;
    EXPECT_EQ(GetOfficerRankStep(3), c.grade) << int{c.level};
  }
  EXPECT_EQ(GetOfficerRankStep(-1), -1);
  EXPECT_EQ(GetOfficerRankStep(kOfficerCount), -1);
}

TEST_F(ParameterScalingTest, WeaponGradeThresholdsStopAt100) {
  // Coefficient 3.0: 12, 27, 48, 75, then 108 and 147 capped at 100, so a
  // level of 98 is below the fifth threshold instead of reaching them all.
  Start({{kWeaponGradeParam, 3000}});
  Live(3)->level = 98;
  EXPECT_EQ(GetOfficerRankStep(3), 4);
  Live(3)->level = 75;
  EXPECT_EQ(GetOfficerRankStep(3), 4);
  Live(3)->level = 74;
  EXPECT_EQ(GetOfficerRankStep(3), 3);
}

TEST_F(ParameterScalingTest, GradeWeaponsComeFromTheCharactersWeaponType) {
  Start({{kWeaponGradeParam, 2000}});
  services_->weaponIdLookup = state_rules::WeaponLookupDouble;
  // Officer 4: variant 4 mod 3 = 1, level 50 gives grade 4.
  SetRootOfficerCharacter(4, 40);
  GetCharacterRecord(GetCharacterTable(), 40)->weaponType = 12;
  Live(4)->level = 50;
  EXPECT_EQ(AssignGradeWeapons(4), 1000 + 120 + 2);
  EXPECT_EQ(Live(4)->weapons[0], 1000 + 120 + 1);
  EXPECT_EQ(Live(4)->weapons[1], 1000 + 120 + 2);

  // No weapon found (type 100 has none): the words keep their weapons.
  GetCharacterRecord(GetCharacterTable(), 40)->weaponType = 100;
  EXPECT_EQ(AssignGradeWeapons(4), -1);
  EXPECT_EQ(Live(4)->weapons[0], 1121);
  EXPECT_EQ(Live(4)->weapons[1], 1122);
  EXPECT_EQ(AssignGradeWeapons(kOfficerCount), -1);
}

// ====================================================== equipment factors

class EquipFactorTest : public StateRulesTest {};

TEST_F(EquipFactorTest, FactorsRoundAfterEveryRule) {
  struct Value {
    int32_t item;
    uint16_t a;
    uint16_t b;
  };
  struct Case {
    const char* name;
    std::initializer_list<Value> equipped;
    float factors[4];
  };
  // Items 8, 9 and 10 take part in more than one factor; each case sets
  // both values of every item it equips.
  const Case cases[] = {
      {"nothing equipped", {}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {"item 4", {{4, 10, 0}}, {1.1f, 1.0f, 1.0f, 1.0f}},
      {"items 4, 8, 10", {{4, 10, 0}, {8, 500, 0}, {10, 0, 2500}},
       {0x1.d91686p-1f, 1.0f, 1.0f, 1.0f}},
      // Rounded once at the end instead, factor 2 would be 0x1.c7a398p-2.
      {"items 3, 9, 10, 26, 27",
       {{3, 20, 0}, {9, 0, 10000}, {10, 300, 0}, {26, 0, 10}, {27, 0, 20}},
       {1.0f, 0x1.c7a39ap-2f, 0x1.07ae14p+0f, 1.0f}},
      {"items 2, 8, 10", {{2, 50, 0}, {8, 0, 400}, {10, 300, 0}},
       {1.0f, 0x1.07ae14p+0f, 0x1.7c4ec4p+0f, 1.0f}},
      {"item 0", {{0, 35, 0}}, {1.0f, 1.0f, 1.0f, 1.35f}},
  };
  float (*const factor[4])() = {GetEquipFactor1, GetEquipFactor2, GetEquipFactor3,
                                GetEquipFactor4};
  for (const Case& c : cases) {
    std::vector<int32_t> items;
    for (const Value& v : c.equipped) {
      items.push_back(v.item);
      SetEquipValues(v.item, v.a, v.b);
    }
    RealmPlayerRecord* player = GetRealmPlayerRecord();
    for (int32_t i = 0; i < kRealmByteListSize; ++i) {
      SetByteListEntry(player, i, i < static_cast<int32_t>(items.size()) ? items[i] : -1);
    }
    for (int32_t f = 0; f < 4; ++f) {
      EXPECT_EQ(factor[f](), c.factors[f]) << c.name << ", factor " << f + 1;
    }
    EXPECT_FALSE(HasEquipItem1()) << c.name;
  }
}

TEST_F(EquipFactorTest, ItemOneAndMissingRecordsLeaveFactorsNeutral) {
  Equip({1});
  EXPECT_TRUE(HasEquipItem1());
  // Without the equipment-item table item 4 has no value to add.
  Equip({4});
  SetEquipValues(4, 10, 0);
  ReleaseEquipItemTable();
  EXPECT_EQ(GetEquipFactor1(), 1.0f);
  // Without the realm player record nothing is equipped.
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  EXPECT_FALSE(HasEquipItem1());
  EXPECT_EQ(GetEquipFactor4(), 1.0f);
}

// ========================================================== weapon skills

class ScalingRulesTest : public StateRulesTest {};

TEST_F(ScalingRulesTest, WeaponSkillLevelIsThatOfTheFirstMatchingSlot) {
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), 7);
  const int16_t skills[kWeaponSkillSlots] = {3, 50, 9, 9, -1, -1};
  const uint8_t levels[kWeaponSkillSlots] = {2, 5, 12, 4, 6, 6};
  for (int32_t i = 0; i < kWeaponSkillSlots; ++i) {
    weapon->skills[i] = skills[i];
    weapon->skillLevels[i] = levels[i];
  }
  OfficerStateBlock* live = Live(2);
  live->weapons[0] = 7;
  live->weapons[1] = -1;
  const struct {
    int32_t slot;
    int32_t skill;
    int32_t level;
  } cases[] = {
      {0, 3, 2},
      {0, 9, 10},   // the first of two matches; its level 12 reads as 10
      {0, 50, 0},   // no skill id: the slot holding 50 does not answer
      {0, -1, 0},   // nor do the empty slots
      {0, 20, 0},
      {1, 3, 0},    // slot 1 holds no weapon
      {2, 3, 0},
      {-1, 3, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetWeaponSkillLevel(live, c.slot, c.skill), c.level)
        << "slot " << c.slot << " skill " << c.skill;
  }
  live->weapons[0] = kWeaponCount;
  EXPECT_EQ(GetWeaponSkillLevel(live, 0, 3), 0);
  EXPECT_EQ(GetWeaponSkillLevel(nullptr, 0, 3), 0);
}

// ============================================================ battle units

TEST_F(ScalingRulesTest, UnitCharacterStatTakesFactorOne) {
  InstallBattleData();
  state_rules::Services& services = state_rules::TheServices();
  services.unitCharacter[5] = 12;
  services.unitCharacter[6] = kCharacterCount;
  services.unitCharacter[7] = 13;
  SetCharacterStat(Character(12), 7, 200);
  Character(13)->stats[6] = -3;
  Equip({4});
  SetEquipValues(4, 10, 0);

  EXPECT_EQ(GetUnitCharacterStat(5), 220.0f);
  EXPECT_EQ(GetUnitCharacterStat(6), 0.0f);
  EXPECT_EQ(GetUnitCharacterStat(7), 0.0f);  // a stored negative stat counts as 0
  EXPECT_EQ(GetUnitCharacterStat(kBattleUnitCount), 0.0f);
  services_->battleData = {};
  EXPECT_EQ(GetUnitCharacterStat(5), 0.0f);
}

}  // namespace
