#include "platform/testkit/gfx_capture.h"

#include <utility>

namespace pf::testkit {

namespace {

gfx::internal::CRecordingBackend& R() { return gfx::internal::Recording(); }

template <class Change>
void EditCaps(Change change) {
  gfx::internal::CapsOverrides o = R().GetCapsOverrides();
  change(o);
  R().SetCapsOverrides(o);
}

}  // namespace

GfxCapture::GfxCapture() { R().SetTracing(true); }

GfxCapture::~GfxCapture() { R().SetTracing(false); }

uint32_t GfxCapture::Presents() const { return R().Presents(); }

GfxCapture::FrameRecord GfxCapture::Frame(uint32_t index) const { return R().Frame(index); }

std::vector<std::string> GfxCapture::Calls(std::string_view filter) const {
  return R().Calls(filter);
}

void GfxCapture::ClearCalls() { R().ClearTrace(); }

std::optional<gfx::GammaRamp> GfxCapture::GammaRamp() const {
  gfx::GammaRamp ramp;
  if (!R().KeptGammaRamp(&ramp)) return std::nullopt;
  return ramp;
}

GfxCapture& GfxCapture::LoseDeviceAfterPresents(uint32_t presents) {
  R().LoseAfterPresents(presents);
  return *this;
}

GfxCapture& GfxCapture::ForceCooperativeLevel(HResult answer, uint32_t calls) {
  R().ForceCooperativeLevel(answer, calls);
  return *this;
}

GfxCapture& GfxCapture::FailResets(uint32_t count) {
  R().FailResets(count);
  return *this;
}

GfxCapture& GfxCapture::FailSurfaceLocks(uint32_t count) {
  R().FailSurfaceLocks(count);
  return *this;
}

GfxCapture& GfxCapture::SetSimultaneousRenderTargets(uint32_t count) {
  EditCaps([=](gfx::internal::CapsOverrides& o) { o.simultaneousRTs = count; });
  return *this;
}

GfxCapture& GfxCapture::SetMaxVertexBlendMatrices(uint32_t count) {
  EditCaps([=](gfx::internal::CapsOverrides& o) { o.maxVertexBlendMatrices = count; });
  return *this;
}

GfxCapture& GfxCapture::SetMaxAnisotropy(uint32_t maxAnisotropy) {
  EditCaps([=](gfx::internal::CapsOverrides& o) { o.maxAnisotropy = maxAnisotropy; });
  return *this;
}

GfxCapture& GfxCapture::SetPow2TexturesOnly(bool only) {
  EditCaps([=](gfx::internal::CapsOverrides& o) { o.pow2TexturesOnly = only; });
  return *this;
}

GfxCapture& GfxCapture::RemovePrimitiveMiscCaps(uint32_t bits) {
  EditCaps([=](gfx::internal::CapsOverrides& o) { o.primitiveMiscCapsRemoved = bits; });
  return *this;
}

GfxCapture& GfxCapture::SetNoHardwareVertexProcessing(bool none) {
  EditCaps([=](gfx::internal::CapsOverrides& o) { o.noHardwareVertexProcessing = none; });
  return *this;
}

GfxCapture& GfxCapture::SetAdapterModes(std::vector<gfx::DisplayMode> modes) {
  R().SetAdapterModes(std::move(modes));
  return *this;
}

GfxCapture& GfxCapture::SetPitchPadding(uint32_t bytes) {
  R().SetPitchPadding(bytes);
  return *this;
}

}  // namespace pf::testkit
