/*
 * Turns a pass's parameter list into consecutive sampler bindings by looking each used parameter
 * up by name in the shader's constant table.
 */
#include "engine/gfx/dx9_sampler_binding.h"

namespace hxgl {

bool ResolveSamplerBindings(const pf::dx::CConstantTable* table,
                            const S_DX9_GD_SHADER_PARAMETER* parameters, uint32_t count,
                            uint32_t firstSlot, uint64_t mask, bool pixelShader,
                            S_DX9_GD_SAMPLER_BINDINGS* bindings) {
  if (table == nullptr || bindings == nullptr || (count > 0 && parameters == nullptr)) return false;
  uint32_t slot = firstSlot;
  // The mask has 64 bits, so a larger shift would be undefined.
  for (uint32_t i = 0; i < count && i < 64; ++i) {
    const S_DX9_GD_SHADER_PARAMETER& p = parameters[i];
    const int32_t reg = pixelShader ? p.pixelRegister : p.vertexRegister;
    // Skipped parameters use up no slot: with firstSlot 2 and mask 0b101, parameters 0 and 2 fill
    // slots 2 and 3 if both have registers.
    if (((mask >> i) & 1) == 0 || reg < 0) continue;
    if (slot >= bindings->capacity) return false;
    S_DX9_GD_SAMPLER_BINDING& b = bindings->entries[slot];
    b = S_DX9_GD_SAMPLER_BINDING{};
    b.handle = p.name != nullptr ? table->GetConstantByName(nullptr, p.name) : nullptr;
    if (b.handle != nullptr) {
      pf::dx::ConstantDesc desc;
      uint32_t descs = 1;
      if (pf::Succeeded(table->GetConstantDesc(b.handle, &desc, &descs)) && descs == 1) {
        // Register set 3 with index 5 packs to 0x3005.
        b.packed = static_cast<uint16_t>(desc.registerSet << 12 | desc.registerIndex);
      }
    }
    ++slot;
    if (slot > bindings->count) bindings->count = slot;
  }
  return true;
}

}  // namespace hxgl
