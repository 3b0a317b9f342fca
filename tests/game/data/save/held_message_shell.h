#pragma once
// A save request that cannot end yet: the shell reports a platform message
// open until a test closes it, and the request waits for it. A save asked
// for meanwhile must wait, then start once `shell.open` is cleared.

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

// The held shell installed and an earlier request of kind 5 running on it.
struct HeldSaveRequest {
  static constexpr int32_t kEarlierKind = 5;
  HeldSaveRequest() {
    saveServices->shell = &shell;
    SaveRequest* request = GetSaveRequest();
    request->outcome = SAVE_OUTCOME_RUNNING;
    request->waitForMessage = 1;
    request->requestKind = kEarlierKind;
  }
  HeldMessageShell shell;
  ScopedServices<&GetSaveServices, &InstallSaveServices> saveServices;
};
