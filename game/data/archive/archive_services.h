#pragma once
// ArchiveServices: what the archive and its readers ask of the layers above
// them: the shell's quit flag, the music manager's count of reads in
// progress and the additional-content registry's redirection, in one set.
// The shell installs the set once at start-up (InstallGameServices) and
// removes it at shutdown; tests install fakes through ScopedServices
// (tests/support/scoped_services.h).
//
// Every member starts as a do-nothing answer, the one the readers meet
// while its owner does not exist. A member set to null counts as absent
// too.

#include <cstdint>

#include "game/data/archive/file_read_announce.h"
#include "game/data/archive/link_data_redirect.h"
#include "game/data/archive/quit_request.h"

struct ArchiveServices {
  // Whether the program is ending. Production: the shell's main object.
  // Default: nobody has asked to quit.
  QuitRequestQuery quitRequested = [] { return false; };
  // Announced reads, +1 before and -1 after. Production: the music
  // manager's count (it ignores reports while the manager does not exist).
  // Default: reports go nowhere.
  FileReadAnnounce fileReadAnnounce = [](int32_t) {};
  // Ids 30,607..75,606 redirected to additional-content files. Production:
  // the additional-content registry (it redirects only while it runs).
  // Default: nothing is redirected (NoLinkDataRedirect).
  ILinkDataRedirect* redirect = NoLinkDataRedirect();
};

// The set in place: the installed one, else the defaults.
const ArchiveServices& GetArchiveServices();
// Installs `services` (null: back to the defaults). The set is not copied:
// it must stay alive until another is installed. Installed on the main
// thread; read by the file threads too.
void InstallArchiveServices(const ArchiveServices* services);
