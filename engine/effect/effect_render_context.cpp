// Sections: set-up, release, the camera part, drawing.

#include "engine/effect/effect_render_context.h"

#include <cstddef>
#include <cstring>

#include "engine/core/memory/dx9_system.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/i_effect_shader.h"
#include "engine/effect/particle_vertex_writer.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "pf/gfx.h"

namespace hxgl {

namespace {

// Engine element codes: types 0 float1, 1 float2, 2 float3, 3 float4,
// 14 colour; usages 0 position, 1 blend weight, 5 texture coordinate,
// 10 colour.
constexpr S_DX9_GD_VERTEX_ELEMENT kDeclarationA[] = {
    {0, offsetof(EffectVertexA, x), 2, 0, 0, 0},
    {0, offsetof(EffectVertexA, blendWeight), 0, 0, 1, 0},
    {0, offsetof(EffectVertexA, colour0), 14, 0, 10, 0},
    {0, offsetof(EffectVertexA, colour1), 14, 0, 10, 1},
    {0, offsetof(EffectVertexA, u), 1, 0, 5, 0},
};
// Describes the same 32 bytes as A. The float that A reads as blend weight is the fourth position
// component here, and the colours and texture coordinate keep their places, so a vertex buffer can
// be drawn with either declaration.
constexpr S_DX9_GD_VERTEX_ELEMENT kDeclarationB[] = {
    {0, offsetof(EffectVertexB, x), 3, 0, 0, 0},
    {0, offsetof(EffectVertexB, colour0), 14, 0, 10, 0},
    {0, offsetof(EffectVertexB, colour1), 14, 0, 10, 1},
    {0, offsetof(EffectVertexB, u), 1, 0, 5, 0},
};
// Setup passes the element counts as the literals 5 and 4, and the tables carry no end marker.
// Adding or removing an element must change the table, this check and the literal together.
static_assert(sizeof(kDeclarationA) / sizeof(kDeclarationA[0]) == 5);
static_assert(sizeof(kDeclarationB) / sizeof(kDeclarationB[0]) == 4);

// Format code 0: 32 bits a texel, so four 0xFF bytes are opaque white.
constexpr uint32_t kWhiteFormat = 0;

// Clears the caller's pointer after releasing, so a second call finds null and does nothing.
void ReleaseDeclaration(CDX9GraphicsDevice* device, CDX9VertexDeclaration** declaration) {
  if (*declaration == nullptr) return;
  // The device's own hold goes first, so the last reference is ours.
  if (device != nullptr && device->GetVertexDeclaration() == *declaration) device->SetVertexDeclaration(nullptr);
  (*declaration)->Release();
  *declaration = nullptr;
}

}  // namespace

// -------------------------------------------------------------- set-up ---

void EffectRenderContext::Init(EffectRenderContext* context, IEffectShader* fixedFunction) {
  // Overwrites pointers without releasing them, so the context must not hold a device, texture or
  // declaration yet. The fields set below have to follow this clear.
  std::memset(static_cast<void*>(context), 0, sizeof(*context));
  // The hxgl:: prefix is needed: inside this member function the bare name would mean the
  // context's own field, not the table at namespace scope.
  context->VertexWriterTable = hxgl::VertexWriterTable;
  context->ShadingVariantMap = hxgl::ShadingVariantMap;
  context->TagFromItem = 1;
  context->FrameBlend = 1;
  context->fixedFunction = fixedFunction;
}

bool EffectRenderContext::BindDevice(EffectRenderContext* context, CDX9GraphicsDevice* device) {
  if (device == nullptr) return false;
  // Binding the device that is already held takes no second reference, which keeps the count
  // matched with the single Release at the end.
  if (context->device != device) {
    if (context->device != nullptr) context->device->Release();
    device->AddRef();  // under the global resource lock
    context->device = device;
  }
  if (context->whiteTexture != nullptr) return true;
  CDX9Texture* texture = device->CreateTexture(1, 1, kWhiteFormat);
  if (texture == nullptr) return false;
  context->whiteTexture = texture;
  void* bits = nullptr;
  const int32_t pitch = texture->Lock(&bits);
  if (bits != nullptr && pitch > 0) {
    // Four bytes are the whole texture, one 32-bit texel, so the pitch serves only as a check that
    // the lock worked.
    std::memset(bits, 0xFF, 4);
    texture->Unlock();
  }
  return true;
}

// Meant for a context without declarations, because both pointers are overwritten without a
// release. On failure the caller runs Release, which skips whatever is still null.
bool EffectRenderContext::Setup(EffectRenderContext* context, CDX9GraphicsDevice* device) {
  if (!BindDevice(context, device)) return false;
  context->declarationA = device->CreateVertexDeclaration(kDeclarationA, 5);
  if (context->declarationA == nullptr) return false;
  context->declarationB = device->CreateVertexDeclaration(kDeclarationB, 4);
  return context->declarationB != nullptr;
}

// ------------------------------------------------------------- release ---

void EffectRenderContext::Release(EffectRenderContext* context) {
  // The declarations go first because ReleaseDeclaration asks the device which one is bound, so
  // the device reference must still be held.
  ReleaseDeclaration(context->device, &context->declarationA);
  ReleaseDeclaration(context->device, &context->declarationB);
  if (context->whiteTexture != nullptr) {
    context->whiteTexture->Release();
    context->whiteTexture = nullptr;
  }
  if (context->device != nullptr) {
    context->device->Release();
    context->device = nullptr;
  }
}

// ------------------------------------------------------ the camera part ---

namespace {

// About 1/√2, so a corner's offset in the billboard plane has length 1; kCornerLift then tilts it
// towards the eye.
constexpr float kCornerAxis = 0.7071068f;
constexpr float kCornerLift = 0.6f;
constexpr uint32_t kFrameStride = kEffectVertexBytes;
// Direct3D's "no culling".
constexpr uint32_t kCullNone = 1;

// Takes only the first three elements and sets w to 0, so the matrix's fourth column never enters
// the directions.
S_VECTOR4 RowOf(const S_MATRIX44& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f}; }

// Maps each component from -1..1 to 0..255: -1 gives 0, 0 gives 127.5 and 1 gives 255.
uint32_t PackSigned(const S_VECTOR4& d) {
  return PackDirectionColour({(d.x + 1.0f) * 127.5f, (d.y + 1.0f) * 127.5f, (d.z + 1.0f) * 127.5f, 0.0f});
}

}  // namespace

// The view matrix is only stored. Every colour below comes from BillboardMatrix, so that must
// already be the new frame's, or the colours describe the old camera.
void EffectRenderContext::SetCamera(EffectCameraPart* part, const S_MATRIX44& view) {
  part->viewMatrix = view;
  const S_MATRIX44& b = part->BillboardMatrix;
  const S_VECTOR4 right = RowOf(b, 0), up = RowOf(b, 1), back = RowOf(b, 2);
  part->ViewNormalColour = PackSigned(back);
  static constexpr float kCorners[4][2] = {
      {-kCornerAxis, kCornerAxis}, {-kCornerAxis, -kCornerAxis}, {kCornerAxis, kCornerAxis}, {kCornerAxis, -kCornerAxis}};
  // Corners run upper left, lower left, upper right, lower right. With identity rows, corner 0 is
  // (-0.707, 0.707, 0.6) and packs from about (37.3, 217.7, 204).
  for (int i = 0; i < 4; ++i) {
    const float x = kCorners[i][0], y = kCorners[i][1];
    const S_VECTOR4 d{x * right.x + y * up.x + kCornerLift * back.x, x * right.y + y * up.y + kCornerLift * back.y,
                      x * right.z + y * up.z + kCornerLift * back.z, 0.0f};
    part->CornerNormalColours[i] = PackSigned(d);
  }
  part->TangentColour = PackSigned(right);
  // Packs the negated up row, hence 1 - up instead of PackSigned's 1 + d: up (0, 1, 0) gives
  // (127.5, 0, 127.5).
  part->BinormalColour =
      PackDirectionColour({(1.0f - up.x) * 127.5f, (1.0f - up.y) * 127.5f, (1.0f - up.z) * 127.5f, 0.0f});
}

// ------------------------------------------------------------- drawing ---

namespace {

bool IsInstancedMode(uint32_t mode) { return mode >= 32; }

// Stream 1 reads the frame's vertex buffer as instance data, advancing one 32-byte vertex per
// instance. Stream 0 is flagged as indexed geometry with an instance count of 1; its buffer is not
// set here.
void InstancingOn(CDX9GraphicsDevice* device, DisplayListFrame* frame) {
  device->SetStreamSource(1, frame->vertexBuffer, kFrameStride, 0);
  device->SetStreamSourceFreq(1, pf::gfx::kStreamSourceInstanceData | 1u);
  device->SetStreamSourceFreq(0, pf::gfx::kStreamSourceIndexedData | 1u);
}

// Reads the current set, changes one field and applies it again, so the other states keep their
// values.
void SetCullNone(CDX9GraphicsDevice* device) {
  S_DX9_GD_RENDER_STATE_SET states;
  device->GetRenderStateSet(&states);
  states.cull = kCullNone;
  device->ApplyRenderStateSet(&states);
}

}  // namespace

// Expects shader->Begin to have succeeded and the declaration and stream 0 to be set, as DrawFrame
// does. Each run of commands with equal mode shares one BeginMode and EndMode pair.
void EffectRenderContext::DrawCommands(EffectRenderContext* context, DisplayListFrame* frame, IEffectShader* shader,
                                       CDX9VertexDeclaration* declaration) {
  if (frame->commandCount == 0 || shader == nullptr) return;
  CDX9GraphicsDevice* device = context->device;
  const FrameDrawCommand* commands = frame->commands;
  // The first command is handled outside the loop because there is no earlier mode to end or
  // compare with.
  uint32_t mode = commands[0].shaderMode;
  bool instancing = IsInstancedMode(mode);
  if (instancing) InstancingOn(device, frame);
  shader->BeginMode(context, mode);
  if (shader->draw != nullptr) shader->draw(context, &commands[0]);
  for (uint32_t i = 1; i < frame->commandCount; ++i) {
    const uint32_t next = commands[i].shaderMode;
    // Modes 3, 3, 32, 33, 4 give: begin 3, two draws, end; instancing on, begin 32, draw, end;
    // begin 33 with instancing kept, draw, end; plain streams back, begin 4, draw.
    if (next != mode) {
      // The old mode ends before the streams change, and the new one begins only once they are set
      // up for it.
      shader->EndMode(context);
      if (IsInstancedMode(next) && !instancing) {
        InstancingOn(device, frame);
        instancing = true;
      } else if (!IsInstancedMode(next) && instancing) {
        // Puts back the vertex set-up DrawFrame made, plus culling and depth writes off, so plain
        // modes do not depend on what an instanced mode left behind.
        device->SetStreamSource(0, frame->vertexBuffer, kFrameStride, 0);
        device->SetStreamSourceFreq(0, 1);
        device->SetStreamSourceFreq(1, 1);
        device->SetVertexDeclaration(declaration);
        SetCullNone(device);
        device->SetZWriteEnable(false);
        instancing = false;
      }
      mode = next;
      shader->BeginMode(context, mode);
    }
    if (shader->draw != nullptr) shader->draw(context, &commands[i]);
  }
  shader->EndMode(context);
  if (instancing) {
    // Stream frequencies stay on the device until changed; a frame that ends in an instanced mode
    // would otherwise leave later draws instanced.
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSourceFreq(1, 1);
  }
}

bool EffectRenderContext::DrawFrame(EffectRenderContext* context, DisplayListFrame* frame, IEffectShader* shader,
                                    const void* argument, const uint32_t* blendWords) {
  CDX9GraphicsDevice* device = context->device;
  if (device == nullptr || frame == nullptr || frame->vertexBuffer == nullptr) return false;
  // Taken before the first state change and applied again at the end, also when the shader refuses
  // to begin.
  S_DX9_GD_RENDER_STATE_SET saved;
  device->GetRenderStateSet(&saved);
  // Shader and declaration are chosen as a pair: B for a given shader, A for the fixed-function
  // fallback.
  CDX9VertexDeclaration* declaration = context->declarationB;
  if (shader == nullptr) {
    shader = context->fixedFunction;
    declaration = context->declarationA;
  }
  bool begun = false;
  if (shader != nullptr) {
    device->SetVertexDeclaration(declaration);
    SetCullNone(device);
    device->SetStreamSource(0, frame->vertexBuffer, kFrameStride, 0);
    // Lent for this frame only and cleared below, so the context keeps no pointer to the caller's
    // words.
    context->blendWords = blendWords;
    const uint32_t stencilMask = frame->stencilOption != 0 ? frame->stencilMask : 0;
    // When Begin returns false, neither the commands nor End run.
    begun = shader->Begin(context, &frame->cameraBlock, frame->fog, argument, 0, stencilMask);
    if (begun) {
      DrawCommands(context, frame, shader, declaration);
      shader->End(context);
    }
  }
  context->blendWords = nullptr;
  device->ApplyRenderStateSet(&saved);
  return begun;
}

const S_DX9_GD_TEX_SLOT* CommandTextureSlot(const EffectRenderContext* context, const FrameDrawCommand* command,
                                            uint32_t offset) {
  const auto* textures = static_cast<const CDX9TexContext*>(command->texContext);
  const uint32_t index = uint32_t{command->texture} + offset;
  const S_DX9_GD_TEX_SLOT* slot = nullptr;
  // With 4 slots, texture 3 and offset 1 give index 4, which is out of range and falls through to
  // white. A null slot inside the range does the same.
  if (textures != nullptr && index < textures->GetSlotCount()) slot = textures->GetSlot(index);
  if (slot == nullptr && context != nullptr && context->whiteTexture != nullptr) slot = &context->whiteTexture->slot;
  return slot;
}

}  // namespace hxgl
