#pragma once
// Stream readers (CHxslStrReaderBase): a stream file turned into source
// buffers for a streaming voice. The Ogg Vorbis, WAV and xWMA readers
// derive from the base (hxsl_str_readers.h); the reader holder builds them in place by
// the stream's magic.
//
// A reader works in one of two modes. Direct mode (a memory-resident file,
// or before the ring is set up) decodes or copies straight into the
// caller's buffer. Ring mode (a file on a drive) keeps a ring in the
// caller's memory that a decode thread of the reader fills ahead of
// playback; Read copies out of it. A looping stream's decode side goes on
// at the loop start when it meets the end of the data, so the loop is
// seamless in the ring.
//
// Locks: the holder's lock serialises the streaming voice's calls; the
// reader's lock is taken by Read, SetLoop and the decode thread, which
// decodes and reads the file outside it. The ring's available count is
// changed with interlocked adds so Read and the decode thread work on
// opposite ends of the ring.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "pf/result.h"
#include "sound/hxsl/hxsl_str_file.h"

namespace hxsl {

// The stream format: WAVEFORMATEX, or WAVE_FORMAT_EXTENSIBLE when the extra
// size is 22. Byte-exact (read straight from a "fmt " chunk).
struct StreamFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
  uint16_t validBits = 0;
  uint32_t channelMask = 0;
  uint8_t subFormat[16] = {};
};
static_assert(sizeof(StreamFormat) == 40);
static_assert(offsetof(StreamFormat, extraSize) == 16);
static_assert(offsetof(StreamFormat, channelMask) == 20);

inline constexpr uint16_t kFormatTagPcm = 1;
inline constexpr uint16_t kFormatTagFloat = 3;
inline constexpr uint16_t kFormatTagExtensible = 0xFFFE;
// The tag a sub-format stands for (the audio layer's MakeSubFormat makes
// them), or 0 for any other GUID.
uint16_t SubFormatTag(const uint8_t subFormat[16]);

// The 20-byte information record of GetInfo.
struct StreamInfoRecord {
  uint16_t zero = 0;
  uint8_t channels = 0;
  uint8_t marker = 0;  // 255
  uint32_t sampleRate = 0;
  uint32_t totalSamples = 0;
  uint32_t loopStart = 0;
  uint32_t lastSample = 0;  // total samples - 1
};
static_assert(sizeof(StreamInfoRecord) == 20);

// One of the streaming voice's four buffer records. The voice callback on
// the audio thread touches only the state byte.
struct StreamBufferRecord {
  std::atomic<uint8_t> state{0};  // 0 free, 1 queued, 2 playing, 3 done
  uint8_t flags = 0;              // bit 0 loop jump inside, bit 1 last buffer
  uint32_t packetCount = 0;       // xWMA
  uint32_t decodedBytes = 0;      // xWMA
  uint32_t sampleCount = 0;
  uint32_t endPosition = 0;       // stream position after the buffer
};

inline constexpr uint8_t kBufferLoopJump = 0x1;
inline constexpr uint8_t kBufferLast = 0x2;

// The packet table of an xWMA buffer: cumulative decoded bytes per packet.
struct StreamWmaBuffer {
  const uint32_t* decodedBytes = nullptr;
  uint32_t packetCount = 0;
};

// One source buffer as the voice takes it.
inline constexpr uint32_t kBufferEndOfStream = 0x40;
struct StreamSourceBuffer {
  uint32_t flags = 0;
  uint32_t bytes = 0;
  const uint8_t* data = nullptr;
  uint32_t playBegin = 0;
  uint32_t playLength = 0;
  uint32_t loopBegin = 0;
  uint32_t loopLength = 0;
  uint32_t loopCount = 0;
  StreamBufferRecord* context = nullptr;
  const StreamWmaBuffer* wma = nullptr;  // xWMA only
};

// The voice side a reader submits to: the streaming voice's source voice.
class IStreamBufferQueue {
 public:
  virtual pf::HResult SubmitSourceBuffer(const StreamSourceBuffer& buffer) = 0;

 protected:
  ~IStreamBufferQueue() = default;
};

enum RingState : uint32_t {
  kRingNone = 0,
  kRingStreaming = 1,  // refilled as it is read
  kRingWhole = 2,      // the whole rest of the stream fits
  kRingFinished = 3,
};

// The streaming voice's buffer: a stream whose packet or 10 ms of samples
// does not fit one cannot play, and its reader refuses it at the open.
inline constexpr uint32_t kStreamBufferBytes = 32768;
inline constexpr bool TenMillisecondsFit(uint32_t samplesPerSecond, uint32_t blockAlign) {
  return blockAlign != 0 && uint64_t{kStreamBufferBytes / blockAlign} * 100 >= samplesPerSecond;
}

// Largest piece one decode pass produces.
inline constexpr uint32_t kRingFillStep = 0x40000;
// Loop start "unchanged" for SetLoop.
inline constexpr uint32_t kKeepLoopStart = 0xFFFFFFFFu;

class CHxslStrReaderBase {
 public:
  CHxslStrReaderBase(void* ringMemory, uint32_t ringMemorySize);
  CHxslStrReaderBase(const CHxslStrReaderBase&) = delete;
  CHxslStrReaderBase& operator=(const CHxslStrReaderBase&) = delete;

  // Operations, in slot order.
  virtual ~CHxslStrReaderBase();                                                            // 0
  virtual pf::HResult Open(CHxslStrFile* file, uint64_t offset, uint32_t size) = 0;          // 1
  virtual void Close() = 0;                                                                  // 2
  virtual pf::HResult SetLoop(uint32_t startSample, uint32_t loopStart) = 0;                 // 3
  void StopDecodeThread();                                                                   // 4
  virtual pf::HResult Read(IStreamBufferQueue* voice, uint8_t* buffer, uint32_t capacity,
                           StreamBufferRecord* record, int32_t* loopCounter);               // 5
  virtual pf::HResult SubmitWhole(IStreamBufferQueue* voice, StreamBufferRecord* record) = 0;  // 6
  const StreamFormat* GetFormat() const { return &format_; }                                 // 7
  uint64_t GetTotalBytes() const { return uint64_t{totalSamples_} * GetBlockAlign(); }        // 8
  virtual uint32_t GetLoopSize() const = 0;                                                  // 9
  uint32_t GetBlockAlign() const { return uint32_t{format_.channels} * format_.bitsPerSample / 8; }  // 10
  uint32_t GetTotalSamples() const { return totalSamples_; }                                 // 11
  virtual uint32_t GetLoopStart() const = 0;                                                 // 12
  void GetInfo(StreamInfoRecord* record) const;                                              // 13
  bool IsDirect() const { return file_ != nullptr && file_->IsMemory(); }                     // 14
  virtual uint32_t GetLayoutFlag() const = 0;                                                // 15
  uint32_t GetChannelCount() const { return format_.channels; }                              // 16
  virtual uint32_t GetChannelGroups() const = 0;                                             // 17
  float GetFillRatio();                                                                      // 18
  virtual uint32_t GetActualStart() const { return actualStart_; }                           // 19
  virtual uint32_t GetRequestedStart() const { return requestedStart_; }                     // 20
  uint32_t GetRingSize() const { return ringSize_; }                                         // 21
  uint32_t GetRingAvailable() const { return ringAvailable_.load(std::memory_order_acquire); }  // 22
  bool IsReady();                                                                            // 23
  // One decode pass; called with the reader's lock held, which it leaves
  // while it produces. 1 while the ring has room, else 0.
  int32_t FillRing();                                                                        // 24

  uint32_t GetPlayPosition() const { return position_; }
  float GetDuration() const { return duration_; }
  uint32_t GetRingState() const { return ringState_.load(std::memory_order_acquire); }
  pf::os::CCriticalSection& Lock() { return lock_; }
  // Wakes the decode thread (the streaming voice does so while it primes).
  void WakeDecodeThread();
  // Passes in which the data could not be produced and silence stood in.
  uint32_t GetProduceFailures() const { return produceFailures_.load(std::memory_order_acquire); }

 protected:
  // Produces up to `bytes` (a whole number of frames) at the decoder's
  // position: the byte count, 0 at the end of the data, -1 on failure.
  virtual int64_t Produce(uint8_t* out, uint32_t bytes) = 0;
  // Moves the decoder to `sample`; false on failure.
  virtual bool PositionDecoder(uint32_t sample) = 0;

  // Sets up the ring for `restBytes` of data from the start position and
  // starts the decode thread. Called with the lock held.
  pf::HResult SetUpRing(uint64_t restBytes);
  // The same over `size` bytes of ring at `ring`, which hold whole `unit`s.
  pf::HResult SetUpRingAt(uint8_t* ring, uint32_t size, uint64_t restBytes, uint32_t unit);
  // The unit the ring is filled in: a frame, or an xWMA packet.
  virtual uint32_t FillUnit() const { return GetBlockAlign(); }
  // Whether a decoder that ends before the stream's length is padded with
  // silence in the ring (decoded samples; packets cannot be padded).
  virtual bool PadsEarlyEnd() const { return true; }
  // Takes the use of the file (Open) and gives it back (Close).
  void TakeFile(CHxslStrFile* file);
  void ReleaseFile();
  // The common part of every reader's Close.
  void ResetShared();
  // The whole in-memory data (`data`, `bytes`) handed to the voice as one
  // last buffer played from `start`, with the xWMA packet table when
  // given; the record is marked queued, and back to free if the voice
  // refuses it. S_FALSE without a voice.
  pf::HResult SubmitWholeData(IStreamBufferQueue* voice, StreamBufferRecord* record, const uint8_t* data,
                              uint64_t bytes, uint32_t start, const StreamWmaBuffer* wma);
  // The fill that failed: silence up to the end of the data stands in for
  // what could not be produced, so the stream keeps its length and ends.
  int64_t ProduceSilence(uint8_t* out, uint32_t bytes);
  // Ring mode, lock held: `bytes` copied out from the read position
  // without consuming them (false, nothing copied, when fewer are unread);
  // the consume moves the read position once the buffer was taken.
  bool PeekRing(uint8_t* out, uint32_t bytes) const;
  void ConsumeRing(uint32_t bytes);
  // Ring mode, lock held: `bytes` copied out from the read position and
  // consumed; false (nothing copied) when fewer are unread.
  bool CopyFromRing(uint8_t* out, uint32_t bytes);
  // Direct mode: `bytes` at the decoder's position; what the decoder cannot
  // give is silence.
  void ProduceDirect(uint8_t* out, uint32_t bytes);

  static uint32_t DecodeThreadMain(void* self);

  // Fields, in the library's order.
  pf::os::CCriticalSection lock_;
  uint8_t* ringMemory_ = nullptr;
  uint32_t ringMemorySize_ = 0;
  pf::os::CThread* decodeThread_ = nullptr;
  std::optional<pf::os::CEvent> wakeEvent_;  // auto-reset, made signalled
  std::atomic<bool> quit_{false};
  uint8_t* ring_ = nullptr;
  uint32_t ringSize_ = 0;
  uint32_t ringWrite_ = 0;
  std::atomic<uint32_t> ringAvailable_{0};
  uint32_t ringRead_ = 0;
  std::atomic<uint32_t> ringState_{kRingNone};
  CHxslStrFile* file_ = nullptr;
  uint64_t filePos_ = 0;  // read position within the data
  uint64_t dataSize_ = 0;
  uint64_t fileOffset_ = 0;
  StreamFormat format_;
  uint32_t totalSamples_ = 0;
  uint32_t loopStart_ = 0;
  uint32_t loopLength_ = 0;
  float duration_ = 0.0f;
  uint32_t position_ = 0;
  uint32_t requestedStart_ = 0;
  uint32_t actualStart_ = 0;

  // Bytes decoded into the ring and not read yet. In streaming mode it is
  // the available count; with the whole stream in the ring the available
  // count stays (the ring is read without being consumed) and this one
  // keeps a read from passing what the decode thread has written so far.
  std::atomic<uint32_t> ringUnread_{0};
  // The decoder's sample position, for the silence of a failed fill.
  uint32_t decodeSample_ = 0;
  bool decodeFailed_ = false;
  std::atomic<uint32_t> produceFailures_{0};
};

// The reader holder: the stream file side's record that the streaming voice
// reads through. The reader is built in place in `storage`.
class StreamReaderHolder {
 public:
  StreamReaderHolder();
  ~StreamReaderHolder();
  StreamReaderHolder(const StreamReaderHolder&) = delete;
  StreamReaderHolder& operator=(const StreamReaderHolder&) = delete;

  // Replaces the reader: E_FAIL when no reader fits the stream, else the
  // new reader's Open result.
  pf::HResult Open(CHxslStrFile* file, uint64_t offset, uint32_t size);
  // Mode 0 a sample, 1 milliseconds, 2 a fraction of the total (`value`
  // holds the float's bits). E_INVALIDARG at or beyond the total.
  pf::HResult Seek(uint32_t mode, uint32_t value);
  // 1 with a reader, else 0; the record is cleared first.
  int32_t GetInfo(StreamInfoRecord* record);
  // Takes the reader away, closes and destroys it.
  void CloseReader();

  pf::os::CCriticalSection lock;
  void* ringMemory = nullptr;
  uint32_t ringSize = 0;
  CHxslStrReaderBase* reader = nullptr;
  alignas(std::max_align_t) unsigned char storage[2048];
};

// Builds the reader for the stream at `offset` in `holder`'s storage by its
// magic ("QOVS" or "OggS": Ogg Vorbis; "RIFF" ... "WAVE": WAV; "RIFF" ...
// "XWMA": xWMA); null for any other data or a header that cannot be read.
CHxslStrReaderBase* CreateStreamReader(StreamReaderHolder* holder, CHxslStrFile* file, uint64_t offset,
                                       uint32_t size);

}  // namespace hxsl
