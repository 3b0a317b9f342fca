#pragma once
// Helpers the engine's accessories share: the accessory with one parameter
// node and the creator of a fixed-size accessory, reading declaration
// options, reading and testing the accessory's entries in the shader's own
// block, the clock of the object block, and binding a texture to the stage
// of a sampler kind.

#include <cstdint>

#include "engine/gfx/shader_accessory.h"
#include "engine/gfx/shader_file.h"
#include "engine/gfx/shader_register_block.h"

namespace hxgl {

class CShader;
class CDX9TexContext;
struct S_DX9_GD_TEX_SLOT;

// --- Options ---

// The option's value in *value when the declaration has the key.
bool ReadAccessoryOption(const S_LHSQ_ACCESSORY_DECL* decl, const char* key, uint32_t* value);
// The option's value, or `fallback` when it is absent.
uint32_t AccessoryOptionOr(const S_LHSQ_ACCESSORY_DECL* decl, const char* key, uint32_t fallback);

// --- Parameter nodes ---

// A node of `count` records behind `previous`: its base is where the
// previous node ends (0 after none).
S_SHADER_REG_NAME_NODE MakeAccessoryNode(const S_SHADER_REG_NAME_NODE* previous, uint32_t count,
                                         const S_SHADER_REG_NAME* names);

// An accessory whose parameters are one node of `count` records; parameter
// k is entry Index(k) of the shader's own block. With no records it adds no
// node.
class CNodeAccessory : public CShaderAccessory {
 public:
  const S_SHADER_REG_NAME_NODE* LinkParameters(const S_SHADER_REG_NAME_NODE* previous) override;
  int32_t Index(int32_t k) const { return static_cast<int32_t>(node_.base) + k; }

 protected:
  CNodeAccessory(const S_SHADER_REG_NAME* names, uint32_t count) : names_(names), count_(count) {}

  const S_SHADER_REG_NAME* names_;
  uint32_t count_;
  S_SHADER_REG_NAME_NODE node_{};
};

// The creator of an accessory class T of T::kParams parameters and a fixed
// size; the named creators add their Create.
template <typename T>
class CFixedAccessoryCreator : public CShaderAccessoryCreator {
 public:
  uint32_t GetParameterCount(const S_LHSQ_ACCESSORY_DECL*) const override { return T::kParams; }
  uint32_t GetSize(const S_LHSQ_ACCESSORY_DECL*) const override { return sizeof(T); }

 protected:
  explicit CFixedAccessoryCreator(const char* name) : CShaderAccessoryCreator(name) {}
};

// --- Entries of a block ---

// Bit i of the bound mask (a bound shader reads the entry).
bool IsRegisterUsed(const ShaderRegisterBlock* block, int32_t i);
// Bit i of the dirty mask (the entry changed since its upload).
bool IsRegisterSet(const ShaderRegisterBlock* block, int32_t i);
// The entry's first four floats as its storage holds them (inline value or
// bound buffer); zeros for an empty entry.
void ReadRegisterVec4(const ShaderRegisterBlock* block, int32_t i, float out[4]);

// --- Numbers ---

// x minus its integer part toward zero, as modf gives it.
float Frac(float x);
// a / b, or 0 when b is 0 or the quotient is not finite: values outside an
// accessory's domain must still reach the shaders as finite numbers.
float FiniteDiv(float a, float b);

// The shader clock of the object block's "vTimer": t2 (x), t1 (y), t0 (z),
// the time being t0 x t1 + t2.
struct S_SHADER_CLOCK {
  float t0, t1, t2;
};
// The clock of the state manager's object block; zeros without one.
S_SHADER_CLOCK ReadShaderClock(const CShader* shader);
// frac(time x s) kept exact for long sessions: frac(frac(t0 s) t1 + t2 s + offset).
float ClockPhase(const S_SHADER_CLOCK& clock, float s, float offset);

// --- 4 x 4 matrices (row-major, row vectors; outputs may alias inputs) ---

void IdentityMatrix(float out[16]);
// out = a x b (a applied first).
void MultiplyMatrix(float out[16], const float a[16], const float b[16]);
void TransposeMatrix(float out[16], const float m[16]);
// The full inverse; false (out untouched) for a singular matrix.
bool InvertMatrix(float out[16], const float m[16]);
// v x m over all four components.
void TransformRow(float out[4], const float m[16], const float v[4]);

// --- Samplers and stages ---

// The stage the vertex-side half of the shader's sampler binding table
// holds for sampler kind k; 16 when none.
uint32_t StageOfKind(const CShader* shader, uint32_t kind);
// Puts `handle` (null: no texture) on the stage of kind k; nothing when
// the kind has no stage.
void BindTextureToKind(CShader* shader, uint32_t kind, const S_DX9_GD_TEX_SLOT* handle);
// The first sampler of the current pass record whose first kind field is
// k; false when there is none.
bool FindPassSamplerOfKind(const CShader* shader, uint32_t kind, S_LHSQ_SAMPLER* out);
// The stage of the current pass's sampler named `name`; 16 when the pass
// has none of that name.
uint32_t StageOfNamedSampler(const CShader* shader, const char* name);

// --- Texture resources of kinds 6 and 7 ---

// A texture handle with the context that owns it: taking a new one adds a
// reference to the new context before the old one is dropped.
struct S_ACCESSORY_TEXTURE {
  CDX9TexContext* resource = nullptr;
  const S_DX9_GD_TEX_SLOT* handle = nullptr;
  void Take(const S_DX9_GD_TEX_SLOT* newHandle, CDX9TexContext* newResource);
  void Drop();
};

}  // namespace hxgl
