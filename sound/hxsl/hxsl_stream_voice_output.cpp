/*
 * Makes the source voice that plays one stream and works out how its channels reach the bus, the
 * reverb voice and the detector bus. CreateOn builds the voice with its effects; BuildRouting then
 * records which speaker a source channel feeds, and ApplyMatrices multiplies that table by the
 * speaker mix, sets the bus matrix and folds the product down to the stereo pair in sendMatrix.
 * ApplyReverbSend scales that pair by reverbLevel. Mono streams bypass the tables and are panned
 * or put on one speaker. Nothing here takes a lock, so the caller must already hold the streaming
 * voice's.
 */
#include "sound/hxsl/hxsl_stream_voice_output.h"

#include <cmath>
#include <cstring>
#include <new>

#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl {

namespace {

// Gain of -3 dB: its square is 0.5, so a signal sent to two speakers at this level keeps its
// power.
constexpr float kHalfRoot = 0.70710677f;
constexpr float kPi = 3.14159265358979323846f;
// Fixed when the voice is created; a ratio of 2 is one octave up.
constexpr float kMaxFrequencyRatio = 2.0f;

// Row numbers in the bus matrices, not mask bits: SL is row 6 while its mask bit is 0x200.
enum Speaker : uint32_t { FL = 0, FR = 1, FC = 2, LFE = 3, BL = 4, BR = 5, SL = 6, SR = 7 };

// Caller order to internal order for SetSpeakerMix.
constexpr uint32_t kCallerSpeaker[kBusSpeakers] = {0, 1, 2, 3, 6, 7, 4, 5};

// The mask a stream in Ogg Vorbis channel order is placed with. Not the
// readers' default mask (DefaultChannelMask): two and four channels have none
// here, so such a stream drops the layout flag and keeps its own mask.
uint32_t LayoutMask(uint32_t channels) {
  // Each mask has as many bits set as the stream has channels: 0x70F for seven is the three
  // fronts, low frequency, back centre and the two sides.
  switch (channels) {
    case 3:
      return 0x7;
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

}  // namespace

StreamVoiceOutput::StreamVoiceOutput() { ResetSpeakerMix(); }

// The voice runs the filters that live in filterMemory, so it has to go before this object's
// storage does.
StreamVoiceOutput::~StreamVoiceOutput() { DestroyVoice(); }

void StreamVoiceOutput::DestroyVoice() {
  if (voice != nullptr) voice->DestroyVoice();
  voice = nullptr;
}

// The default is not an identity: the fronts, centre and low frequency map to themselves, but back
// and side are exchanged, so a source routed to SL leaves on bus speaker BL.
void StreamVoiceOutput::ResetSpeakerMix() {
  std::memset(speakerMix, 0, sizeof(speakerMix));
  for (uint32_t i = 0; i < 4; ++i) speakerMix[i][i] = 1.0f;
  speakerMix[BL][SL] = speakerMix[BR][SR] = speakerMix[SL][BL] = speakerMix[SR][BR] = 1.0f;
}

// Holds GetEngine's reference across CreateOn and gives it back whatever the result. A null engine
// is passed on, for CreateOn to report.
pf::HResult StreamVoiceOutput::Create(CHxslDeviceCore* core, const StreamFormat* format, uint32_t speakerBit,
                                      bool layout, uint32_t groups, uint32_t routeKind, bool meter,
                                      pf::audio::IVoiceCallback* callback) {
  if (core == nullptr || format == nullptr) return pf::E_INVALIDARG;
  pf::audio::CEngine* engine = GetEngine(core);
  const pf::HResult result = CreateOn(core, engine, format, speakerBit, layout, groups, routeKind, meter, callback);
  if (engine != nullptr) engine->Release();
  return result;
}

pf::HResult StreamVoiceOutput::CreateOn(CHxslDeviceCore* core, pf::audio::CEngine* engine,
                                        const StreamFormat* format, uint32_t speakerBit, bool layout, uint32_t groups,
                                        uint32_t routeKind, bool meter, pf::audio::IVoiceCallback* callback) {
  if (core == nullptr || format == nullptr) return pf::E_INVALIDARG;
  // The filters are about to be built again in this block; a voice the
  // audio layer keeps (asked from its pass thread) still runs them, so the
  // block stays as it is.
  if (!DestroyEngineVoice(engine, voice)) return pf::E_FAIL;
  // From here on the previous stream's settings are gone. A check that fails below leaves the
  // object without a voice, and after a success the pan, levels, speaker mix and filters have to
  // be set again.
  voice = nullptr;
  pitch = 0.0f;
  pan = 0.0f;
  lowFrequencyLevel = 1.0f;
  reverbLevel = 0.0f;
  ResetSpeakerMix();
  std::memset(sendMatrix, 0, sizeof(sendMatrix));
  std::memset(routing, 0, sizeof(routing));

  const uint32_t c = format->channels;
  // Zero groups must be refused before the modulo. Twelve channels pass as 2 groups of 6, 3 of 4
  // or 6 of 2, but not as one group, because the routing table has only 8 source columns.
  if (c < 1 || c > kStreamMaxChannels || groups < 1 || groups > c || c % groups != 0) return pf::E_FAIL;
  if (groups == 1 && c > 8) return pf::E_FAIL;
  if (groups >= 2 && c / groups != 2 && c / groups != 4 && c / groups != 6) return pf::E_FAIL;
  channels = c;
  groupCount = groups;
  channelMask = speakerBit;
  // A caller's mask wins; the format's own is used only for an ungrouped stream of several
  // channels in the extensible format, the one that carries a mask.
  if (channelMask == 0 && groups == 1 && c > 1 && format->tag == kFormatTagExtensible) channelMask = format->channelMask;
  layoutFlag = layout;
  if (layoutFlag) {
    if (groups > 1) return pf::E_FAIL;
    const uint32_t mask = LayoutMask(c);
    if (mask != 0) {
      channelMask = mask;
    } else {
      layoutFlag = false;
    }
  }
  core->GetOutputRoute(routeKind, &route);
  meterIndex = -1;
  filterIndices[0] = filterIndices[1] = -1;

  if (engine == nullptr) return pf::CO_E_NOTINITIALIZED;
  // The chain: the meter when asked for (a meter that cannot be made is
  // simply left out), then both filters; every entry on, C channels.
  pf::audio::EffectDescriptor entries[3];
  uint32_t count = 0;
  // Chain positions are counted as entries are added, so the filters sit at 1 and 2 behind a meter
  // and at 0 and 1 without one. SetFilter and GetMeterLevels address the effects by these stored
  // indices.
  if (meter) {
    if (pf::audio::IEffect* made = pf::audio::CreateVolumeMeterEffect(); made != nullptr) {
      meterIndex = static_cast<int32_t>(count);
      entries[count++] = {made, 1, c};
    }
  }
  for (uint32_t f = 0; f < 2; ++f) {
    filterIndices[f] = static_cast<int32_t>(count);
    // Built in place in this object's memory, which is free again only because the old voice was
    // destroyed above.
    entries[count++] = {new (filterMemory[f]) CHxslFXBiquadFilter(core->cpuFeatures), 1, c};
  }
  const pf::audio::EffectChain chain{count, entries};
  pf::audio::WaveFormatExtensible wave;
  static_assert(sizeof(wave) == sizeof(StreamFormat));
  std::memcpy(static_cast<void*>(&wave), format, sizeof(wave));
  pf::audio::SendDescriptor present[3];
  const pf::audio::VoiceSends sends{route.ToSends(present), present};
  pf::audio::CSourceVoice* made = nullptr;
  const pf::HResult result =
      engine->CreateSourceVoice(&made, &wave.format, 0, kMaxFrequencyRatio, callback, &sends, &chain);
  // The voice holds its effects now; refused, they end here.
  for (uint32_t i = 0; i < count; ++i) entries[i].effect->Release();
  if (pf::Failed(result) || made == nullptr) {
    meterIndex = -1;
    filterIndices[0] = filterIndices[1] = -1;
    return pf::Failed(result) ? result : pf::E_FAIL;
  }
  voice = made;
  // The mono default is read from the voice so that sendMatrix holds usable gains even if
  // ApplyMatrices cannot place the speaker bit. Other streams need their routing before the
  // matrices are applied.
  if (channels == 1) {
    std::memset(sendMatrix, 0, sizeof(sendMatrix));
    if (Send(1) != nullptr) voice->GetOutputMatrix(Send(1), 1, 2, sendMatrix);
  } else {
    BuildRouting();
  }
  ApplyMatrices();
  // Set once per voice, from the pair before reverbLevel scales it, so the detector hears the
  // stream even at reverb level 0. A front left channel gives (1 + 0) x 0.7071 = 0.7071; a centre
  // gives (0.7071 + 0.7071) x 0.7071 = 1.
  if (Send(2) != nullptr) {
    float detector[kStreamMaxChannels];
    if (channels == 1) {
      detector[0] = 1.0f;
    } else {
      for (uint32_t j = 0; j < channels; ++j) detector[j] = (sendMatrix[j] + sendMatrix[channels + j]) * kHalfRoot;
    }
    voice->SetOutputMatrix(Send(2), channels, 1, detector);
  }
  return result;
}

pf::HResult StreamVoiceOutput::SetFilter(uint32_t index, const FilterDesignRequest& request) {
  if (voice == nullptr) return pf::S_FALSE;
  if (index > 1 || filterIndices[index] < 0) return pf::E_INVALIDARG;
  BiquadParams block;
  if (!DesignFilter(request, &block)) return pf::S_FALSE;
  return voice->SetEffectParameters(static_cast<uint32_t>(filterIndices[index]), &block, sizeof block);
}

pf::HResult StreamVoiceOutput::GetMeterLevels(float* peaks, float* rms) {
  if (voice == nullptr || meterIndex < 0) return pf::E_FAIL;
  pf::audio::VolumeMeterLevels levels{peaks, rms, channels};
  return voice->GetEffectParameters(static_cast<uint32_t>(meterIndex), &levels, sizeof levels);
}

// Fills one group's table of source columns per speaker; ApplyMatrices repeats it for the other
// groups. Must run before ApplyMatrices, since the last case reads the matrix the voice was
// created with and that call overwrites it.
void StreamVoiceOutput::BuildRouting() {
  std::memset(routing, 0, sizeof(routing));
  const uint32_t n = channels / groupCount;
  auto r = [this](uint32_t speaker, uint32_t source, float level = 1.0f) { routing[speaker][source] = level; };
  // Vorbis order puts the centre between the fronts and low frequency last. With seven channels,
  // source 5 is the back centre and is split over both backs at 0.7071.
  if (layoutFlag) {
    switch (n) {
      case 2: r(FL, 0); r(FR, 1); break;
      case 3: r(FL, 0); r(FC, 1); r(FR, 2); break;
      case 4: r(FL, 0); r(FR, 1); r(SL, 2); r(SR, 3); break;
      case 5: r(FL, 0); r(FC, 1); r(FR, 2); r(SL, 3); r(SR, 4); break;
      case 6: r(FL, 0); r(FC, 1); r(FR, 2); r(SL, 3); r(SR, 4); r(LFE, 5); break;
      case 7:
        r(FL, 0); r(FC, 1); r(FR, 2); r(SL, 3); r(SR, 4); r(BL, 5, kHalfRoot); r(BR, 5, kHalfRoot); r(LFE, 6);
        break;
      case 8: r(FL, 0); r(FC, 1); r(FR, 2); r(SL, 3); r(SR, 4); r(BL, 5); r(BR, 6); r(LFE, 7); break;
      default: break;
    }
    return;
  }
  // Groups use the wave order instead: fronts, centre, low frequency, then the surrounds.
  if (groupCount >= 2) {
    switch (n) {
      case 2:
      case 3: r(FL, 0); r(FR, 1); break;
      case 4: r(FL, 0); r(FR, 1); r(SL, 2); r(SR, 3); break;
      case 5: r(FL, 0); r(FR, 1); r(LFE, 2); r(SL, 3); r(SR, 4); break;
      case 6: r(FL, 0); r(FR, 1); r(FC, 2); r(LFE, 3); r(SL, 4); r(SR, 5); break;
      case 7:
        r(FL, 0); r(FR, 1); r(FC, 2); r(LFE, 3); r(BL, 4, kHalfRoot); r(BR, 4, kHalfRoot); r(SL, 5); r(SR, 6);
        break;
      case 8:
        for (uint32_t i = 0; i < 8; ++i) r(i, i);
        break;
      default: break;
    }
    return;
  }
  // One group without the layout: the voice's own default matrix.
  if (Send(0) == nullptr) return;
  // The voice's matrix is packed by the channel count while routing rows are always 8 wide, hence
  // the copy by element. CreateOn has limited a single group to 8 channels, so it fits.
  float levels[kBusSpeakers * 8] = {};
  voice->GetOutputMatrix(Send(0), channels, kBusSpeakers, levels);
  for (uint32_t d = 0; d < kBusSpeakers; ++d) {
    for (uint32_t s = 0; s < channels; ++s) routing[d][s] = levels[d * channels + s];
  }
}

// Mono only: one source column, and the caller has checked the voice. S_FALSE without a bus send
// makes the pans leave the reverb send alone.
pf::HResult StreamVoiceOutput::SetRow(const float row[kBusSpeakers]) {
  if (Send(0) == nullptr) return pf::S_FALSE;
  return voice->SetOutputMatrix(Send(0), 1, kBusSpeakers, row);
}

void StreamVoiceOutput::ApplyMatrices() {
  if (voice == nullptr) return;
  if (channels == 1) {
    if (channelMask == 0) {
      SetPan(pan);
      return;
    }
    float row[kBusSpeakers];
    float left = 0.0f;
    float right = 0.0f;
    // A mask that cannot be placed leaves the voice's matrices and sendMatrix as they were.
    if (!PlaceOnSpeaker(channelMask, lowFrequencyLevel, row, &left, &right)) return;
    sendMatrix[0] = left;
    sendMatrix[1] = right;
    SetRow(row);
    ApplyReverbSend();
    return;
  }
  // P = speaker mix x routing.
  float p[kBusSpeakers][kBusSpeakers];
  // In the six-channel layout, source 3 is routed to SL and the default mix moves it to BL, so
  // p[BL][3] = 1 and p[SL][3] = 0.
  for (uint32_t r = 0; r < kBusSpeakers; ++r) {
    for (uint32_t c = 0; c < kBusSpeakers; ++c) {
      float sum = 0.0f;
      for (uint32_t k = 0; k < kBusSpeakers; ++k) sum += speakerMix[r][k] * routing[k][c];
      p[r][c] = sum;
    }
  }
  const uint32_t n = channels / groupCount;
  std::memset(sendMatrix, 0, sizeof(sendMatrix));
  // Stereo fold-down: fronts at full level, centre, back and side at 0.7071, low frequency left
  // out. The right row starts at index channels, not at n, because rows span all groups.
  for (uint32_t j = 0; j < n; ++j) {
    const float k = kHalfRoot;
    sendMatrix[j] = p[BL][j] * k + p[FL][j] + p[FC][j] * k + p[SL][j] * k;
    sendMatrix[channels + j] = p[BR][j] * k + p[FR][j] + p[FC][j] * k + p[SR][j] * k;
  }
  // Group 0 is done above; with two groups of six, columns 6 to 11 repeat 0 to 5.
  for (uint32_t g = 1; g < groupCount; ++g) {
    for (uint32_t j = 0; j < n; ++j) {
      sendMatrix[g * n + j] = sendMatrix[j];
      sendMatrix[channels + g * n + j] = sendMatrix[channels + j];
    }
  }
  if (Send(0) != nullptr) {
    float levels[kBusSpeakers * kStreamMaxChannels];
    for (uint32_t d = 0; d < kBusSpeakers; ++d) {
      for (uint32_t g = 0; g < groupCount; ++g) {
        for (uint32_t j = 0; j < n; ++j) levels[d * channels + g * n + j] = p[d][j];
      }
    }
    voice->SetOutputMatrix(Send(0), channels, kBusSpeakers, levels);
  }
  ApplyReverbSend();
}

// sendMatrix stays unscaled, so a new reverbLevel needs only this call. A new voice starts at
// level 0 and sends nothing to the reverb.
void StreamVoiceOutput::ApplyReverbSend() {
  if (voice == nullptr || Send(1) == nullptr) return;
  float levels[2 * kStreamMaxChannels];
  for (uint32_t i = 0; i < 2 * channels; ++i) levels[i] = sendMatrix[i] * reverbLevel;
  voice->SetOutputMatrix(Send(1), channels, 2, levels);
}

// Constant-power law for x from -1 to 1: -1 gives left 1 and right 0, 0 gives 0.7071 on both, 1
// gives left 0 and right 1. The position is kept so that ApplyMatrices can set it again.
pf::HResult StreamVoiceOutput::SetPan(float x) {
  if (voice == nullptr || channels != 1 || channelMask != 0) return pf::S_FALSE;
  pan = x;
  const float a = (x + 1.0f) * kPi / 4.0f;
  const float left = std::cos(a);
  const float right = std::sin(a);
  sendMatrix[0] = left;
  sendMatrix[1] = right;
  const float row[kBusSpeakers] = {left, right, 0, 0, 0, 0, 0, 0};
  const pf::HResult result = SetRow(row);
  if (result == pf::S_OK) ApplyReverbSend();
  return result;
}

pf::HResult StreamVoiceOutput::SetPan2D(float x, float y, bool centre) {
  if (voice == nullptr || channels != 1 || channelMask != 0) return pf::S_FALSE;
  // The sound effects' law at no spread, or at full spread onto the centre.
  float row[kBusSpeakers];
  float left = 0.0f;
  float right = 0.0f;
  PanOnBus(x, y, centre ? 1.0f : 0.0f, lowFrequencyLevel, row, &left, &right);
  sendMatrix[0] = left;
  sendMatrix[1] = right;
  const pf::HResult result = SetRow(row);
  if (result == pf::S_OK) ApplyReverbSend();
  return result;
}

void StreamVoiceOutput::SetGroupVolume(int32_t group, float volume) {
  if (voice == nullptr || group < 0 || static_cast<uint32_t>(group) >= groupCount) return;
  float volumes[kStreamMaxChannels];
  if (groupCount == 1) {
    for (uint32_t i = 0; i < channels; ++i) volumes[i] = volume;
  } else {
    // The voice takes volumes for all channels at once, so the current ones are read first to keep
    // the other groups. With two groups of six, group 1 writes channels 6 to 11.
    voice->GetChannelVolumes(channels, volumes);
    const uint32_t n = channels / groupCount;
    for (uint32_t j = 0; j < n; ++j) volumes[static_cast<uint32_t>(group) * n + j] = volume;
  }
  voice->SetChannelVolumes(channels, volumes);
}

int32_t StreamVoiceOutput::SetSpeakerMix(const float* table) {
  if (voice == nullptr) return 1;
  if (table == nullptr) {
    ResetSpeakerMix();
  } else {
    float mix[kBusSpeakers][kBusSpeakers];
    for (uint32_t i = 0; i < kBusSpeakers; ++i) {
      // Rows and columns are both renumbered, so a caller's identity table stays an identity and
      // differs from the default, which exchanges back and side.
      for (uint32_t j = 0; j < kBusSpeakers; ++j) mix[kCallerSpeaker[i]][kCallerSpeaker[j]] = table[i * kBusSpeakers + j];
    }
    bool same = true;
    for (uint32_t i = 0; i < kBusSpeakers * kBusSpeakers; ++i) {
      same = same && mix[i / kBusSpeakers][i % kBusSpeakers] == speakerMix[i / kBusSpeakers][i % kBusSpeakers];
    }
    // An unchanged table sends nothing to the voice; a null table is applied again even if the
    // default was already set.
    if (same) return 1;
    std::memcpy(speakerMix, mix, sizeof(mix));
  }
  ApplyMatrices();
  return 0;
}

pf::HResult StreamVoiceOutput::SubmitSourceBuffer(const StreamSourceBuffer& buffer) {
  if (voice == nullptr) return pf::S_FALSE;
  pf::audio::AudioBuffer out;
  out.flags = buffer.flags;
  out.audioBytes = buffer.bytes;
  out.audioData = buffer.data;
  out.playBegin = buffer.playBegin;
  out.playLength = buffer.playLength;
  out.loopBegin = buffer.loopBegin;
  out.loopLength = buffer.loopLength;
  out.loopCount = buffer.loopCount;
  out.context = buffer.context;
  return voice->SubmitSourceBuffer(&out, buffer.wma);
}

}  // namespace hxsl
