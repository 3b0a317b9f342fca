#pragma once
// hxgl::CShaderRegisterTable: one constant-register layout shared by every
// vertex (and every pixel) program of a set of techniques. A shader builds
// it by merging the register places of each pass program; once installed
// in the state manager as the explicit pass layout, the constants are bound
// to these registers once and stay valid across the techniques, so a
// technique change does not re-walk the blocks.
//
// Entries follow the bindings of a pass object: the system blocks (the
// object block limited to the library's system parameters), the shader's
// own block and its accessory blocks, each block's parameters visible to
// the stage in slot order. A stage whose programs disagree is marked
// invalid (bit 15 of its count) and the manager then ignores it.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/gfx/shader_register_block.h"

namespace hxgl {

class CShader;
class IMemoryAllocator;

struct S_SHADER_REGISTER_TABLE_ENTRY {
  int16_t first;   // register code, -1: none yet
  uint16_t count;  // elements; 0: a single value
};

inline constexpr uint16_t kRegisterTableInvalid = 0x8000;

// The registers each stage of a table has handed out while it is built.
struct S_SHADER_REGISTER_TABLE_SCRATCH {
  S_SHADER_REGISTER_BITMAP used[2];  // vertex, pixel
};

class CShaderRegisterTable : public CResource {
 public:
  // A table for `shader`'s blocks as its pass objects lay them out, both
  // stages invalid and every entry (-1, 0), reference count 1; null when
  // the two stages have no entries or the allocation fails (null
  // allocator: the system allocator).
  static CShaderRegisterTable* Create(const CShader& shader, IMemoryAllocator* allocator);

  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Both stages valid again, every entry (-1, 0), the scratch bitmaps free.
  void Reset(S_SHADER_REGISTER_TABLE_SCRATCH* scratch);

  uint32_t Count(bool vertex) const { return (vertex ? vertexCount : pixelCount) & ~kRegisterTableInvalid; }
  bool Valid(bool vertex) const { return ((vertex ? vertexCount : pixelCount) & kRegisterTableInvalid) == 0; }
  void Invalidate(bool vertex) { (vertex ? vertexCount : pixelCount) |= kRegisterTableInvalid; }
  S_SHADER_REGISTER_TABLE_ENTRY* Entries(bool vertex) {
    auto* all = reinterpret_cast<S_SHADER_REGISTER_TABLE_ENTRY*>(this + 1);
    return vertex ? all : all + Count(true);
  }
  const S_SHADER_REGISTER_TABLE_ENTRY* Entries(bool vertex) const {
    return const_cast<CShaderRegisterTable*>(this)->Entries(vertex);
  }

  // Merges the register places of one pass program of `shader` into the
  // matching stage. Fails (and marks the stage invalid) when the stage was
  // made for another layout, when a parameter the program reads has no
  // register, or when a place collides with what earlier programs fixed.
  bool MergePass(const CShader& shader, const S_SHADER_PASS_OBJECT* pass, S_SHADER_REGISTER_TABLE_SCRATCH* scratch);

  // A pass object whose bindings place every entry of a valid stage at its
  // table register, for the state manager to bind the blocks against;
  // null for an invalid stage.
  S_SHADER_PASS_OBJECT* LayoutPass(bool vertex);

  // --- fields, in order ---
  uint64_t systemMask = 0;  // the library's system parameters when made
  IMemoryAllocator* allocator = nullptr;
  uint16_t vertexCount = 0;
  uint16_t pixelCount = 0;

 private:
  CShaderRegisterTable() = default;
  ~CShaderRegisterTable() override = default;
  bool MergeStage(const CShader& shader, const S_SHADER_PASS_OBJECT* pass, bool vertex,
                  S_SHADER_REGISTER_BITMAP* used);

  S_SHADER_PASS_OBJECT layoutPasses_[2] = {};
};

}  // namespace hxgl
