#pragma once
// What the sea, sky, cloud and star shader tests share: a shader library
// whose techniques each run the default vertex program (no constants) and
// a reader of the shader's own entries.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/math/vector4.h"
#include "engine/gfx/shader.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tools/data_writers/lhsq_writer.h"

namespace hxgl::test {

// One technique per variant (at least one), each with its own pass of the
// default vertex program; variants of `variantSize` bytes from `words`.
inline std::vector<uint8_t> NatureShaderLibrary(const std::vector<std::vector<uint32_t>>& words = {},
                                                uint32_t variantSize = 0) {
  datawriters::LhsqLibrary lib;
  lib.variantSize = variantSize;
  for (const std::vector<uint32_t>& w : words) lib.variants.push_back(datawriters::LhsqWords(w, variantSize));
  lib.vertexShaders.push_back(pf::testkit::WriteShaderBlob(pf::testkit::ShaderBlobSpec{}).bytes);
  const size_t techniques = words.empty() ? 1 : words.size();
  for (size_t t = 0; t < techniques; ++t) lib.passes.push_back({0, -1, 0, {}});
  return datawriters::BuildLhsq(lib);
}

// Entry i of the shader's own block as four floats.
inline S_VECTOR4 OwnEntry(const CShader* shader, int32_t i) {
  S_VECTOR4 v;
  std::memcpy(&v, shader->ownBlock->Entries()[i].value, 16);
  return v;
}

}  // namespace hxgl::test
