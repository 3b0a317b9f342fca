#pragma once
// The start of a new realm from the start-up screens' choices: the realm
// work area prepared for a scenario (calendar, influences, lands, the edit
// officers' part and the officers' start values), and the player's start
// on top of it.
//
// Call order: scenario start, the scenario's preset applied, then
// PrepareScenarioRealm and StartNewRealm; hero start, the hero scenario's
// preset and PrepareScenarioRealm, then SetupNewRealm (new_realm_setup.h)
// and StartNewRealm.
//
// Threads: the thread that steps the set-up frame.

#include <cstdint>
#include <span>

struct InfluenceRecord;
struct ScenarioOfficerEntry;

inline constexpr int32_t kFreeRealmScenario = 21;
inline constexpr int32_t kTurnLengthClasses = 6;  // 0..5

// Which used edit officers enter play (the configuration's option 4).
enum EDIT_OFFICER_ENTRY_ID : int32_t {
  EDIT_OFFICERS_ALL = 0,
  EDIT_OFFICERS_MARKED = 1,  // only those whose edit record has flag bit 2
  EDIT_OFFICERS_NONE = 2,
};

// In order: the edit officers' table reset unless the scenario is an edit
// scenario (28..77); for scenarios 0..5, 21 and 78..127 the 850 edit officers
// of the edit data stored into slots 0..849, and for 78..127 then the extra
// officers of the scenario's extra file `extraOfficers` into slots 852 and
// on (ImportScenarioExtraOfficers); the edit work table built for the realm
// (RealmServices::buildRealmEditWorkTable); the calendar (scenario id when
// 0..127, month 0, the turn length class when 0..5, flag bit 0 the start
// option, the happened set and the progress words cleared); every influence
// ruled by an officer takes a colour index outside 0..23 from its ruler's
// colour byte (master byte E, below 24, else -1) and a style neither 0..12 nor
// -1 from its style byte (master byte F, below 13, else -1); every influence's
// start funds (ApplyInfluenceStartFunds), its relation values and front
// cleared; every land's order value 0; every edit officer 850..1699 without its
// band value and, for scenarios 0..5 and 78..127, one whose slot is in use put
// in play without a leader when `entry` lets it enter; PrepareRealmOfficers(-1,
// class, no adjustment). Nothing without the officer table.
//
// For the free realm (scenario 21) with `matchesCampaign` given, the
// configuration's campaign setting decides who takes part, before the
// officers' start values: every officer 0..82 and 100..837 it does not
// match leaves the realm for good (state 255), and every edit officer
// 850..1699 is in play (state 1) when it matches, else out for good, and
// without a leader either way.
using CampaignSettingMatch = bool (*)(int32_t officer);
void PrepareScenarioRealm(int32_t scenario, int32_t turnLengthClass, int32_t startOption,
                          int32_t entry = EDIT_OFFICERS_NONE, CampaignSettingMatch matchesCampaign = nullptr,
                          std::span<const uint8_t> extraOfficers = {});

// The start amounts of the record's size class (0..3, the four start-funds
// rows of the work-value table): its first value becomes purse amount 0,
// its second amount 2 and its third amount 1, each only when within
// -999,999..999,999. Nothing for another size class, a null record or
// without the table.
void ApplyInfluenceStartFunds(InfluenceRecord* record);
// For every officer 0..2102 in order, with F the start-funds row of its
// influence's size class (class 1 without an influence): the player officer is
// put in play; a position outside 0..9 becomes 9; a rank of 0 takes F's rank
// value (when at most 98); when adjusting with a turn length class 0..5,
// every officer but the player whose way of life (personal value 0..99) has
// a grade (the row's first byte) above 10 gains grade / 5 in rank (at most
// 98); the player's rank gains the rank bonus of
// `rankBonusLevel` (1..3: 500, 1,000 or 1,500 privilege points for 10, 30 or
// 50, at most 98); the values of its position for its rank
// (FillPositionValueInfo: the merit total, the three stats over its character's
// base stats, the need value from master word B, the four percentages; nothing
// without position values); its two weapons (FindWeaponId: its character's
// weapon type, 83 without a character, at its rank step, 0 for the player,
// variant 0, else type 83 grade 0 variant 1; second type 30 grade 0 variant 1
// without a character or for type 83, else type 83 grade 0 variant 1; a weapon
// not found leaves the slot); its stratagems (the 128-bit set, cleared
// first): for the player every stratagem of kind 1 or 2 and its two own
// (master byte group 2), with `skillCarryOver` for 4,000 privilege points
// the progress data's stratagems too; for officers outside 850..2049 and
// edit officers 850..1699 whose edit slot carries flag bits 0 and 6 their
// two own and four further ones (master byte group 1); for the other edit
// officers their two own and two drawn from the loaded stratagem rows (a
// backward shuffle of the rows, then its first two); the six shown
// stratagems (state byte group) all -1, then for the player its two own
// and the stratagems of kind 2 in index order, for the others the first six
// of the set in index order; an officer in play without a land gets a drawn
// one ((x >> 16) mod 24, one generator step each); F's officer amounts become
// its own purse (F's fifth value amount 0, its sixth amount 2, its seventh
// amount 1, each when within -999,999..999,999); the level becomes parameter
// row 148 when that is 1..10; the stored value band becomes the band of its
// band value.
void PrepareRealmOfficers(int32_t player, int32_t turnLengthClass, bool adjust, int32_t rankBonusLevel = 0,
                          bool skillCarryOver = false);
// The start values of officer 0..2102 at `position` for its rank, as
// PrepareRealmOfficers gives them: the merit total when within
// 0..999,999, the three stats from its character's base stats plus the
// position's additions (each kept only when within its range), the need
// value from master word B when at most 1,000 and the four percentages
// from the master value group, at most 100 each. Nothing for another
// officer or without position values (position_value_hook.h).
void ApplyOfficerStartValues(int32_t officer, int32_t position);

// The start bonuses bought with privilege points in the configuration.
struct StartBonuses {
  bool weapons = false;     // 4,000 points: the progress data's weapons owned
  bool equipment = false;   // 2,000 points: its equipment items owned
  bool specialStart = false;  // 4,000 points: calendar flag bit 1
  int32_t purseLevel = 0;   // 1..3: 500, 1,000, 1,500 points; 10,000, 30,000, 50,000 to each purse amount
  int32_t rankLevel = 0;    // 1..3: 500, 1,000, 1,500 points; 10, 30, 50 to the player's rank (at most 98)
  bool skills = false;      // 4,000 points: the progress data's stratagems known
};

// The chosen scenario's start ranks: its own officers' entries (officers
// 0..849) and its edit slots' entries (officers 850..1699), 850 each.
struct ScenarioStartRanks {
  std::span<const ScenarioOfficerEntry> officers;
  std::span<const ScenarioOfficerEntry> editOfficers;
};

// The player's start, in order: the special start's flag; the player
// record's player officer, no partners and no second officer, the 81 start
// bits set and the set of taken ways of life cleared, the owned equipment
// items (each item whose flag bit 2 is set, posting achievement event 11
// for each; with the bonus, the progress data's too); the start ranks
// (with `ranks`, officers 0..849 and 850..1699 take their entries' ranks
// when at most 98; officers 1700..2049 rank 0 in any case) and the four
// percentages of officers 0..2049 0, for the position values to give them
// again; PrepareRealmOfficers(P, class, with adjustment, the rank and
// stratagem bonuses); the calendar's three choice bytes from P, P's leader
// or P's ruler; the owned weapons cleared but for P's two (with the bonus,
// the progress data's too); the purse bonus on the player's purse while P
// has a position 0..9; the history's start record (P, P's name when it
// fits 12 characters, the calendar's base year when below 1000); the
// player's first way of life (PickNextWayOfLife, adopted with
// AdoptPlayerWayoflife when there is one). Each bonus bought takes its
// points from the progress data's privilege points, never below 0. False,
// with nothing changed, for an officer outside 0..2102 or without the
// player record or the officer table.
bool SetupPlayerStart(int32_t player, int32_t mode, int32_t turnLengthClass, const StartBonuses& bonuses = {},
                      const ScenarioStartRanks* ranks = nullptr);

// The set-up frame's start: SetupPlayerStart with the difficulty as the
// turn length class, the scenario as the mode.
bool StartNewRealm(int32_t player, int32_t scenario, int32_t difficulty, const StartBonuses& bonuses = {},
                   const ScenarioStartRanks* ranks = nullptr);

// The scenario editor's group exclusions: every officer in play of the
// group (edit officers 850..2049; officers 0..99; the playable officers
// 100..837) is taken out of the realm for good (state 255).
void ExcludeEditOfficersInPlay();
void ExcludeOfficers0To99InPlay();
void ExcludePlayableOfficersInPlay();
