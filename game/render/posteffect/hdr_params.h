#pragma once
// The HDR and tone-map values of the post effects' two views: the setters
// the stage environment, the menu scenes, the event scenes and the camera
// views call, the tone curve's values, and the writing of every value into
// the techniques' parameter containers when the pfx manager is built.
//
// Sections: 1. the setters  2. the tone curve  3. the build's writing
//
// A setter reaches the process-wide manager and does nothing without one
// or for a view other than 0 and 1. Stored values stay in the manager's
// per-view block (PfxViewParams) even when no technique takes them, so the
// next build uses them. A parameter is written only into a container that
// has it with the size named here; any other is skipped without a word.
// Setters marked "active" write the view's active technique; those with a
// technique argument `k` write technique k when k is 0..2, else the active
// one. Everything runs on the drawing thread without a lock; a value
// reaches the shader at the technique's next render.

#include <cstdint>

class CHXGLPfxManager;
namespace hxgl {
class CToneMapParameter;
}  // namespace hxgl

// Gamma as the light sets and the display think of it; the shaders take
// 2.2 over it, so 2.2 means "no change".
inline constexpr float kPfxDisplayGamma = 2.2f;

// ------------------------------------------------------------ 1. the setters ---

// middleGrey; "fMiddleGray" (4), active.
void SetViewMiddleGray(int32_t view, float x);
// A minimum outside [0, 1] becomes 0.1 and a maximum below 1 becomes 4.0;
// both stored, "vExposureRange" (8), active, and the current tone-map
// parameter's exposure range.
void SetViewExposureRange(int32_t view, float lo, float hi);
// bloomWeight; "fBloomWeight" (4), active.
void SetViewBloomWeight(int32_t view, float x);
// threshold; "fBloomThreshold" (4), active.
void SetViewBloomThreshold(int32_t view, float x);
// Not stored; "vSaturationScale" (12) and "vColorScale" (12), active.
void SetViewSaturationScale(int32_t view, float r, float g, float b);
void SetViewColorScale(int32_t view, float r, float g, float b);
// A gamma not above 0 becomes 2.2; gamma = 2.2 / x stored, "fGamma" (4),
// active.
void SetViewGamma(int32_t view, float x);
// The manager's flareWeight; "fFlareWeight" (4) of view 0's active
// technique.
void SetFlareWeight(float x);
// Not stored; "fExposure" (4), technique k.
void SetViewExposure(int32_t view, int32_t k, float x);
// "fFrameTime" (4) = 1 / fps, technique k; a rate not above 0 counts as 60.
void SetViewFrameTime(int32_t view, int32_t k, float fps);
// "vLightViewPos" (12) = (x, y, z), technique k; w is not used.
void SetViewLightViewPos(int32_t view, int32_t k, float x, float y, float z, float w);
// Not stored; "fBlurWeight" (4), technique 0.
void SetViewBlurWeight(int32_t view, float x);
// Technique k's (0..2 only) adapted-luminance textures filled with x (x not
// above 0 becomes 0.01), then "fInitAdaptedColor" (4) of technique k.
void SetInitAdaptedColor(int32_t k, int32_t view, float x);
// The view's eye adaptation starts again from its accessory exposure:
// SetInitAdaptedColor (0, view, accessoryExposure[view]).
void ResetViewAdaptation(int32_t view);

// The same on a given pfx manager (null: nothing), which the build and the
// per-view passes use on the manager they hold.
void PfxSetFrameTime(CHXGLPfxManager* pfx, int32_t view, int32_t k, float fps);
void PfxSetInitAdaptedColor(CHXGLPfxManager* pfx, int32_t k, int32_t view, float x);
void PfxSetFlareWeight(CHXGLPfxManager* pfx, float x);

// ---------------------------------------------------------- 2. the tone curve ---

// out[0] = ToneMapCurveParam (t, w), out[1] = ToneMapCurveScale (t, w) of the
// process-wide tone type t and the current tone-map parameter's white
// level w (hxgl::ToneMapCurveParam and hxgl::ToneMapCurveScale, which the
// engine's tone-map accessory uses too). False, with `out` untouched, when
// no tone-map parameter is current.
bool GetToneMapCurveParams(float out[2]);
// The filmic curve (x (0.22 x + 0.03) + 0.002) / (x (0.22 x + 0.3) + 0.06)
// - 0.0333333, whose value at the white level is the white point W.
float FilmicToneCurve(float x);
// Puts `value` into *field and raises the parameter's changed flag when it
// differs; nothing for a null parameter.
void SetToneMapField(hxgl::CToneMapParameter* parameter, float* field, float value);

// ------------------------------------------------------ 3. the build's writing ---

// Every HDR value into the six containers, as a build does before it picks
// the techniques: first the current tone-map parameter's white level
// (view 0's), white scale (1 / W), manual exposure (1.0) and view 0's
// exposure range; then "SIMHDR_PARAMS" (8) from it; then per view and container the
// view's block ("fMiddleGray", "vExposureRange", "fAdaptedRate",
// "fThreshold", "fBloomWeight", "nStarLines", "fStarLength", "fAttenuation",
// "fInclination", "fStarWeight", "fGamma", "fToneMapParam", "fMaxLum"), the
// white point ("fWhiteTone" = 1 / W, "fWhiteToneInverce" = W) and the blur
// spot ("vBlurSpotParams" (8): half the game picture's width and render
// height).
void WriteHdrParams(CHXGLPfxManager* pfx);
