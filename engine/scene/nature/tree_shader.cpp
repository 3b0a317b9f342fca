/*
 * Feeds tree materials to two shaders, a plain one and a physically based one, both made from a
 * compiled blob. Validation checks the library's version, stores the defaults and takes a dummy
 * parameter block, which the destructor releases. Each commit then works out the detail flags from
 * the current material before the base class commits.
 */
#include "engine/scene/nature/tree_shader.h"

#include <cstring>

#include "engine/gfx/physically_based_shader_impl.h"
#include "engine/gfx/shader_decorator.h"
#include "engine/scene/nature/nature_shader_support.h"

namespace hxgl {

// Explicit instantiations: the template bodies come from the impl header, and these lines emit
// them for CTreeShader in this translation unit.
template class CPhysicallyBasedShaderBase<CTreeShader>;
template uint32_t SetAmbientSpecularMapFromContext<CTreeShader>(CDX9TexContext*,
                                                                CPhysicallyBasedShaderBase<CTreeShader>*);
template uint32_t ResetAmbientSpecularMapFromContext<CTreeShader>(CDX9TexContext*,
                                                                  CPhysicallyBasedShaderBase<CTreeShader>*);

namespace {

uint32_t LibraryVersionWord(const CShaderFile* library) {
  uint32_t word = 0;
  // memcpy reads the version bytes as one word without any alignment demand; a null library reads
  // as 0.
  if (library != nullptr) std::memcpy(&word, library->Header().version, 4);
  return word;
}

}  // namespace

CTreeShader::~CTreeShader() {
  ReleaseRegisterBlock(dummyBlock);
  dummyBlock = nullptr;
}

void ComputeTreeDetailFlags(const S_SHADER_MATERIAL_TEXTURES& material, float out[4]) {
  float x = 0, y = 0, z = 0;
  const uint32_t n = material.entryCount < 16 ? material.entryCount : 16;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t kind = material.entries[i].pixelKind;
    if (kind == kTreeDetailKind) x = 1;
    if (kind == kTreeDetailKindB) y = 1;
    if (kind == kTreeDetailKindC) z = 1;
  }
  // The second and third flags count only beside the first: a material with just kTreeDetailKindB
  // yields 0, 0, 0, 0.
  if (x != 1) y = z = 0;
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = 0;
}

void CTreeShader::CommitChanges() {
  float flags[4];
  ComputeTreeDetailFlags(material, flags);
  // Must be stored before the base commit, or that commit would go out with the flags of an
  // earlier material.
  SetCachedVec4(ownBlock, TREE_ENABLE_DETAIL, flags);
  CShader::CommitChanges();
}

bool CTreeShader::ValidateMaterial() {
  // An older library is refused before any default is written to the parameter block.
  if (LibraryVersionWord(library) < kTreeLibraryVersion) return false;
  StoreTreeDefaults(ownBlock);
  return TakeDummyParameterBlock(this, &dummyBlock);
}

bool CTreeShader::MatchVariant(const void* block, const void* key) { return VariantWordsEqual(this, block, key, 1); }

void CTreeShader::SetTreeParams(const S_TREE_PARAMS& params, CShader* shader) {
  if (shader != nullptr) StoreTreeParams(shader->ownBlock, params);
}

const S_SHADER_REG_NAME_NODE* CPhysicallyBasedTreeShader::ParameterNames() {
  // Built once on the first call and kept for the whole run, so the returned pointer stays valid.
  // It joins the tree names to the physically based list.
  static const S_SHADER_REG_NAME_NODE node{TreeParameterNames(), TREE_PARAM_COUNT,
                                           PhysicallyBasedParameterNames()->count,
                                           PhysicallyBasedParameterNames()->names};
  return &node;
}

bool CPhysicallyBasedTreeShader::MatchVariant(const void* block, const void* key) {
  // Compares with a count of 3 where the plain tree shader uses 1.
  return VariantWordsEqual(this, block, key, 3);
}

CShader* CreateTreeShader(const void* data, uint32_t size, CDX9GraphicsDevice* device, bool prepareAll) {
  return CreateShaderFromBlob<CTreeShader>(data, size, device, nullptr, prepareAll);
}

CShader* CreatePhysicallyBasedTreeShader(const void* data, uint32_t size, CDX9GraphicsDevice* device,
                                         bool prepareAll) {
  return CreateShaderFromBlob<CPhysicallyBasedTreeShader>(data, size, device, nullptr, prepareAll);
}

}  // namespace hxgl
