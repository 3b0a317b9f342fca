#pragma once
// hxgl::CShaderAccessory and hxgl::CShaderAccessoryCreator: add-ons a shader
// library asks for by name. A creator registers one accessory kind under its
// name in a process-wide list ordered by name hash; a decorated shader builds
// the accessories its library declares in place behind itself and runs their
// operations over the chain.
//
// Sections:
//   1. The accessory
//   2. Creators and the registry
//   3. Chain helpers used by shader creation

#include <cstdint>

#include "engine/gfx/shader_file.h"
#include "engine/gfx/shader_register_block.h"

namespace hxgl {

class CShader;
class IMemoryAllocator;

// --- 1. The accessory ---

// Lives inside its shader's allocation: the destructor releases what a
// subclass holds and never frees the object.
class CShaderAccessory {
 public:
  virtual ~CShaderAccessory() = default;
  // Appends this accessory's name nodes behind `previous`; the last node.
  virtual const S_SHADER_REG_NAME_NODE* LinkParameters(const S_SHADER_REG_NAME_NODE* previous) {
    return previous;
  }
  // A register block every shader with this accessory shares, or null. The
  // accessory keeps its own reference; a shader takes one more.
  virtual ShaderRegisterBlock* GetSharedParameters(IMemoryAllocator*) { return nullptr; }
  virtual bool InitParameters(CShader*) { return true; }
  virtual bool OnApplyRenderStates(CShader*) { return true; }
  virtual void OnReleaseRenderStates(CShader*) {}
  virtual void Apply(CShader*) {}
  virtual void OnBindSamplers(CShader*) {}
  virtual void SetResource(uint32_t, void*, void*, CShader*) {}
  // The declaration's hash equals `hash` and its name equals `name`.
  virtual bool MatchesName(const char* name, uint32_t hash) const;

  CShaderAccessory* next = nullptr;
  const S_LHSQ_ACCESSORY_DECL* declaration = nullptr;

  // Never delete through the base: the memory belongs to the shader.
  static void operator delete(void*) {}

 protected:
  CShaderAccessory() = default;
};

// --- 2. Creators and the registry ---

class CShaderAccessoryCreator {
 public:
  CShaderAccessoryCreator(const CShaderAccessoryCreator&) = delete;
  CShaderAccessoryCreator& operator=(const CShaderAccessoryCreator&) = delete;
  // Leaves the registry.
  virtual ~CShaderAccessoryCreator();
  // Entries the accessory adds to the shader's own register block.
  virtual uint32_t GetParameterCount(const S_LHSQ_ACCESSORY_DECL*) const { return 0; }
  virtual uint32_t GetSize(const S_LHSQ_ACCESSORY_DECL* decl) const = 0;
  // Builds the accessory in zero-filled memory of at least GetSize bytes;
  // null when an option is missing or invalid.
  virtual CShaderAccessory* Create(void* memory, const S_LHSQ_ACCESSORY_DECL* decl) const = 0;

  // The creator registered under the declaration's hash and name, or null.
  static CShaderAccessoryCreator* Find(const S_LHSQ_ACCESSORY_DECL* decl);
  static CShaderAccessoryCreator* Head();

  uint32_t nameHash;
  const char* name;
  CShaderAccessoryCreator* next = nullptr;

 protected:
  // Registers before the first creator whose hash is not smaller, so the
  // newest comes first among equal hashes.
  explicit CShaderAccessoryCreator(const char* accessoryName);
};

// --- 3. Chain helpers ---

inline constexpr uint32_t RoundUp16(uint32_t n) { return (n + 15u) & ~15u; }

// The first four non-null shared blocks of the chain into `out`; the number
// of shared blocks the chain offers in all (more than four is more than a
// shader can bind).
uint32_t CollectSharedBlocks(CShaderAccessory* first, ShaderRegisterBlock* out[4], IMemoryAllocator* allocator);
// The first accessory whose MatchesName accepts the name, or null.
CShaderAccessory* FindAccessoryByName(CShaderAccessory* first, const char* name);
// Passes the chain through every accessory's LinkParameters.
const S_SHADER_REG_NAME_NODE* LinkAccessoryParameters(CShaderAccessory* first, const S_SHADER_REG_NAME_NODE* chain);
// Runs every accessory's destructor (the memory stays).
void DestroyAccessories(CShaderAccessory* first);

}  // namespace hxgl
