// Sections: the fixture, weapon filters, the realm-mode default weapons,
// the stratagem filter.

#include "game/data/state/equipment_predicates.h"

#include <gtest/gtest.h>

#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"
#include "tests/game/data/state/state_rules_fixture.h"

namespace {

using state_rules::TheServices;
using UiFilteringFunc::IsEquipArmorID;
using UiFilteringFunc::IsEquipItemID;
using UiFilteringFunc::IsEquipWeaponID;
using UiFilteringFunc::IsEquipWeaponType;
using UiFilteringFunc::Stratagem::IsOwnStratagem;

// --------------------------------------------------------------- fixture

class EquipmentFilterTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    InstallShell();
    InstallInfoMenu();
    InstallWeaponLookup();
  }
  // A loaded weapon of the given type.
  static WeaponRecord* LoadWeapon(int32_t id, int16_t type) {
    WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), id);
    weapon->index = id;
    weapon->type = type;
    return weapon;
  }
  static GameProgressCopy* Progress() { return SelectProgressCopy(GetGameProgressData(), false); }
  static void Own(int32_t weapon) { SetWeaponFlag(Progress(), weapon); }
};

// ---------------------------------------------------------- weapon filters

TEST_F(EquipmentFilterTest, WeaponMustBeLoadedTypedAndOwned) {
  LoadWeapon(5, 12);
  LoadWeapon(6, 12);
  LoadWeapon(7, 125);
  GetWeaponRecord(GetWeaponTable(), 8)->type = 12;  // never loaded: index -1
  for (int32_t weapon : {5, 7, 8}) Own(weapon);
  const struct {
    int32_t weapon;
    bool listed;
  } cases[] = {{5, true}, {6, false}, {7, false}, {8, false}, {4944, false}, {-1, false}};
  for (const auto& c : cases) EXPECT_EQ(IsEquipWeaponID(c.weapon, 0), c.listed) << c.weapon;
}

// The owned-weapon list asks with -1..125: a weapon whose stored type is
// no type 0..124 reads as -1, so 125 keeps nothing.
TEST_F(EquipmentFilterTest, WeaponTypeMatchReadsAnUntypedWeaponAsMinusOne) {
  LoadWeapon(5, 12);
  LoadWeapon(7, 125);
  const struct {
    int32_t weapon;
    int32_t type;
    bool kept;
  } cases[] = {{5, 12, true}, {5, 13, false}, {7, -1, true}, {7, 125, false}, {4944, -1, false}, {-1, -1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(UiFilteringFunc::IsMatchWeaponType(c.weapon, c.type), c.kept) << c.weapon << " " << c.type;
  }
}

TEST_F(EquipmentFilterTest, RealmModeReadsThePlayersOwnWeapons) {
  LoadWeapon(5, 12);
  LoadWeapon(6, 12);
  Own(5);
  TheServices().runningMode = kRunningModeRealm;
  SetWeaponFlag(6, GetRealmPlayerRecord(), true);
  EXPECT_FALSE(IsEquipWeaponID(5, 0));
  EXPECT_TRUE(IsEquipWeaponID(6, 0));
}

TEST_F(EquipmentFilterTest, WeaponTypeNeedsOneListedWeapon) {
  LoadWeapon(5, 12);
  LoadWeapon(6, 13);
  LoadWeapon(9, 13);
  Own(5);
  Own(9);
  SetWeaponRecordFlag(GetWeaponRecord(GetWeaponTable(), 9), kRestrictedWeaponFlagBit, true);
  EXPECT_TRUE(IsEquipWeaponType(12, 0));
  EXPECT_TRUE(IsEquipWeaponType(13, 0));
  EXPECT_FALSE(IsEquipWeaponType(14, 0));
  EXPECT_FALSE(IsEquipWeaponType(125, 0));
  // Under flag 0x2000000 weapon 9, with flag bit 4, does not count.
  TheServices().gameModeFlags = kGameModeRestrictedWeapons;
  EXPECT_TRUE(IsEquipWeaponType(12, 0));
  EXPECT_FALSE(IsEquipWeaponType(13, 0));
}

// ------------------------------------------------ realm-mode default weapons

// The info menu shows enemy slot entry 1: officer 50, whose character
// carries weapon type 12. Its default weapons are 1120..1122.
class DefaultWeaponTest : public EquipmentFilterTest {
 protected:
  void SetUp() override {
    EquipmentFilterTest::SetUp();
    InitFreeBattleSetup(0, GetBattleSetup());
    PlaceSlot(3, 50, 2);
    SetRootOfficerCharacter(50, 500);
    Character(500)->weaponType = 12;
    for (int32_t id = 1119; id <= 1123; ++id) LoadWeapon(id, 12);
    TheServices().runningMode = kRunningModeRealm;
    TheServices().gameModeFlags = kGameModeEquipScreen;
    TheServices().infoMenu = {1, -1};
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), 40);
  }
};

TEST_F(DefaultWeaponTest, ShownOfficersDefaultWeaponsAreListed) {
  const struct {
    int32_t weapon;
    bool listed;
  } cases[] = {{1119, false}, {1120, true}, {1121, true}, {1122, true}, {1123, false}};
  for (const auto& c : cases) EXPECT_EQ(IsEquipWeaponID(c.weapon, 0), c.listed) << c.weapon;
  EXPECT_TRUE(IsEquipWeaponType(12, 0));
}

TEST_F(DefaultWeaponTest, RuleNeedsTheEquipScreenAndAnotherOfficer) {
  TheServices().gameModeFlags = 0;
  EXPECT_FALSE(IsEquipWeaponID(1120, 0));
  TheServices().gameModeFlags = kGameModeEquipScreen;
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 50);  // the player's own officer
  EXPECT_FALSE(IsEquipWeaponID(1120, 0));
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 40);
  services_->infoMenu = nullptr;  // no menu: no entry, no officer
  EXPECT_FALSE(IsEquipWeaponID(1120, 0));
  EXPECT_FALSE(IsEquipWeaponType(12, 0));
}

// The weapon-type tabs: 0 everything, 1 the shown officer's own type, 2
// and up the type's category.
TEST_F(DefaultWeaponTest, WeaponTabsKeepTheShownOfficersTypeOrACategory) {
  using UiFilteringFunc::Weapon::IsMatchCategory;
  for (int32_t type : {-1, 0, 12, 124, 125}) EXPECT_TRUE(IsMatchCategory(type, 0)) << type;

  // Flag 0x80: the info menu's weapon entry (1: officer 50, type 12).
  EXPECT_TRUE(IsMatchCategory(12, 1));
  EXPECT_FALSE(IsMatchCategory(13, 1));
  // Without it slot 0, which names no officer yet: every type dropped.
  TheServices().gameModeFlags = 0;
  EXPECT_FALSE(IsMatchCategory(12, 1));
  PlaceSlot(0, 60, 1);
  SetRootOfficerCharacter(60, 600);
  Character(600)->weaponType = 30;
  EXPECT_TRUE(IsMatchCategory(30, 1));
  EXPECT_FALSE(IsMatchCategory(12, 1));
  // An officer without a master row drops everything.
  SetRootOfficerCharacter(60, -1);
  EXPECT_FALSE(IsMatchCategory(30, 1));

  WeaponTypeTable* types = GetWeaponTypeTable();
  GetWeaponTypeRecord(types, 20)->byteB = 4;
  GetWeaponTypeRecord(types, 21)->byteB = 9;  // out of range: no category
  GetWeaponTypeRecord(types, 124)->byteB = 8;
  EXPECT_TRUE(IsMatchCategory(20, 4));
  EXPECT_FALSE(IsMatchCategory(20, 5));
  EXPECT_FALSE(IsMatchCategory(21, 9));
  EXPECT_TRUE(IsMatchCategory(124, 8));
  EXPECT_FALSE(IsMatchCategory(125, 8));
  EXPECT_FALSE(IsMatchCategory(-1, 2));
}

// -------------------------------------------------------- the stratagem filter

// Stratagem 20 is defined, owned through progress copy 0 and in group 3.
class StratagemFilterTest : public EquipmentFilterTest {
 protected:
  void SetUp() override {
    EquipmentFilterTest::SetUp();
    Define(20);
    Define(21);
    SetProgressFlag(Progress(), PROGRESS_SET_STRATAGEM, 20);
  }
  static StratagemRecord* Record(int32_t n) { return GetStratagemRecord(GetStratagemTable(), n); }
  static void Define(int32_t n) {
    GetStratagemEffectRecord(GetStratagemEffectTable(), n)->pair[0] = 0;
    SetStratagemField(Record(n), STRATAGEM_BYTE, 3, 0);
  }
};

TEST_F(StratagemFilterTest, OwnedDefinedStratagemOfTheGroup) {
  GetStratagemEffectRecord(GetStratagemEffectTable(), 22)->pair[0] = -1;
  SetProgressFlag(Progress(), PROGRESS_SET_STRATAGEM, 22);
  const struct {
    int32_t stratagem;
    int32_t group;
    bool listed;
  } cases[] = {{20, -1, true}, {20, 3, true}, {20, 2, false}, {21, -1, false},
               {22, -1, false}, {112, -1, false}, {-1, -1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsOwnStratagem(c.stratagem, c.group), c.listed) << c.stratagem << "/" << c.group;
  }
}

TEST_F(StratagemFilterTest, BattleType12ListsOnlyFlaggedStratagems) {
  SetBattleType(GetBattleSetup(), 12);
  EXPECT_FALSE(IsOwnStratagem(20, -1));
  SetStratagemFlag(Record(20), 0, true);
  EXPECT_TRUE(IsOwnStratagem(20, -1));
  // On the realm screen the battle type does not restrict.
  SetStratagemFlag(Record(20), 0, false);
  TheServices().gameModeFlags = kGameModeRealmScreen;
  EXPECT_TRUE(IsOwnStratagem(20, -1));
}

TEST_F(StratagemFilterTest, FreeModeCountsTheRealmOfficersStratagemBytes) {
  InstallRealmData();
  InitFreeBattleSetup(0, GetBattleSetup());
  PlaceSlot(0, 60, 1);
  TheServices().infoMenu = {-1, 0};
  TheServices().stratagemOfficer = 60;
  TheServices().stratagemBytes[0] = 7;
  TheServices().stratagemBytes[1] = 21;
  EXPECT_FALSE(IsOwnStratagem(21, -1));
  TheServices().runningMode = kRunningModeFree;
  TheServices().gameModeFlags = kGameModeEquipScreen;
  EXPECT_TRUE(IsOwnStratagem(21, -1));
  EXPECT_TRUE(IsOwnStratagem(20, -1));  // still owned the usual way
  // Another officer shown: its record has no such bytes.
  TheServices().stratagemOfficer = 61;
  EXPECT_FALSE(IsOwnStratagem(21, -1));
}

// ------------------------------------------------ the equip list's greying

TEST_F(EquipmentFilterTest, EquipWeaponListGreysThePlayerSlotOfficersTwoWeapons) {
  // No player slot yet: nothing is greyed.
  EXPECT_FALSE(IsDisableEquipWeapon(0));
  PlaceSlot(0, 60, 1);
  Live(60)->weapons[0] = 17;
  Live(60)->weapons[1] = 4943;
  const struct {
    int32_t weapon;
    bool disabled;
  } cases[] = {{17, true}, {4943, true}, {18, false}, {0, false}, {-1, false}, {4944, false}};
  for (const auto& c : cases) EXPECT_EQ(IsDisableEquipWeapon(c.weapon), c.disabled) << c.weapon;
  // A weapon word of -1 never matches an id the list holds.
  Live(60)->weapons[1] = -1;
  EXPECT_FALSE(IsDisableEquipWeapon(4943));
  // Another side-0 slot of kind 1 after the first changes nothing.
  PlaceSlot(1, 61, 1);
  Live(61)->weapons[0] = 18;
  EXPECT_FALSE(IsDisableEquipWeapon(18));
}

TEST_F(EquipmentFilterTest, EquipItemListGreysTheEquippedItemsByPlace) {
  ASSERT_NE(GetEquipItemTable(), nullptr);
  // Items 40 and 41 are support animals; the others ordinary items.
  for (int32_t item : {40, 41}) SetEquipItemFlag(GetTable128Entry(GetEquipItemTable(), item), 0, true);
  Equip({3, 127, 40});  // a support animal in an item place does not count
  SetIdByte(GetRealmPlayerRecord(), 41);
  const struct {
    int32_t item;
    bool disabled;
  } cases[] = {{3, true}, {127, true}, {4, false}, {41, true}, {40, false}, {-1, false}, {128, false}};
  for (const auto& c : cases) EXPECT_EQ(IsDisableEquipItem(c.item), c.disabled) << c.item;
  // An ordinary item in the support-animal place does not count either.
  SetIdByte(GetRealmPlayerRecord(), 4);
  EXPECT_FALSE(IsDisableEquipItem(4));
  EXPECT_FALSE(IsDisableEquipItem(41));
}

// ------------------------------------------------ the item list's filters

class EquipItemFilterTest : public EquipmentFilterTest {
 protected:
  // Item `item` with its ownership bit `bit`; a support animal of type
  // `animal` when that is not -1.
  static EquipItemRecord* Item(int32_t item, int32_t bit, int32_t animal = -1) {
    EquipItemRecord* r = GetTable128Entry(GetEquipItemTable(), item);
    r->index = bit;
    if (animal >= 0) {
      SetEquipItemFlag(r, 0, true);
      r->valueA = static_cast<uint16_t>(animal);
    }
    return r;
  }
};

TEST_F(EquipItemFilterTest, ItemsAndAnimalsNeedTheirOwnershipBit) {
  Item(3, 3);
  Item(4, 90);  // owned through another bit
  Item(5, 128);  // never ownable
  Item(6, 6, 12);
  Item(7, 7, 12);
  for (int32_t bit : {3, 90, 6, 127}) SetProgressFlag(Progress(), PROGRESS_SET_EQUIP_ITEM, bit);
  const struct {
    int32_t item;
    bool item_;
    bool animal;
  } cases[] = {{3, true, false},  {4, true, false},   {5, false, false}, {6, false, true},
               {7, false, false}, {127, false, false}, {-1, false, false}, {128, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsEquipItemID(c.item, 0), c.item_) << c.item;
    EXPECT_EQ(IsEquipArmorID(c.item, 0), c.animal) << c.item;
  }
}

TEST_F(EquipItemFilterTest, TheRealmModeReadsThePlayersOwnSet) {
  Item(3, 3);
  Item(4, 4);
  SetProgressFlag(Progress(), PROGRESS_SET_EQUIP_ITEM, 3);
  SetEquipmentItemFlag(4, GetRealmPlayerRecord(), true);
  TheServices().runningMode = kRunningModeRealm;
  EXPECT_FALSE(IsEquipItemID(3, 0));
  EXPECT_TRUE(IsEquipItemID(4, 0));
  TheServices().runningMode = kRunningModeNone;
  EXPECT_TRUE(IsEquipItemID(3, 0));
  EXPECT_FALSE(IsEquipItemID(4, 0));
}

// The edit work block with its chosen-animal entry.
struct ChosenAnimalBlock {
  EditOfficerRecord officers[kEditWorkOfficerCount];
  EditSoldierRecord soldiers[kEditWorkSoldierCount];
  EditHorseRecord horses[kEditWorkHorseCount];
  EditFlagRecord flags[kEditWorkFlagCount];
  EditOfficerRecord reference;
  float styleSizes[kEditStyleSizeCount];
  float triples[kEditShapeTripleCount][3];
  EditHorseRecord chosen;
  bool describeChosen = true;
};
ChosenAnimalBlock* g_chosenBlock = nullptr;

bool DescribeChosenBlock(EditWorkBlockView* view) {
  ChosenAnimalBlock* b = g_chosenBlock;
  if (b == nullptr) return false;
  view->officers = b->officers;
  view->soldiers = b->soldiers;
  view->horses = b->horses;
  view->flags = b->flags;
  view->armyCount = 0;
  view->reference = &b->reference;
  view->styleSizes = b->styleSizes;
  view->shapeTriples = b->triples;
  view->chosenAnimal = b->describeChosen ? &b->chosen : nullptr;
  return true;
}

TEST_F(EquipItemFilterTest, SupportAnimalTypesAndTheChosenEditAnimal) {
  Item(3, 3);
  Item(6, 6, 12);
  Item(kChosenEditAnimalItem, kChosenEditAnimalItem, 99);
  const struct {
    int32_t item;
    int32_t type;
  } cases[] = {{6, 12}, {3, -1}, {-1, -1}, {128, -1}, {kChosenEditAnimalItem, -1}};
  for (const auto& c : cases) EXPECT_EQ(GetSupportAnimalType(c.item), c.type) << c.item;

  static ChosenAnimalBlock block{};
  g_chosenBlock = &block;
  services_->editWorkBlock = DescribeChosenBlock;
  block.chosen.look.word = 2;  // chosen by the editors, not copied
  EXPECT_EQ(GetSupportAnimalType(kChosenEditAnimalItem), -1);
  block.chosen.look.word = 1;
  EXPECT_EQ(GetSupportAnimalType(kChosenEditAnimalItem), kChosenEditAnimalType)
      << "the copy stands in for the record's own type";
  block.describeChosen = false;
  EXPECT_EQ(GetSupportAnimalType(kChosenEditAnimalItem), -1);
  // An item 45 that is no support animal gives none at all.
  block.describeChosen = true;
  SetEquipItemFlag(GetTable128Entry(GetEquipItemTable(), kChosenEditAnimalItem), 0, false);
  EXPECT_EQ(GetSupportAnimalType(kChosenEditAnimalItem), -1);
  g_chosenBlock = nullptr;
}

}  // namespace
