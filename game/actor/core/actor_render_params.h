#pragma once
// What an actor's render object hands the shader right before one of its
// meshes is drawn: its stencil tag, its own draw values (dirt), and the
// rows of the draw set's per-frame tables its slots select (shade, rim,
// colour, normal-map blend, colour-controller textures).
//
// `frame` is the render-queue block being drawn; the slots and rows of
// that block are read, never those the stepping thread is filling.
//
// A shader is shared by every actor drawn with it, so the accessory values
// an actor sets stay for the next one: an actor without a colour, blend or
// controller row puts the accessory back to its neutral values instead of
// leaving the previous actor's.

#include <cstdint>

namespace hxgl {
class CDX9GraphicsDevice;
class CShader;
}  // namespace hxgl
class CActMainModelObject;
struct ActorDrawSet;
struct PrimMesh;

// The stencil test on, always passing with reference `tag` and mask 255,
// the pass writing the reference, write mask 255 (a tag 0 still writes 0).
void ApplyStencilTag(hxgl::CDX9GraphicsDevice* device, uint8_t tag);

// The "ColorController" accessory's colour from the frame's colour table
// row `index`; (0, 0, 0), its start value, for an index outside the table.
void ApplyColourControllerColour(ActorDrawSet* set, hxgl::CShader* shader, int32_t index, uint32_t frame);

// The "ColorController" accessory's three channels: first colour (1, 1, 1)
// and the draw set's clear texture each, then every enabled channel of the
// frame's controller record `slot` whose texture index names a texture
// with data in the record's list takes the channel's colour and texture.
// A slot outside the records leaves the neutral values.
void ApplyColourControllerTextures(uint32_t slot, ActorDrawSet* set, hxgl::CShader* shader, uint32_t frame);

// The "NormalMapBlend" accessory's two textures from the frame's blend
// record `slot` (none for an index outside its list; the third, optional
// texture cleared) and the shader's "fBlendRatio" and "fBlendRatio2"; a
// slot outside the records clears the textures and both ratios.
void ApplyNormalMapBlend(ActorDrawSet* set, hxgl::CShader* shader, uint32_t slot, uint32_t frame);

// The whole hand-over, in order: stencil tag, the object's own draw values,
// shade, rim, colour, normal-map blend, controller textures. Without a draw
// set only the first two. Nothing without an object.
void ApplyActorParams(ActorDrawSet* set, CActMainModelObject* object, hxgl::CShader* shader, const PrimMesh* mesh,
                      uint32_t frame, hxgl::CDX9GraphicsDevice* device);
