// The effect processors' two bases.
//
// 1. Registration and reference counting
// 2. Format tests and negotiation
// 3. The parameter block exchange

#include "sound/hxsl/hxsl_fx_base.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "pf/com.h"
#include "pf/os/interlocked.h"

namespace hxsl {

namespace {

using pf::audio::WaveFormatEx;
using pf::audio::WaveFormatExtensible;

// IsValidFormat compares these tags with the effective tag, so an EXTENSIBLE record reaches the
// same case through its sub-format.
constexpr uint16_t kTagXwma = 0x161;
constexpr uint16_t kTagXwmaPro = 0x162;
// A record with this tag may have zero channels or a zero rate, which IsValidFormat refuses for
// the others.
constexpr uint16_t kTagNoChannelTest = 0x165;
constexpr uint32_t kMaxFxChannels = 64;

// The PCM sub-format GUID's bytes: only an exact match reads as PCM.
const uint8_t* PcmSubFormat() {
  static uint8_t guid[16];
  // The comma expression fills the array as part of initialising a function-local static, so the
  // fill happens once even when threads race on the first call.
  static const bool made = (pf::audio::MakeSubFormat(pf::audio::kFormatPcm, guid), true);
  (void)made;
  return guid;
}

// An ADPCM header must hold these seven pairs in this order; IsValidFormat compares them one by
// one.
constexpr int16_t kStandardAdpcmCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                      {240, 0}, {460, -208}, {392, -232}};

bool IsExtensible(const WaveFormatEx& f) { return f.formatTag == pf::audio::kFormatExtensible; }

// The EXTENSIBLE part, read only when the record says it has it.
bool ReadExtensible(const WaveFormatEx& f, WaveFormatExtensible* out) {
  // The 22 bytes are the valid bits (2), the channel mask (4) and the sub-format (16) that follow
  // the plain header. On false, out is left untouched.
  if (!IsExtensible(f) || f.extraSize < 22) return false;
  // This reads past the WaveFormatEx the reference names, so f must be the head of a full
  // EXTENSIBLE record and not a copied header.
  std::memcpy(static_cast<void*>(out), &f, sizeof *out);
  return true;
}

// The channel mask a converted plain format gets, by channel count.
uint32_t DefaultChannelMask(uint32_t channels) {
  // Each mask has as many bits set as its index, for example 0x33 for 4 channels, so a converted
  // record passes the mask test in IsValidFormat. Above 8 channels the mask is 0, which skips that
  // test.
  static constexpr uint32_t kMasks[9] = {0, 0x4, 0x3, 0xB, 0x33, 0x3B, 0x3F, 0x70F, 0x63F};
  return channels <= 8 ? kMasks[channels] : 0;
}

}  // namespace

// ------------------------------------------ 1. Registration and counting ---

void WriteFxOutput(float* output, float value) {
  if (output != nullptr) pf::os::Store(*output, value);
}

pf::audio::EffectRegistration MakeFxRegistration(const pf::audio::Guid& classId, const char* friendlyName) {
  pf::audio::EffectRegistration r;
  r.classId = classId;
  // Each byte is widened to one 16-bit unit without decoding, so names should be plain ASCII.
  // Longer names are cut at 255 characters.
  for (size_t i = 0; friendlyName[i] != '\0' && i < 255; ++i) r.friendlyName[i] = static_cast<char16_t>(friendlyName[i]);
  const char* kCopyright = "Sound library effect processor";
  for (size_t i = 0; kCopyright[i] != '\0'; ++i) r.copyrightInfo[i] = static_cast<char16_t>(kCopyright[i]);
  r.majorVersion = 1;
  r.minorVersion = 0;
  // CheckFormatPair reads these flags to decide which fields must be equal on both sides.
  r.flags = 0x3F;
  r.minInputBufferCount = r.maxInputBufferCount = 1;
  r.minOutputBufferCount = r.maxOutputBufferCount = 1;
  return r;
}

pf::HResult CHxslFXBase::QueryInterface(const pf::audio::Guid& iid, void** out) {
  if (out == nullptr) return pf::E_POINTER;
  // Both ids give the same IEffect pointer. The caller owes one Release for the reference added
  // here, and an unknown id sets the result to null.
  if (iid == pf::audio::kIidEffect || iid == pf::audio::kIidUnknown) {
    *out = static_cast<pf::audio::IEffect*>(this);
    AddRef();
    return pf::S_OK;
  }
  *out = nullptr;
  return pf::E_NOINTERFACE;
}

// Relaxed order is enough because the caller already holds a reference, so the object cannot end
// meanwhile. fetch_add gives the old count, hence the + 1.
uint32_t CHxslFXBase::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t CHxslFXBase::Release() {
  // Acquire-release order makes the writes of the other holders visible to the thread that brings
  // the count to 0 and runs the destructor.
  const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  // The owner keeps the memory; only the object ends.
  if (left == 0) this->~CHxslFXBase();
  // The count is returned from a local, since the members may already be destroyed.
  return left;
}

pf::HResult CHxslFXBase::GetRegistrationProperties(pf::audio::EffectRegistration** properties) {
  if (properties == nullptr) return pf::E_POINTER;
  // The caller gets its own copy from the task allocator and has to free it there. If the
  // allocation fails, the caller's pointer is not written.
  auto* copy = static_cast<pf::audio::EffectRegistration*>(pf::com::TaskMemAlloc(sizeof(pf::audio::EffectRegistration)));
  if (copy == nullptr) return pf::E_OUTOFMEMORY;
  std::memcpy(static_cast<void*>(copy), registration_, sizeof *copy);
  *properties = copy;
  return pf::S_OK;
}

pf::HResult CHxslFXBase::Initialize(const void*, uint32_t) { return pf::S_OK; }

pf::HResult CHxslFXBase::LockForProcess(uint32_t inputCount, const pf::audio::EffectLockParameters* inputs, uint32_t,
                                        const pf::audio::EffectLockParameters*) {
  locked_ = 1;
  // The assignment keeps the plain header alone, without the valid bits, mask and sub-format of an
  // EXTENSIBLE record. format_ must therefore not be passed to ReadExtensible or its callers.
  // Without an input format, the one from the previous lock stays.
  if (inputCount >= 1 && inputs != nullptr && inputs->format != nullptr) format_ = *inputs->format;
  return pf::S_OK;
}

void CHxslFXBase::UnlockForProcess() { locked_ = 0; }

// ------------------------------------------------ 2. Formats and their test ---

uint16_t EffectiveFormatTag(const WaveFormatEx& format) {
  WaveFormatExtensible ext;
  if (!ReadExtensible(format, &ext)) return format.formatTag;
  if (std::memcmp(ext.subFormat, PcmSubFormat(), 16) == 0) return pf::audio::kFormatPcm;
  // The sub-format's first two bytes hold the tag, low byte first: 0x61, 0x01 reads as 0x161.
  return static_cast<uint16_t>(ext.subFormat[0] | (ext.subFormat[1] << 8));
}

// The tests run from the general to the special: header, extension length, the rules of the
// effective tag, then the channel mask. The cases leave with break, not return true, so that the
// mask test still runs.
bool IsValidFormat(const WaveFormatEx& f) {
  if (f.formatTag != kTagNoChannelTest && (f.channels == 0 || f.samplesPerSec == 0)) return false;
  WaveFormatExtensible ext;
  const bool extensible = IsExtensible(f);
  // An EXTENSIBLE record too short for its own fields is malformed.
  if (extensible && !ReadExtensible(f, &ext)) return false;
  const uint32_t validBits = extensible ? ext.validBitsPerSample : 0;
  // The derived sizes must follow from the basic fields. Stereo 32-bit at 48000 needs a block of 2
  // * 32 / 8 = 8 bytes and 384000 bytes per second.
  auto sizesAgree = [&] {
    return f.blockAlign == f.channels * f.bitsPerSample / 8 && f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
  };
  switch (EffectiveFormatTag(f)) {
    case pf::audio::kFormatPcm:
      if (f.bitsPerSample != 8 && f.bitsPerSample != 16 && f.bitsPerSample != 24 && f.bitsPerSample != 32) return false;
      // Zero valid bits counts as unspecified and passes. 20 valid bits in a 24-bit sample pass
      // too, but 24 in a 16-bit sample do not.
      if (extensible && ((validBits != 0 && validBits != 8 && validBits != 16 && validBits != 20 && validBits != 24 &&
                          validBits != 32) ||
                         validBits > f.bitsPerSample)) {
        return false;
      }
      if (!sizesAgree()) return false;
      break;
    case pf::audio::kFormatFloat:
      if (f.bitsPerSample != 32 || (extensible && validBits != 0 && validBits != 32) || !sizesAgree()) return false;
      break;
    case pf::audio::kFormatAdpcm: {
      // The 32 extra bytes are the samples per block, the coefficient count and seven 4-byte
      // pairs. The copy below reads them, so this length test must come first.
      if (f.channels < 1 || f.channels > 2 || f.bitsPerSample != 4 || f.extraSize != 32) return false;
      pf::audio::AdpcmWaveFormat adpcm;
      std::memcpy(static_cast<void*>(&adpcm), &f, sizeof adpcm);
      if (adpcm.coefficientCount != 7) return false;
      for (int i = 0; i < 7; ++i) {
        if (adpcm.coefficients[i].coef1 != kStandardAdpcmCoefficients[i][0] ||
            adpcm.coefficients[i].coef2 != kStandardAdpcmCoefficients[i][1]) {
          return false;
        }
      }
      // Without this test the unsigned subtraction below would wrap around for a block shorter
      // than its own headers.
      if (f.blockAlign < 7u * f.channels) return false;
      // Each channel's 7-byte block header already holds two samples, and the rest is 4 bits a
      // sample. A mono block of 256 bytes gives 249 * 8 / 4 + 2 = 500.
      const uint32_t perBlock = (f.blockAlign - 7u * f.channels) * 8u / (4u * f.channels) + 2u;
      if (adpcm.samplesPerBlock != perBlock || perBlock == 0) return false;
      break;
    }
    case kTagXwma:
    case kTagXwmaPro:
      if (f.bitsPerSample != 16 || (extensible && validBits != 16) || f.blockAlign != 0 || f.avgBytesPerSec != 0) {
        return false;
      }
      break;
    default:
      break;  // tags the effects never take: no field test
  }
  // A mask of 0 names no speakers and passes; otherwise it needs one bit per channel, as 0x3 has
  // for stereo.
  if (extensible && ext.channelMask != 0 && static_cast<uint32_t>(std::popcount(ext.channelMask)) != f.channels) {
    return false;
  }
  return true;
}

pf::HResult CHxslFXBase::ValidateFormatDefault(WaveFormatEx* format, bool overwrite) {
  if (!IsValidFormat(*format)) return pf::E_INVALIDARG;
  if (EffectiveFormatTag(*format) == pf::audio::kFormatFloat) return pf::S_OK;
  if (overwrite) {
    if (IsExtensible(*format)) {
      // The record is rewritten in place. The cast holds because IsValidFormat has already refused
      // an EXTENSIBLE record with too short an extension.
      auto* ext = reinterpret_cast<WaveFormatExtensible*>(format);
      pf::audio::MakeSubFormat(pf::audio::kFormatFloat, ext->subFormat);
      ext->validBitsPerSample = 32;
    } else {
      format->formatTag = pf::audio::kFormatFloat;
    }
    format->channels = static_cast<uint16_t>(std::clamp<uint32_t>(format->channels, 1, kMaxFxChannels));
    format->samplesPerSec = std::clamp(format->samplesPerSec, pf::audio::kMinSampleRate, pf::audio::kMaxSampleRate);
    format->bitsPerSample = 32;
  }
  // The result is the same with and without the rewrite, so the caller can tell that the format it
  // asked for was not accepted as it stood.
  return pf::audio::kEffectFormatUnsupported;
}

// The fields are tested one after another and hr is never set back to S_OK, so one call can
// correct several mismatches and still report them.
pf::HResult CHxslFXBase::CheckFormatPair(const WaveFormatEx& other, WaveFormatEx* requested, bool overwrite) const {
  const uint32_t flags = registration_->flags;
  pf::HResult hr = pf::S_OK;
  if ((flags & pf::audio::kEffectChannelsMustMatch) != 0 && other.channels != requested->channels) {
    hr = pf::audio::kEffectFormatUnsupported;
    if (overwrite) requested->channels = other.channels;
  }
  if ((flags & pf::audio::kEffectFrameRateMustMatch) != 0 && other.samplesPerSec != requested->samplesPerSec) {
    hr = pf::audio::kEffectFormatUnsupported;
    if (overwrite) requested->samplesPerSec = other.samplesPerSec;
  }
  if ((flags & pf::audio::kEffectBitsPerSampleMustMatch) != 0) {
    if (other.bitsPerSample != requested->bitsPerSample) {
      hr = pf::audio::kEffectFormatUnsupported;
      if (overwrite) requested->bitsPerSample = other.bitsPerSample;
    }
    WaveFormatExtensible otherExt;
    WaveFormatExtensible requestedExt;
    // These copies are taken after the sample size may have been corrected above. A plain 16-bit
    // request against a 32-bit side then counts as 32 valid bits and is not reported twice.
    const bool otherIsExt = ReadExtensible(other, &otherExt);
    const bool requestedIsExt = ReadExtensible(*requested, &requestedExt);
    if (otherIsExt || requestedIsExt) {
      // A plain side's sample size stands for its valid bits.
      const uint32_t otherValid = otherIsExt ? otherExt.validBitsPerSample : other.bitsPerSample;
      const uint32_t requestedValid = requestedIsExt ? requestedExt.validBitsPerSample : requested->bitsPerSample;
      if (otherValid != requestedValid) {
        hr = pf::audio::kEffectFormatUnsupported;
        if (overwrite) {
          if (requestedIsExt) {
            // The write goes through the caller's record, because requestedExt is a local copy.
            reinterpret_cast<WaveFormatExtensible*>(requested)->validBitsPerSample = static_cast<uint16_t>(otherValid);
          } else {
            requested->bitsPerSample = static_cast<uint16_t>(otherValid);
          }
        }
      }
    }
  }
  return hr;
}

pf::HResult CHxslFXBase::CheckFormatSupport(const WaveFormatEx* other, const WaveFormatEx* requested,
                                            WaveFormatEx** supported, bool inputSide) {
  // Clearing the result first means every failure below leaves the caller with null rather than a
  // stale pointer.
  if (supported != nullptr) *supported = nullptr;
  if (other == nullptr || requested == nullptr) return pf::E_POINTER;
  // Step 1 checks the side the effect takes as it is: the requested input,
  // or the given input when an output is asked for.
  WaveFormatExtensible probe;
  const WaveFormatEx& first = inputSide ? *requested : *other;
  // A plain record may end after its header, so the 40 bytes are copied only when the extension is
  // known to be there.
  const size_t firstSize = ReadExtensible(first, &probe) ? sizeof(WaveFormatExtensible) : sizeof(WaveFormatEx);
  std::memcpy(static_cast<void*>(&probe), &first, firstSize);
  // This side gets no suggestion: anything but float ends in E_INVALIDARG. A 16-bit PCM input is
  // refused outright, while a 16-bit PCM output request goes on to be converted.
  if (ValidateFormatDefault(&probe.format, false) != pf::S_OK) return pf::E_INVALIDARG;
  if (!IsValidFormat(*requested)) return pf::E_INVALIDARG;

  // The work is done on a copy when the caller wants a suggestion. A plain request is widened to
  // EXTENSIBLE: stereo 16-bit PCM becomes valid bits 16 and mask 0x3, then ValidateFormatDefault
  // turns it into 32-bit float.
  WaveFormatExtensible* copy = nullptr;
  if (supported != nullptr) {
    copy = static_cast<WaveFormatExtensible*>(pf::com::TaskMemAlloc(sizeof(WaveFormatExtensible)));
    if (copy == nullptr) return pf::E_OUTOFMEMORY;
    if (IsExtensible(*requested)) {
      std::memcpy(static_cast<void*>(copy), requested, sizeof *copy);
    } else {
      *copy = WaveFormatExtensible{};
      copy->format = *requested;
      copy->format.formatTag = pf::audio::kFormatExtensible;
      copy->format.extraSize = 22;
      copy->validBitsPerSample = requested->bitsPerSample;
      // The tag comes from the request because the copy's own tag has just been replaced.
      pf::audio::MakeSubFormat(requested->formatTag, copy->subFormat);
      copy->channelMask = DefaultChannelMask(requested->channels);
    }
  }
  pf::HResult hr;
  if (copy != nullptr) {
    hr = ValidateFormatDefault(&copy->format, true);
    if (hr != pf::E_INVALIDARG) {
      const pf::HResult pair = CheckFormatPair(*other, &copy->format, true);
      // A pair that matches must not hide that the format itself was changed, so the pair's result
      // counts only after S_OK.
      if (hr == pf::S_OK) hr = pair;
    }
  } else {
    WaveFormatExtensible scratch;
    // With no suggestion wanted, the same two tests run on a scratch copy without rewriting it.
    const size_t size = ReadExtensible(*requested, &scratch) ? sizeof(WaveFormatExtensible) : sizeof(WaveFormatEx);
    std::memcpy(static_cast<void*>(&scratch), requested, size);
    hr = ValidateFormatDefault(&scratch.format, false);
    if (hr != pf::E_INVALIDARG) {
      const pf::HResult pair = CheckFormatPair(*other, &scratch.format, false);
      if (hr == pf::S_OK) hr = pair;
    }
  }
  // Ownership of the copy passes to the caller here. With other results it is freed below and
  // *supported stays null.
  if (hr == pf::audio::kEffectFormatUnsupported && copy != nullptr) {
    *supported = &copy->format;
    return hr;
  }
  pf::com::TaskMemFree(copy);
  return hr;
}

pf::HResult CHxslFXBase::IsInputFormatSupported(const WaveFormatEx* outputFormat, const WaveFormatEx* requestedInput,
                                                WaveFormatEx** supported) {
  return CheckFormatSupport(outputFormat, requestedInput, supported, true);
}

pf::HResult CHxslFXBase::IsOutputFormatSupported(const WaveFormatEx* inputFormat, const WaveFormatEx* requestedOutput,
                                                 WaveFormatEx** supported) {
  return CheckFormatSupport(inputFormat, requestedOutput, supported, false);
}

// ---------------------------------------------- 3. Parameter block exchange ---

CHxslFXParametersBase::CHxslFXParametersBase(const pf::audio::EffectRegistration* registration, uint8_t* blocks,
                                             uint32_t blockSize, bool producer)
    : CHxslFXBase(registration), blocks_(blocks), blockSize_(blockSize), producer_(producer ? 1 : 0) {
  // The storage belongs to the derived effect, whose own members are initialised after this
  // constructor, so an initialiser there would overwrite these zeros.
  std::memset(blocks_, 0, static_cast<size_t>(blockSize_) * 3);
}

pf::HResult CHxslFXParametersBase::QueryInterface(const pf::audio::Guid& iid, void** out) {
  if (out == nullptr) return pf::E_POINTER;
  // IEffectParameters is a second base, so its pointer can differ from the IEffect one; the cast
  // makes the adjustment.
  if (iid == pf::audio::kIidEffectParameters) {
    *out = static_cast<pf::audio::IEffectParameters*>(this);
    AddRef();
    return pf::S_OK;
  }
  return CHxslFXBase::QueryInterface(iid, out);
}

void CHxslFXParametersBase::OnSetParameters(const void*, uint32_t) {}

// The three indexes stay distinct through every swap. At the start the game side has 0, the word 1
// and the pass 2; a first set fills block 0, leaves 0 | kNewer in the word and takes back 1. If
// the last block was never read, the writer gets it back and reuses it.
void CHxslFXParametersBase::Publish(uint32_t* own) {
  // Release: the block's bytes are seen whole by the side that takes it.
  *own = shared_.exchange(*own | kNewer, std::memory_order_acq_rel) & ~kNewer;
}

bool CHxslFXParametersBase::TakeNewer(uint32_t* own) {
  // Swapping without the newer bit would bring back an older block. The other side may publish
  // again between this load and the exchange, which then simply takes the later block.
  if ((shared_.load(std::memory_order_acquire) & kNewer) == 0) return false;
  *own = shared_.exchange(*own, std::memory_order_acq_rel) & ~kNewer;
  return true;
}

// gameIndex_ is a plain member, so calls from several game threads must be serialised by the
// caller. The hook runs before the checks and may see null or a wrong size.
void CHxslFXParametersBase::SetParameters(const void* parameters, uint32_t bytes) {
  OnSetParameters(parameters, bytes);
  if (producer_ != 0 || parameters == nullptr || bytes != blockSize_) return;
  std::memcpy(Block(gameIndex_), parameters, blockSize_);
  Publish(&gameIndex_);
  // The block taken back is the game side's alone now: it keeps the last
  // parameters for GetParameters.
  std::memcpy(Block(gameIndex_), parameters, blockSize_);
}

void CHxslFXParametersBase::GetParameters(void* parameters, uint32_t bytes) {
  if (parameters == nullptr) return;
  if (producer_ != 0) TakeNewer(&gameIndex_);
  // A smaller buffer gets the front of the block; bytes past the block size are left unwritten.
  // Before anything is published the block reads as zeros.
  std::memcpy(parameters, Block(gameIndex_), std::min(bytes, blockSize_));
}

const uint8_t* CHxslFXParametersBase::BeginProcessParameters() {
  // The pointer returned stays good until the next call, since only the pass side changes
  // passIndex_.
  TakeNewer(&passIndex_);
  return Block(passIndex_);
}

// The blocks rotate, so this one may hold results from an earlier pass, and the producer has to
// write all of it.
uint8_t* CHxslFXParametersBase::BeginProcessResults() { return Block(passIndex_); }

// The pointer from BeginProcessResults must not be used after this, as that block now belongs to
// the exchange.
void CHxslFXParametersBase::EndProcessResults() { Publish(&passIndex_); }

}  // namespace hxsl
