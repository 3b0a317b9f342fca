#pragma once
// Compiled programs (test kit blobs) with the constants post-effect passes
// look up.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testkit/shader_blob_writer.h"

namespace hxgl::test {

// A vertex program with the three post-effect constants (eight offset
// registers from c2).
inline std::vector<uint8_t> PostEffectTestVertexProgram() {
  pf::testkit::ShaderBlobSpec spec;
  pf::testkit::ShaderConstantSpec pos;
  pos.name = "g_vPosOffset";
  pf::testkit::ShaderConstantSpec tex;
  tex.name = "g_vTexParam";
  tex.registerIndex = 1;
  pf::testkit::ShaderConstantSpec offsets;
  offsets.name = "g_vUVOffsetSampling";
  offsets.registerIndex = 2;
  offsets.registerCount = 8;
  offsets.elements = 8;
  spec.constants = {pos, tex, offsets};
  return pf::testkit::WriteShaderBlob(spec).bytes;
}

// A pixel program declaring `floats` (one register each, from c0) and
// `samplers` (stages from 0).
inline std::vector<uint8_t> PostEffectTestPixelProgram(const std::vector<std::string>& floats,
                                                       const std::vector<std::string>& samplers) {
  pf::testkit::ShaderBlobSpec spec;
  spec.version = pf::gfx::PixelShaderVersion(3, 0);
  uint16_t reg = 0;
  for (const std::string& name : floats) {
    pf::testkit::ShaderConstantSpec c;
    c.name = name;
    c.registerIndex = reg++;
    spec.constants.push_back(c);
  }
  uint16_t stage = 0;
  for (const std::string& name : samplers) {
    pf::testkit::ShaderConstantSpec s;
    s.name = name;
    s.registerSet = pf::gfx::kRegisterSetSampler;
    s.cls = pf::gfx::kClassObject;
    s.type = pf::gfx::kTypeSampler2D;
    s.rows = s.columns = 1;
    s.registerIndex = stage++;
    spec.constants.push_back(s);
  }
  return pf::testkit::WriteShaderBlob(spec).bytes;
}

}  // namespace hxgl::test
