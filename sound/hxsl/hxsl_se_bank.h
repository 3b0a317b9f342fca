#pragma once
// Sound banks as the sound-effect player reads them: the bank header block
// ("QWB2": bank priority, cue count, volume scale, bank kind and the cue
// offset table), its cue records (44-byte heads followed by their layers)
// and the wave records (72 bytes each) that point into the bank's wave
// data block.
//
// Bank blocks come from files, so they are outside input: CheckSeBank
// checks every offset, count and value the player later reads (the cue
// table, each cue's head and layer table, each wave's format, its data
// range inside the data block, its play and loop positions inside that
// data, and that its floats are finite) before a bank is installed. The
// readers below then trust a checked bank.
//
// All numbers are little-endian and read with memcpy loads.

#include <cstdint>

#include "pf/audio.h"

namespace hxsl {

// A bad bank header or an operation not supported.
inline constexpr int32_t kHxslBadBank = -11;

inline constexpr uint32_t kSeBankHeadBytes = 24;
inline constexpr uint32_t kSeCueHeadBytes = 44;
inline constexpr uint32_t kSeWaveRecordBytes = 72;
inline constexpr uint32_t kSeMaxLayers = 32;

// A bank as installed: the header block and the wave data block, each with
// its size, so that every read can be checked against it.
struct SeBankPair {
  const uint8_t* header = nullptr;
  uint32_t headerSize = 0;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
};

// Cue option bits (byte 0).
inline constexpr uint8_t kSeCueYields = 0x10;
inline constexpr uint8_t kSeCueRandomLayers = 0x20;
inline constexpr uint8_t kSeCueCentreSpread = 0x40;
// Byte 1: the layer table is given by the offset and stride at 44.
inline constexpr uint8_t kSeCueOwnLayerTable = 0x40;

// Wave flags (byte 28).
inline constexpr uint8_t kSeWaveLoop = 0x01;
inline constexpr uint8_t kSeWaveSharedDraw = 0x10;
inline constexpr uint8_t kSeWaveIgnoresPan = 0x20;
inline constexpr uint8_t kSeWaveCentreSpread = 0x40;

// Codecs (bits 20-23 of word 0).
inline constexpr uint32_t kSeCodecPcm16 = 0;
inline constexpr uint32_t kSeCodecAdpcm = 1;

// The bank header block's head (magic "QWB2" at 0; bytes 4 and 8..11 and
// 20..23 are not read).
struct SeBankHeader {
  uint8_t priority = 0;  // byte 5: added to every cue's priority
  uint16_t cueCount = 0;
  float volumeScale = 0.0f;
  // 1..4 route the bank's sounds to group buses 0..3, anything else to the
  // main bus with reverb voice A.
  uint32_t kind = 0;
};

struct SeCueRecord {
  uint8_t options = 0;
  uint8_t layout = 0;  // byte 1
  uint8_t priority = 0;
  uint8_t layerCount = 0;
  uint8_t maxInstances = 0;
  uint8_t group = 0;
  uint8_t groupMax = 0;
  uint8_t randomGroups = 0;
  float minDistance = 0.0f;
  float maxDistance = 0.0f;
  float lowPassFactor = 0.0f;
  uint32_t playLimit = 0, playLimitRange = 0;
  uint32_t fadeIn = 0, fadeInRange = 0;
  uint32_t fadeOut = 0, fadeOutRange = 0;
  uint32_t layerOffset = kSeCueHeadBytes;  // from the cue's start
  uint32_t layerStride = kSeWaveRecordBytes;
};

struct SeWaveRecord {
  uint32_t sampleRate = 0;
  uint32_t codec = 0;
  uint32_t channels = 0;
  uint16_t blockAlign = 0;       // ADPCM
  uint16_t samplesPerBlock = 0;  // ADPCM
  uint32_t speaker = 0;          // mono: speaker bit (0 panned); else the channel mask
  uint32_t playEnd = 0;          // samples: the end of the loop region
  uint32_t dataOffset = 0;
  uint32_t dataSize = 0;
  uint32_t loopStart = 0;
  uint8_t flags = 0;
  uint8_t randomGroup = 0;  // bits 8-12 of the word at 28
  uint8_t lowFrequencyPercent = 0;
  uint8_t reverbPercent = 0;
  float volume = 0.0f;
  float volumeRange = 0.0f;
  float pitch = 0.0f;  // octaves
  float pitchRange = 0.0f;
  float panX = 0.0f;
  float panY = 0.0f;
  uint32_t cutoff = 0, cutoffRange = 0;
  uint32_t delay = 0, delayRange = 0;
};

// Every cue, layer and wave of the pair checked (see the top). A null data
// block fails.
bool CheckSeBank(const SeBankPair& bank);

// The header's fields (the block must be checked or at least kSeBankHeadBytes).
SeBankHeader ReadSeBankHeader(const uint8_t* header);

// The cue record at `cue`, or null when the index is outside the table or
// its offset is 0 (a checked bank keeps every non-zero offset in range).
const uint8_t* FindSeCue(const SeBankPair& bank, uint32_t cue);
SeCueRecord ReadSeCue(const uint8_t* cue);
// Layer `layer` of a checked cue.
const uint8_t* SeCueLayer(const uint8_t* cue, uint32_t layer);
SeWaveRecord ReadSeWave(const uint8_t* wave);
// The frames a wave's data holds.
uint32_t SeWaveFrames(const SeWaveRecord& wave);

// The wave format of a layer: 16-bit PCM, EXTENSIBLE when the speaker word
// is not 0 (or for 4 and 6 channels, with masks 0x33 and 0x60F), or
// Microsoft ADPCM with the standard coefficients. False for another codec.
// `out` is large enough for each; pass &out->format to the engine.
bool BuildSeWaveFormat(const SeWaveRecord& wave, pf::audio::AdpcmWaveFormat* out);

}  // namespace hxsl
