#pragma once
// The set-ups of the battle commands (definition rows 44..54): each
// writes the battle set-up's header, builds the two sides' members, marks
// them, copies them into the set-up (their troops leaving the purses) and
// labels the sides by their influences. Also the looks of the two sides,
// the latch of the battle type, and the report of the fronts that aim at
// the player's influence.
//
// Side 0 is the player's side, labelled by the player's influence; side 1
// is labelled by the influence of the leader its builder names (else of
// its first listed member).
//
// Sections: looks and labels, the set-ups, the latch, the front report.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

class CDominyCmdBase;
struct BattleSetup;

// ------------------------------------------------------- looks and labels
// The sides' three look words (the first word of each of the set-up's
// three appearance pairs; the second words are the support looks). Side
// 0 takes the three start bytes of the ruler of influence a, each
// replaced by the player officer's own when that is not -1 (without
// influence a, or without its ruler, the player officer's bytes). Side 1
// takes the start bytes of influence b's ruler, -1 for all three when b
// has no ruler; side 1 is left alone for b outside 0..39. Nothing without
// a set-up.
void SetBattleSideLooks(int32_t a, int32_t b);
// A side's banner, colour and ruler from `influence` (each only when the
// influence holds a value in range) and its strength byte: 1 while the
// side lists fewer officers in its first eight slots than the influence
// has in play, else 2.
// Nothing for a side outside 0 and 1 or an influence outside 0..39.
void WriteBattleSideLabels(BattleSetup* setup, int32_t side, int32_t influence);

// ------------------------------------------------------------- the set-ups
// Each fills the set-up for `command` (its steps give the land and the
// chosen members) as its row of the command table says; false, with
// nothing written, without a set-up or a command.
bool SetUpInvasionBattle(const CDominyCmdBase* command);      // 44, 45
bool SetUpOwnInfluenceBattle(const CDominyCmdBase* command);  // 46
bool SetUpCapitalAttackBattle(const CDominyCmdBase* command); // 48
bool SetUpLandAttackBattle(const CDominyCmdBase* command);    // 49
bool SetUpSupportBattle(const CDominyCmdBase* command);       // 50
bool SetUpExpeditionBattle(const CDominyCmdBase* command);    // 51
bool SetUpPlayerLandBattle(const CDominyCmdBase* command);    // 53
bool SetUpAllyBattle(const CDominyCmdBase* command);          // 54
// The battle over land slot `landSlot` (0..191, in use or not): battle
// type 12, the given battle mode, `stageLand` as battle land (and stage
// land below 180), the slot in the header, holder side 2; the player's
// side by BuildLandSlotMembers and the request's opponents by
// BuildEventBattleMembers (never one of the player's side), both on the
// slot's land, every member under
// control and deployed. False, with nothing written, without a set-up or
// for a slot outside 0..191.
bool SetUpLandSlotBattle(int32_t landSlot, int32_t battleMode, int32_t stageLand);
// The attack of the player's influence I on the land its front aims at
// (T, its target land; D the influence of T's holder): battle type 0, T
// as battle land. The attackers: BuildTargetLandAttackers (I, T), led by
// I's campaign commander C, then the player's allies
// (AddPlayerAllySupport). The defenders:
// BuildLandOfficerMembersAt (T) and AddDefenderSupport with the garrison.
// Control goes to the player's circle and the commander, deployment to the
// player and the commander; defenders are controlled and deployed as
// named. The holder-side byte tells 0 for D's capital, 1 for the holder's
// own land, 2 otherwise. Returns side 1's reserve mark (1 when D keeps
// officers back, else 2; left as it was without D); -1, with nothing
// written, without a set-up or a player's influence.
int32_t PrepareTargetLandBattle();
// The set-up of the command's id; false, with nothing written, for an id
// without one (47, the land-slot battle 52, whose slot, mode and stage
// land no step gives, and ids outside 44..54).
bool RunBattleCommandSetUp(const CDominyCmdBase* command);

// The holder side byte of a battle at `land`: 1 while the player's
// influence holds the land, else 2.
int8_t GetHolderSideOfLand(int32_t land);

// --------------------------------------------------------------- the latch
// Copies the set-up's battle type (-1 without a set-up) into the
// process-wide battle type and returns it.
int32_t LatchBattleType();
// The battle type last latched; -1 before the first latch.
int32_t GetLatchedBattleType();

// ---------------------------------------------------------- the front report
inline constexpr int32_t kLandReportEntries = 24;
// The three columns of the report window: the land a front aims at, the
// level it would be left with, and the front's stage.
struct LandReportLists {
  int32_t lands[kLandReportEntries];
  int32_t levels[kLandReportEntries];
  int32_t stages[kLandReportEntries];
};
// Resets the lists (lands -1, levels and stages 0), then for each
// influence 0..39 in order whose target land is held in the player's
// influence c: the land, its development level plus the front's
// estimated damage, and 4 less the front's flag. Only for a player
// officer with a person in an influence 0..39 with a ruler who does not
// lead from position 7. True when an entry was listed; entries past the
// 24th are dropped.
bool PrepareLandReport(LandReportLists* report);
