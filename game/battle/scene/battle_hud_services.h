#pragma once
// What the battle HUD reads of the battle scene: the in-battle info menu's
// state, the players' records (the side set-up entry of each player's
// army, its score word and defeat count, its radar's place), the
// stratagems' count-down words, the maps' colours (the battle map colour
// table), the busy test, the engaged groups' blink, the focus sprite's
// player actor and the action rule's army and route node questions,
// installed over the HUD's services in place while the scene is set up,
// and put back by its leave.

// The battle's set installed over the one in place (which is remembered).
// Nothing while an installation has not been restored.
void InstallBattleHudServices();
// The remembered set back, when the battle's set is still the one in
// place. Nothing without an installation.
void RestoreBattleHudServices();

struct StateServices;

// The game data's skill notice lists answered by the HUD's notice banners
// (list 0 or 1 is the banner of player view 0 or 1, showing a list shows
// its head). Filled into the battle's own copy of the game data's
// services, which the battle's tallies install (battle_tallies.h).
void FillBattleNoticeLists(StateServices& services);
