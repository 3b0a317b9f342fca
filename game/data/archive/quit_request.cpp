/*
 * Polls the registered query afresh on each call, caching no answer.
 */
#include "game/data/archive/quit_request.h"

#include "game/data/archive/archive_services.h"

bool IsQuitRequested() {
  const QuitRequestQuery query = GetArchiveServices().quitRequested;
  return query != nullptr && query();
}
