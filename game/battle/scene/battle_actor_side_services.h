#pragma once
// The actor services members that the battle answers from its side, army,
// unit and player records and from the game-mode clock: a hit's side bonus
// level (the side's attack bonus level), the motion clock's side time
// factor (the side's second speed factor, which the side's slowing effect
// lowers with the march factor), the battle time in seconds, an officer's
// mount actor and the mark a hit leaves on it (its simulation record's
// mount byte and flag word), a unit's army's crew (its army slot, which
// also tells whether a battle object guards), a unit's weapon affinity,
// the loader's army records and the army of a unit actor, a player's mount
// row and the weapon slot a player fights with, and the battle grid's
// crossing test of a move between two areas.
// InstallBattleActorServices fills them into the battle's set.

struct ActorServices;

// Writes the members above into `services`.
void FillBattleActorSideServices(ActorServices& services);
