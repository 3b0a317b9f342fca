#pragma once
// Sound output shaped like the slice of XAudio2 the sound library calls: one
// engine, a mastering voice and submix voices (buses), their volumes and
// matrices, effect parameters, operation sets and the engine callback.
//
// What exists so far is the voice graph and its bookkeeping. Every voice
// keeps the state that applied calls left on it, and while the test kit
// asks for it every call is recorded in the engine's call log (what was
// asked, with which operation set, and the result), so tests read the graph
// the way the device sees it. Source voices, effect processors and the
// float mixer are not built yet: a processing pass ("quantum") applies
// committed operation sets and runs the engine callback, but moves no
// samples.
//
// Processing passes: only the test kit drives them (AudioCapture::
// RenderQuanta, through pf/audio/backend.h). A game run gets no passes at
// all yet: no real-time timer drives the capture output, so in a game run
// committed operation sets never apply and the engine callback never runs
// (a waiter on the pass-end event would wait forever).
//
// Operation sets: a call with set 0 applies at once; a call with another
// set waits until CommitChanges names that set (or kCommitAll), then applies
// at the next processing pass. Calls apply in call order: the committed
// calls due at a pass apply in the order they were made, whatever the order
// of the commits, and a set-0 call on a voice first applies the calls that
// voice already has committed.
//
// Threads: any thread may call; the engine's calls are serialised by its
// own lock. The engine callback runs on the thread that drives the passes,
// never under that lock.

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

// Effect chains are not built yet: a voice created with a chain that is not
// empty fails with E_FAIL, so a caller never believes an effect runs.
struct EffectDescriptor {
  void* effect = nullptr;
  int32_t initialState = 1;
  uint32_t outputChannels = 0;
};
struct EffectChain {
  uint32_t count = 0;
  const EffectDescriptor* descriptors = nullptr;
};

class IEngineCallback {
 public:
  virtual void OnProcessingPassStart() = 0;      // slot 0
  virtual void OnProcessingPassEnd() = 0;        // slot 1
  virtual void OnCriticalError(HResult error) = 0;  // slot 2
 protected:
  ~IEngineCallback() = default;
};

enum class VoiceKind : uint8_t { kMastering, kSubmix };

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
  // Every index fails with E_INVALIDARG until effect chains exist.
  HResult SetEffectParameters(uint32_t effectIndex, const void* parameters, uint32_t bytes,
                              uint32_t operationSet = kCommitNow);
  HResult EnableEffect(uint32_t effectIndex, uint32_t operationSet = kCommitNow);
  HResult DisableEffect(uint32_t effectIndex, uint32_t operationSet = kCommitNow);
  void DestroyVoice();

  // --- The layer's own reading (no XAudio2 counterpart) ---
  VoiceKind Kind() const { return kind_; }
  uint32_t ProcessingStage() const { return stage_; }
  // The voice's number in the engine's call log (1 for the first voice).
  uint32_t Id() const { return id_; }
  std::vector<CVoice*> Sends() const;

 private:
  friend class CEngine;
  friend struct VoiceAccess;
  CVoice(CEngine* engine, VoiceKind kind, uint32_t id, uint32_t channels, uint32_t rate, uint32_t flags,
         uint32_t stage);
  ~CVoice() = default;

  CEngine* engine_;
  VoiceKind kind_;
  uint32_t id_;
  VoiceDetails details_;
  uint32_t stage_;
  float volume_ = 1.0f;
  std::vector<float> channelVolumes_;
  struct Send {
    CVoice* output;
    uint32_t flags;
    std::vector<float> matrix;  // destination-major: [dst * srcChannels + src]
  };
  std::vector<Send> sends_;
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
  HResult CommitChanges(uint32_t operationSet);

  // --- The layer's own reading ---
  // Empty unless the test kit switched the log on (pf/audio/backend.h).
  std::vector<AudioCall> CallLog() const;
  void ClearCallLog();
  // Voices alive, in creation order.
  std::vector<CVoice*> Voices() const;
  uint32_t PassCount() const;

 private:
  friend class CVoice;
  friend struct VoiceAccess;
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
