#pragma once
// The filter and sort configurations of the edit mode's lists: the officer
// editor (body shapes, presets, face parts, accessories, weapon types,
// voices, abilities, armour, EX and Ranbu moves, officers by kingdom), the
// soldier, banner and horse designers, and the edit file, download, army
// and scenario lists. Each configuration is a class of its own; the lists
// that share one (a banner list and its soldier twin, the five army file
// lists) each construct their own object. Every configured filter starts
// enabled at its minimum; the category keys step only an unfixed first
// filter.
//
// Sections: the officer editor, the designers, edit files and downloads,
// armies and scenarios.
//
// The item counts are the lists' capacities; their screens build the list
// windows over these managers.

#include <cstdint>

#include "game/data/state/equipment_predicates.h"
#include "game/modes/edit/design_part_predicates.h"
#include "game/modes/edit/designer_list_predicates.h"
#include "game/modes/edit/edit_file_list_predicates.h"
#include "game/realm/realm_list_predicates.h"
#include "game/ui/list_filter_predicates.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/list_sort.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"

// The lists that keep the order of their item table.
using EditUnsortedSorting = CSortingManagerTmpl<>;

// ========================================================== the officer editor
// The face-part, accessory, voice and ability lists have one fixed 0..1
// filter: the gender (or voice group) their screen sets. The 0..1 filters
// that are not fixed stand behind a first filter, which is the only one
// the category keys step.

inline constexpr int32_t kBushouShapeTypeItems = 12;
// Both filters are on as built, so nothing passes until the screen turns
// off the other gender's.
using BushouShapeTypeFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditBushou::IsValidMaleShape, 0, 0, 0>,
                          CFilterTmpl<&UiFilteringFunc::EditBushou::IsValidFemaleShape, 0, 0, 0>>;

inline constexpr int32_t kPresetEditBushouSelItems = 256;
using PresetEditBushouSelFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::PresetEditBushou::IsCommonEachTypeCategory, 0, 3, 0>,
                          CFilterTmpl<&UiFilteringFunc::PresetEditBushou::IsValidEachGender, 0, 1, 0>>;

template <FilterPredicate Predicate>
using GenderPartFiltering = CFilteringManagerTmpl<CFilterTmpl<Predicate, 0, 1, 1>>;

inline constexpr int32_t kHairItems = 125;
inline constexpr int32_t kOutLineItems = 10;
inline constexpr int32_t kEyebrowItems = 32;
inline constexpr int32_t kEyeItems = 92;
inline constexpr int32_t kNoseItems = 92;
inline constexpr int32_t kMouthItems = 92;
inline constexpr int32_t kAccessoryItems = 71;
using HairFiltering = GenderPartFiltering<&UiFilteringFunc::EditHair::IsValidEachGender>;
using OutLineFiltering = GenderPartFiltering<&UiFilteringFunc::EditOutLine::IsValidEachGender>;
using EyebrowFiltering = GenderPartFiltering<&UiFilteringFunc::EditEyebrow::IsValidEachGender>;
using EyeFiltering = GenderPartFiltering<&UiFilteringFunc::EditEye::IsValidEachGender>;
using NoseFiltering = GenderPartFiltering<&UiFilteringFunc::EditNose::IsValidEachGender>;
using MouthFiltering = GenderPartFiltering<&UiFilteringFunc::EditMouth::IsValidEachGender>;
using Accessory1TypeFiltering = GenderPartFiltering<&UiFilteringFunc::EditAccessory1::IsValidEachGender>;
using Accessory2TypeFiltering = GenderPartFiltering<&UiFilteringFunc::EditAccessory2::IsValidEachGender>;

inline constexpr int32_t kMustacheItems = 50;
inline constexpr int32_t kBeardItems = 50;
inline constexpr int32_t kMakeUpItems = 10;
using MustacheTypeFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditMustache::IsOwnParts, 0, 0, 0>>;
using BeardTypeFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditBeard::IsOwnParts, 0, 0, 0>>;
// The make-up list shares the second accessory's line class.
using MakeUpFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditMakeUp::IsValid, 0, 0, 0>>;

// The editor's weapon categories start at 3 and never go below it.
inline constexpr int32_t kEditWeaponTypeItems = 125;
inline constexpr int32_t kEditWeaponFirstCategory = 3;
using EditWeaponTypeFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Weapon::IsMatchCategory, kEditWeaponFirstCategory, 7, 0>>;

inline constexpr int32_t kVoiceTypeItems = 80;
inline constexpr int32_t kStatusTypeItems = 13;
inline constexpr int32_t kAbilityTypeItems = 9;
using VoiceTypeFiltering = GenderPartFiltering<&UiFilteringFunc::Voice::IsMatchCategory>;
using StatusTypeFiltering = GenderPartFiltering<&UiFilteringFunc::Ability::IsMatchCategory>;
// The shared empty configuration: every item stays.
using AbilityTypeFiltering = CFilteringManagerTmpl<>;

inline constexpr int32_t kArmorItems = 200;
using ArmorFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Protector::IsHaveParts, 0, 0, 0>,
                                             CFilterTmpl<&UiFilteringFunc::Protector::IsValidEachGender, 0, 1, 0>>;

// Over the unit types; only EX slots 0..4 can pass.
inline constexpr int32_t kExTypeItems = 2360;
using ExTypeFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Ex::IsMatchCategory, 0, 0, 1>>;

// The four Ranbu lists: the weapon kind tab, then the list's band.
inline constexpr int32_t kRanbuItems = kRanbuMoveCount;
template <FilterPredicate Band>
using RanbuFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Ranbu::IsMatchCategory, 0, 7, 0>,
                                             CFilterTmpl<Band, 0, 0, 0>>;
using RanbuFstFiltering = RanbuFiltering<&UiFilteringFunc::Ranbu::IsMatchRanbuFst>;
using RanbuScdFiltering = RanbuFiltering<&UiFilteringFunc::Ranbu::IsMatchRanbuScd>;
using RanbuAirFiltering = RanbuFiltering<&UiFilteringFunc::Ranbu::IsMatchRanbuAir>;
using RanbuAwakeFiltering = RanbuFiltering<&UiFilteringFunc::Ranbu::IsMatchRanbuAwake>;

// Officers by kingdom; the gallery's officer list has the same
// configuration class.
inline constexpr int32_t kKingdomBushouItems = 83;
using KingdomBushouFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Bushou::IsMatchKingdom, 0, 4, 0>>;
using PresetVordaBushouFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Bushou::IsMatchKingdom, 0, 4, 0>,
                          CFilterTmpl<&UiFilteringFunc::PresetEditBushou::IsValidEachGender, 0, 1, 0>,
                          CFilterTmpl<&UiFilteringFunc::PresetEditBushou::IsVordaBushouCategory, 0, 3, 0>>;

// ================================================================ the designers
// A banner list and its soldier twin share one configuration.

inline constexpr int32_t kFlagShapeItems = 14;
inline constexpr int32_t kFlagDesignItems = 22;
inline constexpr int32_t kFlagSymbolTypeItems = 4;
inline constexpr int32_t kFlagSymbolItems = 160;
inline constexpr int32_t kFlagLogoItems = 160;
inline constexpr int32_t kImportStillItems = 20;
inline constexpr int32_t kImportDeviceItems = 1;
inline constexpr int32_t kImportImageItems = 20;
using FlagShapeFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::FlagShape::IsOwn, 0, 0, 0>>;
using FlagDesignFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::FlagDesign::IsOwn, 0, 0, 0>>;
using FlagSymbolTypeFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::FlagSymbolType::IsValidType, 0, 0, 0>>;
using FlagSymbolFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::FlagSymbol::IsOwn, 0, 0, 0>>;
using FlagLogoFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::FlagLogo::IsOwn, 0, 0, 0>>;
using ImportStillFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::FlagImportStill::IsOwn, 0, 0, 0>>;
using ImportDeviceFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::ImportDevice::IsEnable, 0, 0, 0>>;
using ImportImageFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::ImportImage::IsEnable, 0, 0, 0>>;

inline constexpr int32_t kHorseTypeItems = 58;
inline constexpr int32_t kSoldierShapeTypeItems = 12;
inline constexpr int32_t kSoldierProtectorItems = 60;
using HorseTypeFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Horse::IsValidEditHorse, 0, 0, 0>>;
using SoldierShapeTypeFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Soldier::IsValidShape, 0, 0, 0>>;
using SoldierProtectorFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Soldier::IsHaveParts, 0, 0, 0>>;

// ===================================================== edit files and downloads
// The file lists of the designers and of the realm's look windows share
// one configuration per kind.

inline constexpr int32_t kEditBushouFileItems = 850;
// The category keys walk the 17 blocks of 50 slots; the online lobby's
// file list has the same configuration class.
using EditBushouFileSelFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditBushou::IsMatchCategory, 0, kEditFileCategories - 1, 0>>;

inline constexpr int32_t kFlagFileItems = 20;
inline constexpr int32_t kHorseFileItems = 150;
inline constexpr int32_t kSoldierFileItems = 50;
using FlagFileSelFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Flag::IsMatchCategory, 0, 0, 0>>;
using HorseFileSelFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Horse::IsMatchCategory, 0, 0, 0>>;
using SoldierFileSelFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Soldier::IsMatchCategory, 0, 0, 0>>;

inline constexpr int32_t kReceptBushouFileItems = 1200;
using ReceptBushouFileSelFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::ReceptBushou::IsMatchCategory, 0, 0, 0>>;

inline constexpr int32_t kDownloadItems = 100;
using DLEditBushouFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditBushou::IsValidDownLoad, 0, 0, 0>>;
using DLEditArmyFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditArmy::IsValidDownLoad, 0, 0, 0>>;
using DLEditScenarioFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::ScenarioEdit::IsValidDownLoad, 0, 0, 0>>;

// ====================================================== armies and scenarios

// The army file lists of the army editor, the realm's hero set-up and the
// scenario editor's add, remove and choose lists.
inline constexpr int32_t kEditArmyFileItems = 40;
using EditArmyFileSelFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditArmy::IsMatchCategory, 0, 0, 0>>;

// The scenario editor's officer chooser: the keys walk the 23 character
// categories; the land and influence filters start at -1 (any) and change
// only through the list window's setters.
inline constexpr int32_t kEditSnrBushouItems = 2103;
inline constexpr int32_t kEditSnrLandSlot = 1;
inline constexpr int32_t kEditSnrInfluenceSlot = 2;
using EditSnrBushouSelFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::ScenarioEdit::IsMatchCharaCategory, 0, kScenarioCharaCategories - 1, 0>,
    CFilterTmpl<&UiFilteringFunc::ScenarioEdit::IsInAnyLand, -1, 23, 0>,
    CFilterTmpl<&UiFilteringFunc::ScenarioEdit::IsInAnyInfluence, -1, 29, 0>,
    CFilterTmpl<&UiFilteringFunc::ScenarioEdit::IsNotFreeOfficer, 0, 0, 0>,
    CFilterTmpl<&UiFilteringFunc::ScenarioEdit::IsSelectableBushou, 0, 0, 0>>;
using EditSnrBushouSelSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouRuby, 0>>;

// The scenario editor's edit officer lists: the slots to add and the slots
// in use to remove, by blocks of 50.
inline constexpr int32_t kEditScenarioBushouItems = 850;
using EditScenarioBushouAddFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditBushou::IsMatchCategory, 0, kEditFileCategories - 1, 0>,
                          CFilterTmpl<&UiFilteringFunc::EditBushou::IsAddEditData, 0, kEditFileCategories - 1, 0>>;
using EditScenarioBushouDelFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditBushou::IsMatchCategory, 0, kEditFileCategories - 1, 0>,
                          CFilterTmpl<&UiFilteringFunc::EditBushou::IsUseAllEditData, 0, 0, 0>>;

// The scenario roster's selectable officers over the 2,103 realm officers:
// the influence row (-3 the officers 0..99, -2 the selectable ones, -1
// all, 0..39 one influence), the position row (0 all, 1..10 a position,
// 11..27 the blocks of 50 created officers) and the officers a scenario
// may offer.
inline constexpr int32_t kEditRecommendBushouItems = 2103;
inline constexpr int32_t kRecommendInfluenceSlot = 0;
inline constexpr int32_t kRecommendPositionSlot = 1;
using EditRecommendBushouSelectFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::DominyCharacterSelect::IsMatchInfluence, kInfluenceTabMain, kInfluenceTabLast, 0>,
    CFilterTmpl<&UiFilteringFunc::DominyCharacterSelect::IsMatchPosition, kPositionTabAll, kPositionTabLast, 0>,
    CFilterTmpl<&UiFilteringFunc::ScenarioEdit::IsSelectableBushou, 0, 0, 0>>;
