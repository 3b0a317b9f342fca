/*
 * Turns eye, target, up, roll and lens parameters into view and projection matrices, and answers
 * node queries from them. Data flows one way: parameters to look-at, look-at to view, then view
 * times projection. The world matrix is not stored; it is derived from the view and the eye on
 * each query, so a stale view gives a stale answer.
 */
#include "engine/scene/camera.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "pf/dx.h"

namespace hxgl {

namespace {

pf::dx::Vector3 Xyz(const S_VECTOR4& v) { return {v.x, v.y, v.z}; }

}  // namespace

CCamera::CCamera(const CCamera& other)
    : IModelAttachment(other),
      params(other.params),
      viewDirty(other.viewDirty),
      projectionDirty(other.projectionDirty),
      flag3(other.flag3) {}

CCamera* CCamera::Setup(const S_VECTOR4& eye, const S_VECTOR4& target, const S_VECTOR4& up,
                        float roll, float fieldOfView, float nearPlane, float farPlane, float aspect,
                        float further) {
  // Zoom is stored before UpdateProjection because the orthographic branch reads it; the
  // orthographic flag itself is left as it was.
  params.zoom = 1.0f;
  params.eye = eye;
  params.target = target;
  params.up = up;
  params.nearPlane = nearPlane;
  params.farPlane = farPlane;
  params.fieldOfView = fieldOfView;
  params.aspect = aspect;
  params.roll = roll;
  params.further = further;
  // Every parameter changed: both matrices and their product are rebuilt,
  // so nothing is left dirty.
  viewDirty = 0;
  projectionDirty = 0;
  UpdateView();
  UpdateProjection();
  MatrixProduct(&params.viewProjection, &params.view, &params.projection);
  return this;
}

void CCamera::UpdateView() {
  const pf::dx::Vector3 eye = Xyz(params.eye);
  const pf::dx::Vector3 at = Xyz(params.target);
  const pf::dx::Vector3 up = Xyz(params.up);
  pf::dx::Matrix lookAt;
  pf::dx::MatrixLookAtRH(&lookAt, &eye, &at, &up);
  std::memcpy(&params.lookAt, &lookAt, sizeof lookAt);
  if (params.roll != 0.0f) {
    // Starting from the stored unrolled look-at keeps the roll from adding up over repeated
    // updates.
    MatrixRotateZ(&params.view, &params.lookAt, -params.roll);
  } else {
    params.view = params.lookAt;
  }
}

void CCamera::UpdateProjection() {
  S_MATRIX44 p{};
  const float n = params.nearPlane;
  const float f = params.farPlane;
  const float halfTan = std::tan(params.fieldOfView * 0.5f);
  if (params.orthographic == 0) {
    const float y = 1.0f / halfTan;
    p.m[0][0] = y / params.aspect;
    p.m[1][1] = y;
    // Depth runs from 0 at the near plane to 1 at the far: with n = 1 and f = 101 both terms are
    // -1.01, so z = -1 gives 0 / 1 and z = -101 gives 101 / 101.
    p.m[2][2] = f / (n - f);
    p.m[2][3] = -1.0f;
    p.m[3][2] = n * f / (n - f);
  } else {
    const float dx = params.target.x - params.eye.x;
    const float dy = params.target.y - params.eye.y;
    const float dz = params.target.z - params.eye.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The height a perspective view would cover at the target's distance: d = 10 and halfTan = 0.5
    // give 10.
    const float h = 2.0f * d * halfTan;
    const float w = h * params.aspect;
    p.m[0][0] = 2.0f / w;
    p.m[1][1] = 2.0f / h;
    p.m[2][2] = 1.0f / (n - f);
    p.m[3][2] = n / (n - f);
    p.m[3][3] = params.zoom != 1.0f ? 1.0f / params.zoom : 1.0f;
  }
  params.projection = p;
}

void CCamera::GetNodeMatrix(uint32_t, S_MATRIX44* out) const {
  const S_MATRIX44& v = params.view;
  S_MATRIX44 w{};
  for (int r = 0; r < 3; ++r) {
    // The rotation part is orthonormal, so its transpose is its inverse.
    for (int c = 0; c < 3; ++c) w.m[r][c] = v.m[c][r];
  }
  w.m[3][0] = params.eye.x;
  w.m[3][1] = params.eye.y;
  w.m[3][2] = params.eye.z;
  w.m[3][3] = params.eye.w;  // the eye as stored; cameras keep w = 1
  *out = w;
}

void CCamera::GetNodeInverseMatrix(uint32_t, S_MATRIX44* out) const { *out = params.view; }

void CCamera::MultiplyByNodeMatrix(uint32_t node, S_MATRIX44* out, const S_MATRIX44* m) const {
  S_MATRIX44 world;
  GetNodeMatrix(node, &world);
  MatrixProduct(out, m, &world);
}

void CCamera::GetNodeState(uint32_t node, S_MATRIX44* out) const { GetNodeMatrix(node, out); }

S_MATRIX44* CCamera::GetNodeMatrixPointer(uint32_t) { return nullptr; }

}  // namespace hxgl
