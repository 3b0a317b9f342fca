#pragma once
// An earlier save request still waiting on a platform message when an
// editor asks for its own save: the shell reports the message open until
// the test sets `shell.open` false.

#include "game/app/save_requests.h"
#include "game/data/save/save_request.h"
#include "game/data/save/save_services.h"
#include "game/data/save/save_shell_services.h"
#include "tests/support/scoped_services.h"

class HeldMessageShell : public ISaveShellServices {
 public:
  bool IsPlatformMessageOpen() override { return open; }
  void ClearSaveMessageState() override {}
  void CloseScreenMessage() override {}
  bool open = true;
};

// Installs the shell and leaves a request of kind 5 running on its message.
struct HeldSaveRequest {
  HeldSaveRequest() {
    services->shell = &shell;
    request->outcome = SAVE_OUTCOME_RUNNING;
    request->waitForMessage = 1;
    request->requestKind = 5;
  }
  HeldMessageShell shell;
  ScopedServices<&GetSaveServices, &InstallSaveServices> services;
  SaveRequest* request = GetSaveRequest();
};
