#include "game/app/win_main.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "game/app/device_lost_resolver.h"
#include "game/app/game_data_check.h"
#include "game/app/game_shutdown.h"
#include "game/app/game_system.h"
#include "game/app/main_loop.h"
#include "game/app/main_window.h"
#include "game/app/startup_chain.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "pf/os/error.h"
#include "pf/os/sync.h"
#include "pf/os/system.h"
#include "pf/store.h"
#include "pf/wnd.h"

namespace {

constexpr uint32_t kErrorAlreadyExists = 183;

// Exit codes: 0 for a run that ended as the user asked (and for a second
// copy that handed over to the first), 1 when the program could not start.
constexpr int kExitOk = 0;
constexpr int kExitCannotStart = 1;

int CannotStart(const char* text) {
  std::fprintf(stderr, "qd7rlm: cannot start: %s\n", text);
  return kExitCannotStart;
}

}  // namespace

int WinMain(void* /*instance*/, void* /*previousInstance*/, const char* /*commandLine*/,
            int /*showCommand*/) {
  // One copy at a time: a second one brings the first to the front and
  // leaves quietly.
  pf::os::CMutex* mutex = pf::os::CMutex::Create(false, kSingleInstanceMutexName);
  if (mutex == nullptr) return CannotStart("the single-instance guard could not be created.");
  if (pf::os::GetLastError() == kErrorAlreadyExists) {
    ActivateExistingInstance();
    mutex->Close();
    return kExitOk;
  }
  if (!ActivateExistingInstance()) {
    mutex->Close();
    return kExitOk;
  }

  RegisterBuiltinTextImages();
  if (!ValidateBuiltinTextTables()) {
    mutex->Close();
    return CannotStart("the built-in text tables are damaged.");
  }

  // Nothing can run without the archive pair, and the user is the only one
  // who can fix that: say so once and leave with a failure code.
  std::string message;
  if (!CheckGameDataFiles(&message)) {
    std::fputs(message.c_str(), stderr);
    mutex->Close();
    return kExitCannotStart;
  }

  if (!pf::store::Init()) {
    mutex->Close();
    return CannotStart("the store client could not be started.");
  }

  if (!CreateMainWindow(pf::wnd::ModuleInstance(), GetDeviceContext())) {
    pf::store::Shutdown();
    mutex->Close();
    return CannotStart("COM could not be initialised.");
  }

  GameSystem* system = GetGameSystem();
  ClearStartupProblem();
  if (StartFrameStepLoop(system)) {
    if (!system->IsQuitting()) MainLoop(system);
  } else if (!DidChainStopForQuit() && GetStartupProblem().empty()) {
    ReportStartupProblem(std::string("the start-up step \"") + GetFailedChainStep() + "\" failed.");
  }

  ShutdownGame(system);
  pf::store::Shutdown();
  mutex->Close();

  // A start-up that stopped because the window was closed is an ordinary
  // end; one that stopped on a problem the user must fix is not.
  const std::string& problem = GetStartupProblem();
  if (!problem.empty()) std::fputs(problem.c_str(), stderr);
  pf::os::ExitProcess(problem.empty() ? kExitOk : kExitCannotStart);
}
