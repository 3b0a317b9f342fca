/*
 * Draws the sky as one strip over the whole screen, leaving the look to a shader that gets the
 * view ray's matrix and the atmosphere's coefficients. ValidateMaterial makes the quad's buffers,
 * binds skyMatrix to its register and loads the constant entries, so it has to succeed before Draw
 * can use them. Draw then refreshes what depends on the camera, puts the two textures on their
 * stages and runs the shader's passes. The textures may be changed between draws, since Draw reads
 * them anew each time.
 */
#include "engine/scene/nature/sky_plane.h"

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/sky_shader_terms.h"

namespace hxgl {

namespace {

constexpr S_DX9_GD_VERTEX_ELEMENT kSkyQuadElements[] = {{0, 0, 1, 0, 0, 0}};  // (x, y), position
// The whole screen as a strip.
constexpr float kSkyQuad[8] = {-1, 1, -1, -1, 1, 1, 1, -1};

bool BothZeroOrBothNot(uint32_t a, uint32_t b) { return (a == 0) == (b == 0); }

// The slot pointer is taken from the context and holds no reference of its own, so both are
// replaced together. With a null context the slot becomes null too, and Draw then leaves that
// stage alone.
void HoldSkyTexture(CDX9TexContext** held, S_DX9_GD_TEX_SLOT** slot, CDX9TexContext* textures, uint32_t index) {
  HoldTexContext(held, textures);
  *slot = textures != nullptr ? textures->GetSlot(index) : nullptr;
}

}  // namespace

// The entries follow the order of SKY_PARAM_ID, because the enum values are the register indices
// used elsewhere. Both tables are static, so the returned pointer stays valid.
const S_SHADER_REG_NAME_NODE* CSkyPlane::ParameterNames() {
  constexpr uint8_t VP = kShaderStageVertex | kShaderStagePixel;
  static const S_SHADER_REG_NAME names[SKY_PARAM_COUNT] = {
      {"skyMatrix", VP, SHADER_REG_MATRIX, 0}, {"skyParam1", VP, SHADER_REG_FLOAT4, 0},
      {"skyShell", VP, SHADER_REG_FLOAT4, 0},  {"skyParam3", VP, SHADER_REG_FLOAT4, 0},
      {"skyParam4", VP, SHADER_REG_FLOAT4, 0}, {"skyParam5", VP, SHADER_REG_FLOAT2, 0}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, SKY_PARAM_COUNT, names};
  return &node;
}

// Safe to repeat and to call with only one buffer made, which ValidateMaterial relies on both at
// its start and after a failure.
void CSkyPlane::ReleaseBuffers() {
  // The declaration's count changes under the device's lock.
  if (declaration != nullptr) declaration->Release();
  declaration = nullptr;
  ReleaseAndClear(&quad);
}

void CSkyPlane::Destroy() {
  ReleaseBuffers();
  HoldSkyTexture(&textureA, &deviceTextureA, nullptr, 0);
  HoldSkyTexture(&textureB, &deviceTextureB, nullptr, 0);
  CShader::Destroy();
}

bool CSkyPlane::ValidateMaterial() {
  planetRadius = kSkyPlanetRadius;
  atmosphereThickness = kSkyAtmosphereThickness;
  ReleaseBuffers();
  if (device == nullptr) return false;
  declaration = device->CreateVertexDeclaration(kSkyQuadElements, 1);
  quad = device->CreateVertexStream(kSkyQuad, sizeof kSkyQuad, 0);
  if (declaration == nullptr || quad == nullptr) {
    ReleaseBuffers();
    return false;
  }
  skyMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // The register reads skyMatrix in place from here on. Draw therefore only rewrites the field and
  // marks the register dirty.
  BindRegisterBuffer(SKY_MATRIX, ownBlock, &skyMatrix, sizeof skyMatrix);
  const float zero[4] = {0, 0, 0, 0}, one[4] = {1, 1, 1, 1};
  SetCachedVec4(ownBlock, SKY_PARAM1, zero);
  SetShaderRegFloat2(ownBlock, SKY_PARAM5, -0.2f, 1.0f);
  SetCachedVec4(ownBlock, SKY_PARAM3, one);
  SetCachedVec4(ownBlock, SKY_PARAM4, zero);
  return true;
}

// Only zero or non-zero counts, not the value: the block (5, 0) matches the key (9, 0) but not (0,
// 9). A null on either side matches nothing.
bool CSkyPlane::MatchVariant(const void* block, const void* key) {
  if (block == nullptr || key == nullptr) return false;
  const auto* a = static_cast<const uint32_t*>(block);
  const auto* b = static_cast<const uint32_t*>(key);
  return BothZeroOrBothNot(a[0], b[0]) && BothZeroOrBothNot(a[1], b[1]);
}

void CSkyPlane::SetTextureA(CDX9TexContext* textures, uint32_t index) {
  HoldSkyTexture(&textureA, &deviceTextureA, textures, index);
}

void CSkyPlane::SetTextureB(CDX9TexContext* textures, uint32_t index) {
  HoldSkyTexture(&textureB, &deviceTextureB, textures, index);
}

bool CSkyPlane::Draw(const S_CAMERA& camera) {
  if (!ApplyRenderStates()) return false;
  BuildSkyMatrix(camera.view, camera.projection, &skyMatrix);
  // BuildSkyMatrix wrote straight into the bound field, past the cached setters, so the change has
  // to be reported by hand.
  MarkRegisterRangeDirty(ownBlock, SKY_MATRIX, 0, 1);
  const S_VECTOR4 shell = AtmosphereShellTerms(planetRadius, atmosphereThickness, camera.eye.y);
  SetCachedVec4(ownBlock, SKY_SHELL, &shell.x);
  device->SetVertexDeclaration(declaration);
  // The stride is 8 bytes, two floats a corner, so the 32 bytes of kSkyQuad give the 4 vertices
  // drawn below.
  device->SetStreamSource(0, quad, 8, 0);
  // Through the stage words, so the commit binds them as it binds the
  // material's.
  stageTextures[0] = deviceTextureB != nullptr ? reinterpret_cast<uintptr_t>(deviceTextureB) : kShaderStageLeave;
  stageTextures[1] = deviceTextureA != nullptr ? reinterpret_cast<uintptr_t>(deviceTextureA) : kShaderStageLeave;
  const uint32_t passes = Begin();
  for (uint32_t p = 0; p < passes; ++p) {
    // A pass that cannot begin is skipped without EndPass, and the remaining passes still run.
    if (!BeginPass(static_cast<int32_t>(p))) continue;
    CommitChanges();
    device->DrawPrimitive(kPrimTriangleStrip, 4, 0);
    EndPass();
  }
  End();
  ReleaseRenderStates();
  return true;
}

CShader* CreateSkyPlane(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll) {
  return CreateShaderFromBlob<CSkyPlane>(data, size, device, nullptr, prepareAll);
}

}  // namespace hxgl
