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
#include <memory>

#include "fuzz/support/fuzz_world.h"
#include "game/data/archive/linkdata_compressed_entry.h"

namespace {

// The message tables unpack at most 16 KiB; the index allows far more.
constexpr uint32_t kLargestTarget = 16u << 20;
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
  if (total == 0 || total > kLargestTarget) return 0;
  std::unique_ptr<uint8_t[]> target(new uint8_t[total]);
  (void)InflateLinkDataEntry(data, stored, target.get(), total);
  return 0;
}
