#pragma once
// The main loop on the main thread and the body of the "FrameStepLoop"
// worker.
//
// The modes and their screens join the loop with the mode sequence and the
// frame runner; until then the loop keeps the window served: one message
// per pass, one pass per frame at the configured frame rate, until the
// quit flag is set.

struct GameSystem;

// Runs until the quit flag is set. The next mode index starts at 0.
void MainLoop(GameSystem* system);

// The worker's body, run once per kick: it steps the current screen while
// one is handed over. Without a screen it has nothing to do and returns.
void FrameStepLoop();
