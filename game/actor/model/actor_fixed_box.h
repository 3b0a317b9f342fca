#pragma once
// ActorFixedBox: the fixed bounding box of a model, an entry of the model's
// resource: a model module whose box cannot come from its skeleton scales
// this box instead, and root motion applies only to models that have one.

#include "engine/core/math/vector4.h"

struct ActorFixedBox {
  hxgl::S_VECTOR4 lead;     // not read by the model modules
  hxgl::S_VECTOR4 minimum;  // w carried into the box
  hxgl::S_VECTOR4 maximum;
};
