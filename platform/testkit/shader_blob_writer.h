#pragma once
// Writes shader blobs (pf/gfx/shader_blob.h) for tests and fixtures: the
// version token, an optional 'CTAB' constant table, optional 'GLSL' and
// 'PFRS' comments, any instruction tokens, and the end token.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pf/gfx/shader_blob.h"

namespace pf::testkit {

struct ShaderConstantSpec {
  std::string name;
  uint16_t registerSet = gfx::kRegisterSetFloat4;
  uint16_t registerIndex = 0;
  uint16_t registerCount = 1;
  uint16_t cls = gfx::kClassVector;
  uint16_t type = gfx::kTypeFloat;
  uint16_t rows = 1, columns = 4, elements = 1;
  std::vector<ShaderConstantSpec> members;  // struct constants (cls kClassStruct)
  std::vector<uint8_t> defaultValue;        // empty: none
};

struct ShaderBlobSpec {
  uint32_t version = gfx::VertexShaderVersion(3, 0);
  bool constantTable = true;
  std::string creator = "pf test kit";
  std::string target;  // empty: from the version ("vs_3_0")
  std::vector<ShaderConstantSpec> constants;
  std::optional<std::string> glsl;
  std::optional<std::string> referenceProgram;
  std::vector<uint32_t> instructions;  // tokens between the comments and the end
};

struct ShaderBlob {
  std::vector<uint8_t> bytes;
  // Where the table (the first byte after 'CTAB') sits in `bytes`, and its
  // size, so tests can damage it; 0 without a table.
  size_t constantTableOffset = 0;
  size_t constantTableBytes = 0;
  // The table's layout, for the same purpose: where the constant infos
  // (20 bytes each) start, relative to the table.
  uint32_t constantInfoOffset = 0;
};

ShaderBlob WriteShaderBlob(const ShaderBlobSpec& spec);

}  // namespace pf::testkit
