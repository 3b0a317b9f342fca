#pragma once
// Sampler bindings of a shader pass: for each sampler parameter the pass
// uses, the constant-table handle of that sampler and where it sits,
// packed as register set << 12 | register index (0xFFFF: not in the
// shader). The register cache fills them once per pass and binds textures
// by them.

#include <cstdint>

#include "pf/dx.h"

namespace hxgl {

inline constexpr uint16_t kSamplerBindingAbsent = 0xFFFF;

// A parameter entry as the register cache describes it: its name and its
// register index in the vertex and pixel shader (negative: not used there).
struct S_DX9_GD_SHADER_PARAMETER {
  const char* name;
  int32_t vertexRegister;
  int32_t pixelRegister;
};

struct S_DX9_GD_SAMPLER_BINDING {
  pf::dx::ConstantHandle handle = nullptr;
  uint16_t packed = kSamplerBindingAbsent;
};

// A pass's binding list: `capacity` entries, of which `count` are in use.
struct S_DX9_GD_SAMPLER_BINDINGS {
  S_DX9_GD_SAMPLER_BINDING* entries = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
};

// Walks `count` parameters (at most 64) with `mask` shifted one bit per
// entry; every entry whose bit is set and whose register index in this
// shader is 0 or more fills the next binding from `firstSlot` on: the
// constant of that name in `table`, packed when it has exactly one
// description, else absent. False when the list is full before the walk
// ends (the bindings made so far stay) or without a table.
bool ResolveSamplerBindings(const pf::dx::CConstantTable* table,
                            const S_DX9_GD_SHADER_PARAMETER* parameters, uint32_t count,
                            uint32_t firstSlot, uint64_t mask, bool pixelShader,
                            S_DX9_GD_SAMPLER_BINDINGS* bindings);

}  // namespace hxgl
