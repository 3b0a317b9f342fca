#pragma once
// hxgl::CEffectCamera: the camera particle groups cull and sort with. It
// keeps, beside the engine camera's matrices, a projection scaled so that
// the clip-space w of a point is its distance along the view axis divided
// by the far distance: the depth a display list sorts by.
//
// Instanced collection draws one effect object at many placements by
// moving a copy of the camera into each placement's space instead of
// moving the effect.
//
// Sections: the camera, instanced collection.

#include <cstdint>

#include "engine/scene/camera.h"

namespace hxgl {

class CEffectObject;
class IEffectEngine;

// ---------------------------------------------------------- the camera ---

class CEffectCameraHXGL : public CCamera {
 public:
  CEffectCameraHXGL() = default;
  // The parameter block, the flags and both depth matrices.
  CEffectCameraHXGL(const CEffectCameraHXGL& source);
  CEffectCameraHXGL& operator=(const CEffectCameraHXGL&) = default;
  ~CEffectCameraHXGL() override = default;

  S_MATRIX44 depthProjection{};
  S_MATRIX44 depthViewProjection{};  // view (with roll) x depth projection
};

class CEffectCamera : public CEffectCameraHXGL {
 public:
  CEffectCamera() = default;
  CEffectCamera(const CEffectCameraHXGL& source) : CEffectCameraHXGL(source) {}

  // Takes `block` (nothing for null) and rebuilds the view, the projection,
  // their product and both depth matrices.
  void SetFromCameraBlock(const S_CAMERA* block);
  // The depth projection of near n, far f, vertical field of view and
  // aspect.
  static void BuildDepthProjection(S_MATRIX44* out, float n, float f, float fieldOfView, float aspect);
};

// ------------------------------------------------- instanced collection ---

// One effect object and its placements (4 x 4 matrices; element (1, 3)
// holds the placement's alpha factor x 2^-112, and 0 or less hides it).
struct InstancedEffectEntry {
  CEffectObject* object;
  const S_MATRIX44* instances;
  float radius;
  uint32_t instanceCount;
};

struct InstancedEffectResult {
  float key;  // w of the placement: nearest first
  uint32_t word;
  const InstancedEffectEntry* entry;
  const S_MATRIX44* instance;
};

struct InstancedCollectRequest {
  const InstancedEffectEntry* entries;
  uint32_t entryCount;
  InstancedEffectResult* results;
  uint32_t resultCapacity;
  uint32_t resultCount;
  // While an object is collected: its texture context and the placement.
  void* currentTag;
  const S_MATRIX44* currentInstance;
  // Where the collected draw items go; it reads currentTag.
  IEffectEngine* reg;
  // The work buffer's draw item part: it starts behind the last result,
  // and the register moves writePosition on as it writes. Null workEnd:
  // the register keeps its items elsewhere.
  uint8_t* writePosition;
  const uint8_t* workEnd;
};

// Collects the visible placements of every entry, nearest first, then
// every emitter of each placement's object with a camera moved into the
// placement's space. A full result list ends the search.
void CollectInstancedEffects(InstancedCollectRequest* request, const CEffectCamera* base);
// Inserts behind every result with a key not greater than `key`; false
// when the list is full.
bool InsertByDistance(InstancedCollectRequest* request, const InstancedEffectEntry* entry, float key,
                      const S_MATRIX44* instance);

}  // namespace hxgl
