// The gallery's voice tables: a container file attached in memory, then
// every availability, message and cue rule read through it, for every
// line, tab and a spread of characters.
//
// Input: the container file.

#include <cstdint>
#include <vector>

#include "game/modes/gallery/screens/gallery_tables.h"
#include "game/modes/gallery/screens/gallery_voice_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  // A private copy: the tables point into it, and the reader must not
  // need more bytes than it was given.
  std::vector<uint8_t> file(data, data + size);
  GalleryTables tables;
  (void)AttachGalleryTables(&tables, file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()));
  volatile int32_t sink = 0;
  constexpr int32_t kCharacters[] = {-1, 0, 1, 82, 83, 850, 2049, 2102, 5000};
  for (int32_t character : kCharacters) {
    for (int32_t item = -1; item <= kGalleryBattleVoiceCount; ++item) {
      for (int32_t tab = 0; tab < kGalleryVoiceTabs; ++tab) sink = sink + IsGalleryBattleVoiceListed(&tables, item, tab);
      sink = sink + IsGalleryPoliticVoiceListed(&tables, item, 0, character);
    }
    for (int32_t line = 1540; line <= 1712; ++line) {
      sink = sink + GalleryVoiceMessageId(&tables, line, 0, character, 238);
      for (int32_t part = 0; part <= 4; ++part) sink = sink + GalleryBattleCallCue(&tables, part, line, character);
    }
  }
  ClearGalleryTables(&tables);
  return 0;
}
