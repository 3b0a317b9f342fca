// Sections: the walk, reservation, frame commands.

#include "engine/effect/effect_draw_list_builder.h"

#include <cstring>

#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/particle_draw_command.h"
#include "engine/effect/particle_vertex_writer.h"

namespace hxgl {

namespace {

constexpr S_MATRIX44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
constexpr uint32_t kShadingZWriteBit = 0x8000;
constexpr uint32_t kShadingCullShift = 8;

// Without a cursor nothing can be written: nothing is counted either, so a
// caller's fallback reservation does not count the same vertices twice.
bool Reserve(EffectRenderContext* context, uint32_t n, uint32_t kind) {
  // The test covers every kind of reservation, since ReserveQuad, ReserveVertices,
  // ReserveLineVertices and ReserveStripVertices all end here.
  if (context->WriteCursor == nullptr) return false;
  // The sum is taken in 64 bits because a 32-bit one could wrap: with 10 vertices in use, a
  // request for 4294967295 would come out as 9 and seem to fit.
  if (uint64_t{context->VertexCount} + n > context->VertexCapacity) {
    // The refused vertices are added to the frame's total at the end of BuildDrawList, so the
    // total shows the demand and not just what was stored.
    context->VertexOverflow += n;
    return false;
  }
  // Taken before VertexCount grows: with 100 vertices in use, a request for 4 gives first vertex
  // 100, and the next command starts at 104.
  context->CmdFirstVertex = context->VertexCount;
  context->CmdVertexCount = n;
  context->CmdKind = kind;
  context->VertexCount += n;
  // NextWriteCursor jumps to the end of the reservation at once, while WriteCursor follows vertex
  // by vertex as WriteTransformedVertex stores them.
  if (context->NextWriteCursor != nullptr) context->NextWriteCursor += size_t{kEffectVertexBytes} * n;
  return true;
}

FrameDrawCommand* NextFrameCommand(EffectRenderContext* context) {
  DisplayListFrame* frame = context->Frame;
  // Testing the capacity here covers an item that appends several commands, which the limit in
  // BuildDrawList sees only after the item is done.
  if (frame == nullptr || frame->commands == nullptr || frame->commandCount >= frame->commandCapacity) return nullptr;
  FrameDrawCommand* command = &frame->commands[frame->commandCount++];
  *command = FrameDrawCommand{};
  // The record was cleared first because the array is reused by later frames: what a form does not
  // set, such as drawPart for quads, reads as zero or null.
  return command;
}

}  // namespace

// ------------------------------------------------------------ the walk ---

void BuildDrawList(EffectRenderContext* context, DisplayListItem* first, DisplayListFrame* frame, uint32_t limit) {
  // Reset before the staging test, so a frame without staging ends with no commands and not with
  // those of its previous use.
  frame->commandCount = 0;
  if (frame->staging == nullptr) return;
  context->Frame = frame;
  // Only the camera base part of the context is overwritten; the pending command fields are reset
  // one by one below.
  static_cast<EffectCameraPart&>(*context) = frame->camera;
  // The division rounds down, so a tail smaller than one vertex is never handed out.
  context->VertexCapacity = frame->vertexBufferBytes / kEffectVertexBytes;
  context->VertexCount = 0;
  context->VertexOverflow = 0;
  context->ItemTag = nullptr;
  context->CmdTag = nullptr;
  context->CmdKind = 0;
  context->CmdBlendMode = 0;
  context->CmdStencilMode = 0;
  context->CmdTexture = 0;
  context->CmdVertexCount = 0;
  context->CmdFirstVertex = 0;
  context->CmdShaderMode = 0;
  context->CmdAlphaRef = 0;
  context->ItemTransform = kIdentity;
  context->TagFromItem = 1;
  context->WriteCursor = frame->staging;
  context->NextWriteCursor = frame->staging;
  // The limit is tested between items only, so an item that appends several commands can pass it.
  for (DisplayListItem* item = first; item != nullptr && frame->commandCount < limit; item = item->next) {
    // As long as TagFromItem is nonzero, each item's own tag becomes the command's texture
    // context; once it is cleared, CmdTag stays as last set.
    if (context->TagFromItem != 0) context->CmdTag = item->tag;
    context->ItemTag = item->tag;
    BuildDrawCommand(context, item->item);
  }
  frame->vertexCount = context->VertexCount + context->VertexOverflow;
}

// --------------------------------------------------------- reservation ---

bool ReserveQuad(EffectRenderContext* context) { return Reserve(context, 4, kFrameCommandTriangles); }
bool ReserveVertices(EffectRenderContext* context, uint32_t n) { return Reserve(context, n, kFrameCommandTriangles); }
bool ReserveLineVertices(EffectRenderContext* context, uint32_t n) { return Reserve(context, n, kFrameCommandLines); }
bool ReserveStripVertices(EffectRenderContext* context, uint32_t n) {
  if (context->Frame != nullptr) context->CmdStencilMode = context->Frame->stencilOption;
  return Reserve(context, n, kFrameCommandTriangles);
}

void WriteTransformedVertex(EffectRenderContext* context, const EffectVertexB& vertex) {
  const S_VECTOR4 position{vertex.x, vertex.y, vertex.z, 1.0f};
  S_VECTOR4 moved;
  Vec4Transform(&moved, &context->ItemTransform, &position);
  EffectVertexB out = vertex;
  out.x = moved.x;
  out.y = moved.y;
  out.z = moved.z;
  // There is no bounds test here: the vertex needs a successful reservation first.
  std::memcpy(context->WriteCursor, &out, sizeof(out));
  context->WriteCursor += sizeof(out);
}

// ------------------------------------------------------ frame commands ---

void AppendFrameCommand(EffectRenderContext* context) {
  FrameDrawCommand* command = NextFrameCommand(context);
  if (command == nullptr) return;
  // Three bits hold the point, line and triangle kinds 1, 2 and 4; the mesh kind 8 would be masked
  // to 0, so it has its own function.
  command->kind = static_cast<uint8_t>(context->CmdKind & 7);
  command->blendMode = static_cast<uint8_t>(context->CmdBlendMode & 7);
  command->stencilMode = static_cast<uint8_t>(context->CmdStencilMode & 3);
  command->texture = static_cast<uint16_t>(context->CmdTexture & 0xFFF);
  command->vertexCount = context->CmdVertexCount;
  command->firstVertex = context->CmdFirstVertex;
  command->texContext = context->CmdTag;
  command->shaderMode = context->CmdShaderMode;
  command->alphaRef = context->CmdAlphaRef;
}

void AppendMeshFrameCommand(EffectRenderContext* context, uint32_t shadingWord, const void* drawPart) {
  FrameDrawCommand* command = NextFrameCommand(context);
  if (command == nullptr) return;
  command->kind = kFrameCommandMeshInstances;
  command->blendMode = static_cast<uint8_t>(context->CmdBlendMode & 7);
  command->zWrite = (shadingWord & kShadingZWriteBit) != 0 ? 1 : 0;
  // For a shading word of 0x8200, bit 15 gives z-write 1 and the shift leaves 0x82, whose low two
  // bits give cull mode 2.
  command->cullMode = static_cast<uint8_t>((shadingWord >> kShadingCullShift) & 3);
  command->texture = static_cast<uint16_t>(context->CmdTexture & 0xFFF);
  command->vertexCount = shadingWord;
  command->firstVertex = context->CmdFirstVertex & 0x3FFFFF;
  command->texContext = context->CmdTag;
  command->drawPart = drawPart;
  command->shaderMode = context->CmdShaderMode;
  command->alphaRef = context->CmdAlphaRef;
}

}  // namespace hxgl
