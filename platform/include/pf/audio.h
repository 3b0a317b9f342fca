#pragma once
// Sound output shaped like the slice of XAudio2 the sound library calls: one
// engine, a mastering voice, submix voices (buses) and source voices, their
// volumes and matrices, operation sets, the engine and voice callbacks.
//
// Every voice keeps the state that applied calls left on it, and while the
// test kit asks for it every call is recorded in the engine's call log
// (what was asked, with which operation set, and the result), so tests read
// the graph the way the device sees it.
//
// Mixing: a processing pass ("quantum") is 480 frames at 48 kHz. Source
// voices read their queued buffers (PCM 8/16/24/32-bit, float, Microsoft
// ADPCM; plain or EXTENSIBLE), resample linearly by their frequency ratio
// and source rate, and send through their volume, channel volumes and
// output matrices; submix voices then run in ascending processing stage and
// send on the same way; the mastering voice's input, times its volumes, is
// the output.
//
// Effect chains: a source or submix voice may carry a chain of effects
// (IEffect below). Each pass runs them in chain order on the voice's 480
// frames of 48 kHz float audio, after resampling (source) or after its
// inputs are summed (submix) and before volumes and matrices; a voice that
// produced nothing this pass hands its effects a silent buffer. Effects
// work in place unless an entry changes the channel count (a reverb that
// takes stereo and gives 5.1): that entry gets a separate output buffer,
// and the chain's last count is the voice's output channel count, which
// its channel volumes and output matrices are sized by (fixed when the
// voice is made; a later chain must end at the same count). Effect
// parameters set through the voice follow its operation sets like every
// other call. The mastering voice takes no chain, and an effect belongs to
// one voice's chain at a time.
//
// Processing passes: only the test kit drives them (AudioCapture::
// RenderQuanta, through pf/audio/backend.h), and only while it lives is the
// mastering output kept for reading. A game run gets no passes yet: no
// real-time timer drives the capture output, so in a game run committed
// operation sets never apply, source voices never advance and no callback
// runs (a waiter on the pass-end event would wait forever).
//
// Operation sets: a call with set 0 applies at once; a call with another
// set waits until CommitChanges names that set (or kCommitAll), then applies
// at the next processing pass. Calls apply in call order: the committed
// calls due at a pass apply in the order they were made, whatever the order
// of the commits, and a set-0 call on a voice first applies the calls that
// voice already has committed.
//
// Threads: any thread may call; the engine's calls are serialised by its
// own lock. The engine and voice callbacks run on the thread that drives
// the passes, never under that lock. DestroyVoice waits for a pass that is
// running, so a voice's callback is never called after its voice is gone
// (a DestroyVoice from a voice callback, on the pass thread, is refused).

#include <cstdint>
#include <string>
#include <vector>

#include "pf/com.h"
#include "pf/result.h"

namespace pf::audio {

inline constexpr uint32_t kCommitNow = 0;
inline constexpr uint32_t kCommitAll = 0;
inline constexpr uint32_t kMaxChannels = 8;
inline constexpr uint32_t kMaxSampleRate = 200000;
inline constexpr uint32_t kMinSampleRate = 1000;
inline constexpr uint32_t kQuantumFrames = 480;
inline constexpr uint32_t kDefaultProcessor = 0xFFFFFFFFu;
// The output device's role as XAudio2 reports it for the default device.
inline constexpr uint32_t kGlobalDefaultDevice = 0xF;
inline constexpr float kMaxFrequencyRatio = 1024.0f;
inline constexpr float kMinFrequencyRatio = 1.0f / 1024.0f;
inline constexpr uint32_t kMaxQueuedBuffers = 64;
inline constexpr uint32_t kLoopInfinite = 255;
inline constexpr uint32_t kEndOfStream = 0x40;  // AudioBuffer::flags
// XAUDIO2_E_INVALID_CALL: a call out of order.
inline constexpr HResult kInvalidCall = static_cast<HResult>(0x88960001u);

// Format tags.
inline constexpr uint16_t kFormatPcm = 1;
inline constexpr uint16_t kFormatAdpcm = 2;
inline constexpr uint16_t kFormatFloat = 3;
inline constexpr uint16_t kFormatExtensible = 0xFFFE;

#pragma pack(push, 1)
struct WaveFormatEx {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;  // bytes that follow this record
};
// EXTENSIBLE: the sub-format's first 16-bit word is the plain tag (PCM 1 or
// float 3); the rest of the GUID is the fixed media-type suffix.
struct WaveFormatExtensible {
  WaveFormatEx format;
  uint16_t validBitsPerSample = 0;
  uint32_t channelMask = 0;
  uint8_t subFormat[16] = {};
};
struct AdpcmCoefficient {
  int16_t coef1 = 0;
  int16_t coef2 = 0;
};
// Microsoft ADPCM: four bits a sample, with the standard seven coefficient
// pairs.
struct AdpcmWaveFormat {
  WaveFormatEx format;
  uint16_t samplesPerBlock = 0;
  uint16_t coefficientCount = 0;
  AdpcmCoefficient coefficients[7];
};
#pragma pack(pop)
static_assert(sizeof(WaveFormatEx) == 18);
static_assert(sizeof(WaveFormatExtensible) == 40);
static_assert(sizeof(AdpcmWaveFormat) == 50);

// Whether an ADPCM block of blockAlign bytes can hold samplesPerBlock frames
// of mono or stereo: a block holds the header (7 bytes a channel, carrying
// the first two frames) and the rest as nibbles.
constexpr bool AdpcmBlockFits(uint32_t channels, uint32_t blockAlign, uint32_t samplesPerBlock) {
  const uint32_t header = 7u * channels;
  return channels >= 1 && channels <= 2 && blockAlign >= header && samplesPerBlock >= 2 &&
         (samplesPerBlock - 2u) * channels <= (blockAlign - header) * 2u;
}

// The sub-format GUID of an EXTENSIBLE PCM (1) or float (3) format.
void MakeSubFormat(uint16_t tag, uint8_t out[16]);

// One buffer of a source voice. Sample positions are frames of the voice's
// format; a play length of 0 plays to the end of the data, a loop length of
// 0 loops to the end of the play region; a loop count of 0 plays the region
// once, kLoopInfinite loops until the voice is stopped or the loop exited.
// The loop may begin before the play does, but must end inside the play
// region, after its begin.
struct AudioBuffer {
  uint32_t flags = 0;  // kEndOfStream
  uint32_t audioBytes = 0;
  const uint8_t* audioData = nullptr;
  uint32_t playBegin = 0;
  uint32_t playLength = 0;
  uint32_t loopBegin = 0;
  uint32_t loopLength = 0;
  uint32_t loopCount = 0;
  void* context = nullptr;
};

struct VoiceState {
  void* currentBufferContext = nullptr;
  uint32_t buffersQueued = 0;
  uint64_t samplesPlayed = 0;  // frames of the source format since creation
};

// The seven voice callbacks, in XAudio2's slot order. Run on the pass
// thread, never under the engine lock.
class IVoiceCallback {
 public:
  virtual void OnVoiceProcessingPassStart(uint32_t bytesRequired) = 0;  // slot 0
  virtual void OnVoiceProcessingPassEnd() = 0;                          // slot 1
  virtual void OnStreamEnd() = 0;                                       // slot 2
  virtual void OnBufferStart(void* context) = 0;                        // slot 3
  virtual void OnBufferEnd(void* context) = 0;                          // slot 4
  virtual void OnLoopEnd(void* context) = 0;                            // slot 5
  virtual void OnVoiceError(void* context, HResult error) = 0;          // slot 6
 protected:
  ~IVoiceCallback() = default;
};

struct DeviceDetails {
  std::string deviceId;
  std::string displayName;  // UTF-8
  uint32_t role = 0;
  uint32_t channels = 0;     // the output format's channel count
  uint32_t channelMask = 0;  // SPEAKER_* bits
  uint32_t sampleRate = 0;
};

struct VoiceDetails {
  uint32_t creationFlags = 0;
  uint32_t inputChannels = 0;
  uint32_t inputSampleRate = 0;
};

class CVoice;

struct SendDescriptor {
  uint32_t flags = 0;
  CVoice* output = nullptr;
};

// A null send list means the default send (the mastering voice); a list of
// count 0 sends nowhere.
struct VoiceSends {
  uint32_t count = 0;
  const SendDescriptor* sends = nullptr;
};

// ----------------------------------------------------------- effects ---
// An effect is an in-place processor the mixer calls once a pass on a
// voice's samples, with the life cycle the sound library's processors are
// written against: format negotiation, lock for processing, Process on the
// pass thread, unlock. A second interface takes parameter blocks from the
// game side. Interface identifiers are the layer's own.

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
  friend bool operator==(const Guid&, const Guid&) = default;
};
static_assert(sizeof(Guid) == 16);

inline constexpr Guid kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr Guid kIidEffect = {0x7A1F3C20, 0x51D4, 0x4E2B, {0x9C, 0x61, 0x0D, 0x3E, 0x8F, 0x42, 0x17, 0xA5}};
inline constexpr Guid kIidEffectParameters = {
    0x7A1F3C21, 0x51D4, 0x4E2B, {0x9C, 0x61, 0x0D, 0x3E, 0x8F, 0x42, 0x17, 0xA5}};

// A format the effect cannot take; the suggestion it hands back is the
// nearest one it can.
inline constexpr HResult kEffectFormatUnsupported = static_cast<HResult>(0x88970001u);

// Registration flags: which format fields must match between input and
// output, and in-place processing.
inline constexpr uint32_t kEffectChannelsMustMatch = 0x01;
inline constexpr uint32_t kEffectFrameRateMustMatch = 0x02;
inline constexpr uint32_t kEffectBitsPerSampleMustMatch = 0x04;
inline constexpr uint32_t kEffectBufferCountMustMatch = 0x08;
inline constexpr uint32_t kEffectInPlaceSupported = 0x10;
inline constexpr uint32_t kEffectInPlaceRequired = 0x20;

struct EffectRegistration {
  Guid classId;
  char16_t friendlyName[256] = {};
  char16_t copyrightInfo[256] = {};
  uint32_t majorVersion = 0;
  uint32_t minorVersion = 0;
  uint32_t flags = 0;
  uint32_t minInputBufferCount = 0;
  uint32_t maxInputBufferCount = 0;
  uint32_t minOutputBufferCount = 0;
  uint32_t maxOutputBufferCount = 0;
};

struct EffectLockParameters {
  const WaveFormatEx* format = nullptr;
  uint32_t maxFrameCount = 0;
};

// Buffer flags: real samples, or a silent buffer whose contents are not
// read.
inline constexpr uint32_t kEffectBufferSilent = 0;
inline constexpr uint32_t kEffectBufferValid = 1;

struct EffectProcessBuffer {
  void* buffer = nullptr;  // interleaved float frames
  uint32_t bufferFlags = kEffectBufferSilent;
  uint32_t validFrameCount = 0;
};

class IEffect {
 public:
  virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  // A copy from com::TaskMemAlloc; the caller frees it.
  virtual HResult GetRegistrationProperties(EffectRegistration** properties) = 0;
  // S_OK, or kEffectFormatUnsupported with a suggestion (from
  // com::TaskMemAlloc, the caller frees it) when `supported` is given, or
  // another failure.
  virtual HResult IsInputFormatSupported(const WaveFormatEx* outputFormat, const WaveFormatEx* requestedInput,
                                         WaveFormatEx** supported) = 0;
  virtual HResult IsOutputFormatSupported(const WaveFormatEx* inputFormat, const WaveFormatEx* requestedOutput,
                                          WaveFormatEx** supported) = 0;
  virtual HResult Initialize(const void* data, uint32_t bytes) = 0;
  virtual void Reset() = 0;
  virtual HResult LockForProcess(uint32_t inputCount, const EffectLockParameters* inputs, uint32_t outputCount,
                                 const EffectLockParameters* outputs) = 0;
  virtual void UnlockForProcess() = 0;
  // On the pass thread. `enabled` false: the voice has the effect switched
  // off (EnableEffect/DisableEffect).
  virtual void Process(uint32_t inputCount, const EffectProcessBuffer* inputs, uint32_t outputCount,
                       EffectProcessBuffer* outputs, bool enabled) = 0;
  virtual uint32_t CalcInputFrames(uint32_t outputFrames) = 0;
  virtual uint32_t CalcOutputFrames(uint32_t inputFrames) = 0;

 protected:
  ~IEffect() = default;
};

// Reached through IEffect::QueryInterface(kIidEffectParameters).
class IEffectParameters {
 public:
  virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual void SetParameters(const void* parameters, uint32_t bytes) = 0;
  virtual void GetParameters(void* parameters, uint32_t bytes) = 0;
  // Asked by SetEffectParameters before the block is taken: an effect that
  // checks its values refuses a block it would not run (E_INVALIDARG), and
  // the voice call fails. Every block is taken by default.
  virtual HResult ValidateParameters(const void* parameters, uint32_t bytes) {
    (void)parameters;
    (void)bytes;
    return S_OK;
  }

 protected:
  ~IEffectParameters() = default;
};

// One entry of a voice's chain: the voice holds a reference to the effect
// while it carries it. The entry takes the channels the entry before it
// gives (the voice's input channels for the first) and gives
// `outputChannels`; a count that differs from the input is refused for an
// effect whose registration asks for matching channels or in-place work.
struct EffectDescriptor {
  IEffect* effect = nullptr;
  int32_t initialState = 1;  // 1 enabled
  uint32_t outputChannels = 0;
};
struct EffectChain {
  uint32_t count = 0;
  const EffectDescriptor* descriptors = nullptr;
};

// The layer's built-in volume meter (one per voice): its parameters read
// back as VolumeMeterLevels, the peak and mean-square-root level of each
// channel over the last pass.
struct VolumeMeterLevels {
  float* peakLevels = nullptr;  // channelCount floats, filled by GetParameters
  float* rmsLevels = nullptr;
  uint32_t channelCount = 0;
};
// A new meter with one reference, or null.
IEffect* CreateVolumeMeterEffect();

// ------------------------------------------------------------ reverb ---
// The layer's room reverb (the counterpart of the platform's built-in
// reverb effect): 1 or 2 input channels, giving the same count or 5.1 (FL,
// FR, C, LFE, BL, BR; the LFE output stays silent). Its parameter block:
struct ReverbParameters {
  float wetDryMix = 100.0f;       // percent of the output that is reverb, 0..100
  uint32_t reflectionsDelay = 5;  // ms from the input to the first reflection, 0..300
  uint8_t reverbDelay = 5;        // ms from the first reflection to the late reverb, 0..85
  uint8_t rearDelay = 5;          // ms the rear outputs lag the front ones, 0..5
  uint8_t positionLeft = 6;       // source distance, 0 (near: reflections lead) ..30
  uint8_t positionRight = 6;
  uint8_t positionMatrixLeft = 27;  // apparent distance of the late reverb, 0..30
  uint8_t positionMatrixRight = 27;
  uint8_t earlyDiffusion = 8;     // 0..15
  uint8_t lateDiffusion = 8;      // 0..15
  uint8_t lowEqGain = 8;          // low decay against 1 kHz: 8 equal, 10^((g-8)/4) x, 0..12
  uint8_t lowEqCutoff = 4;        // 50 + 50 x value Hz, 0..9
  uint8_t highEqGain = 8;         // high decay against 1 kHz: 8 equal, 10^((g-8)/4) x, 0..8
  uint8_t highEqCutoff = 4;       // 1,000 + 500 x value Hz, 0..14
  float roomFilterFreq = 5000.0f;  // Hz of the input's high cut, 20..20,000
  float roomFilterMain = 0.0f;     // dB on the whole input, -100..0
  float roomFilterHF = 0.0f;       // dB more above roomFilterFreq, -100..0
  float reflectionsGain = 0.0f;    // dB, -100..20
  float reverbGain = 0.0f;         // dB, -100..20
  float decayTime = 1.0f;          // seconds to fall 60 dB at 1 kHz, 0.1 and more (finite)
  float density = 100.0f;          // percent echo density of the late reverb, 0..100
  float roomSize = 100.0f;         // feet, 1..100: scales every delay of the room
};
static_assert(sizeof(ReverbParameters) == 52);
// Whether every field lies in its range (and the floats are finite).
bool ReverbParametersValid(const ReverbParameters& parameters);
// A new reverb with one reference. Its parameters start at the defaults
// above; a block that is not valid is refused by the voice's
// SetEffectParameters (E_INVALIDARG).
IEffect* CreateReverbEffect();

class IEngineCallback {
 public:
  virtual void OnProcessingPassStart() = 0;      // slot 0
  virtual void OnProcessingPassEnd() = 0;        // slot 1
  virtual void OnCriticalError(HResult error) = 0;  // slot 2
 protected:
  ~IEngineCallback() = default;
};

enum class VoiceKind : uint8_t { kMastering, kSubmix, kSource };

class CEngine;

class CVoice {
 public:
  CVoice(const CVoice&) = delete;
  CVoice& operator=(const CVoice&) = delete;

  void GetVoiceDetails(VoiceDetails* details) const;
  HResult SetVolume(float volume, uint32_t operationSet = kCommitNow);
  void GetVolume(float* volume) const;
  HResult SetChannelVolumes(uint32_t channels, const float* volumes, uint32_t operationSet = kCommitNow);
  void GetChannelVolumes(uint32_t channels, float* volumes) const;
  // `destination` null means the voice's only send.
  HResult SetOutputMatrix(CVoice* destination, uint32_t sourceChannels, uint32_t destinationChannels,
                          const float* levels, uint32_t operationSet = kCommitNow);
  void GetOutputMatrix(CVoice* destination, uint32_t sourceChannels, uint32_t destinationChannels,
                       float* levels) const;
  HResult SetOutputVoices(const VoiceSends* sends);
  // Replaces the whole chain (null or empty: none); refused on the mastering
  // voice, for an effect that refuses the voice's format, and (kInvalidCall)
  // for an effect another voice's chain holds or one listed twice. Calls
  // still waiting for the old chain's effects are dropped.
  HResult SetEffectChain(const EffectChain* chain);
  // E_INVALIDARG for an index outside the chain or an effect without
  // parameters. The block is copied at the call and handed to the effect
  // when the call applies.
  HResult SetEffectParameters(uint32_t effectIndex, const void* parameters, uint32_t bytes,
                              uint32_t operationSet = kCommitNow);
  // The effect's parameters as it reports them now (a meter's results).
  HResult GetEffectParameters(uint32_t effectIndex, void* parameters, uint32_t bytes);
  HResult EnableEffect(uint32_t effectIndex, uint32_t operationSet = kCommitNow);
  HResult DisableEffect(uint32_t effectIndex, uint32_t operationSet = kCommitNow);
  void GetEffectState(uint32_t effectIndex, bool* enabled) const;
  void DestroyVoice();

  // --- The layer's own reading (no XAudio2 counterpart) ---
  VoiceKind Kind() const { return kind_; }
  // The channels after the voice's chain (its input channels without one).
  uint32_t OutputChannels() const { return outputChannels_; }
  uint32_t ProcessingStage() const { return stage_; }
  // The voice's number in the engine's call log (1 for the first voice).
  uint32_t Id() const { return id_; }
  std::vector<CVoice*> Sends() const;

 protected:
  friend class CEngine;
  friend struct VoiceAccess;
  friend struct Mixer;
  friend struct EffectHost;
  CVoice(CEngine* engine, VoiceKind kind, uint32_t id, uint32_t channels, uint32_t rate, uint32_t flags,
         uint32_t stage);
  // Unlocks and releases the effects of its chain.
  virtual ~CVoice();

  CEngine* engine_;
  VoiceKind kind_;
  uint32_t id_;
  VoiceDetails details_;
  uint32_t outputChannels_;
  uint32_t stage_;
  float volume_ = 1.0f;
  std::vector<float> channelVolumes_;
  struct Send {
    CVoice* output;
    uint32_t flags;
    std::vector<float> matrix;  // destination-major: [dst * srcChannels + src]
  };
  std::vector<Send> sends_;
  struct Effect {
    IEffect* effect;
    IEffectParameters* parameters;  // null for an effect without parameters
    bool enabled;
    uint32_t inputChannels;
    uint32_t outputChannels;
  };
  std::vector<Effect> effects_;
  // Moves on each time the chain is replaced; a waiting effect call applies
  // only to the chain it was made on.
  uint64_t chainGeneration_ = 0;
};

// A voice that plays queued buffers (IXAudio2SourceVoice).
class CSourceVoice : public CVoice {
 public:
  // Start and Stop take effect with their operation set; flags are kept in
  // the log only (a stop ends the voice's output at the next pass).
  HResult Start(uint32_t flags = 0, uint32_t operationSet = kCommitNow);
  HResult Stop(uint32_t flags = 0, uint32_t operationSet = kCommitNow);
  // Queues a buffer: at most kMaxQueuedBuffers; the data must hold whole
  // blocks and the play and loop regions must lie inside it (E_INVALIDARG).
  // `wmaPackets` must be null (xWMA is not decoded here).
  HResult SubmitSourceBuffer(const AudioBuffer* buffer, const void* wmaPackets = nullptr);
  // Drops every queued buffer; each dropped buffer gets OnBufferEnd at the
  // next pass.
  HResult FlushSourceBuffers();
  void GetState(VoiceState* state) const;
  // Clamped to [kMinFrequencyRatio, the voice's maximum ratio].
  HResult SetFrequencyRatio(float ratio, uint32_t operationSet = kCommitNow);
  void GetFrequencyRatio(float* ratio) const;
  // Only while no buffer is queued (kInvalidCall otherwise).
  HResult SetSourceSampleRate(uint32_t rate);

  // --- The layer's own reading ---
  bool IsStarted() const;
  const WaveFormatEx& Format() const { return format_; }

 private:
  friend class CEngine;
  friend struct Mixer;
  CSourceVoice(CEngine* engine, uint32_t id, const WaveFormatEx& format, std::vector<uint8_t> formatBytes,
               uint32_t flags, float maxRatio, IVoiceCallback* callback);
  ~CSourceVoice() override;
  struct Queue;

  WaveFormatEx format_;
  std::vector<uint8_t> formatBytes_;  // the whole format record, extension included
  float maxRatio_;
  float ratio_ = 1.0f;
  bool started_ = false;
  IVoiceCallback* callback_;
  Queue* queue_;
};

// One recorded call on a voice or the engine.
struct AudioCall {
  uint32_t voice = 0;  // 0: the engine itself
  std::string op;      // "SetVolume", "SetOutputMatrix", "CommitChanges", ...
  uint32_t operationSet = 0;
  uint32_t target = 0;  // the destination voice's id, or the effect index
  std::vector<float> values;
  HResult result = S_OK;
};

class CEngine : public com::CUnknown {
 public:
  HResult RegisterForCallbacks(IEngineCallback* callback);
  void UnregisterForCallbacks(IEngineCallback* callback);
  uint32_t GetDeviceCount() const;
  HResult GetDeviceDetails(uint32_t index, DeviceDetails* details) const;
  // At most kMaxChannels channels; one mastering voice per engine.
  HResult CreateMasteringVoice(CVoice** voice, uint32_t channels, uint32_t sampleRate, uint32_t flags,
                               uint32_t deviceIndex, const EffectChain* chain);
  HResult CreateSubmixVoice(CVoice** voice, uint32_t channels, uint32_t sampleRate, uint32_t flags,
                            uint32_t processingStage, const VoiceSends* sends, const EffectChain* chain);
  // 1 to 64 channels of a format the mixer decodes (see the top), rate
  // 1,000..200,000 Hz, maximum frequency ratio in (0, 1024]; a null send
  // list sends to the mastering voice.
  HResult CreateSourceVoice(CSourceVoice** voice, const WaveFormatEx* format, uint32_t flags, float maxFrequencyRatio,
                            IVoiceCallback* callback, const VoiceSends* sends, const EffectChain* chain);
  HResult CommitChanges(uint32_t operationSet);

  // --- The layer's own reading ---
  // Empty unless the test kit switched the log on (pf/audio/backend.h).
  std::vector<AudioCall> CallLog() const;
  void ClearCallLog();
  // Voices alive, in creation order.
  std::vector<CVoice*> Voices() const;
  uint32_t PassCount() const;
  // The mastering voice's output since the test kit began keeping it
  // (interleaved float frames of the mastering voice's channels); empty
  // otherwise.
  std::vector<float> MasterOutput() const;
  uint32_t MasterChannels() const;

 private:
  friend class CVoice;
  friend class CSourceVoice;
  friend struct VoiceAccess;
  friend struct Mixer;
  friend struct EffectHost;
  friend HResult CreateEngine(CEngine** engine, uint32_t flags, uint32_t processor);
  friend void RunCapturePasses(uint32_t count);
  // One processing pass: the engine callback's pass start, the committed
  // operation sets, the pass end.
  void RunPass();
  CEngine();
  ~CEngine() override;
  struct Impl;
  Impl* impl_;
};

// XAudio2Create: a new engine with one reference, over the configured
// output (pf::Config::audio: empty or "capture"; any other name fails with
// E_FAIL, as on a machine without a sound device).
HResult CreateEngine(CEngine** engine, uint32_t flags = 0, uint32_t processor = kDefaultProcessor);

}  // namespace pf::audio
