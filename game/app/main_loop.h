#pragma once
// The main loop on the main thread: the mode sequence, one mode after
// another, each creating, running and destroying its screens through the
// frame runner, until a mode asks to end the program or the quit flag is
// set.

struct GameSystem;

// Runs modes from the opening (next mode index 0) until the end.
void MainLoop(GameSystem* system);

// Creates, runs and destroys the mode of the next mode index; true when the
// loop must end (the new next index lies outside 0..10). Index 10, the main
// menu's "nothing chosen", runs the main menu again.
bool RunModeSequence(GameSystem* system);
