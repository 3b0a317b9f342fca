// The archive pair as start-up meets it: an index and a data file, brought
// up through InitFileSystem and read through LoadLinkDataFile, whole and in
// parts, into the program heap and into a caller's buffer.
//
// Input parts: the index (the given entries, the rest of the 75,607 zero;
// a longer index is written as it is), the data file, then the reads as
// 12-byte records {id, offset, size}. Without a third part every entry the
// index part holds is read whole.

#include <cstdint>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "fuzz/support/fuzz_world.h"
#include "game/data/archive/linkdata_archive.h"

namespace {

void ReadFile(int32_t id, uint32_t offset, uint32_t size) {
  const uint32_t fileSize = GetLinkDataFileSize(id);
  if (void* copy = LoadLinkDataFile(id, nullptr, offset, size)) GetProgramHeap().heap.Free(copy);
  if (fileSize == 0) return;
  // The bytes the call promises: from `offset` (from 0 when past the end),
  // at most `size` of them.
  const uint32_t from = offset < fileSize ? offset : 0;
  uint32_t count = fileSize - from;
  if (size != 0 && size < count) count = size;
  if (uint8_t* buffer = fuzz::CallerBuffer(count)) LoadLinkDataFile(id, buffer, offset, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  const std::vector<fuzz::Part> parts = fuzz::SplitParts(data, size);
  if (parts.size() < 2) return 0;
  fuzz::HeapCheck heap;
  // Assigned, not made: the index's memory is taken once.
  static fuzz::ArchivePair pair;
  pair.index.assign(parts[0].data, parts[0].data + parts[0].size);
  if (pair.index.size() < kLinkDataIndexBytes) pair.index.resize(kLinkDataIndexBytes, 0);
  pair.data.assign(parts[1].data, parts[1].data + parts[1].size);
  const uint32_t entries = static_cast<uint32_t>(parts[0].size / sizeof(LinkDataIndexEntry));
  if (!fuzz::MountArchive(pair)) return 0;
  if (parts.size() < 3) {
    for (uint32_t id = 0; id < entries && id < static_cast<uint32_t>(kLinkDataFileCount); ++id) {
      ReadFile(static_cast<int32_t>(id), 0, 0);
    }
  } else {
    const fuzz::Part& reads = parts[2];
    for (size_t at = 0; at + 12 <= reads.size; at += 12) {
      ReadFile(static_cast<int32_t>(fuzz::Word(reads, at)), fuzz::Word(reads, at + 4), fuzz::Word(reads, at + 8));
    }
  }
  return 0;
}
