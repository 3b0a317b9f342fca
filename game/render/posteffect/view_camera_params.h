#pragma once
// The post-effect parameters that follow a view's camera and light each
// frame: depth-of-field focus and lens values, the main light's screen
// position and the light shafts' strength, and the textures the techniques
// sample (scene depth, geometry target, blur weights). RenderTechnique
// writes them right before the view's active technique renders.
//
// Sections: 1. the values of one view  2. the writers

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

class CHXGLPfxManager;
class CPostEffectManager;

inline constexpr uint32_t kLightShaftBlurTaps = 16;

// ------------------------------------------------- 1. the values of one view ---

// What the camera and light of the frame being drawn give one view.
struct ViewCameraInputs {
  hxgl::S_VECTOR4 eye;
  hxgl::S_VECTOR4 target;
  hxgl::S_MATRIX44 viewProjection;  // row vectors
  float nearPlane;
  float farPlane;
  float fieldOfView;
  float aperture;  // the camera view's, passed through unchanged
  float lightDirection[3];  // the view's first directional light
};

// The values written for one view, and which of them the technique gets.
struct ViewCameraParamValues {
  uint8_t writeCamera = 0;      // "fEyeToAtLength", "fAperture", "fFov", "fNear", "fFar"
  uint8_t writeLight = 0;       // "vLightViewPos", "vLightShaftPower"
  uint8_t writeDepth = 0;       // "texZ"
  uint8_t writeSceneTextures = 0;  // "texBlurWeight", "texGeometry"
  float focusDistance = 0.0f;
  float aperture = 0.0f;
  float lightViewPos[3] = {};
  float lightShaftPower[4] = {};
};

// The values of technique kind `kind` (0 or 1; any other kind writes none
// of them) under "PostEffect" setting `setting`. A positive
// `*focusOverride` replaces the eye-to-target distance and is reset to
// -1.0 when the values use it; one of 0 or below is ignored and kept.
// `noAperture` (the current frame's flag 0x20) zeroes kind 0's aperture.
ViewCameraParamValues ComputeViewCameraParams(const ViewCameraInputs& in, uint32_t kind, int32_t setting,
                                              bool noAperture, float* focusOverride);

// w_i = exp(-0.02 i^2), i = 0..15, normalised to sum 1.
void ComputeLightShaftBlurWeights(float out[kLightShaftBlurTaps]);

// ------------------------------------------------------------- 2. the writers ---

// "vLightShaftBlurWeights" of all six containers; the build writes it once.
void WriteLightShaftBlurWeights(CHXGLPfxManager* pfx);
// The camera code's focus distance for the next drawn frame of `view`
// (stepping thread; the drawing thread spends it). 0 or below asks for
// nothing.
void SetViewFocusOverride(CHXGLPfxManager* pfx, uint32_t view, float distance);

namespace PostEffectMgr {

// "vUVOffset" (the deferred lighting manager's viewport rectangle, zero
// without one), then for kinds 0 and 1 the exposure and the values above
// from the camera and the first directional light of `view` in the block
// being drawn, on the container of the view's active technique. A
// parameter the technique lacks, or of another size, is skipped.
void UpdateViewCameraParams(CHXGLPfxManager* pfx, uint32_t view);
// The same on the manager's embedded pfx manager (nothing without one).
void UpdateViewCameraParams(CPostEffectManager* manager, uint32_t view);

}  // namespace PostEffectMgr
