// The constant-force effect: its parameters and the calls that start and
// stop it, checked here and reported to the backend, which drives the
// motors.

#include "platform/input/input_effect.h"

#include <mutex>

#include "platform/input/input_device.h"

namespace pf::input::internal {

namespace {

// Turns effect calls into stored parameters and reports to the backend. Each public call settles
// its result under the device's lock, releases it, and passes the result to Report, which copies
// the parameters and calls the backend unlocked. Failed calls are reported too, with their error.
// Start and Stop need exclusive acquisition, SetParameters stores values without it, and Unload
// only needs the pad plugged in.
constexpr uint32_t kSetParametersKnown = kEpKnownParams | kEpStart | kEpNoRestart | kEpNoDownload;
// Start: play alone (stop the device's other effects), do not download.
constexpr uint32_t kStartSolo = 0x1;
constexpr uint32_t kStartNoDownload = 0x80000000;

class CEffect final : public CInputEffect8 {
 public:
  CEffect(CDeviceObject* owner, const EffectParams& params) : owner_(owner), params_(params) {
    // The owner holds the device whose lock every call here takes, so this reference keeps both
    // alive until the effect is destroyed, even if the application releases the device object
    // first.
    owner_->AddRef();
  }
  ~CEffect() override { owner_->Release(); }

  HResult SetParameters(const EffectParams& params, uint32_t flags) override;
  HResult Start(uint32_t iterations, uint32_t flags) override;
  HResult Stop() override;
  HResult Unload() override;

 private:
  Device& device() { return owner_->device(); }
  // Reports the call and hands back its result.
  HResult Report(EffectCall::Kind kind, uint32_t flags, uint32_t iterations, HResult result);

  CDeviceObject* const owner_;
  EffectParams params_;  // under the device's lock
};

HResult CEffect::Report(EffectCall::Kind kind, uint32_t flags, uint32_t iterations,
                        HResult result) {
  EffectCall call;
  call.kind = kind;
  call.flags = flags;
  call.iterations = iterations;
  {
    // Callers must have left their own locked block before Report, since std::mutex cannot be
    // locked twice by one thread.
    std::lock_guard<std::mutex> hold(device().lock);
    call.params = params_;
  }
  call.result = result;
  Backend().EffectCalled(device().id, call);
  return result;
}

HResult CEffect::SetParameters(const EffectParams& params, uint32_t flags) {
  HResult result = S_OK;
  {
    std::lock_guard<std::mutex> hold(device().lock);
    // Nothing is stored until the arguments and the plugged state have both passed, so a rejected
    // call leaves the effect's parameters as they were.
    if ((flags & ~kSetParametersKnown) != 0 ||
        !EffectParamsValid(device(), params, flags, params_.axisCount)) {
      result = E_INVALIDARG;
    } else if (device().unplugged) {
      result = kErrUnplugged;
    } else {
      params_.flags = params.flags;
      if (flags & kEpDuration) params_.duration = params.duration;
      if (flags & kEpSamplePeriod) params_.samplePeriod = params.samplePeriod;
      if (flags & kEpGain) params_.gain = params.gain;
      if (flags & kEpTriggerButton) params_.triggerButton = params.triggerButton;
      if (flags & kEpTriggerRepeatInterval) {
        params_.triggerRepeatInterval = params.triggerRepeatInterval;
      }
      // The axes go in before the direction, whose loop reads the new axisCount. With one axis,
      // direction[0] is copied and the remaining entries become 0.
      if (flags & kEpAxes) {
        params_.axisCount = params.axisCount;
        for (uint32_t i = 0; i < kMaxActuators; ++i) params_.axes[i] = params.axes[i];
      }
      if (flags & kEpDirection) {
        for (uint32_t i = 0; i < kMaxActuators; ++i) {
          params_.direction[i] = i < params_.axisCount ? params.direction[i] : 0;
        }
      }
      if (flags & kEpTypeSpecificParams) params_.magnitude = params.magnitude;
      // Kept either way; only an exclusively acquired pad takes them now.
      if (!owner_->ExclusivelyAcquired()) {
        // A requested start cannot happen, so that is an error. Without one, kDownloadSkipped says
        // the values were stored but not sent; with kEpNoDownload the caller wanted just that and
        // gets S_OK.
        if (flags & kEpStart) {
          result = kErrNotExclusiveAcquired;
        } else if (!(flags & kEpNoDownload)) {
          result = kDownloadSkipped;
        }
      }
    }
  }
  return Report(EffectCall::Kind::kSetParameters, flags, 0, result);
}

HResult CEffect::Start(uint32_t iterations, uint32_t flags) {
  HResult result = S_OK;
  {
    std::lock_guard<std::mutex> hold(device().lock);
    // Bad arguments are told first, then an unplugged pad, then missing acquisition, so a call
    // with several faults gets the earliest of these.
    if (iterations == 0 || (flags & ~(kStartSolo | kStartNoDownload)) != 0) {
      result = E_INVALIDARG;
    } else if (device().unplugged) {
      result = kErrUnplugged;
    } else if (!owner_->ExclusivelyAcquired()) {
      result = kErrNotExclusiveAcquired;
    }
  }
  return Report(EffectCall::Kind::kStart, flags, iterations, result);
}

HResult CEffect::Stop() {
  HResult result = S_OK;
  {
    std::lock_guard<std::mutex> hold(device().lock);
    if (device().unplugged) {
      result = kErrUnplugged;
    } else if (!owner_->ExclusivelyAcquired()) {
      result = kErrNotExclusiveAcquired;
    }
  }
  return Report(EffectCall::Kind::kStop, 0, 0, result);
}

HResult CEffect::Unload() {
  HResult result = S_OK;
  {
    std::lock_guard<std::mutex> hold(device().lock);
    // Unlike Stop, this works without acquisition.
    if (device().unplugged) result = kErrUnplugged;
  }
  return Report(EffectCall::Kind::kUnload, 0, 0, result);
}

}  // namespace

bool EffectParamsValid(const Device& pad, const EffectParams& params, uint32_t flags,
                       uint32_t axisCount) {
  // Checked whatever `flags` names, so even a call that changes only the gain must fill in
  // params.flags with exactly these two bits.
  if (params.flags != (kEffObjectOffsets | kEffCartesian)) return false;
  if ((flags & kEpGain) && params.gain > static_cast<uint32_t>(kNominalMax)) return false;
  if ((flags & kEpTypeSpecificParams) &&
      (params.magnitude < -kNominalMax || params.magnitude > kNominalMax)) {
    return false;
  }
  if (flags & kEpAxes) {
    if (params.axisCount < 1 || params.axisCount > kMaxActuators) return false;
    for (uint32_t i = 0; i < params.axisCount; ++i) {
      const uint32_t offset = params.axes[i];
      // An axis is named by its byte offset in 4-byte steps: 8 means axis 2 and needs a pad with
      // at least 3 axes, while 6 is refused.
      if (offset % 4 != 0 || offset / 4 >= pad.desc.axes) return false;
    }
    // A call that brings both axes and a direction is judged by its own axes, not by those the
    // effect had.
    axisCount = params.axisCount;
  }
  // A direction needs the axes it points along.
  if ((flags & kEpDirection) && axisCount == 0) return false;
  return true;
}

CInputEffect8* NewEffect(CDeviceObject* owner, const EffectParams& params) {
  return new CEffect(owner, params);
}

}  // namespace pf::input::internal
