// The engine shader family's operations.

#include "engine/gfx/shader_family.h"

#include <cfloat>
#include <cstring>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_file.h"
#include "engine/gfx/physically_based_shader_impl.h"
#include "engine/gfx/shader_state_manager.h"

namespace hxgl {

namespace {

// Gives the first four bytes of entry i as a float, or 0 for a null block or an index past the
// entries. The unsigned cast turns a negative i into a huge one, so the single comparison rejects
// it too.
float InlineFloat(const ShaderRegisterBlock* block, int32_t i) {
  float x = 0.0f;
  if (block != nullptr && static_cast<uint32_t>(i) < block->entryCount) {
    std::memcpy(&x, block->Entries()[i].value, 4);
  }
  return x;
}

// Tests bit i of the 64-bit bound mask. The index must lie in 0 to 63, because a wider shift is
// undefined.
bool Bound(const ShaderRegisterBlock* block, int32_t i) {
  return block != nullptr && (block->bound & (uint64_t{1} << i)) != 0;
}

// One table serves two lists: the base takes the first four rows and the anisotropic class all
// five. 'vASp' therefore has to stay last.
const S_SHADER_REG_NAME kPhysicallyBasedNames[5] = {
    {"vAmbParam", 3, SHADER_REG_FLOAT4, 0},
    {"vAmbOccRat", 3, SHADER_REG_FLOAT4, 0},
    {"vAmbSpcWgt", 3, SHADER_REG_FLOAT4, 2},
    {"nAmbSpcNum", 3, SHADER_REG_INT, 0},
    {"vASp", 3, SHADER_REG_FLOAT4, 0},
};

}  // namespace

// ------------------------------------------------------------ eye twinkle ---

const S_SHADER_REG_NAME_NODE* CTwinkleEyeShader::ParameterNames() {
  // The row order fixes the own-block indices 0, 1 and 2 that ValidateMaterial and CommitChanges
  // use as plain numbers.
  static const S_SHADER_REG_NAME names[3] = {{"mTwinkleW2V", 3, SHADER_REG_MATRIX, 0},
                                             {"spMax", 3, SHADER_REG_FLOAT, 0},
                                             {"prvSpMax", 3, SHADER_REG_FLOAT, 0}};
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, 3, names};
  return &node;
}

bool CTwinkleEyeShader::ValidateMaterial() {
  // A limit of 0 means none, so the derived value starts at FLT_MAX, the same mapping
  // CommitChanges applies.
  SetCachedFloat(ownBlock, 1, 0.0f);
  SetCachedFloat(ownBlock, 2, FLT_MAX);
  return true;
}

void CTwinkleEyeShader::CommitChanges() {
  const S_SHADER_SCENE* scene = manager != nullptr ? manager->Scene() : nullptr;
  // The 64 bytes are a matrix of sixteen floats. Without a manager, scene or camera the binding is
  // left as it was.
  if (Bound(ownBlock, 0) && scene != nullptr && scene->camera != nullptr) {
    BindRegisterBufferAlt(0, ownBlock, const_cast<float*>(scene->camera->worldToView), 64);
  }
  if (Bound(ownBlock, 1)) {
    const float limit = InlineFloat(ownBlock, 1);
    // A limit of 0 becomes FLT_MAX, while 2.5 passes through as 2.5.
    SetCachedFloat(ownBlock, 2, limit == 0.0f ? FLT_MAX : limit);
  }
  // The base commit comes last, after both derived parameters have been refreshed.
  CShader::CommitChanges();
}

// --------------------------------------------------------- physically based ---

void ReadAmbientSpecularMapOptions(const CShaderFile* library, uint32_t* mapCount, uint8_t* branch) {
  if (library == nullptr) return;
  const S_LHSQ_ACCESSORY_DECL* decl = nullptr;
  // The search ends at the first declaration with this name, so a later duplicate is ignored.
  for (uint32_t i = 0; i < library->Header().accessoryCount && decl == nullptr; ++i) {
    const S_LHSQ_ACCESSORY_DECL* d = library->AccessoryDecl(i);
    const char* name = AccessoryDeclName(d);
    if (name != nullptr && std::strcmp(name, "MultiAmbientSpecularMap") == 0) decl = d;
  }
  if (decl == nullptr) return;
  if (const S_LHSQ_OPTION_PAIR* count = FindAccessoryOption("Count", decl)) {
    // The weights and map slots hold eight; a larger count would make the
    // weight upload read past them.
    if (mapCount != nullptr) *mapCount = count->value < 8 ? count->value : 8;
  }
  if (const S_LHSQ_OPTION_PAIR* b = FindAccessoryOption("Branch", decl)) {
    if (branch != nullptr) *branch = b->value != 0 ? 1 : 0;
  }
}

const S_SHADER_REG_NAME_NODE* PhysicallyBasedParameterNames() {
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, 4, kPhysicallyBasedNames};
  return &node;
}

const S_SHADER_REG_NAME_NODE* CPhysicallyBasedAnisotropicShader::ParameterNames() {
  static const S_SHADER_REG_NAME_NODE node{nullptr, 0, 5, kPhysicallyBasedNames};
  return &node;
}

// Both pointers must have 16 readable bytes behind them; a null on either side is no match.
bool CPhysicallyBasedStandardShader::MatchVariant(const void* block, const void* key) {
  return block != nullptr && key != nullptr && std::memcmp(block, key, 16) == 0;
}

template class CPhysicallyBasedShaderBase<CShader>;

template uint32_t SetAmbientSpecularMapFromContext<CShader>(CDX9TexContext*, CPhysicallyBasedShaderBase<CShader>*);
template uint32_t ResetAmbientSpecularMapFromContext<CShader>(CDX9TexContext*, CPhysicallyBasedShaderBase<CShader>*);

// --------------------------------------------------------------- depth only ---

namespace {

// A null block reads as key 0, the same as a block whose first word is zero.
uint32_t KeyOf(const void* block) {
  uint32_t key = 0;
  if (block != nullptr) std::memcpy(&key, block, 4);
  return key;
}

}  // namespace

template <typename B>
uint32_t CWriteDepthShaderTemplate<B>::Begin() {
  if (alphaKey != 0 && this->requestedVariant != nullptr && this->device != nullptr) {
    // The block is written only when the alpha state differs from the key it holds. If blending is
    // switched on while the word is 0, the key becomes 1 and the flag makes CommitChanges resolve
    // the technique; a further Begin in the same state changes nothing.
    const uint32_t key = this->device->IsAlphaTestOrBlendEnabled() ? 1 : 0;
    if (key != KeyOf(this->requestedVariant)) {
      std::memcpy(this->requestedVariant, &key, 4);
      this->stateFlags |= SHADER_FLAG_VARIANT_REQUESTED;
    }
  }
  return B::Begin();
}

template <typename B>
void CWriteDepthShaderTemplate<B>::CommitChanges() {
  // A pending request is resolved first, because the next test reads the current variant.
  if ((this->stateFlags & SHADER_FLAG_VARIANT_REQUESTED) != 0) this->ResolveTechnique();
  if (KeyOf(this->currentVariant) != 0) this->PrepareDraw();
  // These flags are dropped even when key 0 skipped PrepareDraw, so the base commit does not see
  // them set.
  this->stateFlags &= ~(SHADER_FLAG_MATERIAL_CHANGED | SHADER_FLAG_RECHECK_STAGES | SHADER_FLAG_SAMPLERS_CHANGED |
                        SHADER_FLAG_TEXCOORDS);
  B::CommitChanges();
}

template <typename B>
bool CWriteDepthShaderTemplate<B>::ValidateMaterial() {
  SetCachedFloat(this->ownBlock, 0, 0.9f);
  return true;
}

template <typename B>
bool CWriteDepthShaderTemplate<B>::MatchVariant(const void* block, const void* key) {
  // Keys are compared only as zero or non-zero: 1 matches 5, and a null block matches key 0.
  return (KeyOf(block) == 0) == (KeyOf(key) == 0);
}

template class CWriteDepthShaderTemplate<CStandardShader>;

CShader* CreateWriteDepthShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll) {
  return CreateShaderFromBlob<CWriteDepthShader>(data, size, device, nullptr, prepareAll);
}

}  // namespace hxgl
