#pragma once
// SaveServices: what the save library asks of the layers above it: the
// shell's message and fade state, the platform save layer and the realm's
// officer positions, in one set. The shell installs the set once at
// start-up (InstallGameServices) and removes it at shutdown; tests install
// fakes through ScopedServices (tests/support/scoped_services.h).
//
// Every member starts as a do-nothing answer, the one the save code meets
// while its owner does not exist; "awaits" names an owner not built yet,
// so the member keeps its default in the running program. A member set to
// null counts as absent too.

#include <cstdint>

#include "game/data/save/save_request_layer.h"
#include "game/data/save/save_shell_services.h"

struct SaveServices {
  // The shell's platform message flag, shared message and fade state and
  // current message window: the shell's GetShellSaveServices. Default:
  // no message is ever open; there is nothing to clear or close.
  ISaveShellServices* shell = NoSaveShellServices();
  // The platform save layer that does the file work: the shell's
  // CWINSaveManager. Default: no file work; every request that needs a platform step
  // ends with kSaveResultNoPlatform.
  ISaveRequestLayer* layer = NoSaveRequestLayer();
  // The position (0..9) of a realm officer 0..2102; anything else is none.
  // Awaits the realm. Default: none, so a realm caption shows no position.
  int32_t (*officerPosition)(int32_t officer) = [](int32_t) { return -1; };
  // Called on the polling thread once a system-data read's payload has
  // reached the game state: what the loaded options carry (the brightness)
  // takes effect only then. Production: the shell applies the brightness
  // option. Default: nothing.
  void (*systemDataLoaded)() = [] {};
};

// The set in place: the installed one, else the defaults.
const SaveServices& GetSaveServices();
// Installs `services` (null: back to the defaults). The set is not copied:
// it must stay alive until another is installed. Installed on the main
// thread before the first save; the layer must outlive every request
// handed to it.
void InstallSaveServices(const SaveServices* services);
