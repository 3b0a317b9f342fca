#pragma once
// The realm officer lists' disable predicates and their officer sort key.
// A disable predicate answers, for an item id, whether its line is shown
// but refused; a list calls it for every shown item on each rebuild, so it
// takes any id and changes nothing.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

namespace UiFilteringFunc {

// The command officer lists with the player's rank rule: false outside
// 0..2102. True for the player's second officer, a partner officer and
// officer 1700; otherwise, with b the player officer's position (9 when
// its record cannot be read) and c the officer's position byte, read with
// or without a person: true when one is 2 and the other 3, else when b > c.
bool IsDisableYuutai(int32_t officer);

// The officer is in play: 0..2102, with a person, state 1. The parameter is
// not read.
bool IsAliveBushou(int32_t officer, int32_t parameter);
// The officer exists: 0..2102, with a person. The parameter is not read.
bool IsValidBushou(int32_t officer, int32_t parameter);

// The turn's result lists: officers 0..2102 whose friendship level or
// merit gain the command tally noted. The parameter is not read.
namespace ForUiMes {

bool IsChangeFriendship(int32_t officer, int32_t parameter);
bool IsGainMerit(int32_t officer, int32_t parameter);

}  // namespace ForUiMes

// Any item but the player's officer; without the realm player record, any
// item but -1. The parameter is not read.
bool IsNotPlayerBushou(int32_t officer, int32_t parameter);

// The command steps' officer lists (filter slots of the officer steps).
// Each takes any id; ids outside 0..2102 give the answer noted.

// Position 9 (without influence); an id outside 0..2102 counts as free.
bool IsFreeOfficer(int32_t officer, int32_t parameter);
// An officer 0..2102 with a person whose land byte is `land` (0..23; no
// officer passes another land).
bool IsInLand(int32_t officer, int32_t land);
// An officer 0..2102 whose influence is `influence`, one without a person
// counting as influence -1 (so -1 keeps the officers without a person and
// those without influence). Ids past the table never pass.
bool IsInInfluence(int32_t officer, int32_t influence);
// Position 1.
bool IsRuler(int32_t officer, int32_t parameter);
// Positions 2, 3 and 4.
bool IsMarshalOrStrategistOrPrefect(int32_t officer, int32_t parameter);
// Both the officer and officer `other` are in play in one influence 0..39.
bool IsSameInfluence(int32_t officer, int32_t other);
// `leader` himself, or an officer of his influence that he commands: all
// of them for a leader in position 0 or 1, all but the ruler for
// positions 2 and 3, those who follow him (their linked officer) for
// positions 4 and 7, none for the others.
bool IsFollowerAndMyself(int32_t officer, int32_t leader);
// False for positions 5 and 6; true otherwise, and for an invalid id.
bool IsNotCommonOfficerOrLieunant(int32_t officer, int32_t parameter);
// The officer may receive a confession (IsKokuhakuCandidate).
bool IsEnableKokuhaku(int32_t officer, int32_t parameter);
// The officer may become an adopted brother (IsAdoptableBrother).
bool IsEnableAdoptedBrother(int32_t officer, int32_t parameter);
// Officer 0..2102 is one of the eight who have confessed to the player
// (the realm player record's officer list); false without the record.
bool IsKokuhakuBushou(int32_t officer, int32_t parameter);

// The influence step's list (influences 0..39).
// The influence has a ruler (0..2102) and fits choice type `type`: 0 the
// influence holding the player's land; 1 that one or one holding a land
// next to the player's land; 2 the player's influence; 3 and 6 any but
// the player's; 4 any; other types none.
bool IsMatchInfluenceChoiseType(int32_t influence, int32_t type);
// The influence is no vagabond band: its ruler is not an officer with a
// person in position 7. Ids above 39 pass.
bool IsNotVagavondInfluence(int32_t influence, int32_t parameter);
// The influence step's disable predicate of its mode 6: the influence that
// holds the land the player's influence aims at, while that campaign is
// not under way (its flag count 0).
bool IsTargetLandHolder(int32_t influence);

namespace Bushou {

// The player's allies: the player's own officer, or, while the player's
// officer has a person and an influence 0..39, an officer with a person in
// that influence. The parameter is not read.
bool IsAlly(int32_t officer, int32_t parameter);

}  // namespace Bushou

// The scenario editor's land lists; the parameter is the land (0..23) the
// editor window shows.
namespace ScenarioEdit {

// The vagabond bands standing in land p: influence n (0..39) with a ruler
// 0..2102 that is a vagabond band whose leader's land is p.
bool IsInCommunityVagavond(int32_t influence, int32_t land);
// The officers of land p that serve the influence of its holder: officer
// i's land byte (-1 for 255 and for an index outside 0..2102) equals p and
// its influence (-1 without a person or influence) equals that of p's
// holder (-1 for a land outside 0..23, without the land table or without a
// holder with a person). So in a land without a holder the officers
// without influence pass.
bool IsInCommunityInfluence(int32_t officer, int32_t land);
// The influence-member placement: IsInInfluence, except that an id past
// the officer table counts as influence -1 too.
bool IsInInfluence(int32_t officer, int32_t influence);

}  // namespace ScenarioEdit

namespace Influence {

// The influence lists: influence n (0..39) is in use, its ruler word an
// officer 0..2102. The parameter is not read.
bool IsValid(int32_t influence, int32_t parameter);

}  // namespace Influence

}  // namespace UiFilteringFunc

// The dismissal list: false (the officer may be dismissed) only for an
// officer 0..2102 with a person that is not the player's officer, not a
// partner officer, not the player's second officer and not officer 1700,
// and, while the player holds position 4, whose position is above 4 (an
// officer whose position cannot be read counts as above). True otherwise.
bool IsDisableFireBushou(int32_t officer);

// The request list greys nothing: every request may be accepted.
bool IsNotAcceptableRequest(int32_t request);

// The officer-cost lists: the cost of hiring officer 0..2102,
// trunc(GetOfficerAttributeRatio x trunc(parameter row / 1000)) with row
// 193 (the A list) or 192 (the B list); 0 for an invalid officer.
int32_t GetOfficerHireCost(int32_t officer, bool listA);
// The same cost as the residence screens ask for it: row 193 with `flag`
// set, row 192 without.
int32_t ScaleByRow192(int32_t officer, bool flag);
// Which hire cost the officer-cost list prices by: 1 for row 193, 0 for
// row 192. The cost step sets it with the list's disable predicate; values
// other than 0 and 1 are ignored.
int32_t GetOfficerCostMode();
void SetOfficerCostMode(int32_t mode);
// The cost lists' disable predicates: an officer 0..2102 whose hire cost
// is above amount 2 of the player's purse (false without the purse).
bool IsOfficerCostOverFundsA(int32_t officer);
bool IsOfficerCostOverFundsB(int32_t officer);
// The sum of the four trait bytes of the officer's way-of-life row / 10,
// within 0..1; 0 for an invalid officer or way of life.
float GetOfficerAttributeRatio(int32_t officer);

namespace CUiSortFunc {

// The realm officer lists' key: a goes after b when both are officers
// 0..2102 with a person and a's position is greater (signed). Any other
// pair compares equal.
bool BushouPosition(int32_t a, int32_t b);
// BushouPosition with equal pairs ordered by officer index: the list
// merge is not stable, so a list that must keep officer order among equal
// positions sorts on this total order instead.
bool BushouPositionThenIndex(int32_t a, int32_t b);

}  // namespace CUiSortFunc

// The appointment's officer list (filter slots 0..5 of its list). Each
// takes any id.
namespace UiFilteringFunc {

namespace Community {

// The officer is in play in influence `influence` (0..39) and is not the
// player's officer.
bool IsInInfluenceNotPlayer(int32_t officer, int32_t influence);
// The officers of one land: in play (a person, state 1) and standing in
// `land`.
bool IsInCommunity(int32_t officer, int32_t land);

}  // namespace Community

// The battle member selections. An officer 0..2102 whose superior is
// officer `ruler`.
bool IsSuperiorRuler(int32_t officer, int32_t ruler);
// An officer 0..2102 whose superior is the holder of `land`; false while
// nobody (no officer 0..2102) holds the land, so that the officers without
// a superior are not taken for the followers of an empty land.
bool IsSuperiorDominator(int32_t officer, int32_t land);

// False for positions 0 and 1; true for the others and outside 0..2102.
bool IsPositionNotEmperorOrRuler(int32_t officer, int32_t parameter);
// False for position 2.
bool IsPositionNotMarshal(int32_t officer, int32_t parameter);
// False for position 3.
bool IsPositionNotStrategist(int32_t officer, int32_t parameter);
// A prefect (position 4) passes only when he is officer `selected`; every
// other officer passes.
bool IsNotPrefectOrSelectBushou(int32_t officer, int32_t selected);
// With `land` outside 0..23 every officer passes; otherwise those whose
// land differs from it (an invalid officer stands in land -1).
bool IsNotLandBushou(int32_t officer, int32_t land);

}  // namespace UiFilteringFunc

// The two tab rows of the officer lists that choose a character: the
// realm start-up's and the scenario roster's selectable officers.
// Influence tabs below the influences: the officers 0..99, the marked
// officers, everybody.
inline constexpr int32_t kInfluenceTabMain = -3;
inline constexpr int32_t kInfluenceTabMarked = -2;
inline constexpr int32_t kInfluenceTabAll = -1;
inline constexpr int32_t kInfluenceTabLast = 39;
// Position tabs: 0 everybody, 1..10 positions 0..9, 11..27 the pages of
// 50 edit officers.
inline constexpr int32_t kPositionTabAll = 0;
inline constexpr int32_t kPositionTabFirstPage = 11;
inline constexpr int32_t kPositionTabLast = 27;

namespace UiFilteringFunc {
namespace DominyCharacterSelect {

// Tab -1: every item. Otherwise the item must be an officer 0..2102 with a
// person: tab -2 his marker bit (bit 0 of his flag byte), -3 officers
// 0..99, 40 the officers without influence, any other tab his influence.
bool IsMatchInfluence(int32_t officer, int32_t tab);
// Tab 0: every item. 1..10: an officer with a person whose position is tab
// - 1. 11..27: an edit officer 850..1699 on page tab - 11 (50 to a page,
// the last page 16). Other tabs: none.
bool IsMatchPosition(int32_t officer, int32_t tab);

}  // namespace DominyCharacterSelect
}  // namespace UiFilteringFunc

// The request list (request ids 0..191 = land x 8 + slot).
namespace UiFilteringFunc {

// Request `id` lies in land `land` (id / 8) and its slot holds a request
// (kind 0..63); false for an id outside 0..191 or without the calendar.
bool IsRequestHappenLand(int32_t id, int32_t land);
// No request line is ever refused.
bool IsNotAcceptableRequest(int32_t id);

}  // namespace UiFilteringFunc
