#pragma once
// TablesServices: what the text getters ask of the layers above them (the
// game-state tables, the realm and the additional-content registry), in one
// set. The shell installs the set once at start-up (InstallGameServices)
// and removes it at shutdown; tests install fakes through ScopedServices
// (tests/support/scoped_services.h).
//
// Every member starts as a do-nothing answer, the "none" a getter meets
// while the owner does not exist; "awaits" names an owner not built yet, so
// the member keeps its default in the running program. A member set to null
// counts as absent too.

#include <cstdint>

#include "game/data/tables/text_tables.h"

struct TablesServices {
  // Name of created officer person 1,020..2,219; null for none.
  // Production: the created-officer table (GetEditOfficerName). Default:
  // none.
  const char* (*editOfficerName)(int32_t person) = [](int32_t) -> const char* { return nullptr; };
  // Person of officer 0..2,102; -1 (or anything from 2,270 on) for none.
  // Awaits the game-state root's owner. Default: none.
  int32_t (*officerPerson)(int32_t officer) = [](int32_t) { return -1; };
  // 16-byte name of user force 0..39; null when absent. Awaits the realm.
  // Default: none.
  const char* (*userForceName)(int32_t force) = [](int32_t) -> const char* { return nullptr; };
  // A text of the additional-content text block; null without the block.
  // Production: the block (GetDlcTableText). Default: none.
  const char* (*dlcText)(DLC_TEXT_ID kind, int32_t n) = [](DLC_TEXT_ID, int32_t) -> const char* {
    return nullptr;
  };
  // Model number of created officer person 850..2,049's look; -1 for none.
  // Production: the officer's character record. Default: none.
  int32_t (*editOfficerModel)(int32_t person) = [](int32_t) { return -1; };
  // Model number of the character of person 0..2,102; -1 for none.
  // Production: the game-state root's officer map and the character
  // records. Default: none.
  int32_t (*characterModel)(int32_t person) = [](int32_t) { return -1; };
};

// The set in place: the installed one, else the defaults.
const TablesServices& GetTablesServices();
// Installs `services` (null: back to the defaults). The set is not copied:
// it must stay alive until another is installed. Installed on the main
// thread; read from any thread.
void InstallTablesServices(const TablesServices* services);
