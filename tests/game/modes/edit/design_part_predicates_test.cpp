// The designers' part catalogues: what each shows without additional
// content, which content id opens which item for which gender, the symbol
// types, voices and presets, and the EX slots of the officer being edited.

#include "game/modes/edit/design_part_predicates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/character_record.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/modes/edit/edit_list_fixture.h"

namespace {

// Registers a content id with no data behind it: the catalogue checks ask only whether the id is
// present.
void Register(DlcRegistry* dlc, int32_t content) {
  dlc->RegisterDlcItem(0, static_cast<uint32_t>(content), nullptr, 0, DlcView{});
}

// Looks at items 0..299 only. Negative ids are outside the count and are checked one by one in the
// tests.
int32_t CountShown(const DlcRegistry* dlc, int32_t part, int32_t gender) {
  int32_t shown = 0;
  for (int32_t item = 0; item < 300; ++item) shown += IsDesignPartShown(dlc, part, item, gender) ? 1 : 0;
  return shown;
}

// Each row gives the run of items that needs no content. The count and the two edge checks
// together pin the run: hair 0..67 must give 68 items, with 67 shown and 68 hidden.
TEST(DesignPartCatalogues, WithoutContentOnlyTheStockItemsShow) {
  auto dlc = std::make_unique<DlcRegistry>();
  struct Case {
    const char* name;
    int32_t part;
    int32_t gender;
    int32_t first;  // the stock items first..last of 0..299
    // The logo list has no stock items, which is written as last = -1: the expected count is then
    // -1 - 0 + 1 = 0, and the edge checks are skipped.
    int32_t last;
    int32_t alsoBeyond;  // items at 300 and above that show too
  };
  const Case cases[] = {
      {"hair", DESIGN_PART_HAIR, 0, 0, 67, 0},
      {"hair, gender 1", DESIGN_PART_HAIR, 1, 0, 67, 0},
      {"outline", DESIGN_PART_OUTLINE, 1, 0, 2, 0},
      {"eyebrow", DESIGN_PART_EYEBROW, 0, 0, 15, 0},
      {"eye", DESIGN_PART_EYE, 0, 0, 53, 0},
      {"nose", DESIGN_PART_NOSE, 1, 0, 26, 0},
      {"mouth", DESIGN_PART_MOUTH, 0, 0, 26, 0},
      {"accessory 1, gender 0", DESIGN_PART_ACCESSORY1, 0, 0, 45, 0},
      {"accessory 1, gender 1", DESIGN_PART_ACCESSORY1, 1, 0, 47, 0},
      {"accessory 2, gender 0", DESIGN_PART_ACCESSORY2, 0, 0, 15, 0},
      {"accessory 2, gender 1", DESIGN_PART_ACCESSORY2, 1, 0, 27, 0},
      {"logo", DESIGN_PART_FLAG_LOGO, 0, 0, -1, 0},
      {"symbol", DESIGN_PART_FLAG_SYMBOL, 0, 0, 79, 0},
      {"horse", DESIGN_PART_HORSE, 0, 0, 7, 0},
      {"make-up", DESIGN_PART_MAKE_UP, 0, 0, 4, 0},
      {"beard", DESIGN_PART_BEARD, 0, 0, 7, 0},
      {"mustache", DESIGN_PART_MUSTACHE, 0, 0, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountShown(dlc.get(), c.part, c.gender), c.last - c.first + 1);
    if (c.last >= 0) {
      EXPECT_TRUE(IsDesignPartShown(dlc.get(), c.part, c.last, c.gender));
      EXPECT_FALSE(IsDesignPartShown(dlc.get(), c.part, c.last + 1, c.gender));
    }
  }
  // Shown outside the gated run: the soldier's armour and the designs.
  EXPECT_EQ(CountShown(dlc.get(), DESIGN_PART_SOLDIER_ARMOUR, 0), 300 - 50);
  // Fifty armour ids within 0..299 need content, which leaves 250. An id outside that run shows
  // without content, even a negative one.
  EXPECT_TRUE(IsDesignPartShown(dlc.get(), DESIGN_PART_SOLDIER_ARMOUR, -4, 0));
  EXPECT_TRUE(IsDesignPartShown(dlc.get(), DESIGN_PART_FLAG_DESIGN, 10, 0));
  // The designs have their gap in the middle: 10 and 22 show without content, while 11 waits for
  // its own.
  EXPECT_FALSE(IsDesignPartShown(dlc.get(), DESIGN_PART_FLAG_DESIGN, 11, 0));
  EXPECT_TRUE(IsDesignPartShown(dlc.get(), DESIGN_PART_FLAG_DESIGN, 22, 0));
  // "Below n" takes in negative ids; "0..n" does not.
  EXPECT_TRUE(IsDesignPartShown(dlc.get(), DESIGN_PART_HAIR, -1, 0));
  EXPECT_FALSE(IsDesignPartShown(dlc.get(), DESIGN_PART_ACCESSORY1, -1, 0));
  EXPECT_FALSE(IsDesignPartShown(dlc.get(), DESIGN_PART_BEARD, -1, 0));
  // Hair 68 is the first that needs content. Without a registry it counts as absent and the call
  // returns false.
  EXPECT_FALSE(IsDesignPartShown(nullptr, DESIGN_PART_HAIR, 68, 0));
  // A part number outside the catalogues, at either end, shows nothing.
  EXPECT_FALSE(IsDesignPartShown(dlc.get(), DESIGN_PART_COUNT, 0, 0));
  EXPECT_FALSE(IsDesignPartShown(dlc.get(), -1, 0, 0));
}

// A content id is the item number plus an offset that depends on part and gender. Hair 68 is 7219
// for gender 0 (offset 7151) and 7276 for gender 1 (offset 7208). The two are 57 apart, which is
// exactly the length of the run 68..124, so the blocks do not overlap.
TEST(DesignPartCatalogues, EachContentIdOpensOneItemForOneGender) {
  struct Case {
    const char* name;
    int32_t part;
    int32_t content;
    int32_t item;
    int32_t gender;  // the gender it opens; the other stays shut
  };
  const Case cases[] = {
      {"hair, gender 0", DESIGN_PART_HAIR, 7219, 68, 0},
      {"hair, gender 1", DESIGN_PART_HAIR, 7276, 68, 1},
      {"last hair", DESIGN_PART_HAIR, 124 + 7208, 124, 1},
      {"outline", DESIGN_PART_OUTLINE, 9 + 6793, 9, 1},
      {"eyebrow", DESIGN_PART_EYEBROW, 16 + 6877, 16, 0},
      {"eye", DESIGN_PART_EYE, 91 + 6801, 91, 1},
      {"nose", DESIGN_PART_NOSE, 27 + 6908, 27, 0},
      {"mouth", DESIGN_PART_MOUTH, 50 + 7103, 50, 1},
      {"accessory 1", DESIGN_PART_ACCESSORY1, 48 + 7285, 48, 0},
      {"accessory 2", DESIGN_PART_ACCESSORY2, 70 + 7394, 70, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new registry for each case, so that content registered for one row cannot open an item in
    // the next.
    auto dlc = std::make_unique<DlcRegistry>();
    EXPECT_FALSE(IsDesignPartShown(dlc.get(), c.part, c.item, c.gender));
    Register(dlc.get(), c.content);
    EXPECT_TRUE(IsDesignPartShown(dlc.get(), c.part, c.item, c.gender));
    // 1 - gender swaps 0 and 1, so this asks for the same item under the other gender, whose
    // content id was not registered.
    EXPECT_FALSE(IsDesignPartShown(dlc.get(), c.part, c.item, 1 - c.gender));
    EXPECT_FALSE(IsDesignPartShown(dlc.get(), c.part, c.item + 1, c.gender));
    // Any gender but 0 reads the gender-1 block.
    EXPECT_EQ(IsDesignPartShown(dlc.get(), c.part, c.item, 7), c.gender == 1);
  }
}

// Here one id opens the item for both genders. Horse 57 is 57 + 6681 = 6738, and the soldier
// armour's 6739 comes right after it, so an offset wrong by one would open an item of another
// catalogue.
TEST(DesignPartCatalogues, ContentOfTheCataloguesWithoutGender) {
  struct Case {
    const char* name;
    int32_t part;
    int32_t item;
    int32_t content;
  };
  const Case cases[] = {
      {"soldier armour", DESIGN_PART_SOLDIER_ARMOUR, 10, 6739},
      {"horse", DESIGN_PART_HORSE, 57, 57 + 6681},
      {"logo", DESIGN_PART_FLAG_LOGO, 120, 8939},
      {"symbol", DESIGN_PART_FLAG_SYMBOL, 119, 119 + 8819},
      {"design", DESIGN_PART_FLAG_DESIGN, 11, 11 + 8877},
      {"make-up", DESIGN_PART_MAKE_UP, 5, 6930},
      {"beard", DESIGN_PART_BEARD, 44, 44 + 7500},
      {"mustache", DESIGN_PART_MUSTACHE, 50, 50 + 7457},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dlc = std::make_unique<DlcRegistry>();
    EXPECT_FALSE(IsDesignPartShown(dlc.get(), c.part, c.item, 0));
    Register(dlc.get(), c.content);
    EXPECT_TRUE(IsDesignPartShown(dlc.get(), c.part, c.item, 0));
    EXPECT_TRUE(IsDesignPartShown(dlc.get(), c.part, c.item, 1));
    // The neighbour stays hidden: one id opens one item, not the rest of its run.
    EXPECT_FALSE(IsDesignPartShown(dlc.get(), c.part, c.item + 1, 0));
  }
  // The symbol and logo lists share content ids 8939..8978 and differ in
  // their own items: logo 120 and symbol 120 never.
  auto dlc = std::make_unique<DlcRegistry>();
  // Logo 120 is 8939 = 120 + 8819, the same offset as the symbols use (119 gives 8938). The sum
  // for symbol 120 would thus hit a registered id, so the symbol list has to stop by item number.
  Register(dlc.get(), 8939);
  EXPECT_FALSE(IsDesignPartShown(dlc.get(), DESIGN_PART_FLAG_SYMBOL, 120, 0));
}

TEST(DesignPartCatalogues, SymbolTypeTwoNeedsAnyLogo) {
  auto dlc = std::make_unique<DlcRegistry>();
  // Indexed by type: 0, 1 and 3 show without content, 2 waits for a logo and 4 stays hidden.
  const bool stock[] = {true, true, false, true, false};
  for (int32_t type = 0; type < 5; ++type) EXPECT_EQ(IsFlagSymbolTypeShown(dlc.get(), type), stock[type]);
  EXPECT_FALSE(IsFlagSymbolTypeShown(dlc.get(), -1));
  // 8978 - 8819 = 159, the far end of the logo run 120..159. A check that tried the first logo
  // alone would miss it.
  Register(dlc.get(), 8978);  // the last logo only
  EXPECT_TRUE(IsFlagSymbolTypeShown(dlc.get(), 2));
  EXPECT_FALSE(IsDesignPartShown(dlc.get(), DESIGN_PART_FLAG_LOGO, 120, 0)) << "the other logos stay hidden";
  EXPECT_FALSE(IsFlagSymbolTypeShown(nullptr, 2));
}

TEST(DesignPartCatalogues, VoicesByGroupAndContent) {
  auto dlc = std::make_unique<DlcRegistry>();
  for (int32_t group = 0; group <= 1; ++group) {
    int32_t shown = 0;
    // Starts below 0 and runs past 79, the highest voice used here, so a stray voice outside the
    // bands would spoil the count of 20.
    for (int32_t voice = -5; voice < 90; ++voice) shown += IsVoiceShown(dlc.get(), voice, group) ? 1 : 0;
    EXPECT_EQ(shown, 20) << "group " << group;
  }
  EXPECT_TRUE(IsVoiceShown(dlc.get(), 29, 0));
  EXPECT_TRUE(IsVoiceShown(dlc.get(), 30, 1));
  EXPECT_FALSE(IsVoiceShown(dlc.get(), 30, 0));
  // Both groups use the offset 6609 (45 gives 6654, 79 gives 6688). The voice number decides the
  // group, so 45 opens in group 0 and not in group 1.
  Register(dlc.get(), 45 + 6609);
  Register(dlc.get(), 79 + 6609);
  EXPECT_TRUE(IsVoiceShown(dlc.get(), 45, 0));
  EXPECT_FALSE(IsVoiceShown(dlc.get(), 45, 1));
  EXPECT_TRUE(IsVoiceShown(dlc.get(), 79, 1));
  EXPECT_FALSE(IsVoiceShown(dlc.get(), 46, 0));
  // Group 2 has no voices, not even 45 and 79, whose content is registered by now.
  for (int32_t voice = 0; voice < 80; ++voice) EXPECT_FALSE(IsVoiceShown(dlc.get(), voice, 2)) << voice;
}

// Categories 0 to 2 each show 20 presets without content. Category 3 shows a preset once its own
// id is there: 233 + 6569 = 6802 opens 233 and leaves 232 hidden.
TEST(DesignPartCatalogues, PresetCategories) {
  auto dlc = std::make_unique<DlcRegistry>();
  for (int32_t category = 0; category < 3; ++category) {
    int32_t shown = 0;
    for (int32_t preset = 0; preset < 256; ++preset) shown += IsCommonPresetShown(dlc.get(), preset, category);
    EXPECT_EQ(shown, 20) << category;
  }
  EXPECT_TRUE(IsCommonPresetShown(dlc.get(), 110, 1));
  EXPECT_TRUE(IsCommonPresetShown(dlc.get(), 189, 2));
  EXPECT_FALSE(IsCommonPresetShown(dlc.get(), 190, 2));
  EXPECT_FALSE(IsCommonPresetShown(dlc.get(), 220, 3)) << "no content";
  Register(dlc.get(), 233 + 6569);
  EXPECT_TRUE(IsCommonPresetShown(dlc.get(), 233, 3));
  EXPECT_FALSE(IsCommonPresetShown(dlc.get(), 232, 3));
  EXPECT_FALSE(IsCommonPresetShown(dlc.get(), 50, 0)) << "the story band never";
  EXPECT_FALSE(IsCommonPresetShown(dlc.get(), 100, 4));
}

class ExSlots : public edit_lists::EditTableTest {
 protected:
  // Fills the row's slots from 0 upwards in the order given and leaves later slots as they are.
  // The list must not be longer than the row.
  static void Slots(int32_t type, std::initializer_list<int16_t> entries) {
    int32_t i = 0;
    for (int16_t entry : entries) GetEditTable()->block.weaponTypes[type].exTypes[i++] = entry;
  }
};

TEST_F(ExSlots, TheEditedOfficersWeaponTypeNamesItsSlots) {
  EXPECT_FALSE(UiFilteringFunc::Ex::IsMatchCategory(0, 0)) << "no officer being edited";
  // The current officer is an offset from character 850, so 4 means character 854.
  SetEditCurrent(EDIT_CURRENT_OFFICER, 4);
  SetCharacterField(Character(854), CHARACTER_WEAPON_TYPE, 17);
  Slots(17, {0, 139, 140, -1, 5});
  // One result for each slot written above: 0, 139 and 5 count as filled, while 140 and -1 do not.
  // The last accepted value is thus 139. The loop indexes this array, so it needs an entry for
  // each slot.
  const bool expected[] = {true, true, false, false, true};
  for (int32_t slot = 0; slot < kExSlotCount; ++slot) {
    EXPECT_EQ(UiFilteringFunc::Ex::IsMatchCategory(slot, 0), expected[slot]) << slot;
  }
  EXPECT_FALSE(UiFilteringFunc::Ex::IsMatchCategory(5, 0));
  EXPECT_FALSE(UiFilteringFunc::Ex::IsMatchCategory(-1, 0));

  SetCharacterField(Character(854), CHARACTER_WEAPON_TYPE, -1);
  EXPECT_FALSE(UiFilteringFunc::Ex::IsMatchCategory(0, 0)) << "no weapon type";
  // 1510 leads to character 2360, one past the last row 2359. Weapon type 17 keeps its slots, so
  // the refusal comes from the row alone.
  SetEditCurrent(EDIT_CURRENT_OFFICER, 2359 - 850 + 1);
  EXPECT_FALSE(UiFilteringFunc::Ex::IsMatchCategory(0, 0)) << "row beyond the characters";
  SetEditCurrent(EDIT_CURRENT_OFFICER, 2359 - 850);
  SetCharacterField(Character(2359), CHARACTER_WEAPON_TYPE, 17);
  EXPECT_TRUE(UiFilteringFunc::Ex::IsMatchCategory(0, 0)) << "the last row";
}

}  // namespace
