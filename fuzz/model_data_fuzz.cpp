// A "_M1G" model file as its loaders meet it: read into one block with its
// streams and declarations made on the process's graphics device (the
// recording device), every list walked, instancing set up, then released.
// A refused file and a released model leave the allocator and the device's
// allocator as they were.
//
// Input: the file image.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/scene/model_data.h"
#include "fuzz/support/capped_allocator.h"
#include "fuzz/support/fuzz_world.h"

namespace {

// Reads through the model's lists and folds what it finds into a sum whose value means nothing;
// the reads themselves are the test, since a bad count or pointer shows up as a bad access. A mesh
// part that cannot be resolved aborts at once.
uint64_t Walk(const hxgl::CModelData& m) {
  uint64_t sum = 0;
  for (uint32_t g = 0; m.meshGroups != nullptr && g < m.meshGroups->total; ++g) {
    const hxgl::S_MESH_GROUP& group = m.meshGroups->groups[g];
    if (group.skeleton != nullptr) {
      for (uint32_t i = 0; i < group.skeleton->mapLength; ++i) sum += group.skeleton->nodeMap[i];
      for (uint32_t b = 0; b < group.skeleton->boneCount; ++b) {
        sum += static_cast<uint32_t>(group.skeleton->bones[b].parent);
      }
    }
    // Both counts index one array, so with c1 = 2 and c2 = 3 the meshes 0 to 4 are walked.
    for (uint32_t k = 0; k < group.c1 + group.c2; ++k) {
      const hxgl::S_NAMED_MESH& mesh = group.meshes[k];
      sum += mesh.paletteOffset;
      for (uint32_t p = 0; p < mesh.partCount; ++p) {
        const hxgl::S_MODEL_MESH_PART* part = m.meshParts->Get(mesh.parts[p]);
        if (part == nullptr) std::abort();
        const uint32_t* w = part->words;
        // The part's words are indices into the model's other lists. A model that was accepted
        // must resolve each of these five, so a null here is a failure of the loader, not of the
        // input.
        if (m.layouts->Get(w[hxgl::MESH_PART_LAYOUT]) == nullptr ||
            m.palettes->Get(w[hxgl::MESH_PART_PALETTE]) == nullptr ||
            m.paramSets->Get(w[hxgl::MESH_PART_PARAM_SET]) == nullptr ||
            m.materials->Get(w[hxgl::MESH_PART_MATERIAL]) == nullptr ||
            m.indexBuffers->Get(w[hxgl::MESH_PART_INDEX_BUFFER]) == nullptr) {
          std::abort();
        }
        for (uint32_t d = 0; d < w[hxgl::MESH_PART_DRAW_COUNT]; ++d) sum += part->draws[d].indexCount;
      }
    }
  }
  for (uint32_t s = 0; m.paramSets != nullptr && s < m.paramSets->count; ++s) {
    const hxgl::S_MODEL_PARAM_SET& set = m.paramSets->entries[s];
    for (uint32_t p = 0; p < set.count; ++p) {
      // Touching the last value is enough to reach the end of the array; a size of 0 has no last
      // value and is skipped.
      if (set.params[p].valueSize > 0) sum += set.params[p].values[set.params[p].valueSize - 1];
      // Index nameSize is the byte just after the name's characters, so it has to be readable too.
      sum += static_cast<uint8_t>(set.params[p].name[set.params[p].nameSize]);
    }
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  hxgl::CDX9GraphicsDevice& device = fuzz::GraphicsDevice("FuzzModelData");
  // The device's allocator is compared with a count taken before the load, while the local
  // allocator starts new for each input and must end at zero.
  const int32_t blocksBefore = device.GetAllocator()->GetUsedBlockCount();
  fuzz::CappedAllocator allocator;
  hxgl::CByteArrayInputStream stream;
  stream.Open(data, static_cast<uint32_t>(size));
  hxgl::CModelData* model = hxgl::CModelData::CreateFromStream(&stream, &device, &allocator, nullptr);
  if (model != nullptr) {
    // The volatile store keeps the compiler from dropping the walk as unused work.
    volatile uint64_t sink = Walk(*model);
    (void)sink;
    hxgl::S_DX9_GD_VERTEX_ELEMENT elements[3];
    (void)model->SetupInstancing(elements, hxgl::BuildInstanceElements(elements), 64);
    (void)model->GetMaxInstanceCount();
    model->Release();
  }
  if (allocator.LiveBlocks() != 0 || device.GetAllocator()->GetUsedBlockCount() != blocksBefore) {
    std::fprintf(stderr, "fuzz: the model data left blocks behind\n");
    std::abort();
  }
  return 0;
}
