/*
 * Turns one layer of a cue into an engine voice and carries it from preparation to silence.
 * SeSound::Prepare draws the random values and fills the layers; SeSound::Update later gives each
 * an engine voice, applies volume, pitch, pan and filter, submits the wave and steps its fade,
 * delay and play limit. Changes reach Update as flag bits that it takes and clears, so it may run
 * more than once a frame. Each layer keeps its first engine voice for reuse and makes a second
 * when a wave's format differs.
 */
#include "sound/hxsl/hxsl_se_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "sound/hxsl/hxsl_device_core.h"

namespace hxsl {

namespace {

// Cosine and sine of this angle are both about 0.7071, the equal-power centre between left and
// right.
constexpr float kQuarterPi = 0.78539816f;
// Two octaves up, matching the bound PrepareLayer puts on a layer's own ratio.
constexpr float kMaxRatio = 4.0f;

// A linear congruential step that wraps at 32 bits; the weaker low 16 bits are dropped, leaving
// 0..32767. From state 0 the first result is 38.
uint32_t NextRandom(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return (*state >> 16) & 0x7FFF;
}

// A draw in 0..1 for the volume and pitch variation.
float DrawUnit(uint32_t* state) { return static_cast<float>(NextRandom(state)) * 3.0518509e-05f; }

}  // namespace

// ------------------------------------------------------------- fade ramp ---

bool SeFadeRamp::Evaluate(SeFadeRamp& ramp, uint32_t now) {
  if (ramp.duration == 0 || ramp.startPending != 0) return false;
  // Unsigned subtraction stays right when the millisecond clock wraps: start 0xFFFFFFF0 and now
  // 0x10 give 32.
  const uint32_t elapsed = now - ramp.start;
  float value = ramp.to;
  if (elapsed < ramp.duration) {
    // From 1 to 0 over 200 ms, the value after 50 ms is 0.75.
    value = ramp.from + (ramp.to - ramp.from) * static_cast<float>(elapsed) / static_cast<float>(ramp.duration);
  } else {
    // A zero duration marks the ramp as finished; CSeVoice::Step reads it to tell a completed
    // fade-out.
    ramp.duration = 0;
  }
  const bool changed = value != ramp.current;
  ramp.current = value;
  return changed;
}

void SeFadeRamp::Hold(SeFadeRamp& ramp, uint32_t now) {
  // A ramp still waiting to start has no running clock to freeze.
  if (ramp.startPending != 0) return;
  ramp.startPending = 1;
  const uint32_t elapsed = now - ramp.start;
  if (elapsed < ramp.duration) {
    const float value =
        ramp.from + (ramp.to - ramp.from) * static_cast<float>(elapsed) / static_cast<float>(ramp.duration);
    // The rest becomes a ramp of its own: 1 to 0 over 200 ms, held after 50 ms, goes on from 0.75
    // with 150 ms left.
    ramp.from = value;
    ramp.current = value;
    ramp.duration -= elapsed;
  } else {
    ramp.duration = 0;
    ramp.current = ramp.to;
  }
}

void SeFadeRamp::StartPending(SeFadeRamp& ramp, uint32_t now) {
  // A running ramp is left alone, so a repeated call cannot restart it.
  if (ramp.startPending == 0) return;
  ramp.start = now;
  ramp.startPending = 0;
}

void SeFadeRamp::SetNow(SeFadeRamp& ramp, float value) {
  ramp.from = ramp.to = ramp.current = value;
  ramp.duration = 0;
}

void SeFadeRamp::FadeTo(SeFadeRamp& ramp, float target, uint32_t ms, uint32_t now) {
  if (ms == 0) {
    SetNow(ramp, target);
    return;
  }
  // Starting from the current value keeps the level from jumping when one fade interrupts another.
  ramp.from = ramp.current;
  ramp.to = target;
  ramp.duration = ms;
  ramp.start = now;
  ramp.startPending = 0;
}

void SeFadeRamp::Finish(SeFadeRamp& ramp) {
  ramp.current = ramp.from = ramp.to;
  ramp.duration = 0;
}

uint32_t SeRandomOffset(uint32_t* state, uint32_t range, uint32_t base) {
  // An empty range takes no draw, so the generator does not advance.
  if (range == 0) return base;
  const uint32_t r = NextRandom(state);
  // The divisor is one above the largest draw, so the result runs from 0 to range inclusive: range
  // 9 with a draw of 16384 adds 5.
  const long double scaled = static_cast<long double>(r) / 32768.0L * (static_cast<long double>(range) + 1.0L);
  return base + static_cast<uint32_t>(scaled);
}

// Draws from 0 to n inclusive, so callers pass their count less one. For n = 3 a draw of 16384
// gives 2. The generator advances even when n is 0.
uint32_t SeRandomScaled(uint32_t* state, uint32_t n) {
  const uint32_t r = NextRandom(state);
  return static_cast<uint32_t>(static_cast<float>(r) * 3.0517578e-05f * static_cast<float>(n + 1));
}

// ---------------------------------------------------------- voice output ---

namespace {

// An ADPCM format's samples per block (the fields behind the plain
// format), 0 for any other.
uint16_t SamplesPerBlock(const pf::audio::WaveFormatEx& format) {
  // The extra size is checked first because the field read below lies behind the plain format.
  if (format.formatTag != pf::audio::kFormatAdpcm || format.extraSize < 2) return 0;
  return reinterpret_cast<const pf::audio::AdpcmWaveFormat*>(&format)->samplesPerBlock;
}

}  // namespace

// Gives the layer an engine voice for the wave: the reserved one when the format fits, otherwise a
// newly made one, which becomes the reserved voice if the layer has none yet. Afterwards the voice
// has its place, a silent reverb send and an open filter, but is neither fed nor started.
pf::HResult SeVoiceOutput::Setup(CHxslDeviceCore* core, const pf::audio::WaveFormatEx* format, uint32_t speakerBit,
                                 float lowFrequency, uint8_t kind, pf::audio::IVoiceCallback* callback,
                                 uint32_t operationSet) {
  if (format == nullptr) return pf::E_INVALIDARG;
  // The output matrices below are written for one input channel.
  if (format->channels != 1) return pf::E_FAIL;
  pf::audio::CSourceVoice* voice = nullptr;
  // A reserved voice takes a wave of the same format at another rate (the
  // block layout too must match, samples per block included, or the
  // decoder would read the new wave with the old blocks).
  if (reserved != nullptr && reservedFormat.formatTag == format->formatTag &&
      reservedFormat.blockAlign == format->blockAlign && reservedFormat.bitsPerSample == format->bitsPerSample &&
      reservedSamplesPerBlock == SamplesPerBlock(*format)) {
    const pf::HResult hr = reserved->SetSourceSampleRate(format->samplesPerSec);
    if (hr != pf::S_OK) return hr;
    if (kind != routeKind) {
      // The stored route changes only with the voice's sends.
      OutputRoute next;
      core->GetOutputRoute(kind, &next);
      pf::audio::SendDescriptor sends[3];
      const pf::audio::VoiceSends list{next.ToSends(sends), sends};
      const pf::HResult routed = reserved->SetOutputVoices(&list);
      if (routed != pf::S_OK) return routed;
      route = next;
      routeKind = kind;
    }
    voice = reserved;
  } else {
    core->GetOutputRoute(kind, &route);
    pf::audio::CEngine* engine = GetEngine(core);
    if (engine == nullptr) return pf::CO_E_NOTINITIALIZED;
    pf::audio::SendDescriptor sends[3];
    const pf::audio::VoiceSends list{route.ToSends(sends), sends};
    // A voice made for an earlier wave goes first: its filter's place is
    // about to be built again. A voice the audio layer keeps (asked from its
    // pass thread) still runs that filter, so nothing is rebuilt.
    if (reserved != nullptr && created != nullptr) {
      // The engine reference from GetEngine is given back on this early exit as well as after the
      // voice is made.
      if (!DestroyEngineVoice(engine, created)) {
        engine->Release();
        return pf::E_FAIL;
      }
      // Cleared so that no later call reaches the destroyed voice.
      if (inUse == created) inUse = nullptr;
      created = nullptr;
    }
    // The voice's one effect: its filter, on from the start (its block
    // keeps it passing the audio until a cutoff arrives).
    auto* filter = new (filterMemory[reserved == nullptr ? 0 : 1]) CHxslFXBiquadFilter(core->cpuFeatures);
    // The filter has two places in memory because a reserved voice goes on using the first while
    // the second is built for another voice.
    const pf::audio::EffectDescriptor effect{filter, 1, 1};
    const pf::audio::EffectChain chain{1, &effect};
    const pf::HResult hr = engine->CreateSourceVoice(&voice, format, 0, kMaxRatio, callback, &list, &chain);
    engine->Release();
    // The voice holds the filter now (or, refused, the filter ends here).
    filter->Release();
    if (hr != pf::S_OK) return hr;
    // The first voice a layer makes stays with it from sound to sound.
    if (reserved == nullptr) {
      reserved = voice;
      // Kept for the match test at the next Setup; only a reserved voice is reused, so a created
      // one needs no such record.
      reservedFormat = *format;
      reservedSamplesPerBlock = SamplesPerBlock(*format);
    } else {
      created = voice;
    }
    routeKind = kind;
  }
  speaker = speakerBit;
  lowFrequencyLevel = lowFrequency;
  // StartLayer sets the real send level once Setup has succeeded.
  reverbLevel = 0.0f;
  reverbLeft = 0.0f;
  reverbRight = 0.0f;
  // Place and SetLowPass below work on inUse, so it must be set before them.
  inUse = voice;
  if (route.sends[1].voice != nullptr) {
    float gains[2] = {0.0f, 0.0f};
    voice->GetOutputMatrix(route.sends[1].voice, 1, 2, gains);
    reverbLeft = gains[0];
    reverbRight = gains[1];
  }
  Place(operationSet);
  if (route.sends[2].voice != nullptr) {
    const float one = 1.0f;
    voice->SetOutputMatrix(route.sends[2].voice, 1, 1, &one, operationSet);
  }
  // A reused voice may still carry the cutoff of its last sound; 0 opens the filter again.
  SetLowPass(0, operationSet);
  return pf::S_OK;
}

void SeVoiceOutput::Place(uint32_t operationSet) {
  float row[8] = {};
  pf::audio::CVoice* bus = route.sends[0].voice;
  if (speaker != 0) {
    // When the speaker cannot be placed, the matrices stay as they were.
    if (!PlaceOnSpeaker(speaker, lowFrequencyLevel, row, &reverbLeft, &reverbRight)) return;
    if (bus != nullptr) inUse->SetOutputMatrix(bus, 1, 8, row, operationSet);
    ApplyReverbSend(operationSet);
    return;
  }
  // A wave without a fixed speaker starts in the centre, both gains about 0.7071 so that their
  // squares add up to 1.
  reverbLeft = std::cos(kQuarterPi);
  reverbRight = std::sin(kQuarterPi);
  row[0] = reverbLeft;
  row[1] = reverbRight;
  if (bus == nullptr || inUse->SetOutputMatrix(bus, 1, 8, row, operationSet) == pf::S_OK) {
    ApplyReverbSend(operationSet);
  }
}

// Sends the reverb gains as level times side: level 0.5 at the centre gives about 0.354 each.
// Returns 1, which is not S_OK, when there is no voice or no reverb send.
pf::HResult SeVoiceOutput::ApplyReverbSend(uint32_t operationSet) {
  if (inUse == nullptr || route.sends[1].voice == nullptr) return 1;
  const float gains[2] = {reverbLevel * reverbLeft, reverbLevel * reverbRight};
  return inUse->SetOutputMatrix(route.sends[1].voice, 1, 2, gains, operationSet);
}

pf::HResult SeVoiceOutput::SetPan(float x, float y, float s, uint32_t operationSet) {
  // A wave tied to a speaker keeps the place that Setup gave it.
  if (inUse == nullptr || speaker != 0) return 1;
  float row[8];
  PanOnBus(x, y, s, lowFrequencyLevel, row, &reverbLeft, &reverbRight);
  pf::audio::CVoice* bus = route.sends[0].voice;
  if (bus != nullptr) {
    const pf::HResult hr = inUse->SetOutputMatrix(bus, 1, 8, row, operationSet);
    if (hr != pf::S_OK) return hr;
  }
  // PanOnBus has just renewed the left and right reverb gains, so the send must follow the dry
  // signal.
  return ApplyReverbSend(operationSet);
}

pf::HResult SeVoiceOutput::SetLowPass(uint32_t cutoff, uint32_t operationSet) {
  if (inUse == nullptr) return 1;
  BiquadParams block{0, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // Cutoff 0 skips the design and sends the pass-through block; a design that fails leaves the
  // filter unchanged.
  if (cutoff != 0 &&
      !DesignBiquad(kDesignLowPass, static_cast<float>(cutoff) * kInvBusRate, 0.70710677f, 1.0f, &block)) {
    return 1;
  }
  return inUse->SetEffectParameters(0, &block, sizeof block, operationSet);
}

void SeVoiceOutput::DropVoice() {
  if (inUse == nullptr) return;
  // The reserved voice is emptied and kept for the layer's next sound, while a created one ends
  // with the sound it was made for.
  if (inUse == reserved) {
    reserved->Stop(0, pf::audio::kCommitNow);
    reserved->FlushSourceBuffers();
  } else if (inUse == created) {
    created->DestroyVoice();
    created = nullptr;
  }
  inUse = nullptr;
}

void SeVoiceOutput::ReleaseVoices() {
  if (created != nullptr) created->DestroyVoice();
  if (reserved != nullptr) {
    reserved->Stop(0, pf::audio::kCommitNow);
    reserved->DestroyVoice();
  }
  created = nullptr;
  reserved = nullptr;
  inUse = nullptr;
  routeKind = 0;
}

// ----------------------------------------------------------------- layers ---

int32_t CSeVoice::PrepareLayer(uint32_t* generator, bool is3D, uint8_t cueOptions, float volumeScale,
                               float pitchOffset, const uint8_t* waveRecord, const uint8_t* dataBlock,
                               uint32_t elapsed, uint32_t limitMs) {
  wave = waveRecord;
  // Decoded into a copy; the draws below go to the layer's own fields, so the record's values stay
  // as read.
  info = ReadSeWave(waveRecord);
  data = dataBlock;
  context.End();
  paused = false;
  panIgnored = !is3D && (info.flags & kSeWaveIgnoresPan) != 0;
  fade = SeFadeRamp{};
  delay = SeRandomOffset(generator, info.delayRange, info.delay);
  float v = info.volume;
  float p = info.pitch;
  // With a shared draw one random number moves volume and pitch together, so a louder take is also
  // higher. The ranges add upward from the record's values.
  if ((info.flags & kSeWaveSharedDraw) != 0) {
    if (info.volumeRange > 0.0f || info.pitchRange > 0.0f) {
      const float r = DrawUnit(generator);
      if (info.volumeRange > 0.0f) v += r * info.volumeRange;
      if (info.pitchRange > 0.0f) p += r * info.pitchRange;
    }
  } else {
    if (info.volumeRange > 0.0f) v += DrawUnit(generator) * info.volumeRange;
    if (info.pitchRange > 0.0f) p += DrawUnit(generator) * info.pitchRange;
  }
  volume = v * volumeScale;
  // Pitch is in octaves: 0.5 from the wave plus 0.5 from the note gives ratio 2. The clamp keeps
  // it within 0.25 to 4.
  ratio = std::exp2(std::clamp(p + pitchOffset, -2.0f, 2.0f));
  panX = info.panX;
  panY = info.panY;
  reverbSend = static_cast<float>(info.reverbPercent) * 0.01f;
  cutoff = SeRandomOffset(generator, info.cutoffRange, info.cutoff);
  const bool centre = is3D ? (cueOptions & kSeCueCentreSpread) != 0 : (info.flags & kSeWaveCentreSpread) != 0;
  spread = centre ? 1.0f : 0.0f;
  limit = limitMs;
  // A delay of 300 ms with 100 ms elapsed leaves 200 ms to wait. With 500 ms elapsed the wave
  // starts 200 ms in, which is 9600 frames at 48000 Hz, and 200 ms come off the play limit.
  if (delay > elapsed) {
    delay -= elapsed;
    startOffset = 0.0f;
  } else {
    const uint32_t e = elapsed - delay;
    delay = 0;
    // Equality counts as over: the remaining limit would be 0, which means no limit. The idle
    // layer is then skipped by SeSound::Update.
    if (limit != 0 && e >= limit) {
      state = kIdle;
      return 1;
    }
    if (limit != 0) limit -= e;
    startOffset = static_cast<float>(e) * static_cast<float>(info.sampleRate) * 0.001f;
  }
  state = kPrepared;
  return 0;
}

pf::HResult CSeVoice::StartLayer(CHxslDeviceCore* core, const SeSound& sound, uint32_t operationSet) {
  // Works on a copy so that the override below does not alter the wave's own record.
  SeWaveRecord placed = info;
  // A positional sound pans its mono waves, except one for the
  // low-frequency speaker.
  if (sound.positional != 0 && placed.channels == 1 && placed.speaker != 0x8) placed.speaker = 0;
  pf::audio::AdpcmWaveFormat format;
  pf::HResult hr = pf::E_FAIL;
  if (BuildSeWaveFormat(placed, &format)) {
    hr = output.Setup(core, &format.format, placed.channels == 1 ? placed.speaker : 0,
                      static_cast<float>(info.lowFrequencyPercent) * 0.01f, sound.routeKind, &context, operationSet);
  }
  if (hr != pf::S_OK) {
    // StopNow leaves a paused layer's state untouched, and a layer left prepared would count as
    // busy and keep its sound alive.
    paused = false;
    StopNow(operationSet);
    return hr;
  }
  // Has to follow Setup, which zeroes the send level and opens the filter.
  output.reverbLevel = std::clamp(sound.sendLevel * reverbSend, 0.0f, 1.0f);
  output.ApplyReverbSend(operationSet);
  output.SetLowPass(cutoff, operationSet);
  // The wave is not submitted yet; SeSound::Update does that after setting volume, pitch and pan.
  state = kReady;
  return pf::S_OK;
}

void CSeVoice::Submit(uint32_t now, uint32_t fadeIn, float pitchRatio, uint32_t operationSet) {
  if (output.inUse == nullptr) return;
  // In double and bounded before the conversion: a high pitch or a long
  // elapsed time may put the place past any 32-bit frame, and a start at
  // the beginning stays there whatever the pitch.
  const double place = startOffset > 0.0f ? static_cast<double>(ratio) * startOffset * pitchRatio : 0.0;
  const bool loops = (info.flags & kSeWaveLoop) != 0;
  uint32_t start = 0;
  if (place >= 0.0 && place < static_cast<double>(info.playEnd)) {
    start = static_cast<uint32_t>(place);
  } else {
    // A wave that does not loop and whose place lies past its end is already over, so the layer
    // goes idle without a buffer.
    if (!loops || info.playEnd <= info.loopStart || !std::isfinite(place) || place < 0.0) {
      state = kIdle;
      return;
    }
    const double span = static_cast<double>(info.playEnd - info.loopStart);
    // Folds the place back into the loop: with a loop from 1000 to 5000, place 11500 is 10500 past
    // the loop start, leaving 2500, so play begins at 3500.
    start = info.loopStart + static_cast<uint32_t>(std::fmod(place - info.loopStart, span));
    if (start >= info.playEnd) start = info.loopStart;
  }
  pf::audio::AudioBuffer buffer;
  buffer.flags = pf::audio::kEndOfStream;
  buffer.audioBytes = info.dataSize;
  buffer.audioData = data + info.dataOffset;
  buffer.playBegin = start;
  buffer.playLength = 0;
  if (loops) {
    buffer.loopBegin = info.loopStart;
    buffer.loopLength = info.playEnd - info.loopStart;
    buffer.loopCount = pf::audio::kLoopInfinite;
  }
  // Marked playing before the submission: its end may come on the pass
  // thread at once.
  buffer.context = context.Begin();
  if (output.inUse->SubmitSourceBuffer(&buffer) != pf::S_OK) {
    // Takes back the playing mark set just before the submission, or the layer would go on
    // counting as busy.
    context.End();
    state = kIdle;
    return;
  }
  if (output.inUse == output.reserved) reservedUsed = true;
  stateTime = now;
  // The fade clock waits until the voice really starts, so a start delay does not eat into the
  // fade-in.
  fade.startPending = 1;
  if (fadeIn == 0) {
    fade.from = fade.to = fade.current = 1.0f;
    fade.duration = 0;
  } else {
    fade.from = 0.0f;
    fade.to = 1.0f;
    fade.current = 0.0f;
    fade.duration = fadeIn;
    output.inUse->SetVolume(0.0f, pf::audio::kCommitNow);
  }
  if (delay != 0) {
    // The voice holds its buffer but is not running; Step starts it when the delay has passed.
    state = kDelayed;
    return;
  }
  state = kPlaying;
  // For a paused layer the start and the fade clock are left to the resume branch of
  // SeSound::Update.
  if (!paused) {
    fade.start = now;
    fade.startPending = 0;
    output.inUse->Start(0, operationSet);
  }
}

void CSeVoice::Stop(uint32_t fadeOut, uint32_t now, uint32_t operationSet) {
  if (fadeOut > 0 && fade.current > 0.0f) {
    // Fades from the level reached so far: a fade-in stopped at 0.4 goes from 0.4 to 0.
    fade.from = fade.current;
    fade.to = 0.0f;
    fade.duration = fadeOut;
    if (paused) {
      // The fade-out of a paused layer runs once it is resumed.
      fade.startPending = 1;
    } else {
      fade.start = now;
      fade.startPending = 0;
    }
    state = kFading;
    return;
  }
  // StopNow returns early for a paused layer, so the pause is lifted before an immediate stop.
  paused = false;
  StopNow(operationSet);
}

void CSeVoice::StopNow(uint32_t operationSet) {
  if (output.inUse != nullptr) output.inUse->Stop(0, operationSet);
  if (paused) return;
  state = kIdle;
  context.End();
  // A reserved voice that has been given no buffer for this sound has nothing to flush.
  if (output.inUse != nullptr && !(output.inUse == output.reserved && !reservedUsed)) {
    output.inUse->FlushSourceBuffers();
  }
}

bool CSeVoice::Step(uint32_t now, uint32_t operationSet) {
  if (paused) return false;
  if (state == kDelayed) {
    if (now - stateTime < delay) return false;
    // Restarted at the real start, so the play limit does not count the delay.
    stateTime = now;
    if (fade.startPending != 0) {
      fade.start = now;
      fade.startPending = 0;
    }
    state = kPlaying;
    if (output.inUse != nullptr) output.inUse->Start(0, operationSet);
  }
  if (fade.duration != 0) {
    const bool changed = SeFadeRamp::Evaluate(fade, now);
    // A ramp that ended near zero was a fade-out and stops the layer; a finished fade-in ends at 1
    // and plays on.
    if (fade.duration == 0 && fade.current < 1e-05f) {
      StopNow(operationSet);
      return false;
    }
    return changed;
  }
  // Reached when a fade-out ran out while being held by a pause: Hold zeroed its duration, so
  // nothing is left to fade.
  if (state == kFading) StopNow(operationSet);
  return false;
}

bool CSeVoice::IsBusy() const {
  // The range test relies on the numeric order of the states, so where a new state is inserted
  // decides whether it keeps a sound alive. A buffer begun and not yet ended also counts.
  return (state >= kPrepared && state <= kDelayed) || context.Playing();
}

void CSeVoice::Release() {
  state = kIdle;
  output.DropVoice();
  context.End();
  wave = nullptr;
  paused = false;
  // The next sound on this layer starts with an empty reserved voice.
  reservedUsed = false;
}

// ----------------------------------------------------------------- sounds ---

void SeBankEntry::SetKind(uint32_t kind) { routeKind = (kind >= 1 && kind <= 4) ? static_cast<uint8_t>(kind + 2) : 1; }

// Fills a sound from the request and its cue and hands the chosen layers to the voices AllocSound
// linked to it. No engine call is made here; on failure the caller frees the sound.
pf::HResult SeSound::Prepare(const SeBankRow& row, SeSound* sound, uint32_t* generator, uint32_t layerMask,
                             const SeRequestCopy& request, bool is3D, uint8_t routeKind) {
  sound->rowVolume = row.rowVolume * row.masterVolume;
  sound->volume = request.volume;
  sound->pitchOctaves = request.pitch;
  sound->pitchRatio = std::exp2(request.pitch);
  sound->pan = request.pan;
  sound->cutoffLimit = request.cutoffLimit;
  sound->row = row.index;
  sound->bank = request.column;
  sound->cue = request.cue;
  sound->note = request.note;
  if (request.column >= row.bankCount || row.entries[request.column].bank.header == nullptr) return pf::E_INVALIDARG;
  const SeBankPair& bank = row.entries[request.column].bank;
  const uint8_t* cueRecord = FindSeCue(bank, request.cue);
  if (cueRecord == nullptr) return pf::E_INVALIDARG;
  const SeCueRecord cue = ReadSeCue(cueRecord);
  const SeBankHeader head = ReadSeBankHeader(bank.header);
  sound->emitter = PannerEmitter{};
  sound->is3D = is3D ? 1 : 0;
  if (is3D) {
    sound->emitter.minDistance = cue.minDistance;
    sound->emitter.maxDistance = cue.maxDistance;
    sound->emitter.lowPassFactor = cue.lowPassFactor;
    sound->emitter.distancesUnscaled = 1;
    // Assigned rather than added, so earlier bits are lost; StartSound sets the start bit
    // afterwards.
    sound->changeFlags = 0xB0;
  } else {
    sound->changeFlags = 0xF0;
  }
  sound->cueGroup = cue.group;
  sound->priority = static_cast<uint16_t>(cue.priority + head.priority + row.priority);
  // Limit and fades are drawn once per sound, so all its layers share them.
  const uint32_t limit = SeRandomOffset(generator, cue.playLimitRange, cue.playLimit);
  sound->fadeIn = SeRandomOffset(generator, cue.fadeInRange, cue.fadeIn);
  sound->fadeOut = SeRandomOffset(generator, cue.fadeOutRange, cue.fadeOut);
  sound->sendLevel = (request.flags & 0x4) != 0 ? request.sendLevel : 1.0f;
  sound->positional = (is3D && (request.flags & 0x2) == 0) ? 1 : 0;
  sound->emitter.panEnabled = sound->positional;
  sound->routeKind = routeKind;
  sound->slotIndex = request.slotIndex;
  // Converts steps from note 60 to octaves: note 72 gives 1200 cents, or 1, and note 48 gives -1.
  // The cast to signed comes first so that lower notes go negative.
  const float pitchOffset = static_cast<float>((static_cast<int32_t>(request.note) - 60) * 100) * 0.00083333335f;
  CSeVoice* layer = sound->layers;
  for (uint32_t i = 0; i < cue.layerCount && i < kSeMaxLayers; ++i) {
    // Voices are dealt out in layer order to the set bits: mask 0b101 puts layer 0 on the first
    // voice and layer 2 on the second.
    if ((layerMask & (1u << i)) == 0) continue;
    if (layer == nullptr) return pf::E_FAIL;
    layer->PrepareLayer(generator, is3D, cue.options, head.volumeScale, pitchOffset, SeCueLayer(cueRecord, i),
                        bank.data, request.elapsed, limit);
    layer = layer->next;
  }
  return pf::S_OK;
}

void SeSound::Update(CHxslDeviceCore* core, SeSound* sound, uint32_t now, const CHxsl3DPanner& panner,
                     uint32_t operationSet) {
  // A sound stopped before its first update gets no engine voice at all.
  if ((sound->changeFlags & kSeChangeStart) != 0 && (sound->changeFlags & kSeChangeStop) == 0) {
    for (CSeVoice* l = sound->layers; l != nullptr; l = l->next) {
      if (l->state == CSeVoice::kPrepared) l->StartLayer(core, *sound, operationSet);
    }
  }
  if (sound->is3D != 0) panner.ComputeEmitter(&sound->emitter);
  uint16_t flags = sound->changeFlags;
  // Taken and cleared up front, so a second call in the same frame does not repeat the start, stop
  // or pause.
  sound->changeFlags = 0;
  if ((flags & kSeChangePitch) != 0) sound->pitchRatio = std::exp2(sound->pitchOctaves);
  float gain = sound->volume * sound->rowVolume;
  if (sound->is3D != 0) gain *= sound->emitter.gain;

  for (CSeVoice* l = sound->layers; l != nullptr; l = l->next) {
    if (!l->IsBusy()) continue;
    if ((flags & kSeChangeResume) != 0 && l->paused) {
      l->paused = false;
      if (l->fade.startPending != 0) {
        l->fade.start = now;
        l->fade.startPending = 0;
      }
      // Moves the start forward by the pause, so paused time counts toward neither delay nor
      // limit: paused 300 ms in and resumed at 5000, the layer is treated as begun at 4700.
      l->stateTime = now - l->pausedElapsed;
      if ((l->state == CSeVoice::kPlaying || l->state == CSeVoice::kFading) && l->output.inUse != nullptr) {
        l->output.inUse->Start(0, operationSet);
      }
    }
    if (l->state == CSeVoice::kPlaying && !l->paused && l->limit != 0 && now - l->stateTime >= l->limit) {
      // Cleared so that the limit triggers one stop; otherwise each later update would restart the
      // fade-out.
      l->limit = 0;
      l->Stop(sound->fadeOut, now, operationSet);
      flags &= static_cast<uint16_t>(~kSeChangeStart);
    }
    if ((flags & kSeChangeStop) != 0) {
      // A time given with the stop wins over the fade-out drawn from the cue.
      l->Stop(sound->stopTimeSet != 0 ? sound->stopTime : sound->fadeOut, now, operationSet);
      flags &= static_cast<uint16_t>(~kSeChangeStart);
    }
    // A moving fade asks for the volume to be set again, because the fade value is a factor of it.
    if ((flags & kSeChangeStart) == 0 && l->Step(now, operationSet)) flags |= kSeChangeVolume;

    pf::audio::CSourceVoice* voice = l->output.inUse;
    if (voice != nullptr) {
      if (sound->is3D == 0) {
        if ((flags & kSeChangeVolume) != 0) voice->SetVolume(l->volume * l->fade.current * gain, operationSet);
        if ((flags & kSeChangePitch) != 0) voice->SetFrequencyRatio(l->ratio * sound->pitchRatio, operationSet);
        if ((flags & kSeChangePan) != 0) {
          // Sound and wave pan add up and are held in range: 0.8 plus 0.5 gives 1.
          const float x = std::clamp((l->panIgnored ? 0.0f : sound->pan) + l->panX, -1.0f, 1.0f);
          l->output.SetPan(x, l->panY, l->spread, operationSet);
        }
        if ((flags & kSeChangeCutoff) != 0) {
          uint32_t c = sound->cutoffLimit;
          if (c != 0 && l->cutoff != 0 && l->cutoff < c) c = l->cutoff;
          l->output.SetLowPass(c, operationSet);
        }
        if ((flags & kSeChangeSend) != 0) {
          l->output.reverbLevel = std::clamp(l->reverbSend * sound->sendLevel, 0.0f, 1.0f);
          l->output.ApplyReverbSend(operationSet);
        }
      } else {
        // A 3D sound's gain, Doppler ratio and pan follow the emitter, so they are set on each
        // update without looking at the flags.
        voice->SetVolume(l->volume * l->fade.current * gain, operationSet);
        voice->SetFrequencyRatio(l->ratio * sound->pitchRatio * sound->emitter.dopplerRatio, operationSet);
        if (sound->positional != 0) {
          l->output.SetPan(sound->emitter.panX, sound->emitter.panY, l->spread, operationSet);
        } else {
          l->output.SetPan(std::clamp(l->panX, -1.0f, 1.0f), std::clamp(l->panY, -1.0f, 1.0f), l->spread, operationSet);
        }
        uint32_t c = sound->emitter.cutoff;
        if (c != 0) {
          // The lowest cutoff wins: 8000 from the emitter, a limit of 5000 and a wave cutoff of
          // 3000 give 3000. A limit or wave cutoff of 0 takes no part.
          if (sound->cutoffLimit != 0 && sound->cutoffLimit < c) c = sound->cutoffLimit;
          if (l->cutoff != 0 && l->cutoff < c) c = l->cutoff;
        }
        l->output.SetLowPass(c, operationSet);
      }
    }
    // Comes after the settings above, so the voice has its volume, pitch and pan before it is
    // started.
    if ((flags & kSeChangeStart) != 0 && l->state == CSeVoice::kReady) {
      l->Submit(now, sound->fadeIn, sound->pitchRatio, operationSet);
    }
    if ((flags & kSeChangePause) != 0 && !l->paused) {
      l->paused = true;
      // Freezes the fade where it stands; the time played so far is kept beside it for the resume
      // branch.
      SeFadeRamp::Hold(l->fade, now);
      l->pausedElapsed = now - l->stateTime;
      if (voice != nullptr) voice->Stop(0, operationSet);
    }
  }
}

void SeSound::ReleaseLayers(SeSound* sound) {
  // The voices stay linked to the sound; FreeSound returns them to the pool.
  for (CSeVoice* l = sound->layers; l != nullptr; l = l->next) l->Release();
}

// One busy layer keeps the whole sound alive; a sound without layers is not busy and can be freed.
bool SeSound::AnyBusy() const {
  for (const CSeVoice* l = layers; l != nullptr; l = l->next) {
    if (l->IsBusy()) return true;
  }
  return false;
}

}  // namespace hxsl
