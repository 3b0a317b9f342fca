#pragma once
// hxgl::CCamera: a look-at camera with roll and a perspective or
// orthographic projection, its parameters and cached matrices kept in one
// block (S_CAMERA) that scenes and other cameras copy byte for byte.
//
// Setup leaves every matrix consistent with the parameters. UpdateView and
// UpdateProjection recompute only their own matrix: callers that change
// fields directly call them and form the view-projection product
// themselves. As an attachment the camera ignores node ids; it keeps no
// world matrix of its own.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/scene/model_attachment.h"

namespace hxgl {

struct S_CAMERA {
  S_VECTOR4 eye;
  S_VECTOR4 target;
  S_VECTOR4 up;
  S_MATRIX44 lookAt;          // right-handed look-at, without the roll
  S_MATRIX44 view;            // the look-at with the roll: what users read
  S_MATRIX44 projection;
  S_MATRIX44 viewProjection;  // view x projection
  float nearPlane;
  float farPlane;
  float fieldOfView;          // vertical, radians
  float aspect;               // width / height
  float roll;                 // radians
  float zoom;                 // divides an orthographic projection's m33
  uint32_t orthographic;      // 0 perspective
  float further;              // stored by Setup for the block's users
};

class CCamera : public IModelAttachment {
 public:
  CCamera() = default;
  // Copies the block and the three flag bytes.
  CCamera(const CCamera& other);
  CCamera& operator=(const CCamera& other) = default;
  ~CCamera() override = default;

  // Zoom 1, every parameter stored, both matrices and their product
  // recomputed. Returns this camera.
  CCamera* Setup(const S_VECTOR4& eye, const S_VECTOR4& target, const S_VECTOR4& up, float roll,
                 float fieldOfView, float nearPlane, float farPlane, float aspect, float further);
  void UpdateView();
  void UpdateProjection();

  // Slot 1 (and 4): the camera's world matrix: the view's rotation
  // transposed, the eye as translation.
  void GetNodeMatrix(uint32_t node, S_MATRIX44* out) const override;
  // Slot 2: the view matrix.
  void GetNodeInverseMatrix(uint32_t node, S_MATRIX44* out) const override;
  void MultiplyByNodeMatrix(uint32_t node, S_MATRIX44* out, const S_MATRIX44* m) const override;
  void GetNodeState(uint32_t node, S_MATRIX44* out) const override;
  // Slot 5: null.
  S_MATRIX44* GetNodeMatrixPointer(uint32_t node) override;

  S_CAMERA params{};
  uint8_t viewDirty = 0;
  uint8_t projectionDirty = 0;
  uint8_t flag3 = 0;
};

}  // namespace hxgl
