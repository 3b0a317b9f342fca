#pragma once
// Writers of the sound library's stream data: RIFF "WAVE" files (PCM or
// float, plain or extensible format, with an optional "smpl" loop and the
// chunk order a test asks for), RIFF "XWMA" packet files with their packet
// table, real Ogg Vorbis encoded with vorbisenc, and
// the library's "QOVS" container around Ogg data (header, then the Ogg
// bytes with their first 256 transformed). Also a deterministic test signal.

#include <cstdint>
#include <string>
#include <vector>

namespace datawriters {

struct WavImage {
  uint16_t tag = 1;  // 1 PCM, 3 float
  bool extensible = false;
  uint32_t channelMask = 0;
  uint16_t channels = 2;
  uint32_t rate = 48000;
  uint16_t bits = 16;
  std::vector<uint8_t> samples;  // the data chunk
  // "smpl" chunk, written when `loop` is set.
  bool loop = false;
  uint32_t loopCount = 1;
  uint32_t samplerDataSize = 0;
  uint32_t loopType = 0;  // 0 forward
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;   // inclusive
  // Chunk order and extras for the edge cases.
  bool samplerAfterData = false;
  bool dataBeforeFormat = false;
  bool padChunkBeforeData = false;  // an odd-sized unknown chunk, padded
};
std::vector<uint8_t> BuildWavFile(const WavImage& image);

// Interleaved 16-bit samples, `frames` x `channels`: a different sine per
// channel with a slow amplitude swell, the same for the same arguments.
std::vector<int16_t> MakeTestTone(uint32_t frames, uint32_t channels, uint32_t rate);

// A mono 48 kHz WAV of `ms` milliseconds of the test tone; `looped` adds
// a loop over the whole tone, so a piece played with its loop flag lasts
// until it is stopped.
std::vector<uint8_t> BuildToneWav(uint32_t ms, bool looped = false);

// Ogg Vorbis of the interleaved samples (variable bit rate, quality 0.4),
// with the given user comments ("LOOP=1000" and the like). A fixed stream
// serial number keeps the bytes the same from run to run. Empty when the
// encoder refuses the layout.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate,
                                     const std::vector<std::string>& comments = {});

// The Ogg data with the checksum of its middle page spoiled: the decoder
// skips that page as a hole, so it decodes fewer samples than the last
// page's position says. The data unchanged when it has too few pages.
std::vector<uint8_t> SpoilMiddleOggPage(const std::vector<uint8_t>& ogg);

// RIFF "XWMA": the packets are the caller's bytes (the reader never decodes
// them); the "dpds" table holds each packet's cumulative decoded bytes.
struct XwmaImage {
  uint16_t tag = 0x161;
  uint16_t channels = 2;
  uint32_t rate = 48000;
  uint16_t packetBytes = 2048;
  std::vector<uint32_t> decodedBytes;  // one per packet
  std::vector<uint8_t> packets;        // packet count x packet bytes
  bool tableAfterData = false;
};
std::vector<uint8_t> BuildXwmaFile(const XwmaImage& image);

struct QovsImage {
  uint32_t loopStart = 0;
  uint32_t channelMask = 0;
  uint32_t flags = 0;  // bit 0 no loop, bit 4 layout, bit 8 channel groups
  uint8_t groupCount = 0;
  // The header's Ogg data size; the real size when not set.
  int64_t declaredSize = -1;
};
std::vector<uint8_t> BuildQovsFile(const std::vector<uint8_t>& ogg, const QovsImage& image);

}  // namespace datawriters
