/*
 * Lays out a sound bank as two blocks built side by side: cue and wave records go into the header
 * block, sample bytes into the data block. The wave records link the two, each holding the offset
 * of its samples from the start of the data block. Cue offsets count from the start of the header
 * block. The blocks can then be wrapped separately as files by BuildSeBankFile.
 */
#include "tools/data_writers/se_bank_writer.h"

#include <cstring>

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

void AppendWave(std::vector<uint8_t>* out, const SeWaveImage& w, uint32_t dataOffset) {
  // Packs the rate into bits 0 to 19, the codec into 20 to 23 and the channels into 24 to 31:
  // 48000 Hz mono PCM gives 0x0100BB80.
  const uint32_t word0 = (w.sampleRate & 0xFFFFF) | (uint32_t{w.codec} & 0xF) << 20 | uint32_t{w.channels} << 24;
  AppendLe(out, word0, 4);
  AppendLe(out, w.blockAlign, 2);
  AppendLe(out, w.samplesPerBlock, 2);
  AppendLe(out, w.speaker, 4);
  uint32_t frames = 0;
  if (w.codec == 1) {
    // A trailing partial block is not counted: 150 bytes in 70-byte blocks of 128 samples give 2 *
    // 128 = 256 frames.
    frames = w.blockAlign == 0 ? 0 : static_cast<uint32_t>(w.data.size()) / w.blockAlign * w.samplesPerBlock;
  } else {
    // Two bytes per sample and channel, so 400 stereo bytes are 100 frames; zero channels give 0
    // instead of a division by zero.
    frames = w.channels == 0 ? 0 : static_cast<uint32_t>(w.data.size()) / (w.channels * 2u);
  }
  AppendLe(out, w.playEnd.value_or(frames), 4);
  AppendLe(out, dataOffset, 4);
  AppendLe(out, w.data.size(), 4);
  AppendLe(out, w.loopStart, 4);
  out->push_back(w.flags);
  out->push_back(static_cast<uint8_t>(w.randomGroup & 0x1F));
  out->push_back(w.lowFrequencyPercent);
  out->push_back(w.reverbPercent);
  for (const float f : {w.volume, w.volumeRange, w.pitch, w.pitchRange, w.panX, w.panY}) AppendFloatLe(out, f);
  for (const uint32_t v : {w.cutoff, w.cutoffRange, w.delay, w.delayRange}) AppendLe(out, v, 4);
}

}  // namespace

SeBankBlocks BuildSeBank(const SeBankImage& image) {
  SeBankBlocks blocks;
  std::vector<uint8_t>& h = blocks.header;
  h = {'Q', 'W', 'B', '2', 0, image.priority};
  AppendLe(&h, image.cues.size(), 2);
  AppendLe(&h, 0, 4);
  AppendFloatLe(&h, image.volumeScale);
  AppendLe(&h, image.kind, 4);
  AppendLe(&h, 0, 4);
  const size_t table = h.size();
  h.resize(h.size() + 4 * image.cues.size(), 0);
  for (size_t i = 0; i < image.cues.size(); ++i) {
    // The table slot keeps its zero, and the cues after it keep their index.
    if (!image.cues[i].has_value()) continue;
    const SeCueImage& c = *image.cues[i];
    const size_t cueAt = h.size();
    PutLe(&h, table + 4 * i, cueAt, 4);
    h.push_back(c.options);
    h.push_back(c.layerTable.has_value() ? 0x40 : 0x00);
    h.push_back(c.priority);
    h.push_back(c.layerCount.value_or(static_cast<uint8_t>(c.layers.size())));
    h.push_back(c.maxInstances);
    h.push_back(c.group);
    h.push_back(c.groupMax);
    h.push_back(c.randomGroups);
    for (const float f : {c.minDistance, c.maxDistance, c.lowPassFactor}) AppendFloatLe(&h, f);
    for (const uint32_t v : {c.playLimit, c.playLimitRange, c.fadeIn, c.fadeInRange, c.fadeOut, c.fadeOutRange}) {
      AppendLe(&h, v, 4);
    }
    // The fixed cue fields take 44 bytes and a wave record 72, so by default the layers follow
    // without gaps.
    uint32_t first = 44;
    uint32_t stride = 72;
    if (c.layerTable.has_value()) {
      first = (*c.layerTable)[0];
      stride = (*c.layerTable)[1];
      // These two words extend the cue to 48 bytes, so an offset below 48 makes the first layer
      // overwrite them.
      AppendLe(&h, first, 2);
      AppendLe(&h, stride, 2);
    }
    for (size_t l = 0; l < c.layers.size(); ++l) {
      const size_t at = cueAt + first + l * stride;
      // Grows the block only when needed, filling gaps with zeros: a stride of 80 leaves 8 zero
      // bytes between records.
      if (h.size() < at) h.resize(at, 0);
      std::vector<uint8_t>& d = blocks.data;
      // Rounds up to a multiple of 16, so 20 bytes already present put the next wave at 32.
      d.resize((d.size() + 15) / 16 * 16, 0);
      const uint32_t dataOffset = static_cast<uint32_t>(d.size());
      d.insert(d.end(), c.layers[l].data.begin(), c.layers[l].data.end());
      std::vector<uint8_t> record;
      AppendWave(&record, c.layers[l], dataOffset);
      if (h.size() < at + record.size()) h.resize(at + record.size(), 0);
      std::memcpy(h.data() + at, record.data(), record.size());
    }
  }
  return blocks;
}

std::vector<uint8_t> BuildSeBankFile(const std::string& magic, const std::vector<uint8_t>& content) {
  std::vector<uint8_t> out(magic.begin(), magic.end());
  // Forces the magic to four bytes, cutting or zero-filling it, which the 12-byte header size
  // added below relies on.
  out.resize(4, 0);
  out.insert(out.end(), {'0', '0', '0', '0'});
  AppendLe(&out, content.size() + 12, 4);
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (const int16_t s : samples) AppendLe(&out, static_cast<uint16_t>(s), 2);
  return out;
}

}  // namespace datawriters
