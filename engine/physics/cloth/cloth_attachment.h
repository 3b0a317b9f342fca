#pragma once
// hxgl::ClothAttachment: one collision shape of the model data carried by
// a model node, as a cloth object keeps it.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/scene/model_data.h"

namespace hxgl {

class IModelAttachment;

struct ClothAttachment {
  const S_CLOTH_ATTACHMENT_ITEM* item;
  IModelAttachment* provider;  // the model carrying the item's node
  uint32_t useCount;           // 0: the collider is built but inactive
  // Between updates: the shape's matrix in the cloth's frame as of the
  // last collider build (the start pose of the next one). After a reset:
  // the node's bind matrix in the cloth's frame times the item's local
  // matrix.
  S_MATRIX44 matrix;
};

}  // namespace hxgl
