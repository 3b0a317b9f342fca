#pragma once
// hxgl::CPonytailObject: a chain of rigid segments hanging from one model
// node, one per 88-byte ponytail descriptor. The set writes its joints'
// frames into the model's bone palette after each step.
// Its solver comes with its own work; until then Create makes nothing and
// a set leaves the entry empty.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "engine/physics/cloth/cloth_base_object.h"
#include "engine/scene/model_data.h"

namespace hxgl {

// One segment, in order from the root.
struct PonytailJoint {
  S_MATRIX44 frame;  // X along the segment; in the cloth's frame
  S_MATRIX44 inverseFrame;
  S_VECTOR4 endVelocity;
  float restLength;
  float halfWidthA;
  float halfWidthB;
  float currentLength;
  S_VECTOR4 springGains;
  S_VECTOR4 dampingGains;
  float implicitDamping[3];
  float twistDamping;
  float twistRate;
  float inverseMass;
  float inverseTwistInertia;
  int32_t nodeIndex;  // bit 31: the sub-model's node
};

class CPonytailObject : public CClothBaseObject {
 public:
  static CPonytailObject* Create(ClothSet* set, const S_MODEL_PONYTAIL_RECORD* descriptor, CModelData* data,
                                 IModelAttachment* owner, CModelData* subData);

  uint32_t jointCount = 0;
  PonytailJoint* joints = nullptr;

 protected:
  using CClothBaseObject::CClothBaseObject;
};

}  // namespace hxgl
