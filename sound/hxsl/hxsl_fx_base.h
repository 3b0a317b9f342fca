#pragma once
// The two bases of the library's effect processors (equaliser, biquad
// filter, level detector, level meter, limiter), which the audio layer runs
// in voice effect chains on its pass thread.
//
// CHxslFXBase: registration record, format negotiation (only 32-bit float
// in and out, with channel count, rate and sample size equal on both
// sides), the locked flag and the reference count. An effect is built in
// place in memory its owner holds (a voice record or the device core's
// effect memory); when its count reaches 0 it is destroyed in place, never
// freed.
//
// CHxslFXParametersBase: the parameter blocks exchanged between the game
// side (SetParameters, GetParameters) and the pass thread (Process) without
// a lock. Three blocks of the effect's block size live in the effect; each
// side owns one and the third sits in one shared word (its index and a
// "newer" bit) that either side swaps with an interlocked exchange. The
// side that writes fills its own block and swaps it in; the side that
// reads swaps its block for the shared one only when the newer bit is set,
// and so always reads a whole block the other side finished. For an effect
// that only reads parameters the game side writes; for an effect that
// produces results (the level meter) the pass writes and the game reads.

#include <atomic>
#include <cstdint>

#include "pf/audio.h"

namespace hxsl {

// Processor-feature bits the effects are given (the device core's word).
inline constexpr uint32_t kCpuSse2 = 0x8;

// The registration record every effect shares but its class id and name.
pf::audio::EffectRegistration MakeFxRegistration(const pf::audio::Guid& classId, const char* friendlyName);

// The format tag that decides how a format is read: its own tag, or for an
// EXTENSIBLE format the sub-format's (1 for the exact PCM sub-format).
uint16_t EffectiveFormatTag(const pf::audio::WaveFormatEx& format);
// Whether the record is a well-formed format (see the .cpp).
bool IsValidFormat(const pf::audio::WaveFormatEx& format);

// The output word an effect hands the frame step each pass (the level
// detector's loudness, the limiter's factor); null for none. Written on the
// pass thread and read on another (pf::os::Load), so it is an atomic word.
void WriteFxOutput(float* output, float value);

class CHxslFXBase : public pf::audio::IEffect {
 public:
  explicit CHxslFXBase(const pf::audio::EffectRegistration* registration) : registration_(registration) {}
  CHxslFXBase(const CHxslFXBase&) = delete;
  CHxslFXBase& operator=(const CHxslFXBase&) = delete;

  pf::HResult QueryInterface(const pf::audio::Guid& iid, void** out) override;
  uint32_t AddRef() override;
  // At 0 the object is destroyed in place (its memory stays its owner's).
  uint32_t Release() override;
  pf::HResult GetRegistrationProperties(pf::audio::EffectRegistration** properties) override;
  pf::HResult IsInputFormatSupported(const pf::audio::WaveFormatEx* outputFormat,
                                     const pf::audio::WaveFormatEx* requestedInput,
                                     pf::audio::WaveFormatEx** supported) override;
  pf::HResult IsOutputFormatSupported(const pf::audio::WaveFormatEx* inputFormat,
                                      const pf::audio::WaveFormatEx* requestedOutput,
                                      pf::audio::WaveFormatEx** supported) override;
  pf::HResult Initialize(const void* data, uint32_t bytes) override;
  void Reset() override {}
  // Sets the locked flag and keeps the input format the passes will run in.
  pf::HResult LockForProcess(uint32_t inputCount, const pf::audio::EffectLockParameters* inputs, uint32_t outputCount,
                             const pf::audio::EffectLockParameters* outputs) override;
  void UnlockForProcess() override;
  uint32_t CalcInputFrames(uint32_t outputFrames) override { return outputFrames; }
  uint32_t CalcOutputFrames(uint32_t inputFrames) override { return inputFrames; }

  // E_INVALIDARG for a malformed format; S_OK for 32-bit float; otherwise
  // kEffectFormatUnsupported, and with `overwrite` the record (40 bytes
  // when EXTENSIBLE) becomes the nearest float format.
  virtual pf::HResult ValidateFormatDefault(pf::audio::WaveFormatEx* format, bool overwrite);
  virtual ~CHxslFXBase() = default;

  bool IsLocked() const { return locked_ != 0; }
  uint32_t RefCount() const { return refs_.load(std::memory_order_relaxed); }

 protected:
  // The format pair test by the registration flags: every field that must
  // match and does not gives kEffectFormatUnsupported; with `overwrite` the
  // requested side takes the other side's value.
  pf::HResult CheckFormatPair(const pf::audio::WaveFormatEx& other, pf::audio::WaveFormatEx* requested,
                              bool overwrite) const;
  pf::HResult CheckFormatSupport(const pf::audio::WaveFormatEx* other, const pf::audio::WaveFormatEx* requested,
                                 pf::audio::WaveFormatEx** supported, bool inputSide);
  // Whether a pass handed the effect one buffer holding audio (a silent
  // buffer's samples are not to be read).
  static bool HasValidInput(uint32_t inputCount, const pf::audio::EffectProcessBuffer* inputs) {
    return inputCount >= 1 && inputs != nullptr && inputs->bufferFlags == pf::audio::kEffectBufferValid;
  }

  const pf::audio::EffectRegistration* registration_;
  pf::audio::WaveFormatEx format_;  // the input format of the last lock
  int32_t locked_ = 0;
  std::atomic<uint32_t> refs_{1};
};

class CHxslFXParametersBase : public CHxslFXBase, public pf::audio::IEffectParameters {
 public:
  // `blocks` is three zeroed blocks of `blockSize` bytes inside the effect.
  // `producer`: the pass writes results into the blocks (the game reads
  // them) instead of reading parameters from them.
  CHxslFXParametersBase(const pf::audio::EffectRegistration* registration, uint8_t* blocks, uint32_t blockSize,
                        bool producer);

  pf::HResult QueryInterface(const pf::audio::Guid& iid, void** out) override;
  uint32_t AddRef() override { return CHxslFXBase::AddRef(); }
  uint32_t Release() override { return CHxslFXBase::Release(); }
  // Game side. A block of another size is ignored (a reading effect would
  // otherwise take a part of two blocks); a producer takes no parameters.
  void SetParameters(const void* parameters, uint32_t bytes) override;
  // Game side: the block the other side finished last (the parameters last
  // set, or the pass's last results); the same block again while nothing
  // newer was published.
  void GetParameters(void* parameters, uint32_t bytes) override;
  // Called by SetParameters before the block is taken.
  virtual void OnSetParameters(const void* parameters, uint32_t bytes);

  uint32_t BlockSize() const { return blockSize_; }

 protected:
  // Pass side of a reading effect: the newest whole parameter block.
  const uint8_t* BeginProcessParameters();
  // Pass side of a producer: the block to write this pass's results into,
  // then publish it.
  uint8_t* BeginProcessResults();
  void EndProcessResults();

 private:
  static constexpr uint32_t kNewer = 0x4;
  uint8_t* Block(uint32_t index) const { return blocks_ + static_cast<size_t>(index) * blockSize_; }
  // Writer: fill its block, swap it in marked newer. Reader: take the
  // shared block when it is newer.
  void Publish(uint32_t* own);
  bool TakeNewer(uint32_t* own);

  uint8_t* blocks_;
  std::atomic<uint32_t> shared_{1};  // index of the middle block | kNewer
  uint32_t gameIndex_ = 0;           // the game side's own block
  uint32_t passIndex_ = 2;           // the pass side's own block
  uint32_t blockSize_;
  int32_t producer_;
};

}  // namespace hxsl
