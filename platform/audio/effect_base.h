#pragma once
// What the layer's own effects (the volume meter, the reverb) share: one
// reference count, the two interfaces an effect answers to, and the
// registration record the host reads.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>

#include "pf/audio.h"
#include "pf/com.h"

namespace pf::audio {

class EffectBase : public IEffect, public IEffectParameters {
 public:
  HResult QueryInterface(const Guid& iid, void** out) final {
    if (out == nullptr) return E_POINTER;
    if (iid == kIidEffectParameters) {
      *out = static_cast<IEffectParameters*>(this);
    } else if (iid == kIidEffect || iid == kIidUnknown) {
      *out = static_cast<IEffect*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() final { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() final {
    const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  HResult GetRegistrationProperties(EffectRegistration** properties) final {
    if (properties == nullptr) return E_POINTER;
    auto* copy = static_cast<EffectRegistration*>(com::TaskMemAlloc(sizeof(EffectRegistration)));
    if (copy == nullptr) return E_OUTOFMEMORY;
    *copy = EffectRegistration{};
    copy->classId = classId_;
    const char16_t* end = name_;
    while (*end != u'\0' && end - name_ < static_cast<std::ptrdiff_t>(std::size(copy->friendlyName)) - 1) ++end;
    std::copy(name_, end, copy->friendlyName);
    copy->majorVersion = 1;
    copy->flags = flags_;
    copy->minInputBufferCount = copy->maxInputBufferCount = 1;
    copy->minOutputBufferCount = copy->maxOutputBufferCount = 1;
    *properties = copy;
    return S_OK;
  }
  HResult Initialize(const void*, uint32_t) override { return S_OK; }
  void UnlockForProcess() override {}
  uint32_t CalcInputFrames(uint32_t frames) override { return frames; }
  uint32_t CalcOutputFrames(uint32_t frames) override { return frames; }

  // 32-bit float samples, the only kind the layer's effects run on.
  static bool IsFloat32(const WaveFormatEx* f) {
    return f != nullptr && f->formatTag == kFormatFloat && f->bitsPerSample == 32;
  }

 protected:
  // `name` is a literal (it is kept); `flags` are the registration flags.
  EffectBase(const Guid& classId, const char16_t* name, uint32_t flags)
      : classId_(classId), name_(name), flags_(flags) {}
  virtual ~EffectBase() = default;

 private:
  std::atomic<uint32_t> refs_{1};
  Guid classId_;
  const char16_t* name_;
  uint32_t flags_;
};

}  // namespace pf::audio
