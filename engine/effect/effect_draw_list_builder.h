#pragma once
// The effect draw list builder: walks a display list frame's back-to-front
// chain of draw items once, has each item's draw command write its vertices
// into the frame's staging area, and appends one frame draw command per
// built command. It is the one place where particle data becomes vertices;
// its working state lives in the frame's EffectRenderContext.
//
// A command that does not fit is skipped, not split; its vertices still
// count in the frame's vertex total, so the display list's peak statistics
// show the demand.

#include <cstdint>

namespace hxgl {

struct DisplayListFrame;
struct DisplayListItem;
struct EffectRenderContext;
struct EffectVertexB;

// Builds at most `limit` items' worth of commands from the chain at
// `first` into `frame`.
void BuildDrawList(EffectRenderContext* context, DisplayListItem* first, DisplayListFrame* frame, uint32_t limit);

// Room for the next command's vertices: true when reserved and the context
// has a write cursor. A refusal changes nothing but VertexOverflow.
bool ReserveQuad(EffectRenderContext* context);                     // 4 vertices, kind 4
bool ReserveVertices(EffectRenderContext* context, uint32_t n);     // kind 4
bool ReserveLineVertices(EffectRenderContext* context, uint32_t n);  // kind 2
// Kind 4; the frame's stencil option becomes the pending stencil mode.
bool ReserveStripVertices(EffectRenderContext* context, uint32_t n);

// The vertex with its position (w taken as 1) moved by ItemTransform and
// its own w kept, at WriteCursor, which moves on by one vertex.
void WriteTransformedVertex(EffectRenderContext* context, const EffectVertexB& vertex);

// The pending fields as the frame's next command (quad form). Nothing once
// the frame's command array is full.
void AppendFrameCommand(EffectRenderContext* context);
// The mesh-instance form: the shading word's z-write and cull bits and the
// draw part.
void AppendMeshFrameCommand(EffectRenderContext* context, uint32_t shadingWord, const void* drawPart);

}  // namespace hxgl
