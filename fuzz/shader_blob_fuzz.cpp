// A compiled shader as the engine hands it over: the device's blob reader
// and its constant table, then the constant table object the effects ask
// for their constants by name.
//
// Input: the blob.

#include <cstdint>

#include "pf/dx.h"
#include "pf/gfx/shader_blob.h"

namespace {

// Every constant and member by name, as the effects look them up.
void LookUp(const pf::dx::CConstantTable* table, pf::dx::ConstantHandle parent,
            const std::vector<pf::gfx::ShaderConstant>& constants) {
  for (const pf::gfx::ShaderConstant& constant : constants) {
    const pf::dx::ConstantHandle handle = table->GetConstantByName(parent, constant.name.c_str());
    pf::dx::ConstantDesc desc;
    uint32_t count = 1;
    (void)table->GetConstantDesc(handle, &desc, &count);
    if (handle != nullptr) LookUp(table, handle, constant.members);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pf::gfx::ShaderBlobInfo info;
  if (pf::gfx::ParseShaderBlob(data, size, &info) != pf::S_OK || !info.hasConstantTable) return 0;
  pf::gfx::ConstantTable parsed;
  const bool tableRead = pf::gfx::ParseConstantTable(info.constantTable, info.version, &parsed) == pf::S_OK;
  pf::dx::CConstantTable* table = nullptr;
  if (pf::dx::CConstantTable::Create(data, size, &table) != pf::S_OK) return 0;
  pf::dx::ConstantTableDesc desc;
  (void)table->GetDesc(&desc);
  if (tableRead) LookUp(table, nullptr, parsed.constants);
  table->Release();
  return 0;
}
