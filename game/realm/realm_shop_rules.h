#pragma once
// The realm rules behind the shop, facility and appointment commands: the
// facility counts of the player's influence that open the shops, whether
// a shop has anything to offer, the facility a command builds, the
// player's goals a deed counts against, and the appointment window's test
// of a lord with holdings.
//
// Sections: facility counts, the shop lists' filters, shop stock,
// facilities, goals, appointments, the residence lists' counts.
//
// The player's shop side is the influence that holds the land where the
// player's officer stands (not necessarily the player's own influence).
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

#include "game/data/state/counter_block.h"

// Facility kinds 0..15; these three open the shops.
inline constexpr int32_t kFacilityKinds = 16;
inline constexpr int32_t kFacilityWeaponShop = 1;
inline constexpr int32_t kFacilityStratagemShop = 2;
inline constexpr int32_t kFacilityEquipItemShop = 3;
inline constexpr int32_t kLandFacilitySlots = 2;

// The shop command ids.
inline constexpr int32_t kWeaponShopCommand = 58;
inline constexpr int32_t kEquipItemShopCommand = 59;
inline constexpr int32_t kStratagemShopCommand = 60;
inline constexpr int32_t kTradeShopCommand = 61;

// The deed a built facility counts (AdvancePlayerGoals).
inline constexpr int32_t kFacilityBuiltDeed = 23;

// ----------------------------------------------------------- facility counts
// The influence that holds the player officer's land; -1 without one.
int32_t GetPlayerShopInfluence();
// The facility slots holding kind `kind` over every land of the player's
// shop side; 0 without one or for another kind.
int32_t CountLandItemsOfPlayerInfluence(int32_t kind);

// -------------------------------------------------- the shop lists' filters
// Predicates (item, parameter) of the shop lists' filter slots; each takes
// any id (an id outside its table keeps no line) and changes nothing.
// "Offered" means listed by a land of the player's shop side (its land
// side's two item numbers, or four stratagem words); a shop level of -1
// is never on sale, any other sells once the facility count of its kind
// reaches it. On a land no influence holds there is no shop: only what is
// always on sale sells there. A stratagem's parameter is a category
// (0..7), -1 for all.
namespace UiFilteringFunc {
// Weapon 0..4,943 of a type 0..124 that is marked, on sale at the weapon
// facility count. The parameter is not read.
bool IsWeaponPurchasable(int32_t weapon, int32_t parameter);
// Item 0..127 always on sale (flag bit 3), or on sale at the item facility
// count. The parameter is not read.
bool IsEuipItemPurchasable(int32_t item, int32_t parameter);
// Stratagem 0..127 of the category, on sale at the stratagem facility
// count.
bool IsStratagemPurchasable(int32_t stratagem, int32_t category);
// Type 0..124 is marked and one of its stocked weapons (GetShopStock) is
// on sale at the weapon facility count and not owned by the player. The
// parameter is not read.
bool IsShopStockWeaponType(int32_t type, int32_t parameter);
// Item 0..127 always on sale, or offered. The parameter is not read.
bool IsEuipItemPurchasableFromCommunityData(int32_t item, int32_t parameter);
// Stratagem 0..127 of the category and offered.
bool IsStratagemPurchasableFromCommunityData(int32_t stratagem, int32_t category);
}  // namespace UiFilteringFunc

// ---------------------------------------------------------------- shop stock
// Whether the shop of command 58, 59 or 60 offers something the player
// does not have yet:
// - 58: a weapon (0..4,943) whose grade is not -1 and within the weapon
//   facility count, of a type 0..124 that is marked (IsWeaponTypeMarked),
//   that the player does not own;
// - 59: an equipment item with the always-on-sale flag (bit 3), or one
//   whose shop level is not -1 and within the item facility count and
//   which a land of the shop side offers (its land side's two item
//   numbers), that the player does not own;
// - 60: a stratagem whose shop level is not -1 and within the stratagem
//   facility count and which a land of the shop side offers (its land
//   side's four stratagem words), that the player's officer does not know.
// False for any other id and where a table is missing.
bool IsShopStocked(int32_t commandId);
// Whether the weapon shop sells some weapon (0..4,943) of type 0..124:
// its grade is not -1 and within the weapon facility count and its type
// is marked. Whether the player owns it does not matter. False for
// another type and without the weapon table.
bool IsWeaponTypeOffered(int32_t type);

// ---------------------------------------------------------------- facilities
// The cost of facility kind 0..15 in purse order: the first twelve bytes of
// its row of the realm master's 16-row facility table (realm table 7),
// amounts 0, 1, 2. False, with `cost` untouched, for another kind, a null
// `cost` or while the table does not exist.
bool GetFacilityCost(int32_t kind, CounterBlock* cost);
// Facility slot 0..1 of land 0..23 takes kind 0..15 while the land's holder
// serves an existing influence 0..39; anything else changes nothing.
void SetLandFacility(int32_t land, int32_t slot, int32_t kind);
// The facility a command builds: SetLandFacility, then, for kind 0..15, the player's built counter of that
// kind rises by one (stopping at 255); then the deed is counted
// (AdvancePlayerGoals (23, kind)). A value out of range skips the land
// write only.
void BuildFacility(int32_t kind, int32_t land, int32_t slot);

// ---------------------------------------------------------------------- goals
// Counts `deed` (with its detail) against the player's three goal slots:
// a slot of kind 9 counts detail 1, kind 10 detail 3, kind 11 detail 2;
// kinds 12..20 count the deeds their row of the goal table lists (five
// words, a word outside 0..99 none). A slot that counts has its countdown
// (the slot's last byte) lowered by one, not below 0. Nothing without the
// player record; kinds 12..20 count nothing without the goal table.
void AdvancePlayerGoals(int32_t deed, int32_t detail);

// --------------------------------------------------------------- appointments
// Officer 0..2102 of position 4 that holds two or more lands or has a
// follower (an officer with a person whose leader it is).
bool IsLeaderWithHoldings(int32_t officer);

// -------------------------------------------------- the residence lists' counts
// The distinct personal values (below 100, in officer order; the player's
// from the player record) of the officers in play of the player's
// influence into `out` (room for 100), and their number; without an
// influence the player's value alone, and 1.
inline constexpr int32_t kSideTraitCapacity = 100;
int32_t ListSideTraits(int32_t* out);
// Officers in play standing in land 0..23 with position 9; 0 for another
// land.
int32_t CountFreeOfficersInLand(int32_t land);
// CountInfluenceOfficers of the player's influence; 0 without one.
int32_t CountPlayerInfluenceOfficers();
// The land where the ruler of influence 0..39 stands when it leads a band
// (position 7); -1 for any other influence.
int32_t GetInfluenceRulerLand(int32_t influence);

// How land l stands for influence a and officer b (ClassifyLandsForInfluence).
enum LAND_STANDING_ID : int32_t {
  kLandHeldWithOfficer = 0,     // held by a, its holder b stands in it
  kLandHeldHolderAway = 1,      // held by a, its holder stands elsewhere
  kLandHeldOtherHolder = 2,     // held by a, another holder stands in it
  kLandNotHeld = 3,             // not held by a
};
// One standing per land into `out` (24 values).
void ClassifyLandsForInfluence(int32_t* out, int32_t influence, int32_t officer);

// What an officer holds: itself, its land, the officers with a person
// whose leader it is, and the lands it holds.
struct OfficerHoldings {
  int32_t officer;
  int32_t land;
  int32_t followers;
  int32_t lands;
};
// {-1, -1, 0, 0} for an officer outside 0..2102.
OfficerHoldings BuildOfficerHoldings(int32_t officer);
