#pragma once
// The 2D layer's shader file as the tests and fuzz seeds build it: the two
// vertex shaders name the platform's reference programs (which the
// software raster runs) and declare the constants the draw list looks up;
// the six custom pixel shaders are bare.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pf/gfx/shader_blob.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tools/data_writers/ui_shader_file_writer.h"

inline std::vector<uint8_t> UiVertexShaderBlob(bool is3D, bool withSecondConstant = true) {
  pf::testkit::ShaderBlobSpec spec;
  pf::testkit::ShaderConstantSpec mat;
  mat.name = "mat";
  mat.registerIndex = 0;
  mat.registerCount = 4;
  mat.cls = pf::gfx::kClassMatrixColumns;
  mat.rows = 4;
  mat.columns = 4;
  spec.constants.push_back(mat);
  if (withSecondConstant) {
    pf::testkit::ShaderConstantSpec second;
    second.name = is3D ? "vecParam" : "ScreenSize";
    second.registerIndex = 4;
    spec.constants.push_back(second);
  }
  spec.referenceProgram =
      std::string(is3D ? pf::gfx::kReferenceUi3DVertexShader : pf::gfx::kReferenceUi2DVertexShader);
  return pf::testkit::WriteShaderBlob(spec).bytes;
}

inline std::vector<uint8_t> UiPixelShaderBlob() {
  pf::testkit::ShaderBlobSpec spec;
  spec.version = pf::gfx::PixelShaderVersion(3, 0);
  return pf::testkit::WriteShaderBlob(spec).bytes;
}

inline std::array<std::vector<uint8_t>, datawriters::kUiShaderFileShaders> UiShaderSet() {
  std::array<std::vector<uint8_t>, datawriters::kUiShaderFileShaders> shaders;
  shaders[0] = UiVertexShaderBlob(false);
  shaders[1] = UiVertexShaderBlob(true);
  for (uint32_t i = 2; i < datawriters::kUiShaderFileShaders; ++i) shaders[i] = UiPixelShaderBlob();
  return shaders;
}

inline std::vector<uint8_t> StandardUiShaderFile() { return datawriters::BuildUiShaderFile(UiShaderSet()); }
