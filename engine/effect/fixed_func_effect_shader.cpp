// Sections: begin and end, the modes, the draw.

#include "engine/effect/fixed_func_effect_shader.h"

#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_render_context.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/scene/camera.h"
#include "pf/gfx.h"

namespace hxgl {

namespace {

namespace g = pf::gfx;

// Copies row by row without transposing, so the engine's row and column order reaches the device
// unchanged.
g::Matrix ToDeviceMatrix(const S_MATRIX44& m) {
  g::Matrix out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out.m[r][c] = m.m[r][c];
  }
  return out;
}

// Both the switch and the table mode are cleared. Begin and End each call this, so the frame and
// whatever draws after it start without fog.
void FogOff(CDX9GraphicsDevice* device) {
  device->SetFixedFunctionState(g::kRsFogEnable, 0);
  device->SetFixedFunctionState(g::kRsFogTableMode, 0);  // none
}

// The texture stage states take effect only while no pixel shader is bound, and the fixed
// transforms only while no vertex shader is, so both must go before the first draw.
void UnbindShaders(CDX9GraphicsDevice* device) {
  device->BindPixelShader(nullptr);
  device->BindVertexShader(nullptr);
}

// Colour and alpha get separate operations and arguments. Argument 0, which only three-operand
// operations read, is not touched here; the lerp modes set it themselves.
void Stage(CDX9GraphicsDevice* device, uint32_t stage, uint32_t colourOp, uint32_t colourArg1, uint32_t colourArg2,
           uint32_t alphaOp, uint32_t alphaArg1, uint32_t alphaArg2) {
  device->SetTextureStageState(stage, g::kTssColorOp, colourOp);
  device->SetTextureStageState(stage, g::kTssColorArg1, colourArg1);
  device->SetTextureStageState(stage, g::kTssColorArg2, colourArg2);
  device->SetTextureStageState(stage, g::kTssAlphaOp, alphaOp);
  device->SetTextureStageState(stage, g::kTssAlphaArg1, alphaArg1);
  device->SetTextureStageState(stage, g::kTssAlphaArg2, alphaArg2);
}

// A disabled colour operation also ends the cascade: the stages after this one are not evaluated,
// so one call is enough to cut off the rest.
void DisableStage(CDX9GraphicsDevice* device, uint32_t stage) {
  device->SetTextureStageState(stage, g::kTssColorOp, g::kTopDisable);
  device->SetTextureStageState(stage, g::kTssAlphaOp, g::kTopDisable);
}

}  // namespace

// ------------------------------------------------------ begin and end ---

bool CDX9FixedFuncEffectShader::Begin(EffectRenderContext* context, const void* cameraBlock, const void*,
                                      const void*, uint32_t, uint32_t) {
  CDX9GraphicsDevice* device = context->device;
  UnbindShaders(device);
  device->SetAlphaBlendEnable(0, true);
  device->SetZWriteEnable(false);
  device->SetAlphaFunc(COMPARE_GREATER_EQUAL, 0);
  // Only a starting value: every draw sets the reference and the test again from its own command.
  device->SetAlphaTestCached(false);
  device->SetFixedFunctionState(g::kRsLighting, 0);
  // White is the neutral factor for the lerp modes, which blend towards it.
  device->SetFixedFunctionState(g::kRsTextureFactor, 0xFFFFFFFFu);
  device->SetFixedFunctionState(g::kRsIndexedVertexBlendEnable, 0);
  device->SetFixedFunctionState(g::kRsVertexBlend, 0);  // disabled
  // Without a camera block the view and projection already on the device stay in force.
  if (cameraBlock != nullptr) {
    const S_CAMERA* camera = static_cast<const S_CAMERA*>(cameraBlock);
    device->SetTransform(g::kTsView, ToDeviceMatrix(camera->view));
    device->SetTransform(g::kTsProjection, ToDeviceMatrix(camera->projection));
  }
  // The identity world transform means the vertices are taken as they come, already in the space
  // the view matrix expects.
  device->SetTransform(g::kTsWorld, g::Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
  device->SetVertexDeclaration(context->declarationA);
  FogOff(device);
  textureStage = 0;
  return true;
}

// Puts back only the declaration and fog. Blending, depth writes, stage states and transforms stay
// as the last draw left them.
void CDX9FixedFuncEffectShader::End(EffectRenderContext* context) {
  context->device->SetVertexDeclaration(context->declarationB);
  FogOff(context->device);
}

// ---------------------------------------------------------- the modes ---

void CDX9FixedFuncEffectShader::BeginMode(EffectRenderContext* context, uint32_t mode) {
  CDX9GraphicsDevice* device = context->device;
  draw = DrawPlain;
  switch (mode) {
    case 0:
    case 7:
      Stage(device, 0, g::kTopModulate, g::kTaTexture, g::kTaDiffuse, g::kTopModulate, g::kTaTexture, g::kTaDiffuse);
      // Mode 1 leaves a modulate and a texture on stage 1, so coming from it this stage has to be
      // switched off and its texture released.
      DisableStage(device, 1);
      device->SetTexture(1, nullptr);
      textureStage = 0;
      break;
    case 1:
      // Stage 0 adds the specular colour to the diffuse colour; the texture
      // modulates that on stage 1.
      Stage(device, 0, g::kTopAdd, g::kTaSpecular, g::kTaCurrent, g::kTopSelectArg1, g::kTaCurrent, g::kTaCurrent);
      Stage(device, 1, g::kTopModulate, g::kTaTexture, g::kTaCurrent, g::kTopModulate, g::kTaTexture, g::kTaCurrent);
      // Stage 1 would by default read the second coordinate set; index 0 makes it use the first
      // one.
      device->SetTextureStageState(1, g::kTssTexCoordIndex, 0);
      DisableStage(device, 2);
      textureStage = 1;
      draw = DrawPlainOnStage1;
      break;
    case 6:
    case 8:
      Stage(device, 0, g::kTopLerp, g::kTaTFactor, g::kTaTexture, g::kTopModulate, g::kTaTexture, g::kTaCurrent);
      // The vertex colour is the lerp proportion between texture and white: with diffuse 0.25 and
      // texture 0.4 the result is 0.25 * 1 + 0.75 * 0.4 = 0.55.
      device->SetTextureStageState(0, g::kTssColorArg0, g::kTaCurrent);
      DisableStage(device, 1);
      device->SetTexture(1, nullptr);
      textureStage = 0;
      break;
    default:
      // The stage states keep the previous mode's values; the null function is the only sign that
      // nothing is to be drawn.
      draw = nullptr;
      break;
  }
}

// ----------------------------------------------------------- the draw ---

namespace {

void DrawPlainOnStage(EffectRenderContext* context, const FrameDrawCommand* command, uint32_t stage) {
  CDX9GraphicsDevice* device = context->device;
  device->SetTexture(stage, CommandTextureSlot(context, command, 0));
  // The mask keeps the index within 0 to 7, so the table needs eight words; mode 9 would read word
  // 1. Without a table the current blend state stays.
  if (context->blendWords != nullptr) device->SetBlendState(context->blendWords[command->blendMode & 7]);
  device->SetAlphaFunc(COMPARE_GREATER_EQUAL, command->alphaRef);
  // With reference 0 every pixel passes a greater-or-equal test, so the test is switched off
  // instead.
  device->SetAlphaTestCached(command->alphaRef > 0);
  device->DrawPrimitive(command->kind, command->vertexCount, command->firstVertex);
}

}  // namespace

void CDX9FixedFuncEffectShader::DrawPlain(EffectRenderContext* context, const void* command) {
  DrawPlainOnStage(context, static_cast<const FrameDrawCommand*>(command), 0);
}

void CDX9FixedFuncEffectShader::DrawPlainOnStage1(EffectRenderContext* context, const void* command) {
  DrawPlainOnStage(context, static_cast<const FrameDrawCommand*>(command), 1);
}

}  // namespace hxgl
