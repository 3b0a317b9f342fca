#pragma once
// What follows a base changing hands, on the thread that steps the battle
// frame: which bases are still joined to their side's main base (in play),
// which are exposed to the enemy, the players' base commands that the new
// holder completes or ends, and the notices that tell the players.
//
// Sections: flag bits, the link walk and the flags, the players' base
// commands, the notices, the hand-over outside the capture step.
//
// Every operation reads the current battle data block; without one, or for
// a base index outside 0..19, nothing is done (the notices answer false).

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

struct BattleEventSystem;

// ----------------------------------------------------------------- flag bits
// Bits of a base's flag word: 0 the base takes part in the link walk, 1 the
// per-base step runs for it, 5 its capture is not announced, 9 it is
// exposed to the enemy (kBaseFlagExposed, battle_data_block.h), 11 and 12 a stratagem of side 0 / of the other side
// is bound to it.
inline constexpr uint32_t kBaseFlagLinkable = 0x1u;
inline constexpr uint32_t kBaseFlagStepped = 0x2u;
inline constexpr uint32_t kBaseFlagQuietCapture = 0x20u;
inline constexpr uint32_t kBaseFlagSideZeroStratagem = 0x800u;
inline constexpr uint32_t kBaseFlagOtherStratagem = 0x1000u;
// How many steps from its start the link walk follows a chain.
inline constexpr int32_t kBaseLinkDepth = 20;

// The base (kBattleNoBase none) of the route node under group `group`.
int32_t BaseUnderGroup(const BattleDataBlock& block, int32_t group);

// ------------------------------------------------- the link walk and flags

// The bases joined to `base` through neighbour slots, breadth first: every
// neighbour owned by `side`, linkable and not in state kBaseNoState joins,
// each base once; a chain deeper than kBaseLinkDepth steps is not followed
// further, and a neighbour slot of 20 or more ends the base's slots. The
// bases go into `out` (room for 20) from `base` itself on; the count is
// returned (0 for a base outside 0..19 or without a block).
int32_t CollectConnectedBases(int32_t out[kBattleBases], int32_t base, int32_t side);

// The base's in-play byte (`connected`): 1 exactly when its owner's main
// base is joined to it; 0 for a base held by neither side. A base outside
// the battle world is left alone.
void UpdateBaseInPlay(int32_t base);

// The base's exposed bit: clear for a base not in play; set when a
// neighbour has another owner; otherwise clear while some other linkable
// base in the battle world is held by another owner, and when none is, set
// only for the enemy's main base.
void UpdateBaseExposed(BattleBaseRecord* base, int32_t index);
void UpdateBaseExposedAt(int32_t base);

// Both flags again for every base: a change of hands can cut off or expose
// bases far from the one that changed.
void RefreshBaseOwnershipFlags();

// --------------------------------------------------- the players' base commands

// The commands of players whose command names `base`, after it changed
// hands: a kind-1 command completes when side 0 now holds the base and the
// player's current group stands on one of its route nodes (the battle's
// completed-command count rises, at most 9999), else it lapses; a kind-2
// command lapses when side 1 now holds it. A lapsing command posts its
// army's withdraw message through `system`. A completed or lapsed command is
// reset (kind -1, army 250, flags 0, target army 250, base 20, word -1).
// Returns how many commands were reset.
int32_t ReleasePlayerBaseCommands(BattleEventSystem* system, int32_t base);
// The commands of players whose command names `base`, after a stratagem of
// army `caster` seized it at once for `side`: a kind-1 command of the
// caster's own player stays (its base is taken), one of another player is
// reset; a kind-2 command is reset when `side` is 1. Returns how many
// commands were reset; 0 for a bad base or without players.
int32_t SettleSeizedBaseCommands(int32_t base, int32_t side, int32_t caster);

// ------------------------------------------------------------------ notices

// Event ids (priorities) of the notices.
inline constexpr int32_t kNoticeIdSide = 1000;
inline constexpr int32_t kNoticeIdPlayer = 3000;
inline constexpr int32_t kNoticeIdRearThreat = 7000;
// The notice builder's command and its notice kinds: a base taken by a
// side, or by an army of it.
inline constexpr int32_t kNoticeCommandBuilder = 50001;
inline constexpr int32_t kNoticeBaseTakenBySide = 3;
inline constexpr int32_t kNoticeBaseTakenByArmy = 1;
// The message tag of a player, the main-base notices and their text rows.
inline constexpr int32_t kNoticeCommandPlayerTag = 50002;
inline constexpr int32_t kNoticeMainBaseSideZero = 56;
inline constexpr int32_t kNoticeMainBaseSideOne = 57;

// Announces that `side` took `base` (by `army`, 250 none; for player
// `player`, 0 or 1, or -1). Nothing for a quiet base (flag bit 5). False
// when nothing was posted.
bool PostBaseCapturedNotice(BattleEventSystem* system, int32_t side, int32_t base, int32_t player, int32_t army);
// The notice that side 0 (56) or side 1 (57) took a key base of the
// other side, carrying the taker's value. False for another side.
bool PostMainBaseNotice(BattleEventSystem* system, int32_t side);
// The rear threat: army 21 shown at side 1's main base, sent there, its
// display mode, then its name with text 76. False without army 21's
// record, side 1's main base or a system.
bool PostRearThreatEvent(BattleEventSystem* system);
