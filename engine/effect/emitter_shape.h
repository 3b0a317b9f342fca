#pragma once
// Emitter shapes: the regions particles are born in (and, for some
// emitters, kept inside): volumes, surfaces, lines and points, each a node
// of the effect data with its own placement matrix. Twelve kinds share one
// table of eleven operations, dispatched through the node's bound row.
//
// Angles are radians. The azimuth phi lies in the x-z plane (x = r sin phi,
// z = r cos phi); the polar angle theta is measured from +y.
// Random points are drawn from the shared effect generator
// (EffectRandom01, one draw per value, in the order the kinds list them).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/effect/effect_node.h"

namespace hxgl {

class CSafeResource;

enum EMITTER_SHAPE_KIND_ID : int32_t {
  EMITTER_SHAPE_SPHERE_SECTOR = 0,
  EMITTER_SHAPE_BOX = 1,
  EMITTER_SHAPE_CYLINDER_SECTOR = 2,
  EMITTER_SHAPE_SPHERE_SURFACE_SECTOR = 3,
  EMITTER_SHAPE_DISC_SECTOR = 4,
  EMITTER_SHAPE_RECTANGLE = 5,
  EMITTER_SHAPE_CYLINDER_SURFACE = 6,
  EMITTER_SHAPE_CONE_BAND = 7,
  EMITTER_SHAPE_ARC = 8,
  EMITTER_SHAPE_LINE = 9,
  EMITTER_SHAPE_POINT = 10,
  EMITTER_SHAPE_ATTACHED_POINT = 11,
  EMITTER_SHAPE_KIND_COUNT = 12,
};

inline constexpr uint32_t kEmitterShapeMaxParams = 11;

// The node as it lies in effect data (word aligned). A node holds only
// ParamCount parameters, so `params` is read no further than that.
struct EmitterShape {
  EffectNodeHeader header;
  float placement[16];  // row-major; local points are placed as p * M
  float params[kEmitterShapeMaxParams];
};
static_assert(offsetof(EmitterShape, placement) == 16);
static_assert(offsetof(EmitterShape, params) == 80);

// The node bytes of a kind: header, placement and its parameters
// (AttachedPoint: two resource addresses and the emitter's words).
uint32_t EmitterShapeNodeSize(int32_t kind);
// AttachedPoint's two counted resources (+80, +88), either may be null.
CSafeResource** AttachedPointResources(EmitterShape* shape);
// Up to the six words the emitter keeps at 128..152.
inline constexpr uint32_t kAttachedPointNodeSize = 152;

// One row per kind, the operations in this order.
struct EmitterShapeOps {
  int32_t (*Dimension)();
  float (*Measure)(const EmitterShape* shape);
  void (*RandomPoint)(const EmitterShape* shape, S_VECTOR4* out);
  void (*RandomPoints)(const EmitterShape* shape, uint32_t count, S_VECTOR4* out);
  // p in the shape's local frame.
  bool (*Contains)(const EmitterShape* shape, const S_VECTOR4* p);
  void (*Prepare)(EmitterShape* shape);
  int32_t (*ParamCount)();
  int32_t (*AuthoredParamCount)();
  // p a local point Contains rejected; out the local point where it
  // re-enters, w copied from p.
  void (*Wrap)(const EmitterShape* shape, S_VECTOR4* out, const S_VECTOR4* p);
  void (*Acquire)(EmitterShape* shape);
  void (*Release)(EmitterShape* shape);
};

extern const EmitterShapeOps EmitterShapeTable[EMITTER_SHAPE_KIND_COUNT];

// The row of a node: its bound row, else the row of its kind; null for a
// kind outside the table.
const EmitterShapeOps* EmitterShapeRow(const EmitterShape* shape);
// Binds the node to the row of its kind; false (and unbound) for a kind
// outside the table.
bool BindEmitterShape(EmitterShape* shape);
// RandomPoint through the node's row; the origin for a kind outside it.
void EmitterShapeRandomPointOf(const EmitterShape* shape, S_VECTOR4* out);

}  // namespace hxgl
