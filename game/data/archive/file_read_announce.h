#pragma once
// Announced file reads. The music manager keeps a count of file reads in
// progress (it holds back its own streaming while the disk is busy); its
// receiver is the ArchiveServices member `fileReadAnnounce`
// (archive_services.h). Readers whose announce flag is set report +1 before
// a read and -1 after it. Without a music manager the reports go nowhere.

#include <cstdint>

// Called with +1 or -1; the receiver counts under its own lock.
using FileReadAnnounce = void (*)(int32_t delta);

void AnnounceFileRead(int32_t delta);
