// Source voices and the float mixer of the capture output.
//
// A submitted buffer is decoded to float frames when it is queued (the
// caller keeps its data until the buffer ends, as with XAudio2, but the
// mixer never reads it again). Each pass gives every started source voice
// 480 output frames at 48 kHz, read from its queue with linear
// interpolation at (frequency ratio x source rate / 48,000) source frames
// per output frame, then sends them on through volumes and matrices.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>

#include "pf/audio.h"
#include "platform/audio/engine_internal.h"

namespace pf::audio {

namespace {

// Decodes sample data into per-voice queues, then renders those queues in fixed passes through
// submix buses to the mastering voice. CreateSourceVoice checks the format, SubmitSourceBuffer
// turns the caller's bytes into a queue entry, and Mix walks the entries with a fractional read
// position. PassStart asks callbacks for the data a pass still lacks; Mix renders and returns a
// list of events, which Run then delivers. Calls such as SubmitSourceBuffer and FlushSourceBuffers
// hold the engine lock while they change the queue. Mix changes the same queue but takes no lock
// itself, so it relies on its caller for that.
constexpr uint32_t kOutputRate = 48000;

// The media-type suffix every WAVE sub-format GUID shares.
constexpr uint8_t kSubFormatSuffix[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr int32_t kAdpcmAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                          768, 614, 512, 409, 307, 230, 230, 230};

enum class Codec : uint8_t { kPcm, kFloat, kAdpcm };

// How to turn a voice's bytes into frames. ParseFormat fills it in, and the queue keeps a copy so
// that each submit can use it without parsing again.
struct Decoder {
  Codec codec = Codec::kPcm;
  uint32_t channels = 0;
  uint32_t bits = 0;
  uint32_t blockAlign = 0;
  // Stays 1 for PCM and float, where a block is one frame, so bytes / blockAlign * framesPerBlock
  // gives the frame count for all codecs.
  uint32_t framesPerBlock = 1;
  AdpcmCoefficient coefficients[7] = {};
  uint32_t coefficientCount = 0;
};

// Reads the format a voice is created with; false for one the mixer cannot
// decode. `bytes` gets the whole record (extension included).
// The record is read from `raw`: its extension follows the 18 bytes.
bool ParseFormat(const uint8_t* raw, Decoder* decoder, std::vector<uint8_t>* bytes) {
  WaveFormatEx format;
  std::memcpy(&format, raw, sizeof format);
  // Starts with the 18-byte base record; the extensible and ADPCM branches replace it with a
  // longer copy once the declared extension size has been checked.
  bytes->assign(raw, raw + sizeof(WaveFormatEx));
  // These fields are written before the checks, so the decoder means something only when the
  // function returns true.
  decoder->channels = format.channels;
  decoder->bits = format.bitsPerSample;
  decoder->blockAlign = format.blockAlign;
  if (format.channels == 0 || format.channels > 64 || format.samplesPerSec < kMinSampleRate ||
      format.samplesPerSec > kMaxSampleRate || format.blockAlign == 0) {
    return false;
  }
  uint16_t tag = format.formatTag;
  if (tag == kFormatExtensible) {
    // 18 bytes plus an extension of 22 make the 40 bytes copied next; a smaller declared extension
    // must be refused before that read.
    if (format.extraSize < 22) return false;
    bytes->assign(raw, raw + sizeof(WaveFormatExtensible));
    WaveFormatExtensible ext;
    std::memcpy(static_cast<void*>(&ext), bytes->data(), sizeof ext);
    if (std::memcmp(ext.subFormat + 2, kSubFormatSuffix, sizeof kSubFormatSuffix) != 0) return false;
    // The first two GUID bytes hold the plain format tag, low byte first. From here the switch
    // treats the record like a non-extensible one, except that ADPCM is not accepted in this
    // wrapping.
    tag = static_cast<uint16_t>(ext.subFormat[0] | (ext.subFormat[1] << 8));
    if (tag != kFormatPcm && tag != kFormatFloat) return false;
  }
  switch (tag) {
    case kFormatPcm:
      decoder->codec = Codec::kPcm;
      if (format.bitsPerSample != 8 && format.bitsPerSample != 16 && format.bitsPerSample != 24 &&
          format.bitsPerSample != 32) {
        return false;
      }
      // Frames must be tightly packed: 24-bit stereo needs 2 * 24 / 8 = 6 bytes. Decode relies on
      // this because it steps by sample width and ignores padding.
      return format.blockAlign == format.channels * format.bitsPerSample / 8;
    case kFormatFloat:
      decoder->codec = Codec::kFloat;
      return format.bitsPerSample == 32 && format.blockAlign == format.channels * 4;
    case kFormatAdpcm: {
      decoder->codec = Codec::kAdpcm;
      if (format.bitsPerSample != 4 || format.extraSize < 4) return false;
      AdpcmWaveFormat adpcm;
      // Copies just the base record and the first 4 extension bytes, because the coefficient count
      // has to be checked before the pairs behind it may be read.
      std::memcpy(static_cast<void*>(&adpcm), raw, sizeof(WaveFormatEx) + 4);
      // The upper bound matches the seven slots in Decoder. With 7 pairs the extension must
      // declare at least 4 + 28 = 32 bytes.
      if (adpcm.coefficientCount < 1 || adpcm.coefficientCount > 7 ||
          format.extraSize < 4 + 4 * adpcm.coefficientCount) {
        return false;
      }
      const size_t size = sizeof(WaveFormatEx) + 4 + 4 * adpcm.coefficientCount;
      bytes->assign(raw, raw + size);
      std::memcpy(static_cast<void*>(&adpcm), bytes->data(), size);
      decoder->coefficientCount = adpcm.coefficientCount;
      std::copy(adpcm.coefficients, adpcm.coefficients + adpcm.coefficientCount, decoder->coefficients);
      decoder->framesPerBlock = adpcm.samplesPerBlock;
      return AdpcmBlockFits(format.channels, format.blockAlign, adpcm.samplesPerBlock);
    }
    default:
      return false;
  }
}

// Rebuilds the decoder from bytes that ParseFormat has already accepted, which is why the result
// is not checked here.
Decoder DecoderOf(const std::vector<uint8_t>& bytes) {
  Decoder decoder;
  // Has to be a separate vector: ParseFormat assigns to its output while still reading the raw
  // record, so passing the source vector would overwrite the input.
  std::vector<uint8_t> unused;
  ParseFormat(bytes.data(), &decoder, &unused);
  return decoder;
}

// Reads a little-endian signed sample of 1 to 4 bytes. For two bytes FF FF, v is 0xFFFF; shifting
// left by 16 puts the sign in the top bit, and shifting back gives -1. A width of 0 would shift by
// 32, which is undefined.
int32_t ReadLe(const uint8_t* p, uint32_t bytes) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  // Sign-extend from the sample's width.
  const uint32_t shift = 32 - 8 * bytes;
  return static_cast<int32_t>(v << shift) >> shift;
}

// The largest step whose next adaptation (x768) still fits 32 bits.
constexpr int64_t kMaxAdpcmDelta = INT32_MAX / 768;

// Expands one block into interleaved frames appended to `out`. The header gives each channel a
// predictor, a step and two past samples; each nibble then yields one sample and updates that
// channel's state. State does not carry over between blocks, so each can be decoded by itself.
void DecodeAdpcmBlock(const Decoder& d, const uint8_t* block, std::vector<float>& out) {
  const uint32_t ch = d.channels;
  int32_t coef1[2] = {};
  int32_t coef2[2] = {};
  int32_t delta[2] = {};
  int32_t s1[2] = {};
  int32_t s2[2] = {};
  const uint8_t* p = block;
  for (uint32_t c = 0; c < ch; ++c) {
    // An index beyond the table is held to the last pair, which needs a coefficient count of at
    // least 1; ParseFormat ensures that.
    const uint32_t predictor = std::min<uint32_t>(p[c], d.coefficientCount - 1);
    coef1[c] = d.coefficients[predictor].coef1;
    coef2[c] = d.coefficients[predictor].coef2;
  }
  p += ch;
  for (uint32_t c = 0; c < ch; ++c) delta[c] = ReadLe(p + 2 * c, 2);
  p += 2 * ch;
  for (uint32_t c = 0; c < ch; ++c) s1[c] = ReadLe(p + 2 * c, 2);
  p += 2 * ch;
  for (uint32_t c = 0; c < ch; ++c) s2[c] = ReadLe(p + 2 * c, 2);
  p += 2 * ch;
  // The header stores the newer sample first, but s2 is the older one and so must be output first.
  for (uint32_t c = 0; c < ch; ++c) out.push_back(static_cast<float>(s2[c]) / 32768.0f);
  for (uint32_t c = 0; c < ch; ++c) out.push_back(static_cast<float>(s1[c]) / 32768.0f);
  // Two frames came from the header, so framesPerBlock must be at least 2 or this unsigned
  // subtraction wraps.
  const uint32_t nibbles = (d.framesPerBlock - 2) * ch;
  for (uint32_t n = 0; n < nibbles; ++n) {
    // Nibbles alternate between channels, high half first. In stereo one byte holds a left and a
    // right sample; in mono it holds two successive frames.
    const uint32_t c = n % ch;
    const uint8_t byte = p[n / 2];
    const int32_t nibble = (n % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
    const int32_t signedNibble = nibble >= 8 ? nibble - 16 : nibble;
    // In 64 bits with the step bounded (as decoders do): a run of large
    // nibbles from a hostile block would otherwise overflow the step.
    int64_t predicted = (int64_t{s1[c]} * coef1[c] + int64_t{s2[c]} * coef2[c]) / 256;
    // With s1 = 1000, s2 = 900 and coefficients 512 and -256, the prediction is 1100. Nibble 15
    // means -1, so a step of 16 gives 1084.
    predicted += int64_t{signedNibble} * delta[c];
    const auto sample = static_cast<int16_t>(std::clamp<int64_t>(predicted, -32768, 32767));
    // The history must move before s1 is replaced, or both slots would hold the new sample.
    s2[c] = s1[c];
    s1[c] = sample;
    // Uses the unsigned nibble as table index. The floor of 16 keeps the step from dying out: 230
    // * 16 / 256 is 14, which is raised to 16 again.
    delta[c] = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{kAdpcmAdaptation[nibble]} * delta[c] / 256, 16, kMaxAdpcmDelta));
    out.push_back(static_cast<float>(sample) / 32768.0f);
  }
}

// The whole buffer as float frames.
std::vector<float> Decode(const Decoder& d, const uint8_t* data, uint32_t bytes) {
  std::vector<float> out;
  if (d.codec == Codec::kAdpcm) {
    out.reserve(static_cast<size_t>(bytes / d.blockAlign) * d.framesPerBlock * d.channels);
    // Walks whole blocks; SubmitSourceBuffer has already refused sizes that leave a remainder.
    for (uint32_t at = 0; at + d.blockAlign <= bytes; at += d.blockAlign) DecodeAdpcmBlock(d, data + at, out);
    return out;
  }
  const uint32_t width = d.bits / 8;
  const uint32_t samples = bytes / width;
  out.resize(samples);
  for (uint32_t i = 0; i < samples; ++i) {
    const uint8_t* p = data + static_cast<size_t>(i) * width;
    if (d.codec == Codec::kFloat) {
      // Copied bytewise because the caller's data need not be aligned for float.
      std::memcpy(&out[i], p, 4);
    } else if (width == 1) {
      // 8-bit samples are unsigned around 128: 0 becomes -1, 128 becomes 0 and 255 becomes about
      // 0.992.
      out[i] = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    } else {
      // Divides by half the integer range: a 24-bit sample of 4,194,304 over 2^23 gives 0.5.
      // Double holds 32-bit samples exactly, so rounding happens once, in the final cast.
      out[i] = static_cast<float>(static_cast<double>(ReadLe(p, width)) / std::ldexp(1.0, static_cast<int>(d.bits) - 1));
    }
  }
  return out;
}

}  // namespace

// Builds the 16-byte sub-format that ParseFormat takes apart: the tag in little-endian order, then
// the shared suffix. Tag 1 starts with the bytes 01 00.
void MakeSubFormat(uint16_t tag, uint8_t out[16]) {
  out[0] = static_cast<uint8_t>(tag & 0xFF);
  out[1] = static_cast<uint8_t>(tag >> 8);
  std::memcpy(out + 2, kSubFormatSuffix, sizeof kSubFormatSuffix);
}

struct CSourceVoice::Queue {
  struct Entry {
    // A copy of the descriptor, kept for its context, flags and start points; the samples are read
    // from `frames` instead of its data pointer.
    AudioBuffer buffer;
    std::vector<float> frames;  // interleaved, the voice's channels
    uint32_t frameCount = 0;
    // Exclusive, like loopEnd: the last frame heard is playEnd - 1.
    uint32_t playEnd = 0;
    uint32_t loopEnd = 0;
    // Jumps back still to make. While it is above 0 the region ends at loopEnd, afterwards at
    // playEnd; kLoopInfinite is not counted down.
    uint32_t loopsLeft = 0;
    // Set when the first frame is read, so the buffer-start event is sent once even if the buffer
    // spans many passes.
    bool started = false;
  };
  std::deque<Entry> entries;
  double position = 0.0;         // frame index into the head entry's data
  std::vector<void*> flushed;    // contexts owed an OnBufferEnd
  double consumed = 0.0;         // source frames played since creation
  Decoder decoder;
};

// ------------------------------------------------------------ source voice ---

CSourceVoice::CSourceVoice(CEngine* engine, uint32_t id, const WaveFormatEx& format, std::vector<uint8_t> formatBytes,
                           uint32_t flags, float maxRatio, IVoiceCallback* callback)
    : CVoice(engine, VoiceKind::kSource, id, format.channels, format.samplesPerSec, flags, 0),
      format_(format),
      formatBytes_(std::move(formatBytes)),
      maxRatio_(maxRatio),
      callback_(callback),
      queue_(new Queue) {
  queue_->decoder = DecoderOf(formatBytes_);
}

// Frees the queue allocated by the constructor, along with any entries left in it; no end events
// are sent for them.
CSourceVoice::~CSourceVoice() { delete queue_; }

HResult CSourceVoice::Start(uint32_t flags, uint32_t operationSet) {
  ScopedEngineLock guard(engine_);
  VoiceAccess::Record(engine_, {id_, "Start", operationSet, flags, {}, S_OK});
  VoiceAccess::Apply(engine_, this, operationSet, [this] { started_ = true; });
  return S_OK;
}

// Touches neither queue nor position, so a later Start carries on at the frame where the voice
// stopped.
HResult CSourceVoice::Stop(uint32_t flags, uint32_t operationSet) {
  ScopedEngineLock guard(engine_);
  VoiceAccess::Record(engine_, {id_, "Stop", operationSet, flags, {}, S_OK});
  VoiceAccess::Apply(engine_, this, operationSet, [this] { started_ = false; });
  return S_OK;
}

bool CSourceVoice::IsStarted() const {
  ScopedEngineLock guard(engine_);
  return started_;
}

// Validates, records the outcome, and then decodes, so refused calls also appear in the record but
// leave the queue unchanged. The samples are decoded under the engine lock, which is therefore
// held longer for large buffers.
HResult CSourceVoice::SubmitSourceBuffer(const AudioBuffer* buffer, const void* wmaPackets) {
  ScopedEngineLock guard(engine_);
  HResult hr = S_OK;
  Queue::Entry entry;
  const Decoder& d = queue_->decoder;
  if (buffer == nullptr || wmaPackets != nullptr || buffer->audioData == nullptr || buffer->audioBytes == 0 ||
      buffer->audioBytes % d.blockAlign != 0 || buffer->loopCount > kLoopInfinite) {
    hr = E_INVALIDARG;
  } else if (queue_->entries.size() >= kMaxQueuedBuffers) {
    hr = kInvalidCall;
  } else {
    entry.buffer = *buffer;
    entry.frameCount = buffer->audioBytes / d.blockAlign * d.framesPerBlock;
    // A play length of 0 means up to the end of the data. The sum is 64-bit because a 32-bit one
    // could wrap to a small value and pass the range check below.
    const uint64_t playEnd = buffer->playLength != 0 ? uint64_t{buffer->playBegin} + buffer->playLength
                                                     : uint64_t{entry.frameCount};
    // Guarantees a non-empty region inside the decoded frames; Mix indexes them without a bounds
    // check.
    if (buffer->playBegin >= entry.frameCount || playEnd > entry.frameCount || playEnd <= buffer->playBegin) {
      hr = E_INVALIDARG;
    } else {
      entry.playEnd = static_cast<uint32_t>(playEnd);
      entry.loopEnd = entry.playEnd;
      if (buffer->loopCount != 0) {
        // With 1,000 frames, playBegin 300, loopBegin 100 and loopLength 400, the loop ends at
        // 500. For loopCount 1 the voice plays 300 to 499, jumps to 100 and runs on to 999.
        const uint64_t loopEnd = buffer->loopLength != 0 ? uint64_t{buffer->loopBegin} + buffer->loopLength : playEnd;
        // The loop may begin before the play does (a start inside the
        // loop), but it must end inside the play region.
        if (loopEnd <= buffer->playBegin || loopEnd > playEnd || loopEnd <= buffer->loopBegin) {
          hr = E_INVALIDARG;
        } else {
          entry.loopEnd = static_cast<uint32_t>(loopEnd);
          entry.loopsLeft = buffer->loopCount;
        }
      }
    }
  }
  VoiceAccess::Record(engine_, {id_, "SubmitSourceBuffer", 0, 0,
                                {buffer != nullptr ? static_cast<float>(buffer->audioBytes) : 0.0f,
                                 buffer != nullptr ? static_cast<float>(buffer->playBegin) : 0.0f,
                                 buffer != nullptr ? static_cast<float>(buffer->loopCount) : 0.0f},
                                hr});
  if (hr != S_OK) return hr;
  entry.frames = Decode(d, buffer->audioData, buffer->audioBytes);
  // Only an empty queue takes its position from the new buffer. Otherwise the position belongs to
  // the current head, and Mix sets it when that head ends.
  if (queue_->entries.empty()) queue_->position = buffer->playBegin;
  queue_->entries.push_back(std::move(entry));
  return S_OK;
}

// Removes all entries, including the one being played. Their contexts are parked in `flushed`, and
// the next Mix turns them into buffer-end events, so no callback runs inside this call.
HResult CSourceVoice::FlushSourceBuffers() {
  ScopedEngineLock guard(engine_);
  VoiceAccess::Record(engine_, {id_, "FlushSourceBuffers", 0, 0, {}, S_OK});
  for (const Queue::Entry& e : queue_->entries) queue_->flushed.push_back(e.buffer.context);
  queue_->entries.clear();
  queue_->position = 0.0;
  return S_OK;
}

void CSourceVoice::GetState(VoiceState* state) const {
  ScopedEngineLock guard(engine_);
  if (state == nullptr) return;
  state->currentBufferContext = queue_->entries.empty() ? nullptr : queue_->entries.front().buffer.context;
  state->buffersQueued = static_cast<uint32_t>(queue_->entries.size());
  // Counts source frames, not output frames, and includes repeated loop passes; the fraction is
  // cut off.
  state->samplesPlayed = static_cast<uint64_t>(queue_->consumed);
}

// NaN and infinity are refused, while finite values outside the range are clamped without an
// error. The record keeps the ratio as the caller gave it.
HResult CSourceVoice::SetFrequencyRatio(float ratio, uint32_t operationSet) {
  ScopedEngineLock guard(engine_);
  const HResult hr = std::isfinite(ratio) ? S_OK : E_INVALIDARG;
  VoiceAccess::Record(engine_, {id_, "SetFrequencyRatio", operationSet, 0, {ratio}, hr});
  if (hr != S_OK) return hr;
  // std::clamp needs its lower bound not to exceed the upper one; CreateSourceVoice ensures this
  // by raising the voice's maximum to at least kMinFrequencyRatio.
  const float clamped = std::clamp(ratio, kMinFrequencyRatio, maxRatio_);
  VoiceAccess::Apply(engine_, this, operationSet, [this, clamped] { ratio_ = clamped; });
  return S_OK;
}

void CSourceVoice::GetFrequencyRatio(float* ratio) const {
  ScopedEngineLock guard(engine_);
  if (ratio != nullptr) *ratio = ratio_;
}

HResult CSourceVoice::SetSourceSampleRate(uint32_t rate) {
  ScopedEngineLock guard(engine_);
  HResult hr = S_OK;
  if (rate < kMinSampleRate || rate > kMaxSampleRate) {
    hr = E_INVALIDARG;
  } else if (!queue_->entries.empty()) {
    hr = kInvalidCall;
  }
  VoiceAccess::Record(engine_, {id_, "SetSourceSampleRate", 0, 0, {static_cast<float>(rate)}, hr});
  if (hr == S_OK) {
    // The mixer computes its step from details_, so this is the copy that changes playback;
    // format_ is kept equal to it.
    details_.inputSampleRate = rate;
    format_.samplesPerSec = rate;
  }
  return hr;
}

HResult CEngine::CreateSourceVoice(CSourceVoice** voice, const WaveFormatEx* format, uint32_t flags,
                                   float maxFrequencyRatio, IVoiceCallback* callback, const VoiceSends* sends,
                                   const EffectChain* chain) {
  ScopedEngineLock guard(this);
  if (voice == nullptr) return E_INVALIDARG;
  *voice = nullptr;
  HResult hr = S_OK;
  Decoder decoder;
  std::vector<uint8_t> bytes;
  std::vector<CVoice::Effect> effects;
  uint32_t outputChannels = 0;
  // Written as !(x > 0) so that NaN is refused too. ParseFormat runs first and fills the bytes
  // that are later moved into the voice.
  if (format == nullptr || !ParseFormat(reinterpret_cast<const uint8_t*>(format), &decoder, &bytes) || !(maxFrequencyRatio > 0.0f) ||
      maxFrequencyRatio > kMaxFrequencyRatio) {
    hr = E_INVALIDARG;
  } else {
    hr = EffectHost::BuildChain(this, nullptr, chain, format->channels, 0, &effects, &outputChannels);
  }
  // Recorded with id 0 because no voice exists yet. The index is passed on to Adopt below.
  const size_t logIndex = VoiceAccess::Record(
      this, {0, "CreateSourceVoice", 0, 0,
             {format != nullptr ? static_cast<float>(format->channels) : 0.0f,
              format != nullptr ? static_cast<float>(format->samplesPerSec) : 0.0f, maxFrequencyRatio},
             hr});
  if (hr != S_OK) return hr;
  // An id is taken only after the format and chain checks have passed, so calls refused there use
  // up none.
  auto* created = new CSourceVoice(this, impl_->nextVoiceId++, *format, std::move(bytes), flags,
                                   std::max(maxFrequencyRatio, kMinFrequencyRatio), callback);
  EffectHost::Install(created, std::move(effects), outputChannels);
  hr = VoiceAccess::Adopt(this, created, sends, logIndex);
  if (hr == S_OK) *voice = created;
  return hr;
}

// ------------------------------------------------------------------- mixer ---

namespace {

// Adds `frames` (the voice's channels) through the voice's volumes and every
// send's matrix into the sends' inputs.
void SendOn(const CVoice& voice, uint32_t channels, float volume, const std::vector<float>& channelVolumes,
            const std::vector<std::pair<CVoice*, const std::vector<float>*>>& sends, std::vector<float>& frames,
            std::map<const CVoice*, std::vector<float>>& inputs, uint32_t (*channelsOf)(const CVoice*)) {
  (void)voice;
  // Scales in place and before the loop over sends, so each destination gets the same
  // volume-adjusted signal.
  for (uint32_t f = 0; f < kQuantumFrames; ++f) {
    for (uint32_t c = 0; c < channels; ++c) frames[f * channels + c] *= volume * channelVolumes[c];
  }
  for (const auto& [output, matrix] : sends) {
    const uint32_t outChannels = channelsOf(output);
    std::vector<float>& in = inputs[output];
    // The first sender creates a zeroed buffer; for later ones the size already fits and the sums
    // stay intact.
    in.resize(static_cast<size_t>(kQuantumFrames) * outChannels, 0.0f);
    for (uint32_t f = 0; f < kQuantumFrames; ++f) {
      for (uint32_t d = 0; d < outChannels; ++d) {
        float sum = 0.0f;
        // The matrix has one row per output channel and one column per source channel. Stereo
        // (0.8, 0.4) through the row (0.5, 0.5) adds 0.6 to that output.
        for (uint32_t s = 0; s < channels; ++s) sum += (*matrix)[d * channels + s] * frames[f * channels + s];
        in[f * outChannels + d] += sum;
      }
    }
  }
}

}  // namespace

// Tells each started voice's callback how many bytes it should supply before the pass. The list is
// built under the engine lock and the callbacks run after it is released, so they do not hold up
// other threads that need the lock.
void Mixer::PassStart(CEngine* engine) {
  std::vector<std::pair<IVoiceCallback*, uint32_t>> due;
  {
    ScopedEngineLock guard(engine);
    for (CVoice* v : engine->impl_->voices) {
      if (v->kind_ != VoiceKind::kSource) continue;
      auto* source = static_cast<CSourceVoice*>(v);
      if (!source->started_ || source->callback_ == nullptr) continue;
      // What the voice still needs for this pass beyond what it has queued.
      const double step = source->ratio_ * source->details_.inputSampleRate / static_cast<double>(kOutputRate);
      double have = 0.0;
      for (const CSourceVoice::Queue::Entry& e : source->queue_->entries) have += e.playEnd;
      if (!source->queue_->entries.empty()) have -= source->queue_->position;
      const double need = std::ceil(step * kQuantumFrames) - have;
      const Decoder& d = source->queue_->decoder;
      // Rounds up to whole blocks. An empty 16-bit stereo voice at 44,100 Hz and ratio 1 needs 441
      // frames, so 1,764 bytes; with 128-frame ADPCM blocks it would be 4 blocks. Zero means
      // enough is queued.
      const uint32_t bytes =
          need > 0.0 ? static_cast<uint32_t>(std::ceil(need / d.framesPerBlock)) * d.blockAlign : 0;
      due.emplace_back(source->callback_, bytes);
    }
  }
  for (const auto& [callback, bytes] : due) callback->OnVoiceProcessingPassStart(bytes);
}

// Renders one pass: sources first, then submix buses by stage, then the mastering voice. `inputs`
// gathers what each destination receives. Callbacks are not called here but collected as events in
// the order they occur, for Run to deliver.
std::vector<Mixer::Event> Mixer::Mix(CEngine* engine) {
  CEngine::Impl& impl = *engine->impl_;
  std::vector<Event> events;
  std::map<const CVoice*, std::vector<float>> inputs;
  auto channelsOf = [](const CVoice* v) { return v->details_.inputChannels; };
  auto sendsOf = [](const CVoice& v) {
    std::vector<std::pair<CVoice*, const std::vector<float>*>> sends;
    for (const CVoice::Send& s : v.sends_) sends.emplace_back(s.output, &s.matrix);
    return sends;
  };

  for (CVoice* v : impl.voices) {
    if (v->kind_ != VoiceKind::kSource) continue;
    auto* source = static_cast<CSourceVoice*>(v);
    CSourceVoice::Queue& q = *source->queue_;
    IVoiceCallback* cb = source->callback_;
    // Comes before the started check so that a stopped voice still reports its flushed buffers.
    for (void* context : q.flushed) {
      if (cb != nullptr) events.push_back({cb, Event::kBufferEnd, context});
    }
    q.flushed.clear();
    if (!source->started_) continue;
    const uint32_t channels = source->details_.inputChannels;
    std::vector<float> frames(static_cast<size_t>(kQuantumFrames) * channels, 0.0f);
    const double step = source->ratio_ * source->details_.inputSampleRate / static_cast<double>(kOutputRate);
    // Taken before the loop, since the loop may empty the queue; it tells the effects whether this
    // pass read any real data.
    const bool produced = !q.entries.empty();
    // If the queue runs dry part-way, the remaining frames keep the zeros they were created with.
    for (uint32_t f = 0; f < kQuantumFrames && !q.entries.empty(); ++f) {
      CSourceVoice::Queue::Entry* head = &q.entries.front();
      if (!head->started) {
        head->started = true;
        if (cb != nullptr) events.push_back({cb, Event::kBufferStart, head->buffer.context});
      }
      const uint32_t regionEnd = head->loopsLeft > 0 ? head->loopEnd : head->playEnd;
      const auto i0 = static_cast<uint32_t>(q.position);
      const double t = q.position - i0;
      // The neighbour for interpolation. At the end of a region it is the loop's first frame when
      // a jump follows, which keeps the seam smooth; otherwise the last frame is held, so nothing
      // past the region is read.
      const uint32_t i1 = i0 + 1 < regionEnd ? i0 + 1 : (head->loopsLeft > 0 ? head->buffer.loopBegin : i0);
      for (uint32_t c = 0; c < channels; ++c) {
        const float a = head->frames[static_cast<size_t>(i0) * channels + c];
        const float b = head->frames[static_cast<size_t>(i1) * channels + c];
        frames[f * channels + c] = static_cast<float>(a + (b - a) * t);
      }
      q.position += step;
      q.consumed += step;
      // A loop rather than a single test, because one large step can cross a short loop several
      // times or pass over a whole short buffer. On leaving it, the position is below the head's
      // region end, as the reads above require.
      while (!q.entries.empty()) {
        head = &q.entries.front();
        const uint32_t end = head->loopsLeft > 0 ? head->loopEnd : head->playEnd;
        if (q.position < end) break;
        if (head->loopsLeft > 0) {
          // Carries the overshoot across the jump to keep the pitch exact: with a loop from 100 to
          // 200, position 200.5 becomes 100.5.
          q.position = head->buffer.loopBegin + (q.position - end);
          if (head->loopsLeft != kLoopInfinite) --head->loopsLeft;
          if (cb != nullptr) events.push_back({cb, Event::kLoopEnd, head->buffer.context});
          continue;
        }
        const double overflow = q.position - end;
        if (cb != nullptr) {
          events.push_back({cb, Event::kBufferEnd, head->buffer.context});
          if ((head->buffer.flags & kEndOfStream) != 0) events.push_back({cb, Event::kStreamEnd, nullptr});
        }
        q.entries.pop_front();
        // The overshoot moves into the next buffer too, so joined buffers play without a timing
        // slip. With an empty queue it is dropped.
        q.position = q.entries.empty() ? 0.0 : q.entries.front().buffer.playBegin + overflow;
      }
    }
    // Sent for each started voice with a callback, even when its queue was empty.
    if (cb != nullptr) events.push_back({cb, Event::kPassEnd, nullptr});
    EffectHost::RunChain(source->effects_, frames, produced);
    // Uses the output channel count because the effect chain may have changed the number of
    // channels from the input's.
    SendOn(*source, source->outputChannels_, source->volume_, source->channelVolumes_, sendsOf(*source), frames, inputs, channelsOf);
  }

  std::vector<CVoice*> buses;
  for (CVoice* v : impl.voices) {
    if (v->kind_ == VoiceKind::kSubmix) buses.push_back(v);
  }
  // A bus must have all its input before it runs, so lower stages go first; the stable sort keeps
  // list order within a stage.
  std::stable_sort(buses.begin(), buses.end(),
                   [](const CVoice* a, const CVoice* b) { return a->stage_ < b->stage_; });
  for (CVoice* bus : buses) {
    auto found = inputs.find(bus);
    if (found == inputs.end()) {
      // Nothing reached the bus: its effects still run once, on a silent
      // buffer (a limiter recovers, a detector falls quiet).
      if (!bus->effects_.empty()) {
        std::vector<float> silence(static_cast<size_t>(kQuantumFrames) * bus->details_.inputChannels, 0.0f);
        EffectHost::RunChain(bus->effects_, silence, false);
      }
      continue;
    }
    // Takes the buffer out of the map before SendOn adds entries for later destinations.
    std::vector<float> frames = std::move(found->second);
    inputs.erase(found);
    EffectHost::RunChain(bus->effects_, frames, true);
    SendOn(*bus, bus->outputChannels_, bus->volume_, bus->channelVolumes_, sendsOf(*bus), frames, inputs,
           channelsOf);
  }

  CVoice* master = impl.mastering;
  // The final mix is stored only while capture is switched on; otherwise masterOutput does not
  // grow.
  if (master != nullptr && MasterCapture().load(std::memory_order_relaxed)) {
    const uint32_t channels = master->details_.inputChannels;
    std::vector<float> frames = inputs[master];
    // Supplies a full quantum of silence when nothing was sent to the mastering voice, so each
    // captured pass adds the same number of frames.
    frames.resize(static_cast<size_t>(kQuantumFrames) * channels, 0.0f);
    for (uint32_t f = 0; f < kQuantumFrames; ++f) {
      for (uint32_t c = 0; c < channels; ++c) frames[f * channels + c] *= master->volume_ * master->channelVolumes_[c];
    }
    impl.masterOutput.insert(impl.masterOutput.end(), frames.begin(), frames.end());
  }
  return events;
}

// Delivers the events in the order Mix collected them and takes no lock itself. Event callbacks
// must still be valid at this point, as the list holds plain pointers.
void Mixer::Run(const std::vector<Event>& events) {
  for (const Event& e : events) {
    switch (e.kind) {
      case Event::kBufferStart: e.callback->OnBufferStart(e.context); break;
      case Event::kBufferEnd: e.callback->OnBufferEnd(e.context); break;
      case Event::kLoopEnd: e.callback->OnLoopEnd(e.context); break;
      case Event::kStreamEnd: e.callback->OnStreamEnd(); break;
      case Event::kPassEnd: e.callback->OnVoiceProcessingPassEnd(); break;
    }
  }
}

}  // namespace pf::audio
