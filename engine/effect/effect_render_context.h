#pragma once
// EffectRenderContext: the record through which particle vertices are
// written and effect frames drawn. Its first part depends on the frame's
// camera (billboard matrix, packed view directions, the vertex writers'
// tables); every display list frame keeps such a part of its own. Its
// second part holds an effect system's render resources: the device, a
// 1 x 1 white texture and the two effect vertex declarations, and in the
// effect system's own context, its fixed-function effect shader. The draw
// list builder keeps its working fields here too.
//
// Both vertex formats are 32 bytes and read the same vertex data:
//   A (fixed function): position f32 x 3, blend weight f32, colour 0,
//     colour 1, texture coordinate f32 x 2;
//   B (shaders): position f32 x 4, colour 0, colour 1, texture coordinate.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {

class CDX9GraphicsDevice;
class CDX9Texture;
class CDX9VertexDeclaration;
class IEffectShader;
struct DisplayListFrame;
struct FrameDrawCommand;
struct S_DX9_GD_TEX_SLOT;
struct VertexWriterRow;

inline constexpr uint32_t kEffectVertexBytes = 32;

// The first part: what depends on the frame's camera, and the vertex
// writers' tables. Every display list frame keeps one; the draw list
// builder copies the frame's into the context it builds with.
struct EffectCameraPart {
  uint32_t frameWords[4];  // cleared at the start of each display list frame
  S_MATRIX44 BillboardMatrix;  // rows right, up, back (to the eye), position
  const VertexWriterRow* vertexWriterRow;
  S_MATRIX44 viewMatrix;
  uint32_t ViewNormalColour;
  uint32_t CornerNormalColours[4];
  uint32_t TangentColour;
  uint32_t BinormalColour;
  const VertexWriterRow* VertexWriterTable;
  const uint16_t* ShadingVariantMap;
};

struct EffectRenderContext : EffectCameraPart {
  // --- Render resources ---
  CDX9GraphicsDevice* device;  // reference held
  CDX9Texture* whiteTexture;
  CDX9VertexDeclaration* declarationA;
  CDX9VertexDeclaration* declarationB;
  const uint32_t* blendWords;  // the display list's, while a frame is drawn

  // --- The draw list builder's working fields ---
  uint32_t CmdKind;
  uint32_t CmdBlendMode;
  uint32_t CmdStencilMode;
  uint32_t CmdTexture;
  uint32_t CmdVertexCount;
  uint32_t CmdFirstVertex;
  uint16_t CmdShaderMode;
  uint8_t CmdAlphaRef;
  void* CmdTag;  // the texture context of the item's effect object
  DisplayListFrame* Frame;
  uint32_t VertexCapacity;
  uint32_t VertexCount;
  uint32_t VertexOverflow;
  S_MATRIX44 ItemTransform;
  void* ItemTag;
  uint8_t* WriteCursor;
  uint8_t* NextWriteCursor;
  uint8_t TagFromItem;
  uint8_t FrameBlend;

  // The effect system's fixed-function shader; null in frame records.
  IEffectShader* fixedFunction;
  // The shader whose draw functions run, set by shaders whose draw
  // functions need their shader (between its Begin and End).
  IEffectShader* drawingShader;

  // Clears the context and installs `fixedFunction` (may be null).
  static void Init(EffectRenderContext* context, IEffectShader* fixedFunction);
  // BindDevice, then both vertex declarations. False when any step fails;
  // what was made is left for Release.
  static bool Setup(EffectRenderContext* context, CDX9GraphicsDevice* device);
  // Holds a reference on the device and makes the white texture once.
  static bool BindDevice(EffectRenderContext* context, CDX9GraphicsDevice* device);
  // Returns the declarations (unbinding one the device still has bound),
  // the device reference and the white texture.
  static void Release(EffectRenderContext* context);

  // The camera-derived colours of `part` from its BillboardMatrix (set
  // before) and `view`.
  static void SetCamera(EffectCameraPart* part, const S_MATRIX44& view);
  // Draws a finished frame with `shader` (null: the fixed-function shader
  // and declaration A), restoring every device state it changes. False
  // without a device, a frame or its vertex buffer, or when the shader
  // refuses to begin.
  static bool DrawFrame(EffectRenderContext* context, DisplayListFrame* frame, IEffectShader* shader,
                        const void* argument, const uint32_t* blendWords);
  // The frame's commands in order, switching shader modes and instancing
  // as they change.
  static void DrawCommands(EffectRenderContext* context, DisplayListFrame* frame, IEffectShader* shader,
                           CDX9VertexDeclaration* declaration);
};

// The texture a draw command names, `offset` entries on in its tex
// context; the context's white texture when it has none there (null
// without either).
const S_DX9_GD_TEX_SLOT* CommandTextureSlot(const EffectRenderContext* context, const FrameDrawCommand* command,
                                            uint32_t offset);

}  // namespace hxgl
