#include "engine/scene/model_draw.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/model_instance_context.h"
#include "engine/scene/model_object.h"

namespace hxgl {

void DrawMeshPart(CDX9GraphicsDevice* device, const S_SG_PRIMSET* set, const S_MODEL_MESH_PART* part,
                  const CModelData* own) {
  const S_MODEL_VERTEX_LAYOUT* layout = own->layouts->Get(part->words[MESH_PART_LAYOUT]);
  const S_MODEL_INDEX_BUFFER* indices = own->indexBuffers->Get(part->words[MESH_PART_INDEX_BUFFER]);
  if (layout == nullptr || indices == nullptr) return;
  device->SetVertexDeclaration(layout->declaration);
  device->SetIndices(indices->stream);
  for (uint32_t i = 0; i < layout->bufferCount; ++i) {
    const S_MODEL_VERTEX_BUFFER* vb = own->vertexBuffers->Get(layout->bufferIndices[i]);
    if (vb != nullptr) device->SetStreamSource(i, vb->stream, vb->stride, vb->offset);
  }
  const bool instanced = set->object != nullptr && set->object->instanceContext != nullptr;
  const uint32_t instances = set->drawState == nullptr ? 0 : set->drawState->ranges[set->pass & 1].count;
  for (uint32_t d = 0; d < part->words[MESH_PART_DRAW_COUNT]; ++d) {
    const S_MODEL_DRAW_RECORD& r = part->draws[d];
    if (instanced) {
      device->DrawIndexedInstanced(r.primitiveKind, instances);
    } else {
      device->DrawIndexedPrimitive(r.primitiveKind, r.indexCount, r.firstVertex, r.vertexCount,
                                   r.firstIndex + indices->offset);
    }
  }
}

void BindInstanceStreams(const S_SG_PRIMSET* set, CDX9GraphicsDevice* device) {
  const CModelInstanceContext* context = set->object == nullptr ? nullptr : set->object->instanceContext;
  if (context == nullptr || set->drawState == nullptr) return;
  const uint32_t first = set->drawState->ranges[set->pass & 1].first;
  for (uint32_t i = 0; i < context->streamCount; ++i) {
    CDX9VertexStream* stream = context->Stream(context->drawFrame, i);
    if (stream == nullptr) continue;
    device->SetStreamSource(context->slots[i], stream, stream->stride, first * stream->stride);
  }
}

}  // namespace hxgl
