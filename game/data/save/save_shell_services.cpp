/*
 * Supplies a shared do-nothing shell, so a save request can finish without a real one and never
 * waits for a message.
 */
#include "game/data/save/save_shell_services.h"

namespace {

class NoShell final : public ISaveShellServices {
 public:
  bool IsPlatformMessageOpen() override { return false; }
  void ClearSaveMessageState() override {}
  void CloseScreenMessage() override {}
};

}  // namespace

ISaveShellServices* NoSaveShellServices() {
  static NoShell shell;
  return &shell;
}
