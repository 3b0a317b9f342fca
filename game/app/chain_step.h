#pragma once
// ChainStep: one named step of the start-up chain or of the shutdown. The
// chain is kept as tables of steps so that its order is written down once,
// and so that tests can put recording stand-ins in place of the steps.

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

struct GameSystem;

enum CHAIN_STEP_FLAG : uint8_t {
  CHAIN_STEP_REQUIRED = 0,
  // The step's result is not looked at; a false result does not end the
  // chain (creators whose absence their users test for).
  CHAIN_STEP_RESULT_IGNORED = 1,
  // After the step the quit flag is tested; when it is set the chain ends
  // as if the step had failed.
  CHAIN_STEP_QUIT_CHECK = 2,
};

struct ChainStep {
  const char* name;
  std::function<bool(GameSystem& system)> run;
  uint8_t flags = CHAIN_STEP_REQUIRED;
};

using ChainSteps = std::vector<ChainStep>;

// The body of a step made of one call that needs nothing from the main
// object: the call's result, or true for a call that returns nothing.
template <auto Call>
bool CallStep(GameSystem&) {
  if constexpr (std::is_void_v<decltype(Call())>) {
    Call();
    return true;
  } else {
    return Call();
  }
}

// Runs the steps in order. False at the first required step that fails or
// the first quit check that finds the flag set; the name of that step is
// then kept for GetFailedChainStep.
bool RunChainSteps(const ChainSteps& steps, GameSystem& system);
// Runs every step in order, whatever each returns (shutdowns).
void RunAllChainSteps(const ChainSteps& steps, GameSystem& system);

// The step that ended the last failed chain ("" when none failed since the
// last ClearFailedChainStep), and whether it ended because of the quit flag.
const char* GetFailedChainStep();
bool DidChainStopForQuit();
void ClearFailedChainStep();
