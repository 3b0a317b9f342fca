#pragma once
// The start-up chain that WinMain runs once the window exists: program
// memory, graphics start-up, the subsystems and their managers, the time
// base with the game state and the first loading, and last the
// "FrameStepLoop" worker. Each level of the chain is a table of named steps
// (chain_step.h), in the order the program depends on.
//
// Sections: the chain tables, the chain levels, problems a user must fix.

#include <string>

#include "game/app/chain_step.h"

struct GameSystem;

// --------------------------------------------------------- the chain tables ---

struct StartupChain {
  ChainSteps frameStepLoop;  // StartFrameStepLoop
  ChainSteps subsystems;     // InitSubsystems
  ChainSteps timeBase;       // InitTimeBase
  ChainSteps initialData;    // LoadInitialData
};

// The process's tables, built on first use with the program's steps. Tests
// may replace steps and must put the tables back afterwards.
StartupChain& GetStartupChain();
// The program's own tables (a fresh copy).
StartupChain MakeStartupChain();

// --------------------------------------------------------- the chain levels ---

// The whole chain; true when the "FrameStepLoop" worker was started. A
// failed step ends it at once; what came up before stays up until
// ShutdownGame.
bool StartFrameStepLoop(GameSystem* system);
// Subsystem and manager creation. Fails when the file system cannot be
// initialised or the quit flag is found set at one of its checks.
bool InitSubsystems(GameSystem* system);
// Applies the configured display mode, then the "WindowMode" setting.
bool ApplyStartupWindowMode(GameSystem* system);
// The engine's event that asks the program to end.
inline constexpr uint32_t kEngineEventQuit = 257;
// The engine's events that raise and lower the main object's event flag.
inline constexpr uint32_t kEngineEventRaiseFlag = 305;
inline constexpr uint32_t kEngineEventLowerFlag = 306;
// The application's engine event handler (slot 0 of the engine's table,
// installed by the first start-up step): the quit event sets the main
// object's quit flag, 305 and 306 raise and lower its event flag; other
// events are not the application's.
void OnEngineEvent(uint32_t event);
// Play-time stamp, game state, first loading.
bool InitTimeBase(GameSystem* system);
bool LoadInitialData(GameSystem* system);

// --------------------------------------------------- problems a user must fix ---

// A step that fails because of something only the user can put right (a
// damaged archive, missing master data, no memory) leaves one line for the
// user here; WinMain prints it and exits with a failure code. Empty when
// the chain succeeded or stopped for the quit flag.
void ReportStartupProblem(const std::string& text);
const std::string& GetStartupProblem();
void ClearStartupProblem();
