/*
 * Feeds a streaming voice from a file or from memory. The holder picks a reader by the first
 * twelve bytes of the stream, builds it in its own storage and opens it; Seek then restarts it
 * through SetLoop. With a ring, the decode thread repeats FillRing until there is no room, Read
 * copies from the other end, and ConsumeRing wakes the thread again. Without one, Read calls the
 * decoder itself. The two sides meet in the ring counters and state under the reader's lock, and a
 * play position moves only once the voice has taken the buffer.
 */
#include "sound/hxsl/hxsl_str_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "pf/com.h"
#include "pf/os/wait.h"
#include "sound/hxsl/hxsl_str_readers.h"

namespace hxsl {

namespace {

constexpr uint32_t kDecodeThreadStack = 0x10000;
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

// The first two bytes hold the tag, low byte first, and count only when the other fourteen match
// the tail: 03 00 before a matching tail gives 3, kFormatTagFloat.
uint16_t SubFormatTag(const uint8_t subFormat[16]) {
  if (std::memcmp(subFormat + 2, kSubFormatTail, sizeof(kSubFormatTail)) != 0) return 0;
  return static_cast<uint16_t>(subFormat[0] | (subFormat[1] << 8));
}

// --- Reader base ---

CHxslStrReaderBase::CHxslStrReaderBase(void* ringMemory, uint32_t ringMemorySize)
    : ringMemory_(static_cast<uint8_t*>(ringMemory)), ringMemorySize_(ringMemory != nullptr ? ringMemorySize : 0) {}

// The derived part is already gone here, and a running decode thread would still call its Produce.
// The holder therefore calls Close before destroying a reader. The thread is stopped before the
// file is given back because it may be reading from it.
CHxslStrReaderBase::~CHxslStrReaderBase() {
  StopDecodeThread();
  ReleaseFile();
}

// Overwrites file_ without giving back a use already held, so a reader must release its old file
// first.
void CHxslStrReaderBase::TakeFile(CHxslStrFile* file) {
  file_ = file;
  StreamFileUse(file_);
}

void CHxslStrReaderBase::ReleaseFile() {
  if (file_ == nullptr) return;
  StreamFileUnuse(file_);
  file_ = nullptr;
}

// The data is submitted from its first byte and the start is expressed as a play range: with 48000
// samples and a start of 8000, playBegin is 8000 and playLength 40000. The start must not exceed
// the total, since the subtraction is unsigned.
pf::HResult CHxslStrReaderBase::SubmitWholeData(IStreamBufferQueue* voice, StreamBufferRecord* record,
                                                const uint8_t* data, uint64_t bytes, uint32_t start,
                                                const StreamWmaBuffer* wma) {
  record->flags = kBufferLast;
  record->sampleCount = totalSamples_ - start;
  record->endPosition = totalSamples_;
  // Marked queued before the submit: the voice's callback changes this byte from the audio thread,
  // and a store made afterwards could overwrite its newer state.
  record->state.store(1, std::memory_order_release);
  if (voice == nullptr) return pf::S_FALSE;
  StreamSourceBuffer source;
  source.flags = kBufferEndOfStream;
  source.bytes = static_cast<uint32_t>(bytes);
  source.data = data;
  source.playBegin = start;
  source.playLength = totalSamples_ - start;
  source.context = record;
  source.wma = wma;
  const pf::HResult result = voice->SubmitSourceBuffer(source);
  if (pf::Failed(result)) record->state.store(0, std::memory_order_release);
  return result;
}

void CHxslStrReaderBase::ResetShared() {
  // Joined before the lock is taken, because the thread needs that lock to notice the quit flag.
  // After the join, nothing decodes into the ring or reads the file while both are dropped.
  StopDecodeThread();
  pf::os::CScopedLock hold(lock_);
  ring_ = nullptr;
  ringSize_ = ringWrite_ = ringRead_ = 0;
  ringAvailable_.store(0, std::memory_order_release);
  ringUnread_.store(0, std::memory_order_release);
  ReleaseFile();
  filePos_ = dataSize_ = fileOffset_ = 0;
  format_ = StreamFormat{};
  totalSamples_ = loopStart_ = loopLength_ = 0;
  duration_ = 0.0f;
  position_ = requestedStart_ = actualStart_ = 0;
  decodeSample_ = 0;
  decodeFailed_ = false;
}

// Without an open file the record stays as the caller left it, so the holder clears it beforehand.
void CHxslStrReaderBase::GetInfo(StreamInfoRecord* record) const {
  if (record == nullptr || file_ == nullptr) return;
  record->zero = 0;
  record->channels = static_cast<uint8_t>(format_.channels);
  record->marker = 255;
  record->sampleRate = format_.samplesPerSecond;
  record->totalSamples = totalSamples_;
  record->loopStart = GetLoopStart();
  record->lastSample = totalSamples_ - 1;
}

// A ring of 262144 bytes with 65536 available gives 0.25. When the whole rest fits the ring, reads
// do not lower the available count, so the ratio then shows decoding progress.
float CHxslStrReaderBase::GetFillRatio() {
  if (file_ == nullptr) return 0.0f;
  const uint32_t state = GetRingState();
  if (file_->IsMemory() || state == kRingFinished) return 1.0f;
  if ((state == kRingStreaming || state == kRingWhole) && ringSize_ != 0) {
    return static_cast<float>(GetRingAvailable()) / static_cast<float>(ringSize_);
  }
  return 0.0f;
}

// Either limit is enough: the ring 90 percent full, or five seconds decoded. For 44100 Hz 16-bit
// stereo, five seconds are 882000 bytes, so a 1048576-byte ring is ready by time first, while a
// 524288-byte ring is ready by its fill. A finished or absent ring has nothing to wait for.
bool CHxslStrReaderBase::IsReady() {
  if (file_ == nullptr || file_->IsMemory()) return true;
  const uint32_t state = GetRingState();
  if (state != kRingStreaming && state != kRingWhole) return true;
  const double available = GetRingAvailable();
  if (ringSize_ != 0 && available / ringSize_ >= 0.9) return true;
  const double bytesPerSecond = static_cast<double>(format_.samplesPerSecond) * GetBlockAlign();
  return bytesPerSecond > 0.0 && available / bytesPerSecond >= 5.0;
}

void CHxslStrReaderBase::WakeDecodeThread() {
  if (wakeEvent_) wakeEvent_->Set();
}

pf::HResult CHxslStrReaderBase::SetUpRing(uint64_t restBytes) {
  return SetUpRingAt(ringMemory_, ringMemorySize_, restBytes, GetBlockAlign());
}

pf::HResult CHxslStrReaderBase::SetUpRingAt(uint8_t* ring, uint32_t bytes, uint64_t restBytes, uint32_t unit) {
  if (ring == nullptr || unit == 0) return pf::E_FAIL;
  // Rounded down so that no unit straddles the end of the ring: 65536 bytes with a unit of 6
  // become 65532.
  uint32_t size = bytes - bytes % unit;
  if (size == 0) return pf::E_FAIL;
  uint32_t state = kRingStreaming;
  // A looping stream never counts as whole, since its data comes round again and needs a ring that
  // is refilled.
  if (loopLength_ == 0 && restBytes <= size) {
    size = static_cast<uint32_t>(restBytes);
    state = kRingWhole;
  }
  ring_ = ring;
  ringSize_ = size;
  ringWrite_ = ringRead_ = 0;
  ringAvailable_.store(0, std::memory_order_release);
  ringUnread_.store(0, std::memory_order_release);
  if (size == 0) {
    // Nothing is left to decode.
    ringState_.store(kRingFinished, std::memory_order_release);
    return pf::S_OK;
  }
  // State, quit flag and event must be in place before the thread is created, as it uses them at
  // once. The event starts signalled, so the first fill needs no wake. The caller's lock keeps
  // that fill waiting until the caller is done.
  ringState_.store(state, std::memory_order_release);
  quit_.store(false, std::memory_order_release);
  wakeEvent_.emplace(false, true);
  decodeThread_ = pf::os::CThread::Create(&CHxslStrReaderBase::DecodeThreadMain, this, kDecodeThreadStack, false);
  if (decodeThread_ == nullptr) {
    wakeEvent_.reset();
    ringState_.store(kRingNone, std::memory_order_release);
    return pf::E_FAIL;
  }
  return pf::S_OK;
}

// Must be called without the reader's lock: the woken thread takes it before it looks at the quit
// flag, so a caller holding it would wait for ever. The flag is set before the event so the wake
// finds it, and the event is destroyed only after the join. Calling it again is harmless.
void CHxslStrReaderBase::StopDecodeThread() {
  if (decodeThread_ != nullptr) {
    quit_.store(true, std::memory_order_release);
    wakeEvent_->Set();
    decodeThread_->Wait(pf::os::kInfinite);
    decodeThread_->Release();
    decodeThread_ = nullptr;
  }
  wakeEvent_.reset();
  ringState_.store(kRingNone, std::memory_order_release);
}

uint32_t CHxslStrReaderBase::DecodeThreadMain(void* self) {
  auto* reader = static_cast<CHxslStrReaderBase*>(self);
  pf::com::Initialize(true);
  while (!reader->quit_.load(std::memory_order_acquire)) {
    pf::os::WaitOne(&*reader->wakeEvent_, pf::os::kInfinite);
    pf::os::CScopedLock hold(reader->lock_);
    // Checked again because the stop may have come while the thread slept or waited for the lock.
    if (reader->quit_.load(std::memory_order_acquire)) break;
    // While room is left the thread signals itself instead of looping inside, which frees the lock
    // between passes so a Read can get in. Otherwise it sleeps until a consume or an explicit
    // wake.
    if (reader->FillRing() != 0 && reader->GetRingState() != kRingFinished) reader->wakeEvent_->Set();
  }
  pf::com::Uninitialize();
  return 0;
}

// Limited to the samples the decoder still owes: at sample 900 of 1000 with 4-byte frames, at most
// 400 bytes. At or past the total it returns 0, which FillRing takes as the end of the data.
int64_t CHxslStrReaderBase::ProduceSilence(uint8_t* out, uint32_t bytes) {
  const uint32_t blockAlign = GetBlockAlign();
  const uint64_t left = decodeSample_ < totalSamples_ ? uint64_t{totalSamples_ - decodeSample_} * blockAlign : 0;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(bytes, left));
  std::memset(out, 0, n);
  return n;
}

int32_t CHxslStrReaderBase::FillRing() {
  const uint32_t state = GetRingState();
  if ((state != kRingStreaming && state != kRingWhole) || ringSize_ == 0) return 0;
  const uint32_t blockAlign = FillUnit();
  if (blockAlign == 0) return 0;
  const uint32_t available = GetRingAvailable();
  // The contiguous free part after the write position.
  uint32_t room = state == kRingStreaming ? std::min(ringSize_ - available, ringSize_ - ringWrite_)
                                          : ringSize_ - ringWrite_;
  room = std::min(room, kRingFillStep);
  room -= room % blockAlign;
  if (room == 0) {
    if (state == kRingWhole) ringState_.store(kRingFinished, std::memory_order_release);
    return 0;
  }
  uint8_t* out = ring_ + ringWrite_;
  // Decoding runs without the lock so a Read need not wait for it. The bytes written here are not
  // yet in the unread count, and reads take only counted bytes.
  lock_.Leave();
  // A failure sticks: later passes give silence without asking the decoder, until a successful
  // PositionDecoder or a reset clears the flag.
  int64_t produced = decodeFailed_ ? -1 : Produce(out, room);
  if (produced < 0) {
    decodeFailed_ = true;
    produceFailures_.fetch_add(1, std::memory_order_acq_rel);
    produced = ProduceSilence(out, room);
  }
  // A producer never gives more than asked or part of a frame.
  produced = std::min<int64_t>(produced, room);
  produced -= produced % blockAlign;
  if (produced == 0 && PadsEarlyEnd() && decodeSample_ < totalSamples_) {
    // The data ended before the stream's length (a hole in the data, a
    // short last page): silence up to the length, so the reads reach the
    // end and a loop jumps where the reads expect it.
    produceFailures_.fetch_add(1, std::memory_order_acq_rel);
    produced = ProduceSilence(out, room);
    produced -= produced % blockAlign;
  }
  lock_.Enter();
  if (produced == 0) {
    if (loopLength_ != 0 && state == kRingStreaming) {
      // The next pass continues at the loop start.
      decodeFailed_ = !PositionDecoder(loopStart_);
      decodeSample_ = loopStart_;
      return 1;
    }
    ringState_.store(kRingFinished, std::memory_order_release);
    return 0;
  }
  const uint32_t bytes = static_cast<uint32_t>(produced);
  if (GetBlockAlign() != 0) decodeSample_ += bytes / GetBlockAlign();
  ringWrite_ = (ringWrite_ + bytes) % ringSize_;
  // A whole ring filled to its end would wrap to 0 and look empty, and the next pass would
  // overwrite unread data. Keeping the position at the ring size makes the next room 0.
  if (state == kRingWhole && ringWrite_ == 0) ringWrite_ = ringSize_;
  ringUnread_.fetch_add(bytes, std::memory_order_acq_rel);
  const uint32_t now = ringAvailable_.fetch_add(bytes, std::memory_order_acq_rel) + bytes;
  if (now < ringSize_) return 1;
  if (state == kRingWhole) ringState_.store(kRingFinished, std::memory_order_release);
  return 0;
}

// Asks repeatedly, since a decoder may return less than requested. It does not advance
// decodeSample_.
void CHxslStrReaderBase::ProduceDirect(uint8_t* out, uint32_t bytes) {
  uint32_t done = 0;
  while (done < bytes && !decodeFailed_) {
    const int64_t n = Produce(out + done, bytes - done);
    if (n <= 0) {
      // The decoder ended early or failed: the rest of this buffer is
      // silence rather than a read loop that never ends.
      if (n < 0) decodeFailed_ = true;
      produceFailures_.fetch_add(1, std::memory_order_acq_rel);
      break;
    }
    done += static_cast<uint32_t>(std::min<int64_t>(n, bytes - done));
  }
  if (done < bytes) std::memset(out + done, 0, bytes - done);
}

bool CHxslStrReaderBase::PeekRing(uint8_t* out, uint32_t bytes) const {
  if (ringSize_ == 0 || ringUnread_.load(std::memory_order_acquire) < bytes) return false;
  // A read across the end takes two copies: 300 bytes from position 900 of a 1000-byte ring are
  // 100 from the end and 200 from the front.
  const uint32_t first = std::min(bytes, ringSize_ - ringRead_);
  std::memcpy(out, ring_ + ringRead_, first);
  if (first < bytes) std::memcpy(out + first, ring_, bytes - first);
  return true;
}

// Needs a ring of non-zero size and no more bytes than are unread. The thread is woken only below
// half full, so it refills in larger runs rather than after every buffer.
void CHxslStrReaderBase::ConsumeRing(uint32_t bytes) {
  ringRead_ = (ringRead_ + bytes) % ringSize_;
  ringUnread_.fetch_sub(bytes, std::memory_order_acq_rel);
  if (GetRingState() == kRingStreaming) ringAvailable_.fetch_sub(bytes, std::memory_order_acq_rel);
  if (GetRingAvailable() < ringSize_ / 2 && GetRingState() != kRingFinished) WakeDecodeThread();
}

bool CHxslStrReaderBase::CopyFromRing(uint8_t* out, uint32_t bytes) {
  if (!PeekRing(out, bytes)) return false;
  ConsumeRing(bytes);
  return true;
}

pf::HResult CHxslStrReaderBase::Read(IStreamBufferQueue* voice, uint8_t* buffer, uint32_t capacity,
                                     StreamBufferRecord* record, int32_t* loopCounter) {
  const uint32_t blockAlign = GetBlockAlign();
  if (buffer == nullptr || record == nullptr || blockAlign == 0 || format_.samplesPerSecond == 0) {
    return pf::E_FAIL;
  }
  uint64_t frames = capacity / blockAlign;
  // Refuses buffers under 10 ms, judged by capacity and not by what the ring holds: at 48000 Hz,
  // fewer than 480 frames.
  if (static_cast<double>(frames) / format_.samplesPerSecond < 0.01) return pf::E_FAIL;

  uint32_t flags = 0;
  uint64_t end = 0;
  uint32_t bytes = 0;
  bool ringMode = false;
  int32_t counterAfter = loopCounter != nullptr ? *loopCounter : 0;
  {
    pf::os::CScopedLock hold(lock_);
    const uint32_t state = GetRingState();
    ringMode = state != kRingNone;
    if (ringMode) frames = std::min<uint64_t>(frames, ringUnread_.load(std::memory_order_acquire) / blockAlign);
    end = position_ + frames;
    const uint64_t loopEnd = uint64_t{loopStart_} + loopLength_;
    const int32_t counter = loopCounter != nullptr ? *loopCounter : 0;
    // A counter of -1 loops without end, and a null or zero one plays through. With a loop from
    // 1000 to 5000, position 4500 and 1000 frames, the ring already holds 500 frames from the loop
    // start after the first 500, so the position becomes 1500. Direct mode cuts the buffer to 500
    // frames and continues at 1000.
    if (loopLength_ != 0 && end >= loopEnd && counter != 0) {
      if (counter != -1) counterAfter = counter - 1;
      flags |= kBufferLoopJump;
      if (ringMode) {
        // One jump a buffer: the ring repeats a loop shorter than the
        // buffer several times over, and a buffer taking more than one
        // pass would end past the stream's end.
        const uint64_t most = loopEnd - position_ + loopLength_ - 1;
        if (frames > most) {
          frames = most;
          end = position_ + frames;
        }
        end -= loopLength_;
      } else {
        frames = loopEnd > position_ ? loopEnd - position_ : 0;
        end = loopStart_;
      }
    } else if (end >= totalSamples_) {
      frames = totalSamples_ > position_ ? totalSamples_ - position_ : 0;
      end = totalSamples_;
      flags |= kBufferLast;
    }
    // S_FALSE means the thread has not decoded enough yet, and the caller can try again.
    if (ringMode && frames == 0) {
      // A finished ring with nothing left before the end never fills again.
      return state == kRingFinished ? pf::E_FAIL : pf::S_FALSE;
    }
    record->sampleCount = static_cast<uint32_t>(frames);
    bytes = static_cast<uint32_t>(frames * blockAlign);
    if (ringMode) {
      // Copied without consuming, so that the bytes are still there if the voice refuses the
      // buffer.
      PeekRing(buffer, bytes);
    } else {
      ProduceDirect(buffer, bytes);
      if ((flags & kBufferLoopJump) != 0) {
        decodeFailed_ = !PositionDecoder(loopStart_);
        decodeSample_ = loopStart_;
      }
    }
    record->flags = static_cast<uint8_t>(flags);
    record->endPosition = static_cast<uint32_t>(end);
    record->state.store(1, std::memory_order_release);
  }
  pf::HResult result = pf::S_FALSE;
  // The voice is called outside the reader's lock, which lets the decode thread go on meanwhile.
  // The record is filled and marked queued by now because the callback may run during the submit.
  if (voice != nullptr) {
    StreamSourceBuffer source;
    source.flags = (flags & kBufferLast) != 0 ? kBufferEndOfStream : 0;
    source.bytes = bytes;
    source.data = buffer;
    source.context = record;
    result = voice->SubmitSourceBuffer(source);
  }
  pf::os::CScopedLock hold(lock_);
  if (pf::Failed(result)) {
    // Nothing moves on a refused buffer: the retry submits the same audio.
    record->state.store(0, std::memory_order_release);
    // Direct decoding has already moved the decoder past this buffer, so it is set back to the
    // unchanged play position. The ring needs nothing, as its bytes were only peeked.
    if (!ringMode) {
      decodeFailed_ = !PositionDecoder(position_);
      decodeSample_ = position_;
    }
    return result;
  }
  if (ringMode) ConsumeRing(bytes);
  position_ = static_cast<uint32_t>(end);
  if (loopCounter != nullptr) *loopCounter = counterAfter;
  return result;
}

// --- Reader holder ---

StreamReaderHolder::StreamReaderHolder() = default;

StreamReaderHolder::~StreamReaderHolder() { CloseReader(); }

// The pointer is taken under the lock, so later callers find no reader, and the closing, which can
// wait for the decode thread, runs outside it. The destructor is called by hand because the reader
// lives in the holder's storage and was never allocated.
void StreamReaderHolder::CloseReader() {
  CHxslStrReaderBase* old = nullptr;
  {
    pf::os::CScopedLock hold(lock);
    old = reader;
    reader = nullptr;
  }
  if (old == nullptr) return;
  old->Close();
  old->~CHxslStrReaderBase();
}

pf::HResult StreamReaderHolder::Open(CHxslStrFile* file, uint64_t offset, uint32_t size) {
  // The old reader must be gone first, since the new one is built over the same storage.
  CloseReader();
  pf::os::CScopedLock hold(lock);
  if (file == nullptr || !file->IsOpen() || (!file->IsMemory() && ringMemory == nullptr)) return pf::E_FAIL;
  CHxslStrReaderBase* made = CreateStreamReader(this, file, offset, size);
  if (made == nullptr) return pf::E_FAIL;
  const pf::HResult result = made->Open(file, offset, size);
  if (pf::Failed(result)) {
    made->Close();
    made->~CHxslStrReaderBase();
    return result;
  }
  // Set only after a successful open, so Seek and GetInfo never meet a half-opened reader.
  reader = made;
  return result;
}

pf::HResult StreamReaderHolder::Seek(uint32_t mode, uint32_t value) {
  pf::os::CScopedLock hold(lock);
  if (reader == nullptr) return pf::E_FAIL;
  const uint64_t total = reader->GetTotalSamples();
  uint64_t sample = 0;
  switch (mode) {
    case 0:
      sample = value;
      break;
    case 1:
      // Multiplied in 64 bits: 48000 Hz times 90000 ms is 4320000000, beyond 32 bits, and gives
      // sample 4320000.
      sample = uint64_t{reader->GetFormat()->samplesPerSecond} * value / 1000;
      break;
    case 2: {
      float fraction = 0.0f;
      // The value carries the float's bits, so it is copied and not converted: 0x3E800000 is 0.25,
      // which in a stream of 96000 samples names sample 24000.
      std::memcpy(&fraction, &value, sizeof(fraction));
      const long double exact = static_cast<long double>(total) * fraction;
      // NaN and negative fractions name no sample of the stream.
      if (!(exact >= 0.0L) || exact >= static_cast<long double>(total)) return pf::E_INVALIDARG;
      sample = static_cast<uint64_t>(std::trunc(exact));
      break;
    }
    default:
      return pf::E_INVALIDARG;
  }
  // Also rejects every seek in a stream of zero samples.
  if (sample >= total) return pf::E_INVALIDARG;
  return reader->SetLoop(static_cast<uint32_t>(sample), kKeepLoopStart);
}

int32_t StreamReaderHolder::GetInfo(StreamInfoRecord* record) {
  if (record == nullptr) return 0;
  *record = StreamInfoRecord{};
  pf::os::CScopedLock hold(lock);
  if (reader == nullptr) return 0;
  reader->GetInfo(record);
  return 1;
}

// The returned reader is built but not opened, and the holder's reader pointer is left for the
// caller to set. Twelve bytes are the least needed, as the magic tests reach up to byte 11.
CHxslStrReaderBase* CreateStreamReader(StreamReaderHolder* holder, CHxslStrFile* file, uint64_t offset,
                                       uint32_t size) {
  (void)size;
  if (holder == nullptr || file == nullptr) return nullptr;
  uint8_t head[256] = {};
  const uint8_t* bytes = nullptr;
  if (file->IsMemory()) {
    // Only as many bytes as the file has past the offset are looked at.
    if (offset > file->GetSize() || file->GetSize() - offset < 12) return nullptr;
    bytes = file->GetPointer(offset);
  } else {
    const uint64_t fileSize = file->GetSize();
    if (offset > fileSize) return nullptr;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(sizeof(head), fileSize - offset));
    if (n < 12 || file->Read(head, n, offset, nullptr) != kStrFileOk) return nullptr;
    bytes = head;
  }
  if (bytes == nullptr) return nullptr;
  static_assert(sizeof(CHxslVorbisStrReader) <= sizeof(holder->storage));
  static_assert(sizeof(CHxslWavStrReader) <= sizeof(holder->storage));
  static_assert(sizeof(CHxslWmaStrReader) <= sizeof(holder->storage));
  if (std::memcmp(bytes, "QOVS", 4) == 0 || std::memcmp(bytes, "OggS", 4) == 0) {
    return new (holder->storage) CHxslVorbisStrReader(holder->ringMemory, holder->ringSize);
  }
  if (std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0) {
    return new (holder->storage) CHxslWavStrReader(holder->ringMemory, holder->ringSize);
  }
  if (std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "XWMA", 4) == 0) {
    return new (holder->storage) CHxslWmaStrReader(holder->ringMemory, holder->ringSize);
  }
  return nullptr;
}

}  // namespace hxsl
