// A "_M1G" model file's cloth records as a model meets them: the data
// loaded, a cloth set made over a model object showing it, stepped with a
// swaying node (resets, sub-steps, strands, anchors, Verlet relaxation),
// published, and released. A refused descriptor leaves a null entry; no
// step may crash, and everything made goes back to the allocator.
//
// Input: the file image.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/math/matrix_product.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/physics/cloth/cloth_model_object.h"
#include "engine/physics/cloth/cloth_set.h"
#include "engine/scene/model_attachment.h"
#include "engine/scene/model_data.h"
#include "engine/scene/model_object.h"
#include "fuzz/support/capped_allocator.h"
#include "fuzz/support/fuzz_world.h"

namespace {

// Every node at one matrix the harness moves.
class SwayingNodes : public hxgl::IModelAttachment {
 public:
  void GetNodeMatrix(uint32_t, hxgl::S_MATRIX44* out) const override { *out = matrix; }
  void GetNodeInverseMatrix(uint32_t, hxgl::S_MATRIX44* out) const override { hxgl::MatrixInverseAffine(&matrix, out); }
  void MultiplyByNodeMatrix(uint32_t, hxgl::S_MATRIX44* out, const hxgl::S_MATRIX44* m) const override {
    hxgl::MatrixProduct(out, m, &matrix);
  }
  void GetNodeState(uint32_t, hxgl::S_MATRIX44* out) const override { *out = matrix; }
  hxgl::S_MATRIX44* GetNodeMatrixPointer(uint32_t) override { return &matrix; }
  hxgl::S_MATRIX44 matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzClothSet");
  fuzz::CappedAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, static_cast<uint32_t>(size));
  hxgl::CModelData* model = hxgl::CModelData::CreateFromStream(&stream, &device, &allocator, nullptr);
  if (model == nullptr) return 0;
  {
    hxgl::CModelObject object;
    object.SetModelData(model);
    SwayingNodes nodes;
    hxgl::ClothSet* set = hxgl::ClothSet::Create(&allocator, &object, &nodes);
    for (int update = 0; set != nullptr && update < 6; ++update) {
      nodes.matrix.m[3][0] = 6.0f * std::sin(static_cast<float>(update));
      set->Update(1.0f / 60.0f);
      set->PublishResults();
    }
    hxgl::DestroyClothSet(set);
    object.ReleaseResources();
  }
  model->Release();
  if (allocator.LiveBlocks() != 0) {
    std::fprintf(stderr, "fuzz: the cloth set left blocks behind\n");
    std::abort();
  }
  return 0;
}
