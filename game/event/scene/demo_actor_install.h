#pragma once
// The demo layer's answers to the actors, views, stage and gimmicks: the
// members of their services that ask about demo actors, demo props, the
// event scene and the realm event player, installed over the services in
// place (the rest of each set is kept).

// Copies the current actor, view, stage and gimmick services, sets their
// demo members to the demo layer's queries and reinstalls them. Called by
// the demo system's installer at start-up, after the shell's services.
void InstallDemoActorQueries();
