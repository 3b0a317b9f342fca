#pragma once
// Officers (or influences) chosen by the tests the lists use, without a
// list window: a filter configuration built on the stack, its first
// parameter set (clamped into the slot's range), every candidate tested in
// ascending id order, and the passing ids collected into the caller's
// array. Nothing is kept between calls.
//
// Candidates are the officers 0..2102 with a person, or the influences
// 0..39 whose ruler is an officer 0..2102. A selection first fills the
// whole result array with -1, so entries past the count read as none.
//
// Threads: the thread that steps the realm rules or the screen.

#include <cstdint>

#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_list_predicates.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"

inline constexpr int32_t kOfficerSelectionRoom = kOfficerCount;
inline constexpr int32_t kInfluenceSelectionRoom = kRealmInfluenceCount;

// The selections' configurations (every slot fixed).
using CCommunityOfficerFilters =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Community::IsInCommunity, 0, kLandCount - 1, 1>>;
using CInfluenceOfficerFilters =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsInInfluence, 0, kRealmInfluenceCount - 1, 1>>;
using CSuperiorDominatorFilters =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsSuperiorDominator, 0, kLandCount - 1, 1>>;
using CSuperiorRulerFilters =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsSuperiorRuler, 0, kLastOfficer, 1>>;
using CScenarioInfluenceMemberFilters =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::ScenarioEdit::IsInInfluence, 0, kRealmInfluenceCount - 1, 1>>;
// The order of a shown selection.
using CBushouPositionSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouPosition, 0>>;

// Fills out[0 .. room - 1] with -1, then appends the officers with a
// person that pass `filters`, in id order, stopping at `limit` (taken as
// at most `room`). The count; 0 for a null `out` or a room below 1.
int32_t SelectOfficers(const CFilteringManagerBase& filters, int32_t* out, int32_t room, int32_t limit);
// The same over the influences 0..39 with a ruler 0..2102; `out` has room
// for 40.
int32_t SelectInfluences(const CFilteringManagerBase& filters, int32_t* out);

// The selections of the rules and windows. Each asks one configuration
// with its parameter; a parameter outside the slot's range selects nobody
// (the slot itself would clamp it onto an existing land, influence or
// officer). `out` has room for 2,103.

// The officers in play standing in `land`, ordered by position: the land
// officer window's list.
int32_t SelectLandCommunityOfficers(int32_t land, int32_t* out);
// The officers of `influence` with a person, in id order: the officers an
// influence-wide command result reaches.
int32_t SelectInfluenceOfficers(int32_t influence, int32_t* out);
// The officers whose superior is the holder of `land`, in id order; none
// while nobody holds the land.
int32_t SelectDominatorFollowers(int32_t land, int32_t* out);
// The officers whose superior is officer `ruler`, in id order.
int32_t SelectRulerFollowers(int32_t ruler, int32_t* out);

// The scenario editor's influence members: ten officer slots and the
// position byte beside each.
inline constexpr int32_t kInfluenceMemberSlots = 10;
// For `influence` -1 nothing is touched and the answer is 0. Otherwise
// both arrays are filled with -1 and the first ten officers with a person
// in the influence (an influence outside 0..39 is clamped into it), taken
// in id order, are sorted by position; positions[i] is officers[i]'s
// position byte. The count.
int32_t CollectInfluenceMembers(int32_t influence, int32_t officers[kInfluenceMemberSlots],
                                int32_t positions[kInfluenceMemberSlots]);
