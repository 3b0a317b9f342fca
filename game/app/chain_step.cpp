#include "game/app/chain_step.h"

#include "game/app/game_system.h"

namespace {

// Main thread only: the chain and the shutdown run there.
const char* g_failedStep = "";
bool g_stoppedForQuit = false;

}  // namespace

bool RunChainSteps(const ChainSteps& steps, GameSystem& system) {
  for (const ChainStep& step : steps) {
    const bool ok = step.run ? step.run(system) : true;
    // A nested chain that failed has named its own step already.
    if (!ok && (step.flags & CHAIN_STEP_RESULT_IGNORED) == 0) {
      if (g_failedStep[0] == '\0') g_failedStep = step.name;
      return false;
    }
    if ((step.flags & CHAIN_STEP_QUIT_CHECK) != 0 && system.IsQuitting()) {
      if (g_failedStep[0] == '\0') {
        g_failedStep = step.name;
        g_stoppedForQuit = true;
      }
      return false;
    }
  }
  return true;
}

void RunAllChainSteps(const ChainSteps& steps, GameSystem& system) {
  for (const ChainStep& step : steps) {
    if (step.run) step.run(system);
  }
}

const char* GetFailedChainStep() { return g_failedStep; }
bool DidChainStopForQuit() { return g_stoppedForQuit; }

void ClearFailedChainStep() {
  g_failedStep = "";
  g_stoppedForQuit = false;
}
