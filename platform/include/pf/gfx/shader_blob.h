#pragma once
// Shader blobs: the three parts the platform layer reads from compiled
// Direct3D 9 shader code. Bytecode itself is never run.
//
// A blob is little-endian 32-bit tokens: the version token (0xFFFE0000 |
// major << 8 | minor for vertex shaders, 0xFFFF0000 | ... for pixel
// shaders), then instructions and comments, then the end token 0x0000FFFF.
// A comment token has 0xFFFE in its low word and the number of payload
// tokens in bits 16-30; its payload starts with a FOURCC:
//   'CTAB'  the public constant table (layout below);
//   'GLSL'  this project's GL source for the shader (text, NUL optional);
//   'PFRS'  this project's name of a built-in reference program (ASCII,
//           NUL optional), which the software raster runs instead.
//
// Constant table (offsets count from the first byte after 'CTAB'):
//   header, 28 bytes: size (28), creator (offset of a string), version,
//     constant count, constant-info offset, flags, target (offset of a
//     string);
//   constant info, 20 bytes each: name (offset), register set (u16),
//     register index (u16), register count (u16), reserved (u16), type-info
//     offset, default-value offset (0: none);
//   type info, 16 bytes: class, type, rows, columns, elements, struct
//     member count (u16 each), struct-member-info offset;
//   struct member info, 8 bytes: name (offset), type-info offset.
//
// Every count, offset and string is checked against the bytes given; a blob
// or table that leaves them is refused with E_INVALIDARG and nothing of it
// is kept.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pf/result.h"

namespace pf::gfx {

inline constexpr uint32_t kShaderEndToken = 0x0000FFFF;
inline constexpr uint32_t kShaderCommentOpcode = 0xFFFE;

constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) {
  return 0xFFFE0000u | major << 8 | minor;
}
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) {
  return 0xFFFF0000u | major << 8 | minor;
}
constexpr bool IsPixelShaderVersion(uint32_t version) { return (version >> 16) == 0xFFFF; }

constexpr uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
inline constexpr uint32_t kFourCcCtab = FourCc('C', 'T', 'A', 'B');
inline constexpr uint32_t kFourCcGlsl = FourCc('G', 'L', 'S', 'L');
inline constexpr uint32_t kFourCcPfrs = FourCc('P', 'F', 'R', 'S');

// The first comment of each kind; views point into the caller's blob.
struct ShaderBlobInfo {
  uint32_t version = 0;
  size_t bytes = 0;                    // up to and including the end token
  std::string_view constantTable;      // the bytes after 'CTAB'; empty: none
  bool hasConstantTable = false;
  std::string_view glsl;               // without a trailing NUL
  std::string_view referenceProgram;   // without a trailing NUL
};

// The reference programs of the 2D layer's vertex shaders. Both read the
// position (pre-transformed or not) and take "mat" (float4x4, column-major
// as HLSL packs it) from registers c0-c3: the output position is the
// position (w = 1) times mat.
//   2D: "ScreenSize" in c4 maps the result's x and y to clip space
//       (x c4.x + c4.z, y c4.y + c4.w, w 1); the result's w (mat's last
//       element for an affine mat) scales the vertex alpha.
//   3D: the result is the clip-space position; "vecParam".x in c4 scales
//       the vertex alpha.
inline constexpr const char* kReferenceUi2DVertexShader = "ui2d.vs";
inline constexpr const char* kReferenceUi3DVertexShader = "ui3d.vs";

// Accepted versions: vertex 1.1, 2.0, 2.1, 3.0; pixel 1.1-1.4, 2.0, 2.1,
// 3.0. E_INVALIDARG for anything else, a size that is not whole tokens, a
// comment running past the end, or no end token.
HResult ParseShaderBlob(const void* blob, size_t bytes, ShaderBlobInfo* info);

// Register sets, classes and types of the constant table.
inline constexpr uint16_t kRegisterSetBool = 0;
inline constexpr uint16_t kRegisterSetInt4 = 1;
inline constexpr uint16_t kRegisterSetFloat4 = 2;
inline constexpr uint16_t kRegisterSetSampler = 3;

inline constexpr uint16_t kClassScalar = 0;
inline constexpr uint16_t kClassVector = 1;
inline constexpr uint16_t kClassMatrixRows = 2;
inline constexpr uint16_t kClassMatrixColumns = 3;
inline constexpr uint16_t kClassObject = 4;
inline constexpr uint16_t kClassStruct = 5;

inline constexpr uint16_t kTypeVoid = 0;
inline constexpr uint16_t kTypeBool = 1;
inline constexpr uint16_t kTypeInt = 2;
inline constexpr uint16_t kTypeFloat = 3;
inline constexpr uint16_t kTypeString = 4;
inline constexpr uint16_t kTypeTexture = 5;
inline constexpr uint16_t kTypeSampler = 10;
inline constexpr uint16_t kTypeSampler2D = 12;
inline constexpr uint16_t kTypeSamplerCube = 14;
inline constexpr uint16_t kTypeLast = 19;

// One constant, or a member of a struct constant. Members take the
// registers of their struct in declaration order, each as many as its type
// needs; registerCount is cut to what the struct was given.
struct ShaderConstant {
  std::string name;
  uint16_t registerSet = 0;
  uint16_t registerIndex = 0;
  uint16_t registerCount = 0;
  uint16_t cls = 0, type = 0, rows = 0, columns = 0, elements = 0;
  uint32_t bytes = 0;                 // elements x rows x columns x 4
  std::vector<uint8_t> defaultValue;  // `bytes` bytes, or empty
  std::vector<ShaderConstant> members;
};

struct ConstantTable {
  std::string creator, target;
  uint32_t version = 0;
  uint32_t flags = 0;
  std::vector<ShaderConstant> constants;
};

// Parses the bytes after 'CTAB' for a shader of `shaderVersion`, whose
// register files bound every constant's registers (vertex: 256 float, 16
// int, 16 bool, 4 sampler; pixel: 224 float, 16 int, 16 bool, 16 sampler).
// E_INVALIDARG for a table that is short, whose offsets, counts or strings
// leave it, whose registers leave the register file, whose classes or types
// are unknown, or whose structs nest deeper than 8 or hold more than 4,096
// constants in all.
HResult ParseConstantTable(std::string_view table, uint32_t shaderVersion, ConstantTable* out);

// How many registers one element of a constant of this shape takes in its
// register set (structs: the sum of their members').
uint32_t RegistersPerElement(const ShaderConstant& constant);

}  // namespace pf::gfx
