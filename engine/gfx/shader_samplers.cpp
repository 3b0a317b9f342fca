// The CShader members that select passes and name samplers, and the
// named-parameter front over the shader's register blocks.

#include <algorithm>
#include <cstring>

#include "engine/gfx/shader.h"

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/shader_state_manager.h"

namespace hxgl {

namespace {

const char* const kStageNames[8] = {"sStage0", "sStage1", "sStage2", "sStage3",
                                    "sStage4", "sStage5", "sStage6", "sStage7"};
const char* const kShadowNames[4] = {"sShadow", "sShadow2", "sShadow3", "sShadow4"};

// Sets `count` values on entry i of `block`: an array entry through the
// array setter, a single value through the value setter.
bool SetTyped(ShaderRegisterBlock* block, int32_t i, uint32_t type, uint32_t count, const float* values) {
  S_SHADER_REG_ENTRY* e = block->Entry(i);
  if (e == nullptr) return false;
  if (e->count != 0) return SetShaderRegArray(count, values, block, i, type);
  return SetShaderRegValue(values, block, i, type);
}

// Binds the 128 palette slots (three rows of four floats a bone) as the
// buffer of entry i and marks the rows of the first n bones dirty.
void BindPaletteRows(ShaderRegisterBlock* block, int32_t i, void* rows, uint32_t n) {
  constexpr uint32_t kPaletteBytes = 128 * 48;
  // The whole palette of 128 * 48 = 6144 bytes is bound whatever n is, so rows must have that much
  // storage even for one bone.
  if (!BindRegisterBuffer(i, block, rows, kPaletteBytes)) return;
  // Twenty bones mark 60 rows; an n above 128 is held at 384 rows, the length mL2W has in its name
  // table.
  MarkRegisterRangeDirty(block, i, 0, 3 * std::min<uint32_t>(n, 128));
}

}  // namespace

// A kind of 14 reads kCounts[1] and gives three samplers; a kind outside 13 to 18 falls back to
// one, which keeps the index inside the array.
uint32_t ShadowSamplerCountOfKind(uint32_t kind) {
  static constexpr uint8_t kCounts[6] = {2, 3, 4, 2, 3, 4};  // kinds 13..18
  return kind >= 13 && kind <= 18 ? kCounts[kind - 13] : 1;
}

uint32_t CShader::Group4Flags() const {
  uint32_t v;
  std::memcpy(&v, group4, 4);
  return v;
}

uint32_t CShader::Group4Stages() const {
  uint32_t v;
  std::memcpy(&v, group4 + 4, 4);
  return v;
}

// Stage 16 is one past the last of the sixteen sampler name slots, so a reset slot cannot match a
// named one.
void CShader::ResetSamplerTable(S_SHADER_SAMPLER_TABLE* table) {
  if (table == nullptr) return;
  for (S_SHADER_SAMPLER_SLOT* half : {table->vertex, table->pixel}) {
    for (uint32_t k = 0; k < 40; ++k) {
      half[k].stage = 16;
      half[k].texCoordSet = 8;
      half[k].entry = 0;
    }
  }
  table->setsInUse = 0;
  table->empty = 1;
}

// Names go in one run: stages, sSpMap, shadow maps, sJitter. Two stages with bit 0x20, shadow kind
// 14 and jitter give slots 0-1, 2, 3-5 and 6, for a total of 7. Names listed by the selected pass
// are laid over these last.
void CShader::BuildSamplerTable() {
  // Slots the new pass leaves unnamed must not keep a name from the previous one.
  std::fill(std::begin(samplerNames), std::end(samplerNames), nullptr);
  const uint32_t features = Group4Flags();
  const uint32_t stages = std::min<uint32_t>(Group4Stages(), 8);
  for (uint32_t i = 0; i < stages; ++i) samplerNames[i] = kStageNames[i];
  uint32_t first = stages;
  if ((features & 0x20) != 0) samplerNames[first++] = "sSpMap";
  if (ShadowMode() != 0) {
    const uint32_t count = ShadowSamplerCountOfKind(group0[9]);
    const bool jitter = (ShadowMode() & 4) != 0;
    for (uint32_t k = 0; k < count && first + k < 16; ++k) samplerNames[first + k] = kShadowNames[k];
    if (jitter && first + count < 16) samplerNames[first + count] = "sJitter";
    const uint32_t total = first + count + (jitter ? 1 : 0);
    // Compared before the fields are overwritten below; the flag is raised on a change and
    // otherwise left as it was.
    const bool changed = firstShadowSampler != static_cast<int32_t>(first) || shadowSamplerCount != count ||
                         totalSamplerCount != total;
    if (changed) stateFlags |= SHADER_FLAG_SHADOW_SAMPLERS;
    firstShadowSampler = static_cast<int32_t>(first);
    shadowSamplerCount = count;
    totalSamplerCount = total;
  } else {
    firstShadowSampler = -1;
    shadowSamplerCount = 0;
    totalSamplerCount = first;
    stateFlags &= ~SHADER_FLAG_SHADOW_SAMPLERS;
  }
  // Bits 0x20 and 0x80 must both be set to count the extra sampler here; 0x20 alone still takes a
  // name slot above.
  stageSamplerCount = stages + ((features & 0xA0) == 0xA0 ? 1 : 0);
  if (passRecord < 0 || library == nullptr) return;
  const uint8_t* record = library->PassRecord(static_cast<uint32_t>(passRecord));
  if (record == nullptr) return;
  S_LHSQ_PASS_RECORD counts;
  std::memcpy(&counts, record, sizeof counts);
  totalSamplerCount += counts.extraSamplers;
  S_LHSQ_SAMPLER sampler;
  for (uint32_t s = 0; library->GetPassSampler(static_cast<uint32_t>(passRecord), s, &sampler); ++s) {
    const uint32_t n = static_cast<uint16_t>(sampler.stage);
    const uint32_t slot = (n & 0x40) != 0 ? 64 - n : n;
    if (slot < 16) samplerNames[slot] = library->TextAt(sampler.nameOffset);
  }
}

// The pass number counts from the current technique. passRecord has to be stored before
// BuildSamplerTable, which reads the record through it, and the table is reset before BindSamplers
// so that no slot of the old pass survives.
void CShader::SetCurrentPass(int32_t pass) {
  if (library == nullptr || pass < 0) return;
  S_LHSQ_PASS_ENTRY entry;
  if (!library->GetPassEntry(technique + static_cast<uint32_t>(pass), &entry)) return;
  if (static_cast<int64_t>(entry.recordOffset) == passRecord) return;
  passRecord = entry.recordOffset;
  BuildSamplerTable();
  ResetSamplerTable(&samplerTable);
  BindSamplers(&samplerTable);
  stateFlags |= SHADER_FLAG_SAMPLERS_CHANGED;
}

// Resolves the option indices to a technique while the stale flag is up. With no library the flag
// stays set, so a later call can still do the work.
void CShader::UpdatePassTable() {
  if ((stateFlags & SHADER_FLAG_PASS_TABLE_STALE) == 0 || library == nullptr) return;
  const uint32_t* g = optionIndices;
  // g[0] steps over whole techniques: a pass index of 5, a stride of 24 and a g[0] of 2 give 53.
  technique = library->GetPassIndex(g[1], g[2], g[3], g[4], g[5], g[6]) + g[0] * library->GetTechniqueStride();
  SetCurrentPass(currentPass >= 0 ? currentPass : 0);
  stateFlags &= ~SHADER_FLAG_PASS_TABLE_STALE;
}

bool CShader::SetParameterFloats(uint32_t handle, uint32_t type, uint32_t count, const float* values,
                                 const char* name) {
  if (values == nullptr) return false;
  // By handle: the block its bits 14-15 name first (0 the own block), then
  // the accessory blocks in turn.
  if (handle != 0xFFFFFFFFu && handle != 0xFFFFu) {
    // Handle 0x8005 has 2 in bits 14-15 and index 5, so accessory blocks 1, 2, 3 and 0 are tried
    // in that order and the own block is left out.
    const uint32_t named = handle >> 14 & 3;
    ShaderRegisterBlock* order[5] = {};
    uint32_t n = 0;
    if (named == 0) order[n++] = ownBlock;
    const uint32_t start = named == 0 ? 0 : named - 1;
    for (uint32_t k = 0; k < 4; ++k) order[n++] = accessoryBlocks[(start + k) & 3];
    for (uint32_t k = 0; k < n; ++k) {
      if (order[k] == nullptr) continue;
      const int32_t i = FindShaderParameterIndex(order[k], handle & 0x3FFF, name);
      // The first match settles the call: its result is returned even when the setter refuses,
      // with no search by name afterwards.
      if (i >= 0) return SetTyped(order[k], i, type, count, values);
    }
  }
  if (name == nullptr) return false;
  ShaderRegisterBlock* blocks[5] = {ownBlock, accessoryBlocks[0], accessoryBlocks[1], accessoryBlocks[2],
                                    accessoryBlocks[3]};
  for (ShaderRegisterBlock* block : blocks) {
    if (block == nullptr) continue;
    const int32_t i = FindNameInBlocks(block->names, name);
    if (i >= 0) return SetTyped(block, i, type, count, values);
  }
  return false;
}

void SetShaderTextureFromContext(CDX9TexContext* context, int32_t i, CShader* shader) {
  if (shader == nullptr) return;
  if (context == nullptr) {
    shader->SetResource(kShaderResourceContextTexture, nullptr, nullptr);
    return;
  }
  S_DX9_GD_TEX_SLOT* texture =
      i >= 0 && static_cast<uint32_t>(i) < context->GetSlotCount() ? context->GetSlot(static_cast<uint32_t>(i)) : nullptr;
  shader->SetResource(kShaderResourceContextTexture, texture, context);
}

void SetShaderSlot0Float(CShader* shader, float x) {
  if (shader != nullptr) SetCachedFloat(shader->ownBlock, 0, x);
}

void CShader::SetCachedState(int32_t i, int32_t n) {
  if (manager == nullptr) return;
  // The value goes to the manager's object block, not to this shader's own one, so it outlives a
  // change of shader.
  ShaderRegisterBlock* object = manager->Block(SHADER_BLOCK_OBJECT);
  S_SHADER_REG_ENTRY* e = object != nullptr ? object->Entry(i) : nullptr;
  if (e == nullptr) return;
  // Only an integer switch held as a value: a float entry would read the
  // integer's bits, and an entry bound to a buffer would lose its binding.
  if (e->type != SHADER_REG_INT && e->type != SHADER_REG_BOOL) return;
  if (e->kind != SHADER_REG_KIND_EMPTY && e->kind != SHADER_REG_KIND_INLINE) return;
  SetCachedInt(object, i, n);
}

void CommitShaderPaletteRegisters(CShader* shader, uint32_t n) {
  if (shader == nullptr || shader->manager == nullptr) return;
  BindPaletteRows(shader->manager->Block(SHADER_BLOCK_TRANSFORM), SHADER_mL2W, shader->manager->BoneRows(), n);
}

// Null matrices are accepted only with a count of zero. A count above 128 is cut to the palette
// size and still returns true.
bool CShader::SetSkinMatrices(uint32_t count, const float* matrices) {
  if (manager == nullptr || (matrices == nullptr && count != 0)) return false;
  const uint32_t n = std::min<uint32_t>(count, 128);
  float* rows = manager->BoneRows();
  // A bone slot holds the matrix's three columns as rows (the palette's
  // 3 x 4 form); the fourth column of an affine matrix is implied.
  for (uint32_t k = 0; k < n; ++k) PutPaletteRows(rows + 12 * k, matrices + size_t{16} * k);
  CommitShaderPaletteRegisters(this, n);
  return true;
}

void CommitPaletteRegisters(ShaderRegisterBlock* block, uint8_t* storage, uint32_t n) {
  if (block == nullptr || storage == nullptr) return;
  // The palette starts 64 bytes into storage, which must therefore hold 64 + 6144 = 6208 bytes
  // whatever n is.
  BindPaletteRows(block, 0, storage + 64, n);
}

}  // namespace hxgl
