// The realm-event choice file: the choice heads and their four texts,
// every text then read to its end.
//
// Input: the file.

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/event/realm/realm_event_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  std::vector<uint8_t> file(data, data + size);
  EventChoiceEntry choices[kEventChoiceCount];
  ClearEventChoices(choices);
  (void)ReadRealmEventChoiceImage(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()), choices);
  volatile size_t sink = 0;
  for (const EventChoiceEntry& choice : choices) {
    for (const char* text : choice.params) {
      if (text != nullptr) sink = sink + std::strlen(text);
    }
  }
  return 0;
}
