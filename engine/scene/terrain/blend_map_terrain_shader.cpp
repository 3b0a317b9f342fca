// The blend-map terrain shader: creation, loading, the option-key match,
// the depth bias and the texture bindings of the commit.

#include "engine/scene/terrain/blend_map_terrain_shader.h"

#include <algorithm>
#include <cstring>

#include "engine/core/threads/shadow_cascade_set.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/physically_based_shader_impl.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_register_table.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/terrain/blend_map_terrain.h"

namespace hxgl {

// Draws blend-map terrains with techniques chosen by id, and adds a physically based variant on
// top. On load, ValidateMaterial binds the view-to-terrain matrix and walks the library's programs
// into two register tables. ApplyRenderStates saves device states and ReleaseRenderStates puts
// them back, so the two must stay paired around the commits of a draw. In a commit the current
// technique's id decides which textures reach which sampler slots and whether the eye and lights
// go up in terrain space. SetDepthBias prepares the biased and unbiased view-projections, and the
// unbiased one is what the release returns to.
template class CPhysicallyBasedShaderBase<CBlendMapTerrainShader>;

namespace {

// One past the last of the 16 stages, 0 to 15, so a single comparison tells a usable stage.
constexpr uint32_t kNoStage = 16;
// Option combinations times techniques a register-table build may walk.
constexpr uint64_t kMaxRegisterTableWalk = 65536;

S_MATRIX44 Identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

}  // namespace

// The entries must stand in the order of TERRAIN_PARAM_ID, because the setters address a register
// by that index.
const S_SHADER_REG_NAME_NODE* CBlendMapTerrainShader::ParameterNames() {
  constexpr uint8_t VP = kShaderStageVertex | kShaderStagePixel;
  constexpr uint8_t F4 = SHADER_REG_FLOAT4;
  static const S_SHADER_REG_NAME names[TERRAIN_PARAM_COUNT] = {
      {"trnPatch", VP, F4, 0},     {"trnMorph", VP, F4, 0},      {"trnLayerPairs", VP, F4, 0},
      {"trnLayerPair2", VP, SHADER_REG_FLOAT2, 0}, {"trnMaterialB", VP, F4, 0}, {"trnTexel", VP, F4, 0},
      {"trnLayer0", VP, F4, 0},    {"trnLayer1", VP, F4, 0},     {"trnMaterialA", VP, F4, 0},
      {"trnViewToTerrain", VP, F4, 3}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, TERRAIN_PARAM_COUNT, names};
  return &node;
}

const S_SHADER_REG_NAME_NODE* CPhysicallyBasedBlendMapTerrainShader::ParameterNames() {
  // Chains the template's names behind the terrain's, numbered from TERRAIN_PARAM_COUNT, the same
  // value the variant's constructor gives blockIndex.
  static const S_SHADER_REG_NAME_NODE node{CBlendMapTerrainShader::ParameterNames(), TERRAIN_PARAM_COUNT,
                                           PhysicallyBasedParameterNames()->count,
                                           PhysicallyBasedParameterNames()->names};
  return &node;
}

void CBlendMapTerrainShader::SetParameter(int32_t k, const float value[4]) { SetCachedVec4(ownBlock, k, value); }

CBlendMapTerrainShader::CBlendMapTerrainShader() {
  // The base sets bits 6 to 9; this class starts with 0 to 2 and 10 clear.
  stateFlags &= ~(0x7u | SHADER_FLAG_SHADOW_SAMPLERS);
}

void CBlendMapTerrainShader::Destroy() {
  for (CDX9TexContext** held : {&layerTextures, &extraTexturesA, &extraTexturesB, &secondTextures}) {
    HoldTexContext(held, nullptr);
  }
  // Cleared without a release, unlike the held texture contexts above and the owned tables below.
  objectA = objectB = nullptr;
  for (S_DX9_GD_TEX_SLOT*& t : textures) t = nullptr;
  for (CShaderRegisterTable*& table : registerTables) ReleaseAndClear(&table);
  CShader::Destroy();
}

bool CBlendMapTerrainShader::ValidateMaterial() {
  inverseWorld = biasedViewProjection = unbiasedViewProjection = viewToTerrain = Identity();
  // 48 bytes are the three registers of four floats that the name table gives this entry.
  BindRegisterBuffer(TERRAIN_PARAM_VIEW_TO_TERRAIN, ownBlock, &viewToTerrain, 48);
  passKind = patchLevel = kTerrainNone;
  const char* name = library != nullptr ? library->GetName() : nullptr;
  rtt2 = name != nullptr && std::strstr(name, "Rtt2") != nullptr ? 1 : 0;
  stateFlags |= SHADER_FLAG_VARIANT_UPDATES_PASSES;
  techniqueOverride = -1;
  // The programs' slots follow the state manager's view of this shader's
  // system parameters, so the tables are measured with it current.
  CShader* previous = manager != nullptr ? manager->CurrentShader() : nullptr;
  if (manager != nullptr) manager->SetCurrentShader(this);
  for (int32_t kind = 0; kind < 2; ++kind) {
    // A failed creation leaves a null entry, meaning no layout for that kind, and loading still
    // succeeds.
    registerTables[kind] = CShaderRegisterTable::Create(*this, allocator);
    if (registerTables[kind] != nullptr) BuildRegisterTable(registerTables[kind], kind);
  }
  if (manager != nullptr) manager->SetCurrentShader(previous);
  return true;
}

// Counts through the option combinations like an odometer and merges the programs of the matching
// techniques at each step. It selects options and techniques on the live shader itself, so the
// caller's selection is lost.
bool CBlendMapTerrainShader::BuildRegisterTable(CShaderRegisterTable* table, int32_t kind) {
  if (table == nullptr || library == nullptr) return false;
  S_SHADER_REGISTER_TABLE_SCRATCH scratch;
  table->Reset(&scratch);
  // The four option groups 1..4, group 1 outermost.
  constexpr uint32_t kFirst = 1, kGroups = 4;
  bool (CShader::*const select[kGroups])(uint32_t) = {&CShader::SetOption1, &CShader::SetOption2,
                                                     &CShader::SetOption3, &CShader::SetOption4};
  uint32_t counts[kGroups];
  uint64_t combinations = 1;
  for (uint32_t g = 0; g < kGroups; ++g) {
    // An absent group counts as one choice, otherwise the product would be 0 and nothing would be
    // walked. Group counts 2, 0, 1, 3 give 2 * 1 * 1 * 3 = 6 combinations.
    counts[g] = std::max<uint32_t>(library->GroupCount(kFirst + g), 1);
    combinations *= counts[g];
  }
  const uint32_t techniques = ShaderTechniqueCount(this);
  const uint32_t passes = library->Header().passesPerTechnique;
  // A library that would take this long to walk is not one to trust.
  bool ok = combinations * std::max<uint32_t>(techniques, 1) <= kMaxRegisterTableWalk;
  uint32_t at[kGroups] = {};
  for (uint64_t n = 0; ok && n < combinations; ++n) {
    for (uint32_t g = 0; g < kGroups; ++g) {
      if (library->GroupCount(kFirst + g) != 0 && at[g] != optionIndices[kFirst + g]) (this->*select[g])(at[g]);
    }
    for (uint32_t t = 0; ok && t < techniques; ++t) {
      const uint32_t id = ShaderTechniqueId(this, t);
      // Ids up to 0xFFFF are split by their kind bits: 0x1100 goes to table 1 alone, 0x2100 to
      // table 0 alone. A larger id such as 0x10000000 is merged into both.
      if (id <= 0xFFFF && ((id & 0x7000) == 0x1000) != (kind == 1)) continue;
      if (t != optionIndices[6]) SetVariant(t);
      // The pass objects for the current selection must exist before vertexPasses and pixelPasses
      // are indexed below, so a failure here ends the walk.
      ok = CreatePassObjects();
      for (uint32_t p = 0; ok && p < passes; ++p) {
        S_LHSQ_PASS_ENTRY entry;
        if (!library->GetPassEntry(technique + p, &entry)) continue;
        if (entry.vertexShader >= 0) ok = table->MergePass(*this, vertexPasses[entry.vertexShader], &scratch);
        if (ok && entry.pixelShader >= 0) ok = table->MergePass(*this, pixelPasses[entry.pixelShader], &scratch);
      }
    }
    // Group 4 turns fastest. With counts 2, 1, 1, 3 the state 0,0,0,2 wraps group 4, passes the
    // two single-choice groups and carries to 1,0,0,0.
    for (int32_t g = kGroups - 1; g >= 0; --g) {
      if (++at[g] < counts[g]) break;
      at[g] = 0;
    }
  }
  // A walk cut short has not seen every program of either stage.
  if (!ok) {
    table->Invalidate(true);
    table->Invalidate(false);
  }
  // Runs after a failed walk too, so the shader is not left on the combination where the walk
  // stopped.
  for (uint32_t g = 0; g < kGroups; ++g) {
    if (library->GroupCount(kFirst + g) != 0 && optionIndices[kFirst + g] != 0) (this->*select[g])(0);
  }
  if (techniques != 0 && optionIndices[6] != 0) SetVariant(0);
  return ok;
}

bool CBlendMapTerrainShader::ApplyRenderStates() {
  if (!CShader::ApplyRenderStates()) return false;
  passKind = patchLevel = kTerrainNone;
  if (device != nullptr) {
    // Read after the base has applied its states, so the saved values include them. The release
    // restores these before it calls the base release.
    S_DX9_GD_RENDER_STATE_SET set;
    device->GetRenderStateSet(&set);
    savedAlphaFunc = set.alphaFunc;
    savedAlphaRef = set.alphaRef;
    savedBlend = set.blend;
    savedAlphaBlend = set.alphaBlend[0];
    savedSecondAlphaBlend = set.alphaBlend[1];
    savedAlphaTest = set.alphaTest;
    savedDepthWrite = set.depthWrite;
  }
  biasedActive = 0;
  return true;
}

void CBlendMapTerrainShader::ReleaseRenderStates() {
  if (device != nullptr) {
    for (uint32_t stage = 0; stage < 16; ++stage) device->SetTexture(stage, nullptr);
  }
  for (S_DX9_GD_TEX_SLOT*& t : textures) t = nullptr;
  // The eye may have been left in terrain space by the last commit.
  const S_SHADER_SCENE* scene = manager != nullptr ? manager->Scene() : nullptr;
  if (scene != nullptr && scene->camera != nullptr) {
    SetCachedVec4(manager->Block(SHADER_BLOCK_CAMERA), SHADER_vEye, scene->camera->eye);
  }
  passKind = patchLevel = kTerrainNone;
  if (device != nullptr) {
    device->SetAlphaFunc(savedAlphaFunc, savedAlphaRef);
    device->SetBlendState(savedBlend);
    device->SetAlphaBlendEnable(0, savedAlphaBlend != 0);
    device->SetAlphaBlendEnable(1, savedSecondAlphaBlend != 0);
    device->SetAlphaTestCached(savedAlphaTest != 0);
    device->SetZWriteEnable(savedDepthWrite != 0);
  }
  // Without this a bias still in force would carry over to whatever is drawn next.
  if (biasedActive != 0) {
    if (manager != nullptr) manager->SetWorldToProjection(&unbiasedViewProjection.m[0][0]);
    biasedActive = 0;
  }
  if (manager != nullptr) manager->SetPassLayout(nullptr);
  CShader::ReleaseRenderStates();
}

// A null on either side is no match, even when both are null. Bytes after the first four play no
// part.
bool CBlendMapTerrainShader::MatchVariant(const void* block, const void* key) {
  if (block == nullptr || key == nullptr) return false;
  uint32_t a, b;
  std::memcpy(&a, block, 4);
  std::memcpy(&b, key, 4);
  return a == b;
}

// Fills the two matrices but uploads neither. Call it while the unbiased matrix is current,
// otherwise the biased one is captured as the matrix to go back to.
void CBlendMapTerrainShader::SetDepthBias(float bias) {
  if (manager == nullptr) return;
  // The unbiased matrix is what the state uploads now, which end-draw puts
  // back; it need not be the camera's own product.
  std::memcpy(&unbiasedViewProjection, manager->WorldToProjection(), 64);
  // The negated comparison also sends a NaN bias to the unbiased matrix.
  if (!(bias > 0.0f)) {
    biasedViewProjection = unbiasedViewProjection;
    return;
  }
  const S_SHADER_SCENE* scene = manager->Scene();
  const S_SHADER_SCENE_CAMERA* camera = scene != nullptr ? scene->camera : nullptr;
  if (camera == nullptr) {
    biasedViewProjection = unbiasedViewProjection;
    return;
  }
  S_MATRIX44 view, projection;
  std::memcpy(&view, camera->worldToView, 64);
  std::memcpy(&projection, camera->viewToProjection, 64);
  const float n = camera->nearDistance, f = camera->farDistance;
  // With near 1, far 101 and bias 0.5 the added term is 2 * 0.5 * 101 * 1 / 100 = 1.01. Equal
  // distances would divide by zero, so they add nothing.
  if (f != n) projection.m[3][2] += 2.0f * bias * f * n / (f - n);
  MatrixMultiply4x4(&biasedViewProjection, &view, &projection);
}

uint32_t CBlendMapTerrainShader::SamplerSlotStage(uint32_t k) const {
  // Named sampler slots are the pass's sampler kinds 1..8.
  if (k == 0 || k > 8) return kNoStage;
  const uint32_t stage = samplerTable.pixel[k].stage;
  return stage < kNoStage ? stage : kNoStage;
}

// A sampler without a stage in the current pass is skipped, and stages not reached here keep their
// earlier entry. Id 0x3110 without physicallyBased fills samplers 1 to 6 and 8, with object A in
// sampler 3.
void CBlendMapTerrainShader::BindTextureSlots() {
  const uint32_t id = CurrentTechniqueId();
  const bool pb = physicallyBased != 0;
  const bool u = (id & 0x100) != 0 || pb;
  const bool v = (id & 0x10) != 0 || pb;
  const uint32_t kind = id & 0x7000;
  const bool c = kind == 0x2000 || kind == 0x3000;
  const bool e = kind == 0x4000 || kind == 0x3000;
  auto bind = [this](uint32_t sampler, uint32_t slot) {
    const uint32_t stage = SamplerSlotStage(sampler);
    if (stage < kNoStage) stageTextures[stage] = reinterpret_cast<uintptr_t>(textures[slot]);
  };
  bind(1, TERRAIN_TEX_LAYER0);
  bind(2, TERRAIN_TEX_LAYER1);
  // Sampler 3 has two uses: the third layer for kind 0x1000, object A for kinds 0x2000 and 0x3000.
  // An id has one kind, so they never compete.
  if (kind == 0x1000) bind(3, TERRAIN_TEX_LAYER2);
  if (u || v) bind(4, TERRAIN_TEX_SECOND_LAYER0);
  if (u && v) bind(5, TERRAIN_TEX_SECOND_LAYER1);
  bind(6, TERRAIN_TEX_EXTRA_A);
  if (c) {
    bind(3, TERRAIN_TEX_OBJECT_A);
    if (pb) bind(7, TERRAIN_TEX_OBJECT_B);
  }
  if (e) bind(8, TERRAIN_TEX_EXTRA_B);
}

void CBlendMapTerrainShader::CommitChanges() {
  // Comes first because resolving can change the technique, and with it the id and sampler stages
  // used below.
  if ((stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) ResolveTechnique();
  BindTextureSlots();
  // Pair 1 goes in reversed: pairs (0.1, 0.2) and (0.3, 0.4) become 0.1, 0.2, 0.4, 0.3.
  const float pairs01[4] = {layerPairs[0][0], layerPairs[0][1], layerPairs[1][1], layerPairs[1][0]};
  const float pair2[4] = {layerPairs[2][0], layerPairs[2][1], 0.0f, 0.0f};
  SetParameter(TERRAIN_PARAM_LAYER_PAIRS, pairs01);
  SetShaderRegFloat2(ownBlock, TERRAIN_PARAM_LAYER_PAIR2, pair2[0], pair2[1]);
  // Once per draw, for programs that read it: view space to terrain space,
  // the camera's inverse view followed by the inverse world.
  const S_SHADER_SCENE* scene = manager != nullptr ? manager->Scene() : nullptr;
  const bool read = ownBlock != nullptr && (ownBlock->bound >> TERRAIN_PARAM_VIEW_TO_TERRAIN & 1) != 0;
  if (read && viewToTerrainComputed == 0 && scene != nullptr && scene->camera != nullptr) {
    S_MATRIX44 view, viewInverse;
    std::memcpy(&view, scene->camera->worldToView, 64);
    MatrixInverseAffine(&view, &viewInverse);
    // Vectors are rows, so the left matrix applies first. inverseWorld must be up to date before
    // the first commit of a draw, because the flag below keeps the result for later ones.
    MatrixMultiply4x4(&viewToTerrain, &viewInverse, &inverseWorld);
    // The matrix is written in place in the bound memory, so its three registers have to be marked
    // for upload by hand.
    MarkRegisterRangeDirty(ownBlock, TERRAIN_PARAM_VIEW_TO_TERRAIN, 0, 3);
    viewToTerrainComputed = 1;
  }
  const S_SHADER_SCENE_CAMERA* camera = scene != nullptr ? scene->camera : nullptr;
  ShaderRegisterBlock* cameraBlock = manager != nullptr ? manager->Block(SHADER_BLOCK_CAMERA) : nullptr;
  const uint32_t kind = CurrentTechniqueId() & 0x7000;
  if (camera != nullptr && (kind == 0x2000 || kind == 0x3000 || kind == 0x4000)) {
    // These kinds light in terrain space: the eye and the lights go
    // through the inverse world matrix, and the world-space upload of the
    // base commit is not wanted.
    const S_VECTOR4 eye{camera->eye[0], camera->eye[1], camera->eye[2], 1.0f};
    S_VECTOR4 local;
    Vec3TransformCoord(&local, &inverseWorld, &eye);
    const float terrainEye[4] = {local.x, local.y, local.z, camera->eye[3]};
    SetCachedVec4(cameraBlock, SHADER_vEye, terrainEye);
    float rotation[9];
    for (int32_t r = 0; r < 3; ++r) {
      // The 3x3 part alone is copied, since directions must turn with the matrix but not pick up
      // its translation.
      for (int32_t c = 0; c < 3; ++c) rotation[3 * r + c] = inverseWorld.m[r][c];
    }
    manager->UploadLightsTransformed(&group0[1], rotation);
    ShaderRegisterBlock* lighting = manager->Block(SHADER_BLOCK_LIGHTING);
    ShaderRegisterBlock* records = manager->Block(SHADER_BLOCK_LIGHT_RECORDS);
    // Has to precede the base commit. 0x3F clears the six entries from SHADER_litDir on, 0xF the
    // first four of the record block.
    if (lighting != nullptr) lighting->dirty &= ~(uint64_t{0x3F} << SHADER_litDir);
    if (records != nullptr) records->dirty &= ~uint64_t{0xF};
  } else if (camera != nullptr) {
    // An earlier commit of a terrain-space kind may have left its own eye in the register, so the
    // other kinds write the world-space one again.
    SetCachedVec4(cameraBlock, SHADER_vEye, camera->eye);
  }
  CShader::CommitChanges();
}

uint32_t CBlendMapTerrainShader::CurrentTechniqueId() const { return ShaderTechniqueId(this, optionIndices[6]); }

// A null shader gives false, since dynamic_cast of a null pointer is null.
bool IsBlendMapTerrainShader(const CShader* shader) {
  return dynamic_cast<const CBlendMapTerrainShader*>(shader) != nullptr;
}

bool IsPhysicallyBasedBlendMapTerrainShader(const CShader* shader) {
  return dynamic_cast<const CPhysicallyBasedBlendMapTerrainShader*>(shader) != nullptr;
}

CShader* CreateBlendMapTerrainShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                     bool prepareAll) {
  return CreateShaderFromBlob<CBlendMapTerrainShader>(data, size, device, nullptr, prepareAll);
}

CShader* CreatePhysicallyBasedBlendMapTerrainShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                                    bool prepareAll) {
  return CreateShaderFromBlob<CPhysicallyBasedBlendMapTerrainShader>(data, size, device, nullptr, prepareAll);
}

}  // namespace hxgl
