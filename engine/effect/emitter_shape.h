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

#include <cstddef>
#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/core/memory/resource.h"
#include "engine/effect/effect_node.h"

namespace hxgl {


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

// What an attached-point shape holds: a counted object with a size in
// pixels (a picture the shape's owner draws from or into). Its maker sets
// the size.
class CEffectShapeResource : public CSafeResource {
 public:
  uint16_t GetWidth() const { return width_; }
  uint16_t GetHeight() const { return height_; }

 protected:
  CEffectShapeResource() = default;
  uint16_t width_ = 1;
  uint16_t height_ = 1;
};

// Up to the six words the emitter keeps at 128..152.
inline constexpr uint32_t kAttachedPointNodeSize = 152;

// The attached point as it lies in effect data (at a multiple of 8): two
// counted resources, then what the emitter that binds them writes. Bytes
// 96..107 are the file's 4-byte places of two words that are pointer-sized
// here: the owning effect keeps those aside (AttachedPointWords).
struct AttachedPointNode {
  EffectNodeHeader header;
  float placement[16];
  CEffectShapeResource* resources[2];  // either may be null
  uint32_t wordPlaces[3];
  uint32_t flags;         // bits 0 and 1: the binding's two bytes
  int32_t rectangle[4];   // x, y, width, height
  uint32_t bindWords[6];  // two integers, two zero words, two floats by default
};
static_assert(offsetof(AttachedPointNode, resources) == 80);
static_assert(offsetof(AttachedPointNode, flags) == 108);
static_assert(offsetof(AttachedPointNode, rectangle) == 112);
static_assert(offsetof(AttachedPointNode, bindWords) == 128);
static_assert(sizeof(AttachedPointNode) == kAttachedPointNodeSize);

// The node bytes of a kind: header, placement and its parameters
// (AttachedPoint: two resource addresses and the emitter's words).
uint32_t EmitterShapeNodeSize(int32_t kind);
// AttachedPoint's two counted resources (+80, +88), either may be null.
CEffectShapeResource** AttachedPointResources(EmitterShape* shape);
inline AttachedPointNode* AsAttachedPoint(EmitterShape* shape) {
  return shape != nullptr && shape->header.kind == EMITTER_SHAPE_ATTACHED_POINT
             ? reinterpret_cast<AttachedPointNode*>(shape)
             : nullptr;
}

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
// Binds the node to the row of its kind and derives its parameters from
// the authored ones (Prepare); false (and unbound) for a kind outside the
// table.
bool BindEmitterShape(EmitterShape* shape);
// RandomPoint through the node's row; the origin for a kind outside it.
void EmitterShapeRandomPointOf(const EmitterShape* shape, S_VECTOR4* out);

}  // namespace hxgl
