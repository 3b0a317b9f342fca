#pragma once
// CView: the record of one camera slot: the engine camera extended by the
// matrices, directions, angles, viewport and lens that the view modules
// and the renderer read. The render manager holds two of them, one per
// camera slot; the view modules write them every frame on the stepping
// thread and the frame render state copies them for drawing.
//
// A module moves a camera by writing eye, target, the orientation angles
// and the field of view, then finishes it with UpdateMatrices, which
// derives the directions, headings and every matrix from them.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/scene/camera.h"

namespace hxgl {
class CDX9GraphicsDevice;
}  // namespace hxgl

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

  // Finishes the camera after a module moved it: with aimByAngles the
  // target is put back in front of the eye by the angles
  // (AimTargetByAngles), else only the directions follow them; then the
  // headings, the field of view in radians, the view (both dirty bytes
  // cleared), the projection, view x projection, the inverse view and the
  // two screen matrices with their world-to-screen products.
  void UpdateMatrices(uint8_t aimByAngles);
  // Up and forward from the orientation angles: (0, 1, 0) and (0, 0, 1)
  // through Rz(roll) x Rx(pitch) x Ry(yaw), each a turn by minus its angle
  // in the row-vector layout (a positive yaw faces -x, a positive pitch
  // looks up).
  void UpdateDirections();
  // Orientation pitch and yaw from eye and target (roll kept).
  void UpdateAnglesFromTarget();
  // The headings of the eye seen from the target.
  void UpdateHeading();
  // Keeps the eye and the eye-to-target distance; the target goes in front
  // of the eye along the forward direction the angles give.
  void AimTargetByAngles();
  void AimTargetAt(float distance);
  // Unit forward x up (w 0).
  void GetRightAxis(hxgl::S_VECTOR4* out) const;
  float GetTargetDistance() const;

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
// The rotation, in the row-vector layout, of the unit quaternion
// (-sin(a/2) x axis, cos(a/2)): a turn by -a about the axis as given.
void RotateMatrixAboutAxis(hxgl::S_MATRIX44* out, const hxgl::S_VECTOR4& axis, float angle);
// The device viewport to the view's rectangle rounded to whole pixels,
// depths 0 to 1. Nothing without a view or a device.
void ApplyCameraViewport(const CView* view, hxgl::CDX9GraphicsDevice* device);
// The same for a view's rectangle (x, y, width, height) as a render-queue
// block copied it; nothing for a rectangle without area.
void ApplyCameraViewportRect(const float viewport[4], hxgl::CDX9GraphicsDevice* device);
// The single-view form of the active cameras' update: a view with a reset
// request is reset with its stored lens. Answers whether it was reset.
bool UpdateActiveCamera(CView* view);
// The identity matrix.
void SetIdentity(hxgl::S_MATRIX44* m);
