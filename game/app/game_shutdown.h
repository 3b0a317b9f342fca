#pragma once
// The shutdown that follows the main loop (or a failed start-up): the
// "FrameStepLoop" worker stops, then the game systems, the global managers
// and the engine objects are released in a fixed order, each only when it
// exists, and the program's memory is returned. Every release is safe
// after a start-up that failed at any step.
//
// Sections: the release tables, the release levels.

#include "game/app/chain_step.h"

struct GameSystem;

// ------------------------------------------------------ the release tables ---

struct ShutdownChain {
  ChainSteps shutdown;        // ShutdownGame
  ChainSteps gameSystems;     // ReleaseGameSystems
  ChainSteps globalManagers;  // ReleaseGlobalManagers
  ChainSteps engine;          // EngineShutdown
};

// The process's tables, built on first use with the program's releases.
// Tests may replace steps and must put the tables back afterwards.
ShutdownChain& GetShutdownChain();
ShutdownChain MakeShutdownChain();

// ------------------------------------------------------ the release levels ---

void ShutdownGame(GameSystem* system);
// The game state, the additional-content pack table and (with their
// subsystems) the effect root, actor resources and achievement block.
void ReleaseGameSystems();
// Every manager InitSubsystems created, in the reverse order of need: the
// file system late, the program heap's lock last.
void ReleaseGlobalManagers();
// The render lock, the engine memory sets and the engine system object.
void EngineShutdown(GameSystem* system);
