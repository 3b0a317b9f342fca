#pragma once
// What the battle sound manager reads of a battle while its scene is set
// up: a copy of the sound managers' services in place, with the players'
// units, the positions of their actors and the voice information of their
// units answered from the battle's player block, the unit records and the
// character table. Installed by the scene's enter and put back by its
// leave, like the battle's actor services.
//
// Only the players' own units answer their voice information: a player's
// unit has the player's model row as its master row. Every other unit's
// master row is written by the unit binding of the group sort results,
// which does not exist yet, so those units have no voice bank (their
// plain action sounds still play; their officer cues and voices do not).

#include <cstdint>

struct BattleUnitVoiceInfo;

// The battle's set installed over the one in place (which is remembered).
// Nothing while an installation has not been restored.
void InstallBattleSoundServices();
// The remembered set back, when the battle's set is still the one in
// place; a set installed after it stays. Nothing without an installation.
void RestoreBattleSoundServices();

// The answers, for tests of the scene's own: player 0 or 1's unit (-1 when
// the player takes no part or has none); the position of the player's
// actor (false without one); a player's unit's voice information (false
// for any other unit).
int32_t GetBattlePlayerUnit(int32_t player);
bool GetBattlePlayerActorPosition(int32_t player, float out[4]);
bool GetBattleUnitVoiceInfo(int32_t unit, BattleUnitVoiceInfo* out);
