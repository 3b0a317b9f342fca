// The edit mode's list configurations as built: their slots in order with
// ranges and fixed flags, the category keys over them, and a few lists
// rebuilt over the real filters.

#include "game/modes/edit/edit_list_configs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "game/app/edit_table.h"
#include "game/ui/list_model/list_model_steps.h"
#include "game/ui/list_model/ui_list_tmpl.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/modes/edit/edit_list_fixture.h"

namespace {

// One expected filter slot. A slot's position in the expected vector is its slot index, so the
// order of the rows is checked as well. The value in first stands for both the minimum and the
// starting parameter.
struct Slot {
  FilterPredicate predicate;
  int32_t first;
  int32_t maximum;
  bool fixed;
};

// Every configured slot enabled at its minimum, not inverted, nothing
// skipped; the slots after them empty.
void ExpectSlots(const CFilteringManagerBase& manager, const std::vector<Slot>& slots) {
  // A wrong count ends only this helper, because ASSERT returns from the function it stands in.
  // The calling test then goes on with its next list.
  ASSERT_EQ(static_cast<size_t>(manager.filterCount), slots.size());
  // The loop runs over the full slot capacity, not just the configured count, so a stray filter
  // left behind the last declared slot is caught too.
  for (int32_t i = 0; i < kFilterSlotCount; ++i) {
    SCOPED_TRACE(i);
    const CFilter* filter = manager.filters[i];
    // Unused slots must hold a filter object as well. The check is fatal because the lines after
    // it dereference the pointer.
    ASSERT_NE(filter, nullptr);
    if (i >= static_cast<int32_t>(slots.size())) {
      EXPECT_EQ(filter->predicate, nullptr);
      EXPECT_FALSE(filter->enabled);
      continue;
    }
    const Slot& s = slots[static_cast<size_t>(i)];
    EXPECT_EQ(filter->predicate, s.predicate);
    // The parameter is compared with the minimum, not with 0: a weapon type list declared 3 to 7
    // has to start at 3, and a land filter declared from -1 at -1.
    EXPECT_EQ(filter->parameter, s.first);
    EXPECT_EQ(filter->minimum, s.first);
    EXPECT_EQ(filter->maximum, s.maximum);
    EXPECT_EQ(filter->fixed, s.fixed);
    EXPECT_TRUE(filter->enabled);
    EXPECT_EQ(filter->rejectValue, 0);
    for (uint32_t word : filter->skipValues) EXPECT_EQ(word, 0u);
  }
}

// The configuration lives entirely in the type, so default construction is all that is needed
// before the slots can be compared. The trace carries the list's name, since every list fails on
// the same lines of the helper.
template <class Config>
void ExpectConfig(const char* name, const std::vector<Slot>& slots) {
  SCOPED_TRACE(name);
  Config config;
  ExpectSlots(config, slots);
}

namespace F = UiFilteringFunc;

TEST(EditListConfigs, TheOfficerEditorsListsAreBuiltAsDeclared) {
  // Both gender filters are built enabled, and an item has to pass both. The list therefore stays
  // empty until one of them is switched off, as the rebuild test further down shows with 0 and
  // then 6 shapes.
  ExpectConfig<BushouShapeTypeFiltering>(
      "body shapes", {{&F::EditBushou::IsValidMaleShape, 0, 0, false}, {&F::EditBushou::IsValidFemaleShape, 0, 0, false}});
  ExpectConfig<PresetEditBushouSelFiltering>("presets", {{&F::PresetEditBushou::IsCommonEachTypeCategory, 0, 3, false},
                                                         {&F::PresetEditBushou::IsValidEachGender, 0, 1, false}});
  // The last value marks the slot as fixed: stepping leaves it alone, while SetFilterParam can
  // still change it. The part lists by gender from here to accessory 2 share this shape and differ
  // only in their predicate.
  ExpectConfig<HairFiltering>("hair", {{&F::EditHair::IsValidEachGender, 0, 1, true}});
  ExpectConfig<OutLineFiltering>("outlines", {{&F::EditOutLine::IsValidEachGender, 0, 1, true}});
  ExpectConfig<EyebrowFiltering>("eyebrows", {{&F::EditEyebrow::IsValidEachGender, 0, 1, true}});
  ExpectConfig<EyeFiltering>("eyes", {{&F::EditEye::IsValidEachGender, 0, 1, true}});
  ExpectConfig<NoseFiltering>("noses", {{&F::EditNose::IsValidEachGender, 0, 1, true}});
  ExpectConfig<MouthFiltering>("mouths", {{&F::EditMouth::IsValidEachGender, 0, 1, true}});
  ExpectConfig<Accessory1TypeFiltering>("accessory 1", {{&F::EditAccessory1::IsValidEachGender, 0, 1, true}});
  ExpectConfig<Accessory2TypeFiltering>("accessory 2", {{&F::EditAccessory2::IsValidEachGender, 0, 1, true}});
  ExpectConfig<MustacheTypeFiltering>("moustaches", {{&F::EditMustache::IsOwnParts, 0, 0, false}});
  ExpectConfig<BeardTypeFiltering>("beards", {{&F::EditBeard::IsOwnParts, 0, 0, false}});
  ExpectConfig<MakeUpFiltering>("make-up", {{&F::EditMakeUp::IsValid, 0, 0, false}});
  // The only range here that starts above 0. Five values, 3 to 7, can be reached, and a lower
  // request ends up at 3.
  ExpectConfig<EditWeaponTypeFiltering>("weapon types", {{&F::Weapon::IsMatchCategory, 3, 7, false}});
  ExpectConfig<VoiceTypeFiltering>("voices", {{&F::Voice::IsMatchCategory, 0, 1, true}});
  ExpectConfig<StatusTypeFiltering>("abilities", {{&F::Ability::IsMatchCategory, 0, 1, true}});
  // An empty expectation means a filter count of 0 with every slot unused. Nothing is then
  // filtered out, and all 9 ability types stay in the list.
  ExpectConfig<AbilityTypeFiltering>("ability types", {});
  ExpectConfig<ArmorFiltering>("armour", {{&F::Protector::IsHaveParts, 0, 0, false},
                                          {&F::Protector::IsValidEachGender, 0, 1, false}});
  ExpectConfig<ExTypeFiltering>("EX", {{&F::Ex::IsMatchCategory, 0, 0, true}});
  // The four move lists share their first slot and differ only in the second, so a table holds
  // that one predicate and a maker. The lambdas spell out the base pointer as return type because
  // a lambda returning its own derived pointer would not convert to the type of make.
  const struct {
    const char* name;
    FilterPredicate band;
    CFilteringManagerBase* (*make)();
  } ranbu[] = {
      {"first moves", &F::Ranbu::IsMatchRanbuFst, []() -> CFilteringManagerBase* { return new RanbuFstFiltering; }},
      {"second moves", &F::Ranbu::IsMatchRanbuScd, []() -> CFilteringManagerBase* { return new RanbuScdFiltering; }},
      {"air moves", &F::Ranbu::IsMatchRanbuAir, []() -> CFilteringManagerBase* { return new RanbuAirFiltering; }},
      {"awakenings", &F::Ranbu::IsMatchRanbuAwake, []() -> CFilteringManagerBase* { return new RanbuAwakeFiltering; }},
  };
  for (const auto& r : ranbu) {
    SCOPED_TRACE(r.name);
    // Each pass owns the object it made and deletes it through the base pointer, so the base class
    // needs a virtual destructor.
    std::unique_ptr<CFilteringManagerBase> config(r.make());
    ExpectSlots(*config, {{&F::Ranbu::IsMatchCategory, 0, 7, false}, {r.band, 0, 0, false}});
  }
  ExpectConfig<KingdomBushouFiltering>("officers by kingdom", {{&F::Bushou::IsMatchKingdom, 0, 4, false}});
  // Gender sits in slot 1, as in the presets list, but the category moves from slot 0 to slot 2 to
  // make room for the kingdom. Code that sets a parameter by index has to know which of the two
  // lists it holds.
  ExpectConfig<PresetVordaBushouFiltering>("story presets", {{&F::Bushou::IsMatchKingdom, 0, 4, false},
                                                             {&F::PresetEditBushou::IsValidEachGender, 0, 1, false},
                                                             {&F::PresetEditBushou::IsVordaBushouCategory, 0, 3, false}});
}

TEST(EditListConfigs, TheDesignersAndFileListsAreBuiltAsDeclared) {
  ExpectConfig<FlagShapeFiltering>("banner shapes", {{&F::FlagShape::IsOwn, 0, 0, false}});
  ExpectConfig<FlagDesignFiltering>("banner designs", {{&F::FlagDesign::IsOwn, 0, 0, false}});
  ExpectConfig<FlagSymbolTypeFiltering>("symbol types", {{&F::FlagSymbolType::IsValidType, 0, 0, false}});
  ExpectConfig<FlagSymbolFiltering>("symbols", {{&F::FlagSymbol::IsOwn, 0, 0, false}});
  ExpectConfig<FlagLogoFiltering>("logos", {{&F::FlagLogo::IsOwn, 0, 0, false}});
  ExpectConfig<ImportStillFiltering>("stills", {{&F::FlagImportStill::IsOwn, 0, 0, false}});
  ExpectConfig<ImportDeviceFiltering>("devices", {{&F::ImportDevice::IsEnable, 0, 0, false}});
  ExpectConfig<ImportImageFiltering>("pictures", {{&F::ImportImage::IsEnable, 0, 0, false}});
  ExpectConfig<HorseTypeFiltering>("horses", {{&F::Horse::IsValidEditHorse, 0, 0, false}});
  ExpectConfig<SoldierShapeTypeFiltering>("soldier shapes", {{&F::Soldier::IsValidShape, 0, 0, false}});
  ExpectConfig<SoldierProtectorFiltering>("soldier armour", {{&F::Soldier::IsHaveParts, 0, 0, false}});

  // Seventeen values, 0 to 16, each picking one block of 50 files, so the last block starts at
  // file 16 * 50 = 800.
  ExpectConfig<EditBushouFileSelFiltering>("officer files", {{&F::EditBushou::IsMatchCategory, 0, 16, false}});
  ExpectConfig<FlagFileSelFiltering>("banner files", {{&F::Flag::IsMatchCategory, 0, 0, false}});
  ExpectConfig<HorseFileSelFiltering>("horse files", {{&F::Horse::IsMatchCategory, 0, 0, false}});
  ExpectConfig<SoldierFileSelFiltering>("soldier files", {{&F::Soldier::IsMatchCategory, 0, 0, false}});
  ExpectConfig<ReceptBushouFileSelFiltering>("received", {{&F::ReceptBushou::IsMatchCategory, 0, 0, false}});
  ExpectConfig<DLEditBushouFiltering>("downloaded officers", {{&F::EditBushou::IsValidDownLoad, 0, 0, false}});
  ExpectConfig<DLEditArmyFiltering>("downloaded armies", {{&F::EditArmy::IsValidDownLoad, 0, 0, false}});
  ExpectConfig<DLEditScenarioFiltering>("downloaded scenarios", {{&F::ScenarioEdit::IsValidDownLoad, 0, 0, false}});
  ExpectConfig<EditArmyFileSelFiltering>("army files", {{&F::EditArmy::IsMatchCategory, 0, 0, false}});
  // The land and influence slots start at -1, one below their first index, while the category
  // starts at 0. Their positions matter because kEditSnrLandSlot and kEditSnrInfluenceSlot are
  // used to index them.
  ExpectConfig<EditSnrBushouSelFiltering>("scenario officers", {{&F::ScenarioEdit::IsMatchCharaCategory, 0, 22, false},
                                                                {&F::ScenarioEdit::IsInAnyLand, -1, 23, false},
                                                                {&F::ScenarioEdit::IsInAnyInfluence, -1, 29, false},
                                                                {&F::ScenarioEdit::IsNotFreeOfficer, 0, 0, false},
                                                                {&F::ScenarioEdit::IsSelectableBushou, 0, 0, false}});
  // Adding and removing share the block filter in slot 0. Only the second slot differs: it ranges
  // over 0 to 16 for adding and has the single value 0 for removing.
  ExpectConfig<EditScenarioBushouAddFiltering>("officers to add", {{&F::EditBushou::IsMatchCategory, 0, 16, false},
                                                                   {&F::EditBushou::IsAddEditData, 0, 16, false}});
  ExpectConfig<EditScenarioBushouDelFiltering>("officers to remove", {{&F::EditBushou::IsMatchCategory, 0, 16, false},
                                                                      {&F::EditBushou::IsUseAllEditData, 0, 0, false}});

  EditSnrBushouSelSorting sorting;
  // Fatal, so that keys[0] is not read when no key was built.
  ASSERT_EQ(sorting.keyCount, 1);
  EXPECT_EQ(sorting.keys[0]->compare, &CUiSortFunc::BushouRuby);
  EXPECT_FALSE(sorting.keys[0]->descending);
  EXPECT_TRUE(sorting.keys[0]->enabled);
  EXPECT_EQ(EditUnsortedSorting{}.keyCount, 0);
}

TEST(EditListConfigs, SharedConfigurationsAreOneClassWithSeparateObjects) {
  // The gallery's officer list is declared with the same arguments.
  static_assert(std::is_same_v<KingdomBushouFiltering,
                               CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Bushou::IsMatchKingdom, 0, 4, 0>>>);
  // Two objects of one class must not share filter state. Setting rejectValue to 1 on the first
  // makes it turn item 3 away, while the second, still at 0, goes on accepting it.
  EditArmyFileSelFiltering armies;
  EditArmyFileSelFiltering scenarioArmies;
  armies.filters[0]->rejectValue = 1;
  EXPECT_FALSE(armies.Test(3));
  EXPECT_TRUE(scenarioArmies.Test(3)) << "the other list stays as built";
}

TEST(EditListConfigs, CategoryKeysStepOnlyTheUnfixedFirstFilter) {
  HairFiltering hair;
  // The last argument allows wrapping from one end of the range to the other. Even with it on, a
  // fixed filter refuses the step and keeps its parameter.
  EXPECT_FALSE(StepFilterForward(&hair, 0, true));
  EXPECT_EQ(hair.filters[0]->parameter, 0) << "the gender waits for its screen";
  hair.SetFilterParam(0, 1);
  EXPECT_EQ(hair.filters[0]->parameter, 1);

  EditWeaponTypeFiltering weapons;
  // At the minimum of 3 a step back fails without wrapping and lands on the maximum of 7 with it.
  EXPECT_FALSE(StepFilterBack(&weapons, 0, false));
  EXPECT_EQ(weapons.filters[0]->parameter, 3);
  EXPECT_TRUE(StepFilterBack(&weapons, 0, true));
  EXPECT_EQ(weapons.filters[0]->parameter, 7);
  // The parameter stands at 7 here, so reading 3 afterwards shows that the 0 was clamped to the
  // minimum and not merely ignored.
  weapons.SetFilterParam(0, 0);
  EXPECT_EQ(weapons.filters[0]->parameter, 3) << "never below 3";

  EditSnrBushouSelFiltering chooser;
  // Slots 1 and 2 are unfixed too, so only the index passed in keeps them at -1 while slot 0 moves
  // from 0 to 1.
  EXPECT_TRUE(StepFilterForward(&chooser, 0, false));
  EXPECT_EQ(chooser.filters[0]->parameter, 1);
  EXPECT_EQ(chooser.filters[kEditSnrLandSlot]->parameter, -1);
  EXPECT_EQ(chooser.filters[kEditSnrInfluenceSlot]->parameter, -1);
}

using EditListRebuilds = edit_lists::EditTableTest;

TEST_F(EditListRebuilds, ListsOverTheRealFilters) {
  // The process's registry holds no content in the tests.
  CUiListTmpl<kHairItems, 10> hairList;
  HairFiltering hair;
  // Binding also fills the list, so the count can be read at once. The 68 styles are those kept at
  // the starting gender parameter 0; the 10 in the list's type does not limit the count.
  BindListManagers(&hairList, &hair, nullptr, nullptr);
  EXPECT_EQ(hairList.count, 68);

  CUiListTmpl<kAbilityTypeItems, 9> abilityList;
  AbilityTypeFiltering everything;
  BindListManagers(&abilityList, &everything, nullptr, nullptr);
  EXPECT_EQ(abilityList.count, 9);

  CUiListTmpl<kBushouShapeTypeItems, 6> shapeList;
  BushouShapeTypeFiltering shapes;
  BindListManagers(&shapeList, &shapes, nullptr, nullptr);
  EXPECT_EQ(shapeList.count, 0) << "both genders' filters on";
  // Writing to a filter directly does not refresh a list bound to it, hence the explicit Rebuild.
  // With the male filter off, the first row holds item 6, because sequence maps rows to item
  // numbers.
  shapes.filters[0]->enabled = false;
  UiListBase::Rebuild(&shapeList);
  EXPECT_EQ(shapeList.count, 6);
  EXPECT_EQ(shapeList.sequence[0], 6);

  CUiListTmpl<kRanbuItems, 6> ranbuList;
  RanbuAirFiltering air;
  // Both slots apply at once: the category at its starting value 0 and the air band. The first
  // item to pass is 102, so row and item numbers differ here as well.
  BindListManagers(&ranbuList, &air, nullptr, nullptr);
  EXPECT_EQ(ranbuList.count, 92);
  EXPECT_EQ(ranbuList.sequence[0], 102);

  CUiListTmpl<kEditBushouFileItems, 10> files;
  EditBushouFileSelFiltering byBlock;
  BindListManagers(&files, &byBlock, nullptr, nullptr);
  EXPECT_EQ(files.count, 50);
  // Setting the parameter through the list refreshes its rows as well, so no Rebuild call follows.
  // Block 16 is full like block 0, with 50 files starting at 800.
  ASSERT_TRUE(SetListFilterParam(&files, 0, 16));
  EXPECT_EQ(files.count, 50);
  EXPECT_EQ(files.sequence[0], 800);
}

}  // namespace
