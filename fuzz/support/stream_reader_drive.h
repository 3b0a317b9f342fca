#pragma once
// The stream reader harnesses' common run: the reader opened on the fuzzed
// bytes as a memory file (direct mode) and as a file on a drive (ring mode,
// with its decode thread), positioned, then read buffer by buffer through a
// loop until its last buffer, with a bound on the buffers a run reads. A
// buffer that claims more bytes than it was given, a record past the total
// or a run that never ends aborts.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "sound/hxsl/hxsl_str_readers.h"

namespace fuzzstream {

// Memory bytes that answer as a file on a drive, so the reader streams
// them through its ring.
class DriveBytesFile final : public hxsl::CHxslStrFile {
 public:
  DriveBytesFile(const uint8_t* data, size_t size) {
    memory = data;
    this->size = size;
    kind = hxsl::kStrFileOther;
  }
  ~DriveBytesFile() override { memory = nullptr; }
  const uint8_t* GetPointer(uint64_t) const override { return nullptr; }
  bool IsMemory() const override { return false; }
  int32_t Read(void* buffer, uint32_t bytes, uint64_t offset, uint32_t* error) override {
    if (error != nullptr) *error = 0;
    if (bytes == 0) return hxsl::kStrFileOk;
    if (buffer == nullptr) return hxsl::kStrFileBadArgument;
    if (offset > size || bytes > size - offset) return hxsl::kStrFileReadFailed;
    std::memcpy(buffer, memory + offset, bytes);
    return hxsl::kStrFileOk;
  }
};

class CountingQueue final : public hxsl::IStreamBufferQueue {
 public:
  explicit CountingQueue(uint32_t capacity) : capacity_(capacity) {}
  pf::HResult SubmitSourceBuffer(const hxsl::StreamSourceBuffer& buffer) override {
    if (buffer.bytes > capacity_) {
      std::fprintf(stderr, "fuzz: a buffer of %u bytes from a %u-byte buffer\n", buffer.bytes, capacity_);
      std::abort();
    }
    return pf::S_OK;
  }

 private:
  uint32_t capacity_;
};

inline void Play(hxsl::CHxslStrReaderBase* reader, hxsl::CHxslStrFile* file, uint32_t start) {
  if (reader->Open(file, 0, 0) != pf::S_OK) return;
  const uint32_t total = reader->GetTotalSamples();
  if (total == 0 || reader->SetLoop(start % total, start % total) != pf::S_OK) return;
  constexpr uint32_t kCapacity = 8192;
  std::vector<uint8_t> buffer(kCapacity);
  CountingQueue queue(kCapacity);
  hxsl::StreamBufferRecord record;
  int32_t loops = 1;
  int waits = 0;
  for (int i = 0; i < 256; ++i) {
    const pf::HResult hr = reader->Read(&queue, buffer.data(), kCapacity, &record, &loops);
    if (hr == pf::S_FALSE) {
      // The decode thread has not written anything yet; ten seconds without
      // data is a ring that stalled.
      if (++waits > 10000) {
        std::fprintf(stderr, "fuzz: the ring never filled\n");
        std::abort();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --i;
      continue;
    }
    if (hr != pf::S_OK) break;
    if (record.endPosition > total) {
      std::fprintf(stderr, "fuzz: a buffer ends at %u past the total %u\n", record.endPosition, total);
      std::abort();
    }
    if ((record.flags & hxsl::kBufferLast) != 0) break;
  }
  hxsl::StreamInfoRecord info;
  reader->GetInfo(&info);
  reader->IsReady();
  reader->GetFillRatio();
  reader->Close();
}

// Both modes over the same bytes; the start sample comes from the last
// bytes so runs also start inside the stream.
template <typename Reader>
void PlayBothModes(const uint8_t* data, size_t size) {
  uint32_t start = 0;
  if (size >= 4) std::memcpy(&start, data + size - 4, sizeof(start));
  {
    hxsl::CHxslStrFile file;
    file.OpenMemory(data, size);
    Reader reader(nullptr, 0);
    Play(&reader, &file, start);
  }
  {
    DriveBytesFile file(data, size);
    std::vector<uint8_t> ring(48000 * 4);
    Reader reader(ring.data(), static_cast<uint32_t>(ring.size()));
    Play(&reader, &file, start);
  }
}

}  // namespace fuzzstream
