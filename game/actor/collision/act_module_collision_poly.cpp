#include "game/actor/collision/act_module_collision_poly.h"

#include "game/actor/collision/collision_body.h"
#include "game/actor/collision/collision_world_context.h"

namespace {

constexpr int32_t kPolyShapeType = 4;

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleCollisionPoly::~CActModuleCollisionPoly() = default;

void CActModuleCollisionPoly::Setup() {
  kind = kBodyKindShot;
  shapeType = kPolyShapeType;
}

void CActModuleCollisionPoly::ReleaseBoxes() {
  for (int32_t& id : ids) {
    if (id >= 0 && id < kCollisionIdCount) QueueCollisionRelease(id);
    id = -1;
  }
}

void CActModuleCollisionPoly::Rebuild() { ReleaseBoxes(); }

void CActModuleCollisionPoly::Reset() {
  ReleaseBoxes();
  for (int32_t i = 0; i < kPolySegmentCount; ++i) {
    prevStart[i] = {0.0f, 0.0f, 0.0f, 1.0f};
    prevEnd[i] = {0.0f, 0.0f, 0.0f, 1.0f};
  }
  kind = -1;
  shapeType = kBodyShapeNone;
  lastLength = -1.0f;
  segmentTableIndex = -1;
  scale = 1.0f;
  spare = 0;
  mergeMode = 0;
  flags = 0;
}
