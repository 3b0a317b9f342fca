#pragma once
// The stream readers by format: Ogg Vorbis (plain "OggS" streams or the
// library's "QOVS" container, decoded with vorbisfile), RIFF "WAVE" (PCM
// or IEEE float, with an optional forward sampler loop) and RIFF "XWMA"
// (packets the voice decodes; the audio layer decodes no xWMA yet, so its
// voices refuse them). Every header field,
// chunk size and offset is checked against the file before it is used.

#include <cstdint>
#include <cstring>

#include "sound/hxsl/hxsl_str_reader.h"

// vorbisfile's handle, kept opaque so callers need no codec headers.
struct OggVorbis_File;

namespace hxsl {

// "QOVS" container header (32 bytes, then the Ogg data).
struct QovsHeader {
  char magic[4];
  uint32_t dataSize;
  uint32_t loopStart;
  uint32_t channelMask;  // 0 = by channel count
  uint32_t flags;
  uint8_t groupCount;    // 0 means 2; read only with kQovsChannelGroups
  uint8_t reserved[11];
};
static_assert(sizeof(QovsHeader) == 32);

inline constexpr uint32_t kQovsNoLoop = 0x1;
inline constexpr uint32_t kQovsLayout = 0x10;
inline constexpr uint32_t kQovsChannelGroups = 0x100;
// The first bytes of a container's Ogg data are stored transformed.
inline constexpr uint32_t kQovsTransformedBytes = 256;

// The keyless transform of the container's first 256 Ogg bytes: it depends
// only on the byte's position and is its own inverse (the writer and the
// reader apply the same function).
inline uint8_t QovsTransformByte(uint32_t position, uint8_t value) {
  return static_cast<uint8_t>(value ^ static_cast<uint8_t>(0xA5u + position * 0x3Bu));
}

// The channel mask by channel count for streams that give none; 0 for a
// count without one.
uint32_t DefaultChannelMask(uint32_t channels);

class CHxslVorbisStrReader final : public CHxslStrReaderBase {
 public:
  CHxslVorbisStrReader(void* ringMemory, uint32_t ringMemorySize);
  ~CHxslVorbisStrReader() override;

  pf::HResult Open(CHxslStrFile* file, uint64_t offset, uint32_t size) override;
  void Close() override;
  pf::HResult SetLoop(uint32_t startSample, uint32_t loopStart) override;
  // Not supported: a Vorbis stream is always decoded in pieces.
  pf::HResult SubmitWhole(IStreamBufferQueue* voice, StreamBufferRecord* record) override;
  uint32_t GetLoopSize() const override;
  uint32_t GetLoopStart() const override { return loopStart_; }
  uint32_t GetLayoutFlag() const override { return layoutFlag_ ? 1u : 0u; }
  uint32_t GetChannelGroups() const override { return groupCount_; }
  bool NoLoop() const { return noLoop_; }

 protected:
  int64_t Produce(uint8_t* out, uint32_t bytes) override;
  bool PositionDecoder(uint32_t sample) override;

 private:
  static size_t ReadCallback(void* out, size_t size, size_t count, void* source);
  static int SeekCallback(void* source, int64_t offset, int whence);
  static int CloseCallback(void* source);
  static long TellCallback(void* source);
  void ClearDecoder();

  OggVorbis_File* decoder_ = nullptr;  // in decoderStorage_ while open
  alignas(8) unsigned char decoderStorage_[1024];
  bool container_ = false;
  bool noLoop_ = true;
  bool layoutFlag_ = false;
  uint32_t groupCount_ = 1;
};

class CHxslWavStrReader final : public CHxslStrReaderBase {
 public:
  CHxslWavStrReader(void* ringMemory, uint32_t ringMemorySize);
  ~CHxslWavStrReader() override;

  pf::HResult Open(CHxslStrFile* file, uint64_t offset, uint32_t size) override;
  void Close() override;
  pf::HResult SetLoop(uint32_t startSample, uint32_t loopStart) override;
  // A memory-resident file in one buffer, from the actual start to the end.
  pf::HResult SubmitWhole(IStreamBufferQueue* voice, StreamBufferRecord* record) override;
  uint32_t GetLoopSize() const override { return loopLength_; }
  uint32_t GetLoopStart() const override { return loopStart_; }
  uint32_t GetLayoutFlag() const override { return 0; }
  uint32_t GetChannelGroups() const override { return 1; }

 protected:
  int64_t Produce(uint8_t* out, uint32_t bytes) override;
  bool PositionDecoder(uint32_t sample) override;
};

// RIFF "XWMA": xWMA packets handed to the voice, which decodes them, one
// packet a buffer; the "dpds" table gives each packet's cumulative decoded
// bytes. xWMA streams do not loop.
class CHxslWmaStrReader final : public CHxslStrReaderBase {
 public:
  CHxslWmaStrReader(void* ringMemory, uint32_t ringMemorySize);
  ~CHxslWmaStrReader() override;

  pf::HResult Open(CHxslStrFile* file, uint64_t offset, uint32_t size) override;
  void Close() override;
  pf::HResult SetLoop(uint32_t startSample, uint32_t loopStart) override;
  pf::HResult Read(IStreamBufferQueue* voice, uint8_t* buffer, uint32_t capacity, StreamBufferRecord* record,
                   int32_t* loopCounter) override;
  pf::HResult SubmitWhole(IStreamBufferQueue* voice, StreamBufferRecord* record) override;
  uint32_t GetLoopSize() const override { return 0; }
  uint32_t GetLoopStart() const override { return 0; }
  uint32_t GetLayoutFlag() const override { return 0; }
  uint32_t GetChannelGroups() const override { return 1; }
  uint32_t GetActualStart() const override { return wmaActualStart_; }
  uint32_t GetRequestedStart() const override { return wmaRequestedStart_; }
  uint32_t PacketCount() const { return packetCount_; }

 protected:
  int64_t Produce(uint8_t* out, uint32_t bytes) override;
  bool PositionDecoder(uint32_t sample) override;
  uint32_t FillUnit() const override { return format_.blockAlign; }
  bool PadsEarlyEnd() const override { return false; }

 private:
  uint32_t PcmBlockAlign() const { return uint32_t{format_.channels} * 2; }
  // The table may sit anywhere in a memory file: read by bytes.
  uint32_t Entry(uint32_t k) const {
    uint32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(table_) + uint64_t{k} * 4, sizeof(v));
    return v;
  }

  const uint32_t* table_ = nullptr;  // in the file's memory or at the ring memory's start
  uint32_t packetCount_ = 0;
  uint32_t tableBytes_ = 0;
  uint32_t packet_ = 0;  // the next packet Read hands over
  uint32_t wmaActualStart_ = 0;
  uint32_t wmaRequestedStart_ = 0;
  StreamWmaBuffer wmaBuffer_;  // the description submitted with a packet
};

}  // namespace hxsl
