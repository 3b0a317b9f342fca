#pragma once
// What the actors read of a battle while its scene is set up: a copy of the
// actor services in place, with the player records answered from the
// battle's player block, the units' records as the spawn reads them
// (character = master row, group, actor, mount row), the sides' hostile masks from the battle data's
// side records and the units' side, life and parameters A and B from its
// unit records (a hit's damage lowers the record's strength; adding and
// setting both keep it at most the maximum, under its army's cap for a
// unit flagged capped, and turn a remainder below 1 into 0, recording the
// strength before the change), the
// game-mode selector from the game-mode state's word 12, and the base
// nearest to a route node along the battle's route tables; for the effect
// emitters the armies' places and sides, the bases' places, owners, flags
// and route nodes and the route nodes' cell counts; for the player readers
// the taking-part players' actor indices, their count, whether a player's
// two counters agree, and the side relation of the idle decision; for the
// player sync the player records' flag word (as the unit words at bytes
// 360 and 362) and their mount call; and the side, army, unit, player and
// grid answers of battle_actor_side_services.h.
// Installed by the scene's enter and put back by its leave.

// The battle's set installed over the one in place (which is remembered).
// Nothing while an installation has not been restored.
void InstallBattleActorServices();
// The remembered set back, when the battle's set is still the one in
// place; a set installed after it stays. Nothing without an installation.
void RestoreBattleActorServices();
