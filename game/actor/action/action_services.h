#pragma once
// What the action library answers for the actor core: the item
// application, the added-state start of kinds 49..60, the effect record
// application, the attack emission, the item-effect test and the request a
// fatal strength loss leaves, and the battle snapshot's save and restore of
// a player's added states of kinds 0..2, and the manager's four action
// sequences. The added states and the request serve the
// motion-node actions; other action modules keep none and are left alone.

struct ActorServices;

// Puts the action library's operations into the actor services; the shell
// installs them with the kinds' and the resource library's.
void InstallActorActionServices(ActorServices* services);
