// The stored bytes of a compressed archive entry, as its two readers meet
// them: the header as the streamed read checks it (from the first 2,048
// bytes, with the step sizes it takes from it), and the whole entry unpacked
// in memory, the way the message tables unpack theirs.
//
// Input: the stored entry. The unpacked size is the header's own total, as
// the message tables take it; the streamed read checks it against the
// index's figure, which the archive harness varies.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fuzz/support/fuzz_world.h"
#include "game/data/archive/linkdata_compressed_entry.h"

namespace {

constexpr uint32_t kStreamedHeaderBytes = 2048;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  if (size < kLinkDataHeaderFixedBytes || size > UINT32_MAX) return 0;
  fuzz::HeapCheck heap;
  const uint32_t stored = static_cast<uint32_t>(size);
  uint32_t total = 0;
  std::memcpy(&total, data + 8, sizeof(total));

  LinkDataCompressedEntry entry;
  if (ParseLinkDataCompressedEntry(data, std::min(stored, kStreamedHeaderBytes), stored, total, &entry)) {
    for (uint32_t i = 0; i < entry.blockCount; ++i) (void)GetLinkDataBlockReadBytes(entry, i, stored);
  }
  // The message tables unpack at most 16 KiB; the index allows far more.
  if (uint8_t* target = fuzz::CallerBuffer(total); total != 0 && target != nullptr) {
    (void)InflateLinkDataEntry(data, stored, target, total);
  }
  return 0;
}
