/*
 * Hands the delta to the receiver, fetched once so test and call agree.
 */
#include "game/data/archive/file_read_announce.h"

#include "game/data/archive/archive_services.h"

void AnnounceFileRead(int32_t delta) {
  const FileReadAnnounce receiver = GetArchiveServices().fileReadAnnounce;
  if (receiver != nullptr) receiver(delta);
}
