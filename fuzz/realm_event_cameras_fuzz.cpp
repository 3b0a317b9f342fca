// The realm-event camera anchor file: one XL table read into the 256
// anchor records.
//
// Input: the file.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/event/realm/realm_event_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  std::vector<uint8_t> file(data, data + size);
  static RealmEventCameraAnchor anchors[kRealmEventCameraAnchorCount];
  ClearRealmEventCameraAnchors(anchors);
  (void)ReadRealmEventCameraImage(file.empty() ? nullptr : file.data(), static_cast<uint32_t>(file.size()), anchors);
  volatile int32_t sink = anchors[255].values[11] + anchors[255].words[3];
  (void)sink;
  return 0;
}
