#pragma once
// Puts the demo system's answers into the services the rest of the game
// reaches it through: the shell's modes and 3D scenes, the battle scene,
// its events, HUD and stratagems, the UI, the realm event player and the
// demo layer's own services; then the actors', views', stage's and
// gimmicks' (InstallDemoActorQueries). Each set in place is copied, the demo's
// members set and the copy installed, so what other installers put there
// stays; a set installed from scratch afterwards would drop them, so this
// runs after the other installers at start-up.
//
// Main thread, at start-up, before any screen runs.

void InstallDemoSystem();
