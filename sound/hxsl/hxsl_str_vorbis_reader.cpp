// The Ogg Vorbis stream reader over vorbisfile: the data source callbacks
// read the stream file (undoing the container's transform of its first
// bytes), and the decoder gives 16-bit little-endian signed samples.

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "pf/audio.h"
#include "sound/hxsl/hxsl_str_readers.h"

namespace hxsl {

namespace {

constexpr uint32_t kQovsHeaderBytes = sizeof(QovsHeader);
constexpr uint32_t kBadFile = 9;      // EBADF
constexpr uint32_t kBadValue = 22;    // EINVAL
// OV_HOLE marks a gap in the data; decoding goes on after it. More than a
// few in one pass count as a failure.
constexpr int kHolesPerPass = 8;

}  // namespace

// One and two channels give 0 as well; Open asks for a mask only above two.
uint32_t DefaultChannelMask(uint32_t channels) {
  switch (channels) {
    case 3:
      return 0x7;
    case 4:
      return 0x603;
    case 5:
      return 0x607;
    case 6:
      return 0x60F;
    case 7:
      return 0x70F;
    case 8:
      return 0x63F;
    default:
      return 0;
  }
}

CHxslVorbisStrReader::CHxslVorbisStrReader(void* ringMemory, uint32_t ringMemorySize)
    : CHxslStrReaderBase(ringMemory, ringMemorySize) {
  // The header knows the decoder only as an opaque type, so its byte storage can be checked for
  // size only here, where the type is complete.
  static_assert(sizeof(OggVorbis_File) <= sizeof(decoderStorage_));
}

CHxslVorbisStrReader::~CHxslVorbisStrReader() { Close(); }

// Frees what vorbisfile allocated. The handle itself lives in decoderStorage_, so there is nothing
// to delete, and the null check makes a second call harmless.
void CHxslVorbisStrReader::ClearDecoder() {
  if (decoder_ == nullptr) return;
  ov_clear(decoder_);
  decoder_ = nullptr;
}

void CHxslVorbisStrReader::Close() {
  // The decode thread goes before the decoder it uses.
  StopDecodeThread();
  ClearDecoder();
  ResetShared();
  container_ = false;
  noLoop_ = true;
  layoutFlag_ = false;
  groupCount_ = 1;
}

// Follows fread: the result counts whole items, and 0 means the end of the data unless errno is
// set, which is how vorbisfile tells a failed read from the end. Reads start at filePos_, stop at
// dataSize_, and move filePos_ only on success.
size_t CHxslVorbisStrReader::ReadCallback(void* out, size_t size, size_t count, void* source) {
  auto* reader = static_cast<CHxslVorbisStrReader*>(source);
  if (reader->file_ == nullptr || !reader->file_->IsOpen()) {
    errno = kBadFile;
    return 0;
  }
  if (size == 0 || count == 0) return 0;
  // Keeps size times count from overflowing.
  if (count > SIZE_MAX / size) count = SIZE_MAX / size;
  const uint64_t left = reader->dataSize_ > reader->filePos_ ? reader->dataSize_ - reader->filePos_ : 0;
  uint64_t bytes = std::min<uint64_t>(uint64_t{size} * count, left);
  bytes = std::min<uint64_t>(bytes, 0x7FFFFFFF);
  // Only whole items are read; otherwise filePos_ would move past bytes the returned count leaves
  // out.
  bytes -= bytes % size;
  if (bytes == 0) return 0;
  auto* target = static_cast<uint8_t*>(out);
  const uint64_t at = reader->filePos_;
  if (reader->file_->Read(target, static_cast<uint32_t>(bytes), reader->fileOffset_ + at, nullptr) != kStrFileOk) {
    errno = kBadValue;
    return 0;
  }
  if (reader->container_) {
    // The transform goes by position in the Ogg data, not in the buffer, so it holds after a seek
    // too: a read of 100 bytes at 200 undoes the first 56 and leaves the rest.
    for (uint64_t i = 0; i < bytes && at + i < kQovsTransformedBytes; ++i) {
      target[i] = QovsTransformByte(static_cast<uint32_t>(at + i), target[i]);
    }
  }
  reader->filePos_ += bytes;
  return static_cast<size_t>(bytes / size);
}

// Positions count from the start of the Ogg data, not of the file. A target equal to the size is
// allowed, and a refused seek leaves filePos_ where it was.
int CHxslVorbisStrReader::SeekCallback(void* source, int64_t offset, int whence) {
  auto* reader = static_cast<CHxslVorbisStrReader*>(source);
  const int64_t size = static_cast<int64_t>(reader->dataSize_);
  int64_t target = 0;
  switch (whence) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = static_cast<int64_t>(reader->filePos_) + offset;
      break;
    case SEEK_END:
      if (offset > 0) {
        errno = kBadValue;
        return -1;
      }
      // The offset is zero or negative here: with 1000 bytes, -100 gives 900.
      target = size + offset;
      break;
    default:
      errno = kBadValue;
      return -1;
  }
  if (target < 0 || target > size) {
    errno = kBadValue;
    return -1;
  }
  reader->filePos_ = static_cast<uint64_t>(target);
  return 0;
}

// Does nothing, so that ov_clear leaves the stream file to the reader, which shares it with the
// callbacks.
int CHxslVorbisStrReader::CloseCallback(void*) { return 0; }

long CHxslVorbisStrReader::TellCallback(void* source) {
  return static_cast<long>(static_cast<CHxslVorbisStrReader*>(source)->filePos_);
}

// Tells the container from a plain stream by its first four bytes, sets the byte range the
// callbacks serve, opens the decoder over it, and derives the format, length and loop from what
// the decoder reports. Closing first lets the same reader be opened again.
pf::HResult CHxslVorbisStrReader::Open(CHxslStrFile* file, uint64_t offset, uint32_t size) {
  (void)size;
  Close();
  if (file == nullptr || !file->IsOpen()) return pf::E_FAIL;
  const uint64_t fileSize = file->GetSize();
  // Plain Ogg streams need these 32 bytes too, as the header is read before the kind is known.
  if (offset > fileSize || fileSize - offset < kQovsHeaderBytes) return pf::E_FAIL;
  QovsHeader header{};
  if (file->Read(&header, kQovsHeaderBytes, offset, nullptr) != kStrFileOk) return pf::E_FAIL;
  uint32_t channelMask = 0;
  uint32_t loopStart = 0;
  if (std::memcmp(header.magic, "QOVS", 4) == 0) {
    // The Ogg data the header announces must lie inside the file.
    if (header.dataSize > fileSize - offset - kQovsHeaderBytes) return pf::E_FAIL;
    container_ = true;
    fileOffset_ = offset + kQovsHeaderBytes;
    dataSize_ = header.dataSize;
    noLoop_ = (header.flags & kQovsNoLoop) != 0;
    loopStart = header.loopStart;
    channelMask = header.channelMask;
    layoutFlag_ = (header.flags & kQovsLayout) != 0;
    // Without the flag there is one group; with it, a stored 0 gives 2 and a stored 3 gives 3.
    groupCount_ = (header.flags & kQovsChannelGroups) != 0 ? (header.groupCount == 0 ? 2u : header.groupCount) : 1u;
  } else if (std::memcmp(header.magic, "OggS", 4) == 0) {
    const uint64_t rest = fileSize - offset;
    if (rest >= (uint64_t{1} << 32)) return pf::E_UNEXPECTED;
    container_ = false;
    fileOffset_ = offset;
    dataSize_ = rest;
    noLoop_ = true;
    layoutFlag_ = true;
    groupCount_ = 1;
  } else {
    return pf::E_UNSUPPORTED_TYPE;
  }
  TakeFile(file);
  // The open below already reads through the callbacks, so the file, its range and this position
  // must be set by now.
  filePos_ = 0;

  const ov_callbacks callbacks = {&CHxslVorbisStrReader::ReadCallback, &CHxslVorbisStrReader::SeekCallback,
                                  &CHxslVorbisStrReader::CloseCallback, &CHxslVorbisStrReader::TellCallback};
  auto* decoder = new (decoderStorage_) OggVorbis_File;
  if (ov_open_callbacks(this, decoder, nullptr, 0, callbacks) != 0) {
    // A failed open has already released what it made.
    ReleaseFile();
    return pf::E_FAIL;
  }
  // Set only after a successful open, so that ClearDecoder does not clear a handle whose open
  // failed.
  decoder_ = decoder;
  const vorbis_info* info = ov_info(decoder_, -1);
  if (info == nullptr || info->channels <= 0 || info->rate <= 0) {
    Close();
    return pf::E_FAIL;
  }
  const uint32_t channels = static_cast<uint32_t>(info->channels);
  // Rates and channel counts a format record cannot hold are refused.
  if (channels > 255 || info->rate > 0x7FFFFFFF / 510 ||
      !TenMillisecondsFit(static_cast<uint32_t>(info->rate), channels * 2)) {
    Close();
    return pf::E_FAIL;
  }
  // A plain stream has no header to give a loop, so the first matching comment does: "LOOP=44100"
  // starts the loop at sample 44100 and turns looping on.
  if (!container_) {
    vorbis_comment* comments = ov_comment(decoder_, -1);
    for (int i = 0; comments != nullptr && i < comments->comments; ++i) {
      if (comments->user_comments[i] == nullptr) continue;
      unsigned value = 0;
      if (std::sscanf(comments->user_comments[i], "LOOP=%u", &value) == 1) {
        loopStart = value;
        noLoop_ = false;
        break;
      }
    }
  }

  format_ = StreamFormat{};
  format_.channels = static_cast<uint16_t>(channels);
  format_.samplesPerSecond = static_cast<uint32_t>(info->rate);
  format_.bitsPerSample = 16;
  format_.blockAlign = static_cast<uint16_t>(channels * 2);
  // Cannot overflow: the rate was held to 0x7FFFFFFF / 510, and 510 is the block align of 255
  // channels.
  format_.bytesPerSecond = format_.blockAlign * format_.samplesPerSecond;
  if (channels <= 2) {
    format_.tag = kFormatTagPcm;
  } else {
    const uint32_t mask = channelMask != 0 ? channelMask : DefaultChannelMask(channels);
    // A count without a default mask, such as 10, passes only with a mask from the container or
    // with more than one channel group.
    if (mask == 0 && groupCount_ <= 1) {
      Close();
      return pf::E_FAIL;
    }
    format_.tag = kFormatTagExtensible;
    format_.extraSize = 22;
    format_.validBits = 16;
    format_.channelMask = mask;
    pf::audio::MakeSubFormat(kFormatTagPcm, format_.subFormat);
  }

  const ogg_int64_t total = ov_pcm_total(decoder_, -1);
  // A negative total is a vorbisfile error, and one of 2^32 or more would not fit totalSamples_.
  if (total < 0 || total >= (ogg_int64_t{1} << 32)) {
    Close();
    return pf::E_FAIL;
  }
  totalSamples_ = static_cast<uint32_t>(total);
  // A loop that starts at or past the end has nothing to repeat: the stream
  // plays without one.
  if (loopStart >= totalSamples_) noLoop_ = true;
  loopStart_ = noLoop_ ? 0 : loopStart;
  // The loop runs to the end of the stream: 100000 samples with a loop start of 30000 give a
  // length of 70000.
  loopLength_ = noLoop_ ? 0 : totalSamples_ - loopStart_;
  duration_ = static_cast<float>(totalSamples_) / static_cast<float>(format_.samplesPerSecond);
  return pf::S_OK;
}

// Gives bytes, while loopLength_ counts samples per channel: 70000 in 16-bit stereo give 280000.
uint32_t CHxslVorbisStrReader::GetLoopSize() const {
  // A forged length times the frame size may pass 32 bits; a wrap to 0
  // would read as "no loop" while the reader still loops.
  if (noLoop_ || loopLength_ == 0) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{loopLength_} * GetBlockAlign(), UINT32_MAX));
}

bool CHxslVorbisStrReader::PositionDecoder(uint32_t sample) {
  return decoder_ != nullptr && ov_pcm_seek(decoder_, sample) == 0;
}

// Moves the loop start, puts the decoder at startSample and prepares the ring if the file is not
// in memory. The decode thread is stopped first because it uses the same decoder. A loopStart past
// the end is ignored rather than refused, and a stream without a loop does not gain one.
pf::HResult CHxslVorbisStrReader::SetLoop(uint32_t startSample, uint32_t loopStart) {
  StopDecodeThread();
  pf::os::CScopedLock hold(lock_);
  if (decoder_ == nullptr || startSample >= totalSamples_) return pf::E_FAIL;
  if (loopStart < totalSamples_ && !noLoop_) {
    loopStart_ = loopStart;
    loopLength_ = totalSamples_ - loopStart_;
  }
  ogg_int64_t at = ov_pcm_tell(decoder_);
  if (at < 0) return pf::E_FAIL;
  // A start at 0 straight after Open finds the decoder already there and needs no seek.
  if (at != startSample) {
    if (ov_pcm_seek(decoder_, startSample) != 0) return pf::E_FAIL;
    at = ov_pcm_tell(decoder_);
    // A seek that lands on the end leaves nothing to play.
    if (at < 0 || at >= totalSamples_) return pf::E_FAIL;
  }
  requestedStart_ = startSample;
  actualStart_ = static_cast<uint32_t>(at);
  position_ = actualStart_;
  decodeSample_ = actualStart_;
  decodeFailed_ = false;
  if (file_ == nullptr || file_->IsMemory()) return pf::S_OK;
  // The ring is told how many decoded bytes remain from the actual start, computed in 64 bits
  // because the product can pass 32.
  return SetUpRing(uint64_t{totalSamples_ - actualStart_} * GetBlockAlign());
}

// Returns the bytes of a single ov_read, which may be fewer than asked for; 0 is the end of the
// stream and -1 a failure.
int64_t CHxslVorbisStrReader::Produce(uint8_t* out, uint32_t bytes) {
  if (decoder_ == nullptr) return -1;
  const int request = static_cast<int>(std::min<uint32_t>(bytes, 0x7FFFFFFF));
  for (int holes = 0; holes < kHolesPerPass; ++holes) {
    int section = 0;
    const long n = ov_read(decoder_, reinterpret_cast<char*>(out), request, 0, 2, 1, &section);
    if (n == OV_HOLE) continue;
    if (n < 0) return -1;
    // A chained stream whose link changes the channel count would give
    // samples of another layout than the format says.
    const vorbis_info* info = ov_info(decoder_, -1);
    if (n > 0 && (info == nullptr || info->channels != format_.channels)) return -1;
    return n;
  }
  // Reached after eight holes in a row.
  return -1;
}

// Answers S_FALSE rather than an error and leaves the record untouched.
pf::HResult CHxslVorbisStrReader::SubmitWhole(IStreamBufferQueue*, StreamBufferRecord*) { return pf::S_FALSE; }

}  // namespace hxsl
