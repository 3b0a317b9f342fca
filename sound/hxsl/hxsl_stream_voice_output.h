#pragma once
// The output block of a streaming voice (StreamVoiceOutput): the stream's
// source voice (1..12 channels, optionally in equal channel groups placed
// alike) and every output matrix of the stream: the channel-layout routing
// table, the speaker-mix table, the sends to the bus, the reverb voice and
// the detector bus, and the pans of mono streams.
//
// Speakers on the 8-channel bus: front left, front right, centre, low
// frequency, back left, back right, side left, side right (bits 0x1, 0x2,
// 0x4, 0x8, 0x10, 0x20, 0x200, 0x400). Matrices are destination rows of
// source columns, as the voices take them.
//
// The voice's effect chain: the audio layer's volume meter first when
// asked for (left out, index -1, when it cannot be made), then the two
// biquad filters of this block, built in place for each new voice and
// destroyed in place with it.
//
// Every operation runs under the streaming voice's lock; calls apply at
// once (operation set 0). No allocation: matrices are built in fixed
// storage.

#include <cstdint>

#include "pf/audio.h"
#include "sound/hxsl/hxsl_fx_biquad.h"
#include "sound/hxsl/hxsl_output_route.h"
#include "sound/hxsl/hxsl_str_reader.h"

namespace hxsl {

class CHxslDeviceCore;

// A stream voice joins the mixing graph by the device core's output route
// (hxsl_output_route.h): a send whose voice is absent is left out of the
// voice's send list and skipped by every matrix operation.

inline constexpr uint32_t kStreamMaxChannels = 12;
inline constexpr uint32_t kBusSpeakers = 8;

class StreamVoiceOutput final : public IStreamBufferQueue {
 public:
  StreamVoiceOutput();
  ~StreamVoiceOutput();
  StreamVoiceOutput(const StreamVoiceOutput&) = delete;
  StreamVoiceOutput& operator=(const StreamVoiceOutput&) = delete;

  // Makes the stream's source voice (an existing one is destroyed first;
  // E_FAIL, with nothing changed, when the audio layer keeps it).
  // `speakerBit` places a mono stream on one speaker (0 = panned).
  pf::HResult Create(CHxslDeviceCore* core, const StreamFormat* format, uint32_t speakerBit, bool layoutFlag,
                     uint32_t groupCount, uint32_t routeKind, bool meter, pf::audio::IVoiceCallback* callback);
  // The same with the engine already taken from the core (its reference
  // stays the caller's): a caller that holds a lock the library lock must
  // not follow takes the engine first.
  pf::HResult CreateOn(CHxslDeviceCore* core, pf::audio::CEngine* engine, const StreamFormat* format,
                       uint32_t speakerBit, bool layoutFlag, uint32_t groupCount, uint32_t routeKind, bool meter,
                       pf::audio::IVoiceCallback* callback);
  void DestroyVoice();

  // Mono streams on speaker bit 0 only; 1 without effect otherwise.
  pf::HResult SetPan(float x);
  pf::HResult SetPan2D(float x, float y, bool centre);
  void SetGroupVolume(int32_t group, float volume);
  // An 8 x 8 table in the caller's order (rows and columns 4, 5 and 6, 7
  // exchanged against the internal order), or null for the default. 1 when
  // nothing changed (or no voice), else 0.
  int32_t SetSpeakerMix(const float* table);
  void ApplyMatrices();
  void ApplyReverbSend();
  // Filter 0 or 1: the design's block to that filter's chain position;
  // 1 without a voice or for a refused design (nothing sent), E_INVALIDARG
  // for another index, else the engine's result.
  pf::HResult SetFilter(uint32_t index, const FilterDesignRequest& request);
  // The meter's reading (peak and RMS per channel, `channels` floats each);
  // E_FAIL without a meter.
  pf::HResult GetMeterLevels(float* peaks, float* rms);

  // The reader's submissions (S_FALSE without a voice).
  pf::HResult SubmitSourceBuffer(const StreamSourceBuffer& buffer) override;

  pf::audio::CSourceVoice* Voice() const { return voice; }

  // Fields, in the library's order.
  alignas(CHxslFXBiquadFilter) uint8_t filterMemory[2][sizeof(CHxslFXBiquadFilter)];
  pf::audio::CSourceVoice* voice = nullptr;
  uint32_t channels = 0;
  uint32_t channelMask = 0;  // mono: the speaker bit
  uint32_t groupCount = 1;
  bool layoutFlag = false;
  float pitch = 0.0f;
  float pan = 0.0f;
  float lowFrequencyLevel = 1.0f;
  float reverbLevel = 0.0f;
  int32_t meterIndex = -1;
  int32_t filterIndices[2] = {-1, -1};
  float routing[kBusSpeakers][kBusSpeakers] = {};     // [speaker][source channel in a group]
  float speakerMix[kBusSpeakers][kBusSpeakers] = {};  // [bus speaker][routed speaker]
  float sendMatrix[2 * kStreamMaxChannels] = {};      // left row of C, then right row of C
  OutputRoute route;

 private:
  void ResetSpeakerMix();
  void BuildRouting();
  pf::audio::CVoice* Send(uint32_t i) const { return i < route.count ? route.sends[i].voice : nullptr; }
  pf::HResult SetRow(const float row[kBusSpeakers]);
};

}  // namespace hxsl
