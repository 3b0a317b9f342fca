// The RIFF "WAVE" stream reader: PCM or IEEE float samples copied as they
// are, with an optional forward loop from the "smpl" chunk.

#include <algorithm>
#include <cstring>

#include "sound/hxsl/hxsl_str_readers.h"
#include "sound/hxsl/hxsl_str_riff.h"

namespace hxsl {

namespace {

// The 36 fixed bytes of a "smpl" chunk plus its first 24-byte loop record.
constexpr uint32_t kSamplerBytes = 60;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 200000;

// Bits a sample of the tag can have.
bool SampleBitsFit(uint16_t tag, uint16_t bits) {
  if (tag == kFormatTagFloat) return bits == 32;
  return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

CHxslWavStrReader::CHxslWavStrReader(void* ringMemory, uint32_t ringMemorySize)
    : CHxslStrReaderBase(ringMemory, ringMemorySize) {}

CHxslWavStrReader::~CHxslWavStrReader() { Close(); }

void CHxslWavStrReader::Close() { ResetShared(); }

// Collects the chunks into locals and takes the file only after every check has passed, so a
// failed open does not hold on to it. The walk stops at "data": a "smpl" chunk stored after it is
// not seen, and the stream then plays without a loop.
pf::HResult CHxslWavStrReader::Open(CHxslStrFile* file, uint64_t offset, uint32_t size) {
  (void)size;
  Close();
  RiffChunkWalk walk;
  if (const pf::HResult hr = walk.Open(file, offset, "WAVE"); hr != pf::S_OK) return hr;

  // The chunk walk: "fmt " once, "smpl" once, up to "data".
  bool haveFormat = false;
  bool haveSampler = false;
  bool haveData = false;
  // Zeroed because a 16-byte chunk fills only the basic fields; extraSize must then read as 0 for
  // the tag check below.
  StreamFormat format{};
  uint8_t sampler[kSamplerBytes] = {};
  uint64_t dataAt = 0;
  uint32_t dataBytes = 0;
  RiffChunk chunk;
  while (walk.Next(&chunk)) {
    if (chunk.Is("fmt ")) {
      // A format too short for its basic fields cannot be read.
      if (haveFormat || chunk.bytes > sizeof(StreamFormat) || chunk.bytes < 16) return pf::E_FAIL;
      if (file->Read(&format, chunk.bytes, chunk.body, nullptr) != kStrFileOk) return pf::E_FAIL;
      haveFormat = true;
    } else if (chunk.Is("data")) {
      // A data chunk that runs past the file is a truncated file.
      if (!haveFormat || !chunk.inside) return pf::E_FAIL;
      dataAt = chunk.body;
      dataBytes = chunk.bytes;
      haveData = true;
      break;
    } else if (chunk.Is("smpl")) {
      if (haveSampler || chunk.bytes < kSamplerBytes) return pf::E_FAIL;
      if (file->Read(sampler, kSamplerBytes, chunk.body, nullptr) != kStrFileOk) return pf::E_FAIL;
      haveSampler = true;
    }
  }
  if (!haveData) return pf::E_FAIL;

  uint16_t tag = format.tag;
  if (tag == kFormatTagExtensible) {
    // An extensible format must carry exactly 22 extra bytes and other tags none. A tag of 0 marks
    // a mismatch, which the check below refuses.
    tag = format.extraSize == 22 ? SubFormatTag(format.subFormat) : 0;
  } else if (format.extraSize != 0) {
    tag = 0;
  }
  // The block align is the one the channels and sample size make; a format
  // that says otherwise is refused, never divided by.
  if ((tag != kFormatTagPcm && tag != kFormatTagFloat) || format.channels < 1 || format.channels > 8 ||
      format.samplesPerSecond < kMinRate || format.samplesPerSecond > kMaxRate ||
      !SampleBitsFit(tag, format.bitsPerSample) ||
      format.blockAlign != format.channels * format.bitsPerSample / 8 ||
      !TenMillisecondsFit(format.samplesPerSecond, format.blockAlign)) {
    return pf::E_UNEXPECTED;
  }
  format_ = format;
  format_.bytesPerSecond = format_.samplesPerSecond * format_.blockAlign;
  const uint32_t blockAlign = GetBlockAlign();
  // Counts whole blocks: 1002 bytes with a block align of 4 give 250 samples.
  uint32_t total = dataBytes / blockAlign;

  uint32_t loopStart = 0;
  uint32_t loopLength = 0;
  // The loop is used only if the chunk counts at least one loop, carries no extra sampler data,
  // and its first loop has type 0, a forward loop. Otherwise the stream plays through once.
  if (haveSampler && ReadRiffWord(sampler + 28) != 0 && ReadRiffWord(sampler + 32) == 0 &&
      ReadRiffWord(sampler + 40) == 0) {
    const uint32_t first = ReadRiffWord(sampler + 44);
    uint32_t last = ReadRiffWord(sampler + 48);
    // The stored end is the last sample played, so an end equal to the total is one too many and
    // is pulled back.
    if (last == total && total != 0) last = total - 1;
    // The sum is widened so that a last of 0xFFFFFFFF cannot wrap to 0 and pass.
    if (first >= total || last < first || uint64_t{last} + 1 > total) return pf::E_UNEXPECTED;
    loopStart = first;
    // Both ends count: 100 to 299 is 200 samples. The stream then ends with its loop, at 300
    // samples, and data after that is dropped.
    loopLength = last - first + 1;
    total = last + 1;
    dataBytes = total * blockAlign;
  }
  TakeFile(file);
  fileOffset_ = dataAt;
  dataSize_ = dataBytes;
  filePos_ = 0;
  totalSamples_ = total;
  loopStart_ = loopStart;
  loopLength_ = loopLength;
  duration_ = static_cast<float>(total) / static_cast<float>(format_.samplesPerSecond);
  return pf::S_OK;
}

// PCM needs no decoder state, so moving the file position is enough. The very end is accepted, and
// Produce then returns 0.
bool CHxslWavStrReader::PositionDecoder(uint32_t sample) {
  const uint64_t at = uint64_t{sample} * GetBlockAlign();
  if (at > dataSize_) return false;
  filePos_ = at;
  return true;
}

// Sets the start and, for a stream that already loops, a new loop start; a loopStart past the end
// leaves the loop as it was.
pf::HResult CHxslWavStrReader::SetLoop(uint32_t startSample, uint32_t loopStart) {
  StopDecodeThread();
  pf::os::CScopedLock hold(lock_);
  if (file_ == nullptr) return pf::E_FAIL;
  if (loopStart < totalSamples_ && loopLength_ != 0) {
    // The loop end stays the stream's end.
    loopStart_ = loopStart;
    loopLength_ = totalSamples_ - loopStart_;
  }
  const uint32_t blockAlign = GetBlockAlign();
  const uint64_t at = uint64_t{startSample} * blockAlign;
  if (at >= dataSize_) return pf::E_FAIL;
  filePos_ = at;
  requestedStart_ = actualStart_ = position_ = decodeSample_ = startSample;
  decodeFailed_ = false;
  if (file_->IsMemory()) return pf::S_OK;
  // The ring must hold at least half a second: 88200 bytes at 44100 Hz with a block align of 4.
  // Files in memory have returned before this.
  if (uint64_t{ringMemorySize_} < uint64_t{format_.samplesPerSecond} * blockAlign / 2) return pf::E_FAIL;
  return SetUpRing(dataSize_ - filePos_);
}

// Returns 0 at the end of the data and -1 for a closed file or a failed read. The position moves
// only after a good read.
int64_t CHxslWavStrReader::Produce(uint8_t* out, uint32_t bytes) {
  if (file_ == nullptr || !file_->IsOpen()) return -1;
  const uint64_t left = dataSize_ > filePos_ ? dataSize_ - filePos_ : 0;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(bytes, left));
  if (n == 0) return 0;
  if (file_->Read(out, n, fileOffset_ + filePos_, nullptr) != kStrFileOk) return -1;
  filePos_ += n;
  return n;
}

pf::HResult CHxslWavStrReader::SubmitWhole(IStreamBufferQueue* voice, StreamBufferRecord* record) {
  if (file_ == nullptr || !file_->IsMemory() || record == nullptr) return pf::E_FAIL;
  const uint8_t* data = file_->GetPointer(fileOffset_);
  if (data == nullptr) return pf::E_FAIL;
  // Passes a pointer into the file's own memory, not a copy. The last argument is null because
  // plain samples need no packet table.
  return SubmitWholeData(voice, record, data, dataSize_, actualStart_, nullptr);
}

}  // namespace hxsl
