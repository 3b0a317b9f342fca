// The weapon and affinity functions of the unit status template: the
// two-form soldiers, the player's equipment (weapon in hand, both weapons,
// power rate, affinity) and the computer officers' affinity from the
// battle data.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_func_status_sukumi_self.h"
#include "game/actor/status/act_func_status_sukumi_weapon.h"
#include "game/actor/status/act_func_status_weapon_actor.h"
#include "game/actor/status/act_func_status_weapon_multi.h"
#include "game/actor/status/act_func_status_weapon_multi_zako.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"
#include "tests/game/actor/status/unit_status_fixture.h"

namespace {

// The battle data's two player records and the affinity calls.
struct WeaponWorld {
  ActorBattlePlayerRecord players[2];
  // A player marked absent makes both player services below return false, whatever its record
  // holds.
  bool present[2] = {false, false};
  // Indexed by unit, 0 to 149; the service answers -1 outside that range.
  int32_t affinity[150] = {};
  std::vector<std::pair<int32_t, int32_t>> affinityUpdates;
};

// The service lambdas capture nothing, so they reach the battle data through this one static
// object. It outlives each test, which is why SetUp has to replace it.
WeaponWorld& Weapons() {
  static WeaponWorld world;
  return world;
}

class WeaponFunctionsTest : public UnitStatusTest {
 protected:
  // The base runs first because it provides the services that are filled in here. The tables must
  // exist before MakeWeapon writes to their records.
  void SetUp() override {
    UnitStatusTest::SetUp();
    ASSERT_TRUE(AllocateWeaponTable());
    ASSERT_TRUE(AllocateWeaponTypeTable());
    Weapons() = WeaponWorld{};
    ActorServices& s = *services_;
    // Copies the record out, so a caller never holds a pointer into the battle data; a change of
    // hand has to go through setPlayerWeaponSlot.
    s.battlePlayerRecord = [](int32_t slot, ActorBattlePlayerRecord* out) {
      if (slot < 0 || slot > 1 || !Weapons().present[slot]) return false;
      *out = Weapons().players[slot];
      return true;
    };
    s.setPlayerWeaponSlot = [](int32_t slot, int32_t weaponSlot) {
      if (slot < 0 || slot > 1 || !Weapons().present[slot]) return false;
      Weapons().players[slot].heldWeaponSlot = weaponSlot;
      return true;
    };
    s.unitAffinity = [](int32_t unit) { return unit >= 0 && unit < 150 ? Weapons().affinity[unit] : -1; };
    s.updateUnitAffinity = [](int32_t unit, int32_t slot) { Weapons().affinityUpdates.emplace_back(unit, slot); };
  }
  // Frees the tables in the reverse order of SetUp, with the base last.
  void TearDown() override {
    ReleaseWeaponTypeTable();
    ReleaseWeaponTable();
    UnitStatusTest::TearDown();
  }

  // Weapon `id` of type `type` (in weapon category `category`) with an
  // attack and flag bits.
  static void MakeWeapon(int32_t id, int32_t type, int32_t category, uint16_t attack, uint8_t flags) {
    // The record is used without a null check, so the id must lie inside the weapon table and the
    // type inside the type table.
    WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), id);
    weapon->type = static_cast<int16_t>(type);
    weapon->wordA = attack;
    weapon->flags = flags;
    weapon->index = id;
    // The category belongs to the type and not to the weapon: making a second weapon of the same
    // type with another category changes it for the first one as well.
    SetWeaponTypeGroup(GetWeaponTypeRecord(GetWeaponTypeTable(), type), category);
  }
  // Player slot 0 holding two weapons, `held` in hand.
  static ActorBattlePlayerRecord& EquipPlayer(int32_t first, int32_t second, int32_t held) {
    // Returned by reference so that a test can still change levels or the equipment flag after
    // equipping.
    ActorBattlePlayerRecord& player = Weapons().players[0];
    Weapons().present[0] = true;
    player.hasEquipment = true;
    player.weaponIds[0] = first;
    player.weaponIds[1] = second;
    player.heldWeaponSlot = held;
    return player;
  }
  static void SetType(int32_t chara, int32_t type) { Row(chara)->typeCode = static_cast<int16_t>(type); }
};

// ------------------------------------------------------ two-form soldiers

TEST_F(WeaponFunctionsTest, TypeOneEightyTakesItsSecondWeaponAndMotionsAndSwitchesBack) {
  SetType(40, 180);
  Row(40)->weapon = 1200;
  CActFuncStatusWeaponMultiZako weapon;
  EXPECT_EQ(weapon.GetWeaponId(0, 40), 1200);
  // Switch returns the form now in use, 1 for the second and 0 for the first. The row's weapon
  // 1200 gives way to 4937 and motion type 180 to 177, and switching back restores both.
  EXPECT_EQ(weapon.Switch(0, 40), 1);
  EXPECT_EQ(weapon.GetWeaponId(0, 40), 4937);
  EXPECT_EQ(weapon.ApplyCharaType(40, 180), 177);
  EXPECT_FALSE(weapon.IsFirstForm());
  EXPECT_TRUE(weapon.CanSwitch(40));
  EXPECT_EQ(weapon.Switch(0, 40), 0);
  EXPECT_EQ(weapon.GetWeaponId(0, 40), 1200);
  EXPECT_EQ(weapon.ApplyCharaType(40, 177), 180);
}

// Type 179 goes one way: after the change to weapon 4938 and motion type 178 it may not switch
// again, whereas type 180 can return.
TEST_F(WeaponFunctionsTest, TypeOneSeventyNineSwitchesOnlyFromItsFirstForm) {
  SetType(41, 179);
  Row(41)->weapon = 9000;  // no such weapon
  CActFuncStatusWeaponMultiZako weapon;
  EXPECT_EQ(weapon.GetWeaponId(0, 41), -1);
  // The row's weapon is invalid here, yet switching is allowed; the test looks at type and form,
  // not at the weapon held.
  EXPECT_TRUE(weapon.CanSwitch(41));
  weapon.Switch(0, 41);
  EXPECT_FALSE(weapon.CanSwitch(41));
  EXPECT_EQ(weapon.GetWeaponId(0, 41), 4938);
  EXPECT_EQ(weapon.ApplyCharaType(41, 179), 178);
  // Other types keep their motions whatever the flag says.
  SetType(42, 12);
  // The function is still in its second form from the switch above, so an unchanged 12 shows that
  // the type decides.
  EXPECT_EQ(weapon.ApplyCharaType(42, 12), 12);
  EXPECT_FALSE(weapon.CanSwitch(42));
  weapon.Reset();
  EXPECT_TRUE(weapon.IsFirstForm());
}

TEST_F(WeaponFunctionsTest, TheModuleStoresTheFormsMotionType) {
  constexpr int32_t kUnit = 7;
  SetType(43, 180);
  BindUnit(kUnit, 43);
  CActModuleStatusUnitSoldierTwoForms soldier;
  soldier.index = kUnit;
  // Setup is not called, so the motion type is given by hand as the one the row would supply.
  soldier.charaTypeId = 180;
  soldier.SwitchWeapon();
  // Has to follow the switch: the form chosen there turns 180 into 177, and in the first form the
  // type would stay 180.
  soldier.ApplyWeaponCharaType();
  EXPECT_EQ(soldier.GetCharaTypeId(), 177);
  EXPECT_EQ(soldier.GetWeaponId(), 4937);
}

// ---------------------------------------------------------- the player

TEST_F(WeaponFunctionsTest, PlayerFightsWithTheWeaponInHandAndSwitchesSlots) {
  MakeWeapon(100, 3, 0, 120, 0);
  MakeWeapon(200, 4, 1, 80, 0);
  EquipPlayer(100, 200, 0);
  CActFuncStatusWeaponMulti weapon;
  EXPECT_EQ(weapon.GetWeaponId(0, 2308), 100);
  EXPECT_EQ(weapon.GetWeaponTypeId(0, 2308), 3);
  // The hand is kept in the battle's player record and not in the function, so the switch shows up
  // there as slot 1 and the next lookup reads weapon 200 from it.
  weapon.Switch(0, 2308);
  EXPECT_EQ(Weapons().players[0].heldWeaponSlot, 1);
  EXPECT_EQ(weapon.GetWeaponId(0, 2308), 200);
  EXPECT_EQ(weapon.GetWeaponTypeId(0, 2308), 4);
  weapon.Switch(0, 2308);
  EXPECT_EQ(weapon.GetWeaponId(0, 2308), 100);
  // With both weapons the player shows its own row's weapon.
  Row(2308)->weapon = 321;
  weapon.SetDual(true);
  // 321 is neither of the equipped weapons, so the answer can only come from the character row.
  EXPECT_EQ(weapon.GetWeaponId(0, 2308), 321);
}

TEST_F(WeaponFunctionsTest, PlayerWithoutEquipmentHasNoWeapon) {
  CActFuncStatusWeaponMulti weapon;
  EXPECT_EQ(weapon.GetWeaponId(0, 2308), -1);  // no player record
  // The record still names weapons 100 and 200; the equipment flag alone has to hide them.
  EquipPlayer(100, 200, 0).hasEquipment = false;
  EXPECT_EQ(weapon.GetWeaponId(0, 2308), -1);
  EXPECT_EQ(weapon.GetWeaponTypeId(0, 2308), -1);
  // With no weapon to read an attack from, the rate is a neutral 1.0 and not 0, which would wipe
  // out whatever it multiplies.
  EXPECT_FLOAT_EQ(weapon.GetPowerRate(0, 2308), 1.0f);
  // Player 2 is not in the battle: its switch toggles nothing, least of
  // all player 1's hand.
  weapon.Switch(0, 2309);
  EXPECT_EQ(Weapons().players[0].heldWeaponSlot, 0);
}

TEST_F(WeaponFunctionsTest, PowerRateAddsATenthOfTheCategoryLevel) {
  MakeWeapon(100, 3, 2, 120, 0);
  MakeWeapon(200, 4, 1, 80, 0);
  ActorBattlePlayerRecord& player = EquipPlayer(100, 200, 0);
  player.categoryLevels[2] = 25;
  player.categoryLevels[1] = 9;  // below ten adds nothing
  CActFuncStatusWeaponMulti weapon;
  // Weapon 100 is of category 2, whose level 25 adds 25 / 10 = 2 in whole numbers: 120 + 2 = 122,
  // and 122 / 100 = 1.22.
  EXPECT_FLOAT_EQ(weapon.GetPowerRate(0, 2308), 1.22f);
  weapon.SetDual(true);
  // With both weapons the rate is the mean of the two: the second stays at 80 because level 9 adds
  // 0, so (122 + 80) / 2 / 100 = 1.01.
  EXPECT_FLOAT_EQ(weapon.GetPowerRate(0, 2308), (122.0f + 80.0f) * 0.5f / 100.0f);
}

// The flags are ranked: 0x1 gives 0 even beside 0x4, 0x2 gives 1 even beside 0x4, and 0x4 alone
// gives 2. A weapon with none of them also gives 0, while having no weapon gives -1.
TEST_F(WeaponFunctionsTest, PlayerAffinityFollowsTheFlagsOfTheWeaponInHand) {
  struct Case {
    uint8_t flags;
    int32_t affinity;
  } cases[] = {{0x1, 0}, {0x2 | 0x4, 1}, {0x4, 2}, {0x0, 0}, {0x1 | 0x4, 0}};
  CActFuncStatusSukumiWeapon sukumi;
  EXPECT_EQ(sukumi.GetAffinityType(0, 2308), -1);  // no weapon in hand
  EquipPlayer(100, -1, 0);
  for (const Case& c : cases) {
    // Rewrites the same weapon in place, so the player's equipment needs no change between cases.
    MakeWeapon(100, 3, 0, 100, c.flags);
    EXPECT_EQ(sukumi.GetAffinityType(0, 2308), c.affinity) << int{c.flags};
  }
  // Side 0 takes part when the affinity comes from a player's weapon, unlike the officers'
  // function in the next test.
  EXPECT_TRUE(sukumi.IsEnabled(0));
}

// ------------------------------------------------- officers and actors

TEST_F(WeaponFunctionsTest, OfficerAffinityIsTheBattleDatasAndSideZeroTakesNoPart) {
  Weapons().affinity[12] = 2;
  Weapons().affinity[13] = 7;  // not an affinity
  CActFuncStatusSukumiSelf sukumi;
  EXPECT_EQ(sukumi.GetAffinityType(12, 40), 2);
  EXPECT_EQ(sukumi.GetAffinityType(13, 40), -1);
  // The arguments are the player slot and then the unit, while the service takes the unit first;
  // the recorded pair (12, 1) catches a swap.
  sukumi.UpdateAffinity(1, 12);
  ASSERT_EQ(Weapons().affinityUpdates.size(), 1u);
  EXPECT_EQ(Weapons().affinityUpdates[0], std::make_pair(12, 1));
  EXPECT_FALSE(sukumi.IsEnabled(0));
  EXPECT_TRUE(sukumi.IsEnabled(1));
}

// Weapon 4943 and weapon type 124 are the last valid numbers; one more of either gives -1. Both
// the plain and the event actor's function apply these limits.
TEST_F(WeaponFunctionsTest, CharacterWeaponsAreRangeChecked) {
  Row(50)->weapon = 4943;
  Row(50)->weaponType = 124;
  Row(51)->weapon = 4944;
  Row(51)->weaponType = 125;
  CActFuncStatusWeapon weapon;
  CActFuncStatusWeaponActor actor;
  EXPECT_EQ(weapon.GetWeaponId(0, 50), 4943);
  EXPECT_EQ(weapon.GetWeaponTypeId(0, 50), 124);
  EXPECT_EQ(weapon.GetWeaponId(0, 51), -1);
  EXPECT_EQ(weapon.GetWeaponTypeId(0, 51), -1);
  EXPECT_EQ(weapon.GetWeaponId(0, 9999), -1);  // no such character
  EXPECT_EQ(actor.GetWeaponId(0, 50), 4943);
  EXPECT_EQ(actor.GetWeaponTypeId(0, 51), -1);
  // An event actor of player 1 shows the weapon in hand.
  MakeWeapon(100, 3, 0, 100, 0);
  // The first slot is empty and the second is in hand, so a lookup that always took the first
  // would return -1 and not 100.
  EquipPlayer(-1, 100, 1);
  EXPECT_EQ(actor.GetWeaponId(0, 2308), 100);
  EXPECT_EQ(actor.GetWeaponTypeId(0, 2308), 3);
}

TEST_F(WeaponFunctionsTest, EditDataOfficersFightWithTheirEditRecordsWeapon) {
  struct EditWeapon {
    int32_t chara;
    int32_t weapon;
    int32_t type;
  };
  static const EditWeapon kEdit[] = {{60, 812, 17}, {61, 4944, 125}};
  // Returns false without touching the outputs when the character has no edit record, which sends
  // the caller back to the character row.
  services_->editOfficerWeapon = [](int32_t chara, int32_t* weapon, int32_t* type) {
    for (const EditWeapon& e : kEdit) {
      if (e.chara != chara) continue;
      *weapon = e.weapon;
      *type = e.type;
      return true;
    }
    return false;
  };
  // All three rows hold the same weapon 300 of type 9, so any other answer must come from the edit
  // data.
  for (int32_t chara : {60, 61, 62}) {
    Row(chara)->weapon = 300;
    Row(chara)->weaponType = 9;
  }
  CActFuncStatusWeapon weapon;
  CActFuncStatusWeaponMultiZako soldier;
  // Outside the edit data the character record answers.
  EXPECT_EQ(weapon.GetWeaponId(0, 60), 300);
  EXPECT_EQ(weapon.GetWeaponTypeId(0, 60), 9);

  struct Case {
    int32_t chara;
    int32_t weapon;
    int32_t type;
  } cases[] = {
      {60, 812, 17},  // the edit officer's own weapon
      {61, -1, -1},   // an edit record naming no weapon is range checked
      {62, 300, 9},   // a character without an edit record keeps its row's
  };
  // The frame flags are global and outlast the test. Bit 0x8 is added to what is there and the old
  // value put back at the end; left set, it would turn later lookups to the edit data.
  const uint32_t saved = GetActorSystemGlobals().frameFlags.load();
  GetActorSystemGlobals().frameFlags = saved | 0x8;
  for (const Case& c : cases) {
    EXPECT_EQ(weapon.GetWeaponId(0, c.chara), c.weapon) << c.chara;
    EXPECT_EQ(weapon.GetWeaponTypeId(0, c.chara), c.type) << c.chara;
    // The two-form soldiers' function must take its weapon type from the same source, range check
    // included.
    EXPECT_EQ(soldier.GetWeaponTypeId(0, c.chara), c.type) << c.chara;
  }
  GetActorSystemGlobals().frameFlags = saved;
}

}  // namespace
