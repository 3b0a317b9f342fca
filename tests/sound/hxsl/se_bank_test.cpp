/*
 * Builds sound banks in memory and checks how the library reads, refuses and routes them. A test
 * edits a SeBankImage, BuildSeBank lays it out as a header block and a data block, and PairOf
 * lends their addresses to CheckSeBank and the readers. The pair owns nothing, so the blocks must
 * stay alive and keep their size while it is used. CheckSeBank has to pass before cues are read,
 * since the cue and wave readers take bare pointers without a size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "sound/hxsl/hxsl_se_bank.h"
#include "sound/hxsl/hxsl_se_voice.h"
#include "tools/data_writers/se_bank_writer.h"

namespace {

using datawriters::SeBankImage;
using datawriters::SeCueImage;
using datawriters::SeWaveImage;

SeWaveImage MonoWave(size_t frames, int16_t level = 1000) {
  SeWaveImage w;
  w.data = datawriters::Pcm16Bytes(std::vector<int16_t>(frames, level));
  return w;
}

// Two cues (the second with a layer table of its own) and a hole between.
SeBankImage TwoCueBank() {
  // This bank passes CheckSeBank as it stands, so a case that changes one thing in it fails for
  // that one thing alone.
  SeBankImage bank;
  bank.priority = 3;
  bank.volumeScale = 0.5f;
  bank.kind = 2;
  SeCueImage first;
  first.priority = 7;
  first.layers = {MonoWave(64), MonoWave(32)};
  SeCueImage second;
  // Offset of the first layer from the cue, then the distance between layers: layer 1 sits at 52 +
  // 80 = 132.
  second.layerTable = std::array<uint16_t, 2>{52, 80};
  SeWaveImage looped = MonoWave(100);
  looped.flags = hxsl::kSeWaveLoop;
  looped.loopStart = 10;
  looped.playEnd = 90;
  looped.randomGroup = 5;
  second.layers = {MonoWave(16), looped};
  // The empty middle entry gets a table offset of 0 but keeps its index, so the second cue is
  // number 2 of a count of 3.
  bank.cues = {first, std::nullopt, second};
  return bank;
}

hxsl::SeBankPair PairOf(const datawriters::SeBankBlocks& b) {
  return {b.header.data(), static_cast<uint32_t>(b.header.size()), b.data.data(), static_cast<uint32_t>(b.data.size())};
}

TEST(SeBank, AWrittenBankReadsBackCueByCue) {
  const datawriters::SeBankBlocks blocks = datawriters::BuildSeBank(TwoCueBank());
  const hxsl::SeBankPair bank = PairOf(blocks);
  ASSERT_TRUE(hxsl::CheckSeBank(bank));
  const hxsl::SeBankHeader head = hxsl::ReadSeBankHeader(bank.header);
  EXPECT_EQ(head.cueCount, 3);
  EXPECT_EQ(head.priority, 3);
  EXPECT_EQ(head.volumeScale, 0.5f);
  EXPECT_EQ(head.kind, 2u);
  EXPECT_EQ(hxsl::FindSeCue(bank, 1), nullptr) << "offset 0 is no cue";
  EXPECT_EQ(hxsl::FindSeCue(bank, 3), nullptr);
  const uint8_t* first = hxsl::FindSeCue(bank, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(hxsl::ReadSeCue(first).priority, 7);
  EXPECT_EQ(hxsl::ReadSeCue(first).layerCount, 2);
  EXPECT_EQ(hxsl::ReadSeWave(hxsl::SeCueLayer(first, 1)).dataSize, 64u);

  // The second cue's layers sit at its own offset and stride.
  const uint8_t* second = hxsl::FindSeCue(bank, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(hxsl::SeCueLayer(second, 1) - second, 52 + 80);
  const hxsl::SeWaveRecord looped = hxsl::ReadSeWave(hxsl::SeCueLayer(second, 1));
  EXPECT_EQ(looped.playEnd, 90u);
  EXPECT_EQ(looped.loopStart, 10u);
  EXPECT_EQ(looped.randomGroup, 5);
  EXPECT_EQ(looped.sampleRate, 48000u);
  EXPECT_EQ(looped.channels, 1u);
  // Counts the frames in the data, 200 bytes / 2, and not the play end of 90.
  EXPECT_EQ(hxsl::SeWaveFrames(looped), 100u);
  int16_t sample = 0;
  std::memcpy(&sample, bank.data + looped.dataOffset, 2);
  EXPECT_EQ(sample, 1000);
}

TEST(SeBank, EveryOffsetCountAndValueIsCheckedBeforeABankIsTaken) {
  struct Case {
    const char* name;
    // Edits the image before it is built, while corrupt damages the finished bytes. A null
    // function is skipped.
    std::function<void(SeBankImage&)> change;
    std::function<void(datawriters::SeBankBlocks&)> corrupt;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Layer edits through this hit the first cue's first layer, 64 mono frames. That makes a play
  // end of 65 one frame too far and a loop start of 64 an empty loop.
  auto layer = [](SeBankImage& b) -> SeWaveImage& { return b.cues[0]->layers[0]; };
  // The ADPCM rows follow the format's mono block: a 7-byte head that already holds 2 samples,
  // then 2 samples a byte. 6 bytes can't hold the head, and 16 bytes give 2 + 9 x 2 = 20 samples,
  // so 21 is one too many.
  const Case cases[] = {
      {"magic", nullptr, [](auto& b) { b.header[3] = '3'; }},
      {"cue table past the block", nullptr, [](auto& b) { b.header[6] = 0xFF; }},
      {"cue head past the block", nullptr, [](auto& b) { b.header[27] = 0x7F; }},
      {"too many layers", [](SeBankImage& b) { b.cues[0]->layerCount = 33; }, nullptr},
      {"a layer past the block", [](SeBankImage& b) { b.cues[0]->layerCount = 3; }, nullptr},
      {"a layer table past the block",
       [](SeBankImage& b) { b.cues[0]->layerTable = std::array<uint16_t, 2>{44, 0xFFFF}; }, nullptr},
      {"wave data past the data block", nullptr,
       [](auto& b) { b.data.resize(b.data.size() - 2); }},
      {"unknown codec", [&](SeBankImage& b) { layer(b).codec = 2; }, nullptr},
      {"no channels", [&](SeBankImage& b) { layer(b).channels = 0; }, nullptr},
      {"nine channels", [&](SeBankImage& b) { layer(b).channels = 9; }, nullptr},
      {"sample rate", [&](SeBankImage& b) { layer(b).sampleRate = 999; }, nullptr},
      {"half a frame", [&](SeBankImage& b) { layer(b).data.pop_back(); }, nullptr},
      {"play end past the data", [&](SeBankImage& b) { layer(b).playEnd = 65; }, nullptr},
      {"loop start at the play end",
       [&](SeBankImage& b) { layer(b).flags = hxsl::kSeWaveLoop, layer(b).loopStart = 64; }, nullptr},
      {"ADPCM block too small",
       [&](SeBankImage& b) { layer(b).codec = 1, layer(b).blockAlign = 6, layer(b).samplesPerBlock = 2; }, nullptr},
      {"ADPCM samples past the block",
       [&](SeBankImage& b) { layer(b).codec = 1, layer(b).blockAlign = 16, layer(b).samplesPerBlock = 21; }, nullptr},
      {"NaN volume", [&](SeBankImage& b) { layer(b).volume = nan; }, nullptr},
      {"infinite pitch", [&](SeBankImage& b) { layer(b).pitch = INFINITY; }, nullptr},
      {"NaN distance", [&](SeBankImage& b) { b.cues[0]->maxDistance = nan; }, nullptr},
      {"NaN volume scale", [&](SeBankImage& b) { b.volumeScale = nan; }, nullptr},
  };
  for (const Case& c : cases) {
    SeBankImage image = TwoCueBank();
    if (c.change) c.change(image);
    datawriters::SeBankBlocks blocks = datawriters::BuildSeBank(image);
    if (c.corrupt) c.corrupt(blocks);
    EXPECT_FALSE(hxsl::CheckSeBank(PairOf(blocks))) << c.name;
  }
  const datawriters::SeBankBlocks good = datawriters::BuildSeBank(TwoCueBank());
  hxsl::SeBankPair pair = PairOf(good);
  pair.data = nullptr;
  EXPECT_FALSE(hxsl::CheckSeBank(pair)) << "no data block";
  pair = PairOf(good);
  pair.headerSize = 23;
  EXPECT_FALSE(hxsl::CheckSeBank(pair)) << "shorter than the bank head";
  // A valid ADPCM layer passes.
  SeBankImage adpcm = TwoCueBank();
  SeWaveImage& w = adpcm.cues[0]->layers[0];
  w.codec = 1;
  // 9 bytes are 7 of head and 2 of data: 2 + 2 x 2 = 6 samples, the most the block can hold. The
  // 18 bytes below make two whole blocks.
  w.blockAlign = 9;
  w.samplesPerBlock = 6;
  w.data.assign(18, 0);
  EXPECT_TRUE(hxsl::CheckSeBank(PairOf(datawriters::BuildSeBank(adpcm))));
}

TEST(SeBank, WaveFormatsFollowTheCodecAndTheSpeakerWord) {
  struct Case {
    uint32_t codec, channels, speaker;
    uint16_t tag;
    uint32_t mask;
  };
  // A speaker word of 0 leaves mono and stereo in plain PCM, while 4 and 6 channels take the
  // extensible form to carry a mask with one bit for each channel. The speaker word 0x8 needs that
  // form even for mono, and becomes the mask.
  const Case cases[] = {
      {0, 1, 0, pf::audio::kFormatPcm, 0},
      {0, 1, 0x8, pf::audio::kFormatExtensible, 0x8},
      {0, 2, 0, pf::audio::kFormatPcm, 0},
      {0, 4, 0, pf::audio::kFormatExtensible, 0x33},
      {0, 6, 0, pf::audio::kFormatExtensible, 0x60F},
      {1, 1, 0, pf::audio::kFormatAdpcm, 0},
  };
  for (const Case& c : cases) {
    hxsl::SeWaveRecord wave;
    wave.codec = c.codec;
    wave.channels = c.channels;
    wave.speaker = c.speaker;
    wave.sampleRate = 22050;
    // Only ADPCM takes its block align from the record; the plain PCM rows ignore 36 and expect
    // channels x 2.
    wave.blockAlign = 36;
    wave.samplesPerBlock = 60;
    pf::audio::AdpcmWaveFormat format;
    ASSERT_TRUE(hxsl::BuildSeWaveFormat(wave, &format));
    EXPECT_EQ(format.format.formatTag, c.tag);
    EXPECT_EQ(format.format.channels, c.channels);
    EXPECT_EQ(format.format.samplesPerSec, 22050u);
    if (c.tag == pf::audio::kFormatExtensible) {
      pf::audio::WaveFormatExtensible ext;
      // The builder writes every form into the ADPCM structure, which is the larger one, so the
      // extensible form has to be copied out of it.
      std::memcpy(static_cast<void*>(&ext), &format, sizeof ext);
      EXPECT_EQ(ext.format.extraSize, 22);
      EXPECT_EQ(ext.channelMask, c.mask);
      EXPECT_EQ(ext.validBitsPerSample, 16);
      EXPECT_EQ(ext.subFormat[0], 1);
    } else if (c.tag == pf::audio::kFormatPcm) {
      EXPECT_EQ(format.format.blockAlign, c.channels * 2);
      EXPECT_EQ(format.format.avgBytesPerSec, 22050u * c.channels * 2);
    } else {
      // 2 bytes for the samples per block, 2 for the coefficient count and 7 pairs of 4 bytes: 32.
      EXPECT_EQ(format.format.extraSize, 32);
      EXPECT_EQ(format.samplesPerBlock, 60);
      EXPECT_EQ(format.coefficientCount, 7);
      EXPECT_EQ(format.coefficients[5].coef2, -208);
      // 36 x 22,050 / 60 = 13,230. Multiplying first matters: 22,050 / 60 is 367.5 and would lose
      // its half in integers.
      EXPECT_EQ(format.format.avgBytesPerSec, 36u * 22050 / 60);
    }
  }
  hxsl::SeWaveRecord other;
  other.codec = 3;
  pf::audio::AdpcmWaveFormat format;
  EXPECT_FALSE(hxsl::BuildSeWaveFormat(other, &format));
}

// The bank kind word picks the bus of every sound of the bank: kinds 1..4
// the group buses (route kinds 3..6), anything else the main bus with
// reverb (route kind 1).
TEST(SeBank, TheBankKindRoutesTheBanksSounds) {
  struct Case {
    uint32_t kind;
    uint8_t route;
  };
  const Case cases[] = {{0, 1}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 1}, {0xFFFFFFFFu, 1}};
  for (const Case& c : cases) {
    SeBankImage image = TwoCueBank();
    image.kind = c.kind;
    const datawriters::SeBankBlocks blocks = datawriters::BuildSeBank(image);
    hxsl::SeBankEntry entry;
    // The kind is read back from the built header, so its place in the written bank is tested
    // along with the route.
    entry.SetKind(hxsl::ReadSeBankHeader(blocks.header.data()).kind);
    EXPECT_EQ(entry.routeKind, c.route) << c.kind;
  }
}

}  // namespace
