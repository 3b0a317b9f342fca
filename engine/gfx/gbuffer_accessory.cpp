// The G-buffer accessory.

#include "engine/gfx/gbuffer_accessory.h"

#include <cstring>
#include <new>

#include "engine/gfx/gbuffer_acc_options.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"

namespace hxgl {

namespace {

// The rows must stay in the order of PARAM_ID, because Apply picks its register by that index.
const S_SHADER_REG_NAME kNames[CGBufferAccessory::kParams] = {
    {"mITW2V", kShaderStagePixel, SHADER_REG_MATRIX, 0}, {"mShdID", kShaderStagePixel, SHADER_REG_INT, 0}};

}  // namespace

CGBufferAccessory::CGBufferAccessory() : CNodeAccessory(kNames, kParams) {}

void CGBufferAccessory::Apply(CShader* shader) {
  ShaderRegisterBlock* block = shader->ownBlock;
  const int32_t i = Index(mITW2V);
  if (!IsRegisterUsed(block, i) || shader->manager == nullptr) return;
  const S_SHADER_SCENE* scene = shader->manager->Scene();
  if (scene == nullptr || scene->camera == nullptr) return;
  float m[16];
  if (!InvertMatrix(m, scene->camera->worldToView)) return;
  // The inverse transpose keeps normals perpendicular to their surfaces even when the matrix
  // scales unevenly.
  TransposeMatrix(m, m);
  // An unchanged camera ends the work here, so the register is neither rewritten nor marked dirty.
  if (IsEqualMatrix(m, matrix)) return;
  std::memcpy(matrix, m, 64);
  S_SHADER_REG_ENTRY* e = block->Entry(i);
  // An entry without storage is bound to the member matrix. Once bound so, the copy into the
  // member above has already updated it, and only storage bound elsewhere needs the second copy.
  if (e->kind == SHADER_REG_KIND_EMPTY || e->data == nullptr) {
    BindRegisterBufferAlt(i, block, matrix, 64);
  } else if (e->data != matrix && e->dataBytes >= 64) {
    std::memcpy(e->data, matrix, 64);
  }
  MarkRegisterRangeDirty(block, i, 0, 1);
}

CShaderAccessory* CGBufferAccessoryCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const {
  const int32_t shaderType = static_cast<int32_t>(AccessoryOptionOr(decl, "ShaderType", 0));
  if (shaderType < 0) return nullptr;
  CGBufferAccOptions& table = CGBufferAccOptions::Instance();
  // Init returns true at once when the entries exist, so each creation can call it.
  if (!table.Init(CGBufferAccOptions::kDefaultCapacity)) return nullptr;
  bool added = false;
  S_GBUFFER_ACC_OPTION* entry = table.FindOrAdd(GBufferOptionKey(shaderType), &added);
  if (entry == nullptr) return nullptr;
  if (added) {
    entry->shaderType = shaderType;
    entry->depthInMRT = AccessoryOptionOr(decl, "DepthInMRT", 0);
    entry->mrtCount = AccessoryOptionOr(decl, "MRTNum", 0);
  }
  // The object is constructed in the caller's memory last, so the null returns above leave nothing
  // to destroy.
  return new (memory) CGBufferAccessory();
}

}  // namespace hxgl
