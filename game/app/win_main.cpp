#include "game/app/win_main.h"

#include <cstdio>
#include <string>

#include "game/app/game_data_check.h"
#include "game/app/startup_chain.h"

int WinMain(void* /*instance*/, void* /*previousInstance*/, const char* /*commandLine*/,
            int /*showCommand*/) {
  // Nothing can run without the archive pair, and the user is the only one
  // who can fix that: say so once and leave with a failure code.
  std::string message;
  if (!CheckGameDataFiles(&message)) {
    std::fputs(message.c_str(), stderr);
    return 1;
  }
  const bool started = RunDataStartup(&message);
  if (!started) std::fputs(message.c_str(), stderr);
  ShutdownData();
  return started ? 0 : 1;
}
