// A container file of any of the six kinds: attached in memory and every
// sub-file looked up and touched, then loaded from the archive whole and as
// its offset table alone, and every sub-file read back through ReadSubFile
// into the program heap and into a buffer of the size the record reports.
//
// Input: the kind (first byte, 0..7: 6 and 7 are refused kinds), then the
// container file.

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "fuzz/support/fuzz_world.h"
#include "game/data/archive/linkdata_container.h"

namespace {

constexpr int32_t kFileId = 7;
// Sub-files looked at; a count word may claim billions.
constexpr uint32_t kMostSubFiles = 1024;

uint32_t Touch(const void* data, uint32_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return size == 0 ? 0 : bytes[0] + bytes[size - 1];
}

void LookAtEverySubFile(const LinkDataContainer& container) {
  volatile uint32_t sink = container.GetCount();
  const uint32_t count = container.GetSubFileCount();
  for (uint32_t n = 0; n <= count && n < kMostSubFiles; ++n) {
    sink = sink + container.GetSubFileOffset(n) + container.GetSubFileSize(n);
    uint32_t offset = 0;
    uint32_t size = 0;
    if (container.GetSubFileRange(n, &offset, &size)) {
      sink = sink + Touch(static_cast<const uint8_t*>(container.GetBuffer()) + offset, size);
    }
    if (const void* subFile = container.GetSubFile(n)) sink = sink + Touch(subFile, size);
  }
}

void ReadEverySubFile(LinkDataContainer& container) {
  const uint32_t count = container.GetSubFileCount();
  for (uint32_t n = 0; n <= count && n < kMostSubFiles; ++n) {
    if (void* copy = container.ReadSubFile(n, nullptr, 0)) GetProgramHeap().heap.Free(copy);
    const uint32_t size = container.GetSubFileSize(n);
    uint8_t* buffer = fuzz::CallerBuffer(size);
    if (size != 0 && buffer != nullptr) container.ReadSubFile(n, buffer, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  if (size < 1 || size > UINT32_MAX) return 0;
  fuzz::HeapCheck heap;
  const uint32_t kind = data[0] % 8u;
  fuzz::Bytes image(data + 1, data + size);
  const uint32_t length = static_cast<uint32_t>(image.size());

  {
    LinkDataContainer container;
    if (container.Attach(kind, image.empty() ? nullptr : image.data(), length)) LookAtEverySubFile(container);
  }

  // Assigned, not made: the index's memory is taken once.
  static fuzz::ArchivePair archive;
  archive = fuzz::ArchivePair::Empty();
  archive.AddStored(kFileId, image.data(), image.size());
  if (!fuzz::MountArchive(archive)) return 0;
  {
    LinkDataContainer whole;
    if (whole.Load(kFileId, kind)) {
      LookAtEverySubFile(whole);
      ReadEverySubFile(whole);
    }
    whole.Release();
    LinkDataContainer table;
    if (table.LoadOffsetTable(kFileId, nullptr)) {
      LookAtEverySubFile(table);
      ReadEverySubFile(table);
    }
    table.Release();
  }
  return 0;
}
