#pragma once
// What the battle's event system asks of the scene (BattleEventServices),
// answered while a battle scene is set up: the players' armies, sides,
// units, officers, flag words, scores and defeated-army sets from the
// current player block, whether an army stands near the first player
// (ArmyNearPlayer), the stratagem board's records and rows, the
// screen fade, the
// script's sound effects, music play and stop (the sound managers, the
// battle sound manager's music request and default), the voice data and
// the battle's speech, the message store's texts, the officers' picture
// words, the leaders' items and knock-outs, the parameter rows' environment
// transition, and the marks of the two
// battle maps (the HUD's, while it publishes them; the script's map
// commands change both, none under game-mode flag 0x2), and the HUD's
// battle message window that the script's message lines open and wait on.
// Its other members keep their defaults until their owners (actors'
// resources, camera) exist.
//
// The scene's enter installs, its leave restores the set in place before.

#include <cstdint>

struct BattleMapMarkState;
struct BattleMessageWindow;

void InstallSceneEventServices();
void RestoreSceneEventServices();

// The HUD's battle message window; null without a HUD.
BattleMessageWindow* GetSceneMessageWindow();

// Player 0's army, and player 1's when two players play (army 1
// otherwise); 250 without a player block or for another player.
int32_t GetBattleEventPlayerArmy(int32_t player);
// The side of player 0 or 1 (its record's side); 2 without a player block
// or for another player.
int32_t GetBattleEventPlayerSide(int32_t player);
// The unit of player 0 or 1 while that player plays (its record's unit);
// 150 without a player block, for a player past the count or another
// player.
int32_t GetBattleEventPlayerUnit(int32_t player);
// The officer of player 0 or 1 while that player plays; -1 otherwise.
int32_t GetBattleEventPlayerOfficer(int32_t player);

// Bit `army` (0..255) of the defeated-army set of player 0 or 1 while
// that player plays; false otherwise.
bool IsBattleEventArmyMarked(int32_t player, int32_t army);
// Record `index` (0..19) of the battle's stratagem board; false without
// the board or for another index.
bool ReadBattleEventStratagem(int32_t index, int32_t* state, int32_t* stratagem, int32_t* caster);

// The script's knock-out of army `army`'s current group's leader: a leader
// that is a unit takes a 1,000-point hit and, felled, is defeated with no
// defeater and its runtime record marked fallen (0x100); a group led by no
// unit drops its absent members (its leader among them defeats it).
// Nothing without the army's record or its current group.
void KnockOutArmyLeader(int32_t army);

// The marks of battle map 0 (the HUD mini-map) or 1 (the info map) as the
// HUD publishes them; null without a HUD or for another map.
BattleMapMarkState* GetBattleMapMarks(int32_t map);
