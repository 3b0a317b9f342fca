// Helpers shared by the engine's accessories.

#include "engine/gfx/accessory_support.h"

#include <cmath>
#include <cstring>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "pf/dx.h"

namespace hxgl {

// An absent key leaves *value as it was; AccessoryOptionOr relies on that to keep its fallback. A
// null value pointer just tests for the key.
bool ReadAccessoryOption(const S_LHSQ_ACCESSORY_DECL* decl, const char* key, uint32_t* value) {
  const S_LHSQ_OPTION_PAIR* pair = decl != nullptr ? FindAccessoryOption(key, decl) : nullptr;
  if (pair == nullptr) return false;
  if (value != nullptr) *value = pair->value;
  return true;
}

uint32_t AccessoryOptionOr(const S_LHSQ_ACCESSORY_DECL* decl, const char* key, uint32_t fallback) {
  uint32_t value = fallback;
  ReadAccessoryOption(decl, key, &value);
  return value;
}

S_SHADER_REG_NAME_NODE MakeAccessoryNode(const S_SHADER_REG_NAME_NODE* previous, uint32_t count,
                                         const S_SHADER_REG_NAME* names) {
  // Bases run on without gaps: behind a node with base 10 and count 3 the new base is 13.
  return {previous, previous != nullptr ? previous->base + previous->count : 0, count, names};
}

const S_SHADER_REG_NAME_NODE* CNodeAccessory::LinkParameters(const S_SHADER_REG_NAME_NODE* previous) {
  if (count_ == 0) return previous;
  node_ = MakeAccessoryNode(previous, count_, names_);
  // The chain points into this object, so the accessory must neither move nor go away while the
  // chain is in use. Index() gives the right entry only after this call.
  return &node_;
}

bool IsRegisterUsed(const ShaderRegisterBlock* block, int32_t i) {
  // The range is tested before the shift, since a negative or too large shift count is undefined.
  return block != nullptr && i >= 0 && i < 64 && (block->bound >> i & 1) != 0;
}

bool IsRegisterSet(const ShaderRegisterBlock* block, int32_t i) {
  return block != nullptr && i >= 0 && i < 64 && (block->dirty >> i & 1) != 0;
}

void ReadRegisterVec4(const ShaderRegisterBlock* block, int32_t i, float out[4]) {
  // Clearing first covers the early return, empty entries and short buffers: 8 bytes of data give
  // two floats and two zeros.
  std::memset(out, 0, 16);
  if (block == nullptr || i < 0 || static_cast<uint32_t>(i) >= block->entryCount) return;
  const S_SHADER_REG_ENTRY& e = block->Entries()[i];
  if (e.kind == SHADER_REG_KIND_INLINE) {
    std::memcpy(out, e.value, 16);
  } else if (e.kind != SHADER_REG_KIND_EMPTY && e.data != nullptr) {
    std::memcpy(out, e.data, e.dataBytes < 16 ? e.dataBytes : 16);
  }
}

float Frac(float x) {
  float whole;
  // The sign stays: -1.25 gives -0.25, so results lie between -1 and 1, both excluded.
  return std::modf(x, &whole);
}

float FiniteDiv(float a, float b) {
  if (b == 0.0f) return 0.0f;
  const float q = a / b;
  // Catches overflow, as in 1e30 / 1e-30, and NaN operands.
  return std::isfinite(q) ? q : 0.0f;
}

S_SHADER_CLOCK ReadShaderClock(const CShader* shader) {
  CShaderStateManager* manager = shader != nullptr ? shader->manager : nullptr;
  if (manager == nullptr) return {0.0f, 0.0f, 0.0f};
  float v[4];
  ReadRegisterVec4(manager->Block(SHADER_BLOCK_OBJECT), SHADER_vTimer, v);
  // The struct's order is t0, t1, t2, the reverse of the register's: (5, 100, 2) means 2 x 100 + 5
  // = 205.
  return {v[2], v[1], v[0]};
}

float ClockPhase(const S_SHADER_CLOCK& clock, float s, float offset) {
  // Dropping the whole part of t0 x s before the product keeps the numbers small, and leaves the
  // phase unchanged as long as t1 is a whole number. For t0 = 3, t1 = 100, t2 = 5 and s = 0.25:
  // 0.75 x 100 + 1.25 = 76.25, phase 0.25, the same as 305 x 0.25.
  return Frac(Frac(clock.t0 * s) * clock.t1 + offset + clock.t2 * s);
}

void IdentityMatrix(float out[16]) {
  std::memset(out, 0, 64);
  out[0] = out[5] = out[10] = out[15] = 1.0f;
}

void MultiplyMatrix(float out[16], const float a[16], const float b[16]) {
  pf::dx::Matrix ma, mb;
  std::memcpy(&ma, a, 64);
  std::memcpy(&mb, b, 64);
  pf::dx::MatrixMultiply(&ma, &ma, &mb);
  std::memcpy(out, &ma, 64);
}

void TransposeMatrix(float out[16], const float m[16]) {
  // Writing straight to out would overwrite elements still to be read when out is m.
  float t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[c * 4 + r] = m[r * 4 + c];
  std::memcpy(out, t, 64);
}

bool InvertMatrix(float out[16], const float m[16]) {
  pf::dx::Matrix in, inv;
  std::memcpy(&in, m, 64);
  // The result goes to a local first, so a failed inverse leaves the caller's matrix alone.
  if (pf::dx::MatrixInverse(&inv, nullptr, &in) == nullptr) return false;
  std::memcpy(out, &inv, 64);
  return true;
}

void TransformRow(float out[4], const float m[16], const float v[4]) {
  float r[4];
  // Row 3 of m is scaled by v[3]: 1 applies the translation to a point, 0 leaves it out for a
  // direction.
  for (int c = 0; c < 4; ++c) r[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + v[3] * m[12 + c];
  std::memcpy(out, r, 16);
}

uint32_t StageOfKind(const CShader* shader, uint32_t kind) {
  if (shader == nullptr) return 16;
  int32_t slot = -1;
  if (kind < 32) slot = static_cast<int32_t>(kind);
  // The table's slots 0 to 31 belong to kinds 0 to 31 and slots 32 to 39 to kinds 128 to 135, so
  // kind 130 reads slot 34. Other kinds have no slot.
  if (kind >= 128 && kind < 136) slot = static_cast<int32_t>(kind - 128 + 32);
  if (slot < 0) return 16;
  const uint32_t stage = shader->samplerTable.vertex[slot].stage;
  return stage < 16 ? stage : 16;
}

void BindTextureToKind(CShader* shader, uint32_t kind, const S_DX9_GD_TEX_SLOT* handle) {
  const uint32_t stage = StageOfKind(shader, kind);
  // Only the address is stored and no reference is taken here, so the handle must outlive its use
  // on the stage.
  if (stage < 16) shader->stageTextures[stage] = reinterpret_cast<uintptr_t>(handle);
}

bool FindPassSamplerOfKind(const CShader* shader, uint32_t kind, S_LHSQ_SAMPLER* out) {
  // The record is tested while still signed; a negative one would turn into a huge index in the
  // cast below.
  if (shader == nullptr || shader->library == nullptr || shader->passRecord < 0) return false;
  const uint32_t record = static_cast<uint32_t>(shader->passRecord);
  S_LHSQ_SAMPLER s;
  for (uint32_t k = 0; shader->library->GetPassSampler(record, k, &s); ++k) {
    if (s.vertexKind == kind) {
      if (out != nullptr) *out = s;
      return true;
    }
  }
  return false;
}

uint32_t StageOfNamedSampler(const CShader* shader, const char* name) {
  if (shader == nullptr || name == nullptr || shader->library == nullptr || shader->passRecord < 0) return 16;
  const uint32_t record = static_cast<uint32_t>(shader->passRecord);
  S_LHSQ_SAMPLER s;
  for (uint32_t k = 0; shader->library->GetPassSampler(record, k, &s); ++k) {
    const char* text = shader->library->TextAt(s.nameOffset);
    // A sampler without a readable name is passed over and the search goes on.
    if (text == nullptr || !NameEquals(text, name)) continue;
    // Stages with bit 6 count down from 64, as the pass binding reads them.
    const uint16_t raw = static_cast<uint16_t>(s.stage);
    const uint16_t stage = static_cast<uint16_t>((raw & 0x40) != 0 ? 64 - raw : raw);
    return stage < 16 ? stage : 16;
  }
  return 16;
}

void S_ACCESSORY_TEXTURE::Take(const S_DX9_GD_TEX_SLOT* newHandle, CDX9TexContext* newResource) {
  // The new reference comes first because newResource may be the context already held, whose last
  // reference Drop could release.
  if (newResource != nullptr) newResource->AddRef();
  Drop();
  resource = newResource;
  handle = newHandle;
}

void S_ACCESSORY_TEXTURE::Drop() {
  HoldTexContext(&resource, nullptr);
  // The handle belongs to the context just let go, so it must not be kept past it.
  handle = nullptr;
}

}  // namespace hxgl
