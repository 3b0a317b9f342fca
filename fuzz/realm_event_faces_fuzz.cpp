// The realm event's talk faces: a container of face expression sets built
// into the face holder, and a face-sequence file, then the faces dropped.
//
// Input: a 32-bit little-endian length n, n bytes of the face container,
// the rest the face-sequence file.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/event/realm/realm_event_faces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (64u << 20)) return 0;
  uint32_t first = 0;
  std::memcpy(&first, data, 4);
  const size_t rest = size - 4;
  if (first > rest) first = static_cast<uint32_t>(rest);
  // Private copies: the readers must not need more bytes than they were given.
  std::vector<uint8_t> faces(data + 4, data + 4 + first);
  std::vector<uint8_t> sequences(data + 4 + first, data + size);
  auto holder = std::make_unique<RealmEventFaceHolder>();
  (void)BuildRealmEventFaces(holder.get(), faces.empty() ? nullptr : faces.data(), static_cast<uint32_t>(faces.size()));
  (void)BuildRealmEventFaceSequences(holder.get(), sequences.empty() ? nullptr : sequences.data(),
                                     static_cast<uint32_t>(sequences.size()));
  DropRealmEventFaces(holder.get());
  return 0;
}
