// The HDR and tone-map values of the post effects' views.
//
// Sections: 1. containers  2. the setters  3. the tone curve
//           4. the build's writing

#include "game/render/posteffect/hdr_params.h"

#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/tone_map_accessory.h"
#include "engine/scene/posteffect/post_effect_param_container.h"
#include "game/render/frame/render_frame_services.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "pf/gfx.h"

namespace {

constexpr float kDefaultFramesPerSecond = 60.0f;
constexpr float kMinInitAdaptedColor = 0.01f;
constexpr float kDefaultExposureMin = 0.1f;
constexpr float kDefaultExposureMax = 4.0f;

// ------------------------------------------------------------ 1. containers ---

CHXGLPfxManager* ManagerPfx() {
  CPostEffectManager* manager = GetPostEffectManager();
  return manager != nullptr ? &manager->pfx : nullptr;
}

// Tested on the signed value, so a negative view is refused instead of turning into a huge index.
// Every indexing by a caller's view depends on this check, or on Container making it.
bool ValidView(int32_t view) { return view >= 0 && view < static_cast<int32_t>(kPostEffectViews); }

// Indexes activeTechnique without a check, so the view must already have passed ValidView. A
// stored kind outside the table falls back to technique 0, which keeps the later containers lookup
// in bounds.
uint32_t ActiveKind(const CHXGLPfxManager* pfx, int32_t view) {
  const uint32_t k = pfx->activeTechnique[view];
  return k < kPostEffectTechniqueKinds ? k : 0;
}

// Technique k when it is 0..2, else the view's active one.
hxgl::CPostEffectParamContainer* Container(CHXGLPfxManager* pfx, int32_t view, int32_t k) {
  // This covers both a missing manager and a bad view, so setters that store nothing can hand over
  // ManagerPfx() and their view unchecked.
  if (pfx == nullptr || !ValidView(view)) return nullptr;
  // Any k outside the range selects the active technique, not just -1: with three kinds, k = 2
  // picks technique 2, while k = 3 or k = -5 picks the active one.
  const uint32_t kind = k >= 0 && k < static_cast<int32_t>(kPostEffectTechniqueKinds) ? static_cast<uint32_t>(k)
                                                                                      : ActiveKind(pfx, view);
  // The slot itself may be null. Callers either go through Write, which tolerates that, or test
  // the result themselves.
  return pfx->containers[view][kind];
}

hxgl::CPostEffectParamContainer* ActiveContainer(CHXGLPfxManager* pfx, int32_t view) {
  return Container(pfx, view, -1);
}

// The container skips a name it lacks or a parameter of another size.
void Write(hxgl::CPostEffectParamContainer* container, const char* name, const void* value, uint32_t size) {
  // The null test sits here once for all the writers, so a view without a container drops the
  // value quietly.
  if (container != nullptr) container->SetParam(name, value, size);
}

void WriteFloat(hxgl::CPostEffectParamContainer* container, const char* name, float value) {
  Write(container, name, &value, sizeof(value));
}

void WriteVector3(hxgl::CPostEffectParamContainer* container, const char* name, float x, float y, float z) {
  const float value[3] = {x, y, z};
  Write(container, name, value, sizeof(value));
}

hxgl::CToneMapParameter* CurrentToneMap() { return hxgl::GetToneMapState().current; }

// Fills the first row (w = the texture's width floats) of one R32F target
// with x through a system-memory copy. False when any step fails; the
// texture is then left as it was.
bool FillAdaptedTexture(hxgl::CDX9Texture* texture, float x) {
  hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice();
  pf::gfx::CDevice9* d3d = device != nullptr ? device->GetD3DDevice() : nullptr;
  hxgl::CDX9Surface* surface = texture != nullptr ? texture->LevelSurface(0) : nullptr;
  if (d3d == nullptr || surface == nullptr || surface->d3d == nullptr) return false;
  const uint32_t width = texture->slot.width;
  pf::gfx::CSurface9* copy = nullptr;
  // The copy has the target's full size and the same R32F format because GetRenderTargetData and
  // UpdateSurface both need matching surfaces; a target of another format fails at the read-back
  // and returns false.
  if (pf::Failed(d3d->CreateOffscreenPlainSurface(width, texture->slot.height, pf::gfx::kFmtR32F,
                                                  pf::gfx::kPoolSystemMem, &copy))) {
    return false;
  }
  bool ok = false;
  pf::gfx::LockedRect locked;
  // The target is read back first, although its first row is about to be overwritten:
  // UpdateSurface below copies the whole surface, so without the read-back any further rows would
  // be replaced by undefined contents.
  if (pf::Succeeded(d3d->GetRenderTargetData(surface->d3d, copy)) &&
      pf::Succeeded(copy->LockRect(&locked, nullptr, 0))) {
    auto* row = static_cast<uint8_t*>(locked.bits);
    // Only row 0 is touched, so the pitch is not needed. Each texel is one 4-byte float: a width
    // of 4 writes bytes 0 to 15.
    for (uint32_t i = 0; i < width; ++i) std::memcpy(row + size_t{i} * sizeof(float), &x, sizeof(float));
    // The unlock has to come before UpdateSurface, which refuses a locked source.
    copy->UnlockRect();
    ok = pf::Succeeded(d3d->UpdateSurface(copy, nullptr, surface->d3d, nullptr));
  }
  // Reached on success and on failure alike once the copy exists, so the temporary surface does
  // not leak when a read-back, lock or update fails.
  copy->Release();
  return ok;
}

}  // namespace

// --------------------------------------------------------------- 2. the setters ---

void SetViewMiddleGray(int32_t view, float x) {
  CHXGLPfxManager* pfx = ManagerPfx();
  if (pfx == nullptr || !ValidView(view)) return;
  pfx->viewParams[view].middleGrey = x;
  WriteFloat(ActiveContainer(pfx, view), "fMiddleGray", x);
}

void SetViewExposureRange(int32_t view, float lo, float hi) {
  CHXGLPfxManager* pfx = ManagerPfx();
  if (pfx == nullptr || !ValidView(view)) return;
  // Both tests are written as negated comparisons so that a NaN also takes the default. For
  // example (-0.5, 0.8) becomes (0.1, 4.0), while (1.0, 1.0) stays. Afterwards lo <= 1 <= hi
  // holds, so the range can't be inverted.
  if (!(lo >= 0.0f && lo <= 1.0f)) lo = kDefaultExposureMin;
  if (!(hi >= 1.0f)) hi = kDefaultExposureMax;
  pfx->viewParams[view].exposureMin = lo;
  pfx->viewParams[view].exposureMax = hi;
  const float range[2] = {lo, hi};
  Write(ActiveContainer(pfx, view), "vExposureRange", range, sizeof(range));
  // The tone-map parameter is shared by the whole process, not kept per view, so a call for either
  // view overwrites its range and the last call stands until WriteHdrParams puts view 0's back.
  if (hxgl::CToneMapParameter* tone = CurrentToneMap()) {
    SetToneMapField(tone, &tone->minExposure, lo);
    SetToneMapField(tone, &tone->maxExposure, hi);
  }
}

void SetViewBloomWeight(int32_t view, float x) {
  CHXGLPfxManager* pfx = ManagerPfx();
  if (pfx == nullptr || !ValidView(view)) return;
  pfx->viewParams[view].bloomWeight = x;
  WriteFloat(ActiveContainer(pfx, view), "fBloomWeight", x);
}

void SetViewBloomThreshold(int32_t view, float x) {
  CHXGLPfxManager* pfx = ManagerPfx();
  if (pfx == nullptr || !ValidView(view)) return;
  pfx->viewParams[view].threshold = x;
  WriteFloat(ActiveContainer(pfx, view), "fBloomThreshold", x);
}

// Neither this nor SetViewColorScale keeps its value, and WriteHdrParams does not write these
// names, so a caller has to set them again after the containers are rebuilt or the active
// technique changes.
void SetViewSaturationScale(int32_t view, float r, float g, float b) {
  WriteVector3(ActiveContainer(ManagerPfx(), view), "vSaturationScale", r, g, b);
}

void SetViewColorScale(int32_t view, float r, float g, float b) {
  WriteVector3(ActiveContainer(ManagerPfx(), view), "vColorScale", r, g, b);
}

void SetViewGamma(int32_t view, float x) {
  CHXGLPfxManager* pfx = ManagerPfx();
  if (pfx == nullptr || !ValidView(view)) return;
  // 0 would make the shader's gamma infinite: it counts as "no change",
  // as a light set's gamma of 0 does.
  if (!(x > 0.0f)) x = kPfxDisplayGamma;
  // What is stored is the shader's exponent, not the caller's gamma: x = 1.1 stores about 2.0, and
  // x = 2.2 stores 1.0. Code reading viewParams.gamma must not divide again.
  pfx->viewParams[view].gamma = kPfxDisplayGamma / x;
  WriteFloat(ActiveContainer(pfx, view), "fGamma", pfx->viewParams[view].gamma);
}

void SetFlareWeight(float x) { PfxSetFlareWeight(ManagerPfx(), x); }

void PfxSetFlareWeight(CHXGLPfxManager* pfx, float x) {
  if (pfx == nullptr) return;
  // Kept once on the manager rather than per view, and not among the values WriteHdrParams writes,
  // so a rebuild needs its own call to this function.
  pfx->flareWeight = x;
  WriteFloat(ActiveContainer(pfx, 0), "fFlareWeight", x);
}

void SetViewExposure(int32_t view, int32_t k, float x) {
  WriteFloat(Container(ManagerPfx(), view, k), "fExposure", x);
}

void SetViewFrameTime(int32_t view, int32_t k, float fps) { PfxSetFrameTime(ManagerPfx(), view, k, fps); }

void PfxSetFrameTime(CHXGLPfxManager* pfx, int32_t view, int32_t k, float fps) {
  // A rate of 0 (no frame timer yet) would give an infinite frame time.
  if (!(fps > 0.0f)) fps = kDefaultFramesPerSecond;
  WriteFloat(Container(pfx, view, k), "fFrameTime", 1.0f / fps);
}

void SetViewLightViewPos(int32_t view, int32_t k, float x, float y, float z, float /*w*/) {
  WriteVector3(Container(ManagerPfx(), view, k), "vLightViewPos", x, y, z);
}

// The 0 is a real technique index here, so the weight goes to technique 0 even while another one
// is active.
void SetViewBlurWeight(int32_t view, float x) { WriteFloat(Container(ManagerPfx(), view, 0), "fBlurWeight", x); }

void SetInitAdaptedColor(int32_t k, int32_t view, float x) { PfxSetInitAdaptedColor(ManagerPfx(), k, view, x); }

// The technique comes before the view, the reverse of the other setters; both are plain integers,
// so swapped arguments compile. An out-of-range k is refused instead of falling back to the active
// technique, because it indexes the containers directly.
void PfxSetInitAdaptedColor(CHXGLPfxManager* pfx, int32_t k, int32_t view, float x) {
  if (pfx == nullptr || !ValidView(view) || k < 0 || k >= static_cast<int32_t>(kPostEffectTechniqueKinds)) return;
  if (!(x > 0.0f)) x = kMinInitAdaptedColor;
  hxgl::CPostEffectParamContainer* container = pfx->containers[view][k];
  if (container == nullptr) return;
  // An entry without a texture is harmless, since FillAdaptedTexture tests for null and returns
  // false.
  for (uint32_t i = 0; i < container->RenderTextureCount(); ++i) {
    // A target that cannot be read back or written keeps what it held.
    FillAdaptedTexture(container->RenderTexture(i)->texture, x);
  }
  // Written even when some fills failed, so the parameter can hold x while a texture still holds
  // its earlier values.
  WriteFloat(container, "fInitAdaptedColor", x);
}

void ResetViewAdaptation(int32_t view) {
  CHXGLPfxManager* pfx = ManagerPfx();
  // Checked here as well as in the callee, because accessoryExposure[view] is read before the call
  // is made.
  if (pfx == nullptr || !ValidView(view)) return;
  PfxSetInitAdaptedColor(pfx, 0, view, pfx->accessoryExposure[view]);
}

// ------------------------------------------------------------- 3. the tone curve ---

bool GetToneMapCurveParams(float out[2]) {
  const hxgl::CToneMapParameter* tone = CurrentToneMap();
  if (tone == nullptr) return false;
  // The tone type lives in the shared state while the white level lives in the current parameter,
  // so changing either one changes both outputs.
  const int32_t t = hxgl::GetToneMapState().toneType;
  out[0] = hxgl::ToneMapCurveParam(t, tone->curveValue);
  out[1] = hxgl::ToneMapCurveScale(t, tone->curveValue);
  return true;
}

// The subtracted constant cancels the curve's value at 0 (0.002 / 0.06), so black stays at about
// 0. At x = 1 the result is 0.252 / 0.58 - 0.0333, about 0.401, and for very large x it approaches
// 0.967.
float FilmicToneCurve(float x) {
  return (x * (0.22f * x + 0.03f) + 0.002f) / (x * (0.22f * x + 0.3f) + 0.06f) - 0.0333333f;
}

void SetToneMapField(hxgl::CToneMapParameter* parameter, float* field, float value) {
  // An equal value leaves the flag as it is and does not lower it, so a change raised by an
  // earlier field survives. The field must belong to the given parameter, or the wrong one is
  // marked.
  if (parameter == nullptr || *field == value) return;
  *field = value;
  parameter->dirty = true;
}

// --------------------------------------------------------- 4. the build's writing ---

void WriteHdrParams(CHXGLPfxManager* pfx) {
  if (pfx == nullptr) return;
  // View 0's white level serves both views. A level of 1.0 gives white of about 0.401 and
  // whiteTone of about 2.49.
  const float white = FilmicToneCurve(pfx->whiteLevel[0]);
  const float whiteTone = 1.0f / white;
  // The tone-map parameter first: the curve values below are read from its
  // white level, and a first set-up's parameter still holds its initial
  // 1.0, which would give the techniques a curve the accessory never uses.
  if (hxgl::CToneMapParameter* tone = CurrentToneMap()) {
    SetToneMapField(tone, &tone->curveValue, pfx->whiteLevel[0]);
    SetToneMapField(tone, &tone->whiteScale, whiteTone);
    SetToneMapField(tone, &tone->fixedExposure, 1.0f);
    SetToneMapField(tone, &tone->minExposure, pfx->viewParams[0].exposureMin);
    SetToneMapField(tone, &tone->maxExposure, pfx->viewParams[0].exposureMax);
  }
  float curve[2];
  // Without a current tone-map parameter only this step is skipped; the per-view values below are
  // still written.
  if (GetToneMapCurveParams(curve)) {
    for (uint32_t view = 0; view < kPostEffectViews; ++view) {
      for (uint32_t kind = 0; kind < kPostEffectTechniqueKinds; ++kind) {
        Write(pfx->containers[view][kind], "SIMHDR_PARAMS", curve, sizeof(curve));
      }
    }
  }
  int32_t width = 0;
  int32_t height = 0;
  GetRenderFrameServices().renderSize(&width, &height);
  // The centre of the picture in pixels, the same for both views: 1280 by 720 gives (640, 360). It
  // is computed at this call, so a later change of size needs another write.
  const float blurSpot[2] = {static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f};
  for (uint32_t view = 0; view < kPostEffectViews; ++view) {
    const PfxViewParams& p = pfx->viewParams[view];
    const float range[2] = {p.exposureMin, p.exposureMax};
    for (uint32_t kind = 0; kind < kPostEffectTechniqueKinds; ++kind) {
      hxgl::CPostEffectParamContainer* c = pfx->containers[view][kind];
      if (c == nullptr) continue;
      WriteFloat(c, "fMiddleGray", p.middleGrey);
      Write(c, "vExposureRange", range, sizeof(range));
      WriteFloat(c, "fAdaptedRate", p.adaptedRate);
      WriteFloat(c, "fThreshold", p.threshold);
      WriteFloat(c, "fBloomWeight", p.bloomWeight);
      // Passed as raw bytes in the field's own type, not through WriteFloat, which would convert
      // the count to a float.
      Write(c, "nStarLines", &p.starLines, sizeof(p.starLines));
      WriteFloat(c, "fStarLength", p.starLength);
      WriteFloat(c, "fAttenuation", p.attenuation);
      WriteFloat(c, "fInclination", p.inclination);
      WriteFloat(c, "fStarWeight", p.starWeight);
      WriteFloat(c, "fGamma", p.gamma);
      // The reciprocal of the squared maximum luminance: 2.0 gives 0.25. The luminance must not be
      // 0.
      WriteFloat(c, "fToneMapParam", 1.0f / (p.maxLuminance * p.maxLuminance));
      WriteFloat(c, "fWhiteTone", whiteTone);
      WriteFloat(c, "fWhiteToneInverce", white);
      Write(c, "vBlurSpotParams", blurSpot, sizeof(blurSpot));
      WriteFloat(c, "fMaxLum", p.maxLuminance);
    }
  }
}
