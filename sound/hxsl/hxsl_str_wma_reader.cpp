// The RIFF "XWMA" stream reader: packets handed over as they are, one per
// buffer, with the packet table the voice decodes them by.

#include <algorithm>
#include <cstring>

#include "sound/hxsl/hxsl_str_readers.h"
#include "sound/hxsl/hxsl_str_riff.h"

namespace hxsl {

namespace {

constexpr uint32_t kWmaMinRate = 1000;
constexpr uint32_t kWmaMaxRate = 200000;
constexpr uint32_t kWmaMinRingPackets = 16;
constexpr uint16_t kWmaTag2 = 0x161;
constexpr uint16_t kWmaTag3 = 0x162;

}  // namespace

CHxslWmaStrReader::CHxslWmaStrReader(void* ringMemory, uint32_t ringMemorySize)
    : CHxslStrReaderBase(ringMemory, ringMemorySize) {}

CHxslWmaStrReader::~CHxslWmaStrReader() { Close(); }

// table_ may point into the file's memory, so it is dropped along with the file; SetLoop, Read and
// SubmitWhole refuse to run while it is null.
void CHxslWmaStrReader::Close() {
  ResetShared();
  table_ = nullptr;
  packetCount_ = tableBytes_ = packet_ = 0;
  wmaActualStart_ = wmaRequestedStart_ = 0;
}

// Needs "fmt " and "dpds" ahead of "data", then checks that the table and the data agree on the
// number of packets. The table is used in place for a memory file and copied to the start of the
// ring memory for others.
pf::HResult CHxslWmaStrReader::Open(CHxslStrFile* file, uint64_t offset, uint32_t size) {
  (void)size;
  Close();
  RiffChunkWalk walk;
  if (const pf::HResult hr = walk.Open(file, offset, "XWMA"); hr != pf::S_OK) return hr;
  bool haveFormat = false;
  bool haveTable = false;
  bool haveData = false;
  StreamFormat format{};
  uint64_t tableAt = 0;
  uint32_t tableBytes = 0;
  uint64_t dataAt = 0;
  uint32_t dataBytes = 0;
  RiffChunk chunk;
  // Every chunk used must lie inside the file.
  while (walk.Next(&chunk)) {
    if (chunk.Is("fmt ")) {
      if (haveFormat || chunk.bytes > sizeof(StreamFormat) || chunk.bytes < 16 || !chunk.inside) return pf::E_FAIL;
      if (file->Read(&format, chunk.bytes, chunk.body, nullptr) != kStrFileOk) return pf::E_FAIL;
      haveFormat = true;
    } else if (chunk.Is("dpds")) {
      if (haveTable || chunk.bytes < 4 || chunk.bytes % 4 != 0 || !chunk.inside) return pf::E_FAIL;
      tableAt = chunk.body;
      tableBytes = chunk.bytes;
      haveTable = true;
    } else if (chunk.Is("data")) {
      if (!haveFormat || !haveTable || !chunk.inside) return pf::E_FAIL;
      dataAt = chunk.body;
      dataBytes = chunk.bytes;
      haveData = true;
      break;
    }
  }
  if (!haveData) return pf::E_FAIL;
  uint16_t tag = format.tag;
  // The tag is the first two bytes of the subformat, low byte first: 0x61, 0x01 give 0x161.
  if (tag == kFormatTagExtensible) tag = static_cast<uint16_t>(format.subFormat[0] | (format.subFormat[1] << 8));
  const uint32_t packets = tableBytes / 4;
  // The table has one 4-byte entry per packet, so 100 entries with a block align of 2230 need
  // exactly 223000 data bytes. The upper limit on the block align keeps a packet within one stream
  // buffer.
  if (format.channels < 1 || format.channels > 6 || (tag != kWmaTag2 && tag != kWmaTag3) ||
      format.samplesPerSecond < kWmaMinRate || format.samplesPerSecond > kWmaMaxRate || format.blockAlign == 0 ||
      format.blockAlign > kStreamBufferBytes || uint64_t{packets} * format.blockAlign != dataBytes) {
    return pf::E_UNEXPECTED;
  }
  format_ = format;
  uint32_t last = 0;
  if (file->IsMemory()) {
    table_ = reinterpret_cast<const uint32_t*>(file->GetPointer(tableAt));
    if (table_ == nullptr) return pf::E_FAIL;
  } else if (ringMemory_ != nullptr) {
    // The table must leave room behind it, because SetLoop places the packet ring there.
    if (ringMemorySize_ <= tableBytes) return pf::E_FAIL;
    if (file->Read(ringMemory_, tableBytes, tableAt, nullptr) != kStrFileOk) return pf::E_FAIL;
    table_ = reinterpret_cast<const uint32_t*>(ringMemory_);
  } else {
    // With no ring memory only the last entry is read, which is enough for the length. table_
    // stays null, so such a reader can describe the stream but not play it.
    if (file->Read(&last, 4, tableAt + tableBytes - 4, nullptr) != kStrFileOk) return pf::E_FAIL;
  }
  if (table_ != nullptr) {
    // The counts must not fall: a packet's decoded size is the difference.
    for (uint32_t k = 1; k < packets; ++k) {
      if (Entry(k) < Entry(k - 1)) return pf::E_UNEXPECTED;
    }
    last = Entry(packets - 1);
  }
  TakeFile(file);
  packetCount_ = packets;
  tableBytes_ = tableBytes;
  fileOffset_ = dataAt;
  dataSize_ = dataBytes;
  filePos_ = 0;
  // The table counts decoded bytes of 16-bit samples: 400000 in stereo are 100000 samples.
  totalSamples_ = last / PcmBlockAlign();
  duration_ = static_cast<float>(totalSamples_) / static_cast<float>(format_.samplesPerSecond);
  return pf::S_OK;
}

// Finds the packet that holds startSample and places the file there. Packets start only at their
// own boundaries, so Read skips the samples ahead of the start.
pf::HResult CHxslWmaStrReader::SetLoop(uint32_t startSample, uint32_t loopStart) {
  (void)loopStart;
  StopDecodeThread();
  pf::os::CScopedLock hold(lock_);
  if (table_ == nullptr || file_ == nullptr) return pf::E_FAIL;
  const uint64_t startBytes = uint64_t{startSample} * PcmBlockAlign();
  // Looks for the first packet that ends past the start. With stereo entries 8192, 16384 and
  // 24576, sample 3000 is byte 12000, which gives packet 1.
  uint32_t k = 0;
  while (k < packetCount_ && Entry(k) <= startBytes) ++k;
  if (k >= packetCount_) return pf::E_FAIL;
  packet_ = k;
  filePos_ = uint64_t{k} * format_.blockAlign;
  // Holds the requested sample, not the packet's first one; Read takes the difference as the part
  // to skip.
  wmaRequestedStart_ = wmaActualStart_ = position_ = startSample;
  if (file_->IsMemory()) return pf::S_OK;
  const uint32_t packetBytes = format_.blockAlign;
  // The ring starts behind the table, which Read still needs while packets stream in.
  uint8_t* ring = ringMemory_ + tableBytes_;
  uint32_t size = ringMemorySize_ - tableBytes_;
  // Trimmed so that the ring holds a whole number of packets.
  size -= size % packetBytes;
  if (size / packetBytes < kWmaMinRingPackets) return pf::E_FAIL;
  return SetUpRingAt(ring, size, dataSize_ - filePos_, packetBytes);
}

// Refuses, as there is no loop to jump back to; a new start goes through SetLoop and the packet
// table.
bool CHxslWmaStrReader::PositionDecoder(uint32_t) { return false; }

// Copies packets without decoding them. A failed read gives 0 here, where the other readers give
// -1.
int64_t CHxslWmaStrReader::Produce(uint8_t* out, uint32_t bytes) {
  if (file_ == nullptr || !file_->IsOpen()) return 0;
  const uint64_t left = dataSize_ > filePos_ ? dataSize_ - filePos_ : 0;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(bytes, left));
  // A packet stream that cannot be read ends there: silence is no packet.
  if (n == 0 || file_->Read(out, n, fileOffset_ + filePos_, nullptr) != kStrFileOk) return 0;
  filePos_ += n;
  return n;
}

// Hands over one packet a call: takes it from the ring or the file's memory, fills in the record,
// submits it, and only then moves on. S_FALSE with nothing submitted means that the ring does not
// hold a whole packet yet. The loop counter is unused.
pf::HResult CHxslWmaStrReader::Read(IStreamBufferQueue* voice, uint8_t* buffer, uint32_t capacity,
                                    StreamBufferRecord* record, int32_t*) {
  const uint32_t packetBytes = format_.blockAlign;
  if (buffer == nullptr || record == nullptr || table_ == nullptr || packetBytes == 0 || capacity < packetBytes) {
    return pf::E_FAIL;
  }
  uint32_t flags = 0;
  {
    pf::os::CScopedLock hold(lock_);
    if (packet_ >= packetCount_) return pf::E_FAIL;
    const uint32_t k = packet_;
    const uint32_t before = k == 0 ? 0 : Entry(k - 1);
    // Entries are cumulative, so the size is the step from the one before: 8192 to 16384 is 8192
    // bytes, or 2048 stereo samples. Open refused falling entries, so this cannot wrap.
    const uint32_t decoded = Entry(k) - before;
    const uint32_t pcm = PcmBlockAlign();
    uint32_t samples = decoded / pcm;
    uint32_t endSample = Entry(k) / pcm;
    // An earlier packet also counts as the last when those after it add no samples.
    if (endSample >= totalSamples_ || k + 1 == packetCount_) {
      samples -= endSample > totalSamples_ ? endSample - totalSamples_ : 0;
      endSample = totalSamples_;
      flags |= kBufferLast;
    }
    const uint32_t first = before / pcm;
    // Only a start inside the packet skips anything: sample 3000 in a packet that begins at 2048
    // skips 952 and plays 1096 of 2048.
    const uint32_t playBegin = position_ > first ? std::min(position_ - first, samples) : 0;
    const bool ringMode = GetRingState() != kRingNone;
    if (ringMode) {
      // Only peeked at, so that the packet is still in the ring if the voice refuses it.
      if (!PeekRing(buffer, packetBytes)) {
        // A finished ring short of a packet never fills again.
        return GetRingState() == kRingFinished ? pf::E_FAIL : pf::S_FALSE;
      }
    } else {
      const uint8_t* data = file_->GetPointer(fileOffset_ + uint64_t{k} * packetBytes);
      if (data == nullptr) return pf::E_FAIL;
      std::memcpy(buffer, data, packetBytes);
    }
    record->packetCount = 1;
    record->decodedBytes = decoded;
    record->sampleCount = samples - playBegin;
    record->flags = static_cast<uint8_t>(flags);
    record->endPosition = endSample;
    // The release store comes after the record's other fields, so a thread that sees the state
    // through an acquire load sees them too.
    record->state.store(1, std::memory_order_release);
    StreamSourceBuffer source;
    source.flags = (flags & kBufferLast) != 0 ? kBufferEndOfStream : 0;
    source.bytes = packetBytes;
    source.data = buffer;
    source.playBegin = playBegin;
    source.playLength = samples - playBegin;
    source.context = record;
    // The table counts from the start of the stream, so a single packet is described by its own
    // decoded size instead.
    wmaBuffer_.decodedBytes = &record->decodedBytes;
    wmaBuffer_.packetCount = 1;
    source.wma = &wmaBuffer_;
    // Having no voice is not a failure: the result is S_FALSE and the packet still counts as
    // handed over.
    const pf::HResult result = voice != nullptr ? voice->SubmitSourceBuffer(source) : pf::S_FALSE;
    if (pf::Failed(result)) {
      // Nothing moves on a refused packet: the retry submits the same one.
      record->state.store(0, std::memory_order_release);
      return result;
    }
    if (ringMode) ConsumeRing(packetBytes);
    ++packet_;
    // The next packet begins at this sample, so nothing of it is skipped.
    position_ = endSample;
    return result;
  }
}

// Submits all packets as one buffer, so here the whole cumulative table serves as the description.
pf::HResult CHxslWmaStrReader::SubmitWhole(IStreamBufferQueue* voice, StreamBufferRecord* record) {
  if (file_ == nullptr || !file_->IsMemory() || record == nullptr || table_ == nullptr) return pf::E_FAIL;
  const uint8_t* data = file_->GetPointer(fileOffset_);
  if (data == nullptr) return pf::E_FAIL;
  record->packetCount = packetCount_;
  wmaBuffer_.decodedBytes = table_;
  wmaBuffer_.packetCount = packetCount_;
  return SubmitWholeData(voice, record, data, dataSize_, wmaActualStart_, &wmaBuffer_);
}

}  // namespace hxsl
