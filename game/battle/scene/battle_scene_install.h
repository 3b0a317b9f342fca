#pragma once
// The battle scene's operations given to the modes: the opening's attract
// battle, the online battle's screen with its start and end, and the edit
// mode's test battle. Installed once at start-up over the modes' set in
// place (the front-end screens' members stay), with the owners below the
// scene that its own services ask for.

void InstallBattleScene();
