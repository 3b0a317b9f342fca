// Sections: the camera, instanced collection.

#include "engine/effect/effect_camera.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/effect/effect.h"
#include "engine/effect/effect_container.h"
#include "engine/effect/effect_object.h"

namespace hxgl {

// ---------------------------------------------------------- the camera ---

CEffectCameraHXGL::CEffectCameraHXGL(const CEffectCameraHXGL& source)
    : CCamera(source), depthProjection(source.depthProjection), depthViewProjection(source.depthViewProjection) {}

// The usual perspective matrix divided through by f, which leaves the projected position unchanged
// but makes w equal -z / f: n / f on the near plane and 1 on the far plane. With n = 1 and f =
// 101, a point at z = -1 gets clip z of about -0.0099, which is -w. The planes must differ, and f,
// aspect and the tangent must not be zero.
void CEffectCamera::BuildDepthProjection(S_MATRIX44* out, float n, float f, float fieldOfView, float aspect) {
  const float t = std::tan(fieldOfView * 0.5f);
  const float g = f * t;
  S_MATRIX44 p{};
  p.m[0][0] = 1.0f / (aspect * g);
  p.m[1][1] = 1.0f / g;
  p.m[2][2] = -(f + n) / (f * (f - n));
  p.m[2][3] = -1.0f / f;
  p.m[3][2] = -2.0f * n / (f - n);
  *out = p;
}

void CEffectCamera::SetFromCameraBlock(const S_CAMERA* block) {
  if (block == nullptr) return;
  std::memcpy(&params, block, sizeof(params));
  viewDirty = 0;
  UpdateView();
  projectionDirty = 0;
  UpdateProjection();
  // The products come after both updates because they read the view and projection those have just
  // rebuilt.
  MatrixProduct(&params.viewProjection, &params.view, &params.projection);
  BuildDepthProjection(&depthProjection, params.nearPlane, params.farPlane, params.fieldOfView, params.aspect);
  MatrixProduct(&depthViewProjection, &params.view, &depthProjection);
}

// ------------------------------------------------- instanced collection ---

namespace {

// The least room a draw item needs; with less left the collection ends.
constexpr ptrdiff_t kDrawItemRoom = 12;

// Element (1, 3): where a placement keeps its alpha factor.
float AlphaFactor(const S_MATRIX44& m) { return m.m[1][3]; }

// Both bounds are strict, and a NaN fails them. With w = 0.5 and margin = 0.1, c must lie between
// -0.6 and 0.6.
bool WithinMargin(float c, float w, float margin) { return -w - margin < c && c < w + margin; }

void CollectObject(InstancedCollectRequest* request, CEffectObject* object, CEffectCamera* camera) {
  for (uint32_t g = 0; g < object->GetGroupCount(); ++g) {
    CEffectContainer* group = object->GetGroup(g);
    for (uint32_t e = 0; e < group->GetEmitterCount(); ++e) group->GetEmitter(e)->Collect(request->reg, camera);
  }
}

}  // namespace

bool InsertByDistance(InstancedCollectRequest* request, const InstancedEffectEntry* entry, float key,
                      const S_MATRIX44* instance) {
  // A full list refuses even a nearer placement, so it holds the first ones found, not the nearest
  // of all.
  if (request->resultCount >= request->resultCapacity) return false;
  InstancedEffectResult* results = request->results;
  uint32_t at = 0;
  while (at < request->resultCount && !(results[at].key > key)) ++at;
  // Opens a gap at the insertion point; the ranges overlap, hence memmove. With keys 0.2, 0.5 and
  // 0.9, a new 0.5 goes to index 2, behind its equal.
  std::memmove(results + at + 1, results + at, (request->resultCount - at) * sizeof(InstancedEffectResult));
  results[at] = {key, 0, entry, instance};
  ++request->resultCount;
  return true;
}

void CollectInstancedEffects(InstancedCollectRequest* request, const CEffectCamera* base) {
  request->resultCount = 0;
  request->currentTag = nullptr;
  const S_MATRIX44& v = base->depthViewProjection;
  const S_MATRIX44& p = base->depthProjection;
  bool full = false;
  for (uint32_t i = 0; i < request->entryCount && !full; ++i) {
    const InstancedEffectEntry& entry = request->entries[i];
    const float r = entry.radius;
    // The radius carried into clip space. A 90 degree field of view and a far plane of 100 give
    // p.m[1][1] = 0.01, so a radius of 2 widens the y test by 0.02. The z margin adds the w term
    // because moving along the view axis changes z and w together.
    const float ex = std::fabs(r * p.m[0][0]);
    const float ey = std::fabs(r * p.m[1][1]);
    const float ez = std::fabs(r * (-p.m[2][2] - p.m[2][3]));
    CEffectContainer* first = entry.object->GetGroup(0);
    S_MATRIX44 node{};
    if (first != nullptr) first->GetNodeMatrix(0, &node);
    for (uint32_t k = 0; k < entry.instanceCount && !full; ++k) {
      const S_MATRIX44* instance = &entry.instances[k];
      // Written as a negated test so that a NaN factor is skipped too.
      if (!(AlphaFactor(*instance) > 0.0f)) continue;
      const S_VECTOR4 at{instance->m[0][0], instance->m[0][1], instance->m[0][2], instance->m[0][3]};
      S_VECTOR4 moved, c;
      Vec4Transform(&moved, &node, &at);
      Vec4Transform(&c, &v, &moved);
      const float w = std::fabs(c.w);
      if (!WithinMargin(c.x, w, ex) || !WithinMargin(c.y, w, ey) || !WithinMargin(c.z, w, ez)) continue;
      full = !InsertByDistance(request, &entry, w, instance);
    }
  }
  // Set only after the search, when resultCount is final, so draw items cannot overwrite results.
  if (request->workEnd != nullptr) request->writePosition = reinterpret_cast<uint8_t*>(request->results + request->resultCount);
  for (uint32_t i = 0; i < request->resultCount; ++i) {
    // Checked once before each placement: 12 bytes left still let it collect, 11 end the loop.
    if (request->workEnd != nullptr && request->workEnd - request->writePosition < kDrawItemRoom) break;
    const InstancedEffectResult& result = request->results[i];
    request->currentTag = result.entry->object->GetTexContext();
    // A fresh copy of the base for each placement keeps one placement's matrix out of the next.
    // The instance goes on the left, so it applies before the view.
    CEffectCamera moved(*base);
    MatrixProduct(&moved.params.view, result.instance, &base->params.view);
    MatrixProduct(&moved.depthViewProjection, result.instance, &base->depthViewProjection);
    MatrixProduct(&moved.params.viewProjection, result.instance, &base->params.viewProjection);
    request->currentInstance = result.instance;
    CollectObject(request, result.entry->object, &moved);
  }
}

}  // namespace hxgl
