#pragma once
// The success effects of a resolved command, driven by its definition row
// and its element results: the reward, the player's counters, the
// follow-up (development, relations, level) and the land's order value;
// with the dispatcher ResolveCommand reaches them through
// (RealmServices::applyCommandEffect). The membership effect is in
// command_membership.h. Nothing here shows anything.
//
// Sections: purse shortcuts, officer fields, targets, the effects.
//
// Every effect reads the row of the command's commandId and does nothing
// without it (a row above 99 or no table). An index outside its range
// (step 0..2, officer 0..2102, influence 0..39, land 0..23) selects nobody.
//
// Threads: the thread that steps the realm turn.

#include <cstdint>

#include "game/realm/dominy_cmd_base.h"

struct CounterBlock;

// ----------------------------------------------------------- purse shortcuts
// Amount k (0..2) of the player's purse; 0 without one or for another k.
int32_t GetPlayerPurseAmount(int32_t k);
// Adds to amount k (0..2) of the player's purse, clamped; nothing without
// one or for another k.
void AddPlayerPurseAmount(int32_t k, int32_t amount);
// Adds to amount 1 of the player's purse, then keeps it within
// 0..999,999.
void AddPlayerTroops(int32_t amount);
// Amount k of `amounts` to amount k of the purse, each through its
// clamped adder; nothing for a null purse or another k.
void AddPurseAmount(CounterBlock* purse, int32_t k, int32_t amount);

// ------------------------------------------------------------- officer fields
// Each on an officer with a person, else nothing (0 for the getter):
// merit 0..999,999, affinity 0..255, band value -9,999..9,999.
void AddOfficerMerit(int32_t officer, int32_t amount);
void AddOfficerAffinity(int32_t officer, int32_t amount);
void AddOfficerBandValue(int32_t officer, int32_t amount);
int32_t GetOfficerCounterA(int32_t officer);
// The home land word (the colour index 0..23, not the style) of the
// influence that holds the land; -1 without one.
int32_t GetLandHolderHomeLand(int32_t land);
// The level (1..10) moves by `gain`: a fall stops at 1, a rise at 9, or at
// 10 when `capFlag` is above 0 (a level of 10 without it stays). The level
// before is noted in the command tally first.
void ApplyCommandLevelChange(int32_t officer, int32_t gain, int32_t capFlag);

// ------------------------------------------------------------------ targets
inline constexpr int32_t kCommandTargetOfficers = 2103;
inline constexpr int32_t kCommandTargetLands = 24;
// The officers of target kind `kind` (0..2 the step's officer, 3 the
// issuer's influence, 5 the player's influence without the player, 7..9
// the ruler of the step's influence, 10 the player when `withPlayer`)
// into `out` (room for 2,103); the count.
int32_t ListCommandOfficerTargets(const CDominyCmdBase& command, int32_t kind, bool withPlayer, int32_t* out);
// The lands of land target kind `kind` (0 the player's land, 1 those the
// player holds, 2 those the player's influence holds, 3..5 the step's
// land) into `out` (room for 24); the count.
int32_t ListCommandLandTargets(const CDominyCmdBase& command, int32_t kind, int32_t* out);

// ---------------------------------------------------------------- the effects
// The reward triple (the row's, or the command's own when useOwnReward)
// recorded in the tally, then given: 0 the player's purse, 1 the own
// purses of the player's circle (positions 1..3: the influence's officers
// in play; 4: the player's followers, then the player), 2 the own purse of
// every officer of the player's influence that holds a post.
void GrantCommandReward(const CDominyCmdBase* command);
// The player's band value and merit take the row's gains.
void GrantCommandCounter(const CDominyCmdBase* command);
// The development change of the row's lands, the relation change of its
// two officer targets (affinity and merit, the merit noted), then, unless
// the command applies its own, the level change of its level target.
void RunCommandFollowUp(CDominyCmdBase* command);
// The order value of the row's lands, -30..29.
void ApplyCommandLandEffect(const CDominyCmdBase* command);
// Effect `effect` (kCommandEffect..., dominy_cmd_base.h) of the command;
// nothing for another effect or a null command.
void ApplyCommandEffect(CDominyCmdBase* command, int32_t effect);
