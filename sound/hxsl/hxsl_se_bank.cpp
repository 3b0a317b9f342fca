/*
 * Decodes sound bank blocks into plain structs and decides whether a bank may be used. CheckSeBank
 * walks from the header through the cue table to the cues, their layers and waves, with the same
 * decoders that serve later reads, so a field is checked exactly as it will be read. SeCueLayer
 * and ReadSeWave test no bounds, so the check has to pass before they are used. Nothing is stored
 * between calls, and returned pointers lead into the caller's header block. BuildSeWaveFormat
 * turns a decoded wave into the engine's format record.
 */
#include "sound/hxsl/hxsl_se_bank.h"

#include <cmath>
#include <cstring>

namespace hxsl {

namespace {

template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The offset is tested before it is subtracted, so nothing can wrap. With a size of 100, offset 90
// and 20 bytes fail because only 10 remain.
bool Fits(uint64_t offset, uint64_t bytes, uint64_t size) { return offset <= size && bytes <= size - offset; }

bool Finite(float v) { return std::isfinite(v); }

bool CheckWave(const SeWaveRecord& w, uint32_t dataSize) {
  if (w.sampleRate < pf::audio::kMinSampleRate || w.sampleRate > pf::audio::kMaxSampleRate) return false;
  if (w.channels < 1 || w.channels > pf::audio::kMaxChannels) return false;
  if (w.dataSize == 0 || !Fits(w.dataOffset, w.dataSize, dataSize)) return false;
  if (w.codec == kSeCodecPcm16) {
    if (w.dataSize % (w.channels * 2) != 0) return false;
  } else if (w.codec == kSeCodecAdpcm) {
    if (!pf::audio::AdpcmBlockFits(w.channels, w.blockAlign, w.samplesPerBlock) || w.dataSize % w.blockAlign != 0) {
      return false;
    }
  } else {
    return false;
  }
  const uint32_t frames = SeWaveFrames(w);
  // playEnd may equal the frame count. With loopStart below it, a loop is at least one frame long
  // and stays inside the data; without the loop flag, loopStart is not tested.
  if (w.playEnd > frames) return false;
  if ((w.flags & kSeWaveLoop) != 0 && w.loopStart >= w.playEnd) return false;
  return Finite(w.volume) && Finite(w.volumeRange) && Finite(w.pitch) && Finite(w.pitchRange) && Finite(w.panX) &&
         Finite(w.panY);
}

}  // namespace

SeBankHeader ReadSeBankHeader(const uint8_t* header) {
  SeBankHeader h;
  h.priority = header[5];
  h.cueCount = Load<uint16_t>(header + 6);
  h.volumeScale = Load<float>(header + 12);
  h.kind = Load<uint32_t>(header + 16);
  return h;
}

const uint8_t* FindSeCue(const SeBankPair& bank, uint32_t cue) {
  if (bank.header == nullptr || bank.headerSize < kSeBankHeadBytes || cue >= ReadSeBankHeader(bank.header).cueCount) {
    return nullptr;
  }
  // Cue 3 has its table entry at 24 + 12 = 36. The offset stored there counts from the start of
  // the header block.
  const uint64_t entry = kSeBankHeadBytes + 4ull * cue;
  if (!Fits(entry, 4, bank.headerSize)) return nullptr;
  const uint32_t offset = Load<uint32_t>(bank.header + entry);
  if (offset == 0 || !Fits(offset, kSeCueHeadBytes, bank.headerSize)) return nullptr;
  return bank.header + offset;
}

SeCueRecord ReadSeCue(const uint8_t* cue) {
  SeCueRecord c;
  c.options = cue[0];
  c.layout = cue[1];
  c.priority = cue[2];
  c.layerCount = cue[3];
  c.maxInstances = cue[4];
  c.group = cue[5];
  c.groupMax = cue[6];
  c.randomGroups = cue[7];
  c.minDistance = Load<float>(cue + 8);
  c.maxDistance = Load<float>(cue + 12);
  c.lowPassFactor = Load<float>(cue + 16);
  c.playLimit = Load<uint32_t>(cue + 20);
  c.playLimitRange = Load<uint32_t>(cue + 24);
  c.fadeIn = Load<uint32_t>(cue + 28);
  c.fadeInRange = Load<uint32_t>(cue + 32);
  c.fadeOut = Load<uint32_t>(cue + 36);
  c.fadeOutRange = Load<uint32_t>(cue + 40);
  // Without the flag the record keeps its defaults and the layers follow the head back to back:
  // layer 2 starts at 44 + 2 * 72 = 188.
  if ((c.layout & kSeCueOwnLayerTable) != 0) {
    // The two 16-bit words at 44 lie past the head: a checked cue has them.
    c.layerOffset = Load<uint16_t>(cue + 44);
    c.layerStride = Load<uint16_t>(cue + 46);
  }
  return c;
}

const uint8_t* SeCueLayer(const uint8_t* cue, uint32_t layer) {
  const SeCueRecord c = ReadSeCue(cue);
  return cue + c.layerOffset + static_cast<size_t>(layer) * c.layerStride;
}

SeWaveRecord ReadSeWave(const uint8_t* wave) {
  SeWaveRecord w;
  // Three fields share the first word: 0x0200BB80 gives a rate of 0xBB80 = 48000, codec 0 and 2
  // channels.
  const uint32_t word0 = Load<uint32_t>(wave);
  w.sampleRate = word0 & 0xFFFFF;
  w.codec = (word0 >> 20) & 0xF;
  w.channels = word0 >> 24;
  w.blockAlign = Load<uint16_t>(wave + 4);
  w.samplesPerBlock = Load<uint16_t>(wave + 6);
  w.speaker = Load<uint32_t>(wave + 8);
  w.playEnd = Load<uint32_t>(wave + 12);
  w.dataOffset = Load<uint32_t>(wave + 16);
  w.dataSize = Load<uint32_t>(wave + 20);
  w.loopStart = Load<uint32_t>(wave + 24);
  w.flags = wave[28];
  w.randomGroup = wave[29] & 0x1F;
  w.lowFrequencyPercent = wave[30];
  w.reverbPercent = wave[31];
  w.volume = Load<float>(wave + 32);
  w.volumeRange = Load<float>(wave + 36);
  w.pitch = Load<float>(wave + 40);
  w.pitchRange = Load<float>(wave + 44);
  w.panX = Load<float>(wave + 48);
  w.panY = Load<float>(wave + 52);
  w.cutoff = Load<uint32_t>(wave + 56);
  w.cutoffRange = Load<uint32_t>(wave + 60);
  w.delay = Load<uint32_t>(wave + 64);
  w.delayRange = Load<uint32_t>(wave + 68);
  return w;
}

uint32_t SeWaveFrames(const SeWaveRecord& wave) {
  if (wave.codec == kSeCodecAdpcm) {
    // Only whole blocks count: 700 bytes in blocks of 70 bytes and 128 samples give 10 * 128 =
    // 1280 frames. The zero test keeps the division defined for an unchecked record.
    return wave.blockAlign == 0 ? 0 : wave.dataSize / wave.blockAlign * wave.samplesPerBlock;
  }
  return wave.channels == 0 ? 0 : wave.dataSize / (wave.channels * 2);
}

bool CheckSeBank(const SeBankPair& bank) {
  if (bank.header == nullptr || bank.data == nullptr || bank.headerSize < kSeBankHeadBytes ||
      std::memcmp(bank.header, "QWB2", 4) != 0) {
    return false;
  }
  const SeBankHeader head = ReadSeBankHeader(bank.header);
  const uint32_t cues = head.cueCount;
  if (!Fits(kSeBankHeadBytes, 4ull * cues, bank.headerSize) || !Finite(head.volumeScale)) return false;
  for (uint32_t i = 0; i < cues; ++i) {
    const uint32_t offset = Load<uint32_t>(bank.header + kSeBankHeadBytes + 4 * i);
    // A zero offset marks an unused cue number and is valid; FindSeCue returns null for it.
    if (offset == 0) continue;
    if (!Fits(offset, kSeCueHeadBytes, bank.headerSize)) return false;
    const uint8_t* cue = bank.header + offset;
    // ReadSeCue reads four bytes past the head when this flag is set, so they have to be checked
    // before it is called.
    if ((cue[1] & kSeCueOwnLayerTable) != 0 && !Fits(offset, kSeCueHeadBytes + 4, bank.headerSize)) return false;
    const SeCueRecord c = ReadSeCue(cue);
    if (c.layerCount > kSeMaxLayers || !Finite(c.minDistance) || !Finite(c.maxDistance) ||
        !Finite(c.lowPassFactor)) {
      return false;
    }
    for (uint32_t l = 0; l < c.layerCount; ++l) {
      // The sum is made in 64 bits so that a large offset cannot wrap round to a small one and
      // pass. A stride of 0 is accepted and makes the layers share one record.
      const uint64_t at = uint64_t{offset} + c.layerOffset + uint64_t{l} * c.layerStride;
      if (!Fits(at, kSeWaveRecordBytes, bank.headerSize)) return false;
      if (!CheckWave(ReadSeWave(bank.header + at), bank.dataSize)) return false;
    }
  }
  return true;
}

bool BuildSeWaveFormat(const SeWaveRecord& wave, pf::audio::AdpcmWaveFormat* out) {
  *out = pf::audio::AdpcmWaveFormat{};
  pf::audio::WaveFormatEx& f = out->format;
  f.channels = static_cast<uint16_t>(wave.channels);
  f.samplesPerSec = wave.sampleRate;
  if (wave.codec == kSeCodecAdpcm) {
    static constexpr int16_t kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                   {240, 0}, {460, -208}, {392, -232}};
    f.formatTag = pf::audio::kFormatAdpcm;
    f.bitsPerSample = 4;
    f.extraSize = 32;
    f.blockAlign = wave.blockAlign;
    f.avgBytesPerSec = wave.samplesPerBlock == 0 ? 0 : wave.blockAlign * wave.sampleRate / wave.samplesPerBlock;
    out->samplesPerBlock = wave.samplesPerBlock;
    out->coefficientCount = 7;
    for (int i = 0; i < 7; ++i) out->coefficients[i] = {kCoefficients[i][0], kCoefficients[i][1]};
    return true;
  }
  if (wave.codec != kSeCodecPcm16) return false;
  f.formatTag = pf::audio::kFormatPcm;
  f.bitsPerSample = 16;
  f.blockAlign = static_cast<uint16_t>(wave.channels * 2);
  f.avgBytesPerSec = wave.sampleRate * f.blockAlign;
  uint32_t mask = wave.speaker;
  // Mono and stereo waves with a zero speaker word keep mask 0 and stay plain PCM.
  if (mask == 0 && wave.channels == 4) mask = 0x33;
  if (mask == 0 && wave.channels == 6) mask = 0x60F;
  if (mask != 0) {
    pf::audio::WaveFormatExtensible ext;
    ext.format = f;
    ext.format.formatTag = pf::audio::kFormatExtensible;
    // The extension is 2 bytes of valid bits, 4 of channel mask and 16 of subformat. The copy
    // below replaces the format already written to out, so f has to be complete before ext takes
    // it over.
    ext.format.extraSize = 22;
    ext.validBitsPerSample = 16;
    ext.channelMask = mask;
    pf::audio::MakeSubFormat(pf::audio::kFormatPcm, ext.subFormat);
    std::memcpy(static_cast<void*>(out), &ext, sizeof ext);
  }
  return true;
}

}  // namespace hxsl
