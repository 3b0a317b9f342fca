#pragma once
// Sound banks: the bank header block ("QWB2", its cue offset table, cue
// records with their layers' wave records) and the wave data block, and the
// two files around them ("_HBW" for the header block, "_DBW" for the wave
// data: magic, version "0000", total size, content).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datawriters {

struct SeWaveImage {
  uint32_t sampleRate = 48000;
  uint8_t codec = 0;  // 0 16-bit PCM, 1 Microsoft ADPCM
  uint8_t channels = 1;
  uint16_t blockAlign = 0;       // ADPCM
  uint16_t samplesPerBlock = 0;  // ADPCM
  uint32_t speaker = 0;
  // Samples; nullopt: every frame of the data.
  std::optional<uint32_t> playEnd;
  std::vector<uint8_t> data;  // placed in the data block, 16-byte aligned
  uint32_t loopStart = 0;
  uint8_t flags = 0;
  uint8_t randomGroup = 0;
  uint8_t lowFrequencyPercent = 100;
  uint8_t reverbPercent = 0;
  float volume = 1.0f, volumeRange = 0.0f;
  float pitch = 0.0f, pitchRange = 0.0f;
  float panX = 0.0f, panY = 0.0f;
  uint32_t cutoff = 0, cutoffRange = 0;
  uint32_t delay = 0, delayRange = 0;
};

struct SeCueImage {
  uint8_t options = 0;
  uint8_t priority = 0;
  uint8_t maxInstances = 0;
  uint8_t group = 0;
  uint8_t groupMax = 0;
  uint8_t randomGroups = 0;
  float minDistance = 1.0f, maxDistance = 100.0f, lowPassFactor = 0.0f;
  uint32_t playLimit = 0, playLimitRange = 0;
  uint32_t fadeIn = 0, fadeInRange = 0;
  uint32_t fadeOut = 0, fadeOutRange = 0;
  // Written as the layer count; more than the layers given reads past them.
  std::optional<uint8_t> layerCount;
  // A layer table of its own: the first layer's offset from the cue and the
  // stride (at least 72; the bytes between records are zero).
  std::optional<std::array<uint16_t, 2>> layerTable;
  std::vector<SeWaveImage> layers;
};

struct SeBankImage {
  uint8_t priority = 0;
  float volumeScale = 1.0f;
  uint32_t kind = 0;
  std::vector<std::optional<SeCueImage>> cues;  // nullopt: offset 0
};

struct SeBankBlocks {
  std::vector<uint8_t> header;  // the "QWB2" block
  std::vector<uint8_t> data;    // the wave data
};

SeBankBlocks BuildSeBank(const SeBankImage& image);

// A bank file: `magic` ("_HBW" or "_DBW"), "0000", the total size, content.
std::vector<uint8_t> BuildSeBankFile(const std::string& magic, const std::vector<uint8_t>& content);

// 16-bit PCM samples as bytes.
std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples);

}  // namespace datawriters
