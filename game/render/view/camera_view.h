#pragma once
// CView: the record of one camera slot: the engine camera extended by the
// matrices, directions, angles, viewport and lens that the view modules
// and the renderer read. The render manager holds two of them, one per
// camera slot; the view modules write them every frame on the stepping
// thread and the frame render state copies them for drawing.
//
// So far the record, its construction, the lens and the reset exist (what
// the render manager's set-up and the split screen need); the per-frame
// finish (UpdateMatrices and its direction and heading helpers) comes with
// the view modules that move the cameras.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/scene/camera.h"

// Field of view in degrees, near, far, viewport x, y, width, height.
struct CameraLens {
  float fovDegrees = 0.0f;
  float nearPlane = 0.0f;
  float farPlane = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

inline constexpr float kDefaultLensFovDegrees = 40.0f;
inline constexpr float kDefaultLensNear = 64.0f;
inline constexpr float kDefaultLensFar = 80000.0f;  // times the resolution scale

class CView : public hxgl::CCamera {
 public:
  // The five matrices identity, every other field of the record cleared
  // (the engine camera part is the engine's).
  CView();
  ~CView() override = default;
  CView(const CView&) = default;
  CView& operator=(const CView&) = default;

  // Stores the lens and asks the next active-camera update to reset the
  // camera with it.
  void SetLens(const CameraLens& newLens);

  hxgl::S_MATRIX44 inverseView{};
  // Clip space to viewport pixels (the viewport's x and y not added).
  hxgl::S_MATRIX44 screen{};
  hxgl::S_MATRIX44 worldToScreen{};
  // The same for a 1280 x 720 reference screen.
  hxgl::S_MATRIX44 referenceScreen{};
  hxgl::S_MATRIX44 worldToReferenceScreen{};
  // Pitch, yaw, roll (radians) and a fourth float nothing reads.
  float orientation[4] = {};
  float upDirection[4] = {};
  float forwardDirection[4] = {};
  // x, y, width, height in back-buffer pixels.
  float viewport[4] = {};
  float rollCopy = 0.0f;
  float fieldOfViewDegrees = 0.0f;
  float headingPitch = 0.0f;
  float headingYaw = 0.0f;
  // Set when the view covers the whole render height: while slot 0 has it,
  // the second view is not drawn.
  uint8_t fullHeight = 0;
  uint8_t resetRequest = 0;
  CameraLens lens{};
};

// 40 degrees, near 64, far 80,000 x the resolution scale, the whole game
// picture (x 0, y 0, screen width x render height).
CameraLens DefaultCameraLens();

// Resets the camera to its start: eye (1000, 116, 2000), target (0, 116,
// 0), up (0, 1, 0), roll 0, the lens's field of view, planes and aspect;
// the matrices identity, the viewport the lens's, the angles and headings
// 0, the directions up and forward; full height when the lens covers the
// render height; no reset pending. A null lens: the default lens.
void ResetCamera(CView* view, const CameraLens* lens);
// The identity matrix.
void SetIdentity(hxgl::S_MATRIX44* m);
